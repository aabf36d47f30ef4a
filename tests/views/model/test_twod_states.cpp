// The 2-D view's command states against the ROI arrays as they stand.

#include "tests/views/model/model_fixture.h"

#include "core/ost_data.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"
#include "views/model/twod_states.h"

namespace {

using namespace qv::views;

class TwoDStatesTest : public qv::test::ViewsModelTest {
protected:
    TwoDState saved = twoD();
    void TearDown() override
    {
        twoD() = saved;
        SetOverlayMode2d(0);
    }
    // A ROI array of a mode holding n elements on its count axis.
    void roi(int mode, std::uint64_t n)
    {
        BeginRoi(mode);
        COstData* a = RoiArrayOf(mode);
        mode == 3 ? a->SetRes(1, n, 1, 1, 1, 1) : a->SetRes(n, 1, 1, 1, 1, 1);
        twoD().defineKind = 0;
    }
    State2d state(int id, StateInputs2d in = {})
    {
        State2d s;
        EXPECT_TRUE(CommandState2d(id, in, s)) << id;
        return s;
    }
};

TEST_F(TwoDStatesTest, RoiCommandsNeedACompleteRoi)
{
    struct Case {
        int mode;
        std::uint64_t count;
        int id;
        bool enabled;
    } cases[] = {
        { 11, 2, 25095, false }, { 11, 2, 25110, false }, { 11, 2, 25216, false },
        { 11, 3, 25095, true }, { 11, 3, 25216, true },
        { 3, 2, 25102, true }, { 3, 2, 25222, true }, { 3, 1, 25118, false },
        { 2, 1, 25221, false }, { 2, 2, 25117, true },
        { 12, 3, 25114, false }, { 12, 4, 25098, true },
        { 6, 1, 25096, false }, { 6, 2, 25217, true },
        { 10, 2, 25219, true }, { 5, 2, 25113, true }, { 4, 2, 25220, true },
    };
    for (const Case& c : cases) {
        roi(c.mode, c.count);
        EXPECT_EQ(state(c.id).enabled, c.enabled) << c.id << " count " << c.count;
    }
    // a lock shows its bit; a missing array is disabled and unchecked
    twoD().lockBits = 0x08;
    EXPECT_TRUE(state(25218).checked);
    data.DelData("roi_ellip");
    EXPECT_FALSE(state(25218).enabled);
    EXPECT_FALSE(state(25218).checked);
}

TEST_F(TwoDStatesTest, ChannelAnglesUnitsPasteAndUndo)
{
    StateInputs2d in;
    in.component = 2;
    in.radians = 1;
    in.units = 2;
    EXPECT_TRUE(state(25047, in).checked); // mag
    EXPECT_FALSE(state(25040, in).checked);
    EXPECT_TRUE(state(25134, in).checked);
    EXPECT_FALSE(state(25133, in).checked);
    EXPECT_TRUE(state(25507, in).checked); // mm
    EXPECT_FALSE(state(25509, in).checked); // pixels
    EXPECT_FALSE(state(25076, in).enabled);
    in.hasUndo = true;
    EXPECT_TRUE(state(25076, in).enabled);
    // paste: no "binary_copy" leaves the item alone; one without a buffer disables it
    State2d s;
    EXPECT_FALSE(CommandState2d(57637, in, s));
    data.NewData("binary_copy");
    EXPECT_FALSE(state(57637, in).enabled);
    // zeroing needs the current ROI
    SetOverlayMode2d(4);
    EXPECT_FALSE(state(25120).enabled);
    roi(4, 2);
    EXPECT_TRUE(state(25122).enabled);
}

} // namespace
