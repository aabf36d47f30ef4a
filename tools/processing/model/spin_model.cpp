/*
 * Projects a turning volume by maximum: SpinVolume checks the input, sizes one box that holds the
 * turned plane at every step, and has SpinStep fill one output plane per step. FoldCorners
 * computes both the shared box and each step's own, so a step's box lies inside the shared one as
 * long as both are built from the same angle, sizes and spacings. Work inside a step is split over
 * threads; the steps and their callbacks run one after another.
 */
#include "tools/processing/model/spin_model.h"

#include "core/parallel.h"
#include "core/type_convert.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv::proc {

namespace {

// Below 2^62 in magnitude a rounded coordinate fits std::int64_t, and the difference of two box
// edges cannot overflow it.
constexpr double kLimit = double(std::int64_t(1) << 62);

// The floors and ceilings of the four mapped corners, folded into box.
bool FoldCorners(const SpinMap& m, std::uint64_t na, std::uint64_t nb, SpinBox& box, bool first)
{
    // Converting before subtracting gives -1 for a size of 0 instead of a wrapped unsigned number.
    const double pc[2] = { 0.0, double(na) - 1 }, qc[2] = { 0.0, double(nb) - 1 };
    for (double p : pc)
        for (double q : qc) {
            double ps = 0, qs = 0;
            m.Apply(p, q, ps, qs);
            // Written as a negated comparison so that NaN is refused too, before the integer
            // casts.
            if (!(std::fabs(ps) < kLimit) || !(std::fabs(qs) < kLimit))
                return false;
            const auto f0 = std::int64_t(std::floor(ps)), c0 = std::int64_t(std::ceil(ps));
            const auto f1 = std::int64_t(std::floor(qs)), c1 = std::int64_t(std::ceil(qs));
            if (first) {
                box = { f0, c0, f1, c1 };
                first = false;
                continue;
            }
            box.aMin = std::min(box.aMin, f0);
            box.aMax = std::max(box.aMax, c0);
            box.bMin = std::min(box.bMin, f1);
            box.bMax = std::max(box.bMax, c1);
        }
    return true;
}

struct Volume {
    const float* f;
    std::uint64_t n[3];
};

// One step into the output plane.
void SpinStep(const Volume& w, const SpinAxes& ax, const SpinMap& m, const SpinBox& all,
    float* plane, std::uint64_t outNx)
{
    const std::uint64_t na = w.n[ax.a], nb = w.n[ax.b], nk = w.n[ax.k];
    const std::uint64_t stride[3] = { 1, w.n[0], w.n[0] * w.n[1] };
    const std::uint64_t sa = stride[ax.a], sb = stride[ax.b], sk = stride[ax.k];
    SpinBox box;
    FoldCorners(m, na, nb, box, true);
    const std::int64_t p0 = box.aMin, p1 = box.aMax, q0 = box.bMin, q1 = box.bMax;
    // A plane one pixel thick ends here at angle 0 (na = 1 gives the edges 0 and 0), and its
    // output keeps the zeros SpinVolume filled in.
    if (p1 <= p0 || q1 <= q0)
        return;
    // Each p writes its own row or column of the output plane, so the chunks never write the same
    // element.
    ParallelFor(std::uint64_t(p1 - p0), 1, [&](std::uint64_t begin, std::uint64_t end) {
        // About z the maximum runs over k and the line is indexed by q; about x or y it runs over
        // q and the line is indexed by k.
        std::vector<float> line(ax.k == 2 ? std::uint64_t(q1 - q0) : nk);
        for (std::uint64_t r = begin; r < end; ++r) {
            const std::int64_t p = p0 + std::int64_t(r);
            // Maxima start at 0, so negative samples do not show and rays that miss the volume
            // stay 0.
            std::fill(line.begin(), line.end(), 0.0f);
            for (std::int64_t q = q0; q < q1; ++q) {
                double psd = 0, qsd = 0;
                m.Apply(double(p), double(q), psd, qsd);
                const float ps = float(psd), qs = float(qsd);
                const float fi = std::floor(ps), fj = std::floor(qs);
                // A bilinear sample also reads i + 1 and j + 1, so the last usable cell is na - 2:
                // with na = 4, fi may be 0 to 2. The test must precede the unsigned casts below.
                if (fi < 0 || fj < 0 || fi > float(na) - 2 || fj > float(nb) - 2)
                    continue;
                const auto i = std::uint64_t(fi), j = std::uint64_t(fj);
                const float fx = ps - fi, fy = qs - fj;
                // The four weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.125
                // and 0.375.
                const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w11 = fx * fy,
                            w01 = (1 - fx) * fy;
                const float* base = w.f + i * sa + j * sb;
                if (ax.k == 2) {
                    float best = line[std::uint64_t(q - q0)];
                    for (std::uint64_t k = 0; k < nk; ++k) {
                        const float* c = base + k * sk;
                        best = std::max(best,
                            w00 * c[0] + w10 * c[sa] + w11 * c[sa + sb] + w01 * c[sb]);
                    }
                    line[std::uint64_t(q - q0)] = best;
                } else {
                    for (std::uint64_t k = 0; k < nk; ++k) {
                        const float* c = base + k * sk;
                        line[k] = std::max(line[k],
                            w00 * c[0] + w10 * c[sa] + w11 * c[sa + sb] + w01 * c[sb]);
                    }
                }
            }
            // Offsets count from the shared box, which keeps the steps aligned: p = -2 with
            // all.aMin = -3 goes to index 1.
            const std::uint64_t row = std::uint64_t(p - all.aMin);
            if (ax.k == 2) {
                for (std::int64_t q = q0; q < q1; ++q)
                    plane[row + std::uint64_t(q - all.bMin) * outNx] = line[std::uint64_t(q - q0)];
            } else if (ax.a == 1) { // about x: (x = k, y = p - aMin)
                std::copy(line.begin(), line.end(), plane + row * outNx);
            } else { // about y: (x = p - aMin, y = k)
                for (std::uint64_t k = 0; k < nk; ++k)
                    plane[row + k * outNx] = line[k];
            }
        }
    });
}

} // namespace

SpinAxes SpinPlane(int axis)
{
    switch (axis) {
    case 0: return { 1, 2, 0 };
    case 2: return { 0, 1, 2 };
    // Axis 1 and any value other than 0 and 2 turn about y, so a, b and k are valid indices for
    // every input.
    default: return { 0, 2, 1 };
    }
}

// The plane's centre stays fixed (1.5 for na = 4). The ratios convert index steps between the two
// spacings: with sa = 1 and sb = 2, one index along b turned by 90 degrees becomes two along a.
SpinMap::SpinMap(double theta, std::uint64_t na, std::uint64_t nb, double sa, double sb)
    : ca((double(na) - 1) / 2)
    , cb((double(nb) - 1) / 2)
    , cs(std::cos(theta))
    , sn(std::sin(theta))
    , ratioBA(sb / sa)
    , ratioAB(sa / sb)
{
}

double SpinStepAngle(const SpinParams& params)
{
    // 360 degrees in 10 steps gives 36 degrees each and a last step at 324, so a full turn does
    // not repeat its first plane.
    const double d = double(params.totalDegrees) / double(params.steps) * M_PI / 180.0;
    return params.clockwise ? -d : d;
}

bool SpinExtent(const SpinParams& params, std::uint64_t na, std::uint64_t nb, double sa, double sb,
    SpinBox& box)
{
    // Step 0 replaces whatever box held and later steps only widen it.
    const double step = SpinStepAngle(params);
    for (int s = 0; s < params.steps; ++s)
        if (!FoldCorners(SpinMap(s * step, na, nb, sa, sb), na, nb, box, s == 0))
            return false;
    return true;
}

std::string SpinVolume(const COstData& input, const SpinParams& params, COstData& result,
    const std::function<void(int)>& beforeStep, const std::function<bool()>& cancelled)
{
    const SpinAxes ax = SpinPlane(params.axis);
    const double sa = input.GetSpacingOf(ax.a), sb = input.GetSpacingOf(ax.b);
    // SpinMap divides the spacings by each other; the negated tests catch NaN as well as zero and
    // negative values.
    if (!(sa > 0) || !(sb > 0) || !std::isfinite(sa) || !std::isfinite(sb))
        return "spacing must be > 0";
    if (params.steps < 1)
        return "steps must be > 0";
    const std::uint64_t n[3] = { input.GetRes(0), input.GetRes(1), input.GetRes(2) };
    SpinBox box;
    if (!SpinExtent(params, n[ax.a], n[ax.b], sa, sb, box))
        return "spin box too large";
    // Extents are differences, matching the half-open loops of SpinStep: 64 pixels at angle 0 span
    // 0 to 63 and give 63.
    const auto extA = std::uint64_t(box.aMax - box.aMin), extB = std::uint64_t(box.bMax - box.bMin);
    std::uint64_t outX = extA, outY = extB;
    if (ax.k == 0)
        outX = n[0], outY = extA;
    else if (ax.k == 1)
        outY = n[1];
    // The last product is the byte count of the r4 result; checking each factor keeps a wrapped
    // size from reaching the allocation.
    std::uint64_t planeCount = 0, total = 0;
    if (!MultiplyChecked(outX, outY, &planeCount)
        || !MultiplyChecked(planeCount, std::uint64_t(params.steps), &total)
        || !MultiplyChecked(total, 4, &total))
        return "spin box too large";
    try {
        // The working copy: the first volume as floats (magnitudes of complex types).
        std::vector<float> copy;
        // An r4 input is read in place; other types go through copy, which has to live until the
        // last step.
        const float* f = static_cast<const float*>(input.GetBuffer());
        const std::uint64_t count = n[0] * n[1] * n[2];
        if (input.GetType() != kTypeR4 && count > 0) {
            copy.resize(count);
            ComponentExtractor x;
            x.Init(kTypeR4, input.GetType(),
                input.IsComplex() ? kComponentMagnitude : kComponentReal);
            x.Apply(copy.data(), input.GetBuffer(), count);
            f = copy.data();
        }
        COstData& out = result;
        out.FreeData();
        out.SetTypeRes(kTypeR4, outX, outY, std::uint64_t(params.steps), 1, 1, 1);
        out.AllocateOrThrow();
        // SpinStep writes only inside its own step's box, so the rest of each plane must already
        // be 0.
        std::fill_n(static_cast<float*>(out.GetBuffer()), out.GetCount(), 0.0f);
        const Volume w { f, { n[0], n[1], n[2] } };
        const double step = SpinStepAngle(params);
        for (int s = 0; s < params.steps; ++s) {
            if (beforeStep)
                beforeStep(s);
            if (count > 0)
                SpinStep(w, ax, SpinMap(s * step, n[ax.a], n[ax.b], sa, sb), box,
                    static_cast<float*>(out.GetBuffer()) + std::uint64_t(s) * planeCount, outX);
            // Asked after the last step too, so a late cancel still discards a complete result.
            if (cancelled && cancelled()) {
                result.FreeData();
                return "spin cancelled";
            }
        }
        return {};
    } catch (const std::bad_alloc&) {
        result.FreeData();
        return "memory error";
    } catch (const char* text) {
        result.FreeData();
        return std::string(text) == "out of memory" ? "memory error" : text;
    } catch (...) {
        result.FreeData();
        return "spin failed";
    }
}

} // namespace qv::proc
