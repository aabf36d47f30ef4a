// Panel texts from the user against a small file: huge, negative, non-numeric and
// overflowing sizes, skips and offsets. Every row ends in a clear message, no array is left
// behind, and nothing is read or written out of bounds (run under the sanitizers too).

#include "tests/fileio/fileio_test_util.h"

namespace qv::test {
namespace {

// Sends rows of panel texts through the binary header step, the info line and the data step, all
// against one file of 4096 bytes. Each row names the status expected from the info line and from
// the data step. An array may exist afterwards only if the data step reports a complete read, and
// it is deleted before the next row so that the count starts from zero again.
class HostilePanels : public FileioTest {};

TEST_F(HostilePanels, EveryRowFailsCleanly)
{
    std::vector<char> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 37);
    writeFileBytes(file("small.bin"), bytes.data(), bytes.size());
    const char* kNoSense = "resolutions don't make sense";
    // Rows fall into three groups. Sizes, skips or offsets that cannot be parsed or counted give
    // kNoSense: 2147483647 cubed times 16 bytes is far beyond 64 bits. Countable layouts larger
    // than the file fail in the read: 2147483647 doubles are about 17 GB. The others load:
    // "1e99999999999" is read as offset 1, and 64 bytes from there lie inside the file.
    struct Case {
        const char* what;
        int type;
        std::array<const char*, 6> res;
        std::array<const char*, 6> skip;
        const char* offset;
        const char* dataStatus;
        const char* infoStatus; // nullptr: the file-size line
    } cases[] = {
        { "x not a number", kTypeR4, { "abc", "4", "1", "1", "1", "1" }, {}, "0", kNoSense, kNoSense },
        { "negative y", kTypeR4, { "4", "-5", "1", "1", "1", "1" }, {}, "0", kNoSense, kNoSense },
        { "empty z", kTypeR4, { "4", "4", "", "1", "1", "1" }, {}, "0", kNoSense, kNoSense },
        { "x beyond 32 bits", kTypeR4, { "99999999999", "4", "1", "1", "1", "1" }, {}, "0",
            kNoSense, kNoSense },
        { "sizes whose bytes overflow", kTypeComplexR8,
            { "2147483647", "2147483647", "2147483647", "1", "1", "1" }, {}, "0", kNoSense,
            kNoSense },
        { "layout bytes overflow through skips", kTypeR4,
            { "2147483647", "2147483647", "1", "1", "1", "1" },
            { "2147483647", "0", "0", "0", "0", "0" }, "0", kNoSense, kNoSense },
        { "huge but countable", kTypeR8, { "2147483647", "1", "1", "1", "1", "1" }, {}, "0",
            "read failed", nullptr },
        { "skip beyond 32 bits", kTypeR4, { "4", "4", "1", "1", "1", "1" },
            { "0", "4294967296", "0", "0", "0", "0" }, "0", kNoSense, kNoSense },
        { "negative skip counts as 0", kTypeN1, { "8", "8", "1", "1", "1", "1" },
            { "-5", "0", "0", "0", "0", "0" }, "0", "reading complete", nullptr },
        { "offset past the end", kTypeN1, { "8", "8", "1", "1", "1", "1" }, {}, "5000",
            "read failed", nullptr },
        { "offset with trailing text reads its digits", kTypeN1, { "8", "8", "1", "1", "1", "1" }, {},
            "1e99999999999",
            "reading complete", nullptr },
        { "offset beyond 32 bits", kTypeN1, { "8", "8", "1", "1", "1", "1" }, {}, "99999999999",
            kNoSense, kNoSense },
        { "huge v skip", kTypeR4, { "4", "4", "1", "1", "1", "2" },
            { "0", "0", "0", "0", "0", "2147483647" }, "0", "read failed", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COpen o = panel(c.type, c.res, c.skip, c.offset);
        o.preview = 1;
        OpenFileInfo record;
        record.path = file("small.bin");
        record.name = "small.bin";
        COstData preview;
        HeaderContext context { o, 3, "", &preview };
        // The header step returns 1 even for senseless sizes; the refusal shows up in the status
        // texts of the two later steps.
        ASSERT_EQ(ReadBinaryHeader(context, record), 1);
        std::string status, info;
        ShowBinaryInfo(3, record, status, info);
        // Without a fixed text the status must begin with the file size; rfind from position 0
        // works as a starts-with test.
        if (c.infoStatus)
            EXPECT_EQ(status, c.infoStatus);
        else
            EXPECT_EQ(status.rfind("file size:4096", 0), 0u) << status;
        preview.FreeData();

        LoadSession session(3, &record, 1);
        session.data_name = "a";
        const int ok = ReadBinaryData(session, record);
        EXPECT_EQ(record.status, c.dataStatus);
        // The return value and the status must agree: success goes with "reading complete" and
        // with no other text.
        EXPECT_EQ(ok != 0, std::string(c.dataStatus) == "reading complete");
        EXPECT_EQ(space.GetCount(), ok ? 1 : 0);
        if (ok)
            space.DelData(session.target);
    }
}

} // namespace
} // namespace qv::test
