// The 1-D plot form and the x-y form: new plots on lines of existing arrays, and lines
// appended to an open plot as rows or planes.

#include "tools/display/newdisp/forms_new.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/number_text.h"
#include "core/window_space.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "tools/processing/ft/form_ft.h"
#include "views/oned/view1d.h"
#include "views/xy/viewxy.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace qv::display {

namespace {

// Does nothing when there is no main frame, so the handlers can call it without a check of their
// own.
void updateAll()
{
    if (CMainFrame* main = CMainFrame::Instance())
        main->UpdateAll();
}

} // namespace

// ---------------------------------------------------------------- CFormNew1d

CFormNew1d::CFormNew1d(QWidget* parent)
    : CFormNew(CMdiView::kKind1d, parent)
{
    // Both option pages and the channel menu work on this one record, so the form holds no copy of
    // the settings that would have to be kept in step.
    CNew1d& o = CNew1d::Instance();
    auto* grid = new QGridLayout(this);
    caption = addCaption(grid);
    channel = addChannel(grid, 1, "channel", o.iqmp);
    // Both append menus share one pair of handlers and differ in the flag alone: OnGenMenu builds
    // the list of fitting plots, and OnAppend gets the name of the chosen one.
    appendY = addAppend(grid, 2, 0, "append in y to", [this] { OnGenMenu(true); },
        [this](const QString& target) { OnAppend(true, target); });
    appendZ = addAppend(grid, 2, 2, "append in z to", [this] { OnGenMenu(false); },
        [this](const QString& target) { OnAppend(false, target); });
    dataPage = new CPage1d(this);
    displayPage = new CPage1dDpy(this);
    axisPage = new CPage1dEtc(this);
    dataPage->SetSource(commandSink(), 4);
    displayPage->SetOwner(&o);
    axisPage->SetOptions(CMdiView::kKind1d, &o);
    addPage(dataPage, "x axis", 0);
    addPage(displayPage, "display", 2);
    addPage(axisPage, "axis && lines", 3);
    placeSheet(grid, 3, "view new");
}

// Reads the pages quietly and drops their results, so a refused field does not stop it. Handlers
// that make or change plots therefore run ReadControls(false) on both pages first.
void CFormNew1d::get_1d_values()
{
    dataPage->GetValues(sel);
    displayPage->ReadControls();
    axisPage->ReadControls();
    CNew1d::Instance().iqmp = channel->GetChannel();
}

// Previews the next plot from the first source and the current counter. The counter is not moved
// here, so the preview can run as often as the selection changes.
void CFormNew1d::UpdateStatus()
{
    qv::Guarded("CFormNew1d::UpdateStatus", [&] {
        get_1d_values();
        std::vector<const COstData*> sources;
        if (!checkForStatus(sel, sources, counts))
            return;
        // sources[0] may be read only after checkForStatus has returned true.
        const AxisSpanLayout l = LayoutOf(*sources[0], sel, {});
        SetStatus(Status1d(nameOf(CNew1d::Instance().nameformat, sources[0], CNew1d::Instance().counter),
            PlotLength(l), counts));
    });
}

void CFormNew1d::OnViewNew()
{
    qv::Guarded("CFormNew1d::OnViewNew", [&] {
        // The loud read comes before get_1d_values, which would hide a refusal. A refused display
        // field ends the test at once, so the axis page is then not read and keeps its focus and
        // message for a later try.
        if (!displayPage->ReadControls(false) || !axisPage->ReadControls(false))
            return;
        get_1d_values();
        std::vector<const COstData*> sources;
        if (!checkPage(sel, {}, true, sources, counts) || !confirmWindows(counts.windows, true))
            return;
        CNew1d& o = CNew1d::Instance();
        std::vector<NewArraySpec> specs;
        // One array is described per window: points along x, lines along y, planes along z. With
        // the counter at 7 and three windows, the names are built with the numbers 7, 8 and 9.
        for (std::uint64_t w = 0; w < counts.windows; ++w) {
            const COstData* src = SourceOfWindow(sources, counts, w);
            NewArraySpec s;
            s.name = nameOf(o.nameformat, src, o.counter + std::int64_t(w));
            s.type = src->GetType();
            // The length comes from this window's own source, not from sources[0], so it follows
            // that array's layout.
            s.x = PlotLength(LayoutOf(*src, sel, {}));
            s.y = counts.lines;
            s.z = counts.planes;
            s.spacing[0] = src->GetSpacing(sel.names[0]);
            specs.push_back(s);
        }
        const std::string captionText = caption->text().toStdString();
        // The callback gives back null when no look can be made. The axes must be fitted before
        // DisplayWindow, because the look is moved into that call. The caption has its own
        // template but takes the same number as the array of its window.
        const bool opened = runWindows(specs, sel, sources, counts, "display...",
            [&](std::uint64_t w, COstData& array) -> QWidget* {
                std::unique_ptr<CLook> look = C1d::NewLook(array, -1, -1);
                if (!look)
                    return nullptr;
                look->FitAxes1d(array);
                const COstData* src = SourceOfWindow(sources, counts, w);
                return C1d::DisplayWindow(&array, std::move(look),
                    nameOf(captionText.c_str(), src, o.counter + std::int64_t(w)));
            });
        if (!opened)
            return;
        // The counter moves only after the whole run has succeeded, so a failed run leaves its
        // numbers free. The pages are refreshed right after it, since the next ReadControls copies
        // the edits into the record and a stale count would set the counter back.
        o.counter += std::int32_t(specs.size());
        displayPage->RefreshControls();
        axisPage->RefreshControls();
        SetStatus("");
        updateAll();
    });
}

// Offers the plots that the selection can extend. The line length must match, and so must the
// dimension that does not grow. A selection of 512 points, 3 lines and 2 planes fits arrays of 512
// points with 2 planes when appending in y, and arrays of 512 points with 3 lines when appending
// in z.
void CFormNew1d::OnGenMenu(bool alongY)
{
    qv::Guarded(alongY ? "CFormNew1d::OnGenMenuy" : "CFormNew1d::OnGenMenuz", [&] {
        if (!displayPage->ReadControls(false) || !axisPage->ReadControls(false))
            return;
        get_1d_values();
        std::vector<const COstData*> sources;
        if (!checkForAppend(sel, sources, counts))
            return;
        const std::uint64_t a = PlotLength(LayoutOf(*sources[0], sel, {}));
        const std::uint64_t b = alongY ? counts.planes : counts.lines;
        offerTargets(alongY ? appendY : appendZ, alongY ? 1024 : 10012,
            [&](const COstData& d) { return d.GetRes(0) == a && (alongY ? d.GetRes(2) : d.GetRes(1)) == b; },
            NoPlotsFound(alongY, a, b));
    });
}

// Builds the new lines as a separate array and joins it to the target along y or z. The target is
// looked up again by name, and a name that is no longer found ends the call quietly.
void CFormNew1d::OnAppend(bool alongY, const QString& targetName)
{
    qv::Guarded(alongY ? "CFormNew1d::OnAppendy" : "CFormNew1d::OnAppendz", [&] {
        if (!displayPage->ReadControls(false) || !axisPage->ReadControls(false))
            return;
        get_1d_values();
        std::vector<const COstData*> sources;
        if (!checkPage(sel, {}, true, sources, counts))
            return;
        CDataSpace& space = globalDataSpace();
        COstData* target = space.FindData(targetName.toStdString().c_str());
        if (!target)
            return;
        CMdiView* view = nullptr;
        // Appending in z adds no rows, so the view stays null there, the cast below gives null
        // too, and the look is not grown.
        if (alongY) {
            // The first view showing the target in its first slot.
            view = globalWindowSpace().FindView(target, 0x100000);
            if (!view)
                return;
        }
        COstData added;
        // The added part takes its type, its line length and the dimension that does not grow from
        // the target. Adding 3 lines in y to a 512 x 4 x 2 target makes a 512 x 3 x 2 array.
        added.SetTypeRes(target->GetType(), target->GetRes(0), alongY ? counts.lines : target->GetRes(1),
            alongY ? target->GetRes(2) : counts.planes, 1, 1, 1);
        auto* base = dynamic_cast<CViewBase*>(view);
        // The limit is applied in 64 bits, before the narrowing to int. Adding 3 lines to 4 rows
        // grows the look from 4 to 7 items; a target already at the limit gives the same number
        // twice.
        const int rows = int(std::min<std::uint64_t>(target->GetRes(1), CLook::kMaxItems));
        const int grown = int(std::min<std::uint64_t>(target->GetRes(1) + counts.lines, CLook::kMaxItems));
        // The memory is claimed first, so a failed allocation leaves the look as it was.
        if (!added.Allocate() || (base && base->Look() && !base->Look()->GrowLines(rows, grown))) {
            qv::warningBox(this, kAllocFailed);
            return;
        }
        if (!appendSlices(sel, sources, counts, added, *target, alongY ? 1 : 2))
            return;
        if (CMainFrame* main = CMainFrame::Instance()) {
            if (alongY)
                main->UpdateAll();
            else
                main->UpdateViews();
        }
    });
}

// ---------------------------------------------------------------- CFormNewXy

CFormNewXy::CFormNewXy(QWidget* parent)
    : CFormNew(CMdiView::kKindXy, parent)
{
    // In all the paired members index 0 is the x axis and index 1 the y axis; sel and ft follow
    // the same order.
    CNewXy& o = CNewXy::Instance();
    auto* grid = new QGridLayout(this);
    const char* axes[2] = { "x axis", "y axis" };
    const int channels[2] = { o.iqmp, o.iqmpY };
    for (int k = 0; k < 2; ++k) {
        channel[k] = addChannel(grid, k, axes[k], channels[k]);
        resolution[k] = addResolution(grid, k, k == 0 ? "x resolution" : "y resolution");
        dataPage[k] = new CPage1d(this);
        dataPage[k]->SetSource(commandSink(), k == 0 ? 16 : 32);
        ftPage[k] = new CPageFt(this);
        ftPage[k]->sendToOwner = commandSink();
    }
    displayPage = new CPage1dDpy(this);
    axisPage = new CPage1dEtc(this);
    displayPage->SetOwner(&o);
    axisPage->SetOptions(CMdiView::kKindXy, &o);
    addPage(dataPage[0], "x axis", 0);
    addPage(dataPage[1], "y axis", 1);
    // FtOnOff renames the tabs at 2 and 3, so the ft pages must stay third and fourth in the
    // sheet.
    addPage(ftPage[0], "x ft off", 2);
    addPage(ftPage[1], "y ft off", 3);
    addPage(displayPage, "display", 4);
    addPage(axisPage, "axis && lines", 5);
    placeSheet(grid, 2, "view");
    // Runs last because the tabs must exist; it replaces the fixed "off" titles with the true
    // state of the boxes.
    FtOnOff();
}

void CFormNewXy::FtOnOff()
{
    qv::Guarded("CFormNewXy::FtOnOff", [&] {
        sheet->setTabText(2, ftPage[0]->ftBox->isChecked() ? "x ft on" : "x ft off");
        sheet->setTabText(3, ftPage[1]->ftBox->isChecked() ? "y ft on" : "y ft off");
    });
}

// Covers the shared display settings and the channels. The selection and ft options of an axis are
// read by check instead.
void CFormNewXy::get_display_values()
{
    displayPage->ReadControls();
    axisPage->ReadControls();
    CNewXy::Instance().iqmp = channel[0]->GetChannel();
    CNewXy::Instance().iqmpY = channel[1]->GetChannel();
}

// Reads the selection and ft options of axis k into the form, then gives the number of windows
// they make. Zero stands for a refused selection, and sources and c are to be used only when the
// result is not zero.
std::uint64_t CFormNewXy::check(int k, std::vector<const COstData*>& sources, SliceCounts& c)
{
    dataPage[k]->GetValues(sel[k]);
    ftPage[k]->GetOptions(ft[k]);
    return checkPage(sel[k], { &ft[k], nullptr }, true, sources, c) ? c.windows : 0;
}

// The axes are checked independently, so a fault in one still leaves the other with its resolution
// line.
void CFormNewXy::UpdateStatus()
{
    qv::Guarded("CFormNewXy::UpdateStatus", [&] {
        get_display_values();
        std::vector<const COstData*> sources[2];
        bool both = true;
        for (int k = 0; k < 2; ++k) {
            SliceCounts c;
            const std::uint64_t n = check(k, sources[k], c);
            if (n == 0) {
                resolution[k]->setText(k == 0 ? "x resolution" : "y resolution");
                both = false;
                continue;
            }
            const AxisSpanLayout l = LayoutOf(*sources[k][0], sel[k], { &ft[k], nullptr });
            resolution[k]->setText(QString::fromStdString(StatusXyLine(k == 0 ? 'x' : 'y', PlotLength(l), c)));
        }
        if (!both) {
            // The status is cleared when an axis has nothing selected; otherwise it stays as the
            // checks left it.
            if (sel[0].count <= 0 || sel[1].count <= 0)
                SetStatus("");
            return;
        }
        std::string name;
        const CNewXy& o = CNewXy::Instance();
        ExpandNameTemplateXy(name, o.nameformat, sources[0][0]->GetName(), sources[1][0]->GetName(), o.counter);
        SetStatus("first caption= " + name);
    });
}

void CFormNewXy::OnViewNew()
{
    qv::Guarded("CFormNewXy::OnViewNew", [&] {
        if (!displayPage->ReadControls(false) || !axisPage->ReadControls(false)
            || !ftPage[0]->UseValues() || !ftPage[1]->UseValues())
            return;
        get_display_values();
        std::vector<const COstData*> sources[2];
        SliceCounts c[2];
        // A refused x axis returns before y is checked, so the y check cannot touch the status
        // after it.
        const std::uint64_t n = check(0, sources[0], c[0]);
        if (n == 0)
            return;
        const std::uint64_t m = check(1, sources[1], c[1]);
        if (m == 0)
            return;
        // Window w pairs x array w with y array w, so 3 windows on one axis and 2 on the other
        // cannot be matched.
        if (n != m) {
            SetStatus(kDifferentWindows);
            return;
        }
        if (!confirmWindows(n, true))
            return;
        CNewXy& o = CNewXy::Instance();
        CDataSpace& space = globalDataSpace();
        std::vector<NewArraySpec> specs;
        std::vector<std::string> names;
        const std::string format = o.nameformat;
        for (std::uint64_t w = 0; w < n; ++w) {
            const COstData* src[2] = { SourceOfWindow(sources[0], c[0], w), SourceOfWindow(sources[1], c[1], w) };
            const int number = o.counter + int(w);
            std::string name;
            ExpandNameTemplateXy(name, format.c_str(), src[0]->GetName(), src[1]->GetName(), number);
            names.push_back(name);
            // The specs go in as x0, y0, x1, y1 and so on; the split by i % 2 further down depends
            // on this order. Both arrays of a window share its number and differ by the suffix on
            // the format.
            for (int k = 0; k < 2; ++k) {
                NewArraySpec s;
                ExpandNameTemplateXy(s.name, (format + (k == 0 ? ".x" : ".y")).c_str(), src[0]->GetName(),
                    src[1]->GetName(), number);
                // The transform works in place on the new array, so that array has to be complex
                // from the start, whatever the source type.
                s.type = ft[k].IsEnabled() ? qv::kTypeComplexR4 : src[k]->GetType();
                s.x = PlotLength(LayoutOf(*src[k], sel[k], { &ft[k], nullptr }));
                s.y = c[k].lines;
                s.z = c[k].planes;
                s.spacing[0] = src[k]->GetSpacing(sel[k].names[0]);
                specs.push_back(s);
            }
        }
        Run run(*this, space);
        if (!run.Make(specs))
            return;
        const std::vector<COstData*>& made = run.made;
        std::vector<COstData*> arrays[2];
        // With three windows, arrays 0, 2 and 4 go to x and 1, 3 and 5 to y.
        for (std::size_t i = 0; i < made.size(); ++i)
            arrays[i % 2].push_back(made[i]);
        try {
            for (int k = 0; k < 2; ++k) {
                SetStatus(k == 0 ? "x..." : "y...");
                FillSlices(sel[k], sources[k], c[k], { &ft[k], nullptr }, arrays[k]);
                for (COstData* a : arrays[k]) {
                    if (!ft[k].IsEnabled())
                        continue;
                    // A copy takes the length of this array, so the form's own ft options stay
                    // unchanged for the next one.
                    CFtOptions opts = ft[k];
                    opts.SetLength(a->GetRes(0));
                    if (ftTool().engine.FtX(*a, opts) != 0)
                        throw "ft error";
                }
            }
        } catch (const char* text) {
            return run.Fail(text);
        }
        SetStatus("display...");
        for (std::uint64_t w = 0; w < n; ++w) {
            COstData* x = arrays[0][w];
            COstData* y = arrays[1][w];
            std::unique_ptr<CLook> look = CXy::NewLook(*x, *y);
            // A failure forced by the hook takes the same path as a look that could not be made.
            if (!look || (runHooks().failWindow && runHooks().failWindow(w)))
                return run.Fail(kAllocFailed);
            look->FitAxesXy(*x, *y);
            CFrameXy* frame = CXy::DisplayWindow(x, y, std::move(look), names[w]);
            if (!run.Keep(frame))
                return;
        }
        // Counts windows, not arrays: two windows make four arrays but move the counter from 7 to
        // 9. The early returns above leave it unchanged.
        o.counter += int(n);
        displayPage->RefreshControls();
        axisPage->RefreshControls();
        SetStatus("");
        updateAll();
    });
}

} // namespace qv::display
