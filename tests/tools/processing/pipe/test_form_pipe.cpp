// The pipe tool's window on the offscreen platform with a 2-D window as its input: columns
// chosen by clicks, records appended through the views' writer hook as columns or rows, the
// incompatible column count, measurements of another kind or index ignored, and undo.

#include "tools/processing/pipe/form_pipe.h"
#include "tools/processing/processing_install.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "shell/model/tool_slots.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/program_link.h"
#include "tests/support/title_bar.h"
#include "views/tool_hooks.h"
#include "views/twod/view2d.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

class PipeWindow : public ProgramShellFixture {
protected:
    void SetUp() override
    {
        globals = std::make_unique<AppGlobals>();
        RegisterProcessingTools(globals->app);
        ASSERT_EQ(globals->app.InitInstance(), 1);
    }
    void TearDown() override
    {
        if (CMfiFrame* f = pipeTool().Frame())
            f->close();
        QApplication::processEvents();
        for (const char* slot : { "CFilter", "CFt", "CPipe", "CRes", "CShift", "CSpin", "CTArrive" })
            FillToolSlot(slot, nullptr);
        // The tool object outlives the program that each case starts: the next case starts
        // from a fresh run's layout and measurements, not from the "rows" a case chose.
        pipeTool().state = {};
    }
    // A 2-D window on a small image, chosen by a click on its title bar, and the pipe form
    // opened by the main frame's command.
    CFormPipe* openOnImage()
    {
        COstData* img = globalDataSpace().NewData(kTypeR4, 8, 6, 1, 1, 1, 1, "img");
        CFrame2d* f = C2d::DisplayWindow(img, 0, 100, 0);
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        QApplication::processEvents();
        ClickTitleBar(f);
        EXPECT_TRUE(frame().RunCommand(CmdToolPipe));
        QApplication::processEvents();
        if (!pipeTool().Frame())
            return nullptr;
        EXPECT_EQ(pipeTool().SourceKind(), CMfi::kSourceWindows);
        auto* form = qobject_cast<CFormPipe*>(pipeTool().Frame()->widget());
        if (form)
            form->OnDraw();
        return form;
    }
    static void clickColumn(CFormPipe* form, int j)
    {
        QTest::mouseClick(form, Qt::LeftButton, {}, form->columnLabels[std::size_t(j)]->geometry().center());
    }
    static void write(const char* writer, std::initializer_list<double> values)
    {
        std::vector<double> v(values);
        views::toolLink().Pipe(writer, v.data(), int(v.size()));
    }
};

TEST_F(PipeWindow, RecordsAsColumnsThenIncompatibleThenUndo)
{
    CFormPipe* form = openOnImage();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(pipeTool().Frame()->windowTitle(), "pipe");
    ASSERT_EQ(form->measureCombo->count(), 12);
    EXPECT_EQ(form->measureCombo->currentText(), "2d points");
    EXPECT_EQ(form->statusLabel->text(), "specify output");
    EXPECT_EQ(form->columnLabels[4]->text(), "pixel");
    EXPECT_TRUE(form->columnLabels[5]->isHidden());
    for (int j : { 0, 1, 4 })
        clickColumn(form, j);
    form->outputEdit->setText("table");
    form->OnOutputNameChange();
    EXPECT_EQ(form->statusLabel->text(), "pipe is connected. f8 to pipe");
    EXPECT_EQ(form->connectButton->text(), "disconnect pipe");

    write("Pipe2dPoints", { 3, 4, 9 });
    COstData* table = globalDataSpace().FindData("table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetType(), kTypeN4);
    EXPECT_EQ(table->GetRes(0), 3u);
    EXPECT_EQ(table->GetRes(1), 1u);
    write("Pipe2dPoints", { 5, 1, 2 });
    EXPECT_EQ(table->GetRes(1), 2u);
    const auto* v = static_cast<const std::uint32_t*>(table->GetBuffer());
    EXPECT_EQ(v[3], 5u);
    EXPECT_EQ(v[5], 2u);

    // Another kind or another measurement: nothing.
    write("Pipe1dPoints", { 1, 2, 3 });
    write("Pipe2dRoiX", { 1, 2, 3 });
    EXPECT_EQ(table->GetRes(1), 2u);

    // A fourth column: not compatible, nothing recorded until three again.
    clickColumn(form, 2);
    EXPECT_EQ(form->statusLabel->text(), "output data not compatible with # of values to pipe");
    write("Pipe2dPoints", { 6, 6, 6 });
    EXPECT_EQ(table->GetRes(1), 2u);
    clickColumn(form, 2);
    write("Pipe2dPoints", { 7, 7, 7 });
    EXPECT_EQ(table->GetRes(1), 3u);
    QTest::mouseClick(form->undoButton, Qt::LeftButton);
    EXPECT_EQ(table->GetRes(1), 2u);

    // Disconnected: nothing.
    QTest::mouseClick(form->connectButton, Qt::LeftButton);
    EXPECT_EQ(form->connectButton->text(), "connect pipe");
    write("Pipe2dPoints", { 8, 8, 8 });
    EXPECT_EQ(table->GetRes(1), 2u);
}

TEST_F(PipeWindow, RecordsAsRowsRunDownNewColumns)
{
    CFormPipe* form = openOnImage();
    ASSERT_NE(form, nullptr);
    form->layoutCombo->setCurrentIndex(1);
    for (int j : { 0, 1, 4 })
        clickColumn(form, j);
    form->outputEdit->setText("rows");
    form->OnOutputNameChange();
    write("Pipe2dPoints", { 3, 4, 9 });
    write("Pipe2dPoints", { 5, 1, 2 });
    COstData* rows = globalDataSpace().FindData("rows");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->GetRes(0), 2u);
    ASSERT_EQ(rows->GetRes(1), 3u);
    const auto* v = static_cast<const std::uint32_t*>(rows->GetBuffer());
    EXPECT_EQ(std::vector<std::uint32_t>(v, v + 6), (std::vector<std::uint32_t> { 3, 5, 4, 1, 9, 2 }));
}

} // namespace
} // namespace qv::test
