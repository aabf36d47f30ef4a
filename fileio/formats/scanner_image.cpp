/*
 * Recognises the header layouts of scanner images, fills the open record from them and reads the
 * 16-bit samples. The header step and the data step use separate reader objects and share only the
 * record: size, spacing, data offset and byte order are found once and then taken from there.
 * Within a step openFile comes first, because each later read goes through field, which needs the
 * open file and its length. Samples are read raw and swapped in memory when the record says so.
 */
#include "fileio/formats/scanner_image.h"

#include "core/byte_order.h"
#include "core/data_space.h"
#include "core/ost_data.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/load_session.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qv {
namespace {

constexpr std::uint32_t kImgf = 0x494d4746;
constexpr std::uint64_t kPrefix = 3228;

} // namespace

ScannerImageReader::ScannerImageReader(OpenFileInfo& record, COstData* preview)
    : record_(record)
    , preview_(preview)
{
}

bool ScannerImageReader::openFile(const std::string& shownName)
{
    // The shown name differs by step: the header step passes the path, the data step the record's
    // name. On failure the callers leave the status as it is after this call.
    file_ = OpenToRead(record_.path, shownName, record_.status);
    if (!file_)
        return false;
    length_ = fmt::FileLength(file_.get());
    return true;
}

bool ScannerImageReader::field(std::uint64_t offset, void* to, std::uint64_t n)
{
    return fmt::ReadAt(file_.get(), length_, offset, to, n);
}

bool ScannerImageReader::ReadIds(std::uint64_t block, bool bigEndian)
{
    // Three 16-bit numbers lie next to each other from byte 8 of the block. They are read into a
    // local buffer first, so a failed read leaves the record's numbers unchanged.
    std::uint8_t b[6];
    if (!field(block + 8, b, 6))
        return false;
    record_.exam = GetU16(b, bigEndian);
    record_.series = GetU16(b + 2, bigEndian);
    record_.image = GetU16(b + 4, bigEndian);
    return true;
}

bool ScannerImageReader::ReadGeometry(std::uint64_t block, bool rev2)
{
    // Revision 3 has its fields two (and four) bytes earlier than the revision-2 layout.
    const std::uint64_t z0 = rev2 ? 28 : 26, xs = rev2 ? 52 : 50, z1 = rev2 ? 120 : 116;
    std::uint8_t a[4], b[8], c[4];
    if (!field(block + z0, a, 4) || !field(block + xs, b, 8) || !field(block + z1, c, 4))
        return false;
    // The z spacing is the sum of two header values that lie apart: 5.0 and 1.5 give 6.5. The x
    // and y spacings are neighbours at xs.
    record_.desc.SetSpacing(GetFloatBe(b), GetFloatBe(b + 4),
        GetFloatBe(a) + GetFloatBe(c), 1.0f, 1.0f, 1.0f);
    return true;
}

bool ScannerImageReader::ReadGeometry11x(std::uint64_t block)
{
    // The offsets are those of the revision 2 layout above, but the floats are little-endian.
    std::uint8_t a[4], b[8], c[4];
    if (!field(block + 28, a, 4) || !field(block + 52, b, 8) || !field(block + 120, c, 4))
        return false;
    record_.desc.SetSpacing(GetFloatLe(b), GetFloatLe(b + 4),
        GetFloatLe(a) + GetFloatLe(c), 1.0f, 1.0f, 1.0f);
    return true;
}

int ScannerImageReader::ReadHeader(bool withPreview)
{
    if (!openFile(record_.path))
        return 0;
    // 56 bytes reach past the revision word at 52, so the two layouts with their tag at the start
    // of the file can be told apart from this one read.
    std::uint8_t h[56];
    if (!field(0, h, sizeof h)) {
        record_.status = kReadFailed;
        return 0;
    }
    std::uint64_t offset = 0, x = 0, y = 0;
    bool big = true;
    bool ok = true;
    if (GetU32Be(h) == kImgf) {
        const int rev = GetU16Be(h + 52);
        if (rev != 2 && rev != 3) {
            record_.status = "unknown rev of 5x header";
            return 0;
        }
        x = GetU32Be(h + 8);
        y = GetU32Be(h + 12);
        if (rev == 2) {
            // Revision 2 has its data and its image block at fixed places. Revision 3 names both
            // in the file: the data offset at byte 4, the position of the block at byte 148.
            offset = 8432;
            ok = ReadIds(2308, true) && ReadGeometry(2308, true);
        } else {
            offset = GetU32Be(h + 4);
            std::uint8_t b[4];
            ok = field(148, b, 4);
            // The 0 is only a placeholder after a failed read; the test of ok in the next
            // statement keeps it from being used.
            const std::uint64_t block = ok ? GetU32Be(b) : 0;
            ok = ok && ReadIds(block, true) && ReadGeometry(block, false);
        }
    } else if ((h[1] == 0xfd && h[2] == 0x07 && h[3] == 0x08)
        || (h[0] == 0x24 && h[1] == 0xfe && h[2] == 0x07 && h[3] == 0x08)) {
        big = false;
        if (GetU16Le(h + 52) != 2) {
            record_.status = "unknown rev of 11x header";
            return 0;
        }
        // Only the layout with FD in byte 1 stores its data offset; the variant always has its
        // data at 9452.
        offset = h[1] == 0xfd ? GetU32Le(h + 4) : 9452;
        x = GetU32Le(h + 8);
        y = GetU32Le(h + 12);
        ok = ReadIds(2816, true) && ReadGeometry11x(2816);
    } else {
        std::uint8_t p[16];
        if (!field(kPrefix, p, sizeof p) || GetU32Be(p) != kImgf) {
            record_.status = "unknown header";
            return 0;
        }
        // The stored offset counts from the start of the embedded header, so the prefix is added:
        // 7904 becomes 11132. The sum is made in 64 bits, where it cannot wrap. The block position
        // 2184 below counts from the start of the file.
        offset = std::uint64_t { GetU32Be(p + 4) } + kPrefix;
        x = GetU32Be(p + 8);
        y = GetU32Be(p + 12);
        ok = ReadIds(2184, true) && ReadGeometry(2184, true);
    }
    // The image must lie wholly in the file (x and y are 32-bit, so x * y * 2 fits 64 bits).
    const std::uint64_t bytes = x * y * 2;
    // The offset is compared with the length first, so the subtraction after it cannot go below
    // zero.
    if (!ok || x == 0 || y == 0 || offset > static_cast<std::uint64_t>(length_)
        || bytes > static_cast<std::uint64_t>(length_) - offset) {
        record_.status = kReadFailed;
        return 0;
    }
    char text[80];
    std::snprintf(text, sizeof text, "exam %d series %d image %d", record_.exam, record_.series,
        record_.image);
    record_.status = text;
    record_.offset = static_cast<std::int64_t>(offset);
    // Read by both ReadPreview and ReadImage: 1 makes them reverse the two bytes of each sample.
    record_.swap = big ? 1 : 0;
    record_.rgb = 0;
    record_.skip_x = record_.skip_y = record_.skip_z = record_.skip_t = record_.skip_u
        = record_.skip_v = 0;
    record_.desc.SetTypeRes(kTypeI2, x, y, 1, 1, 1, 1);
    // Comes last because the preview needs the size, offset and byte order stored above. If it
    // fails only the status text changes; the header still counts as read.
    if (withPreview)
        ReadPreview();
    return 1;
}

void ScannerImageReader::ReadPreview()
{
    if (!preview_ || !file_)
        return;
    const std::uint64_t x = record_.desc.GetRes(0), y = record_.desc.GetRes(1);
    const std::uint64_t w = std::min<std::uint64_t>(x, kPreviewLimit);
    const std::uint64_t h = std::min<std::uint64_t>(y, kPreviewLimit);
    preview_->SetTypeRes(kTypeI2, w, h, 1, 1, 1, 1);
    auto* to = static_cast<std::uint8_t*>(preview_->Allocate());
    if (!to) {
        record_.status = "alloc failed for preview";
        return;
    }
    // Read row by row because the file's rows may be longer than the preview's: with a limit of
    // 4096, an image 5000 wide advances 10000 bytes per row in the file and 8192 in the preview.
    for (std::uint64_t j = 0; j < h; ++j) {
        const std::uint64_t at = static_cast<std::uint64_t>(record_.offset) + j * x * 2;
        if (!field(at, to + j * w * 2, w * 2)) {
            record_.status = "preview read failed";
            return;
        }
    }
    if (record_.swap)
        SwapBytes2(to, 2 * (w * h));
}

COstData* ScannerImageReader::ReadImage(const std::string& dataName, bool newArray)
{
    if (!openFile(record_.name))
        return nullptr;
    CDataSpace& space = globalDataSpace();
    COstData* target = newArray ? space.NewData(&record_.desc, dataName.c_str())
                                : space.FindData(dataName.c_str());
    // Only an array made by this call is removed here; an existing one without a buffer stays.
    if (!target || !target->GetBuffer()) {
        if (target && newArray)
            space.DelData(target);
        record_.status = kAllocFailed;
        return nullptr;
    }
    const std::uint64_t x = record_.desc.GetRes(0), y = record_.desc.GetRes(1);
    std::uint64_t start = 0;
    // The plane goes to (0, 0, at_z, at_t, at_u, at_v) of an i2 array of the image's x and y.
    bool ok = target->GetType() == kTypeI2 && target->GetRes(0) == x && target->GetRes(1) == y
        && fmt::PlaneStart(*target, record_.at_z, record_.at_t, record_.at_u, record_.at_v, start);
    // start counts elements, hence the factor 2 for bytes. The pointer is used only if the checks
    // above passed, which keeps the read inside the chosen plane.
    auto* to = static_cast<std::uint8_t*>(target->GetBuffer()) + start * 2;
    ok = ok && record_.offset >= 0
        && field(static_cast<std::uint64_t>(record_.offset), to, x * y * 2);
    // The array is deleted even if it existed before the call, as in stack mode, so pointers to it
    // must not be used after a null result.
    if (!ok) {
        space.DelData(target);
        record_.status = kReadFailed;
        return nullptr;
    }
    // Covers only the plane just read; swapping the whole array would reverse the planes of
    // earlier reads again.
    if (record_.swap)
        SwapBytes2(to, 2 * (x * y));
    target->CopySpacing(record_.desc);
    record_.status = kReadingComplete;
    return target;
}

int ReadScannerImageHeader(HeaderContext& context, OpenFileInfo& record)
{
    record.failed = 0;
    ScannerImageReader reader(record, context.preview);
    const int ok = reader.ReadHeader(context.options.preview != 0);
    context.status = record.status;
    if (!ok)
        record.failed = 1;
    else if (context.preview && context.preview->GetBuffer())
        context.drawPreview = true;
    return ok;
}

int ReadScannerImageData(LoadSession& session, OpenFileInfo& record)
{
    // A new reader without a preview: it opens the file again and depends on the record as the
    // header step left it.
    ScannerImageReader reader(record);
    session.target = reader.ReadImage(session.data_name, session.new_array != 0);
    return session.target ? 1 : 0;
}

} // namespace qv
