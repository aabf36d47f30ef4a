/*
 * Turns a page's selection into counts and digit weights, then copies the selected lines or planes
 * into new arrays. CheckSlices comes first: it tests the sources and index lists and fills the
 * SliceCounts that the other steps rely on. The counts, with PlotLength and RowLength, give the
 * sizes of the arrays that MakeArrays creates, and FillSlices uses the same selection, sources and
 * counts to place each slice. Both CheckSlices and FillSlices take their copy layout from
 * LayoutOf, so the checked extents and the copied ones agree. The rest builds status texts and
 * appends a result to an existing array.
 */
#include "tools/display/model/slice_model.h"

#include "arrayops/frame/chop_cat.h"
#include "core/data_space.h"
#include "core/number_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

namespace qv::display {

const Orientation kOrientations[6] = {
    { "xy", { "x", "y", "z", "t" } },
    { "xz", { "x", "z", "y", "t" } },
    { "xt", { "x", "t", "y", "z" } },
    { "yz", { "y", "z", "x", "t" } },
    { "yt", { "y", "t", "x", "z" } },
    { "zt", { "z", "t", "x", "y" } },
};

RowLabels AxisLabels1d(const std::string& group)
{
    // A group of k axes leaves 4 - k free ones, and row r can be edited while r < 4 - k. For "xz",
    // k is 2: the labels become "y", "t" and "", and only the first two rows are enabled.
    RowLabels r;
    int k = 0;
    for (char a : std::string("xyzt"))
        if (group.find(a) != std::string::npos)
            ++k;
    r.enabled[0] = k < 4;
    r.enabled[1] = k < 3;
    r.enabled[2] = k < 2;
    int row = 0;
    for (char a : std::string("xyzt"))
        if (group.find(a) == std::string::npos && row < 3)
            r.labels[row++] = std::string(1, a);
    return r;
}

std::array<int, 4>& SharedSort1d()
{
    // Returned by reference, so a change made through one page is what the next page reads.
    static std::array<int, 4> sort { 0, 0, 0, 0 };
    return sort;
}

std::array<int, 3>& SharedSort2d()
{
    static std::array<int, 3> sort { 0, 0, 0 };
    return sort;
}

Destination SliceSelection::DestinationOf(int d) const
{
    // A 2-D page has no line destination, so its codes are shifted by one: code 1 means windows
    // there but planes on a 1-D page. A dimension outside 0..3 counts as code 0, and an unknown
    // code falls to the page's first destination.
    const int code = d >= 0 && d < 4 ? sort[d] : 0;
    if (image)
        return code == 1 ? kToWindows : kToPlanes;
    return code == 2 ? kToWindows : code == 1 ? kToPlanes : kToLines;
}

std::string SliceSelection::RowAxis(int d) const
{
    // On a 2-D page names[1] is the image's y axis, so row 1 is names[2] and row 2 is names[3].
    // Row 3 of a 2-D page would be index 4 and gives an empty name.
    const int i = image ? d + 1 : d;
    if (d < 1 || i > 3)
        return {};
    return std::string(names[i], strnlen(names[i], sizeof names[i]));
}

void SliceSelection::SetNames(const char* a, const char* b, const char* c, const char* d)
{
    const char* in[4] = { a, b, c, d };
    for (int i = 0; i < 4; ++i) {
        std::memset(names[i], 0, sizeof names[i]);
        // Names longer than nine characters are cut to leave room for the terminator, and null
        // becomes an empty name. The field is cleared first because LayoutOf copies raw bytes,
        // including those behind the terminator.
        std::snprintf(names[i], sizeof names[i], "%s", in[i] ? in[i] : "");
    }
}

AxisSpanLayout LayoutOf(const COstData& source, const SliceSelection& sel, PageTransforms ft)
{
    AxisSpanLayout l;
    for (int i = 0; i < 4; ++i)
        std::memcpy(l.axisName[i], sel.names[i], sizeof l.axisName[i]);
    GetAxisSpans(source, l);
    // A row without an axis: one element, index 0 whatever its list says.
    for (int i = 1; i < 4; ++i)
        if (l.axisName[i][0] == 0) {
            // This has to follow GetAxisSpans so that its values stand. With stride 0 the index
            // adds no offset, and count 1 makes the row a neutral factor in the products.
            l.count[i] = 1;
            l.stride[i] = 0;
        }
    // Padding is worked out from the source count, so it comes after the spans are known. On a 1-D
    // page the second name is a list row and not a plotted axis, so ft.y is ignored there.
    if (ft.x && ft.x->IsEnabled())
        ft.x->GetPadding(l.count[0], &l.zerosBefore[0], &l.zerosAfter[0]);
    if (sel.image && ft.y && ft.y->IsEnabled())
        ft.y->GetPadding(l.count[1], &l.zerosBefore[1], &l.zerosAfter[1]);
    return l;
}

std::uint64_t PlotLength(const AxisSpanLayout& l)
{
    // With 100 samples and 14 zeros on each side the plot is 128 long.
    return l.zerosBefore[0] + l.count[0] + l.zerosAfter[0];
}

std::uint64_t RowLength(const AxisSpanLayout& l)
{
    return l.zerosBefore[1] + l.count[1] + l.zerosAfter[1];
}

namespace {

// The layout index of row dimension d (1..): 1-D rows are names 1..3, 2-D rows names 2..3.
int rowSlot(const SliceSelection& sel, int d)
{
    return sel.image ? d + 1 : d;
}

bool multiply(std::uint64_t& product, std::uint64_t factor)
{
    // The product is updated in place; callers turn a false result into kAllocFailed.
    return MultiplyChecked(product, factor, &product);
}

} // namespace

CheckOutcome CheckSlices(const SliceSelection& sel, const std::vector<const COstData*>& sources,
    PageTransforms ft, bool agreement, SliceCounts& c)
{
    CheckOutcome out;
    c = SliceCounts();
    // Nothing is selected: setsStatus stays false, so the caller leaves its status line as it was.
    if (sel.count <= 0)
        return out;
    out.setsStatus = true;
    const char* range = sel.image ? "x/y/z/t out of range" : "x/y/z/t lines out of range";
    const int dims = sel.Dimensions();
    try {
        AxisSpanLayout first;
        for (int i = 0; i < sel.count; ++i) {
            // A source list shorter than sel.count is treated like a null entry instead of being
            // read past its end.
            const COstData* s = std::size_t(i) < sources.size() ? sources[std::size_t(i)] : nullptr;
            if (!s) {
                out.status = "data not found";
                return out;
            }
            const AxisSpanLayout l = LayoutOf(*s, sel, ft);
            if (l.count[0] == 0 || (sel.image && l.count[1] == 0)) {
                out.status = range;
                return out;
            }
            for (int d = 1; d < dims; ++d) {
                const int slot = rowSlot(sel, d);
                // The list is counted against this source's own extent, and that is repeated for
                // every source because an index that fits one array may lie outside a smaller one.
                // A count of 0 is the sign of a bad list. A row without an axis counts as 1 and
                // its list is not read.
                const std::uint64_t n = sel.RowAxis(d).empty()
                    ? 1
                    : std::uint64_t(CountIndexList(sel.lists[d - 1].c_str(), std::int64_t(l.count[slot])));
                if (n == 0) {
                    out.status = range;
                    return out;
                }
                // The first source sets the row counts used for all of them; later sources are
                // only tested.
                if (i == 0)
                    c.count[d] = n;
            }
            if (i == 0) {
                first = l;
                continue;
            }
            // Lengths have to match only where several sources write into the same new array. With
            // the data sorted to windows each source has windows of its own, so sizes may differ.
            if (agreement && sel.DestinationOf(0) != kToWindows) {
                if (PlotLength(l) != PlotLength(first)) {
                    out.status = "x resolutions incompatible";
                    return out;
                }
                if (sel.image && RowLength(l) != RowLength(first)) {
                    out.status = "y resolutions incompatible";
                    return out;
                }
            }
        }
    } catch (const char* text) {
        // A C string thrown while reading layouts or lists becomes the status text as it is.
        out.status = text;
        return out;
    }
    c.count[0] = std::uint64_t(sel.count);
    // The order follows the values of Destination, which index this table.
    std::uint64_t* sizes[3] = { &c.lines, &c.planes, &c.windows };
    for (int d = 0; d < dims; ++d) {
        std::uint64_t& size = *sizes[sel.DestinationOf(d)];
        // The weight is the destination's size before this dimension is multiplied in, which makes
        // the position a mixed-radix digit. With 2 sources and 3 y indices both sorted to planes,
        // the weights are 1 and 2 and planes becomes 6; source 1 with the third y index lands in
        // plane 1 * 1 + 2 * 2 = 5.
        c.weight[d] = size;
        if (!multiply(size, c.count[d])) {
            out.status = kAllocFailed;
            return out;
        }
    }
    c.dataOnWindows = sel.DestinationOf(0) == kToWindows ? c.count[0] : 1;
    // Each size may fit in 64 bits while their product does not, so the total is tested too. The
    // total itself is not kept.
    std::uint64_t all = c.lines;
    if (!multiply(all, c.planes) || !multiply(all, c.windows)) {
        out.status = kAllocFailed;
        return out;
    }
    out.ok = true;
    return out;
}

std::vector<const COstData*> SelectedSources(CDataSpace& space, unsigned bit)
{
    std::vector<const COstData*> out;
    const int n = space.CountSel(bit);
    for (int i = 0; i < n; ++i)
        out.push_back(space.GetSel(bit, i));
    return out;
}

const COstData* SourceOfWindow(
    const std::vector<const COstData*>& sources, const SliceCounts& c, std::uint64_t w)
{
    if (sources.empty())
        return nullptr;
    // Sources are the fastest digit, so they repeat with period dataOnWindows: with 2 sources and
    // 3 indices on windows, window 5 shows source 1. The zero test avoids a modulo by zero.
    const std::uint64_t i = c.dataOnWindows ? w % c.dataOnWindows : 0;
    return i < sources.size() ? sources[i] : nullptr;
}

void FillSlices(const SliceSelection& sel, const std::vector<const COstData*>& sources,
    const SliceCounts& c, PageTransforms ft, const std::vector<COstData*>& windows)
{
    const int dims = sel.Dimensions();
    // Errors here are thrown as C strings, not returned, so the caller needs a matching catch. The
    // counts must come from a successful CheckSlices for the same selection and sources.
    if (c.count[0] == 0 || sources.size() < c.count[0])
        throw "data not found";
    // The index values of every row, in list order.
    std::vector<std::uint64_t> index[4];
    for (int d = 1; d < dims; ++d) {
        if (sel.RowAxis(d).empty()) {
            // One entry matches the count of 1 that CheckSlices gave this row, so the copy loop
            // needs no special case.
            index[d].push_back(0);
            continue;
        }
        IndexListReader reader(sel.lists[d - 1].c_str());
        for (std::uint64_t k = 0; k < c.count[d]; ++k)
            index[d].push_back(std::uint64_t(reader.Next()));
    }
    std::vector<AxisSpanLayout> layouts;
    // Built once per source, since the loop below comes back to a source for each combination of
    // row indices.
    for (std::uint64_t a = 0; a < c.count[0]; ++a)
        layouts.push_back(LayoutOf(*sources[a], sel, ft));
    std::uint64_t pos[4] = { 0, 0, 0, 0 };
    for (;;) {
        // Indexed by Destination. Dimensions sorted to the same destination add up their weighted
        // digits.
        std::uint64_t at[3] = { 0, 0, 0 }; // line, plane, window
        for (int d = 0; d < dims; ++d)
            at[sel.DestinationOf(d)] += pos[d] * c.weight[d];
        // Tested before the window is used; slices copied in earlier rounds stay where they are.
        if (at[kToWindows] >= windows.size() || !windows[at[kToWindows]])
            throw "invalid layout";
        COstData& dest = *windows[at[kToWindows]];
        const COstData& src = *sources[pos[0]];
        const AxisSpanLayout& l = layouts[pos[0]];
        const std::uint64_t es = std::uint64_t(dest.GetElementSize());
        if (sel.image) {
            // Sizes are in bytes. In a 128 by 64 array of 4-byte elements a plane takes 32768
            // bytes, so plane 3 starts at byte 98304.
            const std::uint64_t plane = dest.GetRes(0) * dest.GetRes(1) * es;
            CopyPlanePadded(dest, at[kToPlanes] * plane, src, index[1][pos[1]], index[2][pos[2]], l);
        } else {
            const std::uint64_t line = dest.GetRes(0) * es;
            CopyLinePadded(dest, (at[kToPlanes] * c.lines + at[kToLines]) * line, src,
                index[1][pos[1]], index[2][pos[2]], index[3][pos[3]], l);
        }
        // The next position, the source array fastest.
        int d = 0;
        // Counts like an odometer: a digit that reaches its count returns to 0 and carries into
        // the next, and a carry out of the last one ends the loop. With counts 2 and 3 the order
        // starts (0,0), (1,0), (0,1). A count of 0 would never be matched, so counts must be at
        // least 1.
        while (d < dims && ++pos[d] == c.count[d])
            pos[d++] = 0;
        if (d == dims)
            break;
    }
}

COstData* MakeArray(CDataSpace& space, const NewArraySpec& s)
{
    COstData* a = space.NewData(s.type, s.x, s.y, s.z, 1, 1, 1, s.name.c_str());
    if (a)
        a->SetSpacing(s.spacing[0], s.spacing[1], s.spacing[2], 1.0f, 1.0f, 1.0f);
    return a;
}

bool MakeArrays(CDataSpace& space, const std::vector<NewArraySpec>& specs,
    std::vector<COstData*>& made, const ArrayMaker& maker)
{
    try {
        // Room is reserved before the first array exists, so push_back cannot run out of memory
        // and lose track of one just made. On failure the whole list is released, including
        // entries it held on entry.
        made.reserve(made.size() + specs.size());
        for (const NewArraySpec& s : specs) {
            COstData* a = maker ? maker(space, s) : MakeArray(space, s);
            if (!a) {
                ReleaseArrays(space, made);
                return false;
            }
            made.push_back(a);
        }
    } catch (const std::bad_alloc&) {
        ReleaseArrays(space, made);
        return false;
    }
    return true;
}

void ReleaseArrays(CDataSpace& space, std::vector<COstData*>& made)
{
    // Arrays the space no longer recognises are skipped, and the list is emptied so its pointers
    // are not used again.
    for (COstData* a : made)
        if (a && space.IsDataValid(a))
            space.DelData(a);
    made.clear();
}

std::string ManyWindowsQuestion(std::uint64_t windows, bool plots)
{
    return std::string("Do you really want ") + std::to_string(windows)
        + (plots ? " plots" : " windows");
}

std::string Status1d(const std::string& name, std::uint64_t length, const SliceCounts& c)
{
    // The name is cut at 127 bytes. With four numbers of at most 20 digits and the fixed text, the
    // line fits in 320 bytes.
    char text[320];
    std::snprintf(text, sizeof text,
        "output= %.127s (%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",1) in %" PRIu64 " plots", name.c_str(),
        length, c.lines, c.planes, c.windows);
    return text;
}

std::string Status2d(const std::string& name, std::uint64_t nx, std::uint64_t ny, const SliceCounts& c)
{
    char text[320];
    std::snprintf(text, sizeof text,
        "output= %.127s (%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",1) in %" PRIu64 " plots", name.c_str(),
        nx, ny, c.planes, c.windows);
    return text;
}

std::string StatusRgbLine(std::uint64_t nx, std::uint64_t ny, const SliceCounts& c)
{
    char text[200];
    std::snprintf(text, sizeof text,
        "output= (%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",1) in %" PRIu64 " plots", nx, ny, c.planes,
        c.windows);
    return text;
}

std::string StatusXyLine(char axis, std::uint64_t length, const SliceCounts& c)
{
    char text[200];
    std::snprintf(text, sizeof text,
        "%c resolution (%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",1) in %" PRIu64 " plots", axis, length,
        c.lines, c.planes, c.windows);
    return text;
}

std::string NoPlotsFound(bool alongY, std::uint64_t a, std::uint64_t b)
{
    char text[200];
    // The star marks the size that may be anything: y when plotting along y, where a and b are the
    // x and z sizes, otherwise z, where they are x and y.
    if (alongY)
        std::snprintf(text, sizeof text,
            "no plots found with the resoulution [%" PRIu64 "][*][%" PRIu64 "][1]", a, b);
    else
        std::snprintf(text, sizeof text,
            "no plots found with the resoulution [%" PRIu64 "][%" PRIu64 "][*][1]", a, b);
    return text;
}

std::string NoImagesFound(std::uint64_t a, std::uint64_t b)
{
    char text[200];
    std::snprintf(text, sizeof text,
        "no images found with the resoulution (%" PRIu64 ", %" PRIu64 ", *, 1)", a, b);
    return text;
}

bool AppendToTarget(COstData& target, const COstData& added, int axis)
{
    // The join is built in a separate array, so the target is touched only after it has succeeded.
    COstData joined;
    const int status = axis == 1 ? CatY(joined, target, added) : CatZ(joined, target, added);
    if (status != 0 || !joined.GetBuffer())
        return false;
    target.NewUndo("append", &joined);
    target.SetModified(1);
    return true;
}

} // namespace qv::display
