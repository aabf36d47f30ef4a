#pragma once
// The zoom tool's plain part: its preferences block, the preset texts and the reading of a
// typed zoom.

#include <cstdio>
#include <string_view>

class CLook;
class OptionReader;

namespace qv::display {

struct ZoomOptions {
    int fitToWindow = 1; // zoom_fit2window
    int separate = 1; // zoom_xy: separate x and y zooms
};

void PrintfZoomOptions(std::FILE* file, const ZoomOptions& options);
bool ScanfZoomOption(OptionReader& reader, ZoomOptions& options);

inline constexpr int kZoomPresetCount = 9;
const char* ZoomPresetText(int index);

// A typed zoom in percent; 0 for text that is no number or a zoom that is not positive.
float ReadZoom(std::string_view text);

// The first edit's label: "x zoom" while one zoom serves both directions, "zoom" while x and
// y are separate (the y edit beside it names the other one).
const char* ZoomLabel(int separate);

// Writes the zooms into a look: the palette plane of a 2-D look, the red, green and blue
// planes of an RGB look; other kinds are left alone. False when nothing was written.
bool ApplyZoomToLook(CLook& look, int kind, float zoomX, float zoomY);

} // namespace qv::display
