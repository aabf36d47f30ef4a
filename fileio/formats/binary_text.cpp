/*
 * Loads number files in two steps that share an OpenFileInfo record. A header step copies the
 * panel's type, sizes, skips and offset into the record, and a data step later reopens the file,
 * obtains an array in the global data space and fills it. Unusable panel values pass through the
 * header step and are refused in the data step, for binary files by ComputeBinaryLayout. Header
 * messages go to the context's status and data messages to the record's. Once a data step has its
 * target array, it finishes through EndDataStep, which keeps or deletes that array.
 */
#include "fileio/formats/binary_text.h"
#include "core/number_read.h"

#include "core/plain_file.h"
#include "core/byte_swap.h"
#include "core/data_space.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "core/value_convert.h"
#include "fileio/formats/format_bytes.h"
#include "fileio/formats/load_session.h"

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <string>

namespace qv {
namespace {

using fmt::FileLength;
using fmt::FilePtr;

// Relative and absolute seeks in 64 bits.
bool SeekBy(std::FILE* f, std::int64_t amount)
{
    // A zero amount skips the call, which matters because the read loops come here after every
    // row. Seeking past the end of a file succeeds, so a file cut short is noticed only by the
    // next read.
    return amount == 0 || fseeko(f, static_cast<off_t>(amount), SEEK_CUR) == 0;
}

bool SeekTo(std::FILE* f, std::int64_t position)
{
    return fseeko(f, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool ReadBytes(std::FILE* f, void* to, std::uint64_t bytes)
{
    // With an item size of 1, fread returns a byte count, so a partial read counts as failure
    // whether the file ended or an error occurred.
    return std::fread(to, 1, bytes, f) == bytes;
}

// a + b within 64 bits.
bool Add(std::uint64_t a, std::uint64_t b, std::uint64_t& out)
{
    // The builtin reports true on overflow, hence the negation; after a false result, out holds
    // the wrapped sum and must not be used.
    return !__builtin_add_overflow(a, b, &out);
}

// The panel sizes: an unusable text counts as 0.
std::uint64_t PanelSize(const std::string& text)
{
    const std::int64_t v = PanelNumber(text);
    // The 0 is kept rather than raised to 1, so that the data steps can refuse the record instead
    // of loading a size nobody entered.
    return v > 0 ? static_cast<std::uint64_t>(v) : 0;
}

void SetDescFromPanel(OpenFileInfo& record, const COpen& options, int axes)
{
    // Axes beyond the given count keep size 1, which leaves the element count unchanged. An
    // invalid panel type falls back to kTypeR4.
    std::uint64_t res[6] = { 1, 1, 1, 1, 1, 1 };
    for (int a = 0; a < axes; ++a)
        res[a] = PanelSize(options.res[a]);
    const ElementType type = IsValidType(options.datatype) ? options.datatype : kTypeR4;
    record.desc.SetTypeRes(type, res[0], res[1], res[2], res[3], res[4], res[5]);
    record.desc.SetSpacing(1, 1, 1, 1, 1, 1);
}

void SetSkipsFromPanel(OpenFileInfo& record, const COpen& options, int axes)
{
    std::int64_t* skips[6] = { &record.skip_x, &record.skip_y, &record.skip_z, &record.skip_t,
        &record.skip_u, &record.skip_v };
    // Unused axes get 0, the neutral value in the layout sums. Negative numbers are stored
    // unchanged, and the binary steps test for them before any cast to unsigned.
    for (int a = 0; a < 6; ++a)
        *skips[a] = a < axes ? PanelNumber(options.skip[a]) : 0;
    record.offset = PanelNumber(options.offset);
}

// One value into an element component of base type b.
void StoreDouble(char* to, int base, double value)
{
    // Turns the runtime base type into a compile-time T, so that ConvertValue and StoreAs are
    // instantiated for the component's real type.
    DispatchType<10>(base, [&](auto t) {
        using T = BaseT<decltype(t)::value>;
        StoreAs<T>(to, ConvertValue<T>(value));
    });
}

// One number of a text file: blanks skipped, then a real as the one number parse reads it
// (+-inf beyond the double range, a signed 0 below it, any number of digits), then its one
// separator character taken. False at the end of the file or on a word that is not a number.
bool ReadTextNumber(std::FILE* file, double& value)
{
    // Kept as an int so that EOF stays distinct from every character. For "12,34" the first call
    // collects "12" and consumes the comma, and the next starts at the 3. In "1,,2" the second
    // call meets a comma at once and hands on an empty word.
    int ch = std::fgetc(file);
    while (ch != EOF && std::isspace(ch))
        ch = std::fgetc(file);
    std::string word;
    // The characters a number may hold (digits, sign, point, exponent, inf and nan).
    while (ch != EOF
        && (std::isdigit(ch) || ch == '+' || ch == '-' || ch == '.' || std::isalpha(ch))) {
        word += char(ch);
        ch = std::fgetc(file);
    }
    // ch is the separator after the number (or the end).
    return qv::ParseReal(word, value);
}

} // namespace

std::string CantOpenText(const std::string& name)
{
    return "can't open file '" + name + "' for reading";
}

FilePtr OpenToRead(const std::string& path, const std::string& shown, std::string& failure, const char* mode)
{
    std::string why;
    FilePtr file(OpenPlainStream(path, mode, why));
    // failure is written only when opening fails, so an earlier message survives a success. A
    // non-empty why names the reason for the refusal; otherwise the general text is used.
    if (!file)
        failure = why.empty() ? CantOpenText(shown) : why + ": not read";
    return file;
}

// ---------------------------------------------------------------- header steps

FilePtr OpenHeaderFile(HeaderContext& context, OpenFileInfo& record, const std::string& shown,
    const char* mode)
{
    // Cleared first, because the record may still carry the mark of an earlier attempt.
    record.failed = 0;
    FilePtr file = OpenToRead(record.path, shown, context.status, mode);
    if (!file)
        record.failed = 1;
    return file;
}

int ReadBinaryHeader(HeaderContext& context, OpenFileInfo& record)
{
    // The file is opened even when no preview is wanted, so that one that can't be read fails here
    // and not first in the data step.
    FilePtr file = OpenHeaderFile(context, record, record.name);
    if (!file)
        return 0;
    SetDescFromPanel(record, context.options, 6);
    record.rgb = 0;
    record.swap = context.options.swap;
    SetSkipsFromPanel(record, context.options, 6);
    if (context.options.preview && context.preview) {
        // A preview failure does not fail the header step: it leaves its message in the context's
        // status, and the step still returns 1.
        ReadBinaryPreview(context, record, file.get());
        context.drawPreview = true;
    }
    return 1;
}

int ReadTextHeader(HeaderContext& context, OpenFileInfo& record)
{
    FilePtr file = OpenHeaderFile(context, record, record.path, "r");
    if (!file)
        return 0;
    // Any value but 1 selects entry 0, which keeps the index inside the table. ReadTextData later
    // compares the stored text to choose its reading order.
    const int perLine = context.options.perline == 1 ? 1 : 0;
    std::snprintf(record.per_line, sizeof record.per_line, "%s", kPerLineTexts[perLine]);
    // Only four axes are taken from the panel, so u and v have size 1; the plane count in
    // ReadTextData relies on that.
    SetDescFromPanel(record, context.options, 4);
    record.rgb = 0;
    SetSkipsFromPanel(record, context.options, 4);
    record.baseline_count = -1;
    return 1;
}

void ReadBinaryPreview(HeaderContext& context, OpenFileInfo& record, std::FILE* file)
{
    COstData& preview = *context.preview;
    const std::uint64_t nx = record.desc.GetRes(0);
    const std::uint64_t w = std::min(nx, kPreviewLimit);
    const std::uint64_t h = std::min(record.desc.GetRes(1), kPreviewLimit);
    preview.FreeData();
    preview.SetTypeRes(record.desc.GetType(), w, h, 1, 1, 1, 1);
    if (!preview.Allocate()) {
        context.status = "alloc failed for preview";
        return;
    }
    // Zeroed so that rows not reached before a failed read show as 0 and not as leftover memory.
    std::memset(preview.GetBuffer(), 0, preview.GetBytes());
    const std::uint64_t e = static_cast<std::uint64_t>(preview.GetElementSize());
    auto failRead = [&] { context.status = "preview read failed"; };
    // The preview runs without ComputeBinaryLayout, so negative values have to be stopped here,
    // before the cast to unsigned below.
    if (record.offset < 0 || record.skip_x < 0 || record.skip_y < 0)
        return failRead();
    // The rest of a row beyond the preview: (nx - w) elements with their skips.
    std::uint64_t rest = 0;
    // With 5000 elements of 4 bytes per row and skip_x 2, the preview takes 4096 and rest is 904 x
    // 6 = 5424 bytes. The limit of INT64_MAX is there because SeekBy takes a signed amount.
    if (!MultiplyChecked(nx - w, e + static_cast<std::uint64_t>(record.skip_x), &rest)
        || rest > INT64_MAX)
        return failRead();
    if (!SeekTo(file, record.offset))
        return failRead();
    if (context.openType == 7 && !SeekBy(file, static_cast<std::int64_t>(w * e)))
        return failRead();
    char* to = static_cast<char*>(preview.GetBuffer());
    for (std::uint64_t j = 0; j < h; ++j) {
        // Elements separated by skips must be read one at a time; without skips a whole preview
        // row is one read.
        if (record.skip_x) {
            for (std::uint64_t i = 0; i < w; ++i, to += e) {
                if (!ReadBytes(file, to, e) || !SeekBy(file, record.skip_x))
                    return failRead();
            }
        } else {
            if (!ReadBytes(file, to, w * e))
                return failRead();
            to += w * e;
        }
        if (!SeekBy(file, static_cast<std::int64_t>(rest)) || !SeekBy(file, record.skip_y))
            return failRead();
    }
    if (record.swap) {
        ByteSwapper swapper;
        swapper.SwapArray(preview);
    }
}

// Each early return leaves valid false, and the level sizes may then be only partly filled.
// Example: 10 x 5 elements of 2 bytes, skip_x 1, skip_y 4, offset 100 give row 10 x 3 = 30, plane
// 5 x 34 = 170 and an end of 270.
BinaryLayout ComputeBinaryLayout(const OpenFileInfo& record)
{
    BinaryLayout L;
    const COstData& d = record.desc;
    if (!IsValidType(d.GetType()) || record.offset < 0)
        return L;
    std::uint64_t skips = 0;
    for (int a = 0; a < 6; ++a) {
        // Refusing a size of 0 also keeps row, plane and volume above 0, and ShowBinaryInfo
        // divides by them.
        if (record.Skip(a) < 0 || d.GetRes(a) == 0)
            return L;
        skips += static_cast<std::uint64_t>(record.Skip(a)); // each below 2^31
    }
    const std::uint64_t e = static_cast<std::uint64_t>(d.GetElementSize());
    std::uint64_t* levels[6] = { &L.row, &L.plane, &L.volume, &L.blockT, &L.blockU, &L.total };
    // row = X (skip_x + e); every further level = size x (previous + skip of that level).
    std::uint64_t inner = e;
    for (int a = 0; a < 6; ++a) {
        std::uint64_t unit = 0;
        if (!Add(inner, static_cast<std::uint64_t>(record.Skip(a)), unit)
            || !MultiplyChecked(d.GetRes(a), unit, levels[a]))
            return L;
        inner = *levels[a];
    }
    std::uint64_t end = 0;
    // File positions are signed, so an end beyond INT64_MAX could not be reached by a seek.
    if (!Add(L.total, static_cast<std::uint64_t>(record.offset), end) || end > INT64_MAX)
        return L;
    // One skip of every level follows the last element, and the file need not contain those. In
    // the example above, 270 - 5 = 265, exactly where the last element ends. As no size is 0,
    // total includes each skip at least once and the subtraction can't wrap.
    L.needed = end - skips;
    L.valid = true;
    return L;
}

void ShowBinaryInfo(int openType, const OpenFileInfo& record, std::string& status, std::string& info)
{
    if (openType != 3)
        return;
    // Set in advance; it remains when the file can't be opened or its length is not above 0. The
    // info line below is filled in either case.
    status = "unable to access file";
    std::string why;
    if (FilePtr file { OpenPlainStream(record.path, "rb", why) }) {
        const std::int64_t size = FileLength(file.get());
        if (size > 0) {
            const BinaryLayout L = ComputeBinaryLayout(record);
            if (L.valid) {
                // An offset past the end leaves no rows, planes or cubes.
                const std::uint64_t usable = static_cast<std::uint64_t>(size) > std::uint64_t(record.offset)
                    ? static_cast<std::uint64_t>(size) - static_cast<std::uint64_t>(record.offset)
                    : 0;
                char text[256];
                std::snprintf(text, sizeof text,
                    "file size:%" PRId64 "  data size:%" PRIu64 "\n%" PRIu64 " x lines; %" PRIu64
                    " xy planes; %" PRIu64 " xyz cubes",
                    size, L.total + static_cast<std::uint64_t>(record.offset), usable / L.row,
                    usable / L.plane, usable / L.volume);
                status = text;
            } else {
                status = kNoSense;
            }
        }
    }
    const COstData& d = record.desc;
    char text[128];
    std::snprintf(text, sizeof text, "%s (%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 ")",
        d.GetTypeName(), d.GetRes(0), d.GetRes(1), d.GetRes(2), d.GetRes(3));
    info = text;
}

// ---------------------------------------------------------------- data steps

namespace {

// Reads the layout into to (the record's element count, contiguous).
bool ReadBinaryBody(std::FILE* f, const OpenFileInfo& r, char* to)
{
    // The caller must have a valid layout and room for the whole element count at to, because
    // neither is tested here.
    const COstData& d = r.desc;
    const std::uint64_t e = static_cast<std::uint64_t>(d.GetElementSize());
    ByteSwapper swapper;
    swapper.InitForType(d.GetType());
    const std::uint64_t X = d.GetRes(0);
    if (!SeekTo(f, r.offset))
        return false;
    bool noSkips = true;
    for (int a = 0; a < 6; ++a)
        noSkips = noSkips && r.Skip(a) == 0;
    if (noSkips) {
        // One stretch of bytes: read at once, or in pieces small enough to be swapped while
        // they are still in the cache.
        std::uint64_t left = d.GetBytes();
        // Pieces are 1 MiB when swapping and 1 GiB otherwise, rounded down to whole elements so
        // that no element is split between two swaps. With e = 12, 1048576 would become 1048572.
        const std::uint64_t piece = (std::uint64_t(1) << (r.swap ? 20 : 30)) / e * e;
        while (left) {
            const std::uint64_t n = std::min(left, piece);
            if (!ReadBytes(f, to, n))
                return false;
            if (r.swap)
                swapper.Swap(to, n / e);
            to += n;
            left -= n;
        }
        return true;
    }
    // The loops follow the file order with x fastest, and each level's skip is taken after its
    // inner loop ends. The skips after the very last element may lie past the end of the file,
    // which the seeks accept, in agreement with the needed length.
    for (std::uint64_t v = 0; v < d.GetRes(5); ++v) {
        for (std::uint64_t u = 0; u < d.GetRes(4); ++u) {
            for (std::uint64_t t = 0; t < d.GetRes(3); ++t) {
                for (std::uint64_t z = 0; z < d.GetRes(2); ++z) {
                    for (std::uint64_t y = 0; y < d.GetRes(1); ++y) {
                        if (r.skip_x) {
                            for (std::uint64_t x = 0; x < X; ++x, to += e) {
                                if (!ReadBytes(f, to, e) || !SeekBy(f, r.skip_x))
                                    return false;
                                if (r.swap)
                                    swapper.Swap(to, 1);
                            }
                        } else {
                            if (!ReadBytes(f, to, X * e))
                                return false;
                            if (r.swap)
                                swapper.Swap(to, X);
                            to += X * e;
                        }
                        if (!SeekBy(f, r.skip_y))
                            return false;
                    }
                    if (!SeekBy(f, r.skip_z))
                        return false;
                }
                if (!SeekBy(f, r.skip_t))
                    return false;
            }
            if (!SeekBy(f, r.skip_u))
                return false;
        }
        if (!SeekBy(f, r.skip_v))
            return false;
    }
    return true;
}

} // namespace

FilePtr OpenDataFile(LoadSession& session, OpenFileInfo& record, const char* mode)
{
    // Cleared before opening, so that a failed open can't leave the session pointing at an earlier
    // array.
    session.target = nullptr;
    return OpenToRead(record.path, record.name, record.status, mode);
}

int EndDataStep(LoadSession& session, OpenFileInfo& record, COstData& target, bool read)
{
    if (!read) {
        // In stack mode the target is the stack array itself, so a failed file removes all of it,
        // including parts read before. The session's pointer is cleared because it would otherwise
        // dangle.
        globalDataSpace().DelData(&target);
        session.target = nullptr;
        record.status = kReadFailed;
        return 0;
    }
    target.CopySpacing(record.desc);
    record.status = kReadingComplete;
    return 1;
}

int ReadBinaryData(LoadSession& session, OpenFileInfo& record)
{
    FilePtr file = OpenDataFile(session, record);
    if (!file)
        return 0;
    const BinaryLayout layout = ComputeBinaryLayout(record);
    if (!layout.valid) {
        record.status = kNoSense;
        return 0;
    }
    CDataSpace& space = globalDataSpace();
    // In stack mode the stack array exists already; a new array is made only for a file that
    // holds the whole layout.
    COstData* target = session.new_array ? nullptr : space.FindData(session.data_name.c_str());
    const std::int64_t length = FileLength(file.get());
    // The length is compared before NewData is called, so a file that is too short costs no
    // allocation.
    bool ok = length >= 0 && static_cast<std::uint64_t>(length) >= layout.needed;
    if (ok && session.new_array)
        target = space.NewData(&record.desc, session.data_name.c_str());
    if (!target) {
        // Without a target, ok tells the cases apart: false means that the file was too short for
        // a new array to be made, true that no array could be obtained.
        record.status = ok ? kAllocFailed : kReadFailed;
        return 0;
    }
    session.target = target;
    if (ok) {
        // The data go contiguously from element (0, 0, at_z, at_t, at_u, at_v), and never
        // past the end of the target.
        std::uint64_t start = 0;
        // Type and row and plane sizes must match exactly, because the body is written as one
        // contiguous run; a target with wider rows would shift every row after the first.
        // StackStart supplies the first element's index.
        ok = target->GetType() == record.desc.GetType() && target->GetBuffer()
            && target->GetRes(0) == record.desc.GetRes(0) && target->GetRes(1) == record.desc.GetRes(1)
            && fmt::StackStart(*target, record, record.desc.GetCount(), start);
        if (ok) {
            char* to = static_cast<char*>(target->GetBuffer())
                + start * static_cast<std::uint64_t>(target->GetElementSize());
            ok = ReadBinaryBody(file.get(), record, to);
        }
    }
    return EndDataStep(session, record, *target, ok);
}

int ReadTextData(LoadSession& session, OpenFileInfo& record)
{
    FilePtr file = OpenDataFile(session, record, "r");
    if (!file)
        return 0;
    const COstData& d = record.desc;
    // Checked before the array is made, as text files do not pass through ComputeBinaryLayout.
    for (int a = 0; a < 6; ++a) {
        if (d.GetRes(a) == 0 || !IsValidType(d.GetType())) {
            record.status = kNoSense;
            return 0;
        }
    }
    CDataSpace& space = globalDataSpace();
    COstData* target = space.NewData(&record.desc, session.data_name.c_str());
    if (!target) {
        record.status = kAllocFailed;
        host().warning(kAllocFailed);
        return 0;
    }
    session.target = target;
    std::rewind(file.get());
    const bool complex = target->IsComplex();
    const int base = target->GetBaseType();
    const std::uint64_t e = static_cast<std::uint64_t>(target->GetElementSize());
    const std::uint64_t c = target->GetComponentSize();
    char* buffer = static_cast<char*>(target->GetBuffer());
    // Numbers in double precision, so 32-bit integers and doubles keep their values; each
    // is followed by one separator character.
    auto readInto = [&](std::uint64_t index) {
        double re = 0, im = 0;
        char* to = buffer + index * e;
        // Both parts of a complex number are read before either is stored, so a broken pair leaves
        // its element untouched. The imaginary part goes one component size after the real one.
        if (!ReadTextNumber(file.get(), re))
            return false;
        if (complex && !ReadTextNumber(file.get(), im))
            return false;
        StoreDouble(to, base, re);
        if (complex)
            StoreDouble(to + c, base, im);
        return true;
    };
    bool ok = true;
    const std::uint64_t X = d.GetRes(0), Y = d.GetRes(1);
    if (std::strcmp(record.per_line, kPerLineTexts[0]) == 0) {
        // Reading stops at the first failure or once the array is full; numbers left in the file
        // are not looked at.
        const std::uint64_t n = target->GetCount();
        for (std::uint64_t i = 0; ok && i < n; ++i)
            ok = readInto(i);
    } else {
        const std::uint64_t planes = d.GetRes(2) * d.GetRes(3);
        for (std::uint64_t p = 0; ok && p < planes; ++p) {
            const std::uint64_t base0 = p * X * Y;
            // y runs fastest in the file but x in memory. With X = 3 and Y = 2, successive numbers
            // go to indices 0, 3, 1, 4, 2, 5 of the plane.
            for (std::uint64_t x = 0; ok && x < X; ++x)
                for (std::uint64_t y = 0; ok && y < Y; ++y)
                    ok = readInto(base0 + x + X * y);
        }
    }
    return EndDataStep(session, record, *target, ok);
}

} // namespace qv
