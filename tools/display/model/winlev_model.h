#pragma once
// The window/level tool's plain arithmetic: the mouse drag step, the spatial ramp values,
// the form's slider positions, the look-up-table curves, the colour-bar palette index, the
// mouse-sensitivity table and the tool's preferences block. No Qt, no windows.

#include <cstdint>
#include <cstdio>
#include <vector>

class OptionReader;

namespace qv::display {

// The program-wide settings of the tool that the preferences file keeps, and the drag
// sensitivity the views use.
struct WinLevOptions {
    int doMouseAsPercent = 1;
    float mouse = 0.005f;
    int plotKind = 0; // wl_plot
    int rampMode = 0; // wl_ramp
};

// "\n//window/level options\n" and its four keys.
void PrintfWinLevOptions(std::FILE* file, const WinLevOptions& options);
// One key of the block; false when the reader's token is none of them.
bool ScanfWinLevOption(OptionReader& reader, WinLevOptions& options);

// The data step of one mouse unit: a share of the data range, or the mouse value itself.
float DragStep(const WinLevOptions& options, float datamax, float datamin);

// Which ends of the ramp an edit of the window or level reaches (ramp mode 0 both, 1 the
// start, 2 the end).
void SetRampEnds(int rampMode, float value, float& start, float& end);

// The n values of a ramp from a to b (single precision, as the companion arrays hold them);
// one point holds a.
std::vector<float> RampValues(std::uint64_t n, float a, float b);

// The data range the sliders divide by; a zero range counts as 1.
float SliderRange(float datamax, float datamin);
int WindowSliderPosition(float window, float datamax, float datamin);
int LevelSliderPosition(float level, float datamax, float datamin);
float WindowFromSlider(int position, float datamax, float datamin);
float LevelFromSlider(int position, float datamax, float datamin);

// The exponent an edit or a scale change leaves for a scale (0 linear keeps it, 1 log at
// least 2, 2 exp within 1..100).
float ClampExponent(int wscale, float value, float current);

// The palette index 0..255 of step i (0..255) of a log (wscale 1) or exp (2) table with
// exponent k; computed in double so large exponents stay finite.
int LutIndex(int wscale, float k, int i);

// The palette index of a data value v inside the window around level, cycles times across
// the window (cycles below 1 count as 1), reversed when inverted; -1 outside the window.
int BarIndex(double v, float window, float level, int cycles, int inv);

// The axis value at pixel pos of an axis whose min lies at pixel first and whose max at
// pixel last (linear in between; min when the two pixels coincide).
double AxisValueAt(int pos, int first, int last, float min, float max);
// The data value of an axis value: label = data x tickscale + tickoff (a scale of 0 counts
// as 1).
double AxisToData(double value, float tickoff, float tickscale);

// The mouse-sensitivity combo: entries 0..8 and the entry that matches the settings (the
// settings are replaced by the default of their kind when none matches).
inline constexpr int kMouseEntryCount = 9;
const char* MouseEntryText(int entry);
void MouseEntrySettings(int entry, int& doMouseAsPercent, float& mouse);
int MatchMouseEntry(int& doMouseAsPercent, float& mouse);

// The plot kinds' names (0..4).
const char* PlotKindName(int kind);

// The y bounds of the ramp plot: the lowest and highest window edge at either end of the
// ramp (a window counts by its size, whatever its sign).
void RampPlotBounds(
    float startWindow, float endWindow, float startLevel, float endLevel, float& lo, float& hi);

// Where the form shows its plot: control 0 none, 1 the horizontal plot area (ramp, look-up
// table, horizontal colour bar), 2 the vertical one (vertical colour bar). width and height
// are the control's size, growth what the controls below the plot area move down by.
struct WinLevLayout {
    int control = 0;
    int width = 0;
    int height = 0;
    int growth = 0;
};
// templateWidth: the horizontal area's width; templateHeight: the form's height without a
// plot; label sizes: the widest and tallest axis label; frame: the dialog-frame size.
WinLevLayout WinLevPlotLayout(int plotKind, bool twoD, bool rgb, int templateWidth,
    int templateHeight, int labelWidth, int labelHeight, int frameWidth, int frameHeight);

} // namespace qv::display
