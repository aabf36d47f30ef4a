// The scroll and units forms on real 2-D windows (offscreen), opened by the main frame's
// commands on the windows the user chose.

#include "core/mdi_view.h"
#include "resources/command_ids.h"
#include "tests/support/menu_choice.h"
#include "tests/tools/display/display_program.h"
#include "tools/display/scroll.h"
#include "tools/display/units.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class ScrollUnitsForm : public qv::test::DisplayToolsProgram {
protected:
    // An array of nt t planes (one z plane) shown in a 2-D window.
    CView2d* open(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
        std::uint64_t nt)
    {
        // The t size follows the value function as the last argument; the modulo keeps values
        // within 0 to 6.
        COstData* a = floats(name, nx, ny, nz, [](std::uint64_t i) { return float(i % 7); }, nt);
        CView2d* view = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
        flush();
        return view;
    }
    // The scroll tool opened on the windows the user chose.
    CFormScroll* scroll(std::initializer_list<CView2d*> views)
    {
        // The base's open is named in full because this class's own open hides it.
        return DisplayToolsProgram::open<CFormScroll>(qv::CmdToolScroll, scrollTool(), views);
    }
    CFormUnits* units(std::initializer_list<CView2d*> views)
    {
        return DisplayToolsProgram::open<CFormUnits>(qv::CmdToolUnits, unitsTool(), views);
    }
    // The scroll button of that text clicked.
    static void press(CFormScroll* form, const char* text)
    {
        // Buttons are found by their text, so a test does not depend on their order in the form.
        for (QPushButton* b : form->scrollButtons)
            if (b->text() == text) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        // Not fatal: the test goes on, and its later checks show what the missing click left
        // undone.
        ADD_FAILURE() << "no scroll button " << text;
    }
};

} // namespace

TEST_F(ScrollUnitsForm, TPlusScrollsEveryWindowAlongTWrappingAtItsOwnSize)
{
    CView2d* a = open("a", 8, 6, 1, 3);
    CView2d* b = open("b", 6, 8, 1, 5);
    CView2d* c = open("c", 5, 5, 2, 4);
    // Open but not chosen, so the scroll must leave it alone.
    CView2d* other = open("d", 5, 5, 1, 4);
    CFormScroll* form = scroll({ a, b, c });
    ASSERT_NE(form, nullptr);
    typeInto(form->rateEdit, "200");
    press(form, "t+");
    for (CView2d* v : { a, b, c }) {
        EXPECT_TRUE(v->TimerActive());
        EXPECT_EQ(v->TimerInterval(), 200);
        EXPECT_EQ(v->m_scrollAxis, CMdiView::kScrollT);
        EXPECT_EQ(v->ScrollDirection(), 1);
    }
    EXPECT_FALSE(other->TimerActive());
    // Six steps each: a (3 t planes) back at 0, b (5) at 1, c (4) at 2; z never moves.
    int steps = 0;
    // Only the first window's steps are counted; the others run on their own timers.
    QObject::connect(a, &CViewBase::stepped, a, [&] { ++steps; });
    // Waits at most 100 x 100 ms, about ten seconds. Each wait is half the 200 ms interval, so the
    // loop ends soon after the sixth step, before a seventh is due.
    for (int i = 0; i < 100 && steps < 6; ++i)
        QTest::qWait(100);
    QTest::mouseClick(form->stop, Qt::LeftButton);
    ASSERT_EQ(steps, 6);
    const std::uint64_t sizes[3] = { 3, 5, 4 };
    int k = 0;
    for (CView2d* v : { a, b, c }) {
        EXPECT_FALSE(v->TimerActive());
        // For b and c only the range is checked, since their timers may be a step ahead or behind
        // when stop is clicked.
        EXPECT_LT(v->m_position[1], sizes[k++]);
        EXPECT_EQ(v->m_position[0], 0u);
    }
    // Exact for the counted window: six steps over three planes wrap twice, back to 0.
    EXPECT_EQ(a->m_position[1], 0u);
}

TEST_F(ScrollUnitsForm, RatesThatAreNoNumberOrPresetsStartNothing)
{
    CView2d* a = open("a", 8, 6, 1, 3);
    CFormScroll* form = scroll({ a });
    ASSERT_NE(form, nullptr);
    // Each of these must leave the timer off: text that is no number, a zero interval and an empty
    // edit.
    for (const char* rate : { "abc", "0", "" }) {
        typeInto(form->rateEdit, rate);
        press(form, "z+");
        EXPECT_FALSE(a->TimerActive()) << rate;
    }
    // A preset only fills in the rate; scrolling still waits for a scroll button.
    qv::test::ChooseFromMenu(form->rateMenu, qv::display::ScrollPresetText(7));
    EXPECT_EQ(form->rateEdit->text(), "10000");
    EXPECT_FALSE(a->TimerActive());
}

TEST_F(ScrollUnitsForm, TypedPositionsGoToEveryWindowAndUpDownStopsAtZero)
{
    CView2d* a = open("a", 8, 6, 4, 3);
    CView2d* b = open("b", 6, 8, 5, 2);
    CFormScroll* form = scroll({ a, b });
    ASSERT_NE(form, nullptr);
    // Index 1 is t and index 0 is z. Both values are valid in both windows: z 3 is the last of a's
    // four planes, t 1 the last of b's two.
    typeInto(form->positionEdits[1], "1");
    typeInto(form->positionEdits[0], "3");
    for (CView2d* v : { a, b }) {
        EXPECT_EQ(v->m_position[0], 3u);
        EXPECT_EQ(v->m_position[1], 1u);
        EXPECT_EQ(v->m_position[2], 0u);
        EXPECT_EQ(v->m_position[3], 0u);
    }
    // The t up-down: down twice from 1 stops at 0; up once gives 1.
    QTest::mouseClick(form->downButtons[1], Qt::LeftButton);
    // The second click finds the position already at 0 and must neither go below it nor wrap to
    // the last plane.
    QTest::mouseClick(form->downButtons[1], Qt::LeftButton);
    EXPECT_EQ(form->position[1], 0u);
    EXPECT_EQ(b->m_position[1], 0u);
    EXPECT_EQ(form->positionEdits[1]->text(), "0");
    QTest::mouseClick(form->upButtons[1], Qt::LeftButton);
    EXPECT_EQ(a->m_position[1], 1u);
    EXPECT_EQ(b->m_position[1], 1u);
}

TEST_F(ScrollUnitsForm, UnitsFormWritesAllSixSpacingsOfEverySelectedArray)
{
    CView2d* a = open("a", 8, 6, 1, 1);
    CView2d* b = open("b", 6, 8, 1, 1);
    // The two arrays agree only in the first spacing, so the later checks can tell whether the
    // other five were overwritten.
    a->GetData()->SetSpacing(1.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f);
    b->GetData()->SetSpacing(1.0f, 9.0f, 8.0f, 7.0f, 0.5f, 0.25f);
    CFormUnits* form = units({ a, b });
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->edits[0]->isEnabled());
    EXPECT_EQ(form->edits[0]->text(), "1");
    EXPECT_TRUE(form->edits[4]->isHidden());
    // Asks the tool which array it shows instead of assuming the first or second. Its spacings are
    // saved before typing, because the edit writes to the arrays.
    const COstData* first = unitsTool().FindCurrentData();
    ASSERT_TRUE(first);
    std::array<float, 6> shown;
    for (int i = 0; i < 6; ++i)
        shown[static_cast<std::size_t>(i)] = first->GetSpacingOf(i);
    // One edit writes the whole set: if a is the shown array, b's second spacing turns from 9 to
    // 2.5.
    typeInto(form->edits[0], "0.5");
    for (CView2d* v : { a, b }) {
        EXPECT_EQ(v->GetData()->GetSpacingOf(0), 0.5f);
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ(v->GetData()->GetSpacingOf(i), shown[static_cast<std::size_t>(i)]) << i;
    }
    // An emptied edit counts as 0 and is written, unlike the scroll rate, where empty text starts
    // nothing.
    typeInto(form->edits[0], "");
    EXPECT_EQ(a->GetData()->GetSpacingOf(0), 0.0f);
    EXPECT_EQ(b->GetData()->GetSpacingOf(0), 0.0f);
}
