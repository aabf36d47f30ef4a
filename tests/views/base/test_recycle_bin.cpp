// What closing a window does to its arrays, followed as the help page tells the user: the two
// arrays a 1-D plot and a 2-D image moved into "recycle_bin" come back by the help's steps
// (equation bar, data desktop, edit > undo), and free() of one channel of an x-y plot or an RGB
// composite leaves the other channels, where the desktop's "free data" closes the window as
// its cross does.

#include "tests/tools/lifetime_fixture.h"

#include "core/window_space.h"
#include "resources/command_ids.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_base.h"

#include <cstring>
#include <string>
#include <vector>

namespace qv::test {
namespace {

using RecycleBin = LifetimeProgram;

// The elements of an r4 array, or nothing when there is no such array.
std::vector<float> valuesOf(const char* name)
{
    const COstData* a = globalDataSpace().FindData(name);
    if (!a || a->GetType() != kTypeR4 || !a->GetBuffer())
        return {};
    std::vector<float> v(a->GetCount());
    std::memcpy(v.data(), a->GetBuffer(), v.size() * sizeof(float));
    return v;
}

TEST_F(RecycleBin, BothClosedArraysComeBackByTheHelpsSteps)
{
    // A 1-D plot closed by its frame's close box, then a 2-D image by its cross.
    const Shown plot = show(WindowKind::k1d, "first");
    const Shown image = show(WindowKind::k2d, "second");
    ASSERT_TRUE(plot.frame && image.frame);
    const std::vector<float> first = valuesOf("first"), second = valuesOf("second");
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first.size(), second.size());
    makeGo(plot, Going::kFrameClose, 0);
    makeGo(image, Going::kDeleteAndClose, 0);
    ASSERT_EQ(globalDataSpace().FindData("first"), nullptr);
    ASSERT_EQ(globalDataSpace().FindData("second"), nullptr);

    // The bin shows the array closed last; its undo text names that array too, though its undo
    // holds the one closed before.
    COstData* bin = globalDataSpace().FindData("recycle_bin");
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(valuesOf("recycle_bin"), second);
    EXPECT_STREQ(bin->GetUndoText(), "undo second");
    EXPECT_TRUE(bin->HasUndo());

    // 1. The last closed array: copied out of the bin from the equation bar.
    type("second=recycle_bin");
    EXPECT_EQ(valuesOf("second"), second);
    EXPECT_TRUE(bin->HasUndo()) << "the copy leaves the bin as it was";
    // 2. The one before: recycle_bin chosen on the data desktop, edit > undo, copied out.
    desktopSelect("recycle_bin");
    ASSERT_TRUE(command(nullptr, CmdEditUndo));
    EXPECT_EQ(valuesOf("recycle_bin"), first);
    type("first=recycle_bin");
    EXPECT_EQ(valuesOf("first"), first);
    EXPECT_EQ(valuesOf("second"), second) << "the undo released only the bin's copy";
    closeEverything();
}

// Closing a window of the bin itself with its cross deletes the bin.
TEST_F(RecycleBin, AWindowOfTheBinClosedWithItsCrossDeletesIt)
{
    const Shown image = show(WindowKind::k2d, "kept");
    makeGo(image, Going::kDeleteAndClose, 0);
    ASSERT_NE(globalDataSpace().FindData("recycle_bin"), nullptr);
    desktopCommand("recycle_bin", 25187); // open 2d
    const COstData* array = globalDataSpace().FindData("recycle_bin");
    Shown bin;
    bin.names = { "recycle_bin" };
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i)
        if (WindowItem* item = windows.GetData(i))
            if (auto* view = dynamic_cast<CViewBase*>(item->view); view && view->m_data[0] == array)
                bin.frame = view->Frame();
    ASSERT_TRUE(bin.frame) << "a 2-D window of the bin";
    makeGo(bin, Going::kDeleteAndClose, 0);
    EXPECT_EQ(globalDataSpace().FindData("recycle_bin"), nullptr);
    closeEverything();
}

// free() closes the window keeping its other arrays; the desktop's "free data" closes it as
// its cross does, which deletes every array it shows. Neither touches the bin.
TEST_F(RecycleBin, FreeOfOneChannelAndTheDesktopsFreeData)
{
    for (WindowKind kind : { WindowKind::kXy, WindowKind::kRgb })
        for (Going going : { Going::kFree, Going::kDesktopDelete }) {
            SCOPED_TRACE(std::string(KindName(kind)) + ", " + GoingName(going));
            const Shown shown = show(kind, "c" + std::to_string(++serial));
            ASSERT_TRUE(shown.frame);
            makeGo(shown, going, 0);
            EXPECT_EQ(viewOf(shown), nullptr) << "the window has closed";
            EXPECT_EQ(globalDataSpace().FindData(shown.names[0].c_str()), nullptr);
            for (std::size_t i = 1; i < shown.names.size(); ++i)
                EXPECT_EQ(globalDataSpace().FindData(shown.names[i].c_str()) != nullptr,
                    going == Going::kFree)
                    << shown.names[i];
            EXPECT_EQ(globalDataSpace().FindData("recycle_bin"), nullptr);
            closeEverything();
        }
}

} // namespace
} // namespace qv::test
