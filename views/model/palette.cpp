/*
 * Fills a 256-entry colour table from a built-in scheme or from a palette array in the global data
 * space, and hands it on as ARGB values or as the colour table of an 8-bit bitmap header.
 * SelectByName is the central entry: it looks for an array of that name first, then for a
 * built-in, and entry writes pass through setEntry, which applies the channel mask. The menu
 * functions turn a picked item into a name that SelectByName accepts. Loading a file creates an
 * array in the data space, so a loaded palette is then selected by name like other arrays.
 */
#include "views/model/palette.h"
#include "core/number_read.h"

#include "core/cursors.h"
#include "core/data_space.h"
#include "core/host.h"
#include "core/plain_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// The position in this list is the built-in's index: BuildBuiltin's cases and PaletteMenu's id
// offsets follow the same order, so the three must change together.
const char* const CPal::kNames[CPal::kBuiltinCount] = { "grey", "awave", "aaasmo",
    "black body yellow", "black body red", "black body green", "black body blue", "spectrum",
    "thallium", "jet", "" };

namespace {

// The rows the keyed tables fix; the rows between are linear between them.
constexpr int kKeyRows[18] = { 0, 16, 32, 48, 64, 80, 96, 112, 127, 128, 144, 160, 176, 192, 208,
    224, 240, 255 };

// ORDER: kKeyRows.
constexpr std::uint8_t kAwave[18][3] = { { 255, 255, 0 }, { 255, 212, 0 }, { 255, 169, 0 },
    { 255, 126, 0 }, { 255, 83, 0 }, { 255, 40, 0 }, { 247, 0, 0 }, { 120, 0, 0 }, { 0, 0, 0 },
    { 0, 0, 0 }, { 0, 0, 128 }, { 0, 0, 255 }, { 0, 43, 255 }, { 0, 86, 255 }, { 0, 129, 255 },
    { 0, 172, 255 }, { 0, 215, 255 }, { 0, 255, 255 } };
constexpr std::uint8_t kAaasmo[18][3] = { { 0, 0, 0 }, { 62, 0, 92 }, { 91, 0, 99 },
    { 102, 0, 145 }, { 0, 6, 193 }, { 0, 89, 234 }, { 0, 152, 171 }, { 0, 170, 13 },
    { 21, 226, 0 }, { 31, 229, 0 }, { 167, 255, 0 }, { 242, 255, 0 }, { 255, 228, 0 },
    { 255, 194, 0 }, { 255, 150, 0 }, { 241, 50, 0 }, { 255, 0, 0 }, { 255, 0, 0 } };
constexpr std::uint8_t kThallium[18][3] = { { 0, 0, 4 }, { 0, 8, 38 }, { 0, 16, 88 },
    { 0, 24, 152 }, { 6, 46, 204 }, { 18, 104, 238 }, { 30, 158, 254 }, { 62, 206, 236 },
    { 100, 216, 200 }, { 104, 218, 196 }, { 132, 228, 134 }, { 156, 216, 78 }, { 180, 204, 50 },
    { 194, 142, 32 }, { 208, 88, 18 }, { 220, 44, 6 }, { 232, 22, 2 }, { 250, 2, 4 } };
constexpr std::uint8_t kJet[18][3] = { { 0, 0, 131 }, { 0, 0, 195 }, { 0, 4, 255 },
    { 0, 68, 255 }, { 0, 131, 255 }, { 0, 195, 255 }, { 4, 255, 255 }, { 68, 255, 191 },
    { 128, 255, 131 }, { 131, 255, 128 }, { 195, 255, 64 }, { 255, 255, 0 }, { 255, 191, 0 },
    { 255, 128, 0 }, { 255, 64, 0 }, { 251, 0, 0 }, { 187, 0, 0 }, { 128, 0, 0 } };

// Linear value between the two key rows around k, rounded with halves away from zero. For kAwave
// at k = 8 the green channel is 255 + (212 - 255) * 8 / 16 = 233.5, stored as 234.
std::array<std::uint8_t, 3> keyed(const std::uint8_t (&table)[18][3], int k)
{
    int i = 0;
    // Stopping at i = 16 keeps i + 1 inside the 18 rows, so k = 255 is computed in the segment 240
    // .. 255 and yields the last row exactly.
    while (i < 16 && kKeyRows[i + 1] <= k)
        ++i;
    const int r0 = kKeyRows[i], r1 = kKeyRows[i + 1];
    std::array<std::uint8_t, 3> out {};
    for (int c = 0; c < 3; ++c) {
        const double a = table[i][c], b = table[i + 1][c];
        const double v = a + (b - a) * double(k - r0) / double(r1 - r0);
        out[c] = static_cast<std::uint8_t>(std::lround(v));
    }
    return out;
}

// Holds a ramp to the byte range before the cast; a plain cast would wrap, turning 345 into 89
// instead of 255.
std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Three ramps of slope 3 that start one after the other: red is full at k = 85, green at 170, blue
// at 255. For k = 100 the result is 255, 45, 0.
std::array<std::uint8_t, 3> blackBody(int k)
{
    return { clampByte(3 * k), clampByte(3 * k - 255), clampByte(3 * k - 510) };
}

// Runs magenta, blue, cyan, green, yellow, red in steps of 5 per row; neighbouring ranges meet, as
// k = 51 gives 0, 0, 255 and k = 102 gives 0, 255, 255.
std::array<std::uint8_t, 3> spectrum(int k)
{
    // Must come before the ranges: the ramp alone would give green 5 * (101 - 51) = 250 here, not
    // 251.
    if (k == 101)
        return { 0, 251, 255 };
    if (k <= 51)
        return { clampByte(255 - 5 * k), 0, 255 };
    if (k <= 102)
        return { 0, clampByte(5 * (k - 51)), 255 };
    if (k <= 153)
        return { 0, 255, clampByte(255 - 5 * (k - 102)) };
    if (k <= 204)
        return { clampByte(5 * (k - 153)), 255, 0 };
    return { 255, clampByte(255 - 5 * (k - 204)), 0 };
}

// Accepts 256 x 3 or 3 x 256 with the four higher axes of size 1, a type that is not negative and
// a buffer to read from.
bool isPaletteShape(const COstData& a)
{
    const std::uint64_t nx = a.GetRes(0), ny = a.GetRes(1);
    if (!((nx == 256 && ny == 3) || (nx == 3 && ny == 256)))
        return false;
    for (int axis = 2; axis < 6; ++axis)
        if (a.GetRes(axis) != 1)
            return false;
    return a.GetType() >= 0 && a.GetBuffer() != nullptr;
}

// The directory goes first, so a dot in a folder name can't cut the result: "a.b/hot.v2.act" gives
// "hot.v2". A leading dot is kept as part of the name, and a path ending in a slash gives
// "palette".
std::string baseName(const std::string& path)
{
    std::string name = path;
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? std::string("palette") : name;
}

} // namespace

// These table numbers are not the built-in indices: tables 0 to 5 are built-ins 1, 2, 3, 7, 8 and
// 9. k is held to 0 .. 255, and an unknown table gives black.
std::array<std::uint8_t, 3> PaletteTableRow(int table, int k)
{
    k = std::clamp(k, 0, 255);
    switch (table) {
    case 0:
        return keyed(kAwave, k);
    case 1:
        return keyed(kAaasmo, k);
    case 2:
        return blackBody(k);
    case 3:
        return spectrum(k);
    case 4:
        return keyed(kThallium, k);
    case 5:
        return keyed(kJet, k);
    default:
        return { 0, 0, 0 };
    }
}

CPal::CPal()
{
    for (int k = 0; k < kEntryCount; ++k)
        setEntry(k, k, k, k);
}

// Bits 1, 2 and 4 of the mask let red, green and blue through; a masked channel is stored as 0.
// The mask acts only while writing, so entries must be filled again after it changes. k isn't
// checked here; the callers keep it within the table.
void CPal::setEntry(int k, int r, int g, int b)
{
    PaletteEntry& e = m_entries[std::size_t(k)];
    e.red = (m_channelMask & 1) ? static_cast<std::uint8_t>(r) : 0;
    e.green = (m_channelMask & 2) ? static_cast<std::uint8_t>(g) : 0;
    e.blue = (m_channelMask & 4) ? static_cast<std::uint8_t>(b) : 0;
    e.flags = kNoCollapse;
}

// An index outside 0 .. 9 leaves the entries as they are.
void CPal::BuildBuiltin(int index)
{
    if (index < 0 || index > 9)
        return;
    for (int k = 0; k < kEntryCount; ++k) {
        std::array<std::uint8_t, 3> c {};
        switch (index) {
        case 0:
            c = { std::uint8_t(k), std::uint8_t(k), std::uint8_t(k) };
            break;
        case 1:
            c = PaletteTableRow(0, k);
            break;
        case 2:
            c = PaletteTableRow(1, k);
            break;
        case 3:
            c = blackBody(k);
            break;
        // The four black body variants share one ramp and differ in which channel takes its first,
        // second and third part. At k = 100 the ramp is 255, 45, 0, so this case gives 255, 0, 45,
        // the next 0, 255, 45 and the one after 0, 45, 255.
        case 4: {
            auto t = blackBody(k);
            c = { t[0], t[2], t[1] };
            break;
        }
        case 5: {
            auto t = blackBody(k);
            c = { t[2], t[0], t[1] };
            break;
        }
        case 6: {
            auto t = blackBody(k);
            c = { t[2], t[1], t[0] };
            break;
        }
        case 7:
            c = spectrum(k);
            break;
        case 8:
            c = PaletteTableRow(4, k);
            break;
        default:
            c = PaletteTableRow(5, k);
            break;
        }
        setEntry(k, c[0], c[1], c[2]);
    }
}

// An array that is null, no longer in the data space or of another shape leaves the entries
// unchanged. Validity is asked before the shape test, which already reads from the array.
void CPal::FromArray(COstData* array)
{
    if (!array || !qv::globalDataSpace().IsDataValid(array) || !isPaletteShape(*array))
        return;
    Int32Cursor cursor;
    cursor.Bind(array);
    cursor.SetComponent(0);
    cursor.SeekIndex(0);
    const bool planar = array->GetRes(0) == 256;
    for (int k = 0; k < kEntryCount; ++k) {
        std::int32_t v[3];
        for (int c = 0; c < 3; ++c) {
            // With 256 as the first size a channel's values lie together, otherwise a row's three
            // channels do: k = 2, c = 1 is element 258 in the first layout and 7 in the second.
            const std::uint64_t i = planar ? std::uint64_t(c) * 256 + std::uint64_t(k)
                                           : std::uint64_t(k) * 3 + std::uint64_t(c);
            v[c] = cursor.GetAt(i);
        }
        // Only the low byte counts: 256 becomes 0 and -1 becomes 255.
        setEntry(k, v[0] & 0xff, v[1] & 0xff, v[2] & 0xff);
    }
}

// An array hides a built-in of the same name, and m_builtin then keeps its former value, which
// GetName falls back on once m_data yields no array. A name that matches neither selects index 0,
// grey.
void CPal::SelectByName(const char* name)
{
    if (!name)
        name = "";
    COstData* array = *name ? qv::globalDataSpace().FindData(name) : nullptr;
    m_data = array;
    if (array) {
        FromArray(array);
        return;
    }
    int index = 0;
    for (int i = 0; i < kBuiltinCount; ++i)
        if (std::strcmp(kNames[i], name) == 0) {
            index = i;
            break;
        }
    m_builtin = index;
    BuildBuiltin(index);
}

std::string CPal::GetName() const
{
    if (const COstData* array = m_data.get())
        return array->GetName();
    return kNames[std::clamp(m_builtin, 0, kBuiltinCount - 1)];
}

// Opaque 0xAARRGGBB value with k held to the table; red 1, green 2, blue 3 gives 0xff010203.
std::uint32_t CPal::Rgb(int k) const
{
    const PaletteEntry& e = m_entries[std::size_t(std::clamp(k, 0, 255))];
    return 0xff000000u | (std::uint32_t(e.red) << 16) | (std::uint32_t(e.green) << 8) | e.blue;
}

// Rebuilds the table from the name instead of copying entries, so an array's present values are
// read again. The mask has to be set before SelectByName, because setEntry applies it during the
// fill.
std::unique_ptr<CPal> CPal::Clone() const
{
    auto copy = std::make_unique<CPal>();
    copy->m_channelMask = m_channelMask;
    copy->m_builtin = m_builtin;
    const std::string name = GetName();
    copy->SelectByName(name.c_str());
    return copy;
}

// The byte count alone picks the layout: 768 is a bare table, 3072 is 256 text records of 12
// bytes, and another length from 1024 up is a 256-byte header followed by a planar table. The 3072
// test must precede the last one, which would match it too. Returns null on failure; a file that
// can't be opened also raises a warning.
COstData* CPal::LoadPaletteFile(const char* path, const char* name)
{
    // A pipe, a device or a kernel file would wait or never end: only plain files are read.
    std::string why;
    std::FILE* f = path ? qv::OpenPlainStream(path, "rb", why) : nullptr;
    if (!f) {
        qv::host().warning(why.empty() ? "can not open file" : "can not open file: " + why);
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    unsigned char block[4096];
    std::size_t got;
    // Palette files are small: anything past what any layout reads is not needed.
    while ((got = std::fread(block, 1, sizeof block, f)) > 0 && bytes.size() < (1u << 20))
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(f);
    const std::size_t length = bytes.size();
    std::uint8_t rgb[3][256];
    if (length == 768) {
        const std::string p = path;
        std::string tail = p.size() >= 3 ? p.substr(p.size() - 3) : p;
        for (char& c : tail)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The last three letters of the path, in either case, decide between triples and planes,
        // since both take 768 bytes. Byte 7 is green of row 2 in triples, while in planes that
        // value is byte 258.
        const bool interleaved = tail == "ACT";
        for (int k = 0; k < 256; ++k)
            for (int c = 0; c < 3; ++c)
                rgb[c][k] = interleaved ? bytes[std::size_t(3 * k + c)] : bytes[std::size_t(256 * c + k)];
    } else if (length == 3072) {
        for (int k = 0; k < 256; ++k) {
            const std::string_view record(
                reinterpret_cast<const char*>(&bytes[std::size_t(12 * k)]), 12);
            int v[3] = { 0, 0, 0 };
            std::size_t at = 0;
            for (int c = 0; c < 3; ++c) {
                std::size_t used = 0;
                // A record with fewer than three readable numbers leaves its remaining channels at
                // 0, and reading goes on with the next record.
                if (!qv::ScanInt(record.substr(at), v[c], &used))
                    break;
                at += used;
            }
            for (int c = 0; c < 3; ++c)
                rgb[c][k] = static_cast<std::uint8_t>(v[c] & 0xff);
        }
    } else if (length >= 256 + 768) {
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 256; ++k)
                rgb[c][k] = bytes[std::size_t(256 + 256 * c + k)];
    } else {
        // Shorter than a header and a full planar table: nothing to read.
        return nullptr;
    }
    COstData* array = qv::globalDataSpace().NewData(4, 256, 3, 1, 1, 1, 1, name ? name : "palette");
    if (!array || !array->GetBuffer())
        return nullptr;
    auto* out = static_cast<std::uint8_t*>(array->GetBuffer());
    // rgb is held channel by channel, matching the 256 x 3 array, so three block copies fill its
    // 768 bytes.
    for (int c = 0; c < 3; ++c)
        std::memcpy(out + 256 * c, rgb[c], 256);
    qv::host().updateViews();
    return array;
}

std::vector<PaletteMenuItem> CPal::PaletteMenu(int base)
{
    std::vector<PaletteMenuItem> items = { { base, "grey", "" }, { base + 1, "awave", "" },
        { base + 2, "aaasmo", "" }, { base + 3, "yellow", "black body" },
        { base + 4, "red", "black body" }, { base + 5, "green", "black body" },
        { base + 6, "blue", "black body" }, { base + 7, "spectrum", "" },
        { base + 8, "thallium", "" }, { base + 9, "jet", "" },
        { base + 11, "load from file...", "" } };
    CDataSpace& space = qv::globalDataSpace();
    // Ids are given out only to listed arrays, so they run on without gaps and don't match
    // positions in the data space. That is why PaletteFromMenu finds an array by its text.
    int id = base + 12;
    for (int i = 0; i < space.GetCount(); ++i) {
        COstData* a = space.GetData(i);
        if (!a)
            continue;
        const std::uint64_t nx = a->GetRes(0), ny = a->GetRes(1);
        if ((nx == 256 && ny == 3) || (nx == 3 && ny == 256))
            items.push_back({ id++, a->GetName(), "" });
    }
    return items;
}

// Turns a menu choice into a palette name: index is the offset of a built-in, and text decides the
// rest. A cancelled file dialog, a failed load or an array that no longer exists ends at "grey".
std::string CPal::PaletteFromMenu(
    int index, const std::string& text, const std::function<std::string()>& askFile)
{
    if (index >= 0 && index < kBuiltinCount)
        return kNames[index];
    // Must equal the label in PaletteMenu letter for letter, or the file dialog is never asked
    // for.
    if (text == "load from file...") {
        const std::string path = askFile ? askFile() : std::string();
        if (!path.empty()) {
            if (COstData* a = LoadPaletteFile(path.c_str(), baseName(path).c_str()))
                return a->GetName();
        }
    }
    if (!text.empty() && qv::globalDataSpace().FindData(text.c_str()))
        return text;
    return "grey";
}

// Returns null for a width below 1, a height of 0 or an image whose byte size doesn't fit the
// header's 32-bit field. A negative height is stored as given; only its absolute value enters the
// size.
std::unique_ptr<BitmapInfo8> NewBitmapInfo8(const CPal& palette, std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height == 0)
        return nullptr;
    const std::uint64_t row = BitmapRowBytes(width, 8);
    // Widened before taking the absolute value, because the lowest 32-bit integer has no positive
    // counterpart in 32 bits.
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(height)));
    if (row * rows > 0xffffffffull)
        return nullptr;
    auto info = std::make_unique<BitmapInfo8>();
    info->header = BitmapInfoHeader {};
    info->header.width = width;
    info->header.height = height;
    info->header.bitCount = 8;
    info->header.imageSize = static_cast<std::uint32_t>(row * rows);
    info->header.colorsUsed = 256;
    for (int k = 0; k < 256; ++k) {
        const PaletteEntry& e = palette.Entries()[std::size_t(k)];
        // The bitmap's colour table is ordered blue, green, red and a zero byte, the reverse of
        // the order setEntry takes.
        info->colors[k][0] = e.blue;
        info->colors[k][1] = e.green;
        info->colors[k][2] = e.red;
        info->colors[k][3] = 0;
    }
    return info;
}
