#pragma once
// Sorting slices of existing arrays into new windows: what a data page selects
// (SliceSelection), the counts and destination sizes it gives (SliceCounts), the checks with
// their status texts, and the copy of every source line or plane to its place in the new
// arrays. Each "dimension" (the list of source arrays, then each index list) goes to one
// destination: rows of a new array ("y lines", 1-D pages only), planes the view scrolls
// through ("z scroll") or separate windows ("new plots"). A destination's index is the
// mixed-radix number of the positions of the dimensions sorted to it, the source array the
// fastest digit, then y, z and t.

#include "arrayops/fourier/ft_options.h"
#include "arrayops/frame/shift_ramp_pad.h"
#include "core/ost_data.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDataSpace;

namespace qv::display {

// Destinations.
enum Destination { kToLines = 0, kToPlanes = 1, kToWindows = 2 };

// The plot-along groups of the 1-D pages, in menu order (ids 1036..1045).
inline constexpr const char* kPlotAlong[10]
    = { "x", "y", "z", "t", "xy", "xyz", "xyzt", "yz", "yzt", "zt" };
// The sort menus: 1-D pages "y lines", "z scroll", "new plots"; 2-D pages the last two.
inline constexpr const char* kSortTexts1d[3] = { "y lines", "z scroll", "new plots" };
inline constexpr const char* kSortTexts2d[2] = { "z scroll", "new plots" };

// An image orientation of the 2-D pages: button text, the four axis names (image x, image y,
// then the two list rows).
struct Orientation {
    const char* button;
    const char* names[4];
};
// ORDER: "xy", "xz", "xt", "yz", "yt", "zt".
extern const Orientation kOrientations[6];

// The row labels of a 1-D page for a plot-along group: the axes not in it, x, y, z, t order,
// empty for rows left over; and which of the y, z, t lists can be edited.
struct RowLabels {
    std::string labels[3];
    bool enabled[3];
};
RowLabels AxisLabels1d(const std::string& group);

// The sort targets every page of a class shares for the whole run (not saved): 1-D pages
// data, y, z, t (0 "y lines", 1 "z scroll", 2 "new plots"); 2-D pages data, z, t (0 "z
// scroll", 1 "new plots").
std::array<int, 4>& SharedSort1d();
std::array<int, 3>& SharedSort2d();

struct SliceSelection {
    int count = 0; // source arrays (0: none)
    bool image = false; // a 2-D page
    unsigned bit = 0;
    // 1-D: the plot-along group and the row axes (empty: a row without an axis).
    // 2-D: image x, image y and the two row axes.
    char names[4][10] = {};
    std::string lists[3] = { "0", "0", "0" }; // 1-D: y, z, t rows; 2-D: the first two
    int sort[4] = { 0, 0, 0, 0 }; // the page's codes: data, then each row

    int Dimensions() const { return image ? 3 : 4; }
    // The destination of dimension d (0 data, 1.. the rows).
    Destination DestinationOf(int d) const;
    // The axis name of row dimension d (1..), "" for a row without an axis.
    std::string RowAxis(int d) const;
    void SetNames(const char* a, const char* b, const char* c, const char* d);
};

struct SliceCounts {
    std::uint64_t count[4] = { 0, 0, 0, 0 }; // per dimension
    std::uint64_t weight[4] = { 0, 0, 0, 0 }; // its digit's weight in its destination
    std::uint64_t lines = 1, planes = 1, windows = 1;
    // The data count on "new plots" (1 when the data go elsewhere).
    std::uint64_t dataOnWindows = 1;
};

// The outcome of a check: whether it passed and the status text it leaves (none when the
// status stays as it was).
struct CheckOutcome {
    bool ok = false;
    bool setsStatus = false;
    std::string status;
};

// The transforms of a page: 1-D pages use x only, 2-D pages x and y. Null: off.
struct PageTransforms {
    CFtOptions* x = nullptr;
    CFtOptions* y = nullptr;
};

// The copy layout of one source array under a page: counts and byte strides of the four
// names (a row without an axis: one element), zeros before and after from the transforms.
AxisSpanLayout LayoutOf(const COstData& source, const SliceSelection& sel, PageTransforms ft);
// The new array's x and y sizes for a source: 1-D the plot length and lines; 2-D the two
// image-axis lengths.
std::uint64_t PlotLength(const AxisSpanLayout& layout);
std::uint64_t RowLength(const AxisSpanLayout& layout);

// Checks a page against its source arrays (null entries: not found). text2d chooses the
// 2-D form's "x/y/z/t out of range"; agreement adds the resolution check of several arrays
// writing into one new array.
CheckOutcome CheckSlices(const SliceSelection& sel, const std::vector<const COstData*>& sources,
    PageTransforms ft, bool agreement, SliceCounts& counts);

// The source arrays of a page: the arrays carrying its bit, in the space's (name) order.
std::vector<const COstData*> SelectedSources(CDataSpace& space, unsigned bit);

// The source of window w (w modulo the data count on "new plots").
const COstData* SourceOfWindow(
    const std::vector<const COstData*>& sources, const SliceCounts& c, std::uint64_t w);

// Copies every source line (1-D) or plane (2-D) of the page into the window arrays, each
// straight into its place; windows[w] is window w's array.
void FillSlices(const SliceSelection& sel, const std::vector<const COstData*>& sources,
    const SliceCounts& counts, PageTransforms ft, const std::vector<COstData*>& windows);

// A new array of a run.
struct NewArraySpec {
    std::string name;
    ElementType type = -1;
    std::uint64_t x = 1, y = 1, z = 1;
    float spacing[3] = { 1, 1, 1 };
};
// How a run makes one array (a test may fail it on purpose); null on failure.
using ArrayMaker = std::function<COstData*(CDataSpace&, const NewArraySpec&)>;
COstData* MakeArray(CDataSpace& space, const NewArraySpec& spec);
// Every array or none: after a failure the arrays made so far are deleted again.
bool MakeArrays(CDataSpace& space, const std::vector<NewArraySpec>& specs,
    std::vector<COstData*>& made, const ArrayMaker& maker = {});
void ReleaseArrays(CDataSpace& space, std::vector<COstData*>& made);

// The question before a run of more than two windows.
std::string ManyWindowsQuestion(std::uint64_t windows, bool plots);

// Status lines.
std::string Status1d(const std::string& name, std::uint64_t length, const SliceCounts& c);
std::string Status2d(const std::string& name, std::uint64_t nx, std::uint64_t ny, const SliceCounts& c);
std::string StatusRgbLine(std::uint64_t nx, std::uint64_t ny, const SliceCounts& c);
std::string StatusXyLine(char axis, std::uint64_t length, const SliceCounts& c);
std::string NoPlotsFound(bool alongY, std::uint64_t a, std::uint64_t b);
std::string NoImagesFound(std::uint64_t a, std::uint64_t b);

inline constexpr const char* kMultipleAppend = "ostrel cannot append to multiple windows";
inline constexpr const char* kAllocFailed = "alloc failed";
inline constexpr const char* kDifferentWindows = "different # of display windows";

// Joins the new rows (axis 1) or planes (axis 2) to the target as one undoable step "append";
// false (target unchanged) when the join cannot be made.
bool AppendToTarget(COstData& target, const COstData& added, int axis);

} // namespace qv::display
