// The lines tool's plain rules: locked and unlocked property writes, paste, index steps and
// deleting a data row with its line record.

#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "tests/support/recording_host.h"
#include "tools/display/model/lines_model.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qv::display;

namespace {

std::unique_ptr<CLook> lookWith(int n)
{
    auto made = std::make_unique<CLook>(CMdiView::kKind1d);
    CLook& look = *made;
    look.lines.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        look.lines[static_cast<std::size_t>(i)].thick = 10 + i;
        look.lines[static_cast<std::size_t>(i)].color = 0x100u * static_cast<unsigned>(i + 1);
    }
    return made;
}

} // namespace

TEST(LinesModel, LockedWritesEveryLineUnlockedOnlyAnExistingCurrentOne)
{
    auto look4 = lookWith(4);
    CLook& look = *look4;
    LineWorking w;
    w.position = 0.5f;
    // For the overlay a locked write does not give each line the same value: line i gets i times
    // the position, which spreads the lines evenly. OverlayStep then reads the spacing back from
    // the records.
    ApplyLineProperty(look, LineProperty::Overlay, w, true, 0);
    const float want[4] = { 0.0f, 0.5f, 1.0f, 1.5f };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(look.lines[static_cast<std::size_t>(i)].overlay, want[i]);
    EXPECT_EQ(OverlayStep(look), 0.5f);

    w.thick = 7;
    // Unlocked, only record 2 changes; its neighbours keep the 11 and 13 given by lookWith.
    ApplyLineProperty(look, LineProperty::Thick, w, false, 2);
    EXPECT_EQ(look.lines[2].thick, 7);
    EXPECT_EQ(look.lines[1].thick, 11);
    EXPECT_EQ(look.lines[3].thick, 13);
    // A typed index past the records changes nothing.
    w.thick = 99;
    // With four records, 4 is the first index that has none, so this is the boundary of the check.
    ApplyLineProperty(look, LineProperty::Thick, w, false, 4);
    for (const CLookLine& l : look.lines)
        EXPECT_NE(l.thick, 99);
    w.symbol = 3;
    // Other locked properties are copied as they are, without the multiplication used for the
    // overlay.
    ApplyLineProperty(look, LineProperty::Symbol, w, true, 0);
    for (const CLookLine& l : look.lines)
        EXPECT_EQ(l.symbol, 3);
}

TEST(LinesModel, PasteReplacesTheCommonRecordsAndDropsDanglingErrorBars)
{
    auto fromLook = lookWith(5);
    CLook& from = *fromLook;
    for (int i = 0; i < 5; ++i)
        from.lines[static_cast<std::size_t>(i)].errY = i == 0 ? 3 : i == 1 ? 4 : i == 2 ? 1 : -1;
    auto intoLook = lookWith(3);
    CLook& into = *intoLook;
    into.lines[0].thick = 50;
    // The result is the number of records copied, the smaller of 5 and 3. The target keeps its
    // length, since its records belong to its own data rows.
    EXPECT_EQ(PasteLines(into, from.lines), 3u);
    ASSERT_EQ(into.lines.size(), 3u);
    EXPECT_EQ(into.lines[0].thick, 10);
    EXPECT_EQ(into.lines[0].errY, -1);
    EXPECT_EQ(into.lines[1].errY, -1);
    EXPECT_EQ(into.lines[2].errY, 1);
    EXPECT_EQ(into.lines[2].color, 0x300u);
    EXPECT_EQ(LinesCopiedText(5), "5 lines copied");
}

TEST(LinesModel, IndexStepsWrapBothWays)
{
    struct Case {
        std::uint64_t current;
        int delta;
        std::uint64_t count, want;
    };
    // A positive step lowers the index, so 0 goes to 3 of 4 and 3 with a negative step goes to 0.
    // An index past the end, 9 of 4, lands on the last line, and a count of 0 yields 0 without a
    // division by it.
    const Case cases[] = { { 0, 1, 4, 3 }, { 3, -1, 4, 0 }, { 1, -1, 4, 2 }, { 2, 1, 4, 1 },
        { 0, -1, 1, 0 }, { 9, 1, 4, 3 }, { 5, -1, 0, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(StepLineIndex(c.current, c.delta, c.count), c.want)
            << c.current << " " << c.delta << " " << c.count;
}

TEST(LinesModel, DeletingARowKeepsTheOtherRowsOfEveryPlaneAndOneUndoRestores)
{
    qv::test::RecordingHostScope rec;
    // 5 x 4 x 3 floats: value = 100 z + 10 y + x.
    struct Case {
        // kept[y] is the old index of the row that must stand at y after the deletion.
        std::uint64_t row;
        std::uint64_t kept[3];
    };
    const Case cases[] = { { 1, { 0, 2, 3 } }, { 3, { 0, 1, 2 } }, { 0, { 1, 2, 3 } } };
    for (const Case& c : cases) {
        COstData a;
        a.SetTypeRes(8, 5, 4, 3, 1, 1, 1);
        ASSERT_TRUE(a.Allocate());
        auto* p = static_cast<float*>(a.GetBuffer());
        for (std::uint64_t z = 0; z < 3; ++z)
            for (std::uint64_t y = 0; y < 4; ++y)
                for (std::uint64_t x = 0; x < 5; ++x)
                    p[(z * 4 + y) * 5 + x] = float(100 * z + 10 * y + x);
        auto look4 = lookWith(4);
    CLook& look = *look4;
        // The row has to leave each of the three planes, so later planes move down in the buffer
        // as well: a plane then takes 3 x 5 elements instead of 4 x 5.
        ASSERT_TRUE(DeleteLineRow(a, look, c.row));
        ASSERT_EQ(a.GetRes(1), 3u);
        ASSERT_EQ(a.GetRes(2), 3u);
        const auto* q = static_cast<const float*>(a.GetBuffer());
        // After deleting row 1, element 22 is plane 1, row 1, x 2. It comes from old row 2 and
        // must read 122.
        for (std::uint64_t z = 0; z < 3; ++z)
            for (std::uint64_t y = 0; y < 3; ++y)
                for (std::uint64_t x = 0; x < 5; ++x)
                    ASSERT_EQ(q[(z * 3 + y) * 5 + x], float(100 * z + 10 * c.kept[y] + x))
                        << c.row << " " << z << " " << y << " " << x;
        ASSERT_EQ(look.lines.size(), 3u);
        // The line records must follow their rows, or the remaining lines would take on another
        // line's look. Deleting row 1 leaves thicknesses 10, 12 and 13.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(look.lines[i].thick, 10 + int(c.kept[i]));
        EXPECT_STREQ(a.GetUndoText(), "undo delete line");
        a.Undo();
        ASSERT_EQ(a.GetRes(1), 4u);
        // Element 49 is plane 2, row 1, x 4. In the first case that row had been deleted, so its
        // contents must come back and not just the size.
        EXPECT_EQ(static_cast<const float*>(a.GetBuffer())[(2 * 4 + 1) * 5 + 4], 214.0f);
    }
    COstData one;
    one.SetTypeRes(8, 5, 1, 2, 1, 1, 1);
    ASSERT_TRUE(one.Allocate());
    auto lookOne = lookWith(1);
    CLook& look = *lookOne;
    // The last row cannot be deleted, however many planes there are, and a refused call must not
    // remove the line record either.
    EXPECT_FALSE(DeleteLineRow(one, look, 0));
    EXPECT_EQ(look.lines.size(), 1u);
}
