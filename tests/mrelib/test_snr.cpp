// SNR: window statistics against a NumPy transcription of the window rule, the background
// mask against scipy dilations (and erosion counts beyond a byte), the noise estimate and
// both SNR maps on a synthetic phantom with a known noise level, the pattern masks and
// the SNR step's messages and outputs.

#include "mrelib/alloc.h"
#include "mrelib/snr.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Strings = std::vector<std::string>;

class Snr : public ::testing::Test {
protected:
    ~Snr() override { EXPECT_EQ(qv::mem_table_count(), 0); }
    qv::test::MemoryHostScope host;
};

using qv::test::asFloats;

// A disc of radius r around the centre of every slice.
Bytes disc(int nx, int ny, int nz, double r)
{
    Bytes m(size_t(nx) * ny * nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                m[size_t((z * ny + y) * nx + x)]
                    = std::hypot(x - nx / 2.0 + 0.5, y - ny / 2.0 + 0.5) <= r ? 1 : 0;
    return m;
}

TEST_F(Snr, WindowStatsAgainstNumpy)
{
    const int nx = 9, ny = 8, nz = 4, n = 2;
    const int64_t N = nx * ny * nz;
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> u(-0.5f, 3.0f); // some sums are not positive
    std::vector<float> vols(size_t(N * n));
    for (auto& v : vols)
        v = u(gen);
    Bytes mask(size_t(N), 1);
    for (int64_t i = 0; i < N; i += 5)
        mask[size_t(i)] = 0;
    mask[7] = 255; // not 1: outside for these statistics
    float *s = nullptr, *q = nullptr, *c = nullptr;
    window_stats_3d(vols.data(), mask.data(), nx, ny, nz, n, 3, 4, 3, &s, &q, &c, 1);
    ASSERT_NE(q, nullptr);
    const auto ref = qv::test::runNumpy(
        "nx, ny, nz, n, wx, wy, wz = [int(a) for a in args]\n"
        "v = inp[0].reshape(n, nz, ny, nx)\n"
        "m = inp[1].reshape(nz, ny, nx) == 1\n"
        "S = np.where(m, v.sum(0), 0.0); Q = np.where(m, (v * v).sum(0), 0.0)\n"
        "hx, hy, hz = wx // 2, wy // 2, wz // 2\n"
        "pad = lambda a: np.pad(a, ((hz, hz), (hy, hy), (hx, hx)))\n"
        "PS, PQ = pad(S), pad(Q)\n"
        "s, q, c = S.copy(), Q.copy(), np.where(m, float(n), 0.0)\n"
        "for dz in range(-hz, hz + 1):\n"
        " for dy in range(-hy, hy + 1):\n"
        "  for dx in range(-hx, hx + 1):\n"
        "   if dx == dy == dz == 0: continue\n"
        "   sh = lambda a: a[hz + dz:hz + dz + nz, hy + dy:hy + dy + ny, hx + dx:hx + dx + nx]\n"
        "   ok = m & (sh(PS) > 0)\n"
        "   s += np.where(ok, sh(PS), 0); q += np.where(ok, sh(PQ), 0); c += np.where(ok, n, 0)\n"
        "out = [s, q, c]\n",
        { vols, asFloats(mask) }, { "9", "8", "4", "2", "3", "4", "3" });
    for (int64_t i = 0; i < N; ++i) {
        EXPECT_NEAR(s[i], ref[0][size_t(i)], 1e-4) << i;
        EXPECT_NEAR(q[i], ref[1][size_t(i)], 1e-3) << i;
        EXPECT_EQ(c[i], ref[2][size_t(i)]) << i;
    }
    mem_free(&s, 0);
    mem_free(&q, 0);
    mem_free(&c, 0);
}

TEST_F(Snr, BackgroundMaskAgainstScipyDilation)
{
    struct Case {
        int nx, ny, nz, ex, ey, ez;
    };
    for (const Case k :
        { Case { 20, 16, 1, 2, 2, 9 }, Case { 20, 16, 1, 4, 1, 0 }, Case { 14, 12, 5, 2, 2, 1 },
            Case { 14, 12, 5, 1, 3, 2 }, Case { 20, 16, 1, 0, 0, 0 } }) {
        const Bytes mask = disc(k.nx, k.ny, k.nz, 3.5);
        unsigned char* bg = background_mask(mask.data(), k.nx, k.ny, k.nz, k.ex, k.ey, k.ez);
        // Sweeps 1..m with the full neighbourhood, then single steps along the axes whose
        // counts reach further.
        const auto ref = qv::test::runNumpy(
            "from scipy import ndimage as ndi\n"
            "nx, ny, nz, ex, ey, ez = [int(a) for a in args]\n"
            "d3 = nz > 1\n"
            "if not d3: ez = 0\n"
            "m = inp[0].reshape(nz, ny, nx) > 0\n"
            "if not d3: m = m[0]\n"
            "r = 3 if d3 else 2\n"
            "k = min(ex, ey, ez) if d3 else min(ex, ey)\n"
            "if k > 0: m = ndi.binary_dilation(m, np.ones((3,) * r, bool), k)\n"
            "for e in range(max(k, 0) + 1, max(ex, ey, ez) + 1):\n"
            "    st = np.zeros((3,) * r, bool); c = (1,) * r; st[c] = True\n"
            "    ax = [(ex, r - 1), (ey, r - 2)] + ([(ez, 0)] if d3 else [])\n"
            "    for cnt, a in ax:\n"
            "        if cnt >= e:\n"
            "            for s in (0, 2):\n"
            "                i = list(c); i[a] = s; st[tuple(i)] = True\n"
            "    m = ndi.binary_dilation(m, st)\n"
            "out = [(~m).astype(np.float64)]\n",
            { asFloats(mask) },
            { std::to_string(k.nx), std::to_string(k.ny), std::to_string(k.nz),
                std::to_string(k.ex), std::to_string(k.ey), std::to_string(k.ez) });
        for (size_t i = 0; i < mask.size(); ++i)
            ASSERT_EQ(bg[i], ref[0][i]) << k.nx << "x" << k.ny << "x" << k.nz << " erode " << k.ex
                                        << "," << k.ey << "," << k.ez << " at " << i;
        mem_free(&bg, 0);
    }
}

TEST_F(Snr, ErosionCountsBeyondAByte)
{
    // A 300-sample row grown from its first sample: distances above 254 must not wrap.
    const int nx = 300, ny = 2;
    Bytes mask(size_t(nx * ny), 0);
    mask[0] = 1;
    unsigned char* bg = background_mask(mask.data(), nx, ny, 1, 400, 400, 0);
    EXPECT_EQ(Bytes(bg, bg + nx * ny), Bytes(size_t(nx * ny), 0));
    mem_free(&bg, 0);
    bg = background_mask(mask.data(), nx, ny, 1, 280, 0, 0);
    for (int x = 0; x < nx; ++x) {
        EXPECT_EQ(bg[x], x > 280 ? 1 : 0) << x;
        EXPECT_EQ(bg[nx + x], 1) << x; // y is never grown
    }
    mem_free(&bg, 0);
}

// The phantom: a disc of magnitude 200 in a background of level 10, Gaussian noise of
// standard deviation 4 on every sample and volume.
struct Phantom {
    static constexpr int nx = 48, ny = 40;
    static constexpr float sigma = 4.0f;
    Bytes mask = disc(nx, ny, 1, 12.0);
    std::vector<float> stack;
    Phantom(int volumes, unsigned seed)
    {
        std::mt19937 gen(seed);
        std::normal_distribution<float> noise(0.0f, sigma);
        stack.resize(size_t(nx * ny * volumes));
        for (int v = 0; v < volumes; ++v)
            for (int i = 0; i < nx * ny; ++i)
                stack[size_t(v * nx * ny + i)] = (mask[size_t(i)] ? 200.0f : 10.0f) + noise(gen);
    }
};

TEST_F(Snr, NoiseLevelOfAPhantom)
{
    // Temporal deviation over 8 volumes, and the spatial window deviation of one volume.
    for (const int volumes : { 8, 1 }) {
        const Phantom ph(volumes, 3);
        unsigned char* bg = background_mask(ph.mask.data(), ph.nx, ph.ny, 1, 3, 3, 0);
        const float sd = noise_sd_estimate(ph.stack.data(), bg, ph.nx, ph.ny, 1, volumes, 5, 5, 1);
        EXPECT_NEAR(sd, Phantom::sigma, 0.1 * Phantom::sigma) << volumes << " volumes";
        mem_free(&bg, 0);
    }
    // No background, no volumes: 0.
    const Phantom ph(2, 4);
    const Bytes none(ph.mask.size(), 0);
    EXPECT_EQ(noise_sd_estimate(ph.stack.data(), none.data(), ph.nx, ph.ny, 1, 2, 3, 3, 1), 0.0f);
    EXPECT_EQ(noise_sd_estimate(ph.stack.data(), none.data(), ph.nx, ph.ny, 1, 0, 3, 3, 1), 0.0f);
}

TEST_F(Snr, SnrStepOnAPhantom)
{
    const int volumes = 8;
    const Phantom ph(volumes, 7);
    const int nx = Phantom::nx, ny = Phantom::ny;
    const int64_t N = nx * ny;
    host->inputs["mag"].re = ph.stack;
    inversion_params p;
    p.nx = nx;
    p.ny = ny;
    p.nz = 1;
    p.n_offsets = volumes;
    p.mag_name = "mag";
    p.snr_amp_scale = 10.0f;
    p.snr_win[0] = p.snr_win[1] = 5;
    p.snr_win[2] = 1;
    p.snr_bg_erode[0] = p.snr_bg_erode[1] = 3;
    p.snr_threshold = 6.0f;
    p.snr_mask = 1;
    p.snr_mask_pattern = 2;
    output_target aux, magout, pdout, maskout;
    aux.name = "aux";
    magout.name = "magsnr";
    pdout.name = "pdsnr";
    maskout.name = "snrmask";
    aux.n_steps = magout.n_steps = pdout.n_steps = maskout.n_steps = 1;
    p.snr_aux_out = &aux;
    p.snr_magout = &magout;
    p.snr_pdout = &pdout;
    p.snr_maskout = &maskout;
    // Harmonic amplitude 1.5 on the left half, 0.5 on the right half.
    std::vector<float> harmonic(size_t(2 * N), 0.0f);
    for (int64_t i = 0; i < N; ++i) {
        const float a = (i % nx) < nx / 2 ? 1.5f : 0.5f;
        harmonic[size_t(i)] = a * 0.6f;
        harmonic[size_t(N + i)] = a * 0.8f;
    }
    unsigned char* pattern = snr_step(harmonic.data(), ph.mask.data(), &p);
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(p.snr_weight_mask, nullptr);
    ASSERT_EQ(host->statusCalls.size(), 2u);
    EXPECT_EQ(host->statusCalls[0], "SNR ");
    const float sigma = std::stof(host->statusCalls[1].substr(host->statusCalls[1].find('=') + 1));
    EXPECT_NEAR(sigma, Phantom::sigma, 0.1 * Phantom::sigma);

    // Magnitude SNR = windowed mean magnitude / (1.662 sigma): about 200 / (1.662 sigma).
    const auto* mag = host->output("magsnr");
    const auto* pd = host->output("pdsnr");
    ASSERT_NE(mag, nullptr);
    ASSERT_NE(pd, nullptr);
    const int centre = (ny / 2) * nx + nx / 2 - 4;
    const double expected = 200.0 / (1.662 * sigma);
    EXPECT_NEAR(mag->at(0, centre), expected, 0.01 * expected);
    // Phase-difference SNR = amplitude / scale / (asin(1 / SNR) / sqrt 2) where the window
    // amplitude is uniform; 0 outside the mask.
    for (const int i : { centre, centre + 8 }) {
        const double amp = (i % nx) < nx / 2 ? 1.5 : 0.5;
        const double want = amp / 10.0 / (std::asin(1.0 / mag->at(0, i)) / std::sqrt(2.0));
        EXPECT_NEAR(pd->at(0, i), want, 1e-4 * want) << i;
    }
    EXPECT_EQ(pd->at(0, 0), 0.0f);
    EXPECT_EQ(host->output("aux")->at(1, centre), pd->at(0, centre));
    EXPECT_EQ(host->output("aux")->at(0, centre), mag->at(0, centre));
    // The masks: 1 where the phase-difference SNR reaches 6 (the left half of the disc),
    // the weight mask 0 below it, the pattern a 2 x 2 checkerboard there.
    for (int64_t i = 0; i < N; ++i) {
        const bool in = ph.mask[size_t(i)] != 0;
        const bool high = in && pd->at(0, i) >= 6.0f;
        EXPECT_EQ(p.snr_weight_mask[i], high ? 1 : 0) << i;
        const int x = int(i % nx), y = int(i / nx);
        EXPECT_EQ(pattern[i], !in ? 0 : (high ? 1 : (x / 2 + y / 2) % 2)) << i;
        EXPECT_EQ(host->output("snrmask")->bytes[size_t(i)], pattern[i]);
    }
    mem_free(&pattern, 0);
    mem_free(&p.snr_weight_mask, 0);
    EXPECT_EQ(p.snr_weight_mask, nullptr);
}

TEST_F(Snr, StepMessages)
{
    const Phantom ph(2, 9);
    host->inputs["mag"].re = ph.stack;
    inversion_params p;
    p.nx = Phantom::nx;
    p.ny = Phantom::ny;
    p.nz = 1;
    p.n_offsets = 2;
    p.mag_name = "mag";
    p.snr_win[0] = p.snr_win[1] = 3;
    p.snr_mask = 1;
    std::vector<float> harmonic(size_t(2 * p.nx * p.ny), 1.0f);
    // No amplitude scale for an unknown data kind: two history lines, no SNR.
    EXPECT_EQ(snr_step(harmonic.data(), ph.mask.data(), &p), nullptr);
    EXPECT_EQ(host->historyLog(),
        "SNR processing error:\n\r\nUser must supply snr_amp_scale factor for this data.\n\r\n");
    EXPECT_TRUE(host->statusCalls.empty());
    // Data kind 8 has its own scale; a given deviation skips the background.
    p.data_kind = 8;
    p.snr_bg_sd = 2.0f;
    unsigned char* m = snr_step(harmonic.data(), ph.mask.data(), &p);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(host->statusCalls, (Strings { "SNR ", "(bg std.dev. 2.000) " }));
    mem_free(&m, 0);
    mem_free(&p.snr_weight_mask, 0);
    // Nothing to estimate from (a constant background): no magnitude SNR.
    host->history.clear();
    host->statusCalls.clear();
    p.snr_bg_sd = 0.0f;
    host->inputs["mag"].re.assign(ph.stack.size(), 7.0f);
    EXPECT_EQ(snr_step(harmonic.data(), ph.mask.data(), &p), nullptr);
    EXPECT_EQ(host->historyLog(), ": Unable to create Magnitude SNR image. \r\n");
    EXPECT_EQ(host->statusCalls, (Strings { "SNR ", "(bg std.dev. = 0.000) " }));
    EXPECT_EQ(p.snr_weight_mask, nullptr);
}

TEST_F(Snr, PatternMaskAndPhaseNoise)
{
    const int nx = 5, ny = 4, nz = 3;
    const int64_t N = nx * ny * nz;
    std::vector<float> snr(size_t(N), 1.0f);
    snr[9] = 7.0f;
    snr[10] = std::numeric_limits<float>::quiet_NaN();
    Bytes mask(size_t(N), 1);
    mask[1] = 0;
    mask[9] = 0;
    unsigned char* m = snr_pattern_mask(snr.data(), mask.data(), nx, ny, nz, 5.0f, 2);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int64_t i = (z * ny + y) * nx + x;
                const int want = !mask[size_t(i)] ? 0 : (i == 10 ? 1 : (x / 2 + y / 2 + z / 2) % 2);
                EXPECT_EQ(m[i], want) << x << "," << y << "," << z;
            }
    mem_free(&m, 0);
    m = snr_pattern_mask(snr.data(), nullptr, nx, ny, nz, 5.0f, 0);
    EXPECT_EQ(m[9], 1);
    EXPECT_EQ(m[10], 1);
    EXPECT_EQ(m[0], 0);
    mem_free(&m, 0);

    // Magnitude SNR below 1: no phase noise, a phase-difference SNR of 0; a mask byte
    // of 255 counts as outside.
    const std::vector<float> magSnr { 0.5f, 2.0f, 2.0f, 4.0f };
    const std::vector<float> amp { 1.0f, 1.0f, 1.0f, 1.0f };
    const Bytes m4 { 1, 1, 255, 1 };
    float* pd = pd_snr(magSnr.data(), amp.data(), 2.0f, m4.data(), 4, 1, 1, 1, 1, 1);
    ASSERT_NE(pd, nullptr);
    EXPECT_EQ(pd[0], 0.0f);
    EXPECT_NEAR(pd[1], 0.5 / (std::asin(0.5) / std::sqrt(2.0)), 1e-5);
    EXPECT_EQ(pd[2], 0.0f);
    mem_free(&pd, 0);
    EXPECT_EQ(pd_snr(magSnr.data(), amp.data(), 0.0f, m4.data(), 4, 1, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(pd_snr(magSnr.data(), amp.data(), 1.0f, nullptr, 4, 1, 1, 1, 1, 1), nullptr);
}

} // namespace
