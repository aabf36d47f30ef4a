// The zoom form on real 2-D windows (offscreen): presets, separate zooms and the fit. The form
// opens from the main frame's command on the windows the user chose.

#include "resources/command_ids.h"
#include "tests/support/menu_choice.h"
#include "tests/tools/display/display_program.h"
#include "tools/display/model/zoom_model.h"
#include "tools/display/zoom.h"
#include "views/rgb/viewrgb.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

class ZoomForm : public qv::test::DisplayToolsProgram {
protected:
    CZoom& tool = zoomTool();

    void TearDown() override
    {
        tool.options = qv::display::ZoomOptions();
        DisplayToolsProgram::TearDown();
    }
    CView2d* open(const char* name, std::uint64_t nx, std::uint64_t ny)
    {
        COstData* a = floats(name, nx, ny, 1, [](std::uint64_t i) { return float(i % 13); });
        CView2d* view = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
        flush();
        return view;
    }
    // The zoom tool opened from the main frame on the windows the user chose.
    CFormZoom* openOn(std::initializer_list<QWidget*> views)
    {
        return DisplayToolsProgram::open<CFormZoom>(qv::CmdToolZoom, tool, views);
    }
};

} // namespace

TEST_F(ZoomForm, LinkedPresetZoomsEverySelectedImageAndFitsTheFrames)
{
    CView2d* a = open("a", 40, 30);
    CView2d* b = open("b", 25, 50);
    CView2d* other = open("c", 20, 20);
    CFrameRgb* rgbFrame = CRgb::DisplayWindow(floats("r", 12, 8, 1, [](std::uint64_t i) { return float(i); }),
        nullptr, floats("bl", 10, 9, 1, [](std::uint64_t i) { return float(2 * i); }), "rgb");
    ASSERT_TRUE(rgbFrame);
    auto* rgb = static_cast<CViewRgb*>(rgbFrame->widget());
    flush();
    tool.options.separate = 0;
    CFormZoom* form = openOn({ a, b, rgb });
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->zoomLabel->text(), "x zoom");
    if (!form->fit->isChecked()) // "window to fit" ticked
        tick(form->fit);
    ASSERT_TRUE(form->fit->isChecked());
    qv::test::ChooseFromMenu(form->xPresets, qv::display::ZoomPresetText(6)); // "200"
    for (CView2d* v : { a, b }) {
        EXPECT_EQ(v->Look()->PalPlane().zoomX, 200.0f);
        EXPECT_EQ(v->Look()->PalPlane().zoomY, 200.0f);
    }
    EXPECT_EQ(other->Look()->PalPlane().zoomX, 100.0f);
    // The RGB window zooms its three colour planes, present or not.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(rgb->Plane(c).zoomX, 200.0f) << c;
        EXPECT_EQ(rgb->Plane(c).zoomY, 200.0f) << c;
    }
    flush();
    EXPECT_GE(rgb->width(), 24);
    EXPECT_GE(rgb->height(), 18);
    // The frame was sized around the zoomed image: at least the image's 80 x 60 pixels.
    auto* frame = qobject_cast<QMdiSubWindow*>(a->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_GE(a->width(), 80);
    EXPECT_GE(a->height(), 60);
}

TEST_F(ZoomForm, SeparateZoomWithZeroYChangesNothing)
{
    CView2d* a = open("a", 30, 20);
    tool.options.separate = 1;
    CFormZoom* form = openOn({ a });
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->zoomLabel->text(), "zoom");
    // The link button's picture and tip follow the link.
    const QImage separateIcon = form->link->icon().pixmap(24, 16).toImage();
    EXPECT_EQ(form->link->toolTip(), "x and y zoom separate");
    QTest::mouseClick(form->link, Qt::LeftButton);
    EXPECT_EQ(form->link->toolTip(), "x and y zoom linked");
    EXPECT_NE(form->link->icon().pixmap(24, 16).toImage(), separateIcon);
    QTest::mouseClick(form->link, Qt::LeftButton);
    EXPECT_EQ(form->link->icon().pixmap(24, 16).toImage(), separateIcon);
    struct Case {
        const char* x;
        const char* y;
        float zx, zy;
    };
    const Case cases[] = { { "150", "0", 100.0f, 100.0f }, { "-50", "120", 100.0f, 100.0f },
        { "150", "abc", 100.0f, 100.0f }, { "150", "75", 150.0f, 75.0f } };
    for (const Case& c : cases) {
        typeInto(form->xEdit, c.x);
        typeInto(form->yEdit, c.y);
        QTest::mouseClick(form->zoomIt, Qt::LeftButton);
        EXPECT_EQ(a->Look()->PalPlane().zoomX, c.zx) << c.x << " " << c.y;
        EXPECT_EQ(a->Look()->PalPlane().zoomY, c.zy) << c.x << " " << c.y;
    }
}
