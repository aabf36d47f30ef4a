// The number-format form on real windows (offscreen).

#include "tests/views/views_fixture.h"
#include "shell/controls/controls.h"
#include "tools/display/format.h"
#include "views/edit/view_edit.h"

#include <QLabel>
#include <QLineEdit>

namespace {

class FormatForm : public qv::test::ViewsWidgetTest {
protected:
    CFormat& tool = formatTool();

    void TearDown() override
    {
        tool.ClearSource(CMfi::kSourceWindows);
        ViewsWidgetTest::TearDown();
    }
};

} // namespace

TEST_F(FormatForm, DisabledWithoutSelectionAndEveryKeystrokeGoesToEverySelectedArray)
{
    CFormFormat form(&tool);
    tool.SetSource(CMfi::kSourceWindows, 1);
    form.OnDraw();
    EXPECT_FALSE(form.formatEdit->isEnabled());
    EXPECT_FALSE(form.menu->isEnabled());
    EXPECT_TRUE(form.nameLabel->text().isEmpty());

    std::vector<COstData*> arrays;
    std::vector<CMdiView*> views;
    for (const char* name : { "a", "b", "c" }) {
        COstData* a = floats(name, 6, 4, 1, [](std::uint64_t i) { return 0.125f * float(i); });
        arrays.push_back(a);
        C2d::DisplayWindow(a, 0, 100.0f, 0);
        flush();
    }
    CFrameEdit* edit = CMdiEdit::DisplayWindow(arrays[0]);
    ASSERT_TRUE(edit);
    flush();
    COstData* unselected = floats("d", 3, 3, 1, [](std::uint64_t) { return 1.0f; });
    C2d::DisplayWindow(unselected, 0, 100.0f, 0);
    flush();
    // The three 2-D windows and the grid are selected, the window of d is not.
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        item->selection = item->view && item->view->m_data[0] != unselected ? 2 : 0;
    }
    tool.SetSource(CMfi::kSourceWindows, 1);
    form.OnDraw();
    ASSERT_TRUE(form.formatEdit->isEnabled());
    form.OnMenu(1027);
    EXPECT_EQ(form.formatEdit->text(), "%e");
    for (COstData* a : arrays)
        EXPECT_EQ(a->GetNumberFormat(), "%e") << a->GetName();
    EXPECT_EQ(unselected->GetNumberFormat(), "default");
    // A format typed a character at a time: each text is stored, no view falls over.
    for (const char* typed : { "%", "%g", "%s", "%n" }) {
        form.formatEdit->setText(typed);
        for (COstData* a : arrays)
            EXPECT_EQ(a->GetNumberFormat(), typed);
        QImage image(edit->widget()->size(), QImage::Format_RGB32);
        edit->widget()->render(&image);
        std::string shown;
        arrays[0]->FormatValue(shown, 0.5f);
        EXPECT_EQ(shown.find('%'), std::string::npos) << typed << " " << shown;
    }
}
