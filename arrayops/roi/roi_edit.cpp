// The ROI editing operations: crop to the 1-D range or the 2-D mask's box, fill or keep the
// inside of the ROI in every line or plane, zero inside or outside in the view's plane and
// paste the views' binary copy into the ROI.

#include "arrayops/frame/rotate_crop.h"
#include "arrayops/frame/worker_frame.h"
#include "arrayops/roi/roi_model.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/mdi_view.h"
#include "core/type_convert.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The largest element: complex r8 and complex i8.
constexpr std::size_t kMaxElementBytes = 16;

using qv::FindRoiArray;

// A failed check of a status operation: the trace with the check's line, the message, 1.
int refuse(const char* worker, int line, const char* message)
{
    qv::TraceCaught(worker, line);
    eval_err_message = message;
    return 1;
}

// The status frame: the location first; an exception is reported as flaky and the operation
// fails (it never reports success for a result it did not finish).
template <class F> int statusOperation(const char* location, const char* worker, F&& body)
{
    try {
        SetLastLocation(location);
        return body();
    } catch (...) {
        ReportFlaky(qv::LastLocation());
        eval_err_message = std::string(worker) + " failed";
        return 1;
    }
}

// The first element of value converted to type into out.
bool convertedValue(const COstData& value, ElementType type, unsigned char* out)
{
    if (!value.GetBuffer() || value.GetType() < 0 || value.GetCount() == 0 || type < 0)
        return false;
    TypeConverter convert;
    convert.Init(type, value.GetType());
    convert.Convert(out, value.GetBuffer());
    return true;
}

// Writes the element at every pixel of the plane whose flag equals want.
void writeWhere(char* plane, const std::vector<std::uint8_t>& inside, bool want,
    const unsigned char* element, std::uint64_t es)
{
    for (std::size_t i = 0; i < inside.size(); ++i)
        if ((inside[i] != 0) == want)
            std::memcpy(plane + i * es, element, es);
}

} // namespace

int CRoi::Crop1dRoi(COstData& d, const COstData& s)
{
    static constexpr const char* kWorker = "CRoi::Crop1dRoi";
    return statusOperation("Crop1dRoi", kWorker, [&] {
        if (qv::Overlay1d() != kRoiXRange)
            return refuse(kWorker, __LINE__, "1d roi does not exist");
        const COstData* roiX = FindRoiArray("roi_x");
        if (!roiX)
            return refuse(kWorker, __LINE__, "1d roi does not exist");
        if (roiX->GetCount() < 2)
            return refuse(kWorker, __LINE__, "1d roi is invalid");
        std::uint64_t lo = 0, hi = 0;
        if (!qv::ReadRoiRange(*roiX, lo, hi))
            return refuse(kWorker, __LINE__, "1d roi is invalid");
        const std::uint64_t nx = s.GetRes(0);
        // A range reaching past the lines is cut to them; one wholly past them is refused.
        if (lo >= nx)
            return refuse(kWorker, __LINE__, "1d roi is invalid");
        hi = std::min(hi, nx - 1);
        d.CopyTypeRes(s);
        d.SetRes(hi - lo + 1, s.GetRes(1), s.GetRes(2), s.GetRes(3), s.GetRes(4), s.GetRes(5));
        if (!s.GetBuffer() || !d.Allocate())
            return refuse(kWorker, __LINE__, "out of memory");
        const std::uint64_t es = std::uint64_t(s.GetElementSize());
        const std::uint64_t run = (hi - lo + 1) * es, lines = s.GetCount() / nx;
        const char* src = static_cast<const char*>(s.GetBuffer()) + lo * es;
        char* dst = static_cast<char*>(d.GetBuffer());
        for (std::uint64_t l = 0; l < lines; ++l, src += nx * es, dst += run)
            std::memcpy(dst, src, run);
        return 0;
    });
}

int CRoi::Crop2dRoi(COstData& d, const COstData& s)
{
    static constexpr const char* kWorker = "CRoi::Crop2dRoi";
    return statusOperation("Crop2dRoi", kWorker, [&] {
        d.CopyTypeRes(s);
        if (const char* refusal = qv::Roi2dRefusal(CMdiView::kKind2d))
            return refuse(kWorker, __LINE__, refusal);
        std::uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (!GetMaskBounds(x0, x1, y0, y1))
            return refuse(kWorker, __LINE__, "invalid 2d roi");
        // The last column and row are nx - 1 and ny - 1: a mask wider than the array is cut.
        const std::uint64_t nx = s.GetRes(0), ny = s.GetRes(1);
        if (nx == 0 || ny == 0)
            return refuse(kWorker, __LINE__, "invalid 2d roi");
        return crop2d(d, s, std::min(x0, nx - 1), std::min(x1, nx - 1), std::min(y0, ny - 1),
            std::min(y1, ny - 1));
    });
}

int CRoi::fill1d(const char* worker, bool inside, COstData& d, const COstData& s, const COstData& v)
{
    const COstData* roiX = FindRoiArray("roi_x");
    if (!roiX)
        return refuse(worker, __LINE__, "1d roi does not exist");
    std::uint64_t lo = 0, hi = 0;
    if (roiX->GetCount() < 2 || !qv::ReadRoiRange(*roiX, lo, hi))
        return refuse(worker, __LINE__, "1d roi is invalid");
    d.CopyTypeRes(s);
    if (!s.GetBuffer() || !d.Allocate())
        return refuse(worker, __LINE__, "out of memory");
    unsigned char value[kMaxElementBytes] = {};
    if (!convertedValue(v, d.GetType(), value))
        return refuse(worker, __LINE__, "invalid data type");
    const std::uint64_t nx = s.GetRes(0), es = std::uint64_t(s.GetElementSize());
    std::memcpy(d.GetBuffer(), s.GetBuffer(), std::size_t(s.GetBytes()));
    if (nx == 0)
        return 0;
    // One line's flags: inside the range or not (columns past the lines never meet it).
    std::vector<std::uint8_t> flags(nx, 0);
    for (std::uint64_t x = lo; x <= hi && x < nx; ++x)
        flags[x] = 1;
    const std::uint64_t lines = s.GetCount() / nx;
    char* line = static_cast<char*>(d.GetBuffer());
    for (std::uint64_t l = 0; l < lines; ++l, line += nx * es)
        writeWhere(line, flags, inside, value, es);
    return 0;
}

int CRoi::Fill1dRoiAll(COstData& d, const COstData& s, const COstData& v)
{
    return statusOperation("Fill1dRoi", "CRoi::Fill1dRoiAll",
        [&] { return fill1d("CRoi::Fill1dRoiAll", true, d, s, v); });
}

int CRoi::Keep1dRoiAll(COstData& d, const COstData& s, const COstData& v)
{
    return statusOperation("Keep1dRoi", "CRoi::Keep1dRoiAll",
        [&] { return fill1d("CRoi::Keep1dRoiAll", false, d, s, v); });
}

int CRoi::fill2d(const char* worker, bool inside, COstData& d, const COstData& s, const COstData& v)
{
    // A 2-D ROI its reader refuses made no mask: the one left from before is not its mask.
    if (const char* refusal = qv::Roi2dRefusal(CMdiView::kKind2d))
        return refuse(worker, __LINE__, refusal);
    const COstData* mask = FindRoiArray("roi_mask");
    if (!mask)
        return refuse(worker, __LINE__, "roi_mask does not exist");
    d.CopyTypeRes(s);
    if (!s.GetBuffer() || !d.Allocate())
        return refuse(worker, __LINE__, inside ? "memory error" : "out of memory");
    unsigned char value[kMaxElementBytes] = {};
    if (!convertedValue(v, d.GetType(), value))
        return refuse(worker, __LINE__, "invalid data type");
    // The mask is paired with each plane pixel by pixel; pixels it does not reach are outside.
    const std::uint64_t nx = s.GetRes(0), ny = s.GetRes(1);
    const std::uint64_t mx = mask->GetRes(0), my = mask->GetRes(1);
    std::vector<std::uint8_t> flags(std::size_t(nx * ny), 0);
    for (std::uint64_t y = 0; y < std::min(ny, my); ++y)
        for (std::uint64_t x = 0; x < std::min(nx, mx); ++x) {
            std::int32_t m = 0;
            if (!qv::ReadRoiValue(*mask, y * mx + x, 0, m))
                return refuse(worker, __LINE__, "invalid 2d roi");
            flags[y * nx + x] = m != 0;
        }
    std::memcpy(d.GetBuffer(), s.GetBuffer(), std::size_t(s.GetBytes()));
    const std::uint64_t es = std::uint64_t(s.GetElementSize()), planes = s.GetPlaneCount();
    char* plane = static_cast<char*>(d.GetBuffer());
    for (std::uint64_t p = 0; p < planes; ++p, plane += nx * ny * es)
        writeWhere(plane, flags, inside, value, es);
    return 0;
}

int CRoi::Fill2dRoiAll(COstData& d, const COstData& s, const COstData& v)
{
    return statusOperation("Fill2dRoi", "CRoi::Fill2dRoiAll",
        [&] { return fill2d("CRoi::Fill2dRoiAll", true, d, s, v); });
}

int CRoi::Keep2dRoiAll(COstData& d, const COstData& s, const COstData& v)
{
    return statusOperation("Keep2dRoi", "CRoi::Keep2dRoiAll",
        [&] { return fill2d("CRoi::Keep2dRoiAll", false, d, s, v); });
}

void CRoi::zero(COstData& a, CMdiView& w, bool inside)
{
    const qv::PlaneMask mask = GetMaskForKind(w.m_kind, a);
    const COstData* fill = GetFillValue();
    unsigned char value[kMaxElementBytes] = {};
    if (!mask || !fill || !convertedValue(*fill, a.GetType(), value))
        return;
    COstData copy;
    try {
        ElementCopier::CopyArray(copy, a);
    } catch (const char*) {
        return; // no buffer for the copy: nothing happens
    }
    char* plane = w.CurrentPlane(&copy);
    if (!plane)
        return;
    writeWhere(plane, mask.bytes, inside, value, std::uint64_t(a.GetElementSize()));
    a.NewUndo("zero", &copy);
    a.SetModified(1);
}

void CRoi::ZeroInside(COstData& a, CMdiView& w)
{
    zero(a, w, true);
}

void CRoi::ZeroOutside(COstData& a, CMdiView& w)
{
    zero(a, w, false);
    qv::host().updateViews();
}

void CRoi::OnPaste(CMdiView& w)
{
    qv::Guarded("CRoi::OnPaste", [&] {
        COstData* a = w.m_data[0];
        const COstData* b = FindRoiArray("binary_copy");
        if (!a || !a->GetBuffer() || !b)
            return;
        const qv::PlaneMask mask = GetMaskForKind(w.m_kind, *a);
        std::uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        // No mask for the view, or nothing inside it: nothing to paste into.
        if (!mask || !GetMaskBounds(x0, x1, y0, y1) || mask.nx == 0)
            return;
        const std::uint64_t rows = std::min(y1 - y0 + 1, b->GetRes(1));
        const std::uint64_t columns = std::min(x1 - x0 + 1, b->GetRes(0));
        const std::uint64_t bz = b->GetRes(2);
        COstData copy;
        try {
            ElementCopier::CopyArray(copy, *a);
        } catch (const char*) {
            qv::host().warning("alloc failed");
            return;
        }
        const std::uint64_t planes = copy.GetPlaneCount();
        if (planes == 0)
            return;
        TypeConverter convert;
        convert.Init(a->GetType(), b->GetType());
        const std::uint64_t ax = a->GetRes(0), es = std::uint64_t(a->GetElementSize());
        // Cut to the box along the scroll axis too: the copy's planes beyond the target's
        // steps are left out, as its columns and rows beyond the mask's box are.
        const std::uint64_t steps
            = bz == 1 ? 1 : std::min(bz, std::max<std::uint64_t>(1, w.AxisLength()));
        for (std::uint64_t n = 0; n < steps; ++n) {
            char* plane = bz == 1 ? w.CurrentPlane(&copy)
                                  : copy.GetAddress(0, 0, w.StackIndex(a, n), 0, 0, 0);
            if (!plane)
                return;
            for (std::uint64_t i = 0; i < rows; ++i)
                for (std::uint64_t j = 0; j < columns; ++j) {
                    const std::uint64_t x = x0 + j, y = y0 + i;
                    if (x < mask.nx && y < mask.ny && mask.at(x, y))
                        convert.Convert(plane + (y * ax + x) * es, b->GetAddress(j, i, n, 0, 0, 0));
                }
        }
        a->NewUndo("paste", &copy);
        w.Redraw(false, false);
        qv::host().statusText("paste complete");
    });
}
