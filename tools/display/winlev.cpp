/*
 * Changes the window and level, look-up table, ramp, palette and colour channels of the selected
 * windows. GWinLev owns the working state and connects it to the views; CFormWL shows that state
 * and edits it. A handler typically changes the state, applies it to the windows, marks the plot
 * as dirty and calls refresh, which runs OnDraw to load the current window again and fill the
 * controls. m_inRefresh keeps the signals of that filling from acting as user input, and
 * editRefresh spares the number box being typed in.
 */
#include "tools/display/winlev.h"
#include "core/number_read.h"

#include "core/mdi_view.h"
#include "core/number_text.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/color_ref.h"
#include "shell/controls/control_model.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/file_chooser.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "shell/model/tool_slots.h"
#include "tools/display/axis.h"
#include "tools/display/model/axis_model.h"
#include "tools/display/window_look.h"
#include "views/base/palette_menu.h"
#include "views/base/view_base.h"
#include "views/model/display_options.h"
#include "views/tool_hooks.h"
#include "views/twod/view2d.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace qv::display;

namespace {

std::string formatted(float value)
{
    std::string text;
    FormatFloat(text, "default", value);
    return text;
}

bool readFloat(const QString& text, float& value)
{
    return qv::ScanReal(text.toStdString(), value);
}

} // namespace

GWinLev::GWinLev()
    : CMfiTool(0xa0000, "window/level", "GWinLev")
    , state(*this)
{
    // The state reaches looks, redraws and the main frame through these functions. They are set in
    // the constructor, so they are in place before a form can use the state.
    state.host.look = [](WindowItem* item) -> CLook* { return LookOf(item); };
    state.host.redraw = [](WindowItem* item) {
        if (item && item->view)
            item->view->Redraw(false, false);
    };
    state.host.updateViews = [] {
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateViews();
    };
    state.host.isActive = [](WindowItem* item) {
        CMainFrame* frame = CMainFrame::Instance();
        CViewBase* v = ViewOf(item);
        if (!frame || !v)
            return false;
        // The MDI area knows its subwindows, not the views inside them, so the item is active when
        // its view lies somewhere within the active subwindow.
        QMdiSubWindow* active = frame->MdiArea()->activeSubWindow();
        return active && active->isAncestorOf(v);
    };
    state.host.mouseMode = [] { return CMdiView::MouseMode(CMdiView::kKind2d); };
}

void GWinLev::UpdateSelection()
{
    state.UpdateSelection();
}

void GWinLev::DisplayMfi()
{
    CMfiTool::DisplayMfi();
    C2d::SetOverlay(1);
}

CMfiForm* GWinLev::CreateForm()
{
    return new CFormWL(this);
}

GWinLev& winLevTool()
{
    static GWinLev tool;
    return tool;
}

// ---------------------------------------------------------------- form

CFormWL::CFormWL(GWinLev* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    auto* grid = new QGridLayout(this);
    copyButton = new QPushButton("copy", this);
    copyButton->setToolTip("copy window and level");
    pasteButton = new QPushButton("paste", this);
    pasteButton->setToolTip("paste window and level");
    connect(copyButton, &QPushButton::clicked, this, [this] { handle(25521); });
    connect(pasteButton, &QPushButton::clicked, this, [this] { handle(25523); });
    nameLabel = new QLabel("name", this);
    grid->addWidget(copyButton, 0, 0);
    grid->addWidget(pasteButton, 0, 1);
    grid->addWidget(nameLabel, 0, 2, 1, 3, Qt::AlignVCenter);

    // Both plots are 1-D plot controls; the horizontal one shows only its bottom axis, the
    // vertical one only its right axis, each with labels.
    plotArea = new CStaticPlot(this);
    plotArea->setFixedSize(m_templateWidth, m_templateWidth / 3);
    plotArea->setVisible(false);
    grid->addWidget(plotArea, 1, 0, 1, 5);
    plotAreaV = new CStaticPlot(this);
    plotAreaV->setVisible(false);
    grid->addWidget(plotAreaV, 0, 8, 11, 1, Qt::AlignTop);
    for (auto [plot, side] :
        { std::pair { plotArea, kSideBottom }, std::pair { plotAreaV, kSideRight } }) {
        plot->InitPlot(0x10000, "window/level");
        for (int k = 0; k < 4; ++k)
            if (CLookAxis* axis = AxisOf(*plot->Look(), k)) {
                axis->enable = k == side ? 1 : 0;
                axis->show = k == side ? 1 : 0;
                axis->label = k == side ? 1 : 0;
            }
    }

    // Builds one row of caption, edit and slider with a label at each end, and stores the new
    // widgets in the members passed by reference. The caption is not handed back.
    auto row = [&](int r, const char* text, QLineEdit*& edit, QSlider*& slider, std::array<QLabel*, 2>& ends) {
        grid->addWidget(new QLabel(text, this), r, 0);
        edit = new QLineEdit(this);
        grid->addWidget(edit, r, 1);
        slider = new QSlider(Qt::Horizontal, this);
        slider->setPageStep(1);
        auto* line = new QHBoxLayout;
        ends[0] = new QLabel(this);
        ends[1] = new QLabel(this);
        ends[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(ends[0]);
        line->addWidget(slider, 1);
        line->addWidget(ends[1]);
        grid->addLayout(line, r, 2, 1, 3);
    };
    row(2, "window", windowEdit, windowSlider, windowEnds);
    row(3, "level", levelEdit, levelSlider, levelEnds);
    row(4, "exp", exponentEdit, exponentSlider, exponentEnds);
    // The row's caption is fetched from the grid because OnDraw renames and hides it. Row 4,
    // column 0 must stay its place: an empty grid position would give a null item here.
    exponentLabel = qobject_cast<QLabel*>(grid->itemAtPosition(4, 0)->widget());
    // These two sliders hold a position from 0 to 100 that is converted with the data range. The
    // exponent slider holds the exponent itself, and OnDraw sets its range.
    windowSlider->setRange(0, 100);
    levelSlider->setRange(0, 100);
    // textChanged also fires on setText, so the edit handlers must return while m_inRefresh is
    // set; otherwise OnDraw would apply its own numbers again.
    connect(windowEdit, &QLineEdit::textChanged, this, [this] { OnWindowEdit(); });
    connect(levelEdit, &QLineEdit::textChanged, this, [this] { OnLevelEdit(); });
    connect(exponentEdit, &QLineEdit::textChanged, this, [this] { OnExponentEdit(); });
    // sliderReleased is not raised by setValue, so OnDraw can place the sliders without calling
    // these handlers. A drag is applied once, when the mouse lets go.
    connect(windowSlider, &QSlider::sliderReleased, this, [this] { OnWindowSlider(); });
    connect(levelSlider, &QSlider::sliderReleased, this, [this] { OnLevelSlider(); });
    connect(exponentSlider, &QSlider::sliderReleased, this, [this] { OnExponentSlider(); });

    grid->addWidget(new QLabel("cycles", this), 5, 0);
    cyclesEdit = new QLineEdit(this);
    grid->addWidget(cyclesEdit, 5, 1);
    connect(cyclesEdit, &QLineEdit::textChanged, this, [this] { OnCyclesEdit(); });
    inverse = new QCheckBox("inverse window", this);
    grid->addWidget(inverse, 5, 2, 1, 3);
    connect(inverse, &QCheckBox::clicked, this, [this] { OnInverse(); });

    grid->addWidget(new QLabel("look up table", this), 6, 0);
    lutCombo = new QComboBox(this);
    lutCombo->addItems({ "linear", "log", "exp" });
    grid->addWidget(lutCombo, 6, 1);
    // activated reports the user's choice and not setCurrentIndex, so OnDraw can set the entry
    // freely.
    connect(lutCombo, &QComboBox::activated, this, [this](int i) { OnLookUpTable(i); });
    grid->addWidget(new QLabel("mouse sensitivity", this), 6, 2);
    mouseCombo = new QComboBox(this);
    for (int e = 0; e < kMouseEntryCount; ++e)
        mouseCombo->addItem(MouseEntryText(e));
    grid->addWidget(mouseCombo, 6, 3, 1, 2);
    connect(mouseCombo, &QComboBox::activated, this, [this](int i) { OnMouseSensitivity(i); });

    rampButton = new CButtonMenu(this);
    rampButton->setText("ramp");
    rampLabel = new QLabel("constant", this);
    grid->addWidget(rampButton, 7, 0);
    grid->addWidget(rampLabel, 7, 1);
    connect(rampButton, &QPushButton::clicked, this, [this] {
        // Ramps exist for 2-D windows alone; for others the click opens no menu.
        if (!st().Current() || !(st().Current()->kind & CMdiView::kKind2d))
            return;
        rampButton->ResetMenu();
        rampButton->AppendMenu(1024, "constant");
        rampButton->AppendMenu(1025, "spatial ramp");
        rampButton->ShowMenu();
    });
    connect(rampButton, &CButtonMenu::commandSent, this, [this](int id) { OnRampMenu(id); });
    startButton = new QRadioButton("Start", this);
    endButton = new QRadioButton("End", this);
    grid->addWidget(startButton, 7, 2);
    grid->addWidget(endButton, 7, 3);
    connect(startButton, &QRadioButton::clicked, this, [this] { OnStartEnd(1); });
    connect(endButton, &QRadioButton::clicked, this, [this] { OnStartEnd(2); });
    const char* axes[4] = { "x", "y", "z", "t" };
    for (int a = 0; a < 4; ++a) {
        axisButtons[a] = new QPushButton(axes[a], this);
        axisButtons[a]->setCheckable(true);
        grid->addWidget(axisButtons[a], 8, a);
        connect(axisButtons[a], &QPushButton::clicked, this, [this, a] { OnRampAxis(a); });
    }
    axisButtons[0]->setToolTip("view or change window or level horizontally");
    axisButtons[1]->setToolTip("view or change window or level vertically");
    axisButtons[2]->setToolTip("view or change window or level along z direction");

    plotButton = new CButtonMenu(this);
    plotButton->setText("plot");
    plotLabel = new QLabel(PlotKindName(st().options.plotKind), this);
    grid->addWidget(plotButton, 9, 0);
    grid->addWidget(plotLabel, 9, 1, 1, 2);
    connect(plotButton, &QPushButton::clicked, this, [this] {
        plotButton->ResetMenu();
        for (int k = 0; k < 5; ++k)
            plotButton->AppendMenu(1026 + k, PlotKindName(k));
        plotButton->ShowMenu();
    });
    connect(plotButton, &CButtonMenu::commandSent, this, [this](int id) { OnPlotMenu(id); });

    paletteButton = new CButtonMenu(this);
    paletteButton->setText("palette");
    paletteLabel = new QLabel("palette", this);
    grid->addWidget(paletteButton, 9, 3);
    grid->addWidget(paletteLabel, 9, 4);
    connect(paletteButton, &QPushButton::clicked, this, [this] {
        CViewBase* view = ViewOf(st().Current());
        if (!view || !(st().Current()->kind & CMdiView::kKind2d))
            return;
        paletteButton->ResetMenu();
        // The menu is shown just when the look has a palette that a choice could change.
        if (view->Look() && view->Look()->PalPlane().palette) {
            qv::views::AppendPaletteMenu(paletteButton->Menu(), 1031);
            paletteButton->ShowMenu();
        }
    });
    connect(paletteButton, &CButtonMenu::commandSent, this, [this](int id) { OnPaletteMenu(id); });
    const char* channels[3] = { "r", "g", "b" };
    for (int c = 0; c < 3; ++c) {
        channelButtons[c] = new QPushButton(channels[c], this);
        channelButtons[c]->setCheckable(true);
        grid->addWidget(channelButtons[c], 0, 5 + c);
        // Each channel has one bit: r is 1, g is 2 and b is 4, so r and b together make the mask
        // 5.
        connect(channelButtons[c], &QPushButton::clicked, this, [this, c] { OnChannel(1 << c); });
    }

    statusLabel = new QLabel(this);
    grid->addWidget(statusLabel, 10, 0, 1, 4);
    auto* close = new QPushButton("close", this);
    grid->addWidget(close, 10, 4);
    // The call names the base class, so closing goes past this form's own handle.
    connect(close, &QPushButton::clicked, this, [this] { CMfiForm::handle(20382); });

    qv::display::WinLevTool& s = st();
    mouseCombo->setCurrentIndex(MatchMouseEntry(s.options.doMouseAsPercent, s.options.mouse));
    lutCombo->setCurrentIndex(0);
    // The form's size without a plot, which the layouts grow from.
    m_templateHeight = sizeHint().height();
}

QString CFormWL::Status() const
{
    return statusLabel->text();
}

void CFormWL::setStatus(const char* text)
{
    statusLabel->setText(text);
}

void CFormWL::apply()
{
    st().ApplyAll();
}

void CFormWL::refresh()
{
    OnDraw();
}

bool CFormWL::handle(int id)
{
    // The refresh command only marks the plot here and then goes on to the base class. The two ids
    // below are consumed, and the copy and paste buttons take the same way.
    if (id == qv::CmdWindowRefresh)
        m_dirty = true;
    if (id == 25521) {
        OnCopyWindowLevel();
        return true;
    }
    if (id == 25523) {
        OnPasteWindowLevel();
        return true;
    }
    return CMfiForm::handle(id);
}

void CFormWL::setEditText(QLineEdit* edit, float value, bool& refreshFlag)
{
    // Rewriting the box during typing would replace an unfinished number such as "1." with its
    // formatted text and move the cursor.
    if (refreshFlag)
        edit->setText(QString::fromStdString(formatted(value)));
}

// Loads the state from the current window, redraws the plot if it is dirty, then fills and enables
// the controls. Because of the loading, a handler has to apply its change to the window before it
// calls refresh.
void CFormWL::OnDraw()
{
    // Filling the controls or redrawing can lead back here; the inner call does nothing and the
    // outer one finishes the job.
    if (m_inRefresh)
        return;
    m_inRefresh = true;
    qv::display::WinLevTool& s = st();
    WindowItem* item = s.Current();
    // Also true when the last window goes away, so the plot is renewed for the empty form as well.
    if (item != currentWindow)
        m_dirty = true;
    currentWindow = item;
    nameLabel->clear();
    paletteLabel->clear();
    bool active = false;
    if (item) {
        // m_lastLoaded keeps the last real window, while currentWindow may become null. For a
        // different window the refresh flags go back to their defaults, so a flag cleared by
        // typing for the previous window doesn't hold back the new values.
        if (item != m_lastLoaded) {
            owner().editRefresh = {};
            m_dirty = true;
        }
        m_lastLoaded = item;
        s.LoadFromWindow(item);
        std::string text;
        tool->DescribeWindows(text);
        nameLabel->setText(QString::fromStdString(text));
        // Switches the ramp off in the shared options, so it is still off when the user goes back
        // to a 2-D window.
        if (item->kind & CMdiView::kKindRgb)
            s.options.rampMode = 0;
        CViewBase* view = ViewOf(item);
        if ((item->kind & CMdiView::kKind2d) && view && view->Look()
            && view->Look()->PalPlane().palette) {
            const CPal& pal = *view->Look()->PalPlane().palette;
            paletteLabel->setText(QString::fromStdString(pal.GetName()));
            // For a 2-D window the channel buttons follow its palette; for other windows planeMask
            // keeps the value it had.
            s.planeMask = pal.m_channelMask;
        }
        active = true;
    }
    // Layout and plot are renewed on demand only; a refresh that nothing marked as dirty just
    // shows the existing bitmap again.
    if (m_dirty) {
        relayout();
        drawPlot();
        m_dirty = false;
    }
    if (m_plotShown)
        m_plotShown->ShowBitmap();
    const WindowLevel& wl = s.wl;
    // Number texts and slider positions (a zero data range counts as 1).
    windowSlider->setValue(WindowSliderPosition(wl.window, wl.datamax, wl.datamin));
    levelSlider->setValue(LevelSliderPosition(wl.level, wl.datamax, wl.datamin));
    setEditText(windowEdit, wl.window, owner().editRefresh.window);
    setEditText(levelEdit, wl.level, owner().editRefresh.level);
    setEditText(exponentEdit, wl.nonlin, owner().editRefresh.exponent);
    // The text is replaced only if it differs, which leaves the cursor alone while a valid number
    // is typed. A typed 0 was stored as 1, so the box changes to "1" here.
    if (cyclesEdit->text() != QString::number(wl.wlcycles))
        cyclesEdit->setText(QString::number(wl.wlcycles));
    // 0 is linear, 1 log and 2 exp; a linear table has no exponent, so its whole row is hidden.
    bool nonlinear = wl.wscale == 1 || wl.wscale == 2;
    exponentEdit->setVisible(nonlinear);
    exponentSlider->setVisible(nonlinear);
    exponentLabel->setVisible(nonlinear);
    for (QLabel* end : exponentEnds)
        end->setVisible(nonlinear);
    if (wl.wscale == 1) {
        exponentLabel->setText("log");
        exponentSlider->setRange(2, 1000);
    } else if (wl.wscale == 2) {
        exponentLabel->setText("exp");
        exponentSlider->setRange(1, 25);
    }
    // The sliders' ends: window 0 .. 2 x range, level min .. max, the exponent's range.
    auto setEnds = [](std::array<QLabel*, 2>& ends, const std::string& lo, const std::string& hi) {
        ends[0]->setText(QString::fromStdString(lo));
        ends[1]->setText(QString::fromStdString(hi));
    };
    // Data from -1000 to 3000 has a range of 4000: the window's ends read 0 and 8000, the level's
    // -1000 and 3000.
    setEnds(windowEnds, "0", formatted(2.0f * (wl.datamax - wl.datamin)));
    setEnds(levelEnds, formatted(wl.datamin), formatted(wl.datamax));
    setEnds(exponentEnds, std::to_string(exponentSlider->minimum()), std::to_string(exponentSlider->maximum()));
    // Must follow setRange, because a slider forces its value into the range it has at that
    // moment. It takes whole numbers, so an exponent of 2.7 stands at 2 while the box shows the
    // exact value.
    exponentSlider->setValue(static_cast<int>(wl.nonlin));
    bool ramp = s.options.rampMode > 0;
    startButton->setVisible(ramp);
    endButton->setVisible(ramp);
    startButton->setChecked(s.options.rampMode == 1);
    endButton->setChecked(s.options.rampMode == 2);
    const COstData* array = item && item->view ? item->view->m_data[0] : nullptr;
    for (int a = 0; a < 4; ++a) {
        // An axis is offered only in ramp mode and with more than one sample along it: an array of
        // 256 x 256 x 1 x 1 shows x and y but not z and t.
        axisButtons[a]->setVisible(ramp && array && array->GetRes(a) > 1);
        axisButtons[a]->setChecked(item && (item->kind & CMdiView::kKind2d) && s.rampAxis == a);
        axisButtons[a]->setEnabled(active);
    }
    inverse->setChecked(wl.inv != 0);
    lutCombo->setCurrentIndex(std::clamp(wl.wscale, 0, 2));
    plotLabel->setText(PlotKindName(s.options.plotKind));
    rampLabel->setText(ramp ? "spatial ramp" : "constant");
    for (QWidget* w : std::initializer_list<QWidget*> { lutCombo, mouseCombo, windowEdit, levelEdit,
             exponentEdit, cyclesEdit, windowSlider, levelSlider, exponentSlider, inverse,
             startButton, endButton, plotButton })
        w->setEnabled(active);
    rampButton->setEnabled(item && (item->kind & CMdiView::kKind2d));
    for (QPushButton* b : { copyButton, pasteButton }) {
        b->setVisible(item != nullptr);
        b->setEnabled(active);
    }
    CViewBase* currentView = ViewOf(item);
    paletteButton->setVisible(item && (item->kind & CMdiView::kKind2d) && currentView
        && currentView->Look() && currentView->Look()->PalPlane().palette);
    for (int c = 0; c < 3; ++c) {
        channelButtons[c]->setVisible(active);
        channelButtons[c]->setChecked((s.planeMask & (1 << c)) != 0);
    }
    // Reset after all three boxes have used their flags, so that the box spared this time is
    // filled by the next refresh.
    owner().editRefresh = {};
    m_inRefresh = false;
}

void CFormWL::OnWindowEdit()
{
    if (m_inRefresh || !st().Current())
        return;
    float value = 0.0f;
    // Text that can't be read as a number, as may happen halfway through typing, leaves the window
    // unchanged.
    if (!readFloat(windowEdit->text(), value))
        return;
    // Cleared before apply and refresh, since the OnDraw that follows would otherwise overwrite
    // the text being typed.
    owner().editRefresh.window = false;
    st().SetWindow(value);
    apply();
    setStatus("");
    m_dirty = true;
    refresh();
}

void CFormWL::OnLevelEdit()
{
    if (m_inRefresh || !st().Current())
        return;
    float value = 0.0f;
    if (!readFloat(levelEdit->text(), value))
        return;
    owner().editRefresh.level = false;
    st().SetLevel(value);
    apply();
    setStatus("");
    m_dirty = true;
    refresh();
}

void CFormWL::OnExponentEdit()
{
    if (m_inRefresh || !st().Current())
        return;
    float value = 0.0f;
    if (!readFloat(exponentEdit->text(), value))
        return;
    owner().editRefresh.exponent = false;
    WindowLevel& wl = st().wl;
    wl.nonlin = ClampExponent(wl.wscale, value, wl.nonlin);
    apply();
    setStatus("");
    m_dirty = true;
    refresh();
}

void CFormWL::OnCyclesEdit()
{
    if (m_inRefresh || !st().Current())
        return;
    // Set before the text is read: even unreadable text leaves the plot to be renewed at the next
    // OnDraw. A readable number is plotted directly at the end, without a refresh.
    m_dirty = true;
    int value = 0;
    if (!qv::ScanInt(cyclesEdit->text().toStdString(), value))
        return;
    // At least one palette cycle across the window.
    st().wl.wlcycles = std::max(value, 1);
    apply();
    setStatus("");
    drawPlot();
}

void CFormWL::OnWindowSlider()
{
    if (!st().Current())
        return;
    m_dirty = true;
    const WindowLevel& wl = st().wl;
    // Unlike the edit handler, this leaves the refresh flag alone, so the window box takes the
    // number that belongs to the slider's position.
    st().SetWindow(WindowFromSlider(windowSlider->value(), wl.datamax, wl.datamin));
    apply();
    refresh();
    setStatus("");
}

void CFormWL::OnLevelSlider()
{
    if (!st().Current())
        return;
    m_dirty = true;
    const WindowLevel& wl = st().wl;
    st().SetLevel(LevelFromSlider(levelSlider->value(), wl.datamax, wl.datamin));
    apply();
    refresh();
    setStatus("");
}

void CFormWL::OnExponentSlider()
{
    if (!st().Current())
        return;
    m_dirty = true;
    // Needs no ClampExponent, because OnDraw gave the slider the range of the table in use: 2 to
    // 1000 for log, 1 to 25 for exp.
    st().wl.nonlin = static_cast<float>(exponentSlider->value());
    apply();
    refresh();
    setStatus("");
}

void CFormWL::OnInverse()
{
    if (!st().Current())
        return;
    m_dirty = true;
    // Toggles the stored flag and does not read the check box; OnDraw then sets the box from the
    // flag, so the two can't drift apart.
    st().wl.inv = st().wl.inv ? 0 : 1;
    apply();
    refresh();
    setStatus("");
}

void CFormWL::OnLookUpTable(int index)
{
    if (!st().Current())
        return;
    WindowLevel& wl = st().wl;
    wl.wscale = std::clamp(index, 0, 2);
    // The tables differ in their exponent range, so the present exponent has to be checked against
    // the new one: 300 is on the slider for log but beyond its end for exp.
    wl.nonlin = ClampExponent(wl.wscale, wl.nonlin, wl.nonlin);
    apply();
    m_dirty = true;
    refresh();
    setStatus("");
}

void CFormWL::OnMouseSensitivity(int index)
{
    // This is a setting of the tool and not of a window, so it works without a current window and
    // nothing is applied.
    MouseEntrySettings(index, st().options.doMouseAsPercent, st().options.mouse);
    refresh();
    setStatus("");
}

void CFormWL::OnStartEnd(int mode)
{
    qv::display::WinLevTool& s = st();
    if (!s.Current())
        return;
    m_dirty = true;
    s.options.rampMode = mode;
    // Mode 1 is the ramp's start and 2 its end. The pair stored for the chosen end becomes the
    // working window and level before apply, so the form goes on with that end.
    s.wl.window = mode == 1 ? s.startWindow : s.endWindow;
    s.wl.level = mode == 1 ? s.startLevel : s.endLevel;
    apply();
    refresh();
}

void CFormWL::OnRampAxis(int axis)
{
    qv::display::WinLevTool& s = st();
    WindowItem* item = s.Current();
    if (!item || !(item->kind & CMdiView::kKind2d))
        return;
    m_dirty = true;
    // The order matters: the old axis's arrays go while rampAxis still names that axis, and the
    // sizes are set once it names the new one.
    s.FreeRampArrays(item);
    s.rampAxis = axis;
    s.SetRampSizes(s.Current());
    apply();
    refresh();
}

void CFormWL::OnRampMenu(int id)
{
    qv::display::WinLevTool& s = st();
    WindowItem* item = s.Current();
    if (!item)
        return;
    if (id == 1025) {
        rampLabel->setText("spatial ramp");
        OnStartEnd(1);
    } else if (id == 1024) {
        rampLabel->setText("constant");
        // The mode is 0 before the arrays are freed and apply runs, so apply already finds the
        // constant setting and not a ramp whose arrays are gone.
        s.options.rampMode = 0;
        s.FreeRampArrays(item);
        apply();
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateAll();
    }
    m_dirty = true;
    refresh();
}

void CFormWL::OnPlotMenu(int id)
{
    if (!st().Current() || id < 1026 || id > 1030)
        return;
    m_dirty = true;
    // The ids follow the plot kinds in order: 1028 is kind 2. The test above limits the kind to
    // 0..4.
    st().options.plotKind = id - 1026;
    refresh();
}

// Takes the palette's name from the label and the mask from the channel buttons, so callers must
// update those first. Both go to each selected 2-D window that has a palette; the others are
// skipped.
void CFormWL::applyPalette()
{
    std::string name = paletteLabel->text().toStdString();
    int mask = 0;
    for (int c = 0; c < 3; ++c)
        if (channelButtons[c]->isChecked())
            mask |= 1 << c;
    int n = tool->GetWindowCount();
    for (int i = 0; i < n; ++i) {
        WindowItem* item = tool->GetWindow(i);
        CViewBase* view = ViewOf(item);
        if (!view || !(item->kind & CMdiView::kKind2d) || !view->Look()
            || !view->Look()->PalPlane().palette)
            continue;
        CPal& pal = *view->Look()->PalPlane().palette;
        pal.m_channelMask = mask;
        pal.SelectByName(name.c_str());
        static_cast<CMdiView*>(view)->Redraw(false, false);
    }
}

void CFormWL::OnPaletteMenu(int id)
{
    CViewBase* view = ViewOf(st().Current());
    if (id < 1031 || id > 19000 || !view || !view->Look() || !view->Look()->PalPlane().palette)
        return;
    QString text;
    paletteButton->GetMenuString(id, text);
    // PaletteFromMenu gets the entry's index and text, and a function that lets the user choose a
    // palette file. An empty name ends the command with label and windows unchanged.
    std::string name = CPal::PaletteFromMenu(
        id - 1031, text.toStdString(), [this] { return qv::ChooseExistingFile(this, "palette"); });
    if (name.empty())
        return;
    paletteLabel->setText(QString::fromStdString(name));
    applyPalette();
    drawPlot();
    setStatus("");
}

void CFormWL::OnChannel(int bit)
{
    qv::display::WinLevTool& s = st();
    WindowItem* item = s.Current();
    if (!item)
        return;
    // Flips one channel: a mask of 7 with g (2) becomes 5. The buttons are then set from the mask,
    // because applyPalette reads them and not planeMask.
    s.planeMask ^= bit;
    for (int c = 0; c < 3; ++c)
        channelButtons[c]->setChecked((s.planeMask & (1 << c)) != 0);
    if (item->kind & CMdiView::kKind2d) {
        CViewBase* view = ViewOf(item);
        // The palette needs the new mask before refresh, since OnDraw copies the palette's mask
        // back into planeMask and would undo the change.
        if (view && view->Look() && view->Look()->PalPlane().palette)
            view->Look()->PalPlane().palette->m_channelMask = s.planeMask;
        applyPalette();
    }
    m_dirty = true;
    refresh();
}

void CFormWL::OnCopyWindowLevel()
{
    qv::display::WinLevTool& s = st();
    CViewBase* view = ViewOf(s.Current());
    if (!view)
        return;
    m_dirty = true;
    s.clipboard = s.wl;
    s.clipboardValid = 1;
    CLook* look = view->Look();
    // Without a palette the name is empty, which tells the paste to leave the palettes of its
    // windows alone.
    s.clipboardPalette
        = look && look->PalPlane().palette ? look->PalPlane().palette->GetName() : std::string();
    refresh();
    setStatus("window/level and pal copied");
}

void CFormWL::OnPasteWindowLevel()
{
    qv::display::WinLevTool& s = st();
    if (!s.clipboardValid) {
        setStatus("no window and level to paste");
        return;
    }
    if (!s.Current())
        return;
    m_dirty = true;
    // The working values change too, so they agree with what the loop writes into the looks.
    s.wl = s.clipboard;
    int n = tool->GetWindowCount();
    for (int i = 0; i < n; ++i) {
        WindowItem* item = tool->GetWindow(i);
        CViewBase* view = ViewOf(item);
        CLook* look = view ? view->Look() : nullptr;
        if (look) {
            // The window/level always; the palette only when one was copied.
            look->PalPlane().wl = s.clipboard;
            if (!s.clipboardPalette.empty() && look->PalPlane().palette)
                look->PalPlane().palette->SelectByName(s.clipboardPalette.c_str());
            static_cast<CMdiView*>(view)->Redraw(false, false);
        }
        refresh();
        setStatus("paste complete");
    }
}

// ---------------------------------------------------------------- registration

namespace qv {

// Enters the tool's slot and template, and ties its preferences to state.options. Reader and
// writer use the same record as the form, whose constructor takes the mouse entry and plot kind
// from it.
void RegisterWinLevTool(COstrelApp& app)
{
    GWinLev& tool = winLevTool();
    FillToolSlot("GWinLev", &tool);
    app.templates.provide("GWinLev", [] { return winLevTool().NewTemplate(); });
    app.preferences.set(
        PrefComponent::WinLev,
        [](OptionReader& reader) { ScanfWinLevOption(reader, winLevTool().state.options); },
        [](std::FILE* file) { PrintfWinLevOptions(file, winLevTool().state.options); });
}

} // namespace qv
