/*
 * Holds the arithmetic behind window and level: saved options, mouse steps, slider positions,
 * lookup table curves, color bar indices and the size of the plot area. The functions keep no
 * state; results depend on the arguments and on constant tables. Slider conversions come in pairs
 * that undo each other apart from rounding, so a change to one needs the same change in its
 * partner. Divisions by a range, a window or an axis length are guarded, because flat data or an
 * empty axis can make these zero.
 */
#include "tools/display/model/winlev_model.h"

#include "core/option_reader.h"

#include <algorithm>
#include <cmath>

namespace qv::display {

void PrintfWinLevOptions(std::FILE* file, const WinLevOptions& options)
{
    std::fprintf(file, "\n//window/level options\n");
    // The keys must stay the same as those in ScanfWinLevOption, or saved settings are not found
    // again. Six decimals from %f are enough for the smallest step in the mouse table, 0.0001.
    std::fprintf(file, "do_mouse_as_percent= %d\n", options.doMouseAsPercent);
    std::fprintf(file, "mouse= %f\n", static_cast<double>(options.mouse));
    std::fprintf(file, "wl_plot= %d\n", options.plotKind);
    std::fprintf(file, "wl_ramp= %d\n", options.rampMode);
}

bool ScanfWinLevOption(OptionReader& reader, WinLevOptions& options)
{
    // One call takes at most one option. False tells the caller that none of these keys matched.
    if (reader.ScanInt("do_mouse_as_percent=", options.doMouseAsPercent))
        return true;
    if (reader.ScanFloat("mouse=", options.mouse))
        return true;
    if (reader.ScanInt("wl_plot=", options.plotKind)) {
        // The plot kind indexes the five plot names.
        options.plotKind = std::clamp(options.plotKind, 0, 4);
        return true;
    }
    if (reader.ScanInt("wl_ramp=", options.rampMode)) {
        // SetRampEnds acts on modes 0 to 2 only, so a value from outside that range is brought
        // back into it.
        options.rampMode = std::clamp(options.rampMode, 0, 2);
        return true;
    }
    return false;
}

float DragStep(const WinLevOptions& options, float datamax, float datamin)
{
    // In percent mode the setting is a fraction of the data range: a range of 2000 with 0.005
    // gives a step of 10.
    return options.doMouseAsPercent ? (datamax - datamin) * options.mouse : options.mouse;
}

void SetRampEnds(int rampMode, float value, float& start, float& end)
{
    if (rampMode == 0) {
        start = value;
        end = value;
    } else if (rampMode == 1) {
        start = value;
    } else if (rampMode == 2) {
        end = value;
    }
}

std::vector<float> RampValues(std::uint64_t n, float a, float b)
{
    std::vector<float> values(n);
    // A single value would divide by n - 1 = 0. For n = 5 from 0 to 100 the loop gives 0, 25, 50,
    // 75 and 100.
    if (n == 1) {
        values[0] = a;
        return values;
    }
    for (std::uint64_t i = 0; i < n; ++i)
        values[i] = static_cast<float>(i) * (b - a) / static_cast<float>(n - 1) + a;
    return values;
}

float SliderRange(float datamax, float datamin)
{
    float range = datamax - datamin;
    // The result is used as a divisor, so a flat or non-finite range becomes 1.
    return range == 0.0f || !std::isfinite(range) ? 1.0f : range;
}

namespace {
int toPosition(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the int range is undefined, so it is limited first; 2.0e9 lies
    // just inside a 32-bit int.
    return static_cast<int>(std::clamp(value, -2.0e9, 2.0e9));
}
} // namespace

int WindowSliderPosition(float window, float datamax, float datamin)
{
    // Position 100 stands for twice the data range, so a window equal to the range sits at 50.
    return toPosition(static_cast<double>(window) * 50.0 / SliderRange(datamax, datamin));
}

int LevelSliderPosition(float level, float datamax, float datamin)
{
    // Position 0 is datamin and 100 is datamax. With data from -100 to 300, level 0 sits at 25.
    return toPosition(
        (static_cast<double>(level) - datamin) * 100.0 / SliderRange(datamax, datamin));
}

float WindowFromSlider(int position, float datamax, float datamin)
{
    // Inverse of WindowSliderPosition: for a range of 400, position 50 gives 400 back. Flat data
    // gives 0, as the raw difference is used here.
    return (datamax - datamin) * 2.0f * static_cast<float>(position) / 100.0f;
}

float LevelFromSlider(int position, float datamax, float datamin)
{
    return (datamax - datamin) * static_cast<float>(position) / 100.0f + datamin;
}

float ClampExponent(int wscale, float value, float current)
{
    // LutIndex divides by log(k) for this scale, which is 0 at k = 1; the lower limit of 2 keeps
    // well away from that.
    if (wscale == 1)
        return std::max(value, 2.0f);
    if (wscale == 2)
        return std::clamp(value, 1.0f, 100.0f);
    return current;
}

int LutIndex(int wscale, float k, int i)
{
    double t = i / 255.0;
    double kk = k;
    double y = t;
    // Both curves run from 0 at t = 0 to 1 at t = 1, and k sets how strongly they bend. A k
    // outside a curve's condition leaves the straight line y = t.
    if (wscale == 1 && kk > 1.0)
        y = std::log(1.0 + (kk - 1.0) * t) / std::log(kk);
    else if (wscale == 2 && kk > 0.0)
        // Past the range of exp the ratio is exp(k (t - 1)) to double precision.
        y = kk < 700.0 ? std::expm1(kk * t) / std::expm1(kk) : std::exp(kk * (t - 1.0));
    if (!std::isfinite(y))
        return 0;
    // Truncating 255.999 * y gives 256 steps of nearly equal width and still maps y = 1 to 255 and
    // not 256.
    return std::clamp(static_cast<int>(255.999 * std::clamp(y, 0.0, 1.0)), 0, 255);
}

int BarIndex(double v, float window, float level, int cycles, int inv)
{
    if (window == 0.0f || !std::isfinite(v))
        return -1;
    // A negative window puts low above high, so the range test orders them first. The division by
    // window below then still gives a rising index from low to high.
    double low = static_cast<double>(level) - window / 2.0;
    double high = static_cast<double>(level) + window / 2.0;
    if (v < std::min(low, high) || v > std::max(low, high))
        return -1;
    int c = std::max(cycles, 1);
    // The window is spread over all cycles. For window 100, level 50 and one cycle, v = 50 gives
    // 127.5 and index 128; with two cycles it gives 255.5, rounds to 256 and starts the second
    // cycle at 0.
    double scaled = (v - low) * (static_cast<double>(c) * 256.0 - 1.0) / window;
    long long idx = std::llround(scaled) % 256; // llround rounds halves away from zero
    if (idx < 0)
        idx += 256;
    return inv ? 255 - static_cast<int>(idx) : static_cast<int>(idx);
}

double AxisValueAt(int pos, int first, int last, float min, float max)
{
    if (first == last)
        return min;
    // Linear between the two end positions, and first may be larger than last. With ends 10 and
    // 110 and values 0 to 200, position 60 gives 100.
    return static_cast<double>(min)
        + static_cast<double>(pos - first) * (static_cast<double>(max) - min) / (last - first);
}

double AxisToData(double value, float tickoff, float tickscale)
{
    // Undoes value = data * tickscale + tickoff; a scale of 0 counts as 1.
    const double scale = tickscale == 0.0f ? 1.0 : static_cast<double>(tickscale);
    return (value - tickoff) / scale;
}

namespace {
struct MouseEntry {
    const char* text;
    int percent;
    float mouse;
};
// The order matters: MatchMouseEntry falls back to entries 1 and 6 by number.
constexpr MouseEntry kMouseEntries[kMouseEntryCount]
    = { { "  1% of range", 1, 0.01f }, { " .5% of range", 1, 0.005f },
          { " .1% of range", 1, 0.001f }, { ".01% of range", 1, 0.0001f }, { "100", 0, 100.0f },
          { " 10", 0, 10.0f }, { "  1", 0, 1.0f }, { "  .1", 0, 0.1f }, { "  .01", 0, 0.01f } };
} // namespace

const char* MouseEntryText(int entry)
{
    return entry >= 0 && entry < kMouseEntryCount ? kMouseEntries[entry].text : "";
}

void MouseEntrySettings(int entry, int& doMouseAsPercent, float& mouse)
{
    if (entry < 0 || entry >= kMouseEntryCount)
        return;
    doMouseAsPercent = kMouseEntries[entry].percent;
    mouse = kMouseEntries[entry].mouse;
}

int MatchMouseEntry(int& doMouseAsPercent, float& mouse)
{
    int percent = doMouseAsPercent ? 1 : 0;
    for (int e = 0; e < kMouseEntryCount; ++e)
        if (kMouseEntries[e].percent == percent && kMouseEntries[e].mouse == mouse)
            return e;
    // An unlisted setting is replaced, not just reported: the arguments become .5% of range in
    // percent mode or 1 otherwise, so they agree with the returned entry.
    int fallback = percent ? 1 : 6;
    MouseEntrySettings(fallback, doMouseAsPercent, mouse);
    return fallback;
}

const char* PlotKindName(int kind)
{
    static const char* const names[]
        = { "no plot", "plot spatial ramp", "plot lut", "horiz color bar", "vert color bar" };
    return kind >= 0 && kind < 5 ? names[kind] : names[0];
}

void RampPlotBounds(
    float startWindow, float endWindow, float startLevel, float endLevel, float& lo, float& hi)
{
    // Half of each window lies on either side of its level, and the sign of a window is ignored.
    // Window 100 at level 50 and window 40 at level 100 give bounds 0 and 120.
    float sw = std::fabs(startWindow) / 2, ew = std::fabs(endWindow) / 2;
    lo = std::min(startLevel - sw, endLevel - ew);
    hi = std::max(startLevel + sw, endLevel + ew);
}

WinLevLayout WinLevPlotLayout(int plotKind, bool twoD, bool rgb, int templateWidth,
    int templateHeight, int labelWidth, int labelHeight, int frameWidth, int frameHeight)
{
    WinLevLayout layout;
    if ((twoD && (plotKind == 1 || plotKind == 2)) || (rgb && plotKind == 2)) {
        layout.control = 1;
        layout.width = templateWidth;
        layout.height = templateWidth / 3;
        // The form grows by the plot's height plus a gap of 4: a template 300 wide gives height
        // 100 and growth 104.
        layout.growth = layout.height + 4;
    } else if (twoD && plotKind == 3) {
        layout.control = 1;
        layout.width = templateWidth;
        layout.height = labelHeight + 2 * frameHeight + 52;
        layout.growth = layout.height + 4;
    } else if (twoD && plotKind == 4) {
        // The vertical bar fits into the height the form already has, so growth is left at its
        // default.
        layout.control = 2;
        layout.width = labelWidth + 2 * frameWidth + 50;
        // As tall as the form leaves below its top offset and above its bottom margin.
        layout.height = std::max(templateHeight - (frameHeight + 4) - 2 * frameHeight - 8, 1);
    }
    return layout;
}

} // namespace qv::display
