// The direct-inversion drivers: settings from the record, the stores, masking, the
// three-component average weighted by each wave's squared magnitude, AIDE's outputs, the
// slice mode of the 3-D driver and the post-filter path.

#include "mrelib/alloc.h"
#include "mrelib/di_drivers.h"
#include "mrelib/direct_inversion_2d.h"
#include "mrelib/progress.h"
#include "mrelib/savgol_filters.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using qv::test::kPi;

// Feeds synthetic plane waves of known wave number to the direct-inversion drivers and compares
// what they store with the stiffness those waves imply, the squared speed c^2 = (omega / k)^2. The
// fixture fills one settings record for a 40 x 32 grid at 60 Hz. Each test points the record at
// the output targets it wants, runs a driver and reads the stored planes back from the memory host
// by target name. Most checks skip a border of 8 samples in the plane. At the end the progress
// state is reset, and no sequence or allocation may remain.
class DiDrivers : public ::testing::Test {
protected:
    DiDrivers()
    {
        p.nx = nx;
        p.ny = ny;
        p.nz = 1;
        p.fov[0] = 0.002f * nx; // dx = 2 mm
        p.fov[1] = 0.0025f * ny; // dy = 2.5 mm
        // fov is indexed x, y, z, whereas di_win runs z, y, x. The depth is that of nz = 4 slices
        // although p.nz starts at 1, so the 3 mm spacing holds once a test sets p.nz to 4.
        p.fov[2] = 0.003f * nz; // dz = 3 mm
        p.mech_freq = 60.0f;
        p.di_win[0] = p.di_win[1] = p.di_win[2] = 7;
        p.di_order[0] = p.di_order[1] = p.di_order[2] = 4;
        p.component = 0;
        p.n_components = 1;
        p.step = 0;
        p.n_steps = 1;
        for (auto* t : { &stiff, &atten, &cmu, &aux }) {
            t->n_steps = 1;
        }
        stiff.name = "stiff";
        atten.name = "atten";
        cmu.name = "cmu";
        aux.name = "aux";
    }
    ~DiDrivers() override
    {
        qv::progress_reset();
        EXPECT_EQ(qv::sequence_count(), 0);
        EXPECT_EQ(qv::mem_table_count(), 0);
    }

    static constexpr int nz = 4, ny = 32, nx = 40;
    // Must agree with p.mech_freq, or the speeds expected from omega / k no longer match the
    // record.
    const double omega = 2 * kPi * 60.0;
    qv::test::MemoryHostScope host;
    inversion_params p;
    // The record holds only the addresses of these targets, so they have to live as long as the
    // driver calls.
    output_target stiff, atten, cmu, aux;

    // exp(i (kx x + ky y)) * amplitude, real plane then imaginary plane, over `slices`.
    std::vector<float> wave(double kx, double ky, double amplitude = 1.0, int slices = 1) const
    {
        const int64_t n = int64_t(nx) * ny * slices;
        // All real parts come first, then all imaginary parts, so the imaginary part of sample i
        // is at n + i.
        std::vector<float> w(size_t(2 * n));
        for (int z = 0; z < slices; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    // 0.002 and 0.0025 are the voxel sizes implied by fov and must change with it.
                    // The phase ignores z, so all slices are equal.
                    const auto u = amplitude
                        * std::exp(std::complex<double>(0, kx * x * 0.002 + ky * y * 0.0025));
                    const size_t i = size_t((z * ny + y) * nx + x);
                    w[i] = float(u.real());
                    w[size_t(n) + i] = float(u.imag());
                }
        return w;
    }
    float at(const char* name, int64_t plane, int y, int x, bool imag = false)
    {
        const auto* a = host->output(name);
        EXPECT_NE(a, nullptr) << name;
        // NAN makes the numeric comparisons fail for a store that never happened, without
        // dereferencing a null pointer.
        return a ? a->at(plane, int64_t(y) * nx + x, imag) : NAN;
    }
};

TEST_F(DiDrivers, OneComponentStoresMaskedResults)
{
    // The direction (0.8, 0.6) has length 1, so the wave number stays k. At 3 m/s and 60 Hz the
    // wavelength is 50 mm, and the expected stiffness is 9.
    const double c = 3.0, k = omega / c;
    const auto w = wave(k * 0.8, k * 0.6);
    std::vector<unsigned char> mask(size_t(nx * ny), 1), pattern(size_t(nx * ny), 1);
    mask[0] = 0;
    // This voxel lies inside the region checked below, so the loop has to skip it.
    pattern[size_t(16 * nx + 21)] = 0;
    p.di_stiff_out = &stiff;
    p.di_atten_out = &atten;
    p.di_cmu_out = &cmu;
    p.di_aux_out = &aux;
    p.snr_mask = 1;
    direct_2d_1axis(&p, w.data(), mask.data(), pattern.data(), nullptr);
    for (int y = 8; y < ny - 8; ++y)
        for (int x = 8; x < nx - 8; ++x) {
            if (y == 16 && x == 21)
                continue;
            EXPECT_NEAR(at("stiff", 0, y, x), c * c, 0.03 * c * c);
            EXPECT_NEAR(at("atten", 0, y, x), 0.0, 0.01 * k);
            EXPECT_NEAR(at("cmu", 0, y, x), c * c, 0.03 * c * c);
            EXPECT_NEAR(at("cmu", 0, y, x, true), 0.0, 0.01 * c * c);
            // Plane 0 of aux repeats the stiffness, and planes 2 and 3 the real and imaginary
            // parts of the complex modulus. The values are copies, hence the exact comparison.
            EXPECT_EQ(at("aux", 0, y, x), at("stiff", 0, y, x));
            EXPECT_EQ(at("aux", 2, y, x), at("cmu", 0, y, x));
            EXPECT_EQ(at("aux", 3, y, x), at("cmu", 0, y, x, true));
        }
    EXPECT_EQ(host->output("aux")->planes, 4);
    EXPECT_EQ(at("stiff", 0, 0, 0), 0.0f); // mask
    EXPECT_EQ(at("cmu", 0, 0, 0), 0.0f);
    EXPECT_EQ(at("stiff", 0, 16, 21), 0.0f); // SNR pattern mask, stiffness only
    EXPECT_NE(at("cmu", 0, 16, 21), 0.0f);
}

TEST_F(DiDrivers, OnlyTheWantedOutputsAndNothingOnFailure)
{
    const auto w = wave(100.0, 0.0);
    std::vector<unsigned char> mask(size_t(nx * ny), 1);
    p.di_cmu_out = &cmu;
    p.nz = 5; // the plane drivers ignore nz: one slice is stored
    direct_2d_1axis(&p, w.data(), mask.data(), nullptr, nullptr);
    EXPECT_EQ(host->outputs.size(), 1u);
    ASSERT_NE(host->output("cmu"), nullptr);
    EXPECT_EQ(host->output("cmu")->nz, 1);
    // Both the stored output and the target's written count are cleared, so that the second run
    // starts afresh.
    host->outputs.clear();
    cmu.written = 0;
    // The modulus target is still set, so an empty store can only come from this di_type.
    p.di_type = 9;
    direct_2d_1axis(&p, w.data(), mask.data(), nullptr, nullptr);
    EXPECT_TRUE(host->outputs.empty());
}

// Slice mode: every slice through the 2-D core with the (y, x) settings.
TEST_F(DiDrivers, SliceModeRunsThePlaneCoreOnEverySlice)
{
    p.nz = nz;
    p.di_2d = 1;
    p.di_win[0] = 3; // z: not used in slice mode
    p.di_win[1] = 5;
    p.di_win[2] = 7;
    p.di_stiff_out = &stiff;
    auto w = wave(120.0, 60.0, 1.0, nz);
    // A slice has 1280 samples and 1280 % 7 is 6, so the pattern shifts from one slice to the
    // next. The field is no longer a plane wave, which is why the reference is the plane core
    // itself and not c^2.
    for (size_t i = 0; i < w.size(); ++i)
        w[i] *= 1.0f + 0.1f * float(i % 7); // slices differ
    std::vector<unsigned char> mask(size_t(nx * ny * nz), 1);
    direct_3d_1axis(&p, w.data(), mask.data(), nullptr, nullptr);
    const int64_t n = int64_t(nx) * ny * nz, plane = int64_t(nx) * ny;
    const auto np = static_cast<size_t>(plane);
    std::vector<float> s(np), a(np), mr(np), mi(np);
    for (int z = 0; z < nz; ++z) {
        // All of these pairs run y, x. The window (5, 7) repeats di_win[1] and di_win[2], and the
        // spacings are in metres.
        const int sizes[2] = { ny, nx };
        int orders[2] = { 4, 4 }, window[2] = { 5, 7 }, med[2] = { 3, 3 };
        const float sp[2] = { 0.0025f, 0.002f };
        // The imaginary part lies n samples on, a whole volume and not one plane, because the real
        // parts of all slices come first.
        ASSERT_EQ(direct_division2(w.data() + z * plane, w.data() + n + z * plane, s.data(),
                      a.data(), mr.data(), mi.data(), sizes, orders, window, 0.0f, sp, 60.0f, med,
                      0, 0, nullptr, nullptr, z, nz),
            0);
        for (int64_t i = 0; i < plane; ++i)
            ASSERT_FLOAT_EQ(host->output("stiff")->values[size_t(z * plane + i)], s[size_t(i)]);
    }
}

// Three components: the complex modulus is the average of the inverse moduli weighted by
// each wave's squared magnitude; a zero wave adds nothing.
TEST_F(DiDrivers, ThreeComponentsAverageInverseModuliByWaveEnergy)
{
    const double c1 = 3.0, c2 = 4.0;
    const auto wx = wave(omega / c1, 0.0, 1.0), wy = wave(0.0, omega / c2, 2.0);
    const int64_t n = int64_t(nx) * ny;
    // Each component takes 2n values, real then imaginary, so x starts at 0, y at 2n and z at 4n.
    // The z part stays zero.
    std::vector<float> waves(size_t(6 * n), 0.0f);
    std::copy(wx.begin(), wx.end(), waves.begin());
    std::copy(wy.begin(), wy.end(), waves.begin() + 2 * n);
    std::vector<unsigned char> mask(size_t(n), 1);
    p.di_cmu_out = &cmu;
    p.di_stiff_out = &stiff;
    p.n_components = 3;
    direct_2d_XYZ(&p, waves.data(), mask.data());
    // Amplitudes 1 and 2 give weights 1 and 4. The result is 5 / (1/9 + 4/16), about 13.85, where
    // a plain mean of the moduli 9 and 16 would be 12.5.
    const double want = 5.0 / (1.0 / (c1 * c1) + 4.0 / (c2 * c2));
    for (int y = 8; y < ny - 8; ++y)
        for (int x = 8; x < nx - 8; ++x) {
            EXPECT_NEAR(at("cmu", 0, y, x), want, 0.03 * want);
            EXPECT_NEAR(at("stiff", 0, y, x), want, 0.03 * want); // real modulus: c^2 = G
        }
    EXPECT_TRUE(host->status.empty());
}

// AIDE without the speed bit: stiffness (omega^2 Re a)^2, attenuation omega^2 Im a, complex
// modulus omega^2 (a + b).
TEST_F(DiDrivers, AideThroughTheThreeComponentDriver)
{
    const double cs = 3.0, cp = 6.0;
    const int64_t n = int64_t(nx) * ny;
    // Both waves run along x. The x displacement is therefore longitudinal at 6 m/s and the y
    // displacement transverse at 3 m/s, which lets one run test both speeds.
    const auto ux = wave(omega / cp, 0.0), uy = wave(omega / cs, 0.0);
    std::vector<float> waves(size_t(6 * n), 0.0f);
    std::copy(ux.begin(), ux.end(), waves.begin());
    std::copy(uy.begin(), uy.end(), waves.begin() + 2 * n);
    std::vector<unsigned char> mask(size_t(n), 1);
    p.di_aide = 1;
    p.postfilter_on = 1; // median window 1; post-filter type -1 changes nothing
    p.di_stiff_out = &stiff;
    p.di_atten_out = &atten;
    p.di_cmu_out = &cmu;
    direct_2d_XYZ(&p, waves.data(), mask.data());
    for (int y = 8; y < ny - 8; ++y)
        for (int x = 8; x < nx - 8; ++x) {
            // The stored value is (cs^2)^2 = 81, so its root is compared with 9.
            EXPECT_NEAR(std::sqrt(at("stiff", 0, y, x)), cs * cs, 0.03 * cs * cs);
            EXPECT_NEAR(at("atten", 0, y, x), 0.0, 0.01 * cs * cs);
            // The sum a + b belongs to the longitudinal wave, so the modulus is cp^2 = 36 and not
            // 9.
            EXPECT_NEAR(at("cmu", 0, y, x), cp * cp, 0.03 * cp * cp);
        }
    EXPECT_NE(host->statusCalls.size(), 0u);
}

TEST_F(DiDrivers, VolumeDriversOnAPlaneWave)
{
    const int slices = 12;
    p.nz = slices;
    p.di_win[0] = 3;
    p.di_win[1] = p.di_win[2] = 5;
    // Three samples along z can carry a polynomial of order 2 at most, so the fixture's order of 4
    // is lowered.
    p.di_order[0] = p.di_order[1] = p.di_order[2] = 2;
    p.di_stiff_out = &stiff;
    const double c = 3.0, k = omega / c;
    // The wave varies only along x. Its derivative along z is zero, so the slice spacing does not
    // affect the expected value.
    const auto w = wave(k, 0.0, 1.0, slices);
    const int64_t n = int64_t(nx) * ny * slices;
    // Only the x component is filled. The two zero waves have no weight in the average, which
    // leaves the c^2 of the x wave.
    std::vector<float> waves(size_t(6 * n), 0.0f);
    std::copy(w.begin(), w.end(), waves.begin());
    std::vector<unsigned char> mask(size_t(n), 1);
    direct_3d_XYZ(&p, waves.data(), mask.data());
    const int64_t plane = int64_t(nx) * ny;
    // Four slices are skipped at either end, so slices 4 to 7 of the 12 are checked.
    for (int z = 4; z < slices - 4; ++z)
        for (int y = 8; y < ny - 8; ++y)
            for (int x = 8; x < nx - 8; ++x)
                EXPECT_NEAR(host->output("stiff")->values[size_t(z * plane + y * nx + x)], c * c,
                    0.03 * c * c);
}

} // namespace
