// The caption form on real 2-D, x-y and RGB windows (offscreen), opened by the main frame's
// command on the window the user chose.

#include "resources/command_ids.h"
#include "tests/tools/display/display_program.h"
#include "tools/display/caption.h"
#include "views/rgb/viewrgb.h"
#include "views/xy/viewxy.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>

namespace {

using qv::test::DisplayToolsProgram;

// Opens the caption form on a chosen view and types captions into it, then checks the window
// title, the window's name and the array names. The tool is shared between tests, so its rename
// setting is cleared in TearDown; otherwise a ticked box would carry over to the next test.
class CaptionForm : public DisplayToolsProgram {
protected:
    CCaption& tool = captionTool();

    void TearDown() override
    {
        tool.renameData = 0;
        DisplayToolsProgram::TearDown();
    }
    // The caption tool opened from the main frame with the user's click on the view's window.
    CFormCaption* openOn(CMdiView* view)
    {
        // The view type and QWidget are separate bases of the real view classes, so crossing from
        // one to the other needs a dynamic_cast.
        return open<CFormCaption>(qv::CmdToolCaption, tool, { dynamic_cast<QWidget*>(view) });
    }
    static void type(QLineEdit* edit, const char* text) { typeInto(edit, text); }
};

} // namespace

// For a 2-D window the caption is added after the array's name in the title, and nothing is
// renamed. That is why the rename box is hidden for this kind.
TEST_F(CaptionForm, TwoDWindowTitleTakesTheCaptionNamesStay)
{
    COstData* a = floats("p01", 6, 4, 1, [](std::uint64_t i) { return float(i); });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
    flush();
    // Copied into a string, because a pointer to the name would follow any later change and the
    // comparison would prove nothing.
    const std::string windowName = v->m_item->name;
    CFormCaption* form = openOn(v);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->rename->isHidden());
    type(form->captionEdit, "run2");
    EXPECT_EQ(v->parentWidget()->windowTitle(), "p01 run2");
    EXPECT_STREQ(a->GetName(), "p01");
    EXPECT_EQ(std::string(v->m_item->name), windowName);
}

TEST_F(CaptionForm, XyWindowWithRenameDataRenamesArraysAtEveryKeystroke)
{
    COstData* x = floats("px", 5, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* y = floats("py", 5, 1, 1, [](std::uint64_t i) { return float(i * i); });
    // Occupies the name that the caption "ab" would give the y array, to force a clash.
    COstData* taken = floats("ab.y", 2, 1, 1, [](std::uint64_t) { return 0.0f; });
    auto* v = static_cast<CViewXy*>(CXy::DisplayWindow(x, y, 0, "plot")->widget());
    flush();
    CFormCaption* form = openOn(v);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->rename->isHidden());
    tick(form->rename);
    ASSERT_TRUE(form->rename->isChecked());
    type(form->captionEdit, "a");
    EXPECT_STREQ(x->GetName(), "a.x");
    EXPECT_STREQ(y->GetName(), "a.y");
    type(form->captionEdit, "ab");
    EXPECT_STREQ(x->GetName(), "ab.x");
    // The clash is settled by adding a dot to the array being renamed; the array that already had
    // the name keeps it.
    EXPECT_STREQ(y->GetName(), "ab.y."); // "ab.y" is taken
    EXPECT_STREQ(taken->GetName(), "ab.y");
    EXPECT_STREQ(v->m_item->name, "ab");
    EXPECT_EQ(v->parentWidget()->windowTitle(), "ab");
}

TEST_F(CaptionForm, RgbWindowWithoutBlueRenamesItsRedAndGreenArrays)
{
    COstData* r = floats("pr", 4, 3, 1, [](std::uint64_t i) { return float(i); });
    COstData* g = floats("pg", 4, 3, 1, [](std::uint64_t i) { return float(2 * i); });
    COstData* other = floats("pb", 4, 3, 1, [](std::uint64_t) { return 1.0f; });
    CFrameRgb* frame = CRgb::DisplayWindow(r, g, nullptr, "composite");
    ASSERT_NE(frame, nullptr);
    auto* v = static_cast<CViewRgb*>(frame->widget());
    flush();
    CFormCaption* form = openOn(v);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->rename->isHidden());
    tick(form->rename);
    ASSERT_TRUE(form->rename->isChecked());
    type(form->captionEdit, "run");
    EXPECT_STREQ(r->GetName(), "run.r");
    EXPECT_STREQ(g->GetName(), "run.g");
    EXPECT_STREQ(other->GetName(), "pb"); // not in the window
    EXPECT_STREQ(v->m_item->name, "run");
    EXPECT_EQ(v->parentWidget()->windowTitle(), "run");
    // The second caption replaces the whole first part of each name: run.r becomes run3.r, with
    // nothing left of the earlier caption.
    type(form->captionEdit, "run3");
    EXPECT_STREQ(r->GetName(), "run3.r");
    EXPECT_STREQ(g->GetName(), "run3.g");
}
