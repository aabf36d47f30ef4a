#pragma once
// The 2-D view's read-out: the text describing the current ROI, profile, angle or line, or the
// value under the cursor, with the numbers the pipe tool receives; and the ROI statistics of
// the shown plane, the volume and every plane along the scroll axis.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class COstData;
class CMdiView;

namespace qv::views {

// " pixels", " um", ... " MHz" of a look's units index; "" outside 0..9.
const char* UnitSuffix(int units);

// A pipe record: its name and numbers.
struct PipeRecord {
    std::string name;
    std::vector<double> values;
};

struct ReadoutInput {
    const COstData* array = nullptr; // the view's array
    int units = 0; // the look's units index
    bool radians = false;
    std::uint64_t cursorX = 0; // the keyboard cursor
    std::uint64_t cursorY = 0;
    int component = 0; // 0 i, 1 q, 2 mag, 3 phase
    std::string position; // the view's position text without units
    // The displayed component at (x, y) of the shown plane.
    std::function<float(std::uint64_t x, std::uint64_t y)> valueAt;
};

// The last read-out mode shown by any 2-D view (-1 before the first).
int& LastReadoutMode();

struct Readout {
    bool changed = true; // false while an angle is being defined in pointer mode
    std::string text;
    std::vector<PipeRecord> pipe; // what a piped read-out sends
    bool waveCursor = false; // the wave-direction tool hears of the pixel
    std::uint64_t x = 0, y = 0; // the pointer read-out's pixel
};
// The read-out of mode m; with pipe the last read-out mode is used instead, and nothing at
// all is produced before the first read-out.
Readout OverlayInfoText(int m, bool pipe, const ReadoutInput& in);

// The statistics of the current ROI on the view's array: status text " mean=...; sd=...;
// snr=...; n=...", with history lines and pipe records. False when the view has no array.
struct RoiStatsResult {
    std::string status;
    std::vector<std::string> history; // each ends "\r\n"
    std::vector<PipeRecord> pipe;
};
bool CalcRoiPlane(CMdiView& view, RoiStatsResult& out);
bool CalcRoiVolume(CMdiView& view, RoiStatsResult& out);
bool CalcRoiPerPlane(CMdiView& view, RoiStatsResult& out);
// The minimum and maximum inside the ROI: the shown plane, the volume, plane by plane.
bool CalcMinMaxPlane(CMdiView& view, RoiStatsResult& out);
bool CalcMinMaxVolume(CMdiView& view, RoiStatsResult& out);
bool CalcMinMaxPerPlane(CMdiView& view, RoiStatsResult& out);

} // namespace qv::views
