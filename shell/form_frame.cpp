/*
 * Passes commands on to the widget inside the frame and, as the frame closes, runs the owner's
 * save callback before clearing the owner's flag.
 */
#include "shell/form_frame.h"

#include "core/diagnostics.h"

#include <algorithm>

CFormFrame::CFormFrame(
    const char* name, const Place& place, const char* closing, std::function<void()> saveLocation)
    : closing_(closing)
    , saveLocation_(std::move(saveLocation))
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    // The minimum also covers an inverted rectangle: left 50, right 40 and minWidth 200 open 200
    // wide.
    setGeometry(place.left, place.top, std::max(place.right - place.left, place.minWidth),
        std::max(place.bottom - place.top, place.minHeight));
}

CFormFrame::~CFormFrame()
{
    if (displayedFlag)
        *displayedFlag = 0;
}

qv::CommandTarget* CFormFrame::form() const
{
    return dynamic_cast<qv::CommandTarget*>(widget());
}

bool CFormFrame::handle(int id)
{
    qv::CommandTarget* target = form();
    return target && target->handle(id);
}

std::optional<qv::CommandState> CFormFrame::state(int id) const
{
    const qv::CommandTarget* target = form();
    return target ? target->state(id) : std::nullopt;
}

void CFormFrame::closeEvent(QCloseEvent* event)
{
    qv::Guarded(closing_, [&] {
        if (saveLocation_)
            saveLocation_();
        if (displayedFlag)
            *displayedFlag = 0;
        // Forgotten so that the destructor, which may run after a new frame has set the flag
        // again, leaves it alone.
        displayedFlag = nullptr;
    });
    QMdiSubWindow::closeEvent(event);
}
