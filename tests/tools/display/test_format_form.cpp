// The number-format form on real windows (offscreen), opened by the main frame's command and
// following the windows the user chooses.

#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "tests/support/menu_choice.h"
#include "tests/tools/display/display_program.h"
#include "tools/display/format.h"
#include "views/edit/view_edit.h"

#include <QLabel>
#include <QLineEdit>

namespace {

class FormatForm : public qv::test::DisplayToolsProgram {
protected:
    CFormat& tool = formatTool();
};

} // namespace

TEST_F(FormatForm, DisabledWithoutSelectionAndEveryKeystrokeGoesToEverySelectedArray)
{
    CFormFormat* form = open<CFormFormat>(qv::CmdToolFormat, tool);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->formatEdit->isEnabled());
    EXPECT_FALSE(form->menu->isEnabled());
    EXPECT_TRUE(form->nameLabel->text().isEmpty());

    std::vector<COstData*> arrays;
    std::vector<QWidget*> shown;
    for (const char* name : { "a", "b", "c" }) {
        COstData* a = floats(name, 6, 4, 1, [](std::uint64_t i) { return 0.125f * float(i); });
        arrays.push_back(a);
        shown.push_back(C2d::DisplayWindow(a, 0, 100.0f, 0));
        flush();
    }
    CFrameEdit* edit = CMdiEdit::DisplayWindow(arrays[0]);
    ASSERT_TRUE(edit);
    shown.push_back(edit);
    flush();
    COstData* unselected = floats("d", 3, 3, 1, [](std::uint64_t) { return 1.0f; });
    C2d::DisplayWindow(unselected, 0, 100.0f, 0);
    flush();
    // The three 2-D windows and the grid are selected, the window of d is not.
    bool first = true;
    for (QWidget* w : shown) {
        click(w, first ? Qt::NoModifier : Qt::ShiftModifier);
        first = false;
    }
    ASSERT_TRUE(form->formatEdit->isEnabled());
    qv::test::ChooseFromMenu(form->menu, "%e");
    EXPECT_EQ(form->formatEdit->text(), "%e");
    for (COstData* a : arrays)
        EXPECT_EQ(a->GetNumberFormat(), "%e") << a->GetName();
    EXPECT_EQ(unselected->GetNumberFormat(), "default");
    // A format typed a character at a time: each text is stored, no view falls over.
    for (const char* typed : { "%", "%g", "%s", "%n" }) {
        typeInto(form->formatEdit, typed);
        for (COstData* a : arrays)
            EXPECT_EQ(a->GetNumberFormat(), typed);
        QImage image(edit->widget()->size(), QImage::Format_RGB32);
        edit->widget()->render(&image);
        std::string shown;
        arrays[0]->FormatValue(shown, 0.5f);
        EXPECT_EQ(shown.find('%'), std::string::npos) << typed << " " << shown;
    }
}
