// The new-display model: the owners' preference blocks, the page labels, the slice checks,
// the mapping of source lines and planes into new arrays and the all-or-nothing creation.

#include "tools/display/model/newdisp_options.h"
#include "tools/display/model/slice_model.h"

#include "core/data_space.h"
#include "core/option_reader.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace qv::display;
using qv::test::runPython;
using qv::test::TempDir;

namespace {

// Runs a print function that wants a FILE and returns what it wrote as a string.
template <class F>
std::string compose(F print)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    print(f);
    // The stream has to be closed before the buffer is read: open_memstream guarantees the pointer
    // and the size only after a flush or a close. The buffer then belongs to the caller, who must
    // free it.
    std::fclose(f);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Offers every token of the text to the scanner, as the preferences reader does.
template <class F>
void scanText(const std::string& text, F scan)
{
    // fmemopen takes a non-const pointer, but mode "r" only reads from it. The stream uses the
    // bytes of the string itself, so the text must outlive the reader.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(f, nullptr);
    OptionReader reader(f, 1);
    // The loop has no exit of its own. The reader throws an int when the text runs out, and
    // catching it here lets the stream still be closed.
    try {
        for (;;) {
            reader.NextToken(1);
            scan(reader);
        }
    } catch (int) {
    }
    std::fclose(f);
}

} // namespace

TEST(NewDisplayOptions, FreshRecordsComposeTheirBlocksExactly)
{
    // The whole block is compared as one string, so key order, blanks and line ends count too.
    // Colours are written in hex without a prefix: ff00, not 65280.
    const CNew1d o1;
    EXPECT_EQ(compose([&](std::FILE* f) { PrintfNew1dOptions(f, o1); }),
        "\n// 1d plot options\n"
        "1d_nameformat= p%02d\n1d_roicolor= ff\n1d_ncolor= 1\n1d_thick= 1\n1d_symbol= 0\n"
        "1d_symsize= 2\n1d_linecolor= ff00\n1d_linecolor2= ffff00\n1d_axiscolor= ffffff\n"
        "1d_backcolor= 0\n1d_scroll_time(ms)= 100\n1d_plotsize(pixels)= 250 130\n"
        "1d_axis_top= 1\n1d_axis_bottom= 1\n1d_axis_left= 1\n1d_axis_right= 1\n"
        "1d_axis_top_text= 0\n1d_axis_bottom_text= 1\n1d_axis_left_text= 1\n"
        "1d_axis_right_text= 0\n1d_lines_overlayed= 1\n"
        "1d_axisfont= -12 0 0 0 400 0 0 0 0 3 2 1 34 arial\n");
    const CNew2d o2;
    EXPECT_EQ(compose([&](std::FILE* f) { PrintfNew2dOptions(f, o2); }),
        "\n// 2d plot options\n2d_nameformat= i%02d\n2d_iqmp= 2\n2d_palname= grey\n"
        "2d_roicolor= ff\n2d_scroll_time(ms)= 100\n2d_radians= 0\n2d_units= 0\n");
}

TEST(NewDisplayOptions, ReadingKeysRoundTripsAndKeepsFieldsBounded)
{
    // Every written key reads back; the axis flags land on their own sides.
    CNew1d a;
    // The keys are written in the order top, bottom, left, right, while the arrays keep right at 1
    // and top at 3. Clearing a single side shows up any mix-up of the two orders.
    a.axisOn[3] = 0; // top
    a.axisText[1] = 1; // right
    a.plotWidth = 321;
    a.linecolor2 = 0x123456;
    std::strcpy(a.axisfont.faceName, "courier");
    CNew1d b;
    // The target starts from the defaults, so only fields that were changed in the source prove
    // that their key was read.
    scanText(compose([&](std::FILE* f) { PrintfNew1dOptions(f, a); }),
        [&](OptionReader& r) { ScanfNew1dOption(r, b); });
    EXPECT_EQ(b.axisOn[3], 0);
    // This neighbour must keep its default of 1; a shifted index would have cleared it.
    EXPECT_EQ(b.axisOn[2], 1);
    EXPECT_EQ(b.axisText[1], 1);
    EXPECT_EQ(b.plotWidth, 321);
    EXPECT_EQ(b.linecolor2, 0x123456u);
    EXPECT_STREQ(b.axisfont.faceName, "courier");

    // The channel is read though never written; long texts are cut to their fields; sizes
    // and periods out of range keep the old values.
    const std::string longName(300, 'n');
    const std::string longFace(60, 'f');
    CNew1d c;
    scanText("1d_iqmp= 3\n1d_nameformat= " + longName + "\n1d_plotsize(pixels)= 0 50\n"
            "1d_scroll_time(ms)= -4\n1d_axisfont= -12 0 0 0 400 0 0 0 0 3 2 1 34 " + longFace + "\n",
        [&](OptionReader& r) { ScanfNew1dOption(r, c); });
    EXPECT_EQ(c.iqmp, 3);
    // 127 characters leave room for the terminating null in a field of 128. A 300-character name
    // must be cut, not refused and not written past the end.
    EXPECT_EQ(std::strlen(c.nameformat), 127u);
    // The pair is taken or refused as a whole: the width of 0 is invalid, so the valid height of
    // 50 is dropped with it and both stay at 250 and 130.
    EXPECT_EQ(c.plotWidth, 250);
    EXPECT_EQ(c.plotHeight, 130);
    EXPECT_EQ(c.scrollTime, 100);
    EXPECT_LE(std::strlen(c.axisfont.faceName), 31u);

    // The 2-D palette name is cut too; RGB and x-y keys are read only by their owners.
    CNew2d d;
    CNewRgb rgb;
    CNewXy xy;
    scanText("2d_palname= " + longName + "\n2d_scroll_time(ms)= 99999999\n"
            "g_iqmp= 3\nrgb_nameformat= %r_%b\nrgb_scroll_time(ms)= 250\nxy_iqmp_y= 1\n"
            "xy_linecolor= ff\nxy_nameformat= s%x\n1d_linecolor= 0\n",
        [&](OptionReader& r) {
            // A scanner returns true when it has taken the key, and the short circuit then keeps
            // the others from seeing it. The last key, 1d_linecolor, belongs to none of the three
            // and must not reach the x-y colour.
            if (!ScanfNew2dOption(r, d) && !ScanfNewRgbOption(r, rgb))
                ScanfNewXyOption(r, xy);
        });
    EXPECT_EQ(std::strlen(d.palname), 127u);
    // The period has an upper limit as well, so 99999999 leaves the old 100 in place.
    EXPECT_EQ(d.scrollTime, 100);
    // The key g_iqmp carries no rgb prefix, yet it belongs to the RGB block and sets only the
    // second of its channels; the first keeps 2.
    EXPECT_EQ(rgb.iqmp[1], 3);
    EXPECT_EQ(rgb.iqmp[0], 2);
    EXPECT_STREQ(rgb.nameformat, "%r_%b");
    EXPECT_EQ(rgb.scrollTime, 250);
    // The y channel has a key of its own, so setting it must leave the other channel at 2.
    EXPECT_EQ(xy.iqmpY, 1);
    EXPECT_EQ(xy.iqmp, 2);
    EXPECT_EQ(xy.linecolor, 0xffu);
    EXPECT_EQ(xy.axiscolor, qv::views::kWindowTextColor);
    EXPECT_EQ(xy.backcolor, qv::views::kWindowColor);
    EXPECT_STREQ(xy.nameformat, "s%x");
}

TEST(NewDisplayPages, PlotAlongGroupsLabelAndEnableTheRows)
{
    struct Case {
        const char* group;
        const char* labels[3];
        bool enabled[3];
    };
    // The rows are the axes missing from the group, in the order x, y, z, t. Rows that are left
    // over are blank and disabled: "zt" leaves x and y, and the third row goes unused.
    const Case cases[] = {
        { "x", { "y", "z", "t" }, { true, true, true } },
        { "y", { "x", "z", "t" }, { true, true, true } },
        { "xy", { "z", "t", "" }, { true, true, false } },
        { "yz", { "x", "t", "" }, { true, true, false } },
        { "zt", { "x", "y", "" }, { true, true, false } },
        { "yzt", { "x", "", "" }, { true, false, false } },
        { "xyzt", { "", "", "" }, { false, false, false } },
    };
    for (const Case& c : cases) {
        const RowLabels r = AxisLabels1d(c.group);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.labels[i], c.labels[i]) << c.group << " row " << i;
            EXPECT_EQ(r.enabled[i], c.enabled[i]) << c.group << " row " << i;
        }
    }
    // "yt": images y by t, rows x and z.
    const Orientation& yt = kOrientations[4];
    EXPECT_STREQ(yt.button, "yt");
    EXPECT_STREQ(yt.names[0], "y");
    EXPECT_STREQ(yt.names[1], "t");
    EXPECT_STREQ(yt.names[2], "x");
    EXPECT_STREQ(yt.names[3], "z");
}

namespace {

// Gives each test its own data space and the steps of the forms: ramp makes a source whose values
// reveal their position, page1d and page2d describe what the user chose, run checks, creates and
// fills the window arrays, and at reads the result back.
class SliceTest : public ::testing::Test {
protected:
    CDataSpace data;
    // Declared after the data space and therefore destroyed before it, so the global reference
    // never outlives the space it points to.
    qv::ScopedGlobalDataSpace global { data };

    void SetUp() override
    {
        data.InitReservedData();
        data.SetUniqueNames();
    }
    // An r4 array whose element (x, y, z, t) holds 1000 t + 100 z + 10 y + x plus an offset.
    COstData* ramp(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
        std::uint64_t nt = 1, float offset = 0, ElementType type = qv::kTypeR4)
    {
        COstData* a = data.NewData(type, nx, ny, nz, nt, 1, 1, name);
        for (std::uint64_t t = 0; t < nt; ++t)
            for (std::uint64_t z = 0; z < nz; ++z)
                for (std::uint64_t y = 0; y < ny; ++y)
                    for (std::uint64_t x = 0; x < nx; ++x) {
                        // The value spells out the position in decimal digits: x 2, y 1, z 3, t 0
                        // gives 312. The digits stay apart only while x, y and z are below 10.
                        const float v = offset + 1000.0f * t + 100.0f * z + 10.0f * y + x;
                        // A type other than r4 is written as 16-bit integers, so this helper
                        // serves just r4 and i2, and i2 values have to stay within 32767.
                        void* p = a->GetAddress(x, y, z, t, 0, 0);
                        if (type == qv::kTypeR4)
                            *static_cast<float*>(p) = v;
                        else
                            *static_cast<std::int16_t*>(p) = std::int16_t(v);
                    }
        return a;
    }
    // The sort entries are for the data, then for the three lists; 0 puts a choice on lines, 1 on
    // the z scroll and 2 on new plots. The lists belong to rows, not to fixed axes: with group "y"
    // the first one selects x, whatever its parameter is called.
    static SliceSelection page1d(int count, const char* group, const char* y, const char* z,
        const char* t, std::array<int, 4> sort)
    {
        SliceSelection s;
        s.count = count;
        const RowLabels r = AxisLabels1d(group);
        s.SetNames(group, r.labels[0].c_str(), r.labels[1].c_str(), r.labels[2].c_str());
        s.lists[0] = y;
        s.lists[1] = z;
        s.lists[2] = t;
        for (int i = 0; i < 4; ++i)
            s.sort[i] = sort[std::size_t(i)];
        return s;
    }
    // An image has two list rows, so there are three sort entries, the first again for the data.
    // Images have no lines, hence 0 means the z scroll here and 1 new plots, unlike the 1-D page.
    static SliceSelection page2d(int count, int orientation, const char* z, const char* t,
        std::array<int, 3> sort)
    {
        SliceSelection s;
        s.count = count;
        s.image = true;
        const Orientation& o = kOrientations[orientation];
        s.SetNames(o.names[0], o.names[1], o.names[2], o.names[3]);
        s.lists[0] = z;
        s.lists[1] = t;
        for (int i = 0; i < 3; ++i)
            s.sort[i] = sort[std::size_t(i)];
        return s;
    }
    // Checks, makes the window arrays like the forms do and fills them.
    std::vector<COstData*> run(const SliceSelection& s, const std::vector<const COstData*>& src)
    {
        SliceCounts c;
        const CheckOutcome out = CheckSlices(s, src, {}, true, c);
        EXPECT_TRUE(out.ok) << out.status;
        std::vector<NewArraySpec> specs;
        for (std::uint64_t w = 0; w < c.windows; ++w) {
            // Type and length are taken per window, because arrays sent to new plots may differ in
            // both.
            const COstData* a = SourceOfWindow(src, c, w);
            const AxisSpanLayout l = LayoutOf(*a, s, {});
            NewArraySpec spec;
            spec.name = std::to_string(w).insert(0, 1, 'w');
            spec.type = a->GetType();
            spec.x = PlotLength(l);
            // An image takes its height from the second image axis of the source, while a plot has
            // one row for each selected line.
            spec.y = s.image ? RowLength(l) : c.lines;
            spec.z = c.planes;
            specs.push_back(spec);
        }
        std::vector<COstData*> made;
        // The arrays must exist with their final sizes before FillSlices runs, and their order
        // must match the window numbers, since it fills them by position.
        EXPECT_TRUE(MakeArrays(data, specs, made));
        FillSlices(s, src, c, {}, made);
        return made;
    }
    static float at(const COstData* a, std::uint64_t x, std::uint64_t y, std::uint64_t z = 0)
    {
        // Reads the element as a float whatever the type of the array, so it is meant for r4
        // windows. The last three indices are fixed at 0.
        return *reinterpret_cast<const float*>(a->GetAddress(x, y, z, 0, 0, 0));
    }
};

} // namespace

TEST_F(SliceTest, ChecksCountDestinationsAndReportTheirTexts)
{
    // Against the first array, the second differs only in x (6 against 8) and the third only in y
    // (4 against 5), so each refusal below has a single cause.
    const COstData* a8 = ramp("a", 8, 5, 3);
    const COstData* b6 = ramp("b", 6, 5, 3);
    const COstData* c8 = ramp("c", 8, 4, 3);
    struct Case {
        const char* what;
        SliceSelection sel;
        std::vector<const COstData*> sources;
        bool ok;
        const char* status;
        std::uint64_t lines, planes, windows;
    };
    // Choices on the same destination multiply: 2 arrays with 3 rows make 6 lines, and the list
    // 0,1 on the scroll makes 2 planes. Sizes have to agree only among arrays that share a window,
    // which is why the same pair fails on lines and passes on new plots. An index must fit each
    // source, so row 4 fails on the array with 4 rows.
    const Case cases[] = {
        { "one row", page1d(1, "x", "0", "0", "0", { 0, 0, 0, 0 }), { a8 }, true, "", 1, 1, 1 },
        { "two plots", page1d(1, "x", "0-1", "0", "0", { 0, 2, 0, 0 }), { a8 }, true, "", 1, 1, 2 },
        { "four plots", page1d(1, "x", "0-3", "0", "0", { 0, 2, 0, 0 }), { a8 }, true, "", 1, 1, 4 },
        { "2 arrays x 3 rows, 2 planes", page1d(2, "x", "0-2", "0,1", "0", { 0, 0, 1, 0 }),
            { a8, c8 }, true, "", 6, 2, 1 },
        { "row 7 of 5", page1d(1, "x", "7", "0", "0", { 0, 0, 0, 0 }), { a8 }, false,
            "x/y/z/t lines out of range", 1, 1, 1 },
        { "rows 4 down to 2 and 0", page1d(1, "x", "4-2,0", "0", "0", { 0, 0, 0, 0 }), { a8 },
            true, "", 4, 1, 1 },
        { "rows 7 down to 3 of 5", page1d(1, "x", "7-3", "0", "0", { 0, 0, 0, 0 }), { a8 },
            false, "x/y/z/t lines out of range", 1, 1, 1 },
        { "malformed list", page1d(1, "x", "1;2", "0", "0", { 0, 0, 0, 0 }), { a8 }, false,
            "x/y/z/t lines out of range", 1, 1, 1 },
        { "row 4 fits the first array only", page1d(2, "x", "4", "0", "0", { 2, 0, 0, 0 }),
            { a8, c8 }, false, "x/y/z/t lines out of range", 1, 1, 1 },
        { "x sizes differ on lines", page1d(2, "x", "0", "0", "0", { 0, 0, 0, 0 }), { a8, b6 },
            false, "x resolutions incompatible", 1, 1, 1 },
        { "x sizes differ on new plots", page1d(2, "x", "0", "0", "0", { 2, 0, 0, 0 }),
            { a8, b6 }, true, "", 1, 1, 2 },
        { "missing array", page1d(2, "x", "0", "0", "0", { 2, 0, 0, 0 }), { a8, nullptr }, false,
            "data not found", 1, 1, 1 },
        { "xyzt ignores the lists", page1d(1, "xyzt", "9", "9", "9", { 0, 0, 0, 0 }), { a8 },
            true, "", 1, 1, 1 },
        { "2-D z scroll", page2d(1, 0, "0-2", "0", { 0, 0, 0 }), { a8 }, true, "", 1, 3, 1 },
        { "2-D out of range", page2d(1, 0, "3", "0", { 0, 0, 0 }), { a8 }, false,
            "x/y/z/t out of range", 1, 1, 1 },
        { "2-D planes 4 down to 0 of 3", page2d(1, 0, "4-0", "0", { 0, 0, 0 }), { a8 }, false,
            "x/y/z/t out of range", 1, 1, 1 },
        { "2-D x differ", page2d(2, 0, "0", "0", { 0, 0, 0 }), { a8, b6 }, false,
            "x resolutions incompatible", 1, 1, 1 },
        { "2-D y differ", page2d(2, 0, "0", "0", { 0, 0, 0 }), { a8, c8 }, false,
            "y resolutions incompatible", 1, 1, 1 },
        { "2-D y differ on new plots", page2d(2, 0, "0", "0", { 1, 0, 0 }), { a8, c8 }, true, "",
            1, 1, 2 },
    };
    for (const Case& c : cases) {
        SliceCounts counts;
        const CheckOutcome out = CheckSlices(c.sel, c.sources, {}, true, counts);
        EXPECT_EQ(out.ok, c.ok) << c.what;
        // The status is set on success too, so that a message from an earlier failure does not
        // stay on the page.
        EXPECT_TRUE(out.setsStatus) << c.what;
        EXPECT_EQ(out.status, c.status) << c.what;
        // The counts have a meaning only after success; the 1, 1, 1 in the failing rows are
        // fillers.
        if (out.ok) {
            EXPECT_EQ(counts.lines, c.lines) << c.what;
            EXPECT_EQ(counts.planes, c.planes) << c.what;
            EXPECT_EQ(counts.windows, c.windows) << c.what;
        }
    }
    // No array: fails and leaves the status alone.
    SliceCounts counts;
    const CheckOutcome none = CheckSlices(page1d(0, "x", "0", "0", "0", {}), {}, {}, true, counts);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.setsStatus);
    // Without the agreement step (the append menus) different x sizes pass.
    EXPECT_TRUE(CheckSlices(page1d(2, "x", "0", "0", "0", {}), { a8, b6 }, {}, false, counts).ok);
}

TEST_F(SliceTest, CountsThatOverflowFailBeforeAnythingIsMade)
{
    // Sizes alone (no buffer): three lists of 2^31 - 1 indices each.
    COstData huge;
    // Each axis has 2^40 entries, so the indices are in range and only the product of the counts
    // can fail. Two lists give almost 2^62, which still fits in 64 bits; the third brings it to
    // about 2^93.
    huge.SetTypeRes(qv::kTypeR4, 4, std::uint64_t(1) << 40, std::uint64_t(1) << 40,
        std::uint64_t(1) << 40, 1, 1);
    const char* all = "0-2147483646";
    SliceCounts c;
    const CheckOutcome out
        = CheckSlices(page1d(1, "x", all, all, all, { 0, 0, 0, 0 }), { &huge }, {}, true, c);
    EXPECT_FALSE(out.ok);
    // The refusal has to come from the check itself, because a wrapped product could pass for a
    // small size that can be allocated.
    EXPECT_EQ(out.status, kAllocFailed);
}

TEST_F(SliceTest, LinesLandInMixedRadixOrderConvertedToTheWindowType)
{
    // Data (2 arrays, the second i2) and rows 0-2 on lines, planes 0,1 on z scroll:
    // line 2k + a of plane j holds array a, row k, plane j.
    const COstData* a = ramp("a", 7, 4, 3);
    // The offset of 5000 tells the second array from the first, and its largest value, 5236, still
    // fits a 16-bit integer.
    const COstData* b = ramp("b", 7, 4, 3, 1, 5000.0f, qv::kTypeI2);
    const auto made = run(page1d(2, "x", "0-2", "0,1", "0", { 0, 0, 1, 0 }), { a, b });
    ASSERT_EQ(made.size(), 1u);
    const COstData* w = made[0];
    // The window takes the type of its first source, so the i2 values have to be converted to
    // float and not copied as bytes.
    ASSERT_EQ(w->GetType(), qv::kTypeR4);
    ASSERT_EQ(w->GetRes(0), 7u);
    ASSERT_EQ(w->GetRes(1), 6u);
    ASSERT_EQ(w->GetRes(2), 2u);
    for (std::uint64_t j = 0; j < 2; ++j)
        for (std::uint64_t k = 0; k < 3; ++k)
            for (std::uint64_t s = 0; s < 2; ++s)
                for (std::uint64_t x = 0; x < 7; ++x)
                    EXPECT_EQ(at(w, x, 2 * k + s, j), 5000.0f * s + 100.0f * j + 10.0f * k + x);

    // Rows on new plots, the t list on lines: plot m holds row m of t 1 then t 0.
    const COstData* c = ramp("c", 5, 3, 2, 2);
    const auto plots = run(page1d(1, "x", "1-2", "1", "1,0", { 0, 2, 0, 0 }), { c });
    ASSERT_EQ(plots.size(), 2u);
    for (std::uint64_t m = 0; m < 2; ++m) {
        ASSERT_EQ(plots[m]->GetRes(1), 2u);
        for (std::uint64_t x = 0; x < 5; ++x) {
            EXPECT_EQ(at(plots[m], x, 0), 1000.0f + 100.0f + 10.0f * (m + 1) + x);
            EXPECT_EQ(at(plots[m], x, 1), 100.0f + 10.0f * (m + 1) + x);
        }
    }

    // A descending range on a 4 x 6 array: rows 4, 3, 2, then 0.
    const COstData* e = ramp("e", 4, 6, 1);
    const auto down = run(page1d(1, "x", "4-2,0", "0", "0", { 0, 0, 0, 0 }), { e });
    ASSERT_EQ(down[0]->GetRes(1), 4u);
    // The order typed by the user is the order of the lines; sorting the list would bring row 0 to
    // the top.
    const float rows[] = { 4, 3, 2, 0 };
    for (std::uint64_t k = 0; k < 4; ++k)
        for (std::uint64_t x = 0; x < 4; ++x)
            EXPECT_EQ(at(down[0], x, k), 10.0f * rows[k] + x);

    // Plot along "xy" on 8 x 4: one line of 32 elements; along "y": columns.
    const COstData* d = ramp("d", 8, 4, 2);
    // With "xy" as the group the first list selects z, so "1" contributes the 100. Element 13 is y
    // 1, x 5 and reads 115.
    const auto flat = run(page1d(1, "xy", "1", "0", "0", { 0, 0, 0, 0 }), { d });
    ASSERT_EQ(flat[0]->GetRes(0), 32u);
    for (std::uint64_t i = 0; i < 32; ++i)
        EXPECT_EQ(at(flat[0], i, 0), 100.0f + 10.0f * (i / 8) + (i % 8));
    // Along "y" the first list picks x and the second z. The elements of a line are then a whole
    // source row apart: column 5 at y 3 reads 135.
    const auto cols = run(page1d(1, "y", "2,5", "1", "0", { 0, 0, 0, 0 }), { d });
    ASSERT_EQ(cols[0]->GetRes(0), 4u);
    ASSERT_EQ(cols[0]->GetRes(1), 2u);
    for (std::uint64_t y = 0; y < 4; ++y) {
        EXPECT_EQ(at(cols[0], y, 0), 100.0f + 10.0f * y + 2);
        EXPECT_EQ(at(cols[0], y, 1), 100.0f + 10.0f * y + 5);
    }
}

TEST_F(SliceTest, PlanesMatchNumpyIndexingForEveryOrientation)
{
    COstData* a = ramp("a", 6, 5, 4, 3);
    TempDir dir;
    // The raw buffer is handed over as it lies in memory. x varies fastest there, so numpy, whose
    // last axis is the fastest, has to see the 6 x 5 x 4 x 3 array as (3,4,5,6).
    qv::test::writeFileBytes(dir / "a", a->GetBuffer(), a->GetBytes());
    struct Case {
        int orientation;
        const char* z;
        const char* t;
        const char* numpy; // the expected window stack from v[t, z, y, x]
    };
    // Each case: rows on z scroll, the result stacked as planes (first row fastest).
    const Case cases[] = {
        { 0, "1,3", "2", "np.stack([v[2,1],v[2,3]])" },
        { 1, "0-4", "1", "np.stack([v[1,:,y,:] for y in range(5)])" },
        { 2, "4", "3", "np.stack([v[:,3,4,:]])" },
        { 3, "2,0", "0-2", "np.stack([v[t,:,:,x] for t in range(3) for x in (2,0)])" },
        { 4, "5", "1", "np.stack([v[:,1,:,5]])" },
        { 5, "1", "0-4", "np.stack([v[:,:,y,1] for y in range(5)])" },
        { 0, "3-1", "2-0", "v[2::-1,3:0:-1].reshape(9,5,6)" },
        { 1, "4-2,0", "1", "np.concatenate([v[1,:,4:1:-1],v[1,:,0:1]],axis=1).swapaxes(0,1)" },
    };
    std::string script = "import numpy as np\n"
                         "v=np.fromfile('" + (dir / "a").string() + "',dtype=np.float32).reshape(3,4,5,6)\n";
    // One script covers the whole table, so Python starts just once. Each case prints its shape
    // and then its elements with x fastest; repr keeps enough digits for an exact comparison.
    for (const Case& c : cases)
        script += std::string("e=") + c.numpy + "\nprint(*e.shape)\n"
                  "print(' '.join(repr(float(t)) for t in np.ascontiguousarray(e).ravel()))\n";
    const qv::test::PeerResult r = runPython(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    for (const Case& c : cases) {
        // The output is one continuous stream, so the cases must run in the order of the script.
        // The checks in this loop stop the test at the first mismatch, since later reads would be
        // out of step.
        const auto made = run(page2d(1, c.orientation, c.z, c.t, { 0, 0, 0 }), { a });
        ASSERT_EQ(made.size(), 1u);
        // numpy prints the slowest axis first, so planes come before rows and rows before x, the
        // reverse of the order of GetRes.
        std::uint64_t nz = 0, ny = 0, nx = 0;
        in >> nz >> ny >> nx;
        const COstData* w = made[0];
        const char* button = kOrientations[c.orientation].button;
        ASSERT_EQ(w->GetRes(0), nx) << button;
        ASSERT_EQ(w->GetRes(1), ny) << button;
        ASSERT_EQ(w->GetRes(2), nz) << button;
        const auto* p = static_cast<const float*>(w->GetBuffer());
        for (std::uint64_t i = 0; i < w->GetCount(); ++i) {
            float e = 0;
            // Output that ends early fails here instead of comparing against a zero.
            ASSERT_TRUE(in >> e);
            ASSERT_EQ(p[i], e) << button << " element " << i;
        }
    }
}

TEST_F(SliceTest, AFailedArrayReleasesEveryArrayOfTheRun)
{
    ramp("src", 4, 2, 1);
    // The space already holds the source array, so the count is compared with this value and not
    // with 0.
    const int before = data.GetCount();
    std::vector<NewArraySpec> specs(3);
    for (int i = 0; i < 3; ++i) {
        specs[std::size_t(i)].name = std::to_string(i).insert(0, 1, 'n');
        specs[std::size_t(i)].type = qv::kTypeR4;
        specs[std::size_t(i)].x = 4;
    }
    int calls = 0;
    std::vector<COstData*> made;
    // This maker creates the first two arrays for real and returns null for the third, so there
    // are two arrays to take back when the run fails.
    EXPECT_FALSE(MakeArrays(data, specs, made, [&](CDataSpace& space, const NewArraySpec& s) {
        return ++calls == 3 ? nullptr : MakeArray(space, s);
    }));
    // A failed run must leave no pointer behind in the list either, since the arrays it would
    // point to are gone.
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(data.GetCount(), before);
    EXPECT_EQ(data.FindData("n0"), nullptr);
    // Sizes that overflow fail in the data space itself.
    specs[1].x = specs[1].y = specs[1].z = std::uint64_t(1) << 30;
    EXPECT_FALSE(MakeArrays(data, specs, made));
    EXPECT_EQ(data.GetCount(), before);
}

TEST_F(SliceTest, AppendIsOneUndoableStep)
{
    COstData* target = ramp("p00", 128, 5, 1);
    COstData lines;
    lines.SetTypeRes(qv::kTypeI2, 128, 3, 1, 1, 1, 1);
    lines.AllocateOrThrow();
    auto* s = static_cast<std::int16_t*>(lines.GetBuffer());
    // Each added row holds x + 7, a pattern that none of the target's rows has.
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
        s[i] = std::int16_t(i % 128 + 7);
    // The last argument is the axis to join along: 1 adds rows, so 5 and 3 make 8, and the 16-bit
    // values are converted to the target's r4.
    ASSERT_TRUE(AppendToTarget(*target, lines, 1));
    EXPECT_EQ(target->GetRes(1), 8u);
    EXPECT_EQ(target->GetType(), qv::kTypeR4);
    // Row 4 is the last of the old rows and must keep 40 + 9 = 49; row 6 is the second added one
    // and holds 9 + 7 = 16.
    EXPECT_EQ(at(target, 9, 4), 49.0f);
    EXPECT_EQ(at(target, 9, 6), 16.0f);
    EXPECT_STREQ(target->GetUndoText(), "undo append");
    // Growing the array, converting and copying count as a single step, so one undo has to bring
    // back the 5 rows.
    target->Undo();
    EXPECT_EQ(target->GetRes(1), 5u);
    // A join that does not fit leaves the target as it was.
    COstData wrong;
    // A join along z needs equal x and y; here x is 100 against 128 and y is 3 against 5, so the
    // call must refuse before it resizes the target.
    wrong.SetTypeRes(qv::kTypeR4, 100, 3, 1, 1, 1, 1);
    wrong.AllocateOrThrow();
    EXPECT_FALSE(AppendToTarget(*target, wrong, 2));
    EXPECT_EQ(target->GetRes(0), 128u);
    EXPECT_EQ(target->GetRes(2), 1u);
}

TEST(NewDisplayTexts, CountsPrintAs64Bit)
{
    SliceCounts c;
    // This count is above 2^32; printed through a 32-bit integer it would show as 705032704.
    c.lines = 5000000000ull;
    c.planes = 2;
    c.windows = 3;
    EXPECT_EQ(Status1d("p00", 7, c), "output= p00 (7,5000000000,2,1) in 3 plots");
    EXPECT_EQ(StatusXyLine('y', 9, c), "y resolution (9,5000000000,2,1) in 3 plots");
    // The flag decides which size is left open: true puts the star in place of y, false in place
    // of z, with the last argument filling the other one.
    EXPECT_EQ(NoPlotsFound(true, 128, 1), "no plots found with the resoulution [128][*][1][1]");
    EXPECT_EQ(NoPlotsFound(false, 128, 4), "no plots found with the resoulution [128][4][*][1]");
    EXPECT_EQ(NoImagesFound(64, 64), "no images found with the resoulution (64, 64, *, 1)");
    EXPECT_EQ(ManyWindowsQuestion(4, true), "Do you really want 4 plots");
}
