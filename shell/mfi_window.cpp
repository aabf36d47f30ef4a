/*
 * Opens, sizes, refreshes and closes tool windows as fixed-size children of the MDI area.
 * DisplayMfi builds a frame around the form that CreateForm makes, records the form in the
 * document and links the frame back to the tool; later refreshes run from the document to the
 * OnDraw of each form still alive. Closing and destroying a frame share one detach step, which
 * tells the tool and clears the displayed flag. ShowFormWindow gives a form without a tool
 * document the same kind of frame.
 */
#include "shell/mfi_window.h"

#include "core/mdi_view.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "resources/menu_tables.h"
#include "shell/main_frame.h"
#include "shell/window_placer.h"

#include <QCloseEvent>
#include <QMdiArea>

#include <algorithm>

namespace {
constexpr int kCloseButton = 20382;
}

// ---------------------------------------------------------------- document

void CMfiDoc::AddView(CMfiForm* form)
{
    views_.emplace_back(form);
}

void CMfiDoc::UpdateAllViews()
{
    // A destroyed form leaves a null entry, which is skipped until Clear empties the list. The
    // current window is set before OnDraw, which reads it.
    for (const QPointer<CMfiForm>& form : views_) {
        if (form) {
            form->currentWindow = form->tool ? form->tool->CurrentWindow() : nullptr;
            form->OnDraw();
            form->update();
        }
    }
}

// ---------------------------------------------------------------- frame

CMfiFrame::CMfiFrame()
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Neither maximised nor resized.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

CMfiFrame::~CMfiFrame()
{
    detach();
}

void CMfiFrame::KeepInsideArea()
{
    qv::PlaceInsideArea(this);
}

CMfiFrame* ShowFormWindow(QPointer<CMfiFrame>& frame, int& displayed, const char* title,
    const std::function<CMfiForm*()>& makeForm)
{
    CMainFrame* main = CMainFrame::Instance();
    if (!main)
        return nullptr;
    // Both tests are needed: closing clears the flag at once, but the frame is deleted later, so
    // the pointer can still be set for a window already closed.
    if (!displayed || !frame) {
        auto* made = new CMfiFrame;
        CMfiForm* form = makeForm();
        main->MdiArea()->addSubWindow(made);
        made->SetForm(form);
        made->setWindowTitle(title);
        displayed = 1;
        made->displayedFlag = &displayed;
        frame = made;
        made->show();
    }
    if (frame->isMinimized())
        frame->showNormal();
    main->MdiArea()->setActiveSubWindow(frame);
    return frame;
}

void CMfiFrame::SetForm(CMfiForm* form)
{
    // setWidget makes the frame the form's parent. FitFrame, reached through OnInitialUpdate,
    // finds the frame that way; in the other order it would size the form alone.
    setWidget(form);
    form->OnInitialUpdate();
}

void CMfiFrame::detach()
{
    // Reached from closeEvent and again from the destructor. Without this guard the late deletion
    // of a closed frame would clear the flag that a window reopened in the meantime has set to 1.
    if (detached_)
        return;
    detached_ = true;
    if (ownerTool)
        ownerTool->WindowClosed();
    if (displayedFlag)
        *displayedFlag = 0;
    // Window/level mouse mode ends with any tool window.
    for (int kind : { CMdiView::kKind2d, CMdiView::kKindRgb })
        if (CMdiView::MouseMode(kind) == 1)
            CMdiView::SetMouseMode(kind, 0);
}

void CMfiFrame::closeEvent(QCloseEvent* event)
{
    detach();
    event->accept();
    QMdiSubWindow::closeEvent(event);
}

bool CMfiFrame::handle(int)
{
    return false;
}

std::optional<qv::CommandState> CMfiFrame::state(int) const
{
    return std::nullopt;
}

int CMfiFrame::MenuResource() const
{
    return qv::kMainResource;
}

// ---------------------------------------------------------------- form

CMfiForm::CMfiForm(CMfi* t, QWidget* parent)
    : QWidget(parent)
    , tool(t)
{
}

void CMfiForm::OnInitialUpdate()
{
    FitFrame();
}

void CMfiForm::FitFrame()
{
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!frame) {
        adjustSize();
        return;
    }
    // A fixed frame would keep its old size and squeeze the form's rows together.
    frame->setMinimumSize(0, 0);
    frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    adjustSize();
    frame->adjustSize();
    frame->setFixedSize(frame->sizeHint());
}

CMdiView* CMfiForm::GetCurrentView() const
{
    const WindowItem* item = currentWindow.get();
    return item ? item->view : nullptr;
}

bool CMfiForm::handle(int id)
{
    // The command counts as taken even when the form has no parent to close.
    if (id == kCloseButton) {
        if (QWidget* frame = parentWidget())
            frame->close();
        return true;
    }
    if (id == qv::CmdWindowRefresh) {
        drawMode = 2;
        OnDraw();
        drawMode = 0;
        update();
        return true;
    }
    return false;
}

std::optional<qv::CommandState> CMfiForm::state(int id) const
{
    if (id == kCloseButton || id == qv::CmdWindowRefresh)
        return qv::CommandState {};
    return std::nullopt;
}

int CMfiForm::MenuResource() const
{
    return qv::kMainResource;
}

// ---------------------------------------------------------------- tool

CMfiTool::CMfiTool(std::uint32_t kindMask, std::string title, std::string owner)
    : CMfi(kindMask, title)
    , template_ { std::move(owner), qv::kMainResource, std::move(title) }
{
}

CMfiTool::~CMfiTool()
{
    // The frame can outlive the tool, so its raw pointers are cut here; otherwise detach would
    // call WindowClosed on a destroyed tool and write to its flag.
    if (CMfiFrame* f = frame_.data()) {
        f->ownerTool = nullptr;
        f->displayedFlag = nullptr;
    }
}

void CMfiTool::DisplayMfi()
{
    CMainFrame* main = CMainFrame::Instance();
    if (!main)
        return;
    // Forgets the forms of an earlier opening, so the document holds just the one made below.
    doc_.Clear();
    doc_.title = Title();
    auto* frame = new CMfiFrame;
    CMfiForm* form = CreateForm();
    main->MdiArea()->addSubWindow(frame);
    frame->SetForm(form);
    doc_.AddView(form);
    frame->setWindowTitle(QString::fromStdString(Title()));
    SetDisplayed(1);
    frame->displayedFlag = DisplayedFlag();
    frame->ownerTool = this;
    frame_ = frame;
    frame->show();
    // Needs the size that SetForm has fixed, as that decides how far the frame must move.
    frame->KeepInsideArea();
}

void CMfiTool::RestoreAndActivate()
{
    CMfiFrame* frame = frame_.data();
    CMainFrame* main = CMainFrame::Instance();
    if (!frame || !main)
        return;
    if (frame->isMinimized())
        frame->showNormal();
    main->MdiArea()->setActiveSubWindow(frame);
}

bool CMfiTool::IsIconic() const
{
    // A tool without a window answers false.
    return frame_ && frame_->isMinimized();
}
