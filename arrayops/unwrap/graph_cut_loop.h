#pragma once
// The iteration that the plane and the volume graph-cut unwrappers share: from a first
// unwrapping (floodCycles), cut after cut, each the minimum cut of the energy's graph for the
// values as they stand, with a step of alternating sign, for as long as a cut lowers the
// energy; a limit only guards against a run that would not end.

#include "arrayops/unwrap/cycle_flood.h"
#include "arrayops/unwrap/pairwise_energy.h"
#include "core/host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qv::unwrap {

// The guard on the number of cuts for a grid of nx x ny x nz: far more than a field that
// spans the whole grid in cycles needs.
inline int cutLimit(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    const std::uint64_t limit = 24
        + 2
            * (std::min<std::uint64_t>(nx, 1u << 28) + std::min<std::uint64_t>(ny, 1u << 28)
                + std::min<std::uint64_t>(nz, 1u << 28));
    return int(std::min<std::uint64_t>(limit, std::numeric_limits<int>::max()));
}

// The line the unwrappers show on the status line and write to the history when the guard
// stopped them.
inline std::string cutLimitText(int limit)
{
    return "graph cut stopped at its limit of " + std::to_string(limit)
        + " cuts: the phase may still hold wraps";
}

inline void reportCutLimit(int limit)
{
    const std::string text = cutLimitText(limit);
    host().statusText(text);
    host().historyText(text + "\r\n");
}

// The values of a run: wrapped[p] + unit * cycles[p] (wrapped as it is where not finite).
inline void placeCycles(const std::vector<float>& wrapped, const std::vector<std::int32_t>& cycles,
    float unit, float* out)
{
    for (std::size_t p = 0; p < wrapped.size(); ++p)
        out[p] = std::isfinite(wrapped[p]) ? wrapped[p] + unit * float(cycles[p]) : wrapped[p];
}

// The change of the energy (in double, each unordered pair once) when the values with
// cut[p] = 1 move by sign units: the pairs across the cut, each taking part as in the graph.
inline double cutEnergyChange(const std::vector<float>& wrapped,
    const std::vector<std::int32_t>& cycles, const std::int32_t* cut, std::int64_t w,
    std::int64_t h, std::int64_t d, float unit, int sign, float step)
{
    const auto value = [&](std::int64_t p, int moved) {
        return wrapped[std::size_t(p)] + unit * float(cycles[std::size_t(p)] + moved);
    };
    double change = 0.0;
    const std::int64_t offset[3] = { 1, w, w * h };
    std::int64_t p = 0;
    for (std::int64_t z = 0; z < d; ++z)
        for (std::int64_t y = 0; y < h; ++y)
            for (std::int64_t x = 0; x < w; ++x, ++p) {
                const bool inside[3] = { x + 1 < w, y + 1 < h, z + 1 < d };
                for (int k = 0; k < 3; ++k) {
                    const std::int64_t q = p + offset[k];
                    if (!inside[k] || cut[p] == cut[q])
                        continue;
                    const float vp = value(p, 0), vq = value(q, 0);
                    float t = 0.0f, u = 0.0f, link = 0.0f;
                    if (!pairTerms(vp, vq, step, t, u, link))
                        continue;
                    const double before = double(vp) - double(vq);
                    const double after
                        = double(value(p, cut[p] * sign)) - double(value(q, cut[q] * sign));
                    change += after * after - before * before;
                }
            }
    return change;
}

// How a run ended.
struct CutRun {
    int cuts = 0; // cuts made
    bool limited = false; // the guard stopped it while cuts still lowered the energy
};

// Unwraps phase (w x h x d, x fastest) into out (which may be phase) by whole multiples of
// |step|: first floodCycles, then cut(i, values) for i = 1, 2, ... up to limit, which loads
// the graph of the values with the current step, computes its minimum cut and writes each
// value's side into labels (1: moved by the step); the cut is taken when it holds some but
// not all of the finite values and lowers the energy, and the step changes sign after every
// cut. unchanged() is called for the cut that ends the run. At the end the whole field is
// moved by whole units so that, counting from the wrapped values, it reaches as many units
// up as down (one more on the side of the first step when the span is odd), as a run from
// the wrapped values ends.
template <class Cut, class Unchanged>
CutRun cutUntilSettled(const float* phase, float* out, std::int64_t w, std::int64_t h,
    std::int64_t d, float& step, int limit, std::int32_t* labels, Cut&& cut, Unchanged&& unchanged)
{
    const std::size_t n = std::size_t(w * h * d);
    const std::vector<float> wrapped(phase, phase + n);
    std::vector<std::int32_t> cycles(n, 0);
    const float unit = std::fabs(step);
    const int firstSign = step > 0.0f ? 1 : -1;
    if (unit > 0.0f && std::isfinite(unit))
        floodCycles(wrapped.data(), w, h, d, unit, cycles.data());
    placeCycles(wrapped, cycles, unit, out);
    CutRun run;
    for (int i = 1;; ++i) {
        if (i > limit) {
            run.limited = true;
            break;
        }
        cut(i, static_cast<const float*>(out));
        run.cuts = i;
        const int sign = step > 0.0f ? 1 : -1;
        const float s = step;
        step = -step;
        std::size_t ones = 0, finite = 0;
        for (std::size_t p = 0; p < n; ++p)
            if (std::isfinite(wrapped[p])) {
                ++finite;
                ones += labels[p] != 0;
            }
        if (ones == 0 || ones == finite
            || !(cutEnergyChange(wrapped, cycles, labels, w, h, d, unit, sign, s) < 0.0)) {
            unchanged();
            break;
        }
        for (std::size_t p = 0; p < n; ++p)
            if (std::isfinite(wrapped[p]))
                cycles[p] += sign * labels[p];
        placeCycles(wrapped, cycles, unit, out);
    }
    std::int32_t low = 0, high = 0;
    bool any = false;
    for (std::size_t p = 0; p < n; ++p)
        if (std::isfinite(wrapped[p])) {
            low = any ? std::min(low, cycles[p]) : cycles[p];
            high = any ? std::max(high, cycles[p]) : cycles[p];
            any = true;
        }
    const std::int64_t span = std::int64_t(high) - low;
    const std::int64_t half = (span + 1) / 2;
    const auto shift = std::int32_t(firstSign > 0 ? half - high : -half - low);
    if (shift != 0) {
        for (auto& c : cycles)
            c += shift;
        placeCycles(wrapped, cycles, unit, out);
    }
    return run;
}

} // namespace qv::unwrap
