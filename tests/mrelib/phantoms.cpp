/*
 * Samples analytic waves on a grid as separate real and imaginary images, expands them into the
 * time series that serve as test inputs, and reduces results to statistics or single planes for
 * comparison. Fields and masks share one order, x fastest, then y, then z, so a value and its mask
 * byte match by index alone. Positions are in metres from sample (0, 0, 0).
 */
#include "tests/mrelib/phantoms.h"

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/run_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::test {

std::vector<float> WaveField::pair() const
{
    std::vector<float> p(re);
    p.insert(p.end(), im.begin(), im.end());
    return p;
}

std::vector<float> WaveField::phase() const
{
    // im must be at least as long as re; the results lie within -pi to pi.
    std::vector<float> p(re.size());
    for (size_t i = 0; i < re.size(); ++i)
        p[i] = std::atan2(im[i], re[i]);
    return p;
}

namespace {

// The callables supply phase in radians and amplitude at each sample. Both are evaluated in
// double, and only the finished product is rounded to float.
template <class Phase, class Amplitude>
WaveField makeField(const PhantomGrid& g, Phase phase, Amplitude amplitude)
{
    WaveField w;
    w.re.resize(size_t(g.size()));
    w.im.resize(size_t(g.size()));
    size_t i = 0;
    for (int z = 0; z < g.nz; ++z)
        for (int y = 0; y < g.ny; ++y)
            for (int x = 0; x < g.nx; ++x, ++i) {
                const double px = x * g.pixel(0), py = y * g.pixel(1), pz = z * g.pixel(2);
                const double p = phase(x, px, py, pz);
                const double a = amplitude(px, py, pz);
                w.re[i] = float(a * std::cos(p));
                w.im[i] = float(a * std::sin(p));
            }
    return w;
}

} // namespace

WaveField planeWave(const PhantomGrid& g, double wavelength, double dx, double dy, double dz,
    double phi0, double alpha)
{
    // Without this division a longer direction vector would shorten the wave: (3, 4, 0) has length
    // 5 and would multiply the wavenumber by five, whereas (0.6, 0.8, 0) keeps it. The direction
    // must not be zero.
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    dx /= len;
    dy /= len;
    dz /= len;
    const double k = 2 * std::numbers::pi / wavelength;
    return makeField(
        g,
        [&](int, double px, double py, double pz) {
            return k * (dx * px + dy * py + dz * pz) + phi0;
        },
        [&](double px, double py, double pz) {
            // The amplitude is 1 at the first sample. Where the direction has a negative component
            // the distance can be negative, and with positive damping the amplitude there exceeds
            // 1.
            return std::exp(-alpha * (dx * px + dy * py + dz * pz));
        });
}

WaveField dampedWave(
    const PhantomGrid& g, double wavelength, double dx, double dy, double dz, double alpha)
{
    WaveField w = planeWave(g, wavelength, dx, dy, dz, 0.0, alpha);
    // Conjugating turns exp(i k s) into exp(-i k s) and leaves the real damping factor alone,
    // which gives the sign the harmonic convention asks for.
    for (float& v : w.im)
        v = -v;
    return w;
}

WaveField twoRegions(const PhantomGrid& g, double l1, double l2, int split, int axis)
{
    const double k1 = 2 * std::numbers::pi / l1, k2 = 2 * std::numbers::pi / l2;
    const double s = split * g.pixel(axis);
    WaveField w;
    w.re.resize(size_t(g.size()));
    w.im.resize(size_t(g.size()));
    size_t i = 0;
    for (int z = 0; z < g.nz; ++z)
        for (int y = 0; y < g.ny; ++y)
            for (int x = 0; x < g.nx; ++x, ++i) {
                const int j = axis == 0 ? x : axis == 1 ? y : z;
                const double u = j * g.pixel(axis);
                // Both branches give k1 * s at the split, so the phase has no jump. With
                // wavelengths of 8 and 16 pixels and split 32, the phase is 8 pi at sample 32 and
                // 9 pi at sample 40.
                const double p = j < split ? k1 * u : k1 * s + k2 * (u - s);
                w.re[i] = float(std::cos(p));
                w.im[i] = float(std::sin(p));
            }
    return w;
}

PhantomGrid driverGrid(bool d3)
{
    // The field of view follows from the sample count, so the pixel stays the same size on every
    // axis: 48 rows span 75 mm and 6 slices span 9.375 mm.
    const double px = 0.2 / 128;
    PhantomGrid g;
    g.nx = 128;
    g.ny = d3 ? 32 : 48;
    g.nz = d3 ? 6 : 1;
    g.fov[0] = float(g.nx * px);
    g.fov[1] = float(g.ny * px);
    g.fov[2] = float(g.nz * px);
    return g;
}

std::vector<unsigned char> interiorMask(const PhantomGrid& g, int border)
{
    std::vector<unsigned char> m(size_t(g.size()), 0);
    size_t i = 0;
    for (int z = 0; z < g.nz; ++z)
        for (int y = 0; y < g.ny; ++y)
            for (int x = 0; x < g.nx; ++x, ++i) {
                // A single slice is exempt, since any border of 1 or more would otherwise empty
                // the whole mask. With 6 slices and a border of 2, slices 2 and 3 remain.
                const bool inZ = g.nz == 1 || (z >= border && z < g.nz - border);
                m[i] = (x >= border && x < g.nx - border && y >= border && y < g.ny - border && inZ)
                    ? 1
                    : 0;
            }
    return m;
}

Stats statsInside(const float* v, const std::vector<unsigned char>& mask, double truth)
{
    Stats s;
    // These starting values let the first selected sample set both limits. If the mask selects
    // nothing they stay infinite while mean and count are 0, so check count first.
    s.min = INFINITY;
    s.max = -INFINITY;
    double sum = 0;
    // The mask sets the length, so v must hold at least as many values.
    for (size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i])
            continue;
        sum += v[i];
        s.min = std::min(s.min, double(v[i]));
        s.max = std::max(s.max, double(v[i]));
        // A truth of 0 means there is no reference, and maxRelErr then stays 0. With truth 2, a
        // value of 1.9 gives 0.05.
        if (truth != 0.0)
            s.maxRelErr = std::max(s.maxRelErr, std::abs(v[i] / truth - 1.0));
        ++s.count;
    }
    s.mean = s.count ? sum / double(s.count) : 0.0;
    return s;
}

Stats statsInside(const std::vector<float>& v, const std::vector<unsigned char>& mask, double truth)
{
    return statsInside(v.data(), mask, truth);
}

inversion_params gridRecord(const PhantomGrid& g)
{
    inversion_params p;
    p.nx = g.nx;
    p.ny = g.ny;
    p.nz = g.nz;
    for (int a = 0; a < 3; ++a)
        p.fov[a] = g.fov[a];
    return p;
}

inversion_params driverRecord(const PhantomGrid& g, int n)
{
    inversion_params p = gridRecord(g);
    p.n_offsets = n;
    p.n_mag = 1;
    p.component = 0;
    p.n_components = 1;
    p.step = 0;
    p.n_steps = 1;
    p.wave_name = "wave";
    p.mag_name = "mag";
    p.mech_freq = 60.0f;
    p.mask_threshold = 40;
    return p;
}

// The PipelineDrivers fixture calls this in its destructor before it expects the memory table to
// be empty.
void endOfRunCleanUp()
{
    mem_free_all(1);
    cvfft_free_buffers();
    rvfft_free_table();
    fft_reset();
    qv::reset_run_state();
}

std::vector<float> offsetSeries(const WaveField& w, int n, int h)
{
    const size_t len = w.re.size();
    std::vector<float> series(len * size_t(n));
    for (int t = 0; t < n; ++t) {
        // h is the number of full cycles over the n images. With n = 4 and h = 1 the images are
        // re, -im, -re and im.
        const double ph = 2 * std::numbers::pi * h * t / n;
        const double cs = std::cos(ph), sn = std::sin(ph);
        for (size_t i = 0; i < len; ++i)
            series[size_t(t) * len + i] = float(w.re[i] * cs - w.im[i] * sn);
    }
    return series;
}

output_target* OutputTargets::add(const char* name)
{
    // Each target has its own allocation, so pointers handed out earlier stay valid when the
    // vector grows; they end with clear() or with the owner.
    targets_.push_back(std::make_unique<output_target>());
    targets_.back()->name = name;
    targets_.back()->n_steps = 1;
    return targets_.back().get();
}

const MemArray& outputOf(const MemoryHost& host, const std::string& name)
{
    const MemArray* a = host.output(name);
    // A non-fatal check lets the caller carry on, so the reference must still be usable; the
    // static empty array outlives the call.
    EXPECT_NE(a, nullptr) << name;
    static const MemArray none;
    return a ? *a : none;
}

std::vector<float> outputPlane(
    const MemoryHost& host, const std::string& name, int64_t k, bool imag)
{
    const MemArray& a = outputOf(host, name);
    std::vector<float> v(size_t(a.planeSize()));
    // For a missing output planeSize() is 0, so at() is not called and the result is empty.
    for (int64_t i = 0; i < a.planeSize(); ++i)
        v[size_t(i)] = a.at(k, i, imag);
    return v;
}

} // namespace qv::test
