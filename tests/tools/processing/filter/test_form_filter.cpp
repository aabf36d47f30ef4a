// The filter tool's window on the offscreen platform: opened from the main frame's command,
// the defaults applied with undo and "filt_coef", the method reset, stepping, typed values,
// and the response drawn into the plot's image.

#include "tools/processing/filter/form_filter.h"
#include "tools/processing/processing_install.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "shell/controls/plot_controls.h"
#include "shell/model/tool_slots.h"
#include "tests/tools/processing/desk_tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

// Opens the filter tool in a running program, chooses arrays for it on the data desktop and checks
// the form's parameters, the filtered array and the pixels of the response plot. An array has to
// be listed on the desktop before its row can be clicked, so floats() refreshes the views, and
// open() selects the array only once the tool's window is there to follow the choice. The tests
// then work through the form's own widgets and params.
class FilterWindow : public DeskToolsProgram {
protected:
    void TearDown() override
    {
        // The frame is null if the tool was not opened. Closing it comes before its slot is
        // emptied.
        if (CMfiFrame* f = filterTool().Frame())
            f->close();
        QApplication::processEvents();
        FillToolSlot("CFilter", nullptr);
    }
    // The program's refresh lists the new array on the desktop.
    COstData* floats(const char* name, std::uint64_t nx, std::uint64_t ny)
    {
        COstData* d = globalDataSpace().NewData(kTypeR4, nx, ny, 1, 1, 1, 1, name);
        auto* p = static_cast<float*>(d->GetBuffer());
        // The values repeat every seven elements as 0.5, 5.5, 3.5, 1.5, 6.5, 4.5, 2.5, so
        // neighbours differ and the data is not flat.
        for (std::uint64_t i = 0; i < d->GetCount(); ++i)
            p[i] = float((i * 5) % 7) + 0.5f;
        frame().UpdateViews();
        QApplication::processEvents();
        return d;
    }
    CFormFilter* open(COstData* array)
    {
        // Null comes back when the window or its form is missing, and callers assert on it. With a
        // null array the tool is opened and nothing is selected.
        EXPECT_TRUE(frame().RunCommand(CmdToolFilter));
        QApplication::processEvents();
        CMfiFrame* f = filterTool().Frame();
        if (!f)
            return nullptr;
        auto* form = qobject_cast<CFormFilter*>(f->widget());
        if (form && array) {
            select(array);
            form->OnDraw();
        }
        return form;
    }
    // The array chosen for the tool by a click on its desktop row: the open tool follows.
    static void select(COstData* array)
    {
        chooseOnDesktop(array->GetName());
        EXPECT_EQ(filterTool().SourceKind(), CMfi::kSourceDesktop);
    }
    // Pixels of the plot's image that differ from its background.
    static int inkedPixels(CStaticPlot* plot, QRect box = {})
    {
        const QImage& image = plot->GetMemDC();
        // The corner pixel serves as the background colour, so the count holds only while the plot
        // draws nothing there.
        const QRgb bg = image.pixel(0, 0);
        if (box.isNull())
            box = image.rect();
        // The box is clipped to the image because QImage::pixel must not be asked for a position
        // outside it.
        box &= image.rect();
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                count += image.pixel(x, y) != bg;
        return count;
    }
};

TEST_F(FilterWindow, MenuCommandOpensTheToolAndDefaultsApplyWithUndo)
{
    const auto state = frame().state(CmdToolFilter);
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(state->enabled);
    COstData* a = floats("a", 6, 4);
    CFormFilter* form = open(a);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(filterTool().Frame()->windowTitle(), "filter");
    EXPECT_EQ(form->methodCombo->currentText(), "fir filter");
    EXPECT_EQ(form->typeCombo->currentText(), "hamming");
    EXPECT_EQ(form->optionCombo->currentText(), "lo-pass");
    EXPECT_TRUE(form->edits[0][0]->isEnabled());
    EXPECT_FALSE(form->edits[2][0]->isEnabled()); // z is not applied

    QTest::mouseClick(form->applyButton, Qt::LeftButton);
    EXPECT_STREQ(a->GetUndoText(), "undo filter");
    COstData* coef = globalDataSpace().FindData("filt_coef");
    ASSERT_NE(coef, nullptr);
    EXPECT_EQ(coef->GetCount(), 1u);
    QTest::mouseClick(form->undoButton, Qt::LeftButton);
    // Undo uses up the saved state, so nothing is left to undo.
    EXPECT_FALSE(a->HasUndo());
}

TEST_F(FilterWindow, MethodResetStepAndTypedValues)
{
    COstData* a = floats("a", 256, 128);
    CFormFilter* form = open(a);
    ASSERT_NE(form, nullptr);
    form->methodCombo->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is sent by hand to run the form's handler.
    emit form->methodCombo->activated(0);
    // The centre of n points is (n - 1) / 2: 256 along x give 127.5, 128 along y give 63.5, and
    // the single point along z gives 0.
    EXPECT_EQ(form->params.row1[0], 127.5f);
    EXPECT_EQ(form->params.row2[1], 63.5f);
    EXPECT_EQ(form->params.row1[2], 0.0f);
    EXPECT_EQ(form->rowLabels[0]->text(), "center");

    form->methodCombo->setCurrentIndex(2);
    emit form->methodCombo->activated(2);
    form->edits[1][0]->clear();
    QTest::keyClicks(form->edits[1][0], "3");
    // One step up takes the typed 3 to 5, a step of two. Editing the y row also turns the plot to
    // axis 1.
    QTest::mouseClick(form->upButtons[1], Qt::LeftButton);
    EXPECT_EQ(form->params.row1[1], 5.0f);
    EXPECT_EQ(form->viewAxis, 1);

    QLineEdit* e = form->edits[0][1];
    e->clear();
    // Text that is no number, and a zero, leave the parameter at 0.5; only the valid 0.25 is taken
    // over.
    QTest::keyClicks(e, "abc");
    EXPECT_EQ(form->params.row2[0], 0.5f);
    e->clear();
    QTest::keyClicks(e, "0");
    EXPECT_EQ(form->params.row2[0], 0.5f);
    e->clear();
    QTest::keyClicks(e, "0.25");
    EXPECT_EQ(form->params.row2[0], 0.25f);
    EXPECT_EQ(form->viewAxis, 0);
}

TEST_F(FilterWindow, ResponseIsDrawnForConvolutionsAndEmptyForNonlinear)
{
    CFormFilter* form = open(nullptr);
    ASSERT_NE(form, nullptr);
    form->OnDraw();
    EXPECT_EQ(inkedPixels(form->plot), 0); // no array

    COstData* a = floats("a", 32, 9);
    select(a);
    // The value is set straight in params, so no widget reacts and OnDraw has to be called to
    // redraw the plot.
    form->params.row1[0] = 5;
    form->OnDraw();
    EXPECT_GT(inkedPixels(form->plot), 20);
    // Tick labels under the baseline ("0" .. "k-max") and left of the vertical axis.
    const QImage& image = form->plot->GetMemDC();
    // The height of the axis font gives the band of the tick labels, which ends 8 pixels above the
    // bottom edge.
    const int line = QFontMetrics(qv::controls::FontFromRecord(form->plot->m_axisFont)).height();
    EXPECT_GT(
        inkedPixels(form->plot, QRect(0, image.height() - 8 - line, image.width(), line)), 10);
    // A strip 6 pixels wide at the left. It stops 8 pixels above the label band, so the labels
    // under the baseline are not counted here.
    EXPECT_GT(inkedPixels(form->plot, QRect(8, 8, 6, image.height() - 16 - line - 8)), 3);

    form->methodCombo->setCurrentIndex(1);
    emit form->methodCombo->activated(1);
    // This method has no response to show, and the curve drawn before must be gone as well.
    EXPECT_EQ(inkedPixels(form->plot), 0);
}

} // namespace
} // namespace qv::test
