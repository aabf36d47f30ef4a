/*
 * Holds the parts of the zoom tool that need no window: it writes and reads the two preference
 * keys, supplies preset and label texts, turns typed text into a percentage and stores zooms in a
 * look.
 */
#include "tools/display/model/zoom_model.h"
#include "core/number_read.h"

#include "core/mdi_view.h"
#include "core/option_reader.h"
#include "views/model/look.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace qv::display {

void PrintfZoomOptions(std::FILE* file, const ZoomOptions& options)
{
    std::fprintf(file, "\n//zoom options\n");
    std::fprintf(file, "zoom_fit2window= %d\n", options.fitToWindow);
    std::fprintf(file, "zoom_xy= %d\n", options.separate);
}

bool ScanfZoomOption(OptionReader& reader, ZoomOptions& options)
{
    // The key strings must match those PrintfZoomOptions writes, or a saved setting is not read
    // back.
    return reader.ScanInt("zoom_fit2window=", options.fitToWindow)
        || reader.ScanInt("zoom_xy=", options.separate);
}

const char* ZoomPresetText(int index)
{
    static const char* const presets[kZoomPresetCount] = { "25", "33", "50", "75", "100",
        "150", "200", "300", "400" };
    return index >= 0 && index < kZoomPresetCount ? presets[index] : "";
}

float ReadZoom(std::string_view text)
{
    float value = 0.0f;
    // The finite test is needed beside the sign test: infinity is above 0 and NaN compares false
    // with everything, so both would pass the last check.
    if (!qv::ScanReal(text, value) || !std::isfinite(value) || value <= 0.0f)
        return 0.0f;
    return value;
}

const char* ZoomLabel(int separate)
{
    return separate ? "zoom" : "x zoom";
}

bool ApplyZoomToLook(CLook& look, int kind, float zoomX, float zoomY)
{
    if (kind & CMdiView::kKind2d) {
        look.PalPlane().zoomX = zoomX;
        look.PalPlane().zoomY = zoomY;
        return true;
    }
    if (kind & CMdiView::kKindRgb) {
        for (int p = 1; p <= 3; ++p) {
            look.planes[p].zoomX = zoomX;
            look.planes[p].zoomY = zoomY;
        }
        return true;
    }
    return false;
}

} // namespace qv::display
