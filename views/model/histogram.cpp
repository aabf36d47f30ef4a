// Histograms: bin layout, counting and the view worker.
#include "views/model/histogram.h"

#include "arrayops/roi/roi_model.h"
#include "core/cursors.h"
#include "core/data_space.h"
#include "core/element_type.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace qv::views {

// Chooses between three layouts: given bins over a given range, given bins over the data's range,
// or one bin per data unit. out is reset first and may be partly filled when the answer is false,
// so use it only after true.
bool PlanHistogram(bool hasBins, double bins, bool hasRange, double rangeLo, double rangeHi,
    double dataMin, double dataMax, HistogramBins& out)
{
    out = HistogramBins {};
    if (hasBins) {
        // The bounds are tested on the double, before the cast, which drops a fraction: 10.7 gives
        // 10 bins.
        if (!std::isfinite(bins) || bins < 1 || bins > double(kMaxHistogramBins))
            return false;
        out.n = static_cast<std::int64_t>(bins);
        if (hasRange) {
            if (!std::isfinite(rangeLo) || !std::isfinite(rangeHi) || !(rangeHi > rangeLo))
                return false;
            out.lo = rangeLo;
            out.width = (rangeHi - rangeLo) / double(out.n);
            // A difference that overflows to infinity or a width that underflows to 0 is refused
            // here, since BinOf divides by the width.
            return std::isfinite(out.width) && out.width > 0;
        }
        if (!(dataMin <= dataMax))
            return false;
        out.lo = dataMin;
        // The 0.001 puts the maximum into the last bin; a flat plane gets bins one unit wide.
        const double w = (dataMax - dataMin) / (double(out.n) - 0.001);
        out.width = std::isfinite(w) && w > 0 ? w : 1.0;
        return true;
    }
    if (!(dataMin <= dataMax))
        return false;
    // Data from -1.5 to 2.2 give first -2 and last 2, so 5 bins at -2, -1, 0, 1 and 2.
    const double first = std::floor(dataMin), last = std::floor(dataMax);
    if (last - first + 1 > double(kMaxHistogramBins))
        return false;
    out.integer = true;
    out.n = static_cast<std::int64_t>(last - first) + 1;
    out.lo = first;
    out.width = 1;
    return true;
}

// The answer lies in -1..n, where -1 means below the range or not finite and n means above it.
// Callers must check it before using it as an index.
std::int64_t BinOf(const HistogramBins& bins, float v)
{
    if (!std::isfinite(v))
        return -1;
    const double b = std::floor((double(v) - bins.lo) / bins.width);
    // Far outside values stay far outside without overflowing the integer.
    if (b < -1)
        return -1;
    if (b > double(bins.n))
        return bins.n;
    return static_cast<std::int64_t>(b);
}

// Adds to what counts already holds, so the caller clears the array before the first call.
void CountValues(const HistogramBins& bins, const float* values, std::uint64_t count,
    const std::uint8_t* mask, std::int32_t* counts)
{
    for (std::uint64_t i = 0; i < count; ++i) {
        if (mask && !mask[i])
            continue;
        const float v = values[i];
        // BinOf answers -1 for these values too, and the masked branch below would clamp that into
        // bin 0.
        if (!std::isfinite(v))
            continue;
        std::int64_t b = BinOf(bins, v);
        // With 4 bins, a masked value in bin -1 goes to bin 0 and one in bin 4 to bin 3.
        if (mask)
            b = b < 0 ? 0 : (b >= bins.n ? bins.n - 1 : b);
        else if (b < 0 || b >= bins.n)
            continue;
        ++counts[b];
    }
}

double BinPosition(const HistogramBins& bins, std::int64_t i)
{
    return bins.lo + double(i) * bins.width;
}

namespace {

// Reads row y of the cursor's plane, in the component the view shows for that row.
void readRow(ViewCursor& c, std::uint64_t nx, std::uint64_t y, std::vector<float>& row)
{
    c.SetIqmpFromView(static_cast<int>(y));
    for (std::uint64_t x = 0; x < nx; ++x)
        row[x] = c.GetAt(y * nx + x);
}

// Leaves v as it was when the array is absent, empty or without a buffer.
bool elementOf(COstData* a, double& v)
{
    if (!a || a->GetType() < 0 || !a->GetBuffer() || a->GetResXyztu() == 0)
        return false;
    FloatCursor c;
    c.Bind(a);
    c.SeekIndex(0);
    v = c.GetAt(0);
    return true;
}

} // namespace

// Makes two passes over the same planes: the first finds the range of the finite values under the
// mask, the second counts them once the layout is known. Failure is told by error alone, as bins
// may already be set when the counts can't be allocated.
HistogramResult CalcHistogram(CMdiView& view, bool step, std::uint64_t planes,
    std::uint64_t columns, int& counter)
{
    HistogramResult r;
    COstData* a = view.m_data[0];
    if (!a || a->GetType() < 0 || !a->GetBuffer() || !a->GetName()) {
        r.error = "histogram failed";
        return r;
    }
    // At least one column keeps the i % columns below defined.
    planes = std::max<std::uint64_t>(1, planes);
    columns = std::max<std::uint64_t>(1, columns);
    if (columns > std::uint64_t(kMaxHistogramBins)) {
        r.error = "histogram failed";
        return r;
    }
    const std::uint64_t nx = a->GetRes(0), ny = a->GetRes(1);
    PlaneMask mask;
    const int kind = view.m_kind & CMdiView::kAnyKind;
    if (kind == CMdiView::kKind1d || kind == CMdiView::kKind2d || kind == CMdiView::kKindRgb) {
        mask = roiModel().GetMaskForKind(kind, *a);
        // The mask is indexed with the array's own y * nx + x, so its size must match exactly.
        if (!mask || mask.nx != nx || mask.ny != ny) {
            r.error = "histogram failed";
            return r;
        }
    }
    const std::uint8_t* m = mask ? mask.data() : nullptr;

    ViewCursor c;
    c.Bind(a, &view);
    std::vector<float> row(nx);
    // Starting with lo above hi makes a view without finite values recognisable: PlanHistogram
    // refuses it unless both bins and a range are given.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::uint64_t i = 0; i < planes; ++i) {
        if (step)
            c.SeekStep(i);
        for (std::uint64_t y = 0; y < ny; ++y) {
            readRow(c, nx, y, row);
            for (std::uint64_t x = 0; x < nx; ++x) {
                const float v = row[x];
                if ((m && !m[y * nx + x]) || !std::isfinite(v))
                    continue;
                lo = std::min(lo, double(v));
                hi = std::max(hi, double(v));
            }
        }
    }

    char base[320];
    // The number is used up even if planning or allocation fails later. An array "img" with
    // counter 3 gives "img_h03".
    std::snprintf(base, sizeof base, "%s_h%02d", a->GetName(), counter++);
    r.base = base;

    CDataSpace& space = globalDataSpace();
    double nbins = 0, rlo = 0, rhi = 0;
    const bool hasBins = elementOf(space.FindData("hist_nbins"), nbins);
    COstData* range = space.FindData("hist_range");
    bool hasRange = false;
    // A range counts only together with a bin count, and needs at least two elements for its ends.
    if (hasBins && range && range->GetType() >= 0 && range->GetBuffer() && range->GetResXyztu() >= 2) {
        FloatCursor rc;
        rc.Bind(range);
        rc.SeekIndex(0);
        rlo = rc.GetAt(0);
        rhi = rc.GetAt(1);
        hasRange = true;
    }
    HistogramBins bins;
    if (!PlanHistogram(hasBins, nbins, hasRange, rlo, rhi, lo, hi, bins)) {
        r.error = "histogram failed";
        return r;
    }

    const std::uint64_t n = std::uint64_t(bins.n);
    r.bins = space.NewData(bins.integer ? kTypeI4 : kTypeR4, n, 1, 1, 1, 1, 1,
        (r.base + ".x").c_str());
    if (!r.bins) {
        r.error = "memory failed";
        return r;
    }
    if (bins.integer) {
        auto* p = static_cast<std::int32_t*>(r.bins->GetBuffer());
        for (std::uint64_t i = 0; i < n; ++i)
            p[i] = static_cast<std::int32_t>(BinPosition(bins, std::int64_t(i)));
    } else {
        auto* p = static_cast<float*>(r.bins->GetBuffer());
        for (std::uint64_t i = 0; i < n; ++i)
            p[i] = static_cast<float>(BinPosition(bins, std::int64_t(i)));
    }
    r.counts = space.NewData(kTypeI4, n, 1, columns, 1, 1, 1, (r.base + ".y").c_str());
    if (!r.counts) {
        r.error = "memory failed";
        return r;
    }
    auto* counts = static_cast<std::int32_t*>(r.counts->GetBuffer());
    // CountValues only increments, and several planes may share a column.
    std::memset(counts, 0, n * columns * sizeof(std::int32_t));

    // The first cursor may have been stepped to the last plane, so counting binds a new one.
    ViewCursor c2;
    c2.Bind(a, &view);
    for (std::uint64_t i = 0; i < planes; ++i) {
        if (step)
            c2.SeekStep(i);
        // With 5 planes and 2 columns, planes 0, 2 and 4 add up in column 0, and planes 1 and 3 in
        // column 1.
        std::int32_t* column = counts + (i % columns) * n;
        for (std::uint64_t y = 0; y < ny; ++y) {
            readRow(c2, nx, y, row);
            CountValues(bins, row.data(), nx, m ? m + y * nx : nullptr, column);
        }
    }
    return r;
}

bool SetHistogramBins(int n)
{
    CDataSpace& space = globalDataSpace();
    // Freeing counts as success even when there is nothing to free.
    if (n <= 0) {
        if (COstData* d = space.FindData("hist_nbins"))
            d->FreeData();
        return true;
    }
    COstData* d = space.FindOrNewData("hist_nbins");
    if (!d)
        return false;
    // The value is built in a separate array, so a failed allocation leaves the contents of
    // "hist_nbins" untouched.
    COstData fresh;
    fresh.SetTypeRes(kTypeI4, 1, 1, 1, 1, 1, 1);
    if (!fresh.Allocate())
        return false;
    *static_cast<std::int32_t*>(fresh.GetBuffer()) = n;
    d->NewUndo("", &fresh);
    return true;
}

bool HistogramBinsChecked(int n)
{
    COstData* d = globalDataSpace().FindData("hist_nbins");
    const bool exists = d && d->GetType() >= 0 && d->GetBuffer();
    if (n <= 0)
        return !exists;
    double v = 0;
    // An array with more than one element along its first dimension matches no bin command,
    // although CalcHistogram would use its element 0.
    return exists && d->GetRes(0) == 1 && elementOf(d, v) && v == n;
}

} // namespace qv::views
