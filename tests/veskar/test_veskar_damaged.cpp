// Version 7.3 files the library wrote, damaged afterwards (damaged_7_3.h), through the nine
// exports: a damaged variable is refused under its name before HDF5 reads its data, left out
// of the count, and the variables around it are read as written; a cut file or a damaged
// superblock is refused whole, with nothing read.

#include "tests/support/peer.h"
#include "tests/veskar/damaged_7_3.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv::test {
namespace {

class Damaged7_3 : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override { ASSERT_EQ(api.Init(), 0); }
    void TearDown() override { EXPECT_EQ(api.Free(), 0); }

    const VeskarApi& api = veskar();
    TempDir dir;
};

TEST_P(Damaged7_3, IsRefusedByNameOrWholeAndTheOthersRead)
{
    const Damage& d = GetParam();
    const auto path = dir / "damaged.mat";
    ASSERT_TRUE(writeDamagedFile(path, d));
    const auto& specs = damageFixtureSpecs();

    auto count = countRecord(path.string());
    auto open = openRecord(false, "", path.string());
    if (!d.variable) {
        EXPECT_EQ(api.CountArrays(&count), 1);
        EXPECT_EQ(count.error, 1);
        EXPECT_STREQ(count.message, "Error opening file");
        EXPECT_EQ(api.MatlabOpenFile(&open), 1);
        EXPECT_EQ(open.error, 1);
        EXPECT_STREQ(open.message, "Error opening file: ");
        EXPECT_EQ(api.MatlabCloseFile(), 0);
        return;
    }

    ASSERT_EQ(api.CountArrays(&count), 0) << count.message;
    EXPECT_EQ(count.variableCount, 5);
    EXPECT_EQ(count.usableCount, 4);
    int64_t bytes = 0;
    for (const ArraySpec& s : specs)
        if (s.name != d.variable)
            bytes += int64_t(s.elements() * classBytes(s.classId) * (s.complex ? 2 : 1));
    EXPECT_EQ(count.usableBytes, bytes);

    ASSERT_EQ(api.MatlabOpenFile(&open), 0) << open.message;
    ASSERT_EQ(open.variableCount, 5);
    for (const ArraySpec& spec : specs) {
        SCOPED_TRACE(spec.name);
        MatArrayRecord r;
        std::memset(&r, 0, sizeof r);
        const int read = api.ReadNextArrays(&r);
        if (spec.name == d.variable) {
            EXPECT_EQ(read, 1);
            EXPECT_EQ(std::string(r.name), spec.name);
            const std::string message = r.message;
            const std::string head = "Error reading array " + spec.name + ": ";
            EXPECT_EQ(message.rfind(head + (d.reason ? d.reason : ""), 0), 0u) << message;
            EXPECT_EQ(r.realData, nullptr);
        } else {
            ASSERT_EQ(read, 0) << r.message;
            EXPECT_TRUE(matches(r, spec));
        }
        EXPECT_EQ(api.CloseArray(), 0);
    }
    EXPECT_EQ(api.MatlabCloseFile(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Damaged7_3, ::testing::ValuesIn(inProcessDamages()), CaseNamer());

// The library's own reading of version 7.3 files over files whose list of variables spans
// several nodes of the root group (an empty variable among them) and whose chunks several
// nodes of their chunk index; they are the seeds of the reader's fuzzing.
TEST(Mat73Files, ManyVariablesAndManyChunksReadBackAsWritten)
{
    ASSERT_EQ(veskar().Init(), 0);
    TempDir dir;
    for (const auto& [specs, name] :
        { std::pair { &manyVariablesSpecs(), "seed-7-3--many-variables.mat" },
            std::pair { &manyChunksSpecs(), "seed-7-3--many-chunks.mat" } }) {
        SCOPED_TRACE(name);
        const auto path = dir / name;
        ASSERT_TRUE(writeSeed(path, *specs, name));
        EXPECT_TRUE(readBack(path, *specs));
    }
    const auto path = dir / "fixture.mat";
    ASSERT_TRUE(writeSeed(path, damageFixtureSpecs(), "seed-7-3--five-variables.mat"));
    EXPECT_TRUE(readBack(path, damageFixtureSpecs()));
    EXPECT_EQ(veskar().Free(), 0);
}

} // namespace
} // namespace qv::test
