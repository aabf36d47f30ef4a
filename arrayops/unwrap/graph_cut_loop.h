#pragma once
// The iteration that the plane and the volume graph-cut unwrappers share: from a first
// unwrapping (floodCycles), cut after cut, each the minimum cut of the energy's graph for the
// values as they stand, with a step of alternating sign, for as long as a cut lowers the
// energy; a limit only guards against a run that would not end.

#include "arrayops/unwrap/bad_samples.h"
#include "arrayops/unwrap/cycle_flood.h"
#include "arrayops/unwrap/graph_cut_steps.h"
#include "arrayops/unwrap/pairwise_energy.h"
#include "core/host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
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

// The value wrapped[p] + unit * cycles[p] with which a run starts.
inline float placed(const std::vector<float>& wrapped, const std::vector<std::int32_t>& cycles,
    std::int64_t p, float unit)
{
    return wrapped[std::size_t(p)] + unit * float(cycles[std::size_t(p)]);
}

// The values of a run: wrapped[p] + unit * cycles[p] (wrapped as it is where not finite).
inline void placeCycles(const std::vector<float>& wrapped, const std::vector<std::int32_t>& cycles,
    float unit, float* out)
{
    for (std::size_t p = 0; p < wrapped.size(); ++p)
        out[p] = std::isfinite(wrapped[p]) ? placed(wrapped, cycles, std::int64_t(p), unit)
                                           : wrapped[p];
}

// Calls f(p, q) for every pair of neighbours of a w x h x d grid once (q one step forward
// from p along x, y or z).
template <class F> void forEachForwardPair(std::int64_t w, std::int64_t h, std::int64_t d, F&& f)
{
    forEachPair(w, h, d, 1, 0, 0, f);
    forEachPair(w, h, d, 0, 1, 0, f);
    forEachPair(w, h, d, 0, 0, 1, f);
}

// Whether the tree's start has a lower energy than the wrapped values (in double, each
// unordered pair once, over the pairs the tree can follow).
inline bool treeStartIsLower(const std::vector<float>& wrapped,
    const std::vector<std::int32_t>& cycles, std::int64_t w, std::int64_t h, std::int64_t d,
    float unit)
{
    double tree = 0.0, plain = 0.0;
    forEachForwardPair(w, h, d, [&](std::int64_t p, std::int64_t q) {
        const double a = double(wrapped[std::size_t(p)]) - double(wrapped[std::size_t(q)]);
        if (!(std::fabs(a) < flood::kMaxUnits * double(unit)))
            return;
        const double b
            = double(placed(wrapped, cycles, p, unit)) - double(placed(wrapped, cycles, q, unit));
        plain += a * a;
        tree += b * b;
    });
    return tree < plain;
}

// The change of the energy (in double, each unordered pair once) when the values with
// cut[p] = 1 move by step as a cut moves them: the pairs across the cut, each taking part as
// in the graph of the values as they stand.
inline double cutEnergyChange(const float* values, const std::int32_t* cut, std::int64_t w,
    std::int64_t h, std::int64_t d, float step)
{
    double change = 0.0;
    forEachForwardPair(w, h, d, [&](std::int64_t p, std::int64_t q) {
        if (cut[p] == cut[q])
            return;
        const float vp = values[p], vq = values[q];
        float t = 0.0f, u = 0.0f, link = 0.0f;
        if (!pairTerms(vp, vq, step, t, u, link))
            return;
        const double before = double(vp) - double(vq);
        const double after = double(vp + static_cast<float>(cut[p]) * step)
            - double(vq + static_cast<float>(cut[q]) * step);
        change += after * after - before * before;
    });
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
// cut. Samples that cannot be unwrapped (CanUnwrap) take no part and keep their values; the
// others are taken by their place within the cycle (WrappedSample), so that "wrapped" below
// means those. unchanged() is called for the cut that ends the run. At the end the whole field is
// moved by whole units so that, counting from the wrapped values, it reaches as many units
// up as down (one more on the side of the first step when the span is odd), as a run from
// the wrapped values ends; each value is then its wrapped value and its whole units in one
// sum. A run that starts from the wrapped values (where the tree's start has no lower
// energy) makes the cuts and sums of a run without the tree.
template <class Cut, class Unchanged>
CutRun cutUntilSettled(const float* phase, float* out, std::int64_t w, std::int64_t h,
    std::int64_t d, float& step, int limit, std::int32_t* labels, Cut&& cut, Unchanged&& unchanged)
{
    const std::size_t n = std::size_t(w * h * d);
    // The samples by their place within the cycle; those that cannot be unwrapped become NaN
    // for the run, so that they take no part in it, and get their own values back at the end.
    // (A step of other than one cycle keeps each sample where it is.)
    const float unit = std::fabs(step);
    std::vector<float> wrapped(n);
    std::vector<std::pair<std::size_t, float>> bad;
    for (std::size_t p = 0; p < n; ++p) {
        const bool good = CanUnwrap(phase[p]);
        wrapped[p] = !good ? std::numeric_limits<float>::quiet_NaN()
            : unit == 1.0f ? WrappedSample(phase[p])
                           : phase[p];
        if (!good)
            bad.emplace_back(p, phase[p]);
    }
    std::vector<std::int32_t> cycles(n, 0);
    const int firstSign = step > 0.0f ? 1 : -1;
    bool fromTree = false;
    if (unit > 0.0f && std::isfinite(unit)) {
        // Where the values are mostly noise the tree goes astray and the cuts would have
        // more to undo than from the wrapped values: the start with the lower energy wins.
        floodCycles(wrapped.data(), w, h, d, unit, cycles.data());
        fromTree = treeStartIsLower(wrapped, cycles, w, h, d, unit);
        if (!fromTree)
            std::fill(cycles.begin(), cycles.end(), 0);
    }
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
        if (ones == 0 || ones == finite || !(cutEnergyChange(out, labels, w, h, d, s) < 0.0)) {
            unchanged();
            break;
        }
        // Each cut adds its step to the values as they stand, as cuts always have.
        for (std::size_t p = 0; p < n; ++p) {
            out[p] += static_cast<float>(labels[p]) * s;
            if (std::isfinite(wrapped[p]))
                cycles[p] += sign * labels[p];
        }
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
    if (fromTree) {
        // Each value as its wrapped value and its whole units, in one sum.
        for (auto& c : cycles)
            c += shift;
        placeCycles(wrapped, cycles, unit, out);
    } else if (shift != 0) {
        for (std::size_t p = 0; p < n; ++p)
            if (std::isfinite(wrapped[p]))
                out[p] += unit * static_cast<float>(shift);
    }
    for (const auto& [p, value] : bad)
        out[p] = value;
    return run;
}

} // namespace qv::unwrap
