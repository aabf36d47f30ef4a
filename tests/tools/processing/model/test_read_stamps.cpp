// What a tool's kept result read, by change stamps: the result stands while every array it
// read holds the state noted, and falls with new values of the same type and sizes, a write
// in place, an undo, new sizes, a freed array (also when a later array takes its place and
// name), or an array that appeared where none was.

#include "tools/processing/model/read_stamps.h"

#include "core/data_space.h"
#include "core/ost_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qv::test {
namespace {

TEST(ReadStamps, StandsOnlyWhileWhatItReadIsUnchanged)
{
    struct Case {
        const char* what;
        // Changes what the result read (the input "in" of 4 x 3 r4 and its magnitude "mag");
        // true when the result still stands after it.
        std::function<void(CDataSpace&)> step;
        bool stands;
    } cases[] = {
        { "nothing changed", [](CDataSpace&) {}, true },
        { "read only",
            [](CDataSpace& s) {
                const COstData* a = s.FindData("in");
                (void)a->GetBuffer();
                (void)a->GetRes(0);
            },
            true },
        { "marks cleared after a redraw", [](CDataSpace& s) { s.FindData("in")->ClearChangeFlags(); },
            true },
        { "new values, same type and sizes",
            [](CDataSpace& s) {
                COstData fresh;
                fresh.SetTypeRes(kTypeR4, 4, 3, 1, 1, 1, 1);
                ASSERT_TRUE(fresh.Allocate());
                s.FindData("in")->NewUndo("equation", &fresh);
            },
            false },
        { "one element written in place",
            [](CDataSpace& s) {
                COstData* a = s.FindData("in");
                static_cast<float*>(a->GetBuffer())[5] = 2.0f;
                a->SetModified(1);
            },
            false },
        { "new sizes", [](CDataSpace& s) { s.FindData("in")->SetSizesChanged(1); }, false },
        { "the magnitude changed", [](CDataSpace& s) { s.FindData("mag")->SetModified(1); }, false },
        { "freed, and a new array under its name",
            [](CDataSpace& s) {
                s.DelData("in");
                s.NewData(kTypeR4, 4, 3, 1, 1, 1, 1, "in");
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataSpace space;
        COstData* in = space.NewData(kTypeR4, 4, 3, 1, 1, 1, 1, "in");
        COstData* mag = space.NewData(kTypeR4, 4, 3, 1, 1, 1, 1, "mag");
        ASSERT_NE(in, nullptr);
        ASSERT_NE(mag, nullptr);
        proc::ReadStamps read;
        EXPECT_FALSE(read.Current({ in, mag })) << "nothing noted yet";
        read.Note({ in, mag });
        c.step(space);
        EXPECT_EQ(read.Current({ space.FindData("in"), space.FindData("mag") }), c.stands);
    }
}

TEST(ReadStamps, NoneNotedAndNoneNowMatchOnlyEachOther)
{
    CDataSpace space;
    proc::ReadStamps read;
    read.Note({ nullptr });
    EXPECT_TRUE(read.Current({ nullptr }));
    const COstData* mag = space.NewData(kTypeR4, 2, 2, 1, 1, 1, 1, "mag");
    EXPECT_FALSE(read.Current({ mag })) << "an array where none was read";
    EXPECT_FALSE(read.Current({ nullptr, nullptr })) << "another list of arrays";
    read.Note({ mag });
    EXPECT_FALSE(read.Current({ nullptr })) << "an array read that is gone";
    read.Clear();
    EXPECT_FALSE(read.Current({ mag }));
}

} // namespace
} // namespace qv::test
