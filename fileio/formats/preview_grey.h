#pragma once
// The grey preview of the open dialog: the preview array (the first plane of a file, at most
// 4096 x 4096 elements) mapped through a window and level into palette indices 0..255.

#include <cstdint>
#include <string>
#include <vector>

class COstData;

namespace qv {

// One byte per pixel, rows of stride bytes (the width rounded up to a multiple of 4), top
// row first: data row 0 is shown at the top.
struct PreviewPlane {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> bytes;
};

// The index of a value: q = (v - level) / window in single precision, p = (q + 0.5) x 256 in
// double precision; 255 for p >= 255 and NaN, 0 for p < 0, else p truncated.
std::uint8_t GreyIndex(float value, float window, float level);

// The window and level of the preview: the views' automatic window/level when installed
// (fileioHooks), else the finite range of the component (window 1 when it is empty or flat).
void PreviewWindowLevel(const COstData& preview, int component, float& window, float& level);

// Fills plane from the preview array's component (0 for real, 2 the magnitude for complex
// data). false, with status "GenPreviewGreyBitmap() failed for preview", when it fails.
bool GenPreviewGreyBitmap(const COstData& preview, PreviewPlane& plane, std::string& status);

} // namespace qv
