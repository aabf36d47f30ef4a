// The 2-D image form and the RGB form: new image windows on planes of existing arrays, and
// planes appended to an open image.

#include "tools/display/newdisp/forms_new.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/number_text.h"
#include "core/window_space.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "views/twod/view2d.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace qv::display {

namespace {

// Sizes one window's array: plot points give x, rows give y and the window's planes stack along z.
// Element type and spacings come from src, with the spacings looked up by the selection's
// dimension names, so windows on different sources may differ in both. The caller still has to set
// the name.
NewArraySpec imageSpec(const SliceSelection& sel, const COstData& src, const SliceCounts& c)
{
    const AxisSpanLayout l = LayoutOf(src, sel, {});
    NewArraySpec s;
    s.type = src.GetType();
    s.x = PlotLength(l);
    s.y = RowLength(l);
    s.z = c.planes;
    for (int i = 0; i < 3; ++i)
        s.spacing[i] = src.GetSpacing(sel.names[i]);
    return s;
}

} // namespace

// ---------------------------------------------------------------- CFormNew2d

CFormNew2d::CFormNew2d(QWidget* parent)
    : CFormNew(CMdiView::kKind2d, parent)
{
    CNew2d& o = CNew2d::Instance();
    auto* grid = new QGridLayout(this);
    caption = addCaption(grid);
    channel = addChannel(grid, 1, "channel", o.iqmp);
    appendZ = addAppend(grid, 1, 2, "append in z to", [this] { OnGenMenu(); },
        [this](const QString& target) { OnAppend(target); });
    dataPage = new CPage2d(this);
    displayPage = new CPage2dDpy(this);
    dataPage->SetSource(commandSink(), 8);
    displayPage->SetOptions(&o, CMdiView::kKind2d);
    // The last argument is the number SetActivePage looks for, not the tab position. The display
    // page is tab 1 here but carries 3, the same number it has on the RGB form, so a request for
    // page 3 reaches it on both.
    addPage(dataPage, "xy data", 0);
    addPage(displayPage, "display", 3);
    placeSheet(grid, 2, "view new");
}

// Copies the controls into sel and the shared CNew2d options. The methods below work from those
// copies, so this has to run before a check, a layout or a name uses them.
void CFormNew2d::get_2d_values()
{
    dataPage->GetValues(sel);
    displayPage->ReadControls();
    CNew2d::Instance().iqmp = channel->GetChannel();
}

void CFormNew2d::UpdateStatus()
{
    qv::Guarded("CFormNew2d::UpdateStatus", [&] {
        get_2d_values();
        std::vector<const COstData*> sources;
        if (!checkForStatus(sel, sources, counts))
            return;
        const AxisSpanLayout l = LayoutOf(*sources[0], sel, {});
        const CNew2d& o = CNew2d::Instance();
        // The name shown uses the counter as it stands, which is the number the next run gives its
        // first window.
        SetStatus(Status2d(nameOf(o.nameformat, sources[0], o.counter), PlotLength(l), RowLength(l), counts));
    });
}

void CFormNew2d::OnViewNew()
{
    qv::Guarded("CFormNew2d::OnViewNew", [&] {
        if (!displayPage->ReadControls(false))
            return;
        get_2d_values();
        std::vector<const COstData*> sources;
        // The check fills counts, so it has to come before the question about the number of
        // windows. Both come before an array exists, so a refusal leaves nothing to undo.
        if (!checkPage(sel, {}, true, sources, counts) || !confirmWindows(counts.windows, false))
            return;
        CNew2d& o = CNew2d::Instance();
        std::vector<NewArraySpec> specs;
        // Spec w describes window w, and runWindows later hands array w to the opener with the
        // same index. With a counter of 5 and three windows the names are expanded with 5, 6 and
        // 7.
        for (std::uint64_t w = 0; w < counts.windows; ++w) {
            const COstData* src = SourceOfWindow(sources, counts, w);
            NewArraySpec s = imageSpec(sel, *src, counts);
            s.name = nameOf(o.nameformat, src, o.counter + std::int64_t(w));
            specs.push_back(s);
        }
        const std::string captionText = caption->text().toStdString();
        const bool opened = runWindows(specs, sel, sources, counts, nullptr,
            [&](std::uint64_t w, COstData& array) -> QWidget* {
                const COstData* src = SourceOfWindow(sources, counts, w);
                // The counter has not moved yet, so the caption gets the same number as the
                // array's name.
                const std::int64_t number = o.counter + std::int64_t(w);
                return C2d::DisplayWindow(&array, std::make_unique<CLook>(CMdiView::kKind2d), array.GetName(),
                    nameOf(captionText.c_str(), src, number), 1);
            });
        if (!opened)
            return;
        // Moves on by the windows opened, from 5 to 8 after three. A failed run returned above, so
        // its numbers are used again by the next try.
        o.counter += std::int32_t(specs.size());
        displayPage->RefreshControls();
        SetStatus("");
        if (CMainFrame* main = CMainFrame::Instance())
            main->UpdateAll();
    });
}

// Offers the open images whose arrays match the slices in x and y. Planes are stacked along z, so
// these two sizes must agree while the number of planes may differ. A selection that makes more
// than one window is refused by checkForAppend.
void CFormNew2d::OnGenMenu()
{
    qv::Guarded("CFormNew2d::OnGenMenuz", [&] {
        if (!displayPage->ReadControls(false))
            return;
        get_2d_values();
        std::vector<const COstData*> sources;
        if (!checkForAppend(sel, sources, counts))
            return;
        const AxisSpanLayout l = LayoutOf(*sources[0], sel, {});
        const std::uint64_t a = PlotLength(l), b = RowLength(l);
        offerTargets(appendZ, 1024, [&](const COstData& d) { return d.GetRes(0) == a && d.GetRes(1) == b; },
            NoImagesFound(a, b));
    });
}

// Builds the new planes in a temporary array shaped like the target, then has appendSlices join
// them to it. The form is read and checked again because the controls can change between filling
// the menu and choosing from it.
void CFormNew2d::OnAppend(const QString& targetName)
{
    qv::Guarded("CFormNew2d::OnAppendz", [&] {
        if (!displayPage->ReadControls(false))
            return;
        get_2d_values();
        std::vector<const COstData*> sources;
        if (!checkPage(sel, {}, true, sources, counts))
            return;
        // The menu passes on a name, not a pointer, so the array is looked up again here; when the
        // name is no longer found, nothing happens.
        COstData* target = globalDataSpace().FindData(targetName.toStdString().c_str());
        if (!target)
            return;
        COstData added;
        // The planes to add are the product of the three slice counts: 2, 3 and 4 give 24. An
        // overflow sets the product to 0, which the test below turns into the allocation warning.
        std::uint64_t planes = 1;
        for (int d = 0; d < 3; ++d)
            if (!MultiplyChecked(planes, counts.count[d], &planes))
                planes = 0;
        added.SetTypeRes(target->GetType(), target->GetRes(0), target->GetRes(1), planes, 1, 1, 1);
        // With a single window every dimension lies on the planes.
        SliceSelection single = sel;
        for (int d = 0; d < 3; ++d)
            single.sort[d] = 0;
        SliceCounts c;
        // The tests run in this order so that memory is requested last. The second check refills
        // the counts for the changed sort, and c, not the member counts, must go with single into
        // appendSlices.
        if (planes == 0 || !CheckSlices(single, sources, {}, true, c).ok || !added.Allocate()) {
            qv::warningBox(this, kAllocFailed);
            return;
        }
        if (!appendSlices(single, sources, c, added, *target, 2))
            return;
        if (CMainFrame* main = CMainFrame::Instance())
            main->UpdateViews();
    });
}

// ---------------------------------------------------------------- CFormNewRgb

CFormNewRgb::CFormNewRgb(QWidget* parent)
    : CFormNew(CMdiView::kKindRgb, parent)
{
    CNewRgb& o = CNewRgb::Instance();
    auto* grid = new QGridLayout(this);
    const char* axes[3] = { "r axis", "g axis", "b axis" };
    const char* res[3] = { "r resolution", "g resolution", "b resolution" };
    const char* tabs[3] = { "r", "g", "b" };
    for (int k = 0; k < 3; ++k) {
        channel[k] = addChannel(grid, k, axes[k], o.iqmp[k]);
        resolution[k] = addResolution(grid, k, res[k]);
        dataPage[k] = new CPage2d(this);
        // Gives the r, g and b pages the values 64, 128 and 256, so no two pages of this form
        // share one.
        dataPage[k]->SetSource(commandSink(), 64u << k);
        addPage(dataPage[k], tabs[k], k);
    }
    displayPage = new CPage2dDpy(this);
    displayPage->SetOptions(&o, CMdiView::kKindRgb);
    addPage(displayPage, "display", 3);
    placeSheet(grid, 3, "view");
}

void CFormNewRgb::GetRgbValues()
{
    for (int k = 0; k < 3; ++k) {
        dataPage[k]->GetValues(sel[k]);
        CNewRgb::Instance().iqmp[k] = channel[k]->GetChannel();
    }
    displayPage->ReadControls();
}

// Turns the page check into a window count, where 0 stands for a failed check. Callers use 0 to
// mean that the channel takes no part.
std::uint64_t CFormNewRgb::check(int k, std::vector<const COstData*>& sources, SliceCounts& c)
{
    return checkPage(sel[k], {}, true, sources, c) ? c.windows : 0;
}

// Expands the name template with the first selected array of each channel and the current counter.
// A channel without a selection contributes an empty name.
std::string CFormNewRgb::firstName()
{
    std::string names[3];
    for (int k = 0; k < 3; ++k)
        if (sel[k].count > 0)
            if (const COstData* a = globalDataSpace().GetSel(sel[k].bit, 0))
                names[k] = a->GetName();
    std::string templ = CNewRgb::Instance().nameformat;
    std::string text;
    ExpandNameTemplateRgb(text, templ, names[0].c_str(), names[1].c_str(), names[2].c_str(),
        CNewRgb::Instance().counter);
    return text;
}

void CFormNewRgb::UpdateStatus()
{
    qv::Guarded("CFormNewRgb::UpdateStatus", [&] {
        GetRgbValues();
        const char* res[3] = { "r resolution", "g resolution", "b resolution" };
        for (int k = 0; k < 3; ++k) {
            std::vector<const COstData*> sources;
            SliceCounts c;
            // Testing the count first keeps a channel with no selection away from the check, and
            // sources[0] is read after the check has passed.
            if (sel[k].count > 0 && check(k, sources, c) > 0) {
                const AxisSpanLayout l = LayoutOf(*sources[0], sel[k], {});
                resolution[k]->setText(QString::fromStdString(StatusRgbLine(PlotLength(l), RowLength(l), c)));
            } else {
                resolution[k]->setText(res[k]);
            }
        }
        SetStatus(firstName());
    });
}

// Makes up to three arrays per window, one for each channel with data, and opens one RGB window on
// them. The checks come first, then all arrays, then the filling, then the windows, so that one
// Run can undo whatever exists when a step fails.
void CFormNewRgb::OnViewNew()
{
    qv::Guarded("CFormNewRgb::OnViewNew", [&] {
        if (!displayPage->ReadControls(false))
            return;
        GetRgbValues();
        std::vector<const COstData*> sources[3];
        SliceCounts c[3];
        std::uint64_t n[3] = { 0, 0, 0 };
        std::uint64_t windows = 0;
        for (int k = 0; k < 3; ++k) {
            n[k] = check(k, sources[k], c[k]);
            windows = std::max(windows, n[k]);
        }
        if (windows == 0)
            return;
        // Channels that take part must agree on the number of windows. Counts of 3, 0 and 3 give
        // three windows without green, while 3, 1 and 3 are refused.
        for (int k = 0; k < 3; ++k)
            if (n[k] != 0 && n[k] != windows) {
                SetStatus(kDifferentWindows);
                return;
            }
        if (!confirmWindows(windows, false))
            return;
        CNewRgb& o = CNewRgb::Instance();
        CDataSpace& space = globalDataSpace();
        std::vector<NewArraySpec> specs;
        std::vector<std::string> names;
        static const char* const kSuffix[3] = { ".r", ".g", ".b" };
        for (std::uint64_t w = 0; w < windows; ++w) {
            const COstData* src[3] = {};
            std::string srcNames[3];
            for (int k = 0; k < 3; ++k)
                if (n[k]) {
                    src[k] = SourceOfWindow(sources[k], c[k], w);
                    srcNames[k] = src[k]->GetName();
                }
            const int number = o.counter + int(w);
            std::string templ = o.nameformat;
            std::string name;
            ExpandNameTemplateRgb(name, templ, srcNames[0].c_str(), srcNames[1].c_str(),
                srcNames[2].c_str(), number);
            names.push_back(name);
            // Specs are stored window by window and channel by channel, skipping absent channels.
            // With r and b over two windows the order is r0, b0, r1, b1, and the loop that sorts
            // out the made arrays relies on it.
            for (int k = 0; k < 3; ++k) {
                if (!n[k])
                    continue;
                NewArraySpec s = imageSpec(sel[k], *src[k], c[k]);
                s.name = nameOf((name + kSuffix[k]).c_str(), src[k], number);
                specs.push_back(s);
            }
        }
        Run run(*this, space);
        if (!run.Make(specs))
            return;
        const std::vector<COstData*>& made = run.made;
        // made holds, window by window, the arrays of the channels with data.
        std::vector<COstData*> channels[3];
        // Walks in the same order as the specs were stored. For r0, b0, r1, b1 the red list gets
        // arrays 0 and 2, blue gets 1 and 3, and green gets two nulls, so all three lists can be
        // indexed by window.
        std::size_t next = 0;
        for (std::uint64_t w = 0; w < windows; ++w)
            for (int k = 0; k < 3; ++k)
                channels[k].push_back(n[k] ? made[next++] : nullptr);
        try {
            SetStatus("loading...");
            for (int k = 0; k < 3; ++k)
                if (n[k])
                    FillSlices(sel[k], sources[k], c[k], {}, channels[k]);
        } catch (const char* text) {
            return run.Fail(text);
        }
        for (std::uint64_t w = 0; w < windows; ++w) {
            // A missing opener is handled like a window that cannot be made: the frames opened so
            // far are closed and the arrays of the whole run released.
            if (!runHooks().openRgbWindow || (runHooks().failWindow && runHooks().failWindow(w)))
                return run.Fail(kAllocFailed);
            QWidget* frame = runHooks().openRgbWindow(channels[0][w], channels[1][w], channels[2][w],
                std::make_unique<CLook>(CMdiView::kKindRgb), names[w]);
            // Keep has already undone the run and shown the failure when it answers false.
            if (!run.Keep(frame))
                return;
        }
        o.counter += int(windows);
        displayPage->RefreshControls();
        SetStatus("");
        if (CMainFrame* main = CMainFrame::Instance())
            main->UpdateAll();
    });
}

} // namespace qv::display
