// The lines form on real 1-D windows (offscreen): lock, locked offsets, spins, copy and paste,
// delete line with its undo, the line index steps and the preview's right-click menu. The form
// opens from the main frame's command and follows the windows the user chooses.

#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "resources/command_ids.h"
#include "tests/tools/display/display_program.h"
#include "tools/display/lines.h"
#include "views/oned/view1d.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

class LinesForm : public qv::test::DisplayToolsProgram {
protected:
    CLines& tool = linesTool();

    void TearDown() override
    {
        qv::controls::SetMenuRunner(nullptr);
        tool.copied.clear();
        tool.previewLimit = 10;
        DisplayToolsProgram::TearDown();
    }
    // A right click on the preview that picks the menu item with this text.
    void previewMenu(CFormLines& form, const char* item)
    {
        qv::controls::SetMenuRunner([this, item](QMenu& menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            menuTexts.clear();
            for (QAction* a : menu.actions()) {
                menuTexts.push_back(a->text().toStdString());
                if (a->text() == item)
                    chosen = a;
            }
            return chosen;
        });
        QTest::mouseClick(form.preview, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    }
    std::vector<std::string> menuTexts;
    // ny lines of nx points in nz planes: value 100 z + 10 y + x.
    CView1d* open(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        COstData* a = floats(name, nx, ny, nz, [nx, ny](std::uint64_t i) {
            const std::uint64_t x = i % nx, y = (i / nx) % ny, z = i / (nx * ny);
            return float(100 * z + 10 * y + x);
        });
        auto* view = static_cast<CView1d*>(C1d::DisplayWindow(a, 0, 0)->widget());
        flush();
        return view;
    }
    // The user chooses the windows; the open form follows them.
    static void select(std::initializer_list<CView1d*> views) { pick(views); }
    // The lines tool opened from the main frame on the windows chosen.
    CFormLines* openForm() { return DisplayToolsProgram::open<CFormLines>(qv::CmdToolLines, tool); }
    static void type(QLineEdit* edit, const char* text) { typeInto(edit, text); }
};

} // namespace

TEST_F(LinesForm, LockedOffsetsSpinsAndTheOneLineLock)
{
    CView1d* one = open("one", 6, 1, 1);
    select({ one });
    CFormLines* form = openForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->locked);
    // Unlocked on a window of one line, the form locks again.
    QTest::mouseClick(form->lockButton, Qt::LeftButton);
    EXPECT_TRUE(form->locked);

    CView1d* four = open("four", 6, 4, 1);
    select({ four });
    ASSERT_TRUE(form->locked);
    EXPECT_EQ(form->positionLabel->text(), "y delta");
    type(form->positionEdit, "0.5");
    ASSERT_GE(four->Look()->lines.size(), 4u);
    const float want[4] = { 0.0f, 0.5f, 1.0f, 1.5f };
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(four->Look()->lines[i].overlay, want[i]) << i;
    // Thick stops at 0, size at 1, on every line.
    for (int i = 0; i < 5; ++i) {
        form->arrows[3]->click();
        form->arrows[5]->click();
    }
    for (const CLookLine& l : four->Look()->lines) {
        EXPECT_EQ(l.thick, 0);
        EXPECT_EQ(l.symsize, 1);
    }
    EXPECT_EQ(form->thickEdit->text(), "0");
    // Unlocked, only the chosen line changes; a typed index past the records changes nothing.
    QTest::mouseClick(form->lockButton, Qt::LeftButton);
    ASSERT_FALSE(form->locked);
    type(form->lineEdit, "2");
    ASSERT_EQ(form->currentLine, 2u);
    type(form->thickEdit, "6");
    EXPECT_EQ(four->Look()->lines[2].thick, 6);
    EXPECT_EQ(four->Look()->lines[1].thick, 0);
    type(form->lineEdit, "9");
    type(form->thickEdit, "8");
    for (const CLookLine& l : four->Look()->lines)
        EXPECT_NE(l.thick, 8);
    // Stepping back from line 0 selects the last.
    type(form->lineEdit, "0");
    ASSERT_EQ(form->currentLine, 0u);
    form->arrows[1]->click();
    EXPECT_EQ(form->currentLine, 3u);
}

TEST_F(LinesForm, DeleteLineKeepsTheOtherRowsOfEveryPlaneAndUndoRestores)
{
    CView1d* v = open("plot", 5, 4, 3);
    select({ v });
    for (std::size_t i = 0; i < v->Look()->lines.size(); ++i)
        v->Look()->lines[i].thick = 20 + int(i);
    CFormLines* form = openForm();
    ASSERT_NE(form, nullptr);
    form->deleteButton->click();
    EXPECT_EQ(form->status->text(), "choose which line to delete");
    QTest::mouseClick(form->lockButton, Qt::LeftButton);
    type(form->lineEdit, "1");
    ASSERT_EQ(form->currentLine, 1u);
    form->deleteButton->click();
    EXPECT_EQ(form->status->text(), "delete complete");
    COstData* a = v->GetData();
    ASSERT_EQ(a->GetRes(1), 3u);
    const std::uint64_t kept[3] = { 0, 2, 3 };
    const auto* p = static_cast<const float*>(a->GetBuffer());
    for (std::uint64_t z = 0; z < 3; ++z)
        for (std::uint64_t y = 0; y < 3; ++y)
            EXPECT_EQ(p[(z * 3 + y) * 5 + 4], float(100 * z + 10 * kept[y] + 4));
    EXPECT_EQ(v->Look()->lines[1].thick, 22);
    a->Undo();
    ASSERT_EQ(a->GetRes(1), 4u);
    EXPECT_EQ(static_cast<const float*>(a->GetBuffer())[(2 * 4 + 1) * 5], 210.0f);
}

TEST_F(LinesForm, CopyAndPasteLineRecords)
{
    CView1d* five = open("five", 6, 5, 1);
    CView1d* three = open("three", 6, 3, 1);
    select({ three });
    CFormLines* form = openForm();
    ASSERT_NE(form, nullptr);
    form->pasteButton->click();
    EXPECT_EQ(form->status->text(), "no lines to paste");
    select({ five });
    for (std::size_t i = 0; i < five->Look()->lines.size(); ++i)
        five->Look()->lines[i].color = 0x10u + static_cast<std::uint32_t>(i);
    form->copyButton->click();
    EXPECT_EQ(form->status->text(),
        QString::fromStdString(std::to_string(five->Look()->lines.size()) + " lines copied"));
    select({ three });
    form->pasteButton->click();
    EXPECT_EQ(form->status->text(), "paste complete");
    for (std::size_t i = 0; i < three->Look()->lines.size() && i < 5; ++i)
        EXPECT_EQ(three->Look()->lines[i].color, 0x10u + i);
}

TEST_F(LinesForm, PreviewMenuCopiesThePictureAndChangesTheLineLimit)
{
    CView1d* v = open("plot", 6, 12, 1);
    select({ v });
    ASSERT_GE(v->Look()->lines.size(), 12u);
    v->Look()->screen.background = 0x00FF00; // green
    for (CLookLine& l : v->Look()->lines) {
        l.color = 0x0000FF; // red
        l.symbol = 0;
    }
    CFormLines* form = openForm();
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->lockButton, Qt::LeftButton);
    ASSERT_FALSE(form->locked);
    QGuiApplication::clipboard()->clear();
    previewMenu(*form, "copy bitmap");
    EXPECT_EQ(menuTexts, (std::vector<std::string> { "copy bitmap", "+max lines", "-max lines" }));
    EXPECT_EQ(frame().StatusPaneText(0), "copy complete");
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage& shown = form->preview->GetMemDC();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), shown.size());
    EXPECT_EQ(copied.pixelColor(0, 0), QColor(0, 255, 0));
    // Ten of the twelve lines: ten rows of one column, each with its red sample.
    const int rowHeight = (copied.height() - 15) / 10;
    EXPECT_EQ(copied.height(), 10 * rowHeight + 15);
    int red = 0;
    for (int y = 0; y < copied.height(); ++y)
        for (int x = 0; x < copied.width(); ++x)
            red += copied.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GE(red, 10 * 40);

    previewMenu(*form, "+max lines");
    EXPECT_EQ(tool.previewLimit, 15);
    EXPECT_EQ(form->preview->GetMemDC().height(), 12 * rowHeight + 15);
    for (int i = 0; i < 4; ++i)
        previewMenu(*form, "-max lines");
    EXPECT_EQ(tool.previewLimit, 1);
    EXPECT_EQ(form->preview->GetMemDC().height(), rowHeight + 15);
}
