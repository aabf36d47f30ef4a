/*
 * Lets the user see and change plot axes through a tool form with one tab page per side of the
 * plot. Each page reads its values straight from a source axis, which belongs either to a tool's
 * plot or to the current window; the form picks the source again at each draw, the plot first.
 * Typed values and check boxes go through the page's working copy into that side's axis, while the
 * step buttons change the axis directly, and a redraw follows. With a window source a change
 * reaches all windows the tool lists that have a look and that axis. The tool and the clipboards
 * are single shared objects, so their state is kept while forms come and go.
 */
#include "tools/display/axis.h"

#include "core/diagnostics.h"
#include "core/host.h"
#include "core/mdi_view.h"
#include "core/number_text.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "shell/model/tool_slots.h"
#include "tools/display/window_look.h"
#include "tools/processing/ft/form_ft.h"
#include "views/base/view_base.h"
#include "views/oned/view1d.h"
#include "views/xy/viewxy.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>

using namespace qv::display;

namespace {

// Command sent to a tool's plot once its look has changed; windows are redrawn through
// DrawNewAxisOf instead.
constexpr int kPlotRefresh = 25410;
// Bit mask tested with & against a window's kind. Copy and paste of one axis accept just these
// kinds, while edits and the "all axes" buttons ask only for a look.
constexpr int kAxisKinds = CMdiView::kKind1d | CMdiView::kKindXy;

QString numberText(float value)
{
    std::string text;
    FormatFloat(text, "default", value);
    return QString::fromStdString(text);
}

QString intText(int value)
{
    std::string text;
    FormatInt(text, "default", value);
    return QString::fromStdString(text);
}

} // namespace

// ---------------------------------------------------------------- GAxis

GAxis::GAxis()
    : CMfiTool(0x50000, "axis", "GAxis")
{
}

CMfiForm* GAxis::CreateForm()
{
    return new CFormAxis(this);
}

CStaticPlot* GAxis::Plot() const
{
    // The stored plot counts only while the tool has a target; with the target gone, callers fall
    // back to the current window.
    return Target() ? plot_.data() : nullptr;
}

void GAxis::SetPlot(CStaticPlot* plot)
{
    // Stored before SetTarget, so that whatever asks for Plot() once the target has changed gets
    // the new plot. A null plot is allowed and makes no connection.
    plot_ = plot;
    // When the plot goes with its window, the tool shows itself without a source.
    if (plot)
        QObject::connect(plot, &QObject::destroyed, qApp, [] { axisTool().Refresh(); },
            Qt::QueuedConnection);
    SetTarget(plot);
}

GAxis& axisTool()
{
    // Built on the first call and the same object ever after, which is why the queued lambda in
    // SetPlot can call axisTool() without capturing anything.
    static GAxis tool;
    return tool;
}

AxisClipboards& axisClipboards()
{
    // The single axis and the set of four are separate stores with their own valid flags: copying
    // one axis does not give "paste all" anything to paste.
    static AxisClipboards clipboards;
    return clipboards;
}

void DrawNewAxisOf(WindowItem* item)
{
    if (!item || !item->view)
        return;
    // The 1-D and x-y views have their own axis redraw; a view of another type gets the general
    // Redraw. An item without a view is skipped.
    if (auto* v = dynamic_cast<CView1d*>(item->view))
        v->DrawNewAxis1d();
    else if (auto* xy = dynamic_cast<CViewXy*>(item->view))
        xy->DrawNewAxisXy();
    else
        item->view->Redraw(true, false);
}

// ---------------------------------------------------------------- CPageAxis

CPageAxis::CPageAxis(QWidget* parent)
    : QWidget(parent)
{
    auto* g = new QGridLayout(this);
    // textEdited fires for typing but not for setText, so Refresh can fill the boxes without
    // starting OnEdit. Boxes made here join controls_ and are enabled and disabled together.
    auto edit = [this](AxisField field) {
        auto* e = new QLineEdit(this);
        connect(e, &QLineEdit::textEdited, this, [this, field] { OnEdit(field); });
        controls_.push_back(e);
        return e;
    };
    // As with the edit boxes, clicked is not sent by setChecked, so Refresh does not feed back
    // into OnCheck.
    auto check = [this](const char* text, AxisField field) {
        auto* c = new QCheckBox(text, this);
        connect(c, &QCheckBox::clicked, this, [this, field] { OnCheck(field); });
        controls_.push_back(c);
        return c;
    };
    // Puts the two buttons in the given column and the next one. They go into spins and not
    // controls_, so EnableControls does not touch them; a click without a source ends at the
    // HasSource test in ApplyStep.
    auto spin = [this, g](AxisStep step, int row, int column) {
        auto* up = new QPushButton("^", this);
        auto* down = new QPushButton("v", this);
        up->setMaximumWidth(20);
        down->setMaximumWidth(20);
        g->addWidget(up, row, column);
        g->addWidget(down, row, column + 1);
        connect(up, &QPushButton::clicked, this, [this, step] { ApplyStep(step, true); });
        connect(down, &QPushButton::clicked, this, [this, step] { ApplyStep(step, false); });
        spins.push_back({ step, up, down });
    };
    show = check("on/off", AxisField::Show);
    g->addWidget(show, 0, 0, 1, 2);
    // Holds the addresses of the member pointers, since the edit boxes do not exist until the loop
    // below makes them. Entry i goes with upperFields[i] and grid row 1 + i, so "range" lands in
    // row 1 and "thick" in row 6; a new entry needs both arrays and the loop bound changed.
    const std::pair<const char*, QLineEdit**> upper[] = { { "range", &range }, { "at(unscaled)", &at },
        { "offset", &offset }, { "scale", &scale }, { "format", &format }, { "thick", &axThick } };
    const AxisField upperFields[] = { AxisField::Range, AxisField::CrossAt, AxisField::Offset,
        AxisField::Scale, AxisField::Format, AxisField::AxThick };
    for (int i = 0; i < 6; ++i) {
        g->addWidget(new QLabel(upper[i].first, this), 1 + i, 0);
        *upper[i].second = edit(upperFields[i]);
        g->addWidget(*upper[i].second, 1 + i, 1, 1, 3);
    }
    // Major and minor ticks: the box, skip (with a spin), thick, "+" and "-" lengths.
    majorTick = check("major tick", AxisField::ShowTick);
    minorTick = check("minor tick", AxisField::ShowMTick);
    // The box is stored by value because both check boxes already exist when rows is filled; the
    // edit boxes are made later in the loop and so are reached through the address of their
    // member.
    struct TickRow {
        QCheckBox* box;
        QLineEdit** skip;
        QLineEdit** thick;
        QLineEdit** plus;
        QLineEdit** minus;
        AxisField fSkip, fThick, fPlus, fMinus;
        AxisStep sSkip, sPlus, sMinus;
    };
    const TickRow rows[2] = {
        { majorTick, &majorSkip, &majorThick, &majorPlus, &majorMinus, AxisField::Tick,
            AxisField::TkThick, AxisField::TickLenPlus, AxisField::TickLenMinus, AxisStep::MajorSkip,
            AxisStep::TickLenPlus, AxisStep::TickLenMinus },
        { minorTick, &minorSkip, &minorThick, &minorPlus, &minorMinus, AxisField::MinorTick,
            AxisField::MtkThick, AxisField::MTickLenPlus, AxisField::MTickLenMinus,
            AxisStep::MinorSkip, AxisStep::MTickLenPlus, AxisStep::MTickLenMinus },
    };
    // Each block fills row to row + 4, so the major ticks take rows 7 to 11 and the minor ticks
    // rows 12 to 16.
    int row = 7;
    for (const TickRow& r : rows) {
        g->addWidget(r.box, row, 0, 1, 2);
        g->addWidget(new QLabel("skip", this), row + 1, 0);
        *r.skip = edit(r.fSkip);
        g->addWidget(*r.skip, row + 1, 1);
        spin(r.sSkip, row + 1, 2);
        g->addWidget(new QLabel("thick", this), row + 2, 0);
        *r.thick = edit(r.fThick);
        g->addWidget(*r.thick, row + 2, 1);
        g->addWidget(new QLabel("+", this), row + 3, 0);
        *r.plus = edit(r.fPlus);
        g->addWidget(*r.plus, row + 3, 1);
        spin(r.sPlus, row + 3, 2);
        g->addWidget(new QLabel("-", this), row + 4, 0);
        *r.minus = edit(r.fMinus);
        g->addWidget(*r.minus, row + 4, 1);
        spin(r.sMinus, row + 4, 2);
        row += 5;
    }
    printLabels = check("print labels", AxisField::Label);
    labelInter = check("label intersections", AxisField::SkipInter);
    grid = check("grid", AxisField::Grid);
    clip = check("clip data", AxisField::Clip);
    logScale = new QCheckBox("log scale", this);
    logScale->setEnabled(false);
    // Column 4 has its own row counter: the five boxes take rows 0 to 4, which leaves r2 at 5, so
    // the font label and button are in rows 5 and 6 and the color label and button in rows 7 and
    // 8.
    int r2 = 0;
    for (QCheckBox* c : { printLabels, labelInter, grid, clip, logScale })
        g->addWidget(c, r2++, 4);
    g->addWidget(new QLabel("font", this), r2, 4);
    font = new QPushButton(this);
    g->addWidget(font, r2 + 1, 4);
    g->addWidget(new QLabel("color", this), r2 + 2, 4);
    color = new QPushButton(this);
    color->setMinimumSize(40, 20);
    g->addWidget(color, r2 + 3, 4);
    controls_.push_back(font);
    controls_.push_back(color);
    connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(color, &QPushButton::clicked, this, [this] { OnColor(); });
    // Has to come last: it walks controls_, which is complete only now, and uses logScale. The
    // page stays disabled until a source with an enabled axis is set.
    EnableControls(false);
}

void CPageAxis::keyPressEvent(QKeyEvent* event)
{
    // F1 typed in an edit box gets here because the box leaves the key unhandled and Qt passes it
    // to the parent. The base call then lets it travel further up.
    if (event->key() == Qt::Key_F1)
        ShowFrameworkHelp();
    QWidget::keyPressEvent(event);
}

void CPageAxis::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A hidden page can be out of date, for example after a range edit on another page with the
    // sides connected. Switching to its tab shows it and so reads the axis again.
    Refresh();
}

CLookAxis* CPageAxis::sourceAxis() const
{
    // Looked up anew on each call and not cached, so the page follows the look its source has now.
    // A plot wins over a window; the result is null when there is no look or no axis for this
    // side.
    CLook* look = sourcePlot ? sourcePlot->Look() : LookOf(sourceWindow.get());
    return look ? AxisOf(*look, side) : nullptr;
}

void CPageAxis::SetWindowSource(int s, WindowItem* item)
{
    // Source and side are set before sourceAxis() is called, since it reads both. Clearing the
    // plot matters because a plot left there would win over the window.
    sourceWindow = item;
    sourcePlot = nullptr;
    side = s;
    const CLookAxis* a = sourceAxis();
    // An axis that exists but is switched off by enable still has its values shown by Refresh; its
    // controls are just greyed.
    EnableControls(a && a->enable != 0);
    Refresh();
}

void CPageAxis::SetPlotSource(int s, CStaticPlot* plot)
{
    side = s;
    sourceWindow = nullptr;
    sourcePlot = plot;
    const CLookAxis* a = sourceAxis();
    EnableControls(a && a->enable != 0);
    Refresh();
}

void CPageAxis::ClearSource()
{
    sourceWindow = nullptr;
    sourcePlot = nullptr;
    EnableControls(false);
    Refresh();
}

void CPageAxis::EnableControls(bool on)
{
    for (QWidget* w : controls_)
        w->setEnabled(on);
    logScale->setEnabled(false);
}

void CPageAxis::Refresh()
{
    // Without an axis the controls keep their last contents. The working copy is not loaded here,
    // so its members can differ from what the page shows.
    const CLookAxis* a = sourceAxis();
    if (!a)
        return;
    show->setChecked(a->show != 0);
    axThick->setText(intText(a->axThick));
    at->setText(numberText(a->crossat));
    offset->setText(numberText(a->tickoff));
    scale->setText(numberText(a->tickscale));
    range->setText(QString::fromStdString(AxisRangeText(*a)));
    format->setText(QString::fromLatin1(a->tickformat));
    majorTick->setChecked(a->showtick != 0);
    // Index 0 is the "+" length and index 1 the "-" length, for major and minor ticks alike;
    // OnEdit writes them in the same order.
    majorMinus->setText(intText(a->ticklen[1]));
    majorPlus->setText(intText(a->ticklen[0]));
    majorThick->setText(intText(a->tkThick));
    majorSkip->setText(numberText(a->tick));
    minorTick->setChecked(a->showmtick != 0);
    minorMinus->setText(intText(a->mticklen[1]));
    minorPlus->setText(intText(a->mticklen[0]));
    minorThick->setText(intText(a->mtkThick));
    minorSkip->setText(numberText(a->minortick));
    const std::uint32_t c = a->color; // red in the low byte
    // The color 0x030201 gives rgb(1,2,3): the low byte is 1, the next one 2 and the third 3.
    color->setStyleSheet(QString("background-color: rgb(%1,%2,%3)")
                             .arg(c & 0xFF)
                             .arg((c >> 8) & 0xFF)
                             .arg((c >> 16) & 0xFF));
    font->setText(QString::fromLatin1(a->font.faceName));
    clip->setChecked(a->clip != 0);
    grid->setChecked(a->grid != 0);
    // The box says the opposite of the field: it is checked when skipinter is 0. OnCheck inverts
    // it again on the way back, so the two must be changed together.
    labelInter->setChecked(a->skipinter == 0);
    printLabels->setChecked(a->label != 0);
}

// Writes one field of the working copy to the plot or to the tool's windows. The caller must have
// put the new value into working first; field says which member that is, as the others may be
// stale.
void CPageAxis::ApplyChange(AxisField field)
{
    // Only a range edit is carried over to connected sides; other fields stay on this page's side
    // even with the box checked.
    const bool connectSides = field == AxisField::Range && axisTool().keepConnected != 0;
    auto change = [&](CLook& look) {
        CLookAxis* a = AxisOf(look, side);
        if (!a)
            return;
        ChangeAxis(*a, working, field);
        if (connectSides)
            ConnectAxes(look, side, working.range[0], working.range[1]);
    };
    if (sourcePlot) {
        if (CLook* look = sourcePlot->Look())
            change(*look);
        sourcePlot->RunCommand(kPlotRefresh);
    } else if (sourceWindow) {
        // The source window only supplies the values shown. The change goes to the tool's whole
        // window list, and windows without a look are passed over without a redraw.
        GAxis& tool = axisTool();
        const int n = tool.GetWindowCount();
        for (int i = 0; i < n; ++i) {
            WindowItem* item = tool.GetWindow(i);
            if (CLook* look = LookOf(item)) {
                change(*look);
                DrawNewAxisOf(item);
            }
        }
    }
}

void CPageAxis::ApplyStep(AxisStep step, bool up)
{
    if (!HasSource())
        return;
    if (sourcePlot) {
        if (CLook* look = sourcePlot->Look())
            if (CLookAxis* a = AxisOf(*look, side))
                StepAxis(*a, step, up);
        sourcePlot->RunCommand(kPlotRefresh);
    } else {
        GAxis& tool = axisTool();
        const int n = tool.GetWindowCount();
        for (int i = 0; i < n; ++i) {
            WindowItem* item = tool.GetWindow(i);
            CLook* look = LookOf(item);
            CLookAxis* a = look ? AxisOf(*look, side) : nullptr;
            if (!a)
                continue;
            // StepAxis gets each window's own axis and no shared value, unlike ApplyChange, which
            // hands the same working value to all. The working copy plays no part in a step.
            StepAxis(*a, step, up);
            DrawNewAxisOf(item);
        }
    }
    // The step changed the axis and not the edit box, so the page has to read the new value back.
    Refresh();
}

// Runs at each keystroke. Text that does not scan leaves both the working copy and the axes as
// they were, so a half-typed number has no effect until it can be read.
void CPageAxis::OnEdit(AxisField field)
{
    if (!HasSource())
        return;
    // Both helpers write to the target only when the scan succeeds, so a failed one keeps the
    // earlier value.
    auto integer = [](QLineEdit* e, std::int32_t& into) {
        const auto v = ScanAxisInt(e->text().toStdString());
        if (v)
            into = *v;
        return v.has_value();
    };
    auto real = [](QLineEdit* e, float& into) {
        const auto v = ScanAxisFloat(e->text().toStdString());
        if (v)
            into = *v;
        return v.has_value();
    };
    bool ok = false;
    switch (field) {
    case AxisField::Range:
        if (const auto r = ScanAxisRange(range->text().toStdString())) {
            working.range[0] = (*r)[0];
            working.range[1] = (*r)[1];
            ok = true;
        }
        break;
    case AxisField::CrossAt:
        ok = real(at, working.crossat);
        break;
    case AxisField::Offset:
        ok = real(offset, working.tickoff);
        break;
    case AxisField::Scale: {
        // Scanned into a local first, because 0 scans well but is refused as a scale: typing "0.5"
        // passes through "0", which must not reach working.tickscale.
        float s = 0.0f;
        ok = real(scale, s) && s != 0.0f;
        if (ok)
            working.tickscale = s;
        break;
    }
    case AxisField::Format: {
        const std::string text = format->text().toStdString();
        // Only Store goes on to ApplyChange. The returns leave OnEdit altogether, after a message
        // for Warn and silently for Refuse.
        switch (CheckTickFormat(text)) {
        case TickFormatVerdict::Warn:
            qv::host().warning(kTickFormatWarning);
            return;
        case TickFormatVerdict::Refuse:
            return;
        case TickFormatVerdict::Store:
            // The text is passed as an argument to "%s" because it is a number format with its own
            // % signs, which must be copied and not interpreted. Text longer than the field is cut
            // and still ends in a null character.
            std::snprintf(working.tickformat, sizeof working.tickformat, "%s", text.c_str());
            ok = true;
            break;
        }
        break;
    }
    case AxisField::AxThick:
        ok = integer(axThick, working.axThick);
        break;
    case AxisField::Tick:
        ok = real(majorSkip, working.tick);
        break;
    case AxisField::TkThick:
        ok = integer(majorThick, working.tkThick);
        break;
    case AxisField::TickLenPlus:
        ok = integer(majorPlus, working.ticklen[0]);
        break;
    case AxisField::TickLenMinus:
        ok = integer(majorMinus, working.ticklen[1]);
        break;
    case AxisField::MinorTick:
        ok = real(minorSkip, working.minortick);
        break;
    case AxisField::MtkThick:
        ok = integer(minorThick, working.mtkThick);
        break;
    case AxisField::MTickLenPlus:
        ok = integer(minorPlus, working.mticklen[0]);
        break;
    case AxisField::MTickLenMinus:
        ok = integer(minorMinus, working.mticklen[1]);
        break;
    default:
        break;
    }
    if (!ok)
        return;
    ApplyChange(field);
    // Refresh rewrites all boxes, including the range text, which is built from the whole axis.
    // Other fields skip it here, so the text being typed is not replaced by its formatted value.
    if (field == AxisField::Offset || field == AxisField::Scale)
        Refresh();
}

void CPageAxis::OnCheck(AxisField field)
{
    if (!HasSource())
        return;
    switch (field) {
    case AxisField::Show:
        working.show = show->isChecked() ? 1 : 0;
        break;
    case AxisField::ShowTick:
        working.showtick = majorTick->isChecked() ? 1 : 0;
        break;
    case AxisField::ShowMTick:
        working.showmtick = minorTick->isChecked() ? 1 : 0;
        break;
    case AxisField::Label:
        working.label = printLabels->isChecked() ? 1 : 0;
        break;
    case AxisField::SkipInter:
        working.skipinter = labelInter->isChecked() ? 0 : 1;
        break;
    case AxisField::Grid:
        working.grid = grid->isChecked() ? 1 : 0;
        break;
    case AxisField::Clip:
        working.clip = clip->isChecked() ? 1 : 0;
        break;
    default:
        // A field without a check box here leaves before ApplyChange, so nothing is written or
        // redrawn.
        return;
    }
    ApplyChange(field);
}

void CPageAxis::OnColor()
{
    if (!HasSource())
        return;
    CMainFrame* frame = CMainFrame::Instance();
    // The dialog starts from the axis's present color, since the working copy may hold one from an
    // earlier choice or another source.
    if (const CLookAxis* a = sourceAxis())
        working.color = a->color;
    std::uint32_t chosen = working.color;
    // The choice is made on a local copy; without a main frame or with the dialog refused, no axis
    // is touched.
    if (!frame || !frame->ChooseColor(chosen, color, true))
        return;
    working.color = chosen;
    ApplyChange(AxisField::Color);
    Refresh();
}

void CPageAxis::OnFont()
{
    if (!HasSource())
        return;
    // Loaded from the axis first, because the dialog edits this record in place and the whole
    // record is then applied.
    if (const CLookAxis* a = sourceAxis())
        working.font = a->font;
    qv::FontRecord& f = working.font;
    if (!qv::controls::ChooseFontRecord(this, f))
        return;
    font->setText(f.faceName);
    ApplyChange(AxisField::Font);
}

bool CPageAxis::CopyAxis()
{
    // A plot source has no window, so copying one axis from it returns false and leaves the
    // clipboard unchanged.
    if (!sourceWindow || !(sourceWindow->kind & kAxisKinds))
        return false;
    const CLookAxis* a = sourceAxis();
    if (!a)
        return false;
    AxisClipboards& c = axisClipboards();
    CLookAxis::Copy(c.one, *a);
    c.oneValid = true;
    return true;
}

bool CPageAxis::PasteAxis()
{
    AxisClipboards& c = axisClipboards();
    if (!c.oneValid)
        return false;
    GAxis& tool = axisTool();
    const int n = tool.GetWindowCount();
    for (int i = 0; i < n; ++i) {
        WindowItem* item = tool.GetWindow(i);
        // The kind is tested per window, so an axis copied from a 1-D view can go to an x-y view
        // and the other way round, while other kinds in the list are skipped.
        if (!item || !(item->kind & kAxisKinds))
            continue;
        CLook* look = LookOf(item);
        // The target is this page's side and not the side the axis came from: copy on the left
        // page and paste on the right page puts the left axis on the right.
        CLookAxis* a = look ? AxisOf(*look, side) : nullptr;
        if (!a)
            continue;
        CLookAxis::Copy(*a, c.one);
        Refresh();
        DrawNewAxisOf(item);
    }
    return true;
}

// ---------------------------------------------------------------- CFormAxis

CFormAxis::CFormAxis(GAxis* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    auto* g = new QGridLayout(this);
    applyLabel = new QLabel("apply to", this);
    nameLabel = new QLabel("name", this);
    g->addWidget(applyLabel, 0, 0);
    g->addWidget(nameLabel, 0, 1, 1, 5);
    const char* const texts[4] = { "copy", "paste", "copy", "paste" };
    const char* const tips[4] = { "copy 1 axis", "paste 1 axis", "copy all axis", "paste all axis" };
    for (int i = 0; i < 4; ++i) {
        bars[static_cast<std::size_t>(i)] = new QPushButton(texts[i], this);
        bars[static_cast<std::size_t>(i)]->setToolTip(tips[i]);
    }
    g->addWidget(bars[0], 1, 0);
    g->addWidget(bars[1], 1, 1);
    g->addWidget(new QLabel("1 axis", this), 1, 2);
    g->addWidget(bars[2], 1, 3);
    g->addWidget(bars[3], 1, 4);
    g->addWidget(new QLabel("all axes", this), 1, 5);
    connect(bars[0], &QPushButton::clicked, this, [this] { OnAxisCopy1(); });
    connect(bars[1], &QPushButton::clicked, this, [this] { OnAxisPaste1(); });
    connect(bars[2], &QPushButton::clicked, this, [this] { OnAxisCopyAll(); });
    connect(bars[3], &QPushButton::clicked, this, [this] { OnAxisPasteAll(); });
    tabs = new QTabWidget(this);
    // ORDER: tabs left, right, top, bottom.
    for (int s : { kSideLeft, kSideRight, kSideTop, kSideBottom }) {
        // The loop order sets the tab order, while pages is indexed by the side value. Code that
        // wants the visible page must therefore ask the tab widget, as ActivePage does, and not
        // use the tab index on pages.
        auto* page = new CPageAxis(tabs);
        page->side = s;
        pages[static_cast<std::size_t>(s)] = page;
        tabs->addTab(page, "inactive");
    }
    g->addWidget(tabs, 2, 0, 1, 6);
    connected = new QCheckBox("keep axises connected", this);
    connected->setChecked(owner->keepConnected != 0);
    g->addWidget(connected, 3, 0, 1, 4);
    connect(connected, &QCheckBox::clicked, this, [this] { OnConnect(); });
    status = new QLabel(this);
    g->addWidget(status, 4, 0, 1, 6);
    auto* close = new QPushButton("close", this);
    g->addWidget(close, 3, 5);
    connect(close, &QPushButton::clicked, this, [this] { CMfiForm::handle(20382); });
}

void CFormAxis::OnInitialUpdate()
{
    qv::Guarded("CFormAxis::OnInitialUpdate", [&] {
        CMfiForm::OnInitialUpdate();
        sift = new CSift(this);
        // The tool tips and the placing between the two labels are done only if the selector could
        // be created; the rest of the form works without it.
        if (sift->Create(this, at().KindMaskField())) {
            sift->AddToolTips();
            sift->Place(applyLabel, nameLabel);
        }
        tabs->setCurrentIndex(0);
    });
}

void CFormAxis::OnDraw()
{
    qv::Guarded("CFormAxis::OnDraw", [&] {
        GAxis& tool = at();
        WindowItem* item = tool.FindCurrentWindow();
        std::string name;
        bool source = true;
        // A plot takes precedence over the current window. All four pages get the same source, so
        // changing tabs needs no new lookup.
        if (CStaticPlot* plot = tool.Plot()) {
            for (int s = 0; s < 4; ++s)
                Page(s)->SetPlotSource(s, plot);
            name = plot->Title();
        } else if (item) {
            for (int s = 0; s < 4; ++s)
                Page(s)->SetWindowSource(s, item);
            tool.DescribeWindows(name);
        } else {
            for (CPageAxis* p : pages)
                p->ClearSource();
            // With no source the tabs read "inactive", the copy and paste buttons are disabled and
            // the name is empty.
            source = false;
        }
        static const char* const kTabTexts[4] = { "left", "right", "top", "bottom" };
        for (int i = 0; i < 4; ++i)
            tabs->setTabText(i, source ? kTabTexts[i] : "inactive");
        for (QPushButton* b : bars)
            b->setEnabled(source);
        nameLabel->setText(QString::fromStdString(name));
        // A status message lasts only until the next draw of the form.
        status->clear();
        // The setting lives in the tool, so a form opened later shows the same state.
        connected->setChecked(tool.keepConnected != 0);
    });
}

CPageAxis* CFormAxis::ActivePage() const
{
    // All tabs are made as CPageAxis in the constructor. The copy and paste handlers use the
    // result without a null test, so a tab of another type would break them.
    return qobject_cast<CPageAxis*>(tabs->currentWidget());
}

void CFormAxis::showStatus(const char* text, bool mainToo)
{
    status->setText(text);
    if (mainToo)
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->SetStatusText(text);
}

void CFormAxis::OnAxisCopy1()
{
    qv::Guarded("CFormAxis::OnAxisCopy1", [&] {
        if (!at().FindCurrentWindow())
            return;
        const bool copied = ActivePage()->CopyAxis();
        showStatus("1 axis copied", copied);
    });
}

void CFormAxis::OnAxisCopyAll()
{
    qv::Guarded("CFormAxis::OnAxisCopyAll", [&] {
        // Unlike the copy of one axis, this asks only for a look and does not test the window's
        // kind.
        CLook* look = LookOf(at().FindCurrentWindow());
        if (!look)
            return;
        AxisClipboards& c = axisClipboards();
        for (int s = 0; s < 4; ++s)
            if (const CLookAxis* a = AxisOf(*look, s))
                CLookAxis::Copy(c.all[static_cast<std::size_t>(s)], *a);
        c.allValid = true;
        showStatus("all axes copied", true);
    });
}

void CFormAxis::OnAxisPaste1()
{
    qv::Guarded("CFormAxis::OnAxisPaste1", [&] {
        if (!at().FindCurrentWindow())
            return;
        const bool pasted = ActivePage()->PasteAxis();
        showStatus(pasted ? "1 axis pasted" : "no axis to paste", pasted);
    });
}

void CFormAxis::AxisPasteAll(WindowItem* item)
{
    qv::Guarded("CFormAxis::AxisPasteAll", [&] {
        CLook* look = LookOf(item);
        if (!look)
            return;
        // Each side gets the axis copied from the same side. The caller has checked allValid; it
        // is not tested again here.
        AxisClipboards& c = axisClipboards();
        for (int s = 0; s < 4; ++s)
            if (CLookAxis* a = AxisOf(*look, s))
                CLookAxis::Copy(*a, c.all[static_cast<std::size_t>(s)]);
        // Any of the four axes may have changed, so all pages are read again and not just the
        // visible one.
        for (CPageAxis* p : pages)
            p->Refresh();
        DrawNewAxisOf(item);
    });
}

void CFormAxis::OnAxisPasteAll()
{
    qv::Guarded("CFormAxis::OnAxisPasteAll", [&] {
        if (axisClipboards().allValid) {
            GAxis& tool = at();
            const int n = tool.GetWindowCount();
            for (int i = 0; i < n; ++i)
                AxisPasteAll(tool.GetWindow(i));
        } else {
            status->setText("no axes to paste");
        }
        // The temporary string lives until the end of this whole expression, so the pointer stays
        // valid during the call.
        showStatus(status->text().toStdString().c_str(), true);
    });
}

void CFormAxis::OnConnect()
{
    // Only stores the setting. Axes are not aligned at the click; the next range edit does that
    // through ConnectAxes.
    qv::Guarded("CFormAxis::OnConnect", [&] { at().keepConnected = connected->isChecked() ? 1 : 0; });
}

namespace qv {

void RegisterAxisTool(COstrelApp& app)
{
    // The slot keeps a pointer to the static tool, and the template provider reaches the same
    // object through axisTool() when it is called.
    GAxis& tool = axisTool();
    FillToolSlot("GAxis", &tool);
    app.templates.provide("GAxis", [] { return axisTool().NewTemplate(); });
}

} // namespace qv
