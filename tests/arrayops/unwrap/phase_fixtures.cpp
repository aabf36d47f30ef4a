/*
 * Makes phases with a known answer and judges unwrapped results against it. smoothPhase or
 * rampPhase gives the truth in radians, wrapToCycles turns it into an unwrapper's input, and
 * truthAndPeerMismatch holds the output to the truth and to peerUnwrap of the same input. Wrapped
 * values do not tell which whole cycle a connected region started from, so that comparison allows
 * one whole offset per label. Arrays run x fastest, then y, then z.
 */
#include "tests/arrayops/unwrap/phase_fixtures.h"

#include "tests/support/peer.h"

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>

namespace qv::test::unwrap {

std::vector<double> smoothPhase(const Grid& g, double peak, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // The draws feed the centres and then the tilt in this order, so moving or adding one changes
    // the phase a seed gives.
    const double cx = g.nx * (0.3 + 0.4 * u(rng)), cy = g.ny * (0.3 + 0.4 * u(rng));
    const double cx2 = g.nx * (0.2 + 0.6 * u(rng)), cy2 = g.ny * (0.2 + 0.6 * u(rng));
    // Widths scale with the mean side, which bounds the slope: at 128 x 128 and peak 40, s1 =
    // 28.16 and s2 = 19.2, so hill and dip change by at most about 0.86 and 0.76 radians a pixel,
    // and the tilt by 0.2. The sum stays under pi, the limit below which neighbour differences
    // determine the unwrapping.
    const double s1 = 0.22 * (g.nx + g.ny) / 2, s2 = 0.15 * (g.nx + g.ny) / 2;
    const double tx = (u(rng) - 0.5) * 0.4, ty = (u(rng) - 0.5) * 0.4;
    std::vector<double> p(g.size());
    for (std::uint64_t z = 0; z < g.nz; ++z) {
        const double zf = 1.0 - 0.3 * double(z) / double(g.nz);
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x) {
                const double dx = x - cx, dy = y - cy, ex = x - cx2, ey = y - cy2;
                const double hill = peak * zf * std::exp(-(dx * dx + dy * dy) / (2 * s1 * s1));
                const double dip
                    = -0.6 * peak * zf * std::exp(-(ex * ex + ey * ey) / (2 * s2 * s2));
                p[(z * g.ny + y) * g.nx + x] = hill + dip + tx * x + ty * y + 0.1 * z;
            }
    }
    return p;
}

std::vector<float> wrapToCycles(const std::vector<double>& radians)
{
    std::vector<float> c(radians.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
        double v = radians[i] / kTwoPi;
        // floor also lifts negative phases into range: -0.25 - (-1) = 0.75.
        v -= std::floor(v);
        float f = static_cast<float>(v);
        // A double just below 1 can round to 1.0f, which lies outside [0, 1); 0 is the same phase
        // one cycle lower.
        if (f >= 1.0f)
            f = 0.0f;
        c[i] = f;
    }
    return c;
}

std::vector<double> inCycles(const std::vector<double>& radians)
{
    std::vector<double> c(radians.size());
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = radians[i] / kTwoPi;
    return c;
}

std::vector<double> rampPhase(
    const Grid& g, double rx, double ry, double rz, double noise, unsigned seed)
{
    std::mt19937 rng(seed);
    // Noise can add up to 2 * noise to the step between neighbours: a rate of 0.3 with noise 0.09
    // reaches at most 0.48, still under half a cycle.
    std::uniform_real_distribution<double> u(-noise, noise);
    std::vector<double> p(g.size());
    for (std::uint64_t z = 0, i = 0; z < g.nz; ++z)
        for (std::uint64_t y = 0; y < g.ny; ++y)
            for (std::uint64_t x = 0; x < g.nx; ++x, ++i)
                p[i] = kTwoPi
                    * (rx * double(x) + ry * double(y) + rz * double(z)
                        + (noise > 0 ? u(rng) : 0.0));
    return p;
}

std::vector<float> noisyCycles(const Grid& g, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> c(g.size());
    for (auto& v : c)
        v = u(rng);
    return c;
}

std::vector<int> regionLabels(const Grid& g, const std::vector<std::uint8_t>& mask, int& count)
{
    std::vector<int> label(g.size(), 0);
    count = 0;
    std::vector<std::uint64_t> stack;
    const std::uint64_t sx = 1, sy = g.nx, sz = g.nx * g.ny;
    for (std::uint64_t i = 0; i < g.size(); ++i) {
        if (!mask[i] || label[i])
            continue;
        label[i] = ++count;
        stack.push_back(i);
        while (!stack.empty()) {
            const std::uint64_t j = stack.back();
            stack.pop_back();
            const std::uint64_t x = j % g.nx, y = (j / g.nx) % g.ny, z = j / sz;
            // k may have wrapped below zero or lie past the grid; inside is tested first, so it is
            // not used as an index then. The tests on x and y also stop steps across a row or
            // plane end: at nx = 4, voxel 4 minus 1 is voxel 3, the end of the row before.
            auto visit = [&](bool inside, std::uint64_t k) {
                if (inside && mask[k] && !label[k]) {
                    // Labelling at the push, not at the pop, keeps a voxel from entering the stack
                    // twice.
                    label[k] = count;
                    stack.push_back(k);
                }
            };
            visit(x > 0, j - sx);
            visit(x + 1 < g.nx, j + sx);
            visit(y > 0, j - sy);
            visit(y + 1 < g.ny, j + sy);
            visit(z > 0, j - sz);
            visit(z + 1 < g.nz, j + sz);
        }
    }
    return label;
}

bool equalUpToCyclesPerRegion(const std::vector<float>& a, const std::vector<double>& b,
    const std::vector<int>& labels, int regions, double tol, std::string& why)
{
    std::vector<double> offset(regions + 1, NAN);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int r = labels[i];
        if (r == 0)
            continue;
        const double d = double(a[i]) - b[i];
        if (std::isnan(offset[r])) {
            // The region's first element sets its offset, rounded so that only whole cycles pass:
            // at tol 1e-3 a first difference of 2.0004 gives 2 and passes, while 2.3 gives 2 and
            // fails.
            offset[r] = std::round(d);
        }
        // The negated <= makes a NaN difference fail; a plain > would let it through.
        if (!(std::fabs(d - offset[r]) <= tol)) {
            std::ostringstream s;
            s << "element " << i << " (region " << r << "): difference " << d
              << " but region offset " << offset[r];
            why = s.str();
            return false;
        }
    }
    return true;
}

bool wholeCyclesEverywhere(
    const std::vector<float>& out, const std::vector<float>& in, double tol, std::string& why)
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!std::isfinite(in[i]))
            continue;
        const double d = double(out[i]) - double(in[i]);
        if (!(std::fabs(d - std::round(d)) <= tol)) {
            std::ostringstream s;
            s << "element " << i << ": out - in = " << d;
            why = s.str();
            return false;
        }
    }
    return true;
}

bool nonFiniteKeptElseWholeCycles(
    const std::vector<float>& out, const std::vector<float>& in, double tol, std::string& why)
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        // An infinity has to come back as NaN: INFINITY in and INFINITY out fails the second test.
        if (std::isfinite(in[i]) != std::isfinite(out[i])
            || (!std::isfinite(in[i]) && !std::isnan(out[i]))) {
            std::ostringstream s;
            s << "element " << i << ": in " << in[i] << ", out " << out[i];
            why = s.str();
            return false;
        }
    }
    return wholeCyclesEverywhere(out, in, tol, why);
}

std::string truthAndPeerMismatch(const Grid& g, const std::vector<float>& out,
    const std::vector<double>& truth, const std::vector<float>& wrapped,
    const std::vector<int>& labels, int regions, const std::vector<std::uint8_t>& peerMask,
    double tol)
{
    std::string why;
    if (!equalUpToCyclesPerRegion(out, inCycles(truth), labels, regions, tol, why))
        return "against the truth: " + why;
    // The peer is run only once the truth agrees. Its zeros outside peerMask are not compared as
    // long as labels is 0 there too.
    if (!equalUpToCyclesPerRegion(out, peerUnwrap(g, wrapped, peerMask), labels, regions, tol, why))
        return "against the peer: " + why;
    return "";
}

std::vector<double> peerUnwrap(
    const Grid& g, const std::vector<float>& cycles, const std::vector<std::uint8_t>& mask)
{
    TempDir dir;
    writeFileBytes(dir / "in.f32", cycles.data(), cycles.size() * sizeof(float));
    // The script takes a missing mask file to mean the whole grid.
    if (!mask.empty())
        writeFileBytes(dir / "mask.u8", mask.data(), mask.size());
    // Values from 0.5 up move down a cycle, so 0.75 becomes -0.25, or -pi/2, and the input lies in
    // [-pi, pi). NumPy masks mark what is left out, hence the == 0 on the mask.
    static const char* code = R"(
import sys, os
import numpy as np
from skimage.restoration import unwrap_phase
d, nx, ny, nz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
shape = (ny, nx) if nz == 1 else (nz, ny, nx)
c = np.fromfile(os.path.join(d, 'in.f32'), dtype=np.float32).astype(np.float64).reshape(shape)
c = np.where(c >= 0.5, c - 1.0, c)
w = c * 2 * np.pi
mp = os.path.join(d, 'mask.u8')
if os.path.exists(mp):
    m = np.fromfile(mp, dtype=np.uint8).reshape(shape) == 0
    w = np.ma.masked_array(w, mask=m)
u = unwrap_phase(w)
u = np.ma.filled(u, 0.0) if np.ma.isMaskedArray(u) else u
(u / (2 * np.pi)).astype(np.float64).tofile(os.path.join(d, 'out.f64'))
)";
    const auto r = runPython(code,
        { dir.path().string(), std::to_string(g.nx), std::to_string(g.ny), std::to_string(g.nz) });
    if (r.exitCode != 0)
        throw std::runtime_error("peer failed: " + r.err);
    const auto bytes = readFileBytes(dir / "out.f64");
    // memcpy below copies bytes.size() bytes into room for g.size() doubles, so the sizes have to
    // match first.
    if (bytes.size() != g.size() * sizeof(double))
        throw std::runtime_error("peer wrote a wrong size");
    std::vector<double> out(g.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

} // namespace qv::test::unwrap
