// Tool windows opened as the user opens them (a data window clicked, then the main frame's
// command) in the whole program: the lines window following its preview, staying inside the
// area with a long preview and forgetting a closed plot, the zoom window's label and start-up
// history, its zoom of 2-D and RGB images with and without "window to fit", the units and
// format windows' whole descriptions, and the time-arrival window's default output type
// keeping fractional and negative times.

#include "tests/tools/processing/model/model_arrays.h"
#include "tests/tools/whole_program.h"

#include "core/element_type.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/desk/desktop.h"
#include "shell/main_frame.h"
#include "tools/display/format.h"
#include "tools/display/lines.h"
#include "tools/display/units.h"
#include "tools/display/zoom.h"
#include "tools/processing/arrival/form_tarrive.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/twod/view2d.h"

#include "shell/controls/plot_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv::test {
namespace {

class ToolWindows : public WholeProgram {
protected:
    static QPushButton* button(QWidget* form, const char* text)
    {
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Where a control lies in its tool window (the frame), in the frame's pixels.
    static QRect inFrame(const QWidget* w, const QWidget* frame)
    {
        return QRect(w->mapTo(frame, QPoint(0, 0)), w->size());
    }
    // The form is not squeezed by its window: it has the room its rows need, and all of it
    // lies inside the window.
    static void expectWholeInFrame(QWidget* form, QWidget* frame, const char* when)
    {
        EXPECT_GE(form->height(), form->minimumSizeHint().height()) << when;
        EXPECT_GE(form->width(), form->minimumSizeHint().width()) << when;
        EXPECT_TRUE(frame->rect().contains(inFrame(form, frame))) << when;
        for (const std::string& f : LayoutFaults(form))
            ADD_FAILURE() << when << ": " << f;
    }
};

TEST_F(ToolWindows, LinesWindowGrowsAndShrinksWithItsPreview)
{
    // Twenty lines of 64 points; the window is the user's current 1-D plot.
    CFrame1d* plot = C1d::DisplayWindow(ramp("twenty", 64, 20), 0, 0);
    ASSERT_TRUE(plot);
    auto* form = openTool<CFormLines>(plot, CmdToolLines, linesTool());
    ASSERT_TRUE(form);
    QWidget* window = linesTool().Frame();
    EXPECT_EQ(linesTool().Frame()->windowTitle(), "lines");
    ASSERT_TRUE(form->locked);
    QPushButton* close = button(form, "close");
    ASSERT_TRUE(close);
    expectWholeInFrame(form, window, "locked");
    const int lockedWindow = window->height();
    const int lockedPreview = form->preview->height();
    // The user drags the window down to the bottom of the area.
    const QRect area = frame().MdiArea()->viewport()->rect();
    window->move(window->x(), area.bottom() + 1 - window->height());
    QApplication::processEvents();

    // Unlocked: ten of the twenty lines in the preview, one row each.
    QTest::mouseClick(form->lockButton, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(form->locked);
    EXPECT_EQ(form->lockButton->text(), "unlocked");
    const int row = form->fontMetrics().height();
    EXPECT_GE(form->preview->height() - lockedPreview, 9 * row);
    EXPECT_GE(form->preview->height(), form->preview->GetMemDC().height())
        << "the picture shown whole";
    EXPECT_GE(window->height() - lockedWindow, form->preview->height() - lockedPreview);
    EXPECT_TRUE(area.contains(window->geometry())) << "moved up to stay inside the area";

    // A line deleted: the status says so below the preview, "close" below that, and nothing
    // of either lies under the preview or outside the window.
    form->lineEdit->setText("3");
    emit form->lineEdit->textEdited(form->lineEdit->text());
    QTest::mouseClick(form->deleteButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(form->status->text(), "delete complete");
    COstData* shortened = globalDataSpace().FindData("twenty");
    EXPECT_EQ(shortened->GetRes(1), 19u);
    std::string declaration;
    shortened->GetDeclaration(declaration);
    EXPECT_EQ(form->xName->text().toStdString(), declaration);
    const QRect preview = inFrame(form->preview, window);
    const QRect status = inFrame(form->status, window);
    const QRect closeAt = inFrame(close, window);
    EXPECT_TRUE(close->isVisibleTo(window));
    EXPECT_TRUE(form->status->isVisibleTo(window));
    EXPECT_FALSE(preview.intersects(status)) << "status under the preview";
    EXPECT_FALSE(preview.intersects(closeAt)) << "\"close\" over the preview";
    EXPECT_GE(status.top(), preview.bottom());
    EXPECT_GE(closeAt.top(), status.bottom());
    EXPECT_GE(status.height(), form->status->fontMetrics().height());
    EXPECT_FALSE(TextCut(form->status));
    expectWholeInFrame(form, window, "unlocked");

    // Locked again: one row, and the window shrinks back.
    QTest::mouseClick(form->lockButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(form->preview->height(), lockedPreview);
    EXPECT_EQ(window->height(), lockedWindow);
    expectWholeInFrame(form, window, "locked again");
}

TEST_F(ToolWindows, LinesWindowOfAHundredLinesStaysInsideTheArea)
{
    // A hundred lines of 32 points, all of them in the preview ("+max lines" from 10 to 100).
    COstData* data = ramp("hundred", 32, 100);
    CFrame1d* plot = C1d::DisplayWindow(data, 0, 0);
    ASSERT_TRUE(plot);
    auto* form = openTool<CFormLines>(plot, CmdToolLines, linesTool());
    ASSERT_TRUE(form);
    QWidget* window = linesTool().Frame();
    QTest::mouseClick(form->lockButton, Qt::LeftButton);
    ASSERT_FALSE(form->locked);
    for (int i = 0; i < 18; ++i)
        form->preview->RunCommand(1026);
    QApplication::processEvents();
    ASSERT_EQ(linesTool().previewLimit, 100);

    // The window fits the area; its preview holds every row and scrolls through them; the
    // status and "close" are in sight.
    const QRect area = frame().MdiArea()->viewport()->rect();
    EXPECT_TRUE(area.contains(window->geometry())) << "window " << window->height() << " area " << area.height();
    const int row = form->fontMetrics().height();
    EXPECT_GE(form->preview->height(), 100 * row);
    EXPECT_GE(form->preview->height(), form->preview->GetMemDC().height());
    EXPECT_GT(form->previewArea->verticalScrollBar()->maximum(), 0);
    QPushButton* close = button(form, "close");
    ASSERT_TRUE(close);
    for (QWidget* w : { static_cast<QWidget*>(close), static_cast<QWidget*>(form->status) }) {
        EXPECT_TRUE(w->isVisibleTo(window));
        EXPECT_TRUE(window->rect().contains(inFrame(w, window)));
    }
    EXPECT_FALSE(inFrame(form->previewArea, window).intersects(inFrame(form->status, window)));
    expectWholeInFrame(form, window, "a hundred lines");

    // Line 7 deleted: the desktop and the status bar show the new size.
    if (!qv::desktop().Form() || !qv::desktop().Form()->isVisible()) {
        ASSERT_TRUE(frame().RunCommand(CmdViewDesktop));
    }
    QApplication::processEvents();
    ASSERT_TRUE(qv::desktop().Form());
    ASSERT_TRUE(qv::desktop().Form()->isVisible());
    // The desktop as shown (it lists the arrays when it paints).
    auto shownDims = [] {
        qv::desktop().Form()->repaint();
        auto* list = qv::desktop().Form()->List();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->text(0) == "hundred")
                return list->topLevelItem(r)->text(1).toStdString();
        return std::string("(not listed)");
    };
    std::string dims;
    data->GetDims(dims);
    frame().UpdateViews();
    ASSERT_EQ(shownDims(), dims);
    click(plot);
    auto* lines = openTool<CFormLines>(plot, CmdToolLines, linesTool());
    ASSERT_EQ(lines, form);
    form->lineEdit->setText("7");
    emit form->lineEdit->textEdited(form->lineEdit->text());
    QTest::mouseClick(form->deleteButton, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(form->status->text(), "delete complete");
    ASSERT_EQ(data->GetRes(1), 99u);
    std::string typeDims;
    data->GetDims(dims);
    data->GetTypeDims(typeDims);
    EXPECT_EQ(frame().StatusPaneText(2).toStdString(), typeDims);
    EXPECT_EQ(shownDims(), dims);

    // The plot closed (its data goes with it): the window keeps nothing of it.
    ASSERT_FALSE(form->countLabel->text().isEmpty());
    plot->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_EQ(globalDataSpace().FindData("hundred"), nullptr);
    for (QLabel* l : { form->countLabel, form->xName, form->yName })
        EXPECT_TRUE(l->text().isEmpty()) << l->text().toStdString();
    for (QLineEdit* e : { form->lineEdit, form->nameEdit, form->thickEdit })
        EXPECT_TRUE(e->text().isEmpty()) << e->text().toStdString();
    EXPECT_FALSE(form->deleteButton->isEnabled());
}

TEST_F(ToolWindows, ZoomOfImagesKeepsTheFrameWithoutFitAndTheLimitAlways)
{
    // A 2-D and an RGB window of 100 x 30 pixels: the zoom window treats both alike.
    CFrame2d* image = C2d::DisplayWindow(ramp("img", 100, 30), 0, 100.0f, 0);
    CFrameRgb* rgb = CRgb::DisplayWindow(ramp("r", 100, 30), ramp("g", 100, 30), ramp("b", 100, 30), "rgb");
    ASSERT_TRUE(image && rgb);
    struct Kind {
        const char* name;
        QMdiSubWindow* window;
        std::function<CLookPlane&()> plane;
    };
    const Kind kinds[] = {
        { "2-D", image, [&]() -> CLookPlane& { return static_cast<CView2d*>(image->widget())->Look()->PalPlane(); } },
        { "RGB", rgb, [&]() -> CLookPlane& { return static_cast<CViewRgb*>(rgb->widget())->Plane(0); } },
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        auto* form = openTool<CFormZoom>(k.window, CmdToolZoom, zoomTool());
        ASSERT_TRUE(form);
        auto zoom = [&](const char* text, bool fit) {
            if (form->fit->isChecked() != fit)
                QTest::mouseClick(form->fit, Qt::LeftButton, Qt::NoModifier, QPoint(6, form->fit->height() / 2));
            ASSERT_EQ(form->fit->isChecked(), fit);
            form->xEdit->setText(text);
            form->yEdit->setText(text);
            QTest::mouseClick(form->zoomIt, Qt::LeftButton);
            QApplication::processEvents();
        };
        const QSize before = k.window->size();
        // "window to fit" unticked: 300 changes the zoom, not the window.
        zoom("300", false);
        EXPECT_EQ(k.plane().zoomX, 300.0f);
        EXPECT_EQ(k.plane().zoomY, 300.0f);
        EXPECT_EQ(k.window->size(), before);
        // A zoom past what a picture's size can hold is held at the limit.
        zoom("1e10", false);
        EXPECT_LT(k.plane().zoomX, 1e10f);
        EXPECT_LT(qv::views::DisplayedSize(100, k.plane().zoomX), INT_MAX);
        EXPECT_LT(qv::views::DisplayedSize(30, k.plane().zoomY), INT_MAX);
        EXPECT_EQ(k.window->size(), before);
        // Ticked: the window takes the zoomed picture (200 x 60 pixels at 200).
        zoom("200", true);
        EXPECT_EQ(k.plane().zoomX, 200.0f);
        EXPECT_GE(k.window->widget()->width(), 204);
        EXPECT_GT(k.window->height(), before.height());
        zoomTool().Frame()->close();
        QApplication::processEvents();
    }
}

TEST_F(ToolWindows, SmallRgbWindowsKeepTheLeastFrame)
{
    struct Case {
        std::uint64_t nx, ny;
    };
    for (const Case c : { Case { 3, 2 }, Case { 9, 7 } }) {
        const std::string tag = std::to_string(c.nx) + " x " + std::to_string(c.ny);
        CFrameRgb* rgb = CRgb::DisplayWindow(
            ramp("sr", c.nx, c.ny), ramp("sg", c.nx, c.ny), ramp("sb", c.nx, c.ny), "small");
        ASSERT_TRUE(rgb) << tag;
        QApplication::processEvents();
        EXPECT_GE(rgb->width(), rgb->minimumSizeHint().width()) << tag;
        // The strip's buttons lie whole inside the view.
        auto* view = static_cast<CViewRgb*>(rgb->widget());
        for (QToolBar* bar : view->findChildren<QToolBar*>())
            EXPECT_TRUE(view->rect().contains(bar->geometry())) << tag;
        rgb->close();
        QApplication::processEvents();
    }
}

TEST_F(ToolWindows, FormatWindowShowsTheWholeDescription)
{
    // First a plain 2-D window, then an RGB window of three arrays with long names.
    CFrame2d* first = C2d::DisplayWindow(ramp("a", 4, 3), 0, 100.0f, 0);
    CFrameRgb* rgb = CRgb::DisplayWindow(ramp("red_channel_of_the_second_echo", 50, 40, 6),
        ramp("green_channel_of_the_second_echo", 50, 40, 6), ramp("blue_channel_of_the_second_echo", 50, 40, 6),
        "echo");
    ASSERT_TRUE(first && rgb);
    auto* form = openTool<CFormFormat>(first, CmdToolFormat, formatTool());
    ASSERT_TRUE(form);
    QWidget* window = formatTool().Frame();
    for (QMdiSubWindow* w : { static_cast<QMdiSubWindow*>(first), static_cast<QMdiSubWindow*>(rgb) }) {
        click(w);
        QApplication::processEvents();
        const std::string text = form->nameLabel->text().toStdString();
        EXPECT_FALSE(text.empty());
        EXPECT_FALSE(TextCut(form->nameLabel)) << text;
        expectWholeInFrame(form, window, text.c_str());
    }
    EXPECT_NE(form->nameLabel->text().toStdString().find(" and 2 more"), std::string::npos);
}

TEST_F(ToolWindows, ZoomLabelFollowsTheLinkAndStartUpIsInTheHistory)
{
    CFrame2d* image = C2d::DisplayWindow(ramp("img", 40, 30), 0, 100.0f, 0);
    ASSERT_TRUE(image);
    const std::string before = historyText();
    auto* form = openTool<CFormZoom>(image, CmdToolZoom, zoomTool());
    ASSERT_TRUE(form);
    QWidget* window = zoomTool().Frame();
    const std::string written = historyText().substr(before.size());
    EXPECT_NE(written.find("OnInitialUpdate 1 1\nSetBitmap\n"), std::string::npos) << written;

    // Separate zooms (as the program starts): "zoom" and "y"; linked: "x zoom" serves both.
    struct Step {
        int separate;
        const char* label;
    };
    const Step steps[] = { { 1, "zoom" }, { 0, "x zoom" }, { 1, "zoom" } };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (i > 0) {
            QTest::mouseClick(form->link, Qt::LeftButton);
            QApplication::processEvents();
        }
        EXPECT_EQ(zoomTool().options.separate, steps[i].separate) << i;
        EXPECT_EQ(form->zoomLabel->text().toStdString(), steps[i].label) << i;
        EXPECT_EQ(form->yEdit->isEnabled(), steps[i].separate != 0) << i;
        expectWholeInFrame(form, window, steps[i].label);
    }
}

TEST_F(ToolWindows, UnitsWindowShowsTheWholeDescription)
{
    // A complex array of three sizes, then one with a long name: each description whole.
    COstData* p = globalDataSpace().NewData(kTypeComplexR4, 50, 40, 6, 1, 1, 1, "p");
    COstData* longer = globalDataSpace().NewData(
        kTypeComplexR4, 50, 40, 6, 1, 1, 1, "phase_difference_of_the_second_echo");
    ASSERT_TRUE(p && longer);
    CFrame2d* first = C2d::DisplayWindow(p, 2, 100.0f, 0);
    CFrame2d* second = C2d::DisplayWindow(longer, 2, 100.0f, 0);
    ASSERT_TRUE(first && second);
    auto* form = openTool<CFormUnits>(first, CmdToolUnits, unitsTool());
    ASSERT_TRUE(form);
    QWidget* window = unitsTool().Frame();
    for (auto [array, frameOf] : { std::pair { p, first }, std::pair { longer, second } }) {
        click(frameOf);
        QApplication::processEvents();
        std::string declaration;
        array->GetDeclaration(declaration);
        EXPECT_EQ(form->nameLabel->text().toStdString(), declaration);
        EXPECT_FALSE(TextCut(form->nameLabel)) << declaration;
        expectWholeInFrame(form, window, array->GetName());
    }
}

TEST_F(ToolWindows, TimeArrivalKeepsFractionalAndNegativeTimesUnlessAskedOtherwise)
{
    // A 3 x 2 image series of 4 samples: pixel (2, 1) rises 0, 4, 12, 20; the others stay 0.
    CFrame2d* window = C2d::DisplayWindow(ArrivalSeries(globalDataSpace(), "series"), 0, 100.0f, 0);
    ASSERT_TRUE(window);
    auto* form = openTool<CFormTArrive>(window, CmdTimeArrival, tarriveTool());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->typeCombo->currentText(), "r4");
    auto type = [](QLineEdit* edit, const char* text) {
        edit->setText(text);
        emit edit->textEdited(edit->text());
    };

    // Start -1, interval 0.25, threshold 10; the background "one interval before start".
    // Pixel (2, 1) exceeds 10 first at sample 2, peaks at 3, rises most from 1 to 2.
    type(form->startEdit, "-1");
    type(form->intervalEdit, "0.25");
    type(form->fromEdit, "10");
    type(form->toEdit, "10");
    form->backgroundCombo->setCurrentIndex(2);
    struct Case {
        int measure;
        const char* output;
        float arrived; // pixel (2, 1)
        float never; // the others
    };
    const Case cases[] = { { 0, "first", -0.5f, -1.0f }, { 1, "peak", -0.25f, -1.0f },
        { 2, "slope", -0.75f, -1.25f } };
    for (const Case& c : cases) {
        form->measureCombo->setCurrentIndex(c.measure);
        type(form->outputEdit, c.output);
        QTest::mouseClick(form->applyButton, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(form->statusLabel->text(), "Time mapping is completed") << c.output;
        COstData* out = globalDataSpace().FindData(c.output);
        ASSERT_TRUE(out) << c.output;
        ASSERT_EQ(out->GetType(), kTypeR4) << c.output;
        ASSERT_EQ(out->GetCount(), 6u) << c.output;
        const auto* t = static_cast<const float*>(out->GetBuffer());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(t[i], i == 5 ? c.arrived : c.never) << c.output << " pixel " << i;
    }

    // An integer type chosen by the user is given to a new output (start 5, interval 2:
    // sample 2 arrives at 9); an output that exists keeps its own type.
    type(form->startEdit, "5");
    type(form->intervalEdit, "2");
    form->measureCombo->setCurrentIndex(0);
    form->typeCombo->setCurrentIndex(kTypeN4);
    for (const char* name : { "frames", "first" }) {
        type(form->outputEdit, name);
        QTest::mouseClick(form->applyButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    COstData* frames = globalDataSpace().FindData("frames");
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->GetType(), kTypeN4);
    EXPECT_EQ(static_cast<const std::uint32_t*>(frames->GetBuffer())[5], 9u);
    COstData* first = globalDataSpace().FindData("first");
    ASSERT_EQ(first->GetType(), kTypeR4);
    EXPECT_EQ(static_cast<const float*>(first->GetBuffer())[5], 9.0f);
    EXPECT_EQ(static_cast<const float*>(first->GetBuffer())[0], 5.0f);
}

} // namespace
} // namespace qv::test
