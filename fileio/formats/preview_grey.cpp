/*
 * Turns the preview array into rows of grey palette indices. GenPreviewGreyBitmap checks the
 * array, asks PreviewWindowLevel for one window and level for the whole array, and then sends each
 * element through GreyIndex. The scale must be known before the first pixel, so the array is read
 * in full before the mapping starts unless an installed hook supplies the scale.
 */
#include "fileio/formats/preview_grey.h"

#include "core/cursors.h"
#include "core/ost_data.h"
#include "fileio/formats/fileio_hooks.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace qv {

std::uint8_t GreyIndex(float value, float window, float level)
{
    const float q = (value - level) / window;
    // The level lands on index 128. With window 100 and level 50, value 0 gives 0, and value 100
    // gives 256, which is cut to 255.
    const double p = (static_cast<double>(q) + 0.5) * 256.0;
    // The test is negated because NaN fails every comparison; written as p >= 255 it would let NaN
    // through to the cast, which has no defined result for it.
    if (!(p < 255.0))
        return 255; // also NaN
    if (p < 0.0)
        return 0;
    return static_cast<std::uint8_t>(p);
}

void PreviewWindowLevel(const COstData& preview, int component, float& window, float& level)
{
    if (fileioHooks().autoWindowLevel) {
        fileioHooks().autoWindowLevel(preview, component, window, level);
        return;
    }
    FloatCursor cursor;
    cursor.Bind(&preview);
    cursor.SetComponent(component);
    cursor.SeekIndex(0);
    // The range starts inverted, so lo > hi after the loop means that no finite value was found.
    float lo = FLT_MAX, hi = -FLT_MAX;
    const std::uint64_t n = preview.GetCount();
    for (std::uint64_t i = 0; i < n; ++i) {
        const float v = cursor.GetAt(i);
        if (std::isfinite(v)) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    }
    if (lo > hi) {
        window = 1;
        level = 0;
        return;
    }
    window = hi - lo;
    level = (lo + hi) * 0.5f;
    // The difference of two finite floats can still overflow to infinity, and a flat array gives
    // 0; a window of 1 keeps GreyIndex from dividing by either.
    if (window == 0 || !std::isfinite(window))
        window = 1;
}

bool GenPreviewGreyBitmap(const COstData& preview, PreviewPlane& plane, std::string& status)
{
    try {
        const std::uint64_t w = preview.GetRes(0), h = preview.GetRes(1);
        if (!preview.GetBuffer() || !IsValidType(preview.GetType()) || w > 4096 || h > 4096)
            throw "no preview";
        const int component = preview.IsComplex() ? 2 : 0;
        float window = 1, level = 0;
        PreviewWindowLevel(preview, component, window, level);
        FloatCursor cursor;
        cursor.Bind(&preview);
        cursor.SetComponent(component);
        cursor.SeekIndex(0);
        plane.width = static_cast<int>(w);
        plane.height = static_cast<int>(h);
        // A width of 5 gives a stride of 8; the 3 padding bytes keep the 0 set by assign.
        plane.stride = static_cast<int>((w + 3) / 4 * 4);
        plane.bytes.assign(static_cast<std::size_t>(plane.stride) * h, 0);
        // i counts elements without a gap between rows, while row moves on by the stride.
        std::uint64_t i = 0;
        for (std::uint64_t j = 0; j < h; ++j) {
            std::uint8_t* row = plane.bytes.data() + j * static_cast<std::uint64_t>(plane.stride);
            for (std::uint64_t x = 0; x < w; ++x, ++i)
                row[x] = GreyIndex(cursor.GetAt(i), window, level);
        }
        return true;
    } catch (...) {
        // The text thrown above and a failed allocation both end here with the same message.
        status = "GenPreviewGreyBitmap() failed for preview";
        return false;
    }
}

} // namespace qv
