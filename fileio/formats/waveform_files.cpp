/*
 * Loads two kinds of waveform files into 16-bit arrays and writes the plain form of the second. In
 * the first kind, seven channels of short records refer to a common table of shapes; the records
 * are measured to find the array's size and then expanded into one row per channel and one plane
 * per repetition. The second kind holds its samples directly, as one run or as separate real and
 * imaginary blocks. For both, the header step leaves type and size in the open record, and the
 * data step checks them again before it fills an array.
 */
#include "fileio/formats/waveform_files.h"

#include "core/byte_order.h"
#include "core/data_space.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "core/plain_file.h"
#include "core/cursors.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/format_bytes.h"
#include "fileio/formats/load_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace qv {
namespace {

constexpr std::uint32_t kPdp = 0x50442f50;
constexpr std::uint32_t kIpg0 = 0x49504730;
constexpr std::uint32_t kDft2 = 0x44465432;
constexpr const char* kInvalidHeader = "invalid header";

// One eight-byte entry of a channel. Bit 8 of w0 marks the end of a repetition; otherwise the low
// byte of w0 and w1 form a 24-bit count, w2 is a signed scale and w3 the table index of a shape, 0
// for a stretch at zero level.
struct Record {
    std::uint16_t w0, w1, w2, w3;
};

// The caller guarantees eight bytes from at onwards; nothing is checked here.
Record RecordAt(const std::vector<std::uint8_t>& section, std::size_t at)
{
    const std::uint8_t* p = &section[at];
    return { GetU16Be(p), GetU16Be(p + 2), GetU16Be(p + 4), GetU16Be(p + 6) };
}

// Samples per segment of a group.
std::uint64_t Duration(const Record& r, int channel)
{
    // The count is stored as the distance to 2^24: a low byte of FF with w1 = FFF6 is 16777206 and
    // gives 10 samples, or 20 on channels 1 to 3, which count double. The result is never 0.
    const std::uint64_t count = (std::uint64_t { r.w0 } & 0xff) * 65536 + r.w1;
    return ((std::uint64_t { 1 } << 24) - count) * (channel <= 3 ? 2 : 1);
}

// The entries of the shape starting at table index k: up to and including the first entry
// with its lowest bit set, or the table's end.
bool ShapeLength(const std::vector<std::int16_t>& table, std::uint64_t k, std::uint64_t& entries)
{
    if (k >= table.size())
        return false;
    // With entries 8, 6, 5 from k on, the odd 5 ends the shape and counts as part of it, giving 3.
    // If no odd entry follows, the scan stops at the table's end: k = 4 in a table of 6 gives 2.
    std::uint64_t i = k;
    while (i < table.size() && (table[i] & 1) == 0)
        ++i;
    entries = std::min<std::uint64_t>(i + 1, table.size()) - k;
    return true;
}

} // namespace

bool PlotpulseFile::ReadSections(const std::string& path, const std::string& shown, Sections& s,
    std::string& notOpened)
{
    // Separates two kinds of failure for the callers: a text here means the file was not opened,
    // while false with an empty text means its contents were not usable.
    notOpened.clear();
    fmt::FilePtr file = OpenToRead(path, shown, notOpened);
    if (!file)
        return false;
    const std::int64_t size = fmt::FileLength(file.get());
    std::uint8_t head[4];
    if (!fmt::ReadAt(file.get(), size, 0, head, 4))
        return false;
    // The tag decides both where the nine lengths lie and their byte order. The table and the
    // channels are read the same way in both forms, starting at byte 80.
    const bool pdp = GetU32Be(head) == kPdp;
    std::uint8_t lengths[36];
    if (!fmt::ReadAt(file.get(), size, pdp ? 333 : 0, lengths, sizeof lengths))
        return false;
    // Summed in 64 bits, so nine 32-bit lengths cannot overflow. Refusing negative lengths and a
    // sum above the file size comes before the vectors below are allocated, which ties their size
    // to that of the file.
    std::int64_t sum = 0;
    for (int i = 0; i < 9; ++i) {
        s.length[i] = static_cast<std::int32_t>(GetU32(lengths + 4 * i, !pdp));
        if (s.length[i] < 0)
            return false;
        sum += s.length[i];
    }
    if (sum > size)
        return false;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(s.length[0]));
    if (!fmt::ReadAt(file.get(), size, 80, raw.data(), raw.size()))
        return false;
    // An odd last byte of the table is dropped.
    s.table.resize(raw.size() / 2);
    for (std::size_t i = 0; i < s.table.size(); ++i)
        s.table[i] = static_cast<std::int16_t>(GetU16Be(&raw[2 * i]));
    // The channels lie back to back behind the table, in the order of lengths 1 to 7. The ninth
    // length only takes part in the sum.
    std::uint64_t at = 80 + static_cast<std::uint64_t>(s.length[0]);
    for (int c = 0; c < 7; ++c) {
        s.channels[c].resize(static_cast<std::size_t>(s.length[c + 1]));
        if (!fmt::ReadAt(file.get(), size, at, s.channels[c].data(), s.channels[c].size()))
            return false;
        at += s.channels[c].size();
    }
    return true;
}

bool PlotpulseFile::ScanSection(const Sections& s, int channel, std::uint64_t& longest,
    std::uint64_t& markers, std::uint64_t* samples)
{
    const std::vector<std::uint8_t>& section = s.channels[channel - 1];
    // A partial record is refused, which lets the loop below read eight bytes at each step.
    if (section.size() % 8 != 0)
        return false;
    std::uint64_t run = 0, total = 0;
    longest = 0;
    markers = 0;
    for (std::size_t at = 0; at < section.size(); at += 8) {
        const Record r = RecordAt(section, at);
        // Only a marker closes a run. Groups of 20 and 10, a marker and a group of 5 give longest
        // 30, markers 1 and samples 35: the open run at the end counts in the total but not in the
        // longest.
        if (r.w0 & 0x100) {
            longest = std::max(longest, run);
            run = 0;
            ++markers;
            continue;
        }
        std::uint64_t entries = 1, group = 0;
        // Index 0 means no shape, and the group lasts one duration. Otherwise each entry of the
        // shape is held for the full duration, so the group is duration times entries.
        if (r.w3 != 0 && !ShapeLength(s.table, r.w3, entries))
            return false;
        if (__builtin_mul_overflow(Duration(r, channel), entries, &group)
            || __builtin_add_overflow(run, group, &run)
            || __builtin_add_overflow(total, group, &total))
            return false;
    }
    if (samples)
        *samples = total;
    return true;
}

bool PlotpulseFile::Measure(const Sections& s, std::uint64_t& x, std::uint64_t& z)
{
    x = z = 0;
    std::uint64_t decoded = 0;
    for (int c = 1; c <= 7; ++c) {
        std::uint64_t longest = 0, markers = 0, samples = 0;
        if (!ScanSection(s, c, longest, markers, &samples)
            || __builtin_add_overflow(decoded, samples, &decoded))
            return false;
        // Length and repetition count may come from different channels; shorter channels stay at
        // zero in the rest of their row.
        x = std::max(x, longest);
        z = std::max(z, markers);
    }
    // Every sample of the z rows of x samples must come from some record: a repetition as long
    // as the file's longest needs records of that length in each of them, on one channel or
    // another. The seven channels of a row are the layout's own padding.
    std::uint64_t rows = 0, bytes = 0;
    // Three repetitions of 100 samples need at least 300 decoded samples over all channels, so a
    // small file cannot ask for a huge array. The 14 is seven rows of two bytes, and sizes of 0
    // count as 1 here because ReadData allocates at least that much.
    return !__builtin_mul_overflow(x, z, &rows) && rows <= decoded
        && !__builtin_mul_overflow(std::max<std::uint64_t>(x, 1), std::uint64_t { 14 }, &bytes)
        && !__builtin_mul_overflow(bytes, std::max<std::uint64_t>(z, 1), &bytes);
}

bool PlotpulseFile::DecodeSection(const Sections& s, int channel, COstData& array)
{
    const std::vector<std::uint8_t>& section = s.channels[channel - 1];
    const std::uint64_t X = array.GetRes(0), planes = array.GetRes(2);
    auto* data = static_cast<std::int16_t*>(array.GetBuffer());
    std::uint64_t plane = 0, x = 0;
    // Drops samples outside the array but still advances x. Records behind a channel's last marker
    // may belong to a plane that does not exist, and they end here.
    auto put = [&](std::int16_t v) {
        if (plane < planes && x < X)
            data[plane * X * 7 + static_cast<std::uint64_t>(channel - 1) * X + x] = v;
        ++x;
    };
    for (std::size_t at = 0; at + 8 <= section.size(); at += 8) {
        const Record r = RecordAt(section, at);
        if (r.w0 & 0x100) {
            ++plane;
            x = 0;
            continue;
        }
        const std::uint64_t n = Duration(r, channel);
        // Moving the position is enough, because ReadData has cleared the array before decoding.
        if (r.w3 == 0) {
            // Only the part that lands inside the row is written.
            x += n;
            continue;
        }
        std::uint64_t entries = 0;
        if (!ShapeLength(s.table, r.w3, entries))
            return false;
        // The scale is a signed fraction of 32768: entry 1000 with scale 16384 gives 1000 * 16384
        // >> 15 = 500.
        const std::int32_t scale = static_cast<std::int16_t>(r.w2);
        // Both loops stop at the end of the row, so a long shape with a long duration costs no
        // more than one row of work.
        for (std::uint64_t e = 0; e < entries && x < X; ++e) {
            // The lowest bit is the end mark of the shape and not part of the amplitude: 1001 is
            // used as 1000.
            const std::int32_t amp = s.table[r.w3 + e] & ~1;
            const auto v = static_cast<std::int16_t>((amp * scale) >> 15);
            for (std::uint64_t i = 0; i < n && x < X; ++i)
                put(v);
        }
        // Keep the position past a shape cut at the row's end (nothing more is written).
        if (x >= X)
            x = X;
    }
    return true;
}

int PlotpulseFile::ReadHeader(HeaderContext& context, OpenFileInfo& record)
{
    record.failed = 0;
    Sections s;
    std::string notOpened;
    bool ok = ReadSections(record.path, record.path, s, notOpened);
    if (!notOpened.empty()) {
        context.status = notOpened;
        record.failed = 1;
        return 0;
    }
    std::uint64_t x = 0, z = 0;
    ok = ok && Measure(s, x, z);
    if (!ok) {
        context.status = kInvalidHeader;
        record.failed = 1;
        return 0;
    }
    // A size of 0 is stored as measured and not raised to 1, because ReadData compares these
    // values with a new measurement.
    record.desc.SetTypeRes(kTypeI2, x, 7, z, 1, 1, 1);
    record.desc.SetSpacing(0.000002f, 1, 1, 1, 1, 1);
    record.rgb = 0;
    return 1;
}

int PlotpulseFile::ReadData(LoadSession& session, OpenFileInfo& record)
{
    session.target = nullptr;
    Sections s;
    std::string notOpened;
    const bool ok = ReadSections(record.path, record.name, s, notOpened);
    if (!notOpened.empty()) {
        record.status = notOpened;
        return 0;
    }
    // The array is made to the header's sizes, which the file must still measure.
    std::uint64_t x = 0, z = 0;
    // The file is read again here and may have changed since the header step; an array of the old
    // size would not fit the new records.
    if (!ok || !Measure(s, x, z) || x != record.desc.GetRes(0) || z != record.desc.GetRes(2)) {
        record.status = kReadFailed;
        return 0;
    }
    // A file without markers (or closed runs) still gets its first plane.
    COstData model(record.desc);
    model.SetTypeRes(kTypeI2, std::max<std::uint64_t>(record.desc.GetRes(0), 1), 7,
        std::max<std::uint64_t>(record.desc.GetRes(2), 1), 1, 1, 1);
    CDataSpace& space = globalDataSpace();
    COstData* target = space.NewData(&model, session.data_name.c_str());
    if (!target || !target->GetBuffer()) {
        if (target)
            space.DelData(target);
        record.status = kAllocFailed;
        host().warning(kAllocFailed);
        return 0;
    }
    // Needed for correct output: decoding writes nothing for zero-level records, for the unused
    // end of short rows or for channels without records.
    std::memset(target->GetBuffer(), 0, target->GetCount() * 2);
    session.target = target;
    bool decoded = true;
    for (int c = 1; decoded && c <= 7; ++c)
        decoded = DecodeSection(s, c, *target);
    return EndDataStep(session, record, *target, decoded);
}

// Tells the two forms apart by their first word and turns the stored length into a number of
// samples. A failure is collected in one text and handled at a single exit, so the type and size
// are set in the record only after success.
int PulsegenFile::ReadHeader(HeaderContext& context, OpenFileInfo& record)
{
    fmt::FilePtr file = OpenHeaderFile(context, record, record.path);
    if (!file)
        return 0;
    record.swap = 1;
    const std::int64_t size = fmt::FileLength(file.get());
    std::uint8_t h[96];
    const char* failure = nullptr;
    std::uint64_t x = 0;
    ElementType type = kTypeI2;
    if (!fmt::ReadAt(file.get(), size, 0, h, 64)) {
        failure = kReadFailed;
    } else if (GetU32Be(h) == kDft2) {
        if (!fmt::ReadAt(file.get(), size, 64, h + 64, 32)) {
            failure = kReadFailed;
        } else {
            // The count is a signed 16-bit number with a limit of 256, the room between the real
            // and imaginary blocks. The clamp to 0 keeps a negative value from turning into a huge
            // unsigned size.
            const std::int16_t n = static_cast<std::int16_t>(GetU16Be(h + 66));
            if (n < 0 || n > 256)
                failure = kInvalidHeader;
            x = static_cast<std::uint64_t>(std::max<std::int16_t>(n, 0));
            type = kTypeComplexI2;
            record.offset = 96;
        }
    } else if (GetU32Be(h) == kIpg0) {
        const std::uint64_t c = GetU32Be(h + 4);
        // The stored length is in bytes and includes 68 bytes that are not samples: 268 gives 134
        // - 34 = 100. The test before the subtraction keeps a short length from wrapping around.
        x = c / 2 >= 34 ? c / 2 - 34 : 0;
        // The samples must be in the file.
        if (x == 0 || 64 + 2 * x > static_cast<std::uint64_t>(size))
            failure = kReadFailed;
        record.offset = 64;
    } else {
        failure = "unknown file type";
    }
    if (failure) {
        context.status = failure;
        record.failed = 1;
        return 0;
    }
    record.rgb = 0;
    record.desc.SetTypeRes(type, x, 1, 1, 1, 1, 1);
    record.desc.SetSpacing(1, 1, 1, 1, 1, 1);
    return 1;
}

int PulsegenFile::ReadData(LoadSession& session, OpenFileInfo& record)
{
    fmt::FilePtr file = OpenDataFile(session, record);
    if (!file)
        return 0;
    const std::int64_t size = fmt::FileLength(file.get());
    const std::uint64_t x = record.desc.GetRes(0);
    const bool complex = record.desc.GetType() == kTypeComplexI2;
    CDataSpace& space = globalDataSpace();
    // The size comes from the record, so it is checked again: no array is made for 0 samples, nor
    // for more than 256 complex ones, which would run from the real block into the imaginary one.
    COstData* target = x > 0 && x <= (complex ? 256u : x)
        ? space.NewData(record.desc.GetType(), x, 1, 1, 1, 1, 1, session.data_name.c_str())
        : nullptr;
    bool ok = target && target->GetBuffer();
    auto* to = ok ? static_cast<std::uint8_t*>(target->GetBuffer()) : nullptr;
    if (ok && !complex) {
        ok = fmt::ReadAt(file.get(), size, 64, to, 2 * x);
        if (ok)
            SwapBytes2(to, 2 * x);
    } else if (ok) {
        std::vector<std::uint8_t> re(2 * x), im(2 * x);
        // The imaginary block starts at 608 = 96 + 256 * 2 however many samples are used.
        ok = fmt::ReadAt(file.get(), size, 96, re.data(), re.size())
            && fmt::ReadAt(file.get(), size, 608, im.data(), im.size());
        for (std::uint64_t i = 0; ok && i < x; ++i) {
            // Interleaves the two blocks and reverses the bytes in one pass: a real part stored as
            // 12 34 is placed as 34 12, followed by its imaginary part.
            to[4 * i] = re[2 * i + 1];
            to[4 * i + 1] = re[2 * i];
            to[4 * i + 2] = im[2 * i + 1];
            to[4 * i + 3] = im[2 * i];
        }
    }
    // Common exit for a refused size, a failed allocation and a short read; target may be null
    // here.
    if (!ok) {
        if (target)
            space.DelData(target);
        host().warning(kReadFailed);
        record.status.clear();
        return 0;
    }
    session.target = target;
    target->CopySpacing(record.desc);
    record.status = kReadingComplete;
    return 1;
}

// Writes the first row of the array as a 64-byte header, big-endian samples and a closing check
// word. The whole file is built in memory and written at once.
int PulsegenFile::Write(const std::string& path, int channel, const std::string& arrayName)
{
    COstData* array = globalDataSpace().FindData(arrayName.c_str());
    if (!array || !array->GetBuffer()) {
        host().warning("can not find data");
        return 0;
    }
    // Only single components can be written; the complex and polar channels 4 and 5 are refused.
    if (channel < 0 || channel > 3) {
        host().warning("select i/q/mag/phase");
        return 0;
    }
    if (array->ExceedsRange(channel, kTypeI2)
        && !host().askYesNo("data range is larger than +/-32767!\n\nsave anyway?"))
        return 0;
    const std::uint64_t n = array->GetRes(0);
    // Samples are packed two to a word, so an odd count gets a zero at the end: 101 points are
    // stored, and later read back, as 102.
    const std::uint64_t even = n + (n & 1);
    // This is the size of the whole file: 64 header bytes, the samples and 4 bytes of check word,
    // so 102 samples give 272. The limit below keeps it within a signed 32-bit number, with one
    // point spared for the padding.
    const std::uint64_t c = 2 * even + 68;
    // Checked before the file is created, so a refused array leaves an existing file whole.
    if (n > (std::uint64_t { std::numeric_limits<std::int32_t>::max() } - 68) / 2 - 1) {
        host().warning("too many points for file");
        return 0;
    }
    fmt::FilePtr file(OpenPlainStreamToSave(path, "wb"));
    if (!file) {
        host().warning("file create failed");
        return 0;
    }
    std::vector<std::uint8_t> out;
    out.reserve(c);
    auto put32 = [&](std::uint32_t w) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(w >> s));
    };
    // The length appears twice, and the twelve words not named here are zero. The reader above
    // uses the first word and the first length.
    const std::uint32_t header[16] = { kIpg0, static_cast<std::uint32_t>(c), 1, static_cast<std::uint32_t>(c) };
    std::uint32_t sum = 0;
    for (std::uint32_t w : header) {
        put32(w);
        sum += w;
    }
    Int32Cursor cursor;
    cursor.Bind(array);
    cursor.SetComponent(channel);
    cursor.SeekIndex(0);
    std::vector<std::int16_t> samples(even, 0);
    // Values are cut to 16 bits here; those out of range get this far only if the question above
    // was answered with Yes.
    for (std::uint64_t i = 0; i < n; ++i)
        samples[i] = static_cast<std::int16_t>(cursor.GetAt(i));
    for (std::uint64_t i = 0; i < even; i += 2) {
        // The earlier sample goes into the upper half, so it comes first in the file. Going
        // through the unsigned 16-bit type keeps the sign bits of a negative sample out of its
        // neighbour: 1 and -1 give 0001FFFF.
        const std::uint32_t w = static_cast<std::uint32_t>(static_cast<std::uint16_t>(samples[i])) << 16
            | static_cast<std::uint16_t>(samples[i + 1]);
        put32(w);
        sum += w;
    }
    // The complement of the sum makes all words of the file, this one included, add up to FFFFFFFF
    // modulo 2^32. Each word written before it must therefore also be added to sum.
    put32(~sum);
    if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()
        || std::fflush(file.get()) != 0) {
        host().warning("write failed");
        return 0;
    }
    return 1;
}

} // namespace qv
