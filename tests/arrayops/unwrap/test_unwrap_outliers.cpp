// One sample far out of the wrapped range (a value left unwrapped or scaled, a hot pixel):
// with every unwrapper, in a plane and in a volume, every other sample comes back as the
// unwrapping of the clean data, up to one whole number of cycles, to float precision. A
// sample that cannot be unwrapped (2^16 cycles or more) comes back as a value that is not
// finite does; one below that counts by its place within the cycle alone and comes back a
// whole number of cycles from itself.

#include "arrayops/unwrap/bad_samples.h"
#include "arrayops/unwrap/cycle_shift.h"
#include "arrayops/unwrap/graph_cut_2d.h"
#include "arrayops/unwrap/graph_cut_3d.h"
#include "arrayops/unwrap/min_discontinuity.h"
#include "arrayops/unwrap/quality_guided.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qv::test::unwrap;

enum class Method { QualityGuided, MinDiscontinuity, GraphCut2d, GraphCut3d };

const char* methodName(Method m)
{
    switch (m) {
    case Method::QualityGuided:
        return "quality guided";
    case Method::MinDiscontinuity:
        return "minimum discontinuity";
    case Method::GraphCut2d:
        return "graph cut";
    default:
        return "graph cut 3d";
    }
}

// The unwrapping of phase (cycles) by one method, the way its callers run it: the magnitude
// quality of a uniform magnitude, every pixel inside the mask. The plane methods go plane by
// plane through a volume.
std::vector<float> unwrap(Method m, const Grid& g, const std::vector<float>& phase)
{
    std::vector<float> out(g.size(), -7.0f);
    const std::uint64_t np = g.nx * g.ny;
    const std::vector<float> quality(np, 1.0f);
    const std::vector<std::uint8_t> mask(np, 1);
    if (m == Method::GraphCut3d) {
        UnwrapGraphCut3d gc;
        gc.Init(g.nx, g.ny, g.nz, 1.0f);
        gc.Run(phase.data(), out.data());
        return out;
    }
    for (std::uint64_t z = 0; z < g.nz; ++z) {
        const float* in = phase.data() + z * np;
        float* dst = out.data() + z * np;
        if (m == Method::QualityGuided) {
            UnwrapQualityGuided q;
            q.Init(g.nx, g.ny);
            q.Run(in, quality.data(), mask.data(), dst);
        } else if (m == Method::MinDiscontinuity) {
            UnwrapMinDiscontinuity md;
            md.Init(g.nx, g.ny);
            md.Run(in, quality.data(), dst);
            EXPECT_FALSE(md.stopped) << "after " << md.passes << " passes";
        } else {
            UnwrapGraphCut gc;
            gc.Init(g.nx, g.ny, 1.0f);
            gc.Run(in, dst);
        }
    }
    return out;
}

// Where out differs from clean, outside the sample at skip, by anything but one whole number
// of cycles per plane (one for the volume with the 3-D cut): the first such sample, or "".
std::string offByMoreThanWholeCycles(const Grid& g, bool perPlane, const std::vector<float>& out,
    const std::vector<float>& clean, std::uint64_t skip)
{
    const std::uint64_t block = perPlane ? g.nx * g.ny : g.size();
    for (std::uint64_t b = 0; b < g.size(); b += block) {
        double k = 0.0;
        bool haveK = false;
        for (std::uint64_t i = b; i < b + block; ++i) {
            if (i == skip)
                continue;
            const double d = double(out[i]) - double(clean[i]);
            if (!haveK) {
                k = std::nearbyint(d);
                haveK = true;
            }
            // Float precision of values of some tens of cycles.
            if (!(std::fabs(d - k) < 2e-5)) {
                std::ostringstream s;
                s << "sample " << i << ": " << out[i] << " where the clean result is " << clean[i]
                  << " + " << k << " cycles";
                return s.str();
            }
        }
    }
    return "";
}

TEST(UnwrapOutliers, OneFarSampleLeavesEveryOtherSampleAsTheCleanResult)
{
    const double rad = 1.0 / kTwoPi; // one radian in cycles
    struct Outlier {
        const char* name;
        float cycles;
    };
    const Outlier outliers[] = {
        { "1e5 rad", float(1e5 * rad) },
        { "-1e6 rad", float(-1e6 * rad) },
        { "1e6 rad", float(1e6 * rad) },
        { "just below 2^16 cycles", std::nextafter(qv::unwrap::kUnwrapLimit, 0.0f) },
        { "2^16 cycles", qv::unwrap::kUnwrapLimit },
        { "1e5 cycles", 1e5f },
        { "1e7 cycles", 1e7f },
    };
    // An oblique ramp on non-square grids: a plane of 41 x 31 and a volume of 19 x 13 x 5.
    const Grid plane { 41, 31, 1 }, volume { 19, 13, 5 };
    const Method methods[]
        = { Method::QualityGuided, Method::MinDiscontinuity, Method::GraphCut2d, Method::GraphCut3d };
    for (const Grid& g : { plane, volume }) {
        const auto clean = wrapToCycles(rampPhase(g, 0.23, -0.17, 0.31, 0.0, 3));
        // The sample inside, at the first pixel (every unwrapper's start) and at the last.
        const std::uint64_t inside = (g.nz / 2) * g.nx * g.ny + (g.ny / 2 + 3) * g.nx + g.nx / 2 - 4;
        for (const Method m : methods) {
            const auto reference = unwrap(m, g, clean);
            for (const std::uint64_t at : { inside, std::uint64_t(0), g.size() - 1 }) {
                for (const Outlier& o : outliers) {
                    const std::string what = std::string(methodName(m)) + ", "
                        + std::to_string(g.nx) + "x" + std::to_string(g.ny) + "x"
                        + std::to_string(g.nz) + ", " + o.name + " at " + std::to_string(at);
                    auto phase = clean;
                    phase[at] = o.cycles;
                    const auto out = unwrap(m, g, phase);
                    const bool perPlane = m != Method::GraphCut3d;
                    if (qv::unwrap::CanUnwrap(o.cycles)) {
                        // A sample below the bound is a noisy one, taken by its place within
                        // the cycle alone: as far out as it is, the result is that of its
                        // wrapped value (which may send a quality-guided path astray by a
                        // cycle, as any noisy sample may).
                        phase[at] = qv::unwrap::WrappedSample(o.cycles);
                        EXPECT_EQ(offByMoreThanWholeCycles(g, perPlane, out, unwrap(m, g, phase), at), "")
                            << what;
                        // Its own value moved by whole cycles.
                        const double d = double(out[at]) - double(o.cycles);
                        EXPECT_NEAR(d, std::nearbyint(d), 1e-4) << what;
                        continue;
                    }
                    EXPECT_EQ(offByMoreThanWholeCycles(g, perPlane, out, reference, at), "") << what;
                    if (m == Method::QualityGuided || m == Method::MinDiscontinuity)
                        EXPECT_TRUE(std::isnan(out[at])) << what << ": " << out[at];
                    else
                        EXPECT_EQ(out[at], o.cycles) << what;
                }
            }
        }
    }
}

// One sample that cannot be unwrapped (not a number, infinite, or a value left in radians far
// beyond the cycles), at every place of a small plane, the border rows and columns and the
// corners included: with every unwrapper each other sample comes back as the true phase plus
// one whole number of cycles common to the whole plane. The plane is an oblique ramp whose
// steps differ along x and y, so that a wrong axis or a cycle lost next to the bad sample
// shows.
TEST(UnwrapOutliers, BadSampleAnywhereMovesNoOtherSample)
{
    const Grid g { 21, 15, 1 };
    const auto truthRad = rampPhase(g, 0.23, -0.17, 0.0, 0.0, 3);
    const auto truth = inCycles(truthRad);
    const auto clean = wrapToCycles(truthRad);
    const struct {
        const char* name;
        float cycles;
    } bad[] = {
        { "NaN", NAN },
        { "inf", INFINITY },
        { "-inf", -INFINITY },
        { "1e6 rad", float(1e6 / kTwoPi) },
    };
    const Method methods[]
        = { Method::QualityGuided, Method::MinDiscontinuity, Method::GraphCut2d, Method::GraphCut3d };
    for (const Method m : methods) {
        int moved = 0;
        std::string first;
        for (std::uint64_t at = 0; at < g.size(); ++at) {
            for (const auto& b : bad) {
                auto phase = clean;
                phase[at] = b.cycles;
                const auto out = unwrap(m, g, phase);
                double k = 0.0;
                bool haveK = false;
                std::string why;
                for (std::uint64_t i = 0; i < g.size() && why.empty(); ++i) {
                    if (i == at)
                        continue;
                    const double d = double(out[i]) - truth[i];
                    if (!haveK) {
                        k = std::nearbyint(d);
                        haveK = true;
                    }
                    if (!(std::fabs(d - k) < 1e-4)) {
                        std::ostringstream s;
                        s << b.name << " at (" << at % g.nx << ", " << at / g.nx << "): pixel ("
                          << i % g.nx << ", " << i / g.nx << ") is the truth + " << d
                          << " cycles, the others + " << k;
                        why = s.str();
                    }
                }
                if (!why.empty()) {
                    ++moved;
                    if (first.empty())
                        first = why;
                }
            }
        }
        EXPECT_EQ(moved, 0) << methodName(m) << ": " << moved << " cases move a good pixel, first "
                            << first;
    }
}

// The whole-cycle shift of the callers passes over the samples the unwrappers leave out.
TEST(UnwrapOutliers, WholeCycleShiftCountsOnlySamplesThatCanBeUnwrapped)
{
    const std::vector<float> values { 3.25f, 3.5f, 3.75f, NAN, 1e7f, -2e5f };
    EXPECT_EQ(qv::unwrap::WholeCycleShift(values.data(), nullptr, values.size()), -3.0);
    const std::vector<std::uint8_t> mask { 1, 1, 0, 1, 1, 1 };
    EXPECT_EQ(qv::unwrap::WholeCycleShift(values.data(), mask.data(), values.size()), -3.0);
}

} // namespace
