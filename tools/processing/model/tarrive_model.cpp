/*
 * Reduces a time series along z to one arrival time per pixel. MapArrivalTimes converts the first
 * volume to floats, gathers each pixel's samples into a contiguous line and passes it to
 * ArrivalTime with the threshold of its row. When no sample exceeds the threshold, the background
 * choice decides the value. The finished times are converted to the output's type in one go.
 */
#include "tools/processing/model/tarrive_model.h"

#include "core/type_convert.h"

#include <vector>

namespace qv::proc {

float ArrivalTime(const float* v, std::uint64_t n, float thr, const ArrivalParams& p)
{
    auto time = [&](std::uint64_t k) { return p.start + float(k) * p.interval; };
    // Starts from 0, so a line without a positive sample gives 0.
    auto largest = [&] {
        float m = 0;
        for (std::uint64_t k = 0; k < n; ++k)
            if (v[k] > m)
                m = v[k];
        return m;
    };
    switch (p.measure) {
    case kPeak: {
        // The peak is searched over the whole line here; found only decides between its time and
        // the largest value.
        if (p.background == kOriginalValue) {
            bool found = false;
            std::uint64_t best = 0;
            for (std::uint64_t k = 0; k < n; ++k) {
                found = found || v[k] > thr;
                if (v[k] > v[best])
                    best = k;
            }
            return found ? time(best) : largest();
        }
        bool found = false;
        std::uint64_t best = 0;
        for (std::uint64_t k = 0; k < n; ++k)
            if (v[k] > thr && (!found || v[k] > v[best])) {
                best = k;
                found = true;
            }
        if (found)
            return time(best);
        return p.background == kZero ? 0.0f : p.start;
    }
    case kBiggestSlope: {
        bool found = false;
        for (std::uint64_t k = 0; k < n && !found; ++k)
            found = v[k] > thr;
        // With start 10 and interval 2 this gives 8, unless the background is kZero.
        if (!found)
            return p.background == kZero ? 0.0f : p.start - p.interval;
        std::uint64_t best = 0;
        float step = 0;
        // The time belongs to the sample before the steepest rise: 1, 2, 7, 8 gives k = 1. A line
        // that never rises keeps k = 0. Writing k + 1 < n avoids an unsigned wrap at n = 0.
        for (std::uint64_t k = 0; k + 1 < n; ++k) {
            const float d = v[k + 1] - v[k];
            if (d > step) {
                step = d;
                best = k;
            }
        }
        return time(best);
    }
    default:
        for (std::uint64_t k = 0; k < n; ++k)
            if (v[k] > thr)
                return time(k);
        if (p.background == kOriginalValue)
            return largest();
        return p.background == kZero ? 0.0f : p.start;
    }
}

void MapArrivalTimes(const COstData& input, COstData& work, const ArrivalParams& p)
{
    const std::uint64_t nx = input.GetRes(0), ny = input.GetRes(1), nz = input.GetRes(2);
    const std::uint64_t plane = nx * ny;
    // The first volume as floats: values of real types, magnitudes of complex ones.
    COstData series;
    series.SetTypeRes(kTypeR4, nx, ny, nz, 1, 1, 1);
    series.AllocateOrThrow();
    if (series.GetCount() > 0) {
        ComponentExtractor x;
        x.Init(kTypeR4, input.GetType(), input.IsComplex() ? kComponentMagnitude : kComponentReal);
        x.Apply(series.GetBuffer(), input.GetBuffer(), series.GetCount());
    }
    const float* s = static_cast<const float*>(series.GetBuffer());
    std::vector<float> times(plane);
    std::vector<float> line(nz);
    for (std::uint64_t y = 0; y < ny; ++y) {
        // With from = 10, to = 50 and ny = 4 the rows get 10, 20, 30 and 40; the value of to
        // belongs to the row after the last.
        const float thr = p.from + (p.to - p.from) * float(y) / float(ny);
        for (std::uint64_t x = 0; x < nx; ++x) {
            for (std::uint64_t k = 0; k < nz; ++k)
                line[k] = s[k * plane + y * nx + x];
            times[y * nx + x] = ArrivalTime(line.data(), nz, thr, p);
        }
    }
    if (plane == 0)
        return;
    COstData t;
    t.SetTypeResBuffer(kTypeR4, nx, ny, 1, 1, 1, 1, times.data());
    TypeConverter conv;
    conv.ConvertArray(work, t);
}

} // namespace qv::proc
