// Per-file records (zeroed, names from paths, stable sort) and the open and load options in
// the preferences file (exact texts, stored values out of range, the dialog's start type).

#include "core/option_reader.h"
#include "fileio/formats/open_file_info.h"
#include "fileio/formats/open_options.h"
#include "fileio/formats/open_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qv {
namespace {

// Covers the per-file records and the stored options around them: how records start, take names
// from paths and sort, how panel texts become counts, and how options are printed, read back and
// brought into range. Options make a round trip through in-memory streams, printed by one helper
// and scanned by another, which offers each token to the load options before the open options.
// Out-of-range values are replaced while scanning, and the dialog's own type lookup applies a
// further fallback. The last test ties type numbers to filter positions and panel groups.
TEST(OpenFileInfoTest, StartsZeroedWithAnEmptyDescriptor)
{
    OpenFileInfo r;
    EXPECT_EQ(r.exam, 0);
    EXPECT_EQ(r.series, 0);
    EXPECT_EQ(r.image, 0);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.read_exit, 0);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(r.skip_v, 0);
    EXPECT_EQ(r.per_line[0], 0);
    // An unset descriptor has type -1 and a first size of 0, while the fifth size is already 1,
    // the neutral value for an unused dimension.
    EXPECT_EQ(r.desc.GetType(), -1);
    EXPECT_EQ(r.desc.GetRes(0), 0u);
    EXPECT_EQ(r.desc.GetRes(4), 1u);
}

TEST(OpenFileInfoTest, NamesFromPaths)
{
    // The slash between folder and name belongs to neither, except at the root, where "/top.bin"
    // must keep "/" as its folder. A path ending in a slash has an empty name.
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    } cases[] = {
        { "/data/exam1/img.bin", "img.bin", "/data/exam1" },
        { "img.bin", "img.bin", "" },
        { "/top.bin", "top.bin", "/" },
        { "dir/", "", "dir" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameOfPath(c.path), c.name) << c.path;
        EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
    }
}

TEST(OpenFileInfoTest, SortsByExamSeriesImageKeepingTheSelectionOrder)
{
    struct Key {
        int exam, series, image;
        const char* path;
    } keys[] = {
        { 2, 1, 5, "a" }, { 1, 7, 1, "b" }, { 0, 0, 0, "c" }, { 1, 7, 0, "d" }, { 0, 0, 0, "e" },
        { -3, 9, 9, "f" }, { 0, 0, 0, "g" }, { 1, 7, 1, "h" },
    };
    std::vector<OpenFileInfo> records;
    for (const Key& k : keys) {
        records.emplace_back();
        records.back().exam = k.exam;
        records.back().series = k.series;
        records.back().image = k.image;
        records.back().path = k.path;
    }
    SortOpenFileInfo(records);
    std::string order;
    for (const OpenFileInfo& r : records)
        order += r.path;
    EXPECT_EQ(order, "fcegdbha");
    // After the sort, places 0, 1 and 2 hold f, c and e, and places 6 and 7 hold h and a. The
    // comparison must give exactly -1, 0 or 1, and 0 for equal keys even though the paths differ.
    EXPECT_EQ(CompareOpenFileInfo(records[0], records[1]), -1);
    EXPECT_EQ(CompareOpenFileInfo(records[1], records[2]), 0);
    EXPECT_EQ(CompareOpenFileInfo(records[7], records[6]), 1);
}

TEST(PanelNumberTest, TextsToCounts)
{
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // isn't a digit. Negative numbers give 0 however large they are, while anything above
    // 2147483647 gives -1, so a caller can tell "too big" from "nothing entered".
    struct Case {
        const char* text;
        std::int64_t value;
    } cases[] = {
        { "256", 256 }, { "  12", 12 }, { "+7", 7 }, { "12abc", 12 }, { "abc", 0 }, { "", 0 },
        { "-5", 0 }, { "-99999999999", 0 }, { "2147483647", 2147483647 }, { "2147483648", -1 },
        { "99999999999999999999999", -1 }, { "0", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelNumber(c.text), c.value) << '"' << c.text << '"';
}

// Takes a plain function pointer, so a lambda passed here can't capture anything.
std::string Printed(void (*print)(std::FILE*))
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    print(f);
    // The stream must be closed before text and size are used, since open_memstream brings them up
    // to date only on a flush or close. The buffer then belongs to the caller and is freed after
    // the copy.
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    return out;
}

// Offers every token of text to both readers, as the preferences loop does.
void ScanText(const std::string& text, COpen& open, CLoad& load)
{
    // The const_cast is only for fmemopen's signature: the stream is opened for reading and
    // doesn't write to the text.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    OptionReader reader(f, 1);
    // An int thrown while reading ends the scan quietly. Options read up to then keep their
    // values, and the stream is still closed below.
    try {
        while (reader.NextToken(1))
            if (!load.ScanfOptions(reader))
                open.ScanfOptions(reader);
    } catch (int) {
    }
    std::fclose(f);
}

TEST(OpenOptionsTest, DefaultsArePrintedInOrder)
{
    // Static, because the lambdas below have no captures and can still use static objects.
    static COpen open;
    static CLoad load;
    // The stored name pattern must come out literally, with %02d not taken as a conversion by the
    // printing code.
    EXPECT_EQ(Printed([](std::FILE* f) { load.PrintfOptions(f); }),
        "open_data_format= d%02d\nload_name_is_file= 1\nload_display= 1 0 0\nload_report= 0\n");
    EXPECT_EQ(Printed([](std::FILE* f) { open.PrintfOptions(f); }),
        "\n//open and save options\nopen_res4d= 256 256 1 1\nopen_skip4d= 0 0 0 0\n"
        "open_offset= 0\nopen_baselines= 1 0 0\nopen_swap= 0\nopen_swapxy= 0\n"
        "open_datatype= 8\nopen_filetype= 3\nopen_perline= 0\nopen_preview= 0\n"
        "open_dicom_scale= 0\nopen_stay= 0\n");
}

TEST(OpenOptionsTest, ReadingBackAndStoredValuesOutOfRange)
{
    COpen open;
    CLoad load;
    ScanText("open_res4d= 128 64\nopen_skip4d= 1 2 3 4\nopen_offset= 512 bytes\n"
             "open_baselines= 0 1 1\nopen_swap= 1\nopen_datatype= 11\nopen_filetype= 9\n"
             "open_perline= 1\nopen_preview= 1\nopen_stay= 1\nopen_data_format= img_%03d\n"
             "load_name_is_file= 3\nload_display= 0 0 1\nload_report= 1\n",
        open, load);
    EXPECT_EQ(open.res[0], "128");
    EXPECT_EQ(open.res[1], "64");
    // The line holds two sizes only. The missing ones become empty instead of keeping their
    // defaults, and the reader doesn't run on into the next line for them.
    EXPECT_EQ(open.res[2], "");
    EXPECT_EQ(open.res[3], "");
    EXPECT_EQ(open.res[4], "1"); // u and v are not stored
    EXPECT_EQ(open.skip[3], "4");
    // The offset is kept as text to the end of its line, unit included.
    EXPECT_EQ(open.offset, "512 bytes");
    EXPECT_EQ(open.baselines[2], 1);
    EXPECT_EQ(open.datatype, 11);
    EXPECT_EQ(open.filetype, 9);
    EXPECT_EQ(DialogOpenType(open.filetype), 9); // a stored type with a filter is kept
    EXPECT_EQ(open.perline, 1);
    EXPECT_EQ(open.stay, 1);
    EXPECT_EQ(load.dataFormat, "img_%03d");
    EXPECT_EQ(load.nameIsFile, 3);
    EXPECT_EQ(load.display[2], 1);
    EXPECT_EQ(load.report, 1);

    struct Case {
        const char* text;
        // A pointer to member lets each row name the field it checks, read below as o.*c.field.
        int COpen::*field;
        int value;
    } cases[] = {
        { "open_filetype= 0", &COpen::filetype, 3 },
        { "open_filetype= -4", &COpen::filetype, 3 },
        { "open_filetype= 11", &COpen::filetype, 3 },
        { "open_filetype= 13", &COpen::filetype, 3 },
        { "open_filetype= 12", &COpen::filetype, 12 },
        { "open_datatype= 20", &COpen::datatype, 8 },
        { "open_datatype= -1", &COpen::datatype, 8 },
        { "open_datatype= 19", &COpen::datatype, 19 },
        { "open_perline= 2", &COpen::perline, 0 },
        { "open_perline= -1", &COpen::perline, 0 },
    };
    for (const Case& c : cases) {
        COpen o;
        // These starting values differ from every result in the table. A 3, 8 or 0 afterwards
        // therefore proves that the bad value was replaced by the default, not merely ignored.
        o.filetype = 5;
        o.datatype = 2;
        o.perline = 1;
        CLoad l;
        ScanText(std::string(c.text) + "\n", o, l);
        EXPECT_EQ(o.*c.field, c.value) << c.text;
    }
    for (const char* text : { "load_name_is_file= 0\n", "load_name_is_file= 5\n" }) {
        COpen o;
        CLoad l;
        // Starts at 4 so that a result of 1 shows a reset; 0 and 5 lie just outside the accepted
        // choices.
        l.nameIsFile = 4;
        ScanText(text, o, l);
        EXPECT_EQ(l.nameIsFile, 1) << text;
    }
    // Two fallbacks: zero and negative types give 3, positive numbers without a type give 6.
    // Scanning differs, as a stored 11 already becomes 3 there.
    EXPECT_EQ(DialogOpenType(0), 3);
    EXPECT_EQ(DialogOpenType(-2), 3);
    EXPECT_EQ(DialogOpenType(4), 4);
    EXPECT_EQ(DialogOpenType(12), 12);
    EXPECT_EQ(DialogOpenType(11), 6); // no such type
    EXPECT_EQ(DialogOpenType(40), 6);
}

TEST(OpenTypesTest, FilterRowsAndPanelGroups)
{
    const char* filters[] = { "dicom file (*.dcm)", "nifti image file (*.nii *.nii.gz)",
        "binary file (*.*)", "text file (*.*)", "matlab file (*.mat)", "ostrel file (*.ost)" };
    for (int t = 1; t <= kFilterTypeCount; ++t)
        EXPECT_STREQ(FindOpenType(t)->filter, filters[t - 1]);
    EXPECT_EQ(FindOpenType(11), nullptr);
    // The later kinds follow the six in the filter list, type 11 left out.
    const std::pair<int, const char*> later[] = { { 7, "raw scanner data file (*.*)" },
        { 8, "pulsegen waveform file (*.*)" }, { 9, "plotpulse waveform file (*.*)" },
        { 10, "bitmap file (*.bmp *.jpg *.gif *.png)" }, { 12, "scanner image file (*.*)" } };
    // Filter positions count from 0, so type 7 is at 6. With type 11 left out, type 12 moves up to
    // position 10 and position 11 is past the end, which gives type 0. Asking for type 11's
    // position gives -1.
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(FindOpenType(later[i].first)->filter, later[i].second);
        EXPECT_EQ(FilterIndexOfType(later[i].first), 6 + i);
        EXPECT_EQ(TypeOfFilterIndex(6 + i), later[i].first);
    }
    EXPECT_EQ(FilterIndexOfType(11), -1);
    EXPECT_EQ(TypeOfFilterIndex(11), 0);
    // Comparing the whole mask also proves that no other group is shown; the single-bit tests
    // below leave the remaining groups of types 3 and 4 open.
    EXPECT_EQ(FindOpenType(7)->groups, unsigned(kGroupBaselines | kGroupPreview));
    EXPECT_EQ(FindOpenType(10)->groups, unsigned(kGroupPreview));
    EXPECT_EQ(FindOpenType(12)->groups, unsigned(kGroupPreview));
    EXPECT_TRUE(FindOpenType(3)->groups & kGroupSwap);
    EXPECT_FALSE(FindOpenType(3)->groups & kGroupPerLine);
    EXPECT_TRUE(FindOpenType(4)->groups & kGroupPerLine);
    EXPECT_FALSE(FindOpenType(4)->groups & kGroupSwap);
    EXPECT_EQ(FindOpenType(6)->groups, 0u);
    EXPECT_EQ(FindOpenType(5)->groups, unsigned(kGroupSwapXy));
}

} // namespace
} // namespace qv
