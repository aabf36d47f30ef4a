// The record of what a kept page step read and made: which changes of those arrays ask for
// the step again, and which do not.

#include "inversion/model/step_record.h"

#include "core/data_space.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace qv::test {
namespace {

// Checks when a finished step record still counts as current. The fixture holds a data space with
// small float arrays of predictable values. For each case the test builds the arrays afresh,
// records one input, one absent input and one product, finishes the record, applies a single
// change to the space, then asks the record again.
class StepRecordTest : public ::testing::Test {
public:
    COstData* add(const char* name, float first)
    {
        // 4 x 3 x 1 x 2 gives 24 elements, so first = 10 fills 10 to 33. Two arrays added with the
        // same first value are equal element by element.
        COstData* a = space.NewData(kTypeR4, 4, 3, 1, 2, 1, 1, name);
        auto* v = static_cast<float*>(a->GetBuffer());
        for (uint64_t i = 0; i < a->GetCount(); ++i)
            v[i] = first + float(i);
        return a;
    }
    static float* values(COstData* a) { return static_cast<float*>(a->GetBuffer()); }

    RecordingHostScope recording;
    CDataSpace space;
};

TEST_F(StepRecordTest, OnlyAChangeOfWhatTheStepReadOrMadeAsksForItAgain)
{
    struct Case {
        const char* what;
        std::function<void(StepRecordTest&)> change;
        // What Current must return for the product "out" once the change is applied.
        bool current;
    };
    const Case cases[] = {
        { "nothing", [](StepRecordTest&) {}, true },
        { "an element of the input written in place",
            [](StepRecordTest& t) {
                COstData* a = t.space.FindData("phase");
                // Element 5 held 5, so the value really differs.
                values(a)[5] = -1;
                a->SetModified(1);
            },
            false },
        { "the input written again with the same values",
            [](StepRecordTest& t) {
                COstData* a = t.space.FindData("phase");
                COstData fresh;
                fresh.CopyTypeRes(*a);
                fresh.Allocate();
                std::memcpy(fresh.GetBuffer(), a->GetBuffer(), a->GetBytes());
                // The bytes are equal to the old ones: being written again is not by itself a
                // change.
                a->NewUndo("equation", &fresh);
            },
            true },
        { "the input reshaped, same elements",
            [](StepRecordTest& t) { t.space.FindData("phase")->SetRes(4, 3, 2, 1, 1, 1); }, false },
        { "another array under the input's name",
            [](StepRecordTest& t) {
                // Renaming frees the name, so that a lookup of "phase" finds the new array, whose
                // values run from 1 instead of 0.
                t.space.FindData("phase")->SetName("old");
                t.add("phase", 1);
            },
            false },
        // What the step read is the same: nothing to do again.
        { "another array of the same values under the input's name",
            [](StepRecordTest& t) {
                t.space.FindData("phase")->SetName("old");
                t.add("phase", 0);
            },
            true },
        { "the input deleted",
            [](StepRecordTest& t) { t.space.DelData(t.space.FindData("phase")); }, false },
        { "the product changed by the user",
            [](StepRecordTest& t) {
                COstData* a = t.space.FindData("out");
                values(a)[0] = 7;
                a->SetModified(1);
            },
            false },
        { "the product deleted",
            [](StepRecordTest& t) { t.space.DelData(t.space.FindData("out")); }, false },
        { "an array appears where none was read",
            [](StepRecordTest& t) { t.add("mask", 1); }, false },
        { "an unrelated array changed",
            [](StepRecordTest& t) {
                COstData* a = t.space.FindData("other");
                values(a)[0] = 3;
                a->SetModified(1);
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The space outlives each case, so whatever the last one left must go, including the
        // renamed "old" and the added "mask". The inner loop repeats because a name may be held by
        // more than one array.
        for (const char* name : { "phase", "out", "other", "old", "mask" })
            while (COstData* a = space.FindData(name))
                space.DelData(a);
        COstData* phase = add("phase", 0);
        add("other", 0);
        StepRecord record;
        // A record that was never started is not current, even with no product asked for.
        EXPECT_FALSE(record.Current(space, {}));
        record.Start();
        record.Note("phase", phase);
        // A null array notes that the step looked for "mask" and found none; the case that adds
        // one later relies on this.
        record.Note("mask", nullptr);
        COstData* out = add("out", 10);
        record.NoteProduct(*out);
        EXPECT_FALSE(record.Current(space, { "out" })) << "unfinished";
        record.Finish();
        // Asserted before the change: otherwise a false answer afterwards would prove nothing
        // about it.
        ASSERT_TRUE(record.Current(space, { "out" }));
        // A product asked for under a name the step did not make.
        EXPECT_FALSE(record.Current(space, { "out", "other" }));
        c.change(*this);
        EXPECT_EQ(record.Current(space, { "out" }), c.current);
    }
}

} // namespace
} // namespace qv::test
