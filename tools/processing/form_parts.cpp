/*
 * Builds rows of form widgets at fixed pixel positions, fills pop-up menus from the global data
 * and window spaces, and keeps a long run cancellable. The row functions place a label, put a menu
 * button after it and position the rest from the button's x, then hand the pointers back in a
 * ChoiceRow. CancelOnlyFilter sits on the application object only during Poll; eventFilter decides
 * there which events pass, with reachesCancel as its test for input, and Requeue later posts what
 * was held.
 */
#include "tools/processing/form_parts.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/controls/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace qv::proc {

QLabel* PlaceLabel(QWidget* form, const char* text, int x, int y, int w)
{
    auto* l = new QLabel(text, form);
    l->setGeometry(x, y, w, 20);
    return l;
}

QLineEdit* PlaceEdit(QWidget* form, int x, int y, int w)
{
    auto* e = new QLineEdit(form);
    e->setGeometry(x, y, w, 22);
    return e;
}

QCheckBox* PlaceCheck(QWidget* form, const char* text, int x, int y, int w)
{
    auto* c = new QCheckBox(text, form);
    c->setGeometry(x, y, w, 20);
    return c;
}

CButtonMenu* PlaceMenuButton(QWidget* form, int x, int y)
{
    auto* b = new CButtonMenu(form);
    b->setGeometry(x, y, 18, 18);
    return b;
}

CIqmpTool* PlaceChannelBar(QWidget* form, int x, int y, int channel)
{
    auto* bar = new CIqmpTool(form);
    bar->Create(form, channel);
    bar->setGeometry(x, y, 100, 26);
    return bar;
}

// With labelW 50 the button stands at x = 60 and the info label at x = 82, 4 pixels after the 18
// pixel button.
ChoiceRow PlaceInputRow(QWidget* form, const char* text, int y, int labelW, const char* info, int infoW)
{
    PlaceLabel(form, text, 8, y, labelW);
    ChoiceRow row;
    row.button = PlaceMenuButton(form, 10 + labelW, y);
    row.info = PlaceLabel(form, info, row.button->x() + 22, y, infoW);
    return row;
}

ChoiceRow PlaceOutputRow(QWidget* form, const char* text, int y, int labelW, int editW, int infoX, int infoW,
    const char* info)
{
    PlaceLabel(form, text, 8, y, labelW);
    ChoiceRow row;
    row.button = PlaceMenuButton(form, 10 + labelW, y);
    // An edit is 22 high and a label 20, so starting 2 pixels higher gives both the same bottom
    // edge.
    row.edit = PlaceEdit(form, row.button->x() + 22, y - 2, editW);
    row.info = PlaceLabel(form, info, infoX, y, infoW);
    return row;
}

// The members of rows are references to the caller's own pointers, so the assignments below set
// the caller's variables although rows is const.
void PlaceInputOutputRows(QWidget* form, const char* outputText, int labelW, int infoX, int infoW,
    const InputOutputRows& rows)
{
    const ChoiceRow in = PlaceInputRow(form, "input", 8, 50, "inactive", 300);
    const ChoiceRow out = PlaceOutputRow(form, outputText, 34, labelW, 110, infoX, infoW);
    rows.inputButton = in.button;
    rows.inputLabel = in.info;
    rows.outputButton = out.button;
    rows.outputEdit = out.edit;
    rows.outputLabel = out.info;
}

ChoiceRow PlaceChannelRow(QWidget* form, const char* text, int y, int channel, const char* info, int formWidth)
{
    PlaceLabel(form, text, 8, y, 40);
    ChoiceRow row;
    row.button = PlaceMenuButton(form, 50, y);
    row.bar = PlaceChannelBar(form, 72, y - 4, channel);
    row.info = PlaceLabel(form, info, 176, y, std::max(40, formWidth - 8 - 176));
    row.bar->PlaceBetween(row.button, row.info);
    // PlaceBetween can move the info label, so its width is worked out again from where it now
    // stands. In a form 330 wide, a label left at x = 176 gets 330 - 8 - 176 = 146 pixels; 40 is
    // the least it gets.
    row.info->resize(std::max(40, formWidth - 8 - row.info->x()), row.info->height());
    return row;
}

CancelOnlyFilter::CancelOnlyFilter(QAbstractButton* cancel, Blocked blocked)
    : cancel_(cancel)
    , blocked_(blocked)
{
    // A press stops the run: the button need not wait for its release.
    connect(cancel_, &QAbstractButton::pressed, this, [this] { pressed_ = true; });
}

// Installed on the application, the filter sees an event before its target does. It is taken off
// again at once, so between polls nothing is blocked. Since pressed_ is never reset, one object
// serves one run: after a press each later call returns true.
bool CancelOnlyFilter::Poll()
{
    qApp->installEventFilter(this);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
    return pressed_;
}

bool CancelOnlyFilter::reachesCancel(QObject* watched, QEvent* event) const
{
    if (watched == cancel_)
        return true;
    if (!watched->isWindowType())
        return false;
    // The top-level window passes on what its widget there would get.
    QWidget* top = nullptr;
    // The watched object is the native window, not a widget, so the widget that owns it has to be
    // looked up before child positions and focus can be asked for.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == watched)
            top = w;
    if (!top || !top->isAncestorOf(cancel_))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // The release of a press the button took goes to the button wherever it is.
        if (event->type() != QEvent::MouseButtonPress && cancel_->isDown())
            return true;
        const QWidget* under
            = top->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        return under == cancel_ || (under && cancel_->isAncestorOf(under));
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return top->focusWidget() == cancel_;
    // A wheel turn ends here, so it is stopped at the window even when the pointer is over the
    // button.
    default: return false;
    }
}

// Returning true swallows the event and false lets it travel on. Types not listed, such as paint
// and timer events, pass, so the forms keep redrawing during a run.
bool CancelOnlyFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        if (reachesCancel(watched, event))
            return false;
        // A key the focused button let go of on its way up to the form: it was judged at the
        // window already.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && !watched->isWindowType() && QApplication::focusWidget() == cancel_)
            return true;
        // Qt keeps ownership of the event being delivered, so a clone is stored. The QPointer
        // turns null if the target is destroyed before Requeue.
        if (blocked_ == kHold)
            held_.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
        return true;
    // Shortcuts are stopped unless they are addressed to the button itself; otherwise a key
    // combination could start another command in the middle of a run.
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return watched != cancel_;
    default:
        return false;
    }
}

void CancelOnlyFilter::Requeue()
{
    // postEvent takes ownership, hence the release. Events go out in the order they came; one
    // whose target is gone stays in its unique_ptr and is deleted by the clear.
    for (auto& [target, event] : held_)
        if (target)
            QCoreApplication::postEvent(target, event.release());
    held_.clear();
}

std::string Declaration(const COstData* a)
{
    std::string text;
    if (a)
        a->GetDeclaration(text);
    return text;
}

// Ids count the listed arrays only, not the places in the data space. If the entry at index 1 is
// no user array, index 2 gets firstId + 1, so a handler has to skip the same entries when it turns
// an id back into an array.
void FillArrayMenu(CButtonMenu* button, int firstId)
{
    button->ResetMenu();
    CDataSpace& space = qv::globalDataSpace();
    int id = firstId;
    for (int i = 0; i < space.GetCount(); ++i)
        if (COstData* a = space.GetData(i); a && IsUserDataName(a->GetName()))
            button->AppendMenu(id++, QString::fromUtf8(a->GetName()));
    if (id > firstId)
        button->ShowMenu();
}

// The kind is a bit mask: a window is listed when it shares at least one bit with it.
void FillWindowMenu(CButtonMenu* button, int firstId, int kind)
{
    button->ResetMenu();
    CWindowSpace& windows = qv::globalWindowSpace();
    int id = firstId;
    for (int i = 0; i < windows.GetCount(); ++i)
        if (WindowItem* w = windows.GetData(i); w && (w->kind & kind))
            button->AppendMenu(id++, QString::fromUtf8(w->name));
    if (id > firstId)
        button->ShowMenu();
}

} // namespace qv::proc
