// The pipe tool's plain part: records with z and t put in, the connect status, appending as
// rows or columns with type conversion and undo, and the read-only preferences keys.

#include "tools/processing/model/pipe_model.h"

#include "core/option_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace qv::proc;

namespace {

// An index in `on` must be below kPipeColumns, since operator[] doesn't check it. The braces zero
// the array first, so a column that isn't listed counts as not selected.
std::array<int, kPipeColumns> Columns(std::initializer_list<int> on)
{
    std::array<int, kPipeColumns> c {};
    for (int j : on)
        c[std::size_t(j)] = 1;
    return c;
}

// Only meaningful for an array of type kTypeN4, because the buffer is cast without a look at the
// type. The values are copied out, so the vector stays usable after a later append or undo changes
// the array.
std::vector<std::uint32_t> N4(const COstData& a)
{
    const auto* p = static_cast<const std::uint32_t*>(a.GetBuffer());
    return std::vector<std::uint32_t>(p, p + a.GetCount());
}

} // namespace

TEST(PipeModes, ColumnCountsAndRecords)
{
    // Each position is a measurement index, and the number is how many labels, and so how many
    // columns, that mode offers.
    const int counts1[] = { 5, 5, 6, 7, 5, 6 };
    const int counts2[] = { 5, 6, 8, 8, 5, 5, 7, 9, 4, 6, 3, 5 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(int(PipeModeOf(1, i)->labels.size()), counts1[i]) << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(int(PipeModeOf(2, i)->labels.size()), counts2[i]) << i;
    // One past the last of the six modes of kind 1, and one before the first of kind 2: both must
    // give null rather than a neighbour's mode.
    EXPECT_EQ(PipeModeOf(1, 6), nullptr);
    EXPECT_EQ(PipeModeOf(2, -1), nullptr);

    struct Case {
        const char* writer;
        std::vector<double> values;
        std::vector<float> record;
    };
    // With z = 7 and t = 2 the place where they land shows in the record: after the line number in
    // Pipe1dMeanSdLine, at the front in Pipe2dMeanSdSlice, and nowhere in Pipe2dMeanSdVolume,
    // whose record equals its values.
    const Case cases[] = {
        { "Pipe2dPoints", { 3, 4, 9 }, { 3, 4, 7, 2, 9 } },
        { "Pipe1dMeanSdLine", { 1, 5, 6, 8, 10 }, { 1, 7, 2, 5, 6, 8, 10 } },
        { "Pipe2dMeanSdSlice", { 5, 6, 8, 10 }, { 7, 2, 5, 6, 8, 10 } },
        { "Pipe2dMeanSdVolume", { 5, 6, 8, 10 }, { 5, 6, 8, 10 } },
        { "Pipe2dAngles", { 1, 2, 3, 4, 5, 6, 45 }, { 1, 2, 3, 4, 5, 6, 7, 2, 45 } },
    };
    for (const Case& c : cases) {
        int kind = 0, index = 0;
        // An assertion that stops the test, since the mode found here is dereferenced in the next
        // statement.
        ASSERT_TRUE(FindPipeWriter(c.writer, kind, index)) << c.writer;
        EXPECT_EQ(PipeRecord(*PipeModeOf(kind, index), c.values.data(), int(c.values.size()), 7, 2),
            c.record)
            << c.writer;
    }
    int kind = 0, index = 0;
    EXPECT_FALSE(FindPipeWriter("Pipe3dPoints", kind, index));
}

TEST(PipeStatusText, ConnectHintsAndCompatibility)
{
    PipeState s;
    s.columns = Columns({ 0, 1, 4 });
    // Input and columns are in order here, so the empty output name alone decides the text.
    EXPECT_EQ(ComputePipeStatus(s, 2, 0, true, true, nullptr).text, "specify output");
    s.outputName = "table";
    struct Case {
        int kind, measure;
        const char* text;
    };
    const Case hints[] = {
        { 1, 1, "pipe is connected. f8 to pipe" },
        { 2, 7, "pipe is connected. f8 to pipe" },
        { 1, 3, "pipe is connected. perform mean/std to pipe" },
        { 2, 8, "pipe is connected. perform mean/std to pipe" },
        { 1, 4, "pipe is connected. perform min/max to pipe" },
        { 2, 11, "pipe is connected. perform min/max to pipe" },
    };
    for (const Case& c : hints) {
        const PipeStatus st = ComputePipeStatus(s, c.kind, c.measure, true, true, nullptr);
        EXPECT_EQ(st.text, c.text) << c.kind << ' ' << c.measure;
        EXPECT_EQ(st.live, 1);
    }
    // Not connected, no input, or no column among the measurement's: not live.
    EXPECT_EQ(ComputePipeStatus(s, 2, 0, true, false, nullptr).live, 0);
    // Connecting must stay possible while not connected; only a lack of input or of usable columns
    // disables it.
    EXPECT_TRUE(ComputePipeStatus(s, 2, 0, true, false, nullptr).connectEnabled);
    EXPECT_FALSE(ComputePipeStatus(s, 2, 0, false, true, nullptr).connectEnabled);
    // Mode 0 of kind 2 has five columns, 0 to 4, so a selected column 9 counts as none selected.
    s.columns = Columns({ 9 });
    EXPECT_FALSE(ComputePipeStatus(s, 2, 0, true, true, nullptr).connectEnabled);

    COstData out;
    // 3 along x and 2 along y. In the default layout the selected columns must number 3, so { 0,
    // 1, 4 } fits and the four columns of the next selection don't.
    out.SetTypeRes(qv::kTypeN4, 3, 2, 1, 1, 1, 1);
    out.AllocateOrThrow();
    s.columns = Columns({ 0, 1, 4 });
    EXPECT_EQ(ComputePipeStatus(s, 2, 0, true, true, &out).live, 1);
    s.columns = Columns({ 0, 1, 2, 4 });
    EXPECT_EQ(ComputePipeStatus(s, 2, 0, true, true, &out).text,
        "output data not compatible with # of values to pipe");
    // The same 3 x 2 output now has to match its y size, so two selected columns fit.
    s.layout = 1; // rows: the record runs along y
    s.columns = Columns({ 0, 1 });
    EXPECT_EQ(ComputePipeStatus(s, 2, 0, true, true, &out).live, 1);
}

TEST(PipeAppendRecords, ColumnsRowsTypesAndUndo)
{
    const float record[5] = { 3, 4, 7, 2, 9.75f };
    const auto cols = Columns({ 0, 1, 4 });
    COstData table;
    table.SetType(qv::kTypeN4);
    // The table has a type but no sizes yet, so the first append gives it its shape: three
    // selected values along x, one row.
    PipeAppend(table, 0, cols, record, 5);
    ASSERT_EQ(table.GetRes(0), 3u);
    ASSERT_EQ(table.GetRes(1), 1u);
    const float second[5] = { 5, 6, 7, 2, 1 };
    PipeAppend(table, 0, cols, second, 5);
    ASSERT_EQ(table.GetRes(1), 2u);
    EXPECT_EQ(table.GetType(), qv::kTypeN4);
    // Three values to a row, so index 3 is the second record's first value and index 5 its last,
    // taken from record column 4.
    const std::vector<std::uint32_t> got = N4(table);
    EXPECT_EQ(got[0], 3u);
    EXPECT_EQ(got[1], 4u);
    EXPECT_EQ(got[3], 5u);
    EXPECT_EQ(got[5], 1u);
    const float third[5] = { 8, 8, 7, 2, 8 };
    PipeAppend(table, 0, cols, third, 5);
    EXPECT_EQ(table.GetRes(1), 3u);
    table.Undo(); // each record is its own step
    EXPECT_EQ(table.GetRes(1), 2u);
    // The second record must survive the undo of the third.
    EXPECT_EQ(N4(table)[3], 5u);

    COstData rows;
    rows.SetType(qv::kTypeR4);
    // In this layout a record's values run along y, and each further record widens the array by
    // one in x.
    PipeAppend(rows, 1, cols, record, 5);
    ASSERT_EQ(rows.GetRes(0), 1u);
    ASSERT_EQ(rows.GetRes(1), 3u);
    PipeAppend(rows, 1, cols, second, 5);
    ASSERT_EQ(rows.GetRes(0), 2u);
    const float* r = static_cast<const float*>(rows.GetBuffer());
    // x runs fastest in memory, so the two records lie interleaved: 3 and 5 are the first value of
    // each. The r4 output keeps 9.75 as it is.
    const std::vector<float> want { 3, 5, 4, 6, 9.75f, 1 };
    EXPECT_EQ(std::vector<float>(r, r + 6), want);

    // No selected column, or an output with z planes: nothing.
    COstData planes;
    // The x size equals the number of selected columns, so only the two z planes can be the reason
    // for refusing it.
    planes.SetTypeRes(qv::kTypeR4, 3, 1, 2, 1, 1, 1);
    planes.AllocateOrThrow();
    PipeAppend(planes, 0, cols, record, 5);
    EXPECT_FALSE(planes.HasUndo());
    // Column 7 lies beyond the five values of the record, so nothing is picked and x stays at 2.
    PipeAppend(rows, 1, Columns({ 7 }), record, 5);
    EXPECT_EQ(rows.GetRes(0), 2u);
}

TEST(PipeOptions, KeysOutsideTheirTablesAreIgnored)
{
    struct Case {
        const char* text;
        int mode1d, mode2d, layout;
    };
    // 5 and 11 are the last valid modes and 1 the last layout. One step beyond either end leaves
    // the field at its initial 0, and the order of the keys doesn't matter.
    const Case cases[] = {
        { "pipe_1d= 5 pipe_2d= 11 pipe_rowcol= 1", 5, 11, 1 },
        { "pipe_1d= 6 pipe_2d= -1 pipe_rowcol= 2", 0, 0, 0 },
        { "pipe_2d= 12 pipe_1d= 3", 3, 0, 0 },
    };
    for (const Case& c : cases) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        // The stream was just written, so it must be repositioned before the reader can read from
        // it.
        std::rewind(f);
        OptionReader reader(f, 1);
        // A fresh state per case, so that a value read in one case can't hide an ignored key in
        // the next.
        PipeState s;
        while (reader.NextToken(0))
            ScanfPipeOption(reader, s);
        std::fclose(f);
        EXPECT_EQ(s.mode1d, c.mode1d) << c.text;
        EXPECT_EQ(s.mode2d, c.mode2d) << c.text;
        EXPECT_EQ(s.layout, c.layout) << c.text;
    }
}
