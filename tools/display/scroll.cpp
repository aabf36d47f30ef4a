/*
 * Shows and sets the z, t, u and v position of the selected windows and starts or stops their
 * stack scrolling. A scroll button stores axis and direction, reads the rate and starts a timer in
 * each selected view, which then moves by itself. Typed or stepped positions go through
 * readControls into the form's position array and from there into the selected views. OnDraw works
 * the other way and fills the form from the current window's view.
 */
#include "tools/display/scroll.h"

#include "core/mdi_view.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "shell/model/tool_slots.h"
#include "views/base/view_base.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qv::display;

namespace {

// The views' own forward and backward commands: they keep a running timer and set the
// direction.
constexpr int kViewBackward = 25461;
constexpr int kViewForward = 25463;

void clearStatus()
{
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->SetStatusText("");
}

} // namespace

CScroll::CScroll()
    : CMfiTool(0x1f0000, "scroll", "CScroll")
{
}

CMfiForm* CScroll::CreateForm()
{
    return new CFormScroll(this);
}

// Built on the first call and shared from then on by the form, the tool slot and the template
// function.
CScroll& scrollTool()
{
    static CScroll tool;
    return tool;
}

CFormScroll::CFormScroll(CScroll* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    auto* grid = new QGridLayout(this);
    applyLabel = new QLabel("apply to", this);
    nameLabel = new QLabel("name", this);
    grid->addWidget(applyLabel, 0, 0);
    grid->addWidget(nameLabel, 0, 1, 1, 4);
    grid->addWidget(new QLabel("scroll rate", this), 1, 0);
    rateEdit = new QLineEdit(this);
    grid->addWidget(rateEdit, 1, 1);
    rateMenu = new CButtonMenu(this);
    grid->addWidget(rateMenu, 1, 2);
    grid->addWidget(new QLabel("ms", this), 1, 3);
    static const char* const names[4] = { "z", "t", "u", "v" };
    for (int k = 0; k < 4; ++k) {
        grid->addWidget(new QLabel(names[k], this), 2 + k, 0);
        auto* edit = new QLineEdit(this);
        positionEdits[static_cast<std::size_t>(k)] = edit;
        grid->addWidget(edit, 2 + k, 1);
        auto* up = new QPushButton("^", this);
        auto* down = new QPushButton("v", this);
        upButtons[static_cast<std::size_t>(k)] = up;
        downButtons[static_cast<std::size_t>(k)] = down;
        grid->addWidget(up, 2 + k, 2);
        grid->addWidget(down, 2 + k, 3);
        // textEdited comes from the user's typing and not from setText, so filling the boxes from
        // the program does not write back into the views.
        connect(edit, &QLineEdit::textEdited, this, [this] { OnPositionChanged(); });
        // An up arrow is the up-down's delta -1 (one forward).
        connect(up, &QPushButton::clicked, this, [this, k] { OnUpDown(k, -1); });
        connect(down, &QPushButton::clicked, this, [this, k] { OnUpDown(k, 1); });
    }
    for (std::size_t i = 0; i < std::size(kScrollButtons); ++i) {
        const ScrollButton& b = kScrollButtons[i];
        auto* button = new QPushButton(b.text, this);
        scrollButtons[i] = button;
        // Two buttons to a row from row 6 on: button 3 lands in row 7, column 2. The ten buttons
        // end in row 10, just above the stop and close buttons; more of them would need those
        // moved down.
        grid->addWidget(button, 6 + static_cast<int>(i) / 2, 1 + static_cast<int>(i) % 2);
        const int id = b.id;
        connect(button, &QPushButton::clicked, this, [this, id] { OnScrollButton(id); });
    }
    stop = new QPushButton("stop scroll", this);
    grid->addWidget(stop, 11, 1);
    auto* close = new QPushButton("close", this);
    grid->addWidget(close, 11, 2);
    connect(stop, &QPushButton::clicked, this, [this] { OnStopScroll(); });
    connect(close, &QPushButton::clicked, this, [this] { CMfiForm::handle(20382); });
    connect(rateMenu, &QPushButton::clicked, this, [this] {
        rateMenu->ResetMenu();
        // The entry's id carries the preset's index, which OnPreset gets back by subtracting 1024.
        for (int i = 0; i < kScrollPresetCount; ++i)
            rateMenu->AppendMenu(1024 + i, ScrollPresetText(i));
        rateMenu->ShowMenu();
    });
    connect(rateMenu, &CButtonMenu::commandSent, this, [this](int id) { OnPreset(id); });
}

void CFormScroll::OnInitialUpdate()
{
    CMfiForm::OnInitialUpdate();
    sift = new CSift(this);
    // Create gets the address of the tool's own kind mask, not a copy. The two labels must already
    // exist, since Place arranges the filter by them.
    if (sift->Create(this, scrollTool().KindMaskField())) {
        sift->AddToolTips();
        sift->Place(applyLabel, nameLabel);
    }
}

void CFormScroll::setEnabledAll(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*> { rateEdit, rateMenu, stop })
        w->setEnabled(on);
    for (std::size_t k = 0; k < 4; ++k) {
        positionEdits[k]->setEnabled(on);
        upButtons[k]->setEnabled(on);
        downButtons[k]->setEnabled(on);
    }
    for (QPushButton* b : scrollButtons)
        b->setEnabled(on);
}

void CFormScroll::showPositions()
{
    drawing_ = true;
    for (std::size_t k = 0; k < 4; ++k)
        positionEdits[k]->setText(QString::number(position[k]));
    drawing_ = false;
}

// There are three cases. A data view fills the whole form; a window with another kind of view
// clears the name but keeps the rate; no window clears both. In the last two the controls are
// disabled and the position boxes keep their old text.
void CFormScroll::OnDraw()
{
    WindowItem* item = tool->FindCurrentWindow();
    auto* view = item ? dynamic_cast<CViewBase*>(item->view) : nullptr;
    std::string text;
    if (view) {
        tool->DescribeWindows(text);
        // A view without a look has no scroll time to show, so the rate box keeps its text.
        if (view->Look())
            rateEdit->setText(QString::number(view->Look()->scrollTime));
        for (std::size_t k = 0; k < 4; ++k)
            position[k] = view->m_position[k];
        showPositions();
    } else if (!item) {
        rateEdit->clear();
    }
    nameLabel->setText(QString::fromStdString(text));
    setEnabledAll(view != nullptr);
}

void CFormScroll::readControls()
{
    for (std::size_t k = 0; k < 4; ++k) {
        // Positions are not checked: the views take each modulo the array's size; text that
        // is no number leaves the position as it was.
        bool ok = false;
        // Each box is read by itself: with "12" in z and nothing in t, z becomes 12 and t keeps
        // its value.
        const qulonglong v = positionEdits[k]->text().trimmed().toULongLong(&ok);
        if (ok)
            position[k] = v;
    }
}

void CFormScroll::StartScroll(WindowItem* item, int period)
{
    auto* view = item ? dynamic_cast<CViewBase*>(item->view) : nullptr;
    if (!view)
        return;
    // The timer comes first, because a view that did not get one running must keep its axis and
    // direction. The forward or backward command then sets the direction on the running timer.
    view->SetScrollTimer(period);
    if (!view->TimerActive())
        return;
    view->m_scrollAxis = ViewScrollAxis(axisCode);
    view->handle(direction > 0 ? kViewForward : kViewBackward);
    view->UpdateScrollStatus();
}

void CFormScroll::OnScrollButton(int id)
{
    const ScrollButton* b = FindScrollButton(id);
    if (!b)
        return;
    // Axis and direction are stored before the rate is read, so they change even if the rate is
    // unreadable and no window starts.
    axisCode = b->axis;
    direction = b->direction;
    readControls();
    if (const auto rate = ReadScrollRate(rateEdit->text().toStdString())) {
        const int n = tool->GetWindowCount();
        for (int i = 0; i < n; ++i)
            StartScroll(tool->GetWindow(i), *rate);
    }
    clearStatus();
}

// Stops the timers of the selected windows where they are; the form keeps its axis, direction and
// rate.
void CFormScroll::OnStopScroll()
{
    const int n = tool->GetWindowCount();
    for (int i = 0; i < n; ++i)
        if (WindowItem* item = tool->GetWindow(i))
            if (auto* view = dynamic_cast<CViewBase*>(item->view))
                view->KillScrollTimer();
    clearStatus();
}

// Windows that are already scrolling keep their rate until a scroll button is pressed again. Id
// 1026 picks preset 2; ids outside the presets are ignored.
void CFormScroll::OnPreset(int id)
{
    if (id >= 1024 && id < 1024 + kScrollPresetCount)
        rateEdit->setText(ScrollPresetText(id - 1024));
}

void CFormScroll::OnPositionChanged()
{
    if (drawing_)
        return;
    readControls();
    const int n = tool->GetWindowCount();
    for (int i = 0; i < n; ++i)
        if (WindowItem* item = tool->GetWindow(i))
            if (auto* view = dynamic_cast<CViewBase*>(item->view)) {
                // All four positions are written, not just the edited one. If two selected windows
                // stand at different t, typing a z also gives both the t shown in the form.
                for (std::size_t k = 0; k < 4; ++k)
                    view->m_position[k] = position[k];
                view->ShowPosition();
            }
    clearStatus();
}

void CFormScroll::OnUpDown(int k, int delta)
{
    if (k < 0 || k > 3)
        return;
    // Text typed but not yet taken over counts as the starting point of the step.
    readControls();
    position[static_cast<std::size_t>(k)] = StepPosition(position[static_cast<std::size_t>(k)], delta);
    // The new value must be in the boxes before OnPositionChanged, which reads them again; in the
    // other order the old text would undo the step.
    showPositions();
    OnPositionChanged();
    OnDraw();
}

namespace qv {

void RegisterScrollTool(COstrelApp& app)
{
    CScroll& tool = scrollTool();
    FillToolSlot("CScroll", &tool);
    app.templates.provide("CScroll", [] { return scrollTool().NewTemplate(); });
}

} // namespace qv
