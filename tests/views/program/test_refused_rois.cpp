// ROIs their reader refuses, in the whole program: an x ROI typed with an end that is no index
// ({-3,5}, {NaN,5}) makes the 1-D window's statistics keys, its min/max and mean/sd menus and
// its zero keys say "1d roi is invalid" and leave the data as they were, where a good x ROI
// counts its elements; a rectangle typed with a negative corner makes the RGB window's Delete
// and F9 say "invalid 2d roi" and zero nothing.

#include "tests/tools/lifetime_fixture.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "views/base/view_base.h"

#include <QTest>

#include <cstring>
#include <string>
#include <vector>

namespace qv::test {
namespace {

class RefusedRois : public LifetimeProgram {
protected:
    static std::vector<float> valuesOf(const std::string& name)
    {
        const COstData* a = globalDataSpace().FindData(name.c_str());
        std::vector<float> out;
        if (a && a->GetBuffer()) {
            out.resize(a->GetCount());
            std::memcpy(out.data(), a->GetBuffer(), out.size() * sizeof(float));
        }
        return out;
    }
    // A key pressed in the window, as the user presses it there.
    void press(QMdiSubWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        click(window);
        QTest::keyClick(window->widget(), key, modifiers);
        settle();
    }
    // The good ROI's statistics (Enter) on the status line, then the refused ROI typed, so the
    // refusal a step shows is its own.
    void goodThenBad(QMdiSubWindow* window, const CViewBase* view, const char* good, const char* bad)
    {
        type(good);
        press(window, Qt::Key_Return);
        EXPECT_EQ(view->StatusText().rfind(" mean=", 0), 0u) << view->StatusText();
        type(bad);
    }
};

TEST_F(RefusedRois, TheOneDViewSaysWhyItRefusesAnXRoiThatHoldsNoIndex)
{
    const Shown plot = show(WindowKind::k1d, "p");
    ASSERT_TRUE(plot.frame);
    CViewBase* view = viewOf(plot);
    ASSERT_NE(view, nullptr);
    const std::vector<float> values = valuesOf("p");

    // A good x ROI: the plane's 3 rows of elements 2 .. 5.
    type("roi_x = {2,5};");
    ASSERT_TRUE(command(plot.frame, CmdReselectXRange));
    press(plot.frame, Qt::Key_Return);
    EXPECT_EQ(view->StatusText().rfind(" mean=", 0), 0u) << view->StatusText();
    EXPECT_NE(view->StatusText().find("n=12"), std::string::npos) << view->StatusText();

    for (const char* bad : { "roi_x = {-3,5};", "roi_x = {0.0/0,5};", "roi_x = {5,-1e30};" }) {
        SCOPED_TRACE(bad);
        type(bad);
        ASSERT_TRUE(command(plot.frame, CmdReselectXRange));
        const struct {
            const char* what;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {
            { "Enter", Qt::Key_Return, Qt::NoModifier },
            { "Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier },
            { "Alt+Enter", Qt::Key_Return, Qt::AltModifier },
            { "Ctrl+Alt+Enter", Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier },
            { "Delete", Qt::Key_Delete, Qt::NoModifier },
            { "F9", Qt::Key_F9, Qt::NoModifier },
        };
        for (const auto& k : keys) {
            SCOPED_TRACE(k.what);
            goodThenBad(plot.frame, view, "roi_x = {2,5};", bad);
            press(plot.frame, k.key, k.modifiers);
            EXPECT_EQ(view->StatusText(), "1d roi is invalid");
        }
        for (int id : { CmdMinMaxPlane, CmdMinMaxVolume, CmdMinMaxPlaneLines, CmdMinMaxAllLines,
                 CmdMeanStdPlane, CmdMeanStdVolume, CmdMeanStdPlaneLines, CmdMeanStdAllLines,
                 CmdZeroInsidePlane1d, CmdZeroOutsidePlane1d }) {
            SCOPED_TRACE(id);
            goodThenBad(plot.frame, view, "roi_x = {2,5};", bad);
            command(plot.frame, id);
            EXPECT_EQ(view->StatusText(), "1d roi is invalid");
        }
        EXPECT_EQ(valuesOf("p"), values);
    }
    closeEverything();
}

TEST_F(RefusedRois, TheRgbViewsDeleteAndF9SayWhyTheyRefuseARectangleWithANegativeCorner)
{
    const Shown image = show(WindowKind::kRgb, "q");
    ASSERT_TRUE(image.frame);
    CViewBase* view = viewOf(image);
    ASSERT_NE(view, nullptr);
    std::vector<std::vector<float>> values;
    for (const std::string& name : image.names)
        values.push_back(valuesOf(name));

    for (const char* bad : { "roi_rect = {iq(-5,-5), iq(4,3)};", "roi_rect = {iq(1,1), iq(0.0/0,3)};" }) {
        SCOPED_TRACE(bad);
        type(bad);
        for (Qt::Key key : { Qt::Key_Delete, Qt::Key_F9 }) {
            SCOPED_TRACE(int(key));
            // The rectangle mode begun again says so; then the refused rectangle is typed.
            ASSERT_TRUE(command(image.frame, CmdDefineRect));
            EXPECT_EQ(view->StatusText(), " drag left button to define roi");
            type(bad);
            press(image.frame, key);
            EXPECT_EQ(view->StatusText(), "invalid 2d roi");
        }
        for (std::size_t c = 0; c < image.names.size(); ++c)
            EXPECT_EQ(valuesOf(image.names[c]), values[c]) << image.names[c];
    }
    // A good rectangle zeroes inside it.
    ASSERT_TRUE(command(image.frame, CmdDefineRect));
    type("roi_rect = {iq(1,1), iq(4,3)};");
    press(image.frame, Qt::Key_Delete);
    EXPECT_NE(valuesOf(image.names[0]), values[0]);
    closeEverything();
}

} // namespace
} // namespace qv::test
