// The ROI masks: "roi_mask" built from the ROI arrays for a view kind, the held composite,
// bounds, counts and the fill value.

#include "arrayops/roi/roi_model.h"
#include "arrayops/roi/roi_polygon.h"

#include "core/cursors.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/mdi_view.h"
#include "core/type_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using qv::FindRoiArray;

// The ROI array of a mode when it is complete enough to add to a mask (nullptr otherwise).
COstData* maskSource(int roiType)
{
    COstData* a = nullptr;
    switch (roiType) {
    case kRoiXRange:
        a = FindRoiArray("roi_x");
        // The sizes asked for here are looser than in roiValid: a "roi_x" of three values passes
        // here and fails there, because the mask reads only elements 0 and 1.
        return a && a->GetRes(0) >= 2 ? a : nullptr;
    case kRoiYRange:
        a = FindRoiArray("roi_y");
        return a && a->GetRes(1) == 2 ? a : nullptr;
    case kRoiRect:
        a = FindRoiArray("roi_rect");
        return a && a->GetRes(0) == 2 ? a : nullptr;
    case kRoiEllipse:
        a = FindRoiArray("roi_ellip");
        return a && a->GetRes(0) >= 2 ? a : nullptr;
    case kRoiDraw:
        a = FindRoiArray("roi_draw");
        return a && a->GetRes(0) >= 2 ? a : nullptr;
    case kRoiBinary:
        return FindRoiArray("roi_binary");
    default:
        return nullptr;
    }
}

// The validity test of the views' overlay query for a ROI mode.
bool roiValid(int roiType)
{
    COstData* a = nullptr;
    switch (roiType) {
    case kRoiXRange:
        a = FindRoiArray("roi_x");
        return a && a->GetCount() == 2;
    case kRoiYRange:
        a = FindRoiArray("roi_y");
        return a && a->GetRes(1) == 2;
    case kRoiRect:
        a = FindRoiArray("roi_rect");
        return a && a->GetCount() == 2;
    case kRoiEllipse:
        a = FindRoiArray("roi_ellip");
        return a && a->GetCount() == 2;
    case kRoiDraw:
        a = FindRoiArray("roi_draw");
        return a && a->GetCount() > 1;
    case kRoiComposite:
        return qv::roiModel().HasComposite();
    case kRoiBinary:
        return FindRoiArray("roi_binary") != nullptr;
    default:
        return false;
    }
}

// Sets bytes x0..x1 of rows y0..y1 (inclusive, already inside the plane).
void markBox(std::uint8_t* mask, std::uint64_t nx, std::uint64_t x0, std::uint64_t x1,
    std::uint64_t y0, std::uint64_t y1)
{
    if (x1 < x0 || y1 < y0)
        return;
    for (std::uint64_t y = y0; y <= y1; ++y)
        for (std::uint64_t x = x0; x <= x1; ++x)
            mask[y * nx + x] |= 1;
}

// A double already truncated, as a column limited to 0 .. nx - 1 (NaN gives -1: no span).
std::int64_t column(double v, std::uint64_t nx)
{
    // NaN has to be caught first: it would fail both range tests below, and converting it to an
    // integer is undefined.
    if (!(v == v))
        return -1;
    if (v < 0.0)
        return 0;
    if (v > double(nx - 1))
        return std::int64_t(nx - 1);
    return std::int64_t(v);
}

// For each row the two edge columns are the roots of x * x + b * x + k = 0, that is cx - h and cx
// + h, each rounded to the nearest column. For the box x 2..6, y 0..4 the centre is (4, 2) and
// both radii are 2. Row 0 has k = 16 and disc = 0, so only column 4 is marked; row 2 has k = 12,
// disc = 16 and h = 2, so columns 2..6 are marked.
void markEllipse(std::uint8_t* mask, std::uint64_t nx, std::uint64_t x0, std::uint64_t x1,
    std::uint64_t y0, std::uint64_t y1)
{
    if (x1 < x0 || y1 < y0)
        return;
    // ry would be 0 for such a box, and the division in k would then be 0 / 0.
    if (y0 == y1) {
        // A box of zero height: the ellipse is the segment x0..x1 of its one row.
        markBox(mask, nx, x0, x1, y0, y1);
        return;
    }
    const float cx = float(x0 + x1) * 0.5f, cy = float(y0 + y1) * 0.5f;
    const float rx = float(x1 - x0) * 0.5f, ry = float(y1 - y0) * 0.5f;
    const float b = -2.0f * cx;
    for (std::uint64_t y = y0; y <= y1; ++y) {
        const float dy = float(y) - cy;
        const float k = cx * cx - rx * rx + dy * dy * rx * rx / (ry * ry);
        // Rounding can leave the discriminant a hair below 0 at the top and bottom rows.
        const float disc = std::max(0.0f, b * b - 4.0f * k);
        const float h = std::pow(disc, 0.5f) * 0.5f;
        const std::int64_t start = column(std::trunc(0.5 - double(h - cx)), nx);
        const std::int64_t end = column(std::trunc(double(h + cx) + 0.5), nx);
        // A negative column comes only from NaN, since column() raises ordinary negative values to
        // 0.
        if (start < 0 || end < 0 || start > end)
            continue;
        for (std::int64_t x = start; x <= end; ++x)
            mask[y * nx + std::uint64_t(x)] |= 1;
    }
}

// The vertices are points, not indexes: one outside the plane (a negative one too) leaves
// the polygon cut to the plane. False, nothing marked, when a vertex is beyond 32 bits.
bool markPolygon(std::uint8_t* mask, std::uint64_t nx, std::uint64_t ny, const COstData& draw)
{
    const std::uint64_t n = draw.GetRes(0);
    std::vector<qv::PolygonPoint> points(n);
    // All vertices are read before the fill starts, so a refused one leaves the mask untouched.
    for (std::uint64_t i = 0; i < n; ++i)
        if (!qv::ReadRoiValue(draw, i, 0, points[i].x) || !qv::ReadRoiValue(draw, i, 1, points[i].y))
            return false;
    qv::FillPolygonEvenOdd(mask, nx, ny, points);
    return true;
}

// False, nothing marked, when a value that reaches the plane is beyond 32 bits.
bool markBinary(std::uint8_t* mask, std::uint64_t nx, std::uint64_t ny, const COstData& binary)
{
    const std::uint64_t bx = binary.GetRes(0);
    // The array need not have the plane's size: only the common block counts. The source is
    // therefore indexed with its own row length bx, while the mask uses nx.
    const std::uint64_t rows = std::min(binary.GetRes(1), ny), cols = std::min(bx, nx);
    // The bytes are staged here and merged only after every read has succeeded, which keeps a
    // failing array from marking part of the mask.
    std::vector<std::uint8_t> bits(std::size_t(rows * cols));
    for (std::uint64_t y = 0; y < rows; ++y)
        for (std::uint64_t x = 0; x < cols; ++x) {
            std::int32_t v = 0;
            if (!qv::ReadRoiValue(binary, y * bx + x, 0, v))
                return false;
            // Only the low byte decides: 256 becomes 0 and is outside, while -1 becomes 255 and is
            // inside. Mask bytes can thus hold values other than 1, so users must test for
            // non-zero, not for 1.
            bits[y * cols + x] = std::uint8_t(std::uint32_t(v) & 0xffu);
        }
    for (std::uint64_t y = 0; y < rows; ++y)
        for (std::uint64_t x = 0; x < cols; ++x)
            mask[y * nx + x] |= bits[y * cols + x];
    return true;
}

// All bytes zero is 0.0 in both parts of the complex float fill value. The array must already have
// a buffer.
void zeroFill(COstData& a)
{
    std::memset(a.GetBuffer(), 0, std::size_t(a.GetBytes()));
}

} // namespace

namespace qv {

// The one model is constructed on the first call, so there is no dependence on the initialization
// order of other globals.
CRoi& roiModel()
{
    static CRoi model;
    return model;
}

// Ends given as 9, 4 come back as lo = 4, hi = 9. Both values are read before either output is
// written, so a failure leaves lo and hi as they were.
bool ReadRoiRange(const COstData& roi, std::uint64_t& lo, std::uint64_t& hi)
{
    std::uint64_t a = 0, b = 0;
    if (!ReadRoiValue(roi, 0, 0, a) || !ReadRoiValue(roi, 1, 0, b))
        return false;
    lo = std::min(a, b);
    hi = std::max(a, b);
    return true;
}

int Overlay1d()
{
    if (CMdiView::MouseMode(CMdiView::kKind1d) != kRoiXRange)
        return 0;
    const COstData* x = FindRoiArray("roi_x");
    return x && x->GetCount() == 2 ? kRoiXRange : 0;
}

int Overlay2d(int kind, bool check)
{
    const int mode = CMdiView::MouseMode(kind);
    if (mode == 1 || mode == 13 || mode == 14 || mode == 15)
        return mode;
    if (mode < kRoiXRange || mode > kRoiBinary)
        return 0;
    // Without check a ROI mode is returned even when its array is absent or incomplete, so such a
    // caller must not assume there is something to read.
    return !check || roiValid(mode) ? mode : 0;
}

COstData* FindRoiArray(const char* name)
{
    COstData* a = globalDataSpace().FindData(name);
    return a && a->GetBuffer() && a->GetType() >= 0 ? a : nullptr;
}

// A trial run of the reads a mask build makes, without touching "roi_mask". A "roi_rect" with a
// corner at x = -3 is complete, but -3 does not read as an index, so the text is returned. A
// missing array is not a refusal, and neither is the composite mode, for which maskSource has no
// array.
const char* Roi2dRefusal(int kind)
{
    const int mode = Overlay2d(kind, true);
    const COstData* item = mode >= kRoiXRange && mode <= kRoiBinary ? maskSource(mode) : nullptr;
    if (!item)
        return nullptr;
    bool read = true;
    switch (mode) {
    case kRoiXRange:
    case kRoiYRange:
    case kRoiRect:
    case kRoiEllipse: {
        // Read as the mask is; the plane's sizes only clip, so any will do.
        std::uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        read = roiModel().Get2dRoiRange(mode, 1, 1, *item, x0, x1, y0, y1);
        break;
    }
    case kRoiDraw: {
        std::int32_t v = 0;
        for (std::uint64_t i = 0; read && i < item->GetRes(0); ++i)
            read = ReadRoiValue(*item, i, 0, v) && ReadRoiValue(*item, i, 1, v);
        break;
    }
    case kRoiBinary: {
        std::int32_t v = 0;
        // No plane size is known here, so every element is tested, including those that markBinary
        // would cut off for a smaller plane.
        for (std::uint64_t i = 0; read && i < item->GetRes(0) * item->GetRes(1); ++i)
            read = ReadRoiValue(*item, i, 0, v);
        break;
    }
    default:
        break;
    }
    return read ? nullptr : kInvalid2dRoi;
}

const char* Roi1dRefusal()
{
    if (Overlay1d() != kRoiXRange)
        return nullptr;
    std::uint64_t lo = 0, hi = 0;
    // The lookup can be dereferenced because Overlay1d returns kRoiXRange only after finding this
    // same array.
    return ReadRoiRange(*FindRoiArray("roi_x"), lo, hi) ? nullptr : kInvalid1dRoi;
}

// Unlike Overlay2d, this gives 0 for modes 1, 13, 14 and 15, since they select no ROI array.
int RoiDefined2d()
{
    const int mode = CMdiView::MouseMode(CMdiView::kKind2d);
    return mode >= kRoiXRange && mode <= kRoiBinary && roiValid(mode) ? 1 : 0;
}

} // namespace qv

void CopyOverlap(COstData& d, const COstData& s)
{
    std::uint64_t n[6];
    // A 4 x 3 source and a 2 x 5 destination share a 2 x 3 block, and only that is copied.
    for (int a = 0; a < 6; ++a)
        n[a] = std::min(d.GetRes(a), s.GetRes(a));
    if (!d.GetBuffer() || !s.GetBuffer() || n[0] == 0)
        return;
    TypeConverter convert;
    convert.Init(d.GetType(), s.GetType());
    // Each call converts a whole run of n[0] elements along x; the loops walk the other five axes,
    // and a zero size on one of them simply ends its loop.
    for (std::uint64_t v = 0; v < n[5]; ++v)
        for (std::uint64_t u = 0; u < n[4]; ++u)
            for (std::uint64_t t = 0; t < n[3]; ++t)
                for (std::uint64_t z = 0; z < n[2]; ++z)
                    for (std::uint64_t y = 0; y < n[1]; ++y)
                        convert.Apply(
                            d.GetAddress(0, y, z, t, u, v), s.GetAddress(0, y, z, t, u, v), n[0]);
}

// The mask is built in a separate array and put into "roi_mask" only by the NewUndo near the end,
// so an early return leaves the earlier mask contents in place. The composite goes in first, and
// the ROI of type r is then ORed over it. Exceptions are reported and turned into an empty result.
qv::PlaneMask CRoi::GetRoiMask(int kind, int r, std::uint64_t nx, std::uint64_t ny)
{
    try {
        SetLastLocation("GetRoiMask");
        COstData* target = qv::globalDataSpace().FindOrNewData("roi_mask");
        if (!target)
            return {};
        COstData fresh;
        fresh.SetTypeRes(qv::kTypeN1, nx, ny, 1, 1, 1, 1);
        if (!fresh.Allocate())
            return {};
        std::uint8_t* mask = static_cast<std::uint8_t*>(fresh.GetBuffer());
        const std::uint64_t bytes = nx * ny; // Allocate checked the product
        // A ROI type starts from an empty plane that the steps below mark. Any other r starts with
        // every byte 1, so that having no ROI selects the whole plane. kRoiComposite also starts
        // at 0 and gets its marks from the composite copy alone, as maskSource returns null for
        // it.
        std::memset(mask, r >= kRoiXRange && r <= kRoiBinary ? 0 : 1, std::size_t(bytes));
        // This copy overwrites the block it covers instead of ORing into it, so it must come
        // before the ROI is marked.
        if ((kind == CMdiView::kKind2d || kind == CMdiView::kKindRgb) && HasComposite())
            CopyOverlap(fresh, *this);
        // An empty plane is skipped because Get2dRoiRange computes nx - 1 and ny - 1, which would
        // wrap for a size of 0.
        if (const COstData* item = bytes ? maskSource(r) : nullptr) {
            // A ROI array holding a value its reader refuses gives no mask ("roi_mask" stays
            // as it was), never the mask of a wrapped value.
            std::uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            bool read = true;
            switch (r) {
            case kRoiXRange:
            case kRoiYRange:
            case kRoiRect:
                read = Get2dRoiRange(r, nx, ny, *item, x0, x1, y0, y1);
                if (read)
                    markBox(mask, nx, x0, x1, y0, y1);
                break;
            case kRoiEllipse:
                // The corners are limited to the plane before the ellipse is computed. With nx =
                // 10, corners at x = 6 and 14 give the box 6..9, and the ellipse is inscribed in
                // that box.
                read = Get2dRoiRange(r, nx, ny, *item, x0, x1, y0, y1);
                if (read)
                    markEllipse(mask, nx, x0, x1, y0, y1);
                break;
            case kRoiDraw:
                read = markPolygon(mask, nx, ny, *item);
                break;
            case kRoiBinary:
                read = markBinary(mask, nx, ny, *item);
                break;
            default:
                break;
            }
            if (!read)
                return {};
        }
        qv::PlaneMask out;
        // The caller's copy is taken while fresh still holds the buffer that mask points into,
        // before NewUndo receives it.
        out.bytes.assign(mask, mask + bytes);
        out.nx = nx;
        out.ny = ny;
        // The address is kept for the test after NewUndo: the result is valid only if "roi_mask"
        // now holds this very buffer. Otherwise it tests false although its bytes are filled.
        void* built = fresh.GetBuffer();
        target->NewUndo("roi", &fresh);
        out.valid = target->GetBuffer() == built;
        return out;
    } catch (...) {
        ReportFlaky(qv::LastLocation());
        return {};
    }
}

// The overlay queries turn an incomplete ROI into type 0, so GetRoiMask then selects the whole
// plane (apart from a composite) instead of failing. A 1-D kind uses the array's y size too,
// marking the same columns in each row.
qv::PlaneMask CRoi::GetMaskForKind(int kind, const COstData& array)
{
    EnsureFillValue();
    int type = 0;
    switch (kind) {
    case CMdiView::kKind2d:
    case CMdiView::kKindRgb:
        type = qv::Overlay2d(kind, true);
        break;
    case CMdiView::kKind1d:
        type = qv::Overlay1d();
        break;
    default:
        return {};
    }
    return GetRoiMask(kind, type, array.GetRes(0), array.GetRes(1));
}

qv::PlaneMask CRoi::GetMaskForCursor(const ViewCursor& cursor)
{
    if (!cursor.Array())
        return {};
    return GetMaskForKind(cursor.ViewKind(), *cursor.Array());
}

// Counting builds the mask anew, so it also replaces "roi_mask" and adds an undo step. A 1-D range
// of 3..7 on a 10 x 2 array counts 5 columns in 2 rows, 10 pixels.
std::uint64_t CRoi::CountMaskPixels(int kind, const COstData& array)
{
    const qv::PlaneMask mask = GetMaskForKind(kind, array);
    if (!mask)
        return 0;
    return std::uint64_t(
        std::count_if(mask.bytes.begin(), mask.bytes.end(), [](std::uint8_t b) { return b != 0; }));
}

bool CRoi::Get2dRoiRange(int r, std::uint64_t nx, std::uint64_t ny, const COstData& item,
    std::uint64_t& x0, std::uint64_t& x1, std::uint64_t& y0, std::uint64_t& y1)
{
    try {
        SetLastLocation("Get2dRoiRange");
        switch (r) {
        case kRoiRect:
        case kRoiEllipse: {
            std::uint64_t a[2] = { 0, 0 }, b[2] = { 0, 0 };
            // Part 0 is x and part 1 is y. Corners (8, 2) and (3, 5) give x 3..8 and y 2..5,
            // whichever was set first.
            for (int part = 0; part < 2; ++part)
                if (!qv::ReadRoiValue(item, 0, part, a[part])
                    || !qv::ReadRoiValue(item, 1, part, b[part]))
                    return false;
            x0 = std::min(a[0], b[0]);
            x1 = std::max(a[0], b[0]);
            y0 = std::min(a[1], b[1]);
            y1 = std::max(a[1], b[1]);
            break;
        }
        case kRoiXRange:
            if (!qv::ReadRoiRange(item, x0, x1))
                return false;
            y0 = 0;
            y1 = ny - 1;
            break;
        case kRoiYRange:
            if (!qv::ReadRoiRange(item, y0, y1))
                return false;
            x0 = 0;
            x1 = nx - 1;
            break;
        // This is the extent of the whole array, not of its non-zero elements.
        case kRoiBinary:
            x0 = y0 = 0;
            x1 = item.GetRes(0) - 1;
            y1 = item.GetRes(1) - 1;
            break;
        default:
            break;
        }
        // nx and ny must be at least 1 here. Lower bounds are limited as well as upper ones, so a
        // range of 12..15 on 10 columns becomes 9..9, the last column, and not an empty range.
        x0 = std::min(x0, nx - 1);
        x1 = std::min(x1, nx - 1);
        y0 = std::min(y0, ny - 1);
        y1 = std::min(y1, ny - 1);
        return true;
    } catch (...) {
        ReportFlaky(qv::LastLocation());
        return false;
    }
}

bool CRoi::GetMaskBounds(std::uint64_t& x0, std::uint64_t& x1, std::uint64_t& y0, std::uint64_t& y1)
{
    const COstData* mask = FindRoiArray("roi_mask");
    if (!mask)
        return false;
    const std::uint64_t nx = mask->GetRes(0), ny = mask->GetRes(1);
    if (nx == 0 || ny == 0)
        return false;
    // The box starts inside out, with the low bounds at the far edge and the high bounds at 0.
    // Each set pixel widens it, and if there is none the final comparison normally fails.
    x0 = nx - 1;
    y0 = ny - 1;
    x1 = y1 = 0;
    for (std::uint64_t y = 0; y < ny; ++y)
        for (std::uint64_t x = 0; x < nx; ++x) {
            std::int32_t v = 0;
            if (!qv::ReadRoiValue(*mask, y * nx + x, 0, v))
                return false;
            if (v != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    return x1 >= x0 && y1 >= y0;
}

bool CRoi::Get1dRoiRange(std::int32_t& start, std::int32_t& end)
{
    if (qv::Overlay1d() != kRoiXRange)
        return false;
    std::uint64_t lo = 0, hi = 0;
    if (!qv::ReadRoiRange(*FindRoiArray("roi_x"), lo, hi))
        return false;
    // Without this limit an end of 2^31 would turn negative in the cast.
    constexpr std::uint64_t kLast = std::uint64_t(INT32_MAX);
    start = std::int32_t(std::min(lo, kLast));
    end = std::int32_t(std::min(hi, kLast));
    return true;
}

// Any existing record of that name is left alone, so a value the user has set survives. Methods
// that need the value call this first instead of relying on a setup step.
void CRoi::EnsureFillValue()
{
    CDataSpace& space = qv::globalDataSpace();
    if (space.FindData("roi_fill"))
        return;
    COstData* fill = space.NewData(qv::kTypeComplexR4, 1, 1, 1, 1, 1, 1, "roi_fill");
    if (fill && fill->GetBuffer())
        zeroFill(*fill);
}

COstData* CRoi::GetFillValue()
{
    EnsureFillValue();
    return qv::globalDataSpace().FindData("roi_fill");
}

bool CRoi::HasRoiMask()
{
    return FindRoiArray("roi_mask") != nullptr;
}

// The model is itself the composite array: its inherited buffer holds the mask, and having a
// buffer is what HasComposite tests.
const COstData* CRoi::GetComposite()
{
    EnsureFillValue();
    return HasComposite() ? this : nullptr;
}

// Since GetRoiMask merges the composite into each new 2-D mask, keeping "roi_mask" accumulates
// ROIs. Keep a box at x 0..3, select x 6..8, and the next mask holds both; keeping again stores
// the union. The old composite is freed first, so a failed allocation keeps nothing.
void CRoi::KeepComposite()
{
    EnsureFillValue();
    const COstData* mask = FindRoiArray("roi_mask");
    if (!mask)
        return;
    FreeData();
    CopyTypeRes(*mask);
    if (Allocate())
        CopyOverlap(*this, *mask);
}

// "roi_mask" is not rebuilt here; it shows the composite's pixels until the next mask is made.
void CRoi::ClearComposite()
{
    FreeData();
    EnsureFillValue();
}

// Puts the composite back as "roi_mask", which drops whatever the current ROI had added to it.
void CRoi::Undo()
{
    if (!HasComposite())
        return;
    COstData* mask = qv::globalDataSpace().FindOrNewData("roi_mask");
    if (!mask)
        return;
    // NewUndo takes over the buffer of the array it is given, so it gets a duplicate and the model
    // keeps its own composite.
    COstData copy;
    copy.CopyTypeRes(*this);
    if (!copy.Allocate()) {
        qv::host().warning("opps, out of memory");
        return;
    }
    std::memcpy(copy.GetBuffer(), GetBuffer(), std::size_t(GetBytes()));
    mask->NewUndo("roi", &copy);
    qv::host().updateViews();
}
