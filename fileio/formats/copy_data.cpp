/*
 * Turns the masked part of a view's first array into a new array or into text, and keeps the
 * options that remember the last choice. Each copy first reduces the mask to a bounding box, then
 * walks that box row by row (text can also go column by column) and asks the mask again for every
 * pixel. Binary copies fill a local array and hand it to "binary_copy" only once it is complete,
 * so a copy that gives up earlier leaves the old content alone. Text runs through a sink that
 * counts in the same way with or without a buffer.
 */
#include "fileio/formats/copy_data.h"

#include "core/cursors.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "core/option_reader.h"
#include "core/ost_data.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- options

namespace {

// Ties an option's key to its field through a member pointer, so that writing, reading and
// checking all go through one table.
struct CopyKey {
    const char* key;
    int CCopy::*value;
    int allowedBits; // the bits the dialog can set besides 1 (bitmap keys: -1)
};

constexpr CopyKey kCopyKeys[7] = {
    { "copy_1dbinary=", &CCopy::binary1d, 4 | 8 | 32 },
    { "copy_1dtext=", &CCopy::text1d, 16 },
    { "copy_1dbitmap=", &CCopy::bitmap1d, -1 },
    { "copy_2dbinary=", &CCopy::binary2d, 4 | 8 | 32 },
    { "copy_2dtext=", &CCopy::text2d, 4 | 16 },
    { "copy_2dbitmap=", &CCopy::bitmap2d, -1 },
    { "copy_xybitmap=", &CCopy::bitmapXy, -1 },
};

// The picture formats a view offers: at most five.
constexpr int kMaxFormats = 5;

// A value other than 0 must carry bit 1, and no bit beyond those of its key. For "copy_1dbinary="
// the permitted bits are 1 + 4 + 8 + 32: 13 passes, 12 fails because bit 1 is missing, and 17
// fails because of its 16.
bool validCopyValue(const CopyKey& k, int v)
{
    if (v == 0)
        return true;
    // Bitmap values are a format index plus one, not bits, so they are checked as a range from 1
    // to 5.
    if (k.allowedBits < 0)
        return v >= 1 && v <= kMaxFormats;
    return (v & 1) != 0 && (v & ~(1 | k.allowedBits)) == 0;
}

} // namespace

void CCopy::PrintfOptions(std::FILE* file) const
{
    // The key already ends in "=", so a line reads like "copy_2dtext= 5". ScanfOptions looks for
    // the same key strings.
    qv::Guarded("CCopy::PrintfOptions", [&] {
        for (const CopyKey& k : kCopyKeys)
            std::fprintf(file, "%s %d\n", k.key, this->*k.value);
    });
}

int CCopy::ScanfOptions(OptionReader& reader)
{
    return qv::Guarded("CCopy::ScanfOptions", 0, [&] {
        for (const CopyKey& k : kCopyKeys) {
            int v = 0;
            if (reader.ScanInt(k.key, v)) {
                // A rejected value leaves the field as it was, but the answer is still 1 because
                // the key and its number have been read from the input.
                if (validCopyValue(k, v))
                    this->*k.value = v;
                return 1;
            }
        }
        return 0;
    });
}

namespace qv {

CCopy& copyOptions()
{
    static CCopy options;
    return options;
}

// ---------------------------------------------------------------- region

bool CopyMaskBox(const CopyMask& mask, std::uint64_t& x0, std::uint64_t& x1, std::uint64_t& y0,
    std::uint64_t& y1)
{
    bool any = false;
    // The minima start at the top and the maxima at 0, so the first set pixel fixes all four.
    // Pixels (2,1) and (5,3) give x 2 to 5 and y 1 to 3, both ends included. With no set pixel the
    // start values remain and are not a usable box.
    x0 = y0 = UINT64_MAX;
    x1 = y1 = 0;
    for (std::uint64_t y = 0; y < mask.ny; ++y)
        for (std::uint64_t x = 0; x < mask.nx; ++x)
            if (mask.bytes[y * mask.nx + x]) {
                any = true;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    return any;
}

namespace {

// The region of a copy over the view's first array: its bounding box and the array's sizes.
struct Region {
    const COstData* array = nullptr;
    std::uint64_t nx = 0;
    std::uint64_t x0 = 0, y0 = 0, w = 0, h = 0;
    std::uint64_t inside = 0; // set pixels of the whole mask

    // Takes a column and row relative to the box, while the mask is addressed in full rows. With
    // nx 10 and a box starting at (2,1), c 3 and r 2 give byte (1 + 2) * 10 + 2 + 3 = 35.
    bool in(const CopyMask& m, std::uint64_t c, std::uint64_t r) const
    {
        return m.bytes[(y0 + r) * nx + x0 + c] != 0;
    }
};

// False when the view has no array with data, the mask does not fit its plane or the mask
// has no set pixel (an empty box is never walked).
bool regionOf(CMdiView& view, const CopyMask& mask, Region& region)
{
    const COstData* a = view.m_data[0];
    if (!a || !a->GetBuffer() || a->GetType() < 0)
        return false;
    // This has to come before CopyMaskBox, which reads nx * ny bytes without a check of its own.
    // Equal plane sizes also let one index serve both the mask and the array.
    if (mask.nx != a->GetRes(0) || mask.ny != a->GetRes(1) || mask.bytes.size() != mask.nx * mask.ny)
        return false;
    std::uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!CopyMaskBox(mask, x0, x1, y0, y1))
        return false;
    region.array = a;
    region.nx = mask.nx;
    region.x0 = x0;
    region.y0 = y0;
    // Both box ends are included, hence the + 1: columns 2 to 5 make a width of 4.
    region.w = x1 - x0 + 1;
    region.h = y1 - y0 + 1;
    // Counting the whole mask equals counting inside the box, as the box encloses every set pixel.
    // The to1d copies use this as their row length, so it must match the number of pixels their
    // loops write.
    region.inside = static_cast<std::uint64_t>(
        std::count_if(mask.bytes.begin(), mask.bytes.end(), [](std::uint8_t b) { return b != 0; }));
    return true;
}

// The planes of a binary copy: every step of the scroll axis with all z (at least one).
std::uint64_t planesOf(CMdiView& view, const CopyChoice& choice)
{
    if (!choice.allZ)
        return 1;
    const std::uint64_t n = view.AxisLength();
    return n ? n : 1;
}

// "binary_copy" takes the new content; the old one becomes its undo.
int store(COstData& fresh)
{
    COstData* target = globalDataSpace().FindOrNewData("binary_copy");
    if (!target)
        return 0;
    target->NewUndo("copy", &fresh);
    return 1;
}

} // namespace

int CopyBinary(CMdiView& view, const CopyMask& mask, const CopyChoice& choice)
{
    return Guarded("CDialogCopy::CopyBinary", 0, [&] {
        Region g;
        if (!regionOf(view, mask, g))
            return 0;
        const std::uint64_t planes = planesOf(view, choice);
        // A 4 x 3 box with 7 set pixels and 2 planes becomes 4 x 3 x 2, or 7 x 1 x 2 with to1d.
        const std::uint64_t ox = choice.to1d ? g.inside : g.w;
        const std::uint64_t oy = choice.to1d ? 1 : g.h;
        COstData fresh;
        fresh.SetTypeRes(kTypeR4, ox, oy, planes, 1, 1, 1);
        if (!fresh.Allocate())
            return 0;
        auto* out = static_cast<float*>(fresh.GetBuffer());
        // The cursor delivers the displayed values. It is moved along the scroll axis only with
        // allZ; otherwise it stays at the position Bind gave it.
        ViewCursor cursor;
        cursor.Bind(g.array, &view);
        for (std::uint64_t p = 0; p < planes; ++p) {
            if (choice.allZ)
                cursor.SeekStep(p);
            for (std::uint64_t r = 0; r < g.h; ++r) {
                cursor.SetIqmpFromView(static_cast<int>(std::min<std::uint64_t>(r, INT32_MAX)));
                for (std::uint64_t c = 0; c < g.w; ++c) {
                    const bool inside = g.in(mask, c, r);
                    // The output pointer does not move for a skipped pixel, so the inside values
                    // close up, and after g.inside of them it stands at the next plane's start.
                    if (choice.to1d && !inside)
                        continue;
                    *out++ = inside ? cursor.GetAt((g.y0 + r) * g.nx + g.x0 + c) : 0.0f;
                }
            }
        }
        return store(fresh);
    });
}

int CopyBinaryRaw(CMdiView& view, const CopyMask& mask, const CopyChoice& choice)
{
    return Guarded("CDialogCopy::CopyBinaryRaw", 0, [&] {
        Region g;
        if (!regionOf(view, mask, g))
            return 0;
        const std::uint64_t planes = planesOf(view, choice);
        const std::uint64_t ox = choice.to1d ? g.inside : g.w;
        const std::uint64_t oy = choice.to1d ? 1 : g.h;
        COstData fresh;
        fresh.SetTypeRes(g.array->GetType(), ox, oy, planes, 1, 1, 1);
        if (!fresh.Allocate())
            return 0;
        // Source and target share one element type, so a single size serves both and elements move
        // as plain bytes, without conversion.
        const std::uint64_t bytes = static_cast<std::uint64_t>(g.array->GetElementSize());
        const std::uint64_t planeBytes = g.array->GetBytesXy();
        char* out = static_cast<char*>(fresh.GetBuffer());
        for (std::uint64_t p = 0; p < planes; ++p) {
            // With allZ the plane is found by its stack index times the bytes of one x-y plane;
            // otherwise the view names the plane it is showing.
            const char* plane = choice.allZ
                ? static_cast<const char*>(g.array->GetBuffer()) + view.StackIndex(g.array, p) * planeBytes
                : view.CurrentPlane(g.array);
            if (!plane)
                return 0;
            for (std::uint64_t r = 0; r < g.h; ++r)
                for (std::uint64_t c = 0; c < g.w; ++c) {
                    const bool inside = g.in(mask, c, r);
                    if (choice.to1d && !inside)
                        continue;
                    if (inside)
                        std::memcpy(out, plane + ((g.y0 + r) * g.nx + g.x0 + c) * bytes, bytes);
                    else
                        std::memset(out, 0, bytes);
                    out += bytes;
                }
        }
        return store(fresh);
    });
}

namespace {

// Text into a bounded buffer, or only counted.
class TextSink {
public:
    // The buffer stays the caller's and must outlive the sink; a null buffer makes every put count
    // only.
    TextSink(char* buffer, std::uint64_t size)
        : buffer_(buffer)
        , size_(size)
    {
    }
    void put(const char* text, std::size_t n)
    {
        if (buffer_ && count_ < size_) {
            const std::uint64_t room = size_ - count_;
            std::memcpy(buffer_ + count_, text, static_cast<std::size_t>(std::min<std::uint64_t>(room, n)));
        }
        // The count grows by the full length even when the bytes were cut or dropped, so the total
        // is right for a buffer that is too small.
        count_ += n;
    }
    // The line's last tab becomes CR LF.
    void endLine()
    {
        // Stepping back one byte lets CR overwrite the tab: two cells of 9 bytes count 18, go back
        // to 17 and end at 19.
        if (count_ > 0)
            --count_;
        put("\r\n", 2);
    }
    std::uint64_t finish()
    {
        // A text that does not fit loses its last stored byte to the NUL: with size 10 and 20
        // bytes of text, the NUL goes to index 9 and the answer is 21.
        if (buffer_ && size_ > 0)
            buffer_[std::min<std::uint64_t>(count_, size_ - 1)] = '\0';
        return count_ + 1;
    }

private:
    char* buffer_;
    std::uint64_t size_;
    std::uint64_t count_ = 0;
};

std::uint64_t copyText(CMdiView& view, const CopyMask& mask, bool transposed, bool complex,
    char* buffer, std::uint64_t size)
{
    return Guarded("CView2d::CopyText", std::uint64_t { 0 }, [&]() -> std::uint64_t {
        Region g;
        if (!regionOf(view, mask, g))
            return 0;
        ViewCursor real;
        real.Bind(g.array, &view);
        ViewCursor imaginary;
        imaginary.Bind(g.array, &view);
        // Complex text needs both parts of a pixel at once, so each cursor is fixed to one
        // component for the whole walk.
        if (complex) {
            real.SetComponent(0);
            imaginary.SetComponent(1);
        }
        TextSink sink(buffer, size);
        char cell[127];
        auto put = [&](std::uint64_t c, std::uint64_t r) {
            if (!g.in(mask, c, r)) {
                sink.put("\t", 1);
                return;
            }
            const std::uint64_t i = (g.y0 + r) * g.nx + g.x0 + c;
            const int n = complex
                ? std::snprintf(cell, sizeof cell, "%f,%f\t", static_cast<double>(real.GetAt(i)),
                      static_cast<double>(imaginary.GetAt(i)))
                : std::snprintf(cell, sizeof cell, "%f\t", static_cast<double>(real.GetAt(i)));
            // snprintf answers the length it wanted, which can exceed the cell, or a negative
            // number on error; the clamp keeps the sink within the 126 characters the cell can
            // hold.
            sink.put(cell, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof cell) - 1)));
        };
        // Real text sets the component anew for each box row; in complex mode this must do
        // nothing, or it would undo the fixed choice above.
        auto component = [&](std::uint64_t r) {
            if (!complex)
                real.SetIqmpFromView(static_cast<int>(std::min<std::uint64_t>(r, INT32_MAX)));
        };
        if (!transposed) {
            for (std::uint64_t r = 0; r < g.h; ++r) {
                component(r);
                for (std::uint64_t c = 0; c < g.w; ++c)
                    put(c, r);
                sink.endLine();
            }
        } else {
            for (std::uint64_t c = 0; c < g.w; ++c) {
                for (std::uint64_t r = 0; r < g.h; ++r) {
                    // Here the row changes with every cell, so the component is set in the inner
                    // loop instead of once per line.
                    component(r);
                    put(c, r);
                }
                sink.endLine();
            }
        }
        return sink.finish();
    });
}

} // namespace

std::uint64_t CopyTextReal(
    CMdiView& view, const CopyMask& mask, bool transposed, char* buffer, std::uint64_t size)
{
    return copyText(view, mask, transposed, false, buffer, size);
}

std::uint64_t CopyTextComplex(
    CMdiView& view, const CopyMask& mask, bool transposed, char* buffer, std::uint64_t size)
{
    return copyText(view, mask, transposed, true, buffer, size);
}

} // namespace qv
