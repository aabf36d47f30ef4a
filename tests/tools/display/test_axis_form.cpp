// The axis form and its pages on real x-y and 1-D windows and on a plot control (offscreen).

#include "shell/controls/plot_controls.h"
#include "resources/command_ids.h"
#include "tests/tools/display/display_program.h"
#include "shell/controls/controls.h"
#include "tools/display/axis.h"
#include "views/oned/view1d.h"
#include "views/xy/viewxy.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace qv::display;

namespace {

// Drives the axis form the way a user does: tests open real windows, select some, open the form by
// its command, then type or click, and read the result from the looks of the views. The axis tool
// and its clipboards outlive a single test, so TearDown puts them back.
class AxisForm : public qv::test::DisplayToolsProgram {
protected:
    GAxis& tool = axisTool();

    void TearDown() override
    {
        // A test may have given the tool a plot that was local to its body and no longer exists
        // here. The tool is detached from it before the base class takes the rest down.
        tool.SetPlot(nullptr);
        tool.keepConnected = 1;
        // Without this, copied axes would carry over and the test of empty clipboards would depend
        // on the order of the tests.
        axisClipboards() = AxisClipboards();
        DisplayToolsProgram::TearDown();
    }
    // Plots y = scale x i² over x = 0..n-1, so different lengths and scales give the windows
    // different ranges. The arrays are named after the window with x and y added.
    CViewXy* openXy(const char* name, std::uint64_t n, float scale)
    {
        COstData* x = floats((std::string(name) + "x").c_str(), n, 1, 1, [](std::uint64_t i) { return float(i); });
        COstData* y = floats((std::string(name) + "y").c_str(), n, 1, 1,
            [scale](std::uint64_t i) { return scale * float(i * i); });
        auto* view = static_cast<CViewXy*>(CXy::DisplayWindow(x, y, 0, name)->widget());
        // Lets pending events run, so that the view is fully shown before a test uses it.
        flush();
        return view;
    }
    // Makes a window on an array of n by 2 points with values repeating 0 to 4.
    CView1d* open1d(const char* name, std::uint64_t n)
    {
        COstData* a = floats(name, n, 2, 1, [](std::uint64_t i) { return float(i % 5); });
        auto* view = static_cast<CView1d*>(C1d::DisplayWindow(a, 0, 0)->widget());
        flush();
        return view;
    }
    // The user chooses the windows; an open form follows them.
    static void select(std::initializer_list<QWidget*> views) { pick(views); }
    // The axis tool opened from the main frame's command.
    CFormAxis* openForm() { return DisplayToolsProgram::open<CFormAxis>(qv::CmdToolAxis, tool); }
    // A click on the tab of that side's page.
    static void clickTab(CFormAxis* form, int side)
    {
        // The tab is found from its page, so a side's number need not agree with its place in the
        // row.
        const int index = form->tabs->indexOf(form->Page(side));
        QTest::mouseClick(form->tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
            form->tabs->tabBar()->tabRect(index).center());
    }
    // Returns the axis inside the view's own look, not a copy: a reference shows later edits, and
    // writing to it changes the window behind the form's back.
    static CLookAxis& axis(CViewBase* v, int side) { return *AxisOf(*v->Look(), side); }
    static void type(QLineEdit* edit, const char* text) { typeInto(edit, text); }
};

} // namespace

// While axes are kept connected, a bottom range of 0 to 10 also becomes the top range, and the
// left and right axes move to its ends, crossing at 0 and 10. This happens in both selected
// windows and not in the third.
TEST_F(AxisForm, ConnectedRangeOnTheBottomReachesEverySelectedWindow)
{
    CViewXy* a = openXy("a", 12, 1.0f);
    CViewXy* b = openXy("b", 7, -3.0f);
    CViewXy* other = openXy("c", 5, 2.0f);
    // Noted before any edit, to compare with at the end.
    const float otherMax = axis(other, kSideBottom).range[1];
    select({ a, b });
    CFormAxis* form = openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->tabs->tabText(0), "left");
    EXPECT_EQ(form->tabs->tabText(3), "bottom");
    CPageAxis* bottom = form->Page(kSideBottom);
    ASSERT_TRUE(bottom->range->isEnabled());
    type(bottom->range, "0, 10");
    for (CViewXy* v : { a, b }) {
        EXPECT_EQ(axis(v, kSideBottom).range[0], 0.0f);
        EXPECT_EQ(axis(v, kSideBottom).range[1], 10.0f);
        EXPECT_EQ(axis(v, kSideLeft).crossat, 0.0f);
        EXPECT_EQ(axis(v, kSideRight).crossat, 10.0f);
        EXPECT_EQ(axis(v, kSideTop).range[0], 0.0f);
        EXPECT_EQ(axis(v, kSideTop).range[1], 10.0f);
    }
    EXPECT_EQ(axis(other, kSideBottom).range[1], otherMax);
    // One number alone changes nothing.
    type(bottom->range, "5");
    EXPECT_EQ(axis(a, kSideBottom).range[0], 0.0f);
    EXPECT_EQ(axis(a, kSideBottom).range[1], 10.0f);
    // "on/off" on the left page hides the left axis of both windows.
    CPageAxis* left = form->Page(kSideLeft);
    left->show->click();
    EXPECT_EQ(axis(a, kSideLeft).show, 0);
    EXPECT_EQ(axis(b, kSideLeft).show, 0);
    // The right axis still agrees with that of the unselected window, so hiding the left side did
    // not spread to its opposite.
    EXPECT_EQ(axis(a, kSideRight).show, axis(other, kSideRight).show);
}

// A change typed on one page alters axes shown on others. Each page has to show the current values
// when it comes into view, whether through a tab click or through the whole form being restored.
TEST_F(AxisForm, EveryTabShowsTheConnectedChangesWhenItComesIntoView)
{
    CViewXy* a = openXy("a", 12, 1.0f);
    select({ a });
    CFormAxis* form = openForm();
    ASSERT_NE(form, nullptr);
    clickTab(form, kSideBottom);
    type(form->Page(kSideBottom)->range, "0, 64");
    ASSERT_EQ(axis(a, kSideRight).crossat, 64.0f);
    // ORDER: tabs left, right, top, bottom.
    const struct {
        // Each row names a tab, the edit field to read on its page, as a pointer to member, and
        // the text expected there. The top tab comes last and so stays in view for the minimise
        // step below.
        int tab;
        QLineEdit* CPageAxis::*edit;
        const char* text;
    } shown[] = {
        { 1, &CPageAxis::at, "64" },
        { 0, &CPageAxis::at, "0" },
        { 2, &CPageAxis::range, "0, 64" },
    };
    for (const auto& c : shown) {
        QTest::mouseClick(form->tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
            form->tabs->tabBar()->tabRect(c.tab).center());
        auto* page = qobject_cast<CPageAxis*>(form->tabs->currentWidget());
        // The cast gives null if the current tab holds another kind of widget; stopping here
        // avoids using it.
        ASSERT_NE(page, nullptr);
        EXPECT_EQ((page->*c.edit)->text().toStdString(), c.text) << c.tab;
    }
    // The page in view is brought up to date when the form itself comes back.
    axis(a, kSideTop).range[1] = 32.0f;
    // The tool window minimised and restored.
    tool.Frame()->showMinimized();
    // Events are processed between minimising and restoring, so that the form goes through both
    // changes.
    flush();
    tool.Frame()->showNormal();
    flush();
    // The 32 was written straight to the look, so the page can have it only by reading the axis
    // again.
    EXPECT_EQ(form->Page(kSideTop)->range->text().toStdString(), "0, 32");
}

// Follows one page through its formats, its range and skips, and a change of scale. The skips and
// the range are typed at scale 1 and must all grow with the new scale.
TEST_F(AxisForm, TickFormatsSkipSpinsAndScaleThroughThePage)
{
    CViewXy* a = openXy("a", 12, 1.0f);
    select({ a });
    CFormAxis* form = openForm();
    ASSERT_NE(form, nullptr);
    CPageAxis* page = form->Page(kSideLeft);
    type(page->format, "%.2f");
    EXPECT_STREQ(axis(a, kSideLeft).tickformat, "%.2f");
    // These three are refused without a message and leave the earlier format in place; "%s" below
    // is refused too, but with a message.
    for (const char* refused : { "", "%n", "%d" }) {
        type(page->format, refused);
        EXPECT_STREQ(axis(a, kSideLeft).tickformat, "%.2f") << refused;
    }
    EXPECT_TRUE(messages.empty());
    type(page->format, "%s");
    EXPECT_STREQ(axis(a, kSideLeft).tickformat, "%.2f");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "%s is very very bad");

    // Clicks just when the box is checked, since a click on a cleared box would turn the
    // connection on. With it off, the edits below concern the left axis alone.
    if (form->connected->isChecked()) // "keep connected" off
        tick(form->connected);
    ASSERT_EQ(tool.keepConnected, 0);
    type(page->range, "0, 10");
    type(page->majorSkip, "2");
    type(page->minorSkip, "0.5");
    type(page->scale, "1000");
    // The typed 10, 2 and 0.5 are each multiplied by 1000. The field then shows the upper end in
    // short form, as 10.e3.
    EXPECT_EQ(axis(a, kSideLeft).range[1], 10000.0f);
    EXPECT_EQ(axis(a, kSideLeft).tick, 2000.0f);
    EXPECT_EQ(axis(a, kSideLeft).minortick, 500.0f);
    EXPECT_EQ(page->range->text(), "0, 10.e3");
    type(page->scale, "0"); // refused
    EXPECT_EQ(axis(a, kSideLeft).tickscale, 1000.0f);
    // Down on the major skip: 10000 / 2000 = 5 intervals become 4.
    for (const CPageAxis::Spin& s : page->spins)
        if (s.step == AxisStep::MajorSkip)
            s.down->click();
    // The step works on the number of intervals, not on the skip itself: 10000 / 4 = 2500.
    EXPECT_FLOAT_EQ(axis(a, kSideLeft).tick, 2500.0f);
    EXPECT_EQ(page->majorSkip->text(), "2500");
}

// bars[0] and bars[1] copy and paste the axis of the page in view; bars[2] and bars[3] do so for
// all four. Pasting goes to every selected window, including a 1-D one, and each axis keeps its
// own data-axis choice.
TEST_F(AxisForm, CopyAndPasteOneAxisOrAllFour)
{
    CFormAxis* form = openForm();
    ASSERT_NE(form, nullptr);
    // The form is opened before there is any window, so its tabs and controls have nothing to act
    // on.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->tabs->tabText(i), "inactive");
    EXPECT_FALSE(form->bars[0]->isEnabled());
    EXPECT_FALSE(form->Page(kSideTop)->range->isEnabled());

    CViewXy* src = openXy("s", 9, 4.0f);
    CViewXy* b = openXy("b", 7, -1.0f);
    CView1d* c = open1d("c", 6);
    CViewXy* unselected = openXy("u", 5, 1.0f);
    // A copy, not a reference, so it keeps the values from before the pastes.
    const CLookAxis before = axis(unselected, kSideTop);
    select({ src });
    // Each side gets a change in a different field, so a paste that mixed up the sides would fail
    // a check.
    axis(src, kSideBottom).grid = 1;
    axis(src, kSideLeft).tickscale = 3.0f;
    axis(src, kSideTop).range[1] = 77.0f;
    axis(src, kSideRight).axThick = 5;
    QTest::mouseClick(form->bars[2], Qt::LeftButton);
    EXPECT_EQ(form->status->text(), "all axes copied");
    // Changing the selection after copying makes the two other windows targets; the copied axes
    // must survive the change.
    select({ src, b, c });
    QTest::mouseClick(form->bars[3], Qt::LeftButton);
    for (CViewBase* v : std::initializer_list<CViewBase*> { b, c }) {
        EXPECT_EQ(axis(v, kSideBottom).grid, 1);
        EXPECT_EQ(axis(v, kSideLeft).tickscale, 3.0f);
        EXPECT_EQ(axis(v, kSideTop).range[1], 77.0f);
        EXPECT_EQ(axis(v, kSideRight).axThick, 5);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(axis(v, s).xyz, s + 1); // the data-axis choice is not copied
    }
    EXPECT_EQ(axis(unselected, kSideTop).range[1], before.range[1]);

    // One axis: copied from the right side of the current window, pasted on the top tab.
    clickTab(form, kSideRight);
    QTest::mouseClick(form->bars[0], Qt::LeftButton);
    EXPECT_EQ(form->status->text(), "1 axis copied");
    clickTab(form, kSideTop);
    QTest::mouseClick(form->bars[1], Qt::LeftButton);
    EXPECT_EQ(form->status->text(), "1 axis pasted");
    // The thickness 5 was marked on the right side alone, so on the top axis it comes from this
    // paste. The top axis still has its own xyz of 3.
    for (CViewBase* v : std::initializer_list<CViewBase*> { src, b, c }) {
        EXPECT_EQ(axis(v, kSideTop).axThick, 5);
        EXPECT_EQ(axis(v, kSideTop).xyz, 3);
    }
}

// Pasting from an empty clipboard changes the status text, with one wording for a single axis and
// another for all four.
TEST_F(AxisForm, EmptyClipboardsReportNothingToPaste)
{
    CViewXy* a = openXy("a", 5, 1.0f);
    select({ a });
    CFormAxis* form = openForm();
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->bars[1], Qt::LeftButton);
    EXPECT_EQ(form->status->text(), "no axis to paste");
    QTest::mouseClick(form->bars[3], Qt::LeftButton);
    EXPECT_EQ(form->status->text(), "no axes to paste");
}

// With a plot set on the tool, the form edits that plot's look and not a window's. Connected axes
// work there too: the range -4 to 12 moves the left axis to -4, while the open window keeps its
// range.
TEST_F(AxisForm, OpenedFromAPlotTheFormEditsThatPlot)
{
    // A window that is not selected: the plot is the only source.
    CViewXy* a = openXy("a", 5, 1.0f);
    a->m_item->selection = 0;
    const float windowMax = axis(a, kSideBottom).range[1];
    CStaticPlot plot;
    // The plot is prepared and given to the tool before the form is built from that tool. It is
    // also declared before the form, so it outlives it.
    plot.InitPlot(CMdiView::kKind1d, "response");
    plot.Look()->DefaultAxes();
    tool.SetPlot(&plot);
    CFormAxis form(&tool);
    // This form is made directly, not by the command, so the test itself makes the calls that fill
    // and draw it.
    form.OnInitialUpdate();
    form.OnDraw();
    form.show();
    // The layout has to settle before the positions of the labels and the kind bar are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.nameLabel->text(), "response");
    // The kind bar sits between "apply to" and the name, over neither.
    ASSERT_NE(form.sift, nullptr);
    EXPECT_FALSE(form.sift->geometry().intersects(form.nameLabel->geometry()));
    EXPECT_FALSE(form.sift->geometry().intersects(form.applyLabel->geometry()));
    EXPECT_LT(form.applyLabel->geometry().right(), form.sift->geometry().left());
    EXPECT_LT(form.sift->geometry().right(), form.nameLabel->geometry().left());
    type(form.Page(kSideBottom)->range, "-4, 12");
    EXPECT_EQ(AxisOf(*plot.Look(), kSideBottom)->range[0], -4.0f);
    EXPECT_EQ(AxisOf(*plot.Look(), kSideBottom)->range[1], 12.0f);
    EXPECT_EQ(AxisOf(*plot.Look(), kSideLeft)->crossat, -4.0f);
    EXPECT_EQ(axis(a, kSideBottom).range[1], windowMax);
}
