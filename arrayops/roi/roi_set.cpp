/*
 * Stores ROIs given as arrays and extracts the pixels a 2-D ROI selects. Both setters check the
 * source size, pass the leading values to one helper that converts them and replaces the reserved
 * ROI array undoably, and only then switch the mouse mode, so a refused source leaves the mode
 * alone. The extraction goes the other way: it asks the ROI model for a mask and packs the
 * selected elements into a new array. Errors are thrown as texts inside the traced wrapper around
 * each entry point.
 */
#include "arrayops/roi/roi_set.h"

#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/worker_frame.h"
#include "arrayops/roi/roi_model.h"
#include "core/cursors.h"
#include "core/data_space.h"
#include "core/mdi_view.h"

#include <algorithm>
#include <cstring>

namespace {

struct Kind2d {
    const char* text;
    bool needsY; // the size check is on y (else x)
    const char* array;
    ElementType type;
    int mode;
};

// ORDER: the texts are tested in this order.
constexpr Kind2d kKinds[] = {
    { "draw", false, "roi_draw", qv::kTypeComplexI4, kRoiDraw },
    { "ellip", false, "roi_ellip", qv::kTypeComplexI4, kRoiEllipse },
    { "rect", false, "roi_rect", qv::kTypeComplexI4, kRoiRect },
    { "x", false, "roi_x", qv::kTypeI4, kRoiXRange },
    { "y", true, "roi_y", qv::kTypeI4, kRoiYRange },
};

// The ROI array of that name takes count leading values of the source as an undoable change.
void setRoiArray(const char* name, ElementType type, std::uint64_t nx, std::uint64_t ny,
    std::uint64_t count, const COstData& source)
{
    if (!source.GetBuffer() || source.GetCount() < count)
        throw "invalid data type";
    // Every position lands in a 32-bit integer: one no such integer holds is refused rather
    // than stored as its low bits (and before the ROI array is made).
    qv::RequireIntegers<std::int32_t>(source, count, TypeComponents[type] > 1, qv::kInvalidValue);
    COstData* roi = qv::globalDataSpace().FindOrNewData(name);
    if (!roi)
        throw "out of memory";
    COstData fresh;
    fresh.SetTypeRes(type, nx, ny, 1, 1, 1, 1);
    fresh.AllocateOrThrow();
    UInt64Cursor in, out;
    in.Bind(&source);
    out.Bind(&fresh);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t v[2] = { 0, 0 };
        if (fresh.IsComplex()) {
            in.ReadComplexAt(v, i);
            out.PutComplexAt(v[0], v[1], i);
        } else {
            in.ReadAt(v, i);
            out.PutAt(v[0], i);
        }
    }
    // The replacement comes last, so a failure in the steps above leaves the previous ROI values
    // in place.
    roi->NewUndo("set roi", &fresh);
}

} // namespace

void Set1dRoi(const COstData& s)
{
    qv::CatchThrowingTraced("Set1dRoi", [&] {
        if (s.GetRes(0) < 2)
            throw "x resolution must be at least 2";
        setRoiArray("roi_x", qv::kTypeI4, 2, 1, 2, s);
        CMdiView::SetMouseMode(CMdiView::kKind1d, kRoiXRange);
    });
}

void Set2dRoi(const char* kind, const COstData& s)
{
    qv::CatchThrowingTraced("Set2dRoi", [&] {
        const Kind2d* k = nullptr;
        // A null kind matches no entry and ends in the same error as an unknown text.
        for (const Kind2d& candidate : kKinds)
            if (kind && std::strcmp(kind, candidate.text) == 0) {
                k = &candidate;
                break;
            }
        if (!k)
            throw "invalid roi type";
        if (k->needsY) {
            if (s.GetRes(1) < 2)
                throw "y resolution must be at least 2";
            // The two values are laid out along y because the ROI model accepts "roi_y" only with
            // a y size of 2.
            setRoiArray(k->array, k->type, 1, 2, 2, s);
        } else {
            if (s.GetRes(0) < 2)
                throw "x resolution must be at least 2";
            // A polygon keeps all its vertices, so 5 points make a "roi_draw" of 5; the other
            // kinds take the first two elements and ignore the rest.
            const std::uint64_t n = k->mode == kRoiDraw ? s.GetRes(0) : 2;
            setRoiArray(k->array, k->type, n, 1, n, s);
        }
        CMdiView::SetMouseMode(CMdiView::kKind2d, k->mode);
    });
}

void Roi2dPointsTo1d(COstData& d, const COstData& s)
{
    qv::CatchThrowingTraced("Roi2dPointsTo1d", [&] {
        // An undefined ROI must stop here: GetMaskForKind would answer it with a mask of the whole
        // plane, and every pixel would be copied.
        if (!qv::RoiDefined2d())
            throw "2d roi must be active";
        // Asked before the mask is built, because an empty mask alone does not tell the reason.
        if (const char* refusal = qv::Roi2dRefusal(CMdiView::kKind2d))
            throw refusal;
        // One mask serves the count and the copy.
        const qv::PlaneMask mask = qv::roiModel().GetMaskForKind(CMdiView::kKind2d, s);
        if (!mask)
            throw "can not create mask for points";
        const std::uint64_t n = std::uint64_t(std::count_if(
            mask.bytes.begin(), mask.bytes.end(), [](std::uint8_t b) { return b != 0; }));
        d.CopyTypeRes(s);
        d.SetRes(n, 1, s.GetRes(2), s.GetRes(3), s.GetRes(4), s.GetRes(5));
        d.AllocateOrThrow();
        if (!s.GetBuffer())
            throw "invalid data type";
        const std::uint64_t es = std::uint64_t(s.GetElementSize());
        const std::uint64_t pixels = mask.bytes.size();
        const std::uint64_t planes = s.GetPlaneCount();
        const char* src = static_cast<const char*>(s.GetBuffer());
        char* dst = static_cast<char*>(d.GetBuffer());
        // The same mask applies to each plane, and dst moves only on selected pixels. A 4 x 3
        // source with 2 planes and 5 pixels set fills 5 x 1 x 2, ten elements, plane after plane.
        for (std::uint64_t p = 0; p < planes; ++p, src += pixels * es)
            for (std::uint64_t i = 0; i < pixels; ++i)
                if (mask.bytes[i]) {
                    std::memcpy(dst, src + i * es, es);
                    dst += es;
                }
    });
}
