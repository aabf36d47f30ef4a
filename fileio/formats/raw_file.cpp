/*
 * Reads raw scanner data files: the first four bytes tell the revision, a header pool of fixed
 * size gives the layout, and the samples follow the pool. ReadHeader finds the revision, loads the
 * pool and lets FillRecord turn it into the record. ReadData later works from that record alone,
 * without the pool, and checks it again against the file and the target array before writing. In
 * the file, receivers are the outermost loop, then slices, then echoes, then views. When the
 * baseline count is not negative, one baseline view precedes the views of each plane.
 */
#include "fileio/formats/raw_file.h"

#include "core/byte_order.h"
#include "core/data_space.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/format_bytes.h"
#include "fileio/formats/load_session.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace qv {
namespace {

// Layouts of the image block.
enum Layout { k5x, k7, k8, k9, k11, k14, k15, k16, k20, k24, k26, k27, k28, k28002 };

// Each row covers low up to, but not including, high, and some numbers, such as 6.5, fall between
// rows. The float nearest to 28.002 is slightly above the double 28.002, so it selects the last
// row and not the k28 row. A new row also needs its positions in the layout switches of
// FillRecord.
const RawRevision kRevisions[] = {
    { 5, 6, true, 39940, "5x pool size %d\r\n", k5x },
    { 7, 8, true, 39984, "7x pool size %d\r\n", k7 },
    { 8, 9, true, 60464, "8x pool size %d\r\n", k8 },
    { 9, 10, false, 61464, "9x pool size %d\r\n", k9 },
    { 11, 12, false, 66072, "11x pool size %d\r\n", k11 },
    { 14, 15, false, 145908, "14x pool size %d\r\n", k14 },
    { 15, 16, false, 145908, "15x pool size %d\r\n", k15 },
    { 16, 17, false, 145908, "16x pool size %d\r\n", k16 },
    { 20, 21, false, 149788, "20x pool size %d\r\n", k20 },
    { 24, 25, false, 157276, "24x pool size %d\r\n", k24 },
    { 26, 27, false, 213684, "26x pool size %d\r\n", k26 },
    { 27, 28, false, 219828, "27 pool size %d\r\n", k27 },
    { 28, 28.002, false, 228020, "28 pool size %d\r\n", k28 },
    { 28.002, 29, false, 228020, "28.002 pool size %d\r\n", k28002 },
};

constexpr const char* kNotRaw = "not raw header rev 5.2, 7, 8, 9, 11, 14, 15, 16, 20, 24, 26, 28";
constexpr const char* kBadSizes = "raw header sizes out of range";

// Reads numbers at byte positions of the pool in the revision's byte order. It holds a reference,
// so the pool must outlive it, and it checks no range: a position must lie inside the pool size of
// its layout.
struct Reader {
    const std::vector<std::uint8_t>& p;
    bool big;
    std::uint16_t u16(std::size_t at) const { return GetU16(&p[at], big); }
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(GetU16(&p[at], big)); }
    std::uint32_t u32(std::size_t at) const { return GetU32(&p[at], big); }
    float f32(std::size_t at) const { return GetFloat(&p[at], big); }
};

// The bytes of the data a record describes (false on overflow).
bool DataBytes(const OpenFileInfo& r, std::uint64_t& bytes)
{
    // Bytes of one component; a complex point has two. For 256 two-byte samples, 256 views plus a
    // baseline, 10 slices, 1 echo and 8 receivers the result is 1024 x 257 x 10 x 8 = 21053440.
    const std::uint64_t point = r.desc.GetType() == kTypeComplexI2 ? 2 : 4;
    // A baseline count of 0 still adds the extra view, just as ReadData reads one whenever the
    // count is not negative. The two conditions must stay alike, or the size check no longer fits
    // the reading.
    const std::uint64_t views = r.desc.GetRes(1) + (r.baseline_count >= 0 ? 1 : 0);
    return MultiplyChecked(r.desc.GetRes(0), 2 * point, &bytes)
        && MultiplyChecked(bytes, views, &bytes) && MultiplyChecked(bytes, r.desc.GetRes(2), &bytes)
        && MultiplyChecked(bytes, r.desc.GetRes(3), &bytes)
        && MultiplyChecked(bytes, r.desc.GetRes(4), &bytes);
}

} // namespace

const RawRevision* FindRawRevision(const std::uint8_t bytes[4])
{
    // The byte order is unknown until a row matches, so the bytes are decoded both ways and each
    // row tests the reading of its own order. NaN matches no row.
    const double be = GetFloatBe(bytes), le = GetFloatLe(bytes);
    for (const RawRevision& row : kRevisions) {
        const double v = row.bigEndian ? be : le;
        if (v >= row.low && v < row.high)
            return &row;
    }
    return nullptr;
}

// The record is written only after all size checks have passed, so a false return leaves it
// unchanged.
bool RawFileReader::FillRecord(const RawRevision& rev, const std::vector<std::uint8_t>& pool,
    OpenFileInfo& record, std::string& status)
{
    const Reader r { pool, rev.bigEndian };
    // Relies on the order of Layout: the layouts from k26 on keep these fields at the later
    // positions, so a new one must be placed on the right side of k26.
    const bool late = rev.layout >= k26;
    std::uint32_t flags = 0;
    // Only bit 0x40 is used below. The big-endian revisions hold it in a 16-bit field; a 32-bit
    // read there would move it to the upper half, where the test would miss it.
    if (late)
        flags = r.u32(132);
    else if (rev.bigEndian)
        flags = r.u16(56);
    else
        flags = r.u32(56);
    const std::uint64_t slices = rev.layout == k28002 ? r.u32(3200) : r.u16(late ? 144 : 68);
    const std::uint16_t echoes = r.u16(late ? 146 : 70);
    // Kept signed, because a negative count means that the file holds no baseline views.
    const std::int16_t baselines = r.i16(late ? 152 : 76);
    const std::uint16_t pointSize = r.u16(late ? 158 : 82);
    const std::uint16_t samples = r.u16(late ? 178 : 102);
    const std::uint16_t views = r.u16(late ? 180 : 104);
    const std::int64_t first = r.i16(late ? 264 : 200), last = r.i16(late ? 266 : 202);

    // Slice table: the largest first value of the entries.
    std::uint64_t table = 10242, entry = 40;
    // k5x, k7, k8 and k9 keep the start 10242 and the entry size 40; k11 changes only the entry
    // size.
    switch (rev.layout) {
    case k11: entry = 44; break;
    case k14: case k15: case k16: table = 34818; entry = 48; break;
    case k20: case k24: table = 36866; entry = 48; break;
    case k26: case k27: table = 36866; entry = 72; break;
    case k28: case k28002: table = 36866; entry = 76; break;
    default: break;
    }
    std::uint64_t tableBytes = 0;
    // Comparing with the room left after the table's start avoids a sum that could wrap. For k5x,
    // 39940 - 10242 leaves 29698 bytes, enough for 742 entries of 40.
    if (!MultiplyChecked(slices, entry, &tableBytes) || table > pool.size()
        || tableBytes > pool.size() - table) {
        status = kBadSizes;
        return false;
    }
    // The third size of the data is this maximum, not the slice count of the header: entries
    // starting with 1, 2, 3, 1, 2, 3 give 3. Without entries z stays 0 and is refused below.
    std::int64_t z = 0;
    for (std::uint64_t s = 0; s < slices; ++s)
        z = std::max<std::int64_t>(z, r.i16(table + s * entry));
    // Both ends count, so 0 to 7 gives 8 receivers; a last before first gives less than 1 and is
    // refused.
    const std::int64_t receivers = last - first + 1;
    // At least two views are needed because the record's second size is one less than this count.
    if (samples < 1 || views < 2 || z < 1 || echoes < 1 || receivers < 1) {
        status = kBadSizes;
        return false;
    }

    // Spacings and numbers.
    float sx = 1, sy = 1, t0 = 0, t1 = 0;
    bool haveZ = false;
    std::int32_t exam = 0, series = 0, image = 0;
    // Positions here are relative to the start of the image block. With scaled set, the spacing is
    // the inverse of the stored value times a 16-bit count: 0.5 with 256 gives 1 / 128 =
    // 0.0078125.
    auto block = [&](std::size_t at, std::size_t xs, std::size_t m, std::size_t z0, std::size_t z1,
                     bool scaled) {
        sx = r.f32(at + xs);
        sy = r.f32(at + xs + 4);
        if (scaled) {
            sx = 1.0f / (sx * static_cast<float>(r.i16(at + m)));
            sy = 1.0f / (sy * static_cast<float>(r.i16(at + m + 2)));
        }
        t0 = r.f32(at + z0);
        t1 = r.f32(at + z1);
        haveZ = true;
        exam = r.u16(at + 8);
        series = r.u16(at + 10);
        image = r.u16(at + 12);
    };
    // Positions here count from the start of the pool, and the second number of each pair follows
    // 4 bytes after the first. The image number has 32 bits in these layouts, unlike the 16 bits
    // that block reads.
    auto fixed = [&](std::size_t xs, std::size_t z0, std::size_t e, std::size_t s, std::size_t i,
                     bool signedSeries) {
        sx = r.f32(xs);
        sy = r.f32(xs + 4);
        t0 = r.f32(z0);
        t1 = r.f32(z0 + 4);
        haveZ = true;
        exam = r.u16(e);
        series = signedSeries ? r.i16(s) : r.u16(s);
        image = static_cast<std::int32_t>(r.u32(i));
    };
    // The default case serves k28 and k28002; a new layout without a case of its own would be read
    // at their positions.
    switch (rev.layout) {
    case k5x: block(38916, 50, 30, 26, 116, true); break;
    case k7: break; // no image block: spacings 1, numbers 0
    case k8: block(38940, 52, 32, 28, 120, true); break;
    case k9: block(59928, 52, 0, 28, 120, false); break;
    case k11:
    case k14:
        sx = r.f32(64536 + 384);
        sy = r.f32(64536 + 388);
        t0 = r.f32(64536 + 12);
        t1 = r.f32(64536 + 16);
        haveZ = true;
        exam = r.u16(64536 + 664);
        series = r.u16(64536 + 676);
        image = r.u16(64536 + 678);
        break;
    case k15: fixed(144308, 143936, 144884, 144896, 144752, true); break;
    case k16: fixed(144356, 143984, 144932, 144944, 144800, false); break;
    case k20: case k24: fixed(148028, 147656, 148712, 148724, 148576, false); break;
    case k26: case k27: fixed(198868, 198496, 199552, 199564, 199416, false); break;
    default: fixed(207060, 206688, 207744, 207756, 207608, false); break;
    }
    // The bit chooses the z spacing. With it, 32 slices and t0 = 0.25 give 1 / 8 = 0.125; without
    // it, t0 = 5 and t1 = 1 give 6.
    const bool threeD = (flags & 0x40) != 0;
    float sz = 1;
    if (haveZ)
        sz = threeD ? 1.0f / (static_cast<float>(slices) * t0) : t0 + t1;

    record.offset = rev.poolSize;
    record.swap = rev.bigEndian ? 1 : 0;
    // A point size other than 2 is taken as four-byte components. The header's view count includes
    // the baseline, so 257 views become a second size of 256.
    record.desc.SetTypeRes(pointSize == 2 ? kTypeComplexI2 : kTypeComplexI4, samples, views - 1u,
        static_cast<std::uint64_t>(z), echoes, static_cast<std::uint64_t>(receivers), 1);
    record.desc.SetSpacing(sx, sy, sz, 1, 1, 1);
    record.exam = exam;
    record.series = series;
    record.image = image;
    record.raw_flag = threeD ? 0x40 : 0;
    record.frame_count = echoes;
    record.receiver_count = static_cast<std::int32_t>(receivers);
    record.baseline_count = baselines;
    record.rgb = 0;
    record.skip_x = record.skip_y = record.skip_z = record.skip_t = record.skip_u = record.skip_v = 0;
    return true;
}

int RawFileReader::ReadHeader(HeaderContext& context, OpenFileInfo& record)
{
    fmt::FilePtr file = OpenHeaderFile(context, record, record.path);
    if (!file)
        return 0;
    const std::int64_t length = fmt::FileLength(file.get());
    std::uint8_t first[4];
    const RawRevision* rev = nullptr;
    // Stays empty as long as all goes well; each failure below only sets it, and the one test
    // after the branches reports it and marks the record.
    std::string status;
    // The row is looked up only after the four bytes were read; a failed read and an unknown
    // revision give the same message.
    if (!fmt::ReadAt(file.get(), length, 0, first, 4) || !(rev = FindRawRevision(first))) {
        status = kNotRaw;
    } else {
        std::vector<std::uint8_t> pool(rev->poolSize);
        std::uint64_t bytes = 0;
        if (!fmt::ReadAt(file.get(), length, 0, pool.data(), pool.size())) {
            status = kReadFailed;
        } else {
            char line[64];
            std::snprintf(line, sizeof line, rev->history, static_cast<int>(rev->poolSize));
            // The history gets its line as soon as the pool is read, even when FillRecord then
            // refuses the sizes.
            host().historyText(line);
            // The pool was read in full, so length is at least poolSize and the subtraction below
            // can't wrap.
            if (FillRecord(*rev, pool, record, status)) {
                // The data the header describes must be in the file.
                if (!DataBytes(record, bytes)
                    || bytes > static_cast<std::uint64_t>(length) - rev->poolSize)
                    status = kReadFailed;
            }
        }
    }
    if (!status.empty()) {
        context.status = status;
        record.status = status;
        record.failed = 1;
        return 0;
    }
    // Comes after FillRecord so that the record already has its offset, byte order and sizes. A
    // preview without a buffer only turns the drawing off; the header step still succeeds.
    if (context.options.preview && context.preview) {
        ReadBinaryPreview(context, record, file.get());
        context.drawPreview = context.preview->GetBuffer() != nullptr;
    }
    // The panel's baseline choice: ignore, add or subtract.
    record.add_baseline = context.options.baselines[1] ? 1 : 0;
    record.subtract_baseline = context.options.baselines[2] ? 1 : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%d baselines", record.baseline_count);
    context.status = text;
    record.status = text;
    return 1;
}

int RawFileReader::ReadData(LoadSession& session, OpenFileInfo& record)
{
    fmt::FilePtr file = OpenDataFile(session, record);
    if (!file)
        return 0;
    CDataSpace& space = globalDataSpace();
    // A new array takes its type and sizes from the record; otherwise the samples go into the
    // array that already has this name.
    COstData* target = session.new_array ? space.NewData(&record.desc, session.data_name.c_str())
                                         : space.FindData(session.data_name.c_str());
    if (!target || !target->GetBuffer()) {
        // Only an array made here is deleted again; one that existed before is left in place.
        if (target && session.new_array)
            space.DelData(target);
        record.status = kAllocFailed;
        return 0;
    }
    session.target = target;
    // Set to the failure text in advance, so the checks and loops below only have to clear ok.
    record.status = kReadFailed;
    const COstData& d = record.desc;
    const std::int64_t length = fmt::FileLength(file.get());
    const bool i2 = d.GetType() == kTypeComplexI2;
    // e is the size of a whole complex point, 4 or 8 bytes, twice what DataBytes calls point.
    const std::uint64_t x = d.GetRes(0), y = d.GetRes(1), e = i2 ? 4 : 8;
    std::uint64_t bytes = 0, start = 0;
    // The loops count by receiver_count and frame_count while DataBytes multiplies the sizes, so
    // the two must agree. The offset is compared with 0 and with the length before the difference
    // is cast to unsigned.
    bool ok = record.offset >= 0 && record.receiver_count >= 0 && record.frame_count >= 0
        && static_cast<std::uint64_t>(record.receiver_count) == d.GetRes(4)
        && static_cast<std::uint64_t>(record.frame_count) == d.GetRes(3) && DataBytes(record, bytes)
        && length >= record.offset && bytes <= static_cast<std::uint64_t>(length - record.offset)
        && target->GetType() == d.GetType() && target->GetRes(0) == x && target->GetRes(1) == y;
    // Every plane the loops write must exist in the target.
    if (ok) {
        // The loops only step upward, so testing the first and the last plane covers those
        // between: at_z 4 with 10 slices ends at 13. The positions found here are not used
        // further.
        std::uint64_t last = 0;
        ok = fmt::PlaneStart(*target, record.at_z, record.at_t, record.at_u, record.at_v, start)
            && fmt::PlaneStart(*target, record.at_z + static_cast<std::int64_t>(d.GetRes(2)) - 1,
                record.at_t + record.frame_count - 1, record.at_u + record.receiver_count - 1,
                record.at_v, last);
    }
    std::vector<std::uint8_t> baseline(x * e);
    std::uint64_t at = static_cast<std::uint64_t>(record.offset);
    // Reads the next view and moves the file position on by x * e bytes, so calls must follow the
    // order of the file. Baselines pass through the same byte swap, which lets them be combined
    // with the views in host order.
    auto readView = [&](std::uint8_t* to) {
        if (!fmt::ReadAt(file.get(), length, at, to, x * e))
            return false;
        at += x * e;
        if (record.swap) {
            if (i2)
                SwapBytes2(to, 4 * x);
            else
                SwapBytes4(to, 8 * x);
        }
        return true;
    };
    auto* buffer = static_cast<std::uint8_t*>(target->GetBuffer());
    // Subtracting wins when both choices are set.
    const bool subtract = record.subtract_baseline != 0;
    const bool add = !subtract && record.add_baseline != 0;
    for (std::int64_t r = 0; ok && r < record.receiver_count; ++r) {
        for (std::uint64_t j = 0; ok && j < d.GetRes(2); ++j) {
            for (std::int64_t k = 0; ok && k < record.frame_count; ++k) {
                std::uint64_t plane = 0;
                ok = fmt::PlaneStart(*target, record.at_z + static_cast<std::int64_t>(j),
                    record.at_t + k, record.at_u + r, record.at_v, plane);
                // The baseline view is read even if it will not be applied, because reading moves
                // the position past it; without this every later view would be off by one.
                if (ok && record.baseline_count >= 0)
                    ok = readView(baseline.data());
                for (std::uint64_t v = 0; ok && v < y; ++v) {
                    // plane counts points, not bytes: plane 65536, view 2, width 256 and 4 bytes
                    // per point give byte 264192.
                    std::uint8_t* to = buffer + (plane + v * x) * e;
                    ok = readView(to);
                    if (!ok || record.baseline_count <= 0 || !(add || subtract))
                        continue;
                    // Component by component in the sample's width (wrapping).
                    for (std::uint64_t c = 0; c < 2 * x; ++c) {
                        // The arithmetic is unsigned so that overflow wraps: 5 - 7 is stored as
                        // 65534, which reads back as -2 in a signed 16-bit sample. memcpy avoids
                        // any demand on the alignment of the byte buffers.
                        if (i2) {
                            std::uint16_t a, b;
                            std::memcpy(&a, to + 2 * c, 2);
                            std::memcpy(&b, baseline.data() + 2 * c, 2);
                            a = static_cast<std::uint16_t>(subtract ? a - b : a + b);
                            std::memcpy(to + 2 * c, &a, 2);
                        } else {
                            std::uint32_t a, b;
                            std::memcpy(&a, to + 4 * c, 4);
                            std::memcpy(&b, baseline.data() + 4 * c, 4);
                            a = subtract ? a - b : a + b;
                            std::memcpy(to + 4 * c, &a, 4);
                        }
                    }
                }
            }
        }
    }
    // Reached after a failure too, when some planes may already hold new samples; ok tells the
    // closing step which case it is.
    return EndDataStep(session, record, *target, ok);
}

} // namespace qv
