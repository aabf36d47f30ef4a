// Window filters: separable zero-padded taps against explicit NumPy correlations, masked
// mean and median against a NumPy transcription of the window rule and
// scipy.ndimage.median_filter, the selection, and padding and cropping.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/window_filters.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::test::randomValues;

class WindowFilters : public ::testing::Test {
protected:
    ~WindowFilters() override { EXPECT_EQ(qv::mem_table_count(), 0); }
    qv::test::MemoryHostScope host;
};

std::vector<float> row(std::vector<float> in, std::vector<float> taps, float scale = 1.0f)
{
    std::vector<float> out(in.size());
    filter3d_zeropad(in.data(), out.data(), int(in.size()), 1, 1, taps.data(), int(taps.size()),
        scale, nullptr, 0, 0, nullptr, 0, 0, 0);
    return out;
}

TEST_F(WindowFilters, RowCases)
{
    using V = std::vector<float>;
    EXPECT_EQ(row({ 1, 2, 3, 4 }, { 1, 1, 1 }), (V { 3, 6, 9, 7 }));
    EXPECT_EQ(row({ 1, 2, 3, 4 }, { 1, -2, 1 }), (V { 0, 0, 0, -5 }));
    EXPECT_EQ(row({ 1, 2, 3, 4 }, { 0, 1, 0 }, 0.5f), (V { 0.5f, 1, 1.5f, 2 }));
    EXPECT_EQ(row({ 1, 2, 3, 4 }, { 0, 0, 1, 0, 0 }), (V { 1, 2, 3, 4 }));
    EXPECT_EQ(row({ 1, 2, 3, 4, 5, 6 }, { 1, 1, 1, 1 }), (V { 3, 6, 10, 14, 18, 15 }));
    EXPECT_EQ(row({ 1, 2 }, { 1, 1, 1, 1, 1 }), (V { 3, 3 }));
    EXPECT_EQ(row({ 5 }, { 1, -2, 1 }), (V { -10 }));
    // Lines of no samples: nothing is read or written.
    second_diff_x(nullptr, nullptr, 0, 3, 2);
    correlate_x_zeropad(nullptr, nullptr, 0, 3, 2, nullptr, 3);
    // No input: a note and no result; no output: a new block for the caller.
    EXPECT_EQ(
        filter3d_zeropad(nullptr, nullptr, 4, 1, 1, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0),
        nullptr);
    const float in[3] = { 1, 2, 3 };
    const float taps[3] = { 1, 1, 1 };
    float* out
        = filter3d_zeropad(in, nullptr, 3, 1, 1, taps, 3, 0, nullptr, 0, 0, nullptr, 0, 0, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[1], 6.0f);
    mem_free(&out, 0);
}

using TapSets = std::vector<std::vector<float>>;

// NumPy's zero-padded correlations of an nx x ny x nz volume with each tap set along x, y
// and z in turn, then the arrays that `more` appends (it sees v, corr and t, the tap sets).
std::vector<std::vector<double>> numpyCorrelations(const std::vector<float>& vol, int nx, int ny,
    int nz, const TapSets& tapSets, const std::string& more)
{
    std::vector<std::vector<float>> inputs { vol };
    inputs.insert(inputs.end(), tapSets.begin(), tapSets.end());
    return qv::test::runNumpy(
        "v = inp[0].astype(np.float64).reshape(int(args[0]), int(args[1]), int(args[2]))\n"
        "def corr(a, taps, axis):\n"
        "    taps = np.asarray(taps, np.float64); n = len(taps); h = n // 2\n"
        "    a = np.moveaxis(a, axis, -1); L = a.shape[-1]\n"
        "    p = np.pad(a, [(0, 0)] * (a.ndim - 1) + [(h, n)])\n"
        "    o = sum(taps[t] * p[..., t:t + L] for t in range(n))\n"
        "    return np.moveaxis(o, -1, axis)\n"
        "for taps in inp[1:]:\n"
        "    for axis in (2, 1, 0):\n"
        "        out.append(corr(v, taps, axis))\n"
        "t = inp[1:]\n"
            + more,
        inputs, { std::to_string(nz), std::to_string(ny), std::to_string(nx) });
}

// Each tap set along each axis alone, from a distinct buffer and in place, against the
// first 3 * tapSets.size() rows of numpyCorrelations.
void expectEachAxis(const std::vector<float>& vol, int nx, int ny, int nz, const TapSets& tapSets,
    const std::vector<std::vector<double>>& ref, double tolerance)
{
    const int64_t n = int64_t(nx) * ny * nz;
    size_t r = 0;
    for (const auto& taps : tapSets)
        for (int axis = 0; axis < 3; ++axis, ++r) {
            SCOPED_TRACE(testing::Message() << "taps " << taps.size() << " axis " << axis);
            const float* t[3] = { nullptr, nullptr, nullptr };
            t[axis] = taps.data();
            const int c = int(taps.size());
            std::vector<float> out(static_cast<size_t>(n), 99.0f);
            filter3d_zeropad(
                vol.data(), out.data(), nx, ny, nz, t[0], c, 1, t[1], c, 1, t[2], c, 1, 0);
            for (int64_t i = 0; i < n; ++i)
                ASSERT_NEAR(out[size_t(i)], ref[r][size_t(i)], tolerance) << i;
            // In place gives the same.
            std::vector<float> inPlace = vol;
            filter3d_zeropad(
                inPlace.data(), inPlace.data(), nx, ny, nz, t[0], c, 0, t[1], c, 0, t[2], c, 0, 0);
            EXPECT_EQ(inPlace, out);
        }
}

TEST_F(WindowFilters, SeparableTapsAgainstNumpy)
{
    const int nx = 9, ny = 7, nz = 5;
    const int64_t n = nx * ny * nz;
    const auto vol = randomValues(size_t(n), 11);
    const TapSets tapSets { { 0.25f, 0.5f, 0.25f }, { 1, 1, 1, 1 }, { 1, -2, 1 },
        { 0, 0.3f, -0.7f, 0.2f, 0 }, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f },
        { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } };
    // Each tap set along each axis alone, then all three axes chained with scales.
    const auto ref = numpyCorrelations(vol, nx, ny, nz, tapSets,
        "out.append(corr(corr(corr(v, t[0], 2) * 0.5, t[3], 1) * 2.0, t[4], 0) * 3.0)\n"
        "out.append(v + corr(v, t[2], 2) + corr(v, t[2], 1) + corr(v, t[2], 0) * 0.25)\n");
    ASSERT_NO_FATAL_FAILURE(expectEachAxis(vol, nx, ny, nz, tapSets, ref, 2e-6));
    const size_t r = 3 * tapSets.size();
    // Chained axes with scales.
    std::vector<float> out(static_cast<size_t>(n));
    filter3d_zeropad(vol.data(), out.data(), nx, ny, nz, tapSets[0].data(), 3, 0.5f,
        tapSets[3].data(), 5, 2.0f, tapSets[4].data(), 6, 3.0f, 0);
    for (int64_t i = 0; i < n; ++i)
        ASSERT_NEAR(out[size_t(i)], ref[r][size_t(i)], 1e-5) << i;
    // A Laplacian by successive calls with the accumulate flag, in place.
    std::vector<float> lap = vol;
    const float* d2 = tapSets[2].data();
    filter3d_zeropad(lap.data(), lap.data(), nx, ny, nz, d2, 3, 1, nullptr, 0, 0, nullptr, 0, 0, 1);
    filter3d_zeropad(vol.data(), lap.data(), nx, ny, nz, nullptr, 0, 0, d2, 3, 1, nullptr, 0, 0, 1);
    filter3d_zeropad(
        vol.data(), lap.data(), nx, ny, nz, nullptr, 0, 0, nullptr, 0, 0, d2, 3, 0.25f, 1);
    for (int64_t i = 0; i < n; ++i)
        ASSERT_NEAR(lap[size_t(i)], ref[r + 1][size_t(i)], 2e-6) << i;
}

TEST_F(WindowFilters, LongAxesAgainstNumpy)
{
    // Axes longer than the windows, so that most outputs see every tap: a weighted and a box
    // set of common lengths and a set longer than any with its own unrolled loop; then all
    // three axes chained in place and from a distinct input.
    const int nx = 37, ny = 29, nz = 23;
    const int64_t n = int64_t(nx) * ny * nz;
    const auto vol = randomValues(size_t(n), 21);
    const TapSets tapSets { randomValues(7, 22), std::vector<float>(8, 1.0f),
        randomValues(19, 23) };
    const auto ref = numpyCorrelations(vol, nx, ny, nz, tapSets,
        "out.append(corr(corr(corr(v, t[0], 2), t[2], 1) * 0.5, t[1], 0))\n");
    ASSERT_NO_FATAL_FAILURE(expectEachAxis(vol, nx, ny, nz, tapSets, ref, 1e-5));
    const size_t r = 3 * tapSets.size();
    std::vector<float> chained(static_cast<size_t>(n)), inPlace = vol;
    filter3d_zeropad(vol.data(), chained.data(), nx, ny, nz, tapSets[0].data(), 7, 1,
        tapSets[2].data(), 19, 0.5f, tapSets[1].data(), 8, 1, 0);
    filter3d_zeropad(inPlace.data(), inPlace.data(), nx, ny, nz, tapSets[0].data(), 7, 1,
        tapSets[2].data(), 19, 0.5f, tapSets[1].data(), 8, 1, 0);
    for (int64_t i = 0; i < n; ++i)
        ASSERT_NEAR(chained[size_t(i)], ref[r][size_t(i)], 1e-4) << i;
    EXPECT_EQ(inPlace, chained);
}

TEST_F(WindowFilters, ZAxisBlocksOfEveryWidth)
{
    // A long z axis under a narrow row: every interior voxel is the tap sum along z.
    const int nx = 5, ny = 3, nz = 40;
    const auto vol = randomValues(size_t(nx * ny * nz), 5);
    const float taps[3] = { 0.2f, 0.5f, 0.3f };
    std::vector<float> a(vol.size());
    filter3d_zeropad(vol.data(), a.data(), nx, ny, nz, nullptr, 0, 0, nullptr, 0, 0, taps, 3, 0, 0);
    const int64_t plane = nx * ny;
    for (int64_t z = 1; z < nz - 1; ++z)
        for (int64_t i = 0; i < plane; ++i)
            ASSERT_NEAR(a[size_t(plane * z + i)],
                0.2f * vol[size_t(plane * (z - 1) + i)] + 0.5f * vol[size_t(plane * z + i)]
                    + 0.3f * vol[size_t(plane * (z + 1) + i)],
                1e-6f)
                << z << "," << i;
}

TEST_F(WindowFilters, MaskedWindowsAgainstNumpy)
{
    const int nx = 8, ny = 7, nz = 4;
    const int64_t n = nx * ny * nz;
    auto vol = randomValues(size_t(n), 21);
    std::vector<unsigned char> mask(static_cast<size_t>(n));
    std::mt19937 gen(4);
    for (auto& m : mask)
        m = gen() % 4 == 0 ? 0 : (gen() % 2 ? 1 : 255); // any non-zero byte is inside
    std::vector<float> maskF(mask.begin(), mask.end());
    struct Window {
        int wx, wy, wz;
    };
    const Window windows[] = { { 3, 3, 1 }, { 4, 4, 1 }, { 3, 5, 3 }, { 1, 3, 2 } };
    std::vector<std::string> args;
    for (const auto& w : windows)
        args.push_back(
            std::to_string(w.wx) + "," + std::to_string(w.wy) + "," + std::to_string(w.wz));
    const auto ref = qv::test::runNumpy(
        "from scipy.ndimage import median_filter\n"
        "v = inp[0].astype(np.float64).reshape(4, 7, 8); m = inp[1].reshape(4, 7, 8) != 0\n"
        "def win(v, m, hx, hy, hz, fn):\n"
        "    o = v.copy()\n"
        "    for z in range(4):\n"
        "        for y in range(7):\n"
        "            for x in range(8):\n"
        "                sl = (slice(max(z - hz, 0), z + hz + 1), slice(max(y - hy, 0), y + hy + "
        "1),\n"
        "                      slice(max(x - hx, 0), x + hx + 1))\n"
        "                sel = v[sl][m[sl]] if (m is not None and m[z, y, x]) else v[sl].ravel()\n"
        "                if len(sel) >= 3: o[z, y, x] = fn(sel)\n"
        "    return o\n"
        "lowmed = lambda s: np.sort(s)[(len(s) - 1) // 2]\n"
        "for a in args:\n"
        "    wx, wy, wz = map(int, a.split(','))\n"
        "    hx, hy, hz = wx // 2, wy // 2, wz // 2\n"
        "    out += [win(v, m, hx, hy, hz, np.mean), win(v, m, hx, hy, hz, lowmed),\n"
        "            win(v, None, hx, hy, hz, np.mean),\n"
        "            median_filter(v, size=(2 * hz + 1, 2 * hy + 1, 2 * hx + 1), "
        "mode='constant')]\n",
        { vol, maskF }, args);
    for (size_t k = 0; k < std::size(windows); ++k) {
        const auto& w = windows[k];
        SCOPED_TRACE(args[k]);
        std::vector<float> mean(static_cast<size_t>(n)), median(static_cast<size_t>(n)),
            plain(static_cast<size_t>(n)), plainMedian(static_cast<size_t>(n));
        masked_mean_filter(vol.data(), mask.data(), mean.data(), nx, ny, nz, w.wx, w.wy, w.wz, 3);
        masked_median_filter(
            vol.data(), mask.data(), median.data(), nx, ny, nz, w.wx, w.wy, w.wz, 3);
        masked_mean_filter(vol.data(), nullptr, plain.data(), nx, ny, nz, w.wx, w.wy, w.wz, 3);
        masked_median_filter(
            vol.data(), nullptr, plainMedian.data(), nx, ny, nz, w.wx, w.wy, w.wz, 3);
        const int hx = w.wx / 2, hy = w.wy / 2, hz = w.wz / 2;
        for (int64_t i = 0; i < n; ++i) {
            ASSERT_NEAR(mean[size_t(i)], ref[4 * k][size_t(i)], 2e-6) << i;
            ASSERT_EQ(median[size_t(i)], float(ref[4 * k + 1][size_t(i)])) << i;
            ASSERT_NEAR(plain[size_t(i)], ref[4 * k + 2][size_t(i)], 2e-6) << i;
            // Away from the border the window is whole: scipy's median filter agrees.
            const int64_t x = i % nx, y = (i / nx) % ny, z = i / (nx * ny);
            if (x >= hx && x < nx - hx && y >= hy && y < ny - hy && z >= hz && z < nz - hz) {
                ASSERT_EQ(plainMedian[size_t(i)], float(ref[4 * k + 3][size_t(i)])) << i;
            }
        }
    }
}

TEST_F(WindowFilters, WindowRules)
{
    // A 3 x 1 window where only the centre is inside: count 1 < 3, the value stays.
    const float rowv[3] = { 1, 5, 9 };
    const unsigned char m[3] = { 0, 1, 0 };
    float out[3];
    masked_mean_filter(rowv, m, out, 3, 1, 1, 3, 1, 1, 3);
    EXPECT_EQ(out[1], 5.0f);
    // Outside the mask the window takes every in-image sample.
    EXPECT_EQ(out[0], 1.0f); // count 2 < 3
    // Corner of a 3 x 3 mean, all inside: the 4 in-image samples.
    std::vector<float> img { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    std::vector<float> mean(9);
    masked_mean_filter(img.data(), nullptr, mean.data(), 3, 3, 1, 3, 3, 1, 3);
    EXPECT_FLOAT_EQ(mean[0], (1 + 2 + 4 + 5) / 4.0f);
    // Even sizes act as the next odd one: res (4, 4, 1) is a 5 x 5 window.
    std::vector<float> big(49);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = float(i);
    filter_params f;
    f.type = 0;
    f.res[0] = f.res[1] = 4;
    std::vector<float> a = big, b = big;
    window_filter_2d(a.data(), nullptr, 7, 7, 1, &f);
    f.res[0] = f.res[1] = 5;
    window_filter_2d(b.data(), nullptr, 7, 7, 1, &f);
    EXPECT_EQ(a, b);
    EXPECT_FLOAT_EQ(a[24], 24.0f);
    // Median over two images in one call; other types leave the images alone.
    std::vector<float> two { 0, 0, 9, 0, 0, 1, 1, 7, 1, 1 };
    f.type = 1;
    f.res[0] = 3;
    f.res[1] = 1;
    window_filter_2d(two.data(), nullptr, 5, 1, 2, &f);
    EXPECT_EQ(two, (std::vector<float> { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 }));
    f.type = 5;
    window_filter_2d(two.data(), nullptr, 5, 1, 2, &f);
    EXPECT_EQ(two, (std::vector<float> { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 }));
    std::vector<float> vol(27, 1.0f);
    vol[13] = 50.0f;
    f.type = 1;
    f.res[0] = f.res[1] = f.res[2] = 3;
    window_filter_3d(vol.data(), nullptr, 3, 3, 3, 1, &f);
    EXPECT_EQ(vol[13], 1.0f);
}

TEST_F(WindowFilters, MedianSelectAgainstNumpy)
{
    std::vector<float> four { 3, 1, 2, 4 };
    EXPECT_EQ(median_select(four.data(), 4), 2.0f);
    float one = 7.0f;
    EXPECT_EQ(median_select(&one, 1), 7.0f);
    std::mt19937 gen(8);
    std::vector<std::vector<float>> sets;
    for (int n = 1; n <= 60; ++n) {
        std::vector<float> v(static_cast<size_t>(n));
        for (auto& x : v)
            x = float(gen() % 10); // many ties
        sets.push_back(v);
    }
    sets.push_back(std::vector<float>(33, 2.0f));
    std::vector<float> sorted(40);
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = float(i);
    sets.push_back(sorted);
    sets.push_back(std::vector<float>(sorted.rbegin(), sorted.rend()));
    const auto ref = qv::test::runNumpy(
        "out = [[np.partition(x, (len(x) - 1) // 2)[(len(x) - 1) // 2] for x in inp]]", sets);
    for (size_t i = 0; i < sets.size(); ++i) {
        auto v = sets[i];
        EXPECT_EQ(median_select(v.data(), int64_t(v.size())), float(ref[0][i])) << i;
    }
}

// A NaN has no rank: the median is that of the other values, wherever the NaNs sit and
// however many there are; with nothing but NaN it is NaN.
TEST_F(WindowFilters, MedianSelectLeavesNanOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 gen(21);
    std::vector<std::vector<float>> sets;
    for (int n = 2; n <= 41; ++n)
        for (int nans : { 1, 2, n / 2 }) {
            std::vector<float> v(static_cast<size_t>(n));
            for (auto& x : v)
                x = float(gen() % 13) - 6.0f;
            // The first set of each size has its NaN first, the next last, then anywhere.
            for (int k = 0; k < nans && k < n - 1; ++k) {
                const size_t at = nans == 1 ? 0
                    : nans == 2 && k == 0   ? size_t(n - 1)
                                            : gen() % size_t(n);
                v[at] = nan;
            }
            sets.push_back(v);
        }
    const auto ref = qv::test::runNumpy("def lower(x):\n"
                                        "    y = np.sort(x[~np.isnan(x)])\n"
                                        "    return y[(len(y) - 1) // 2]\n"
                                        "out = [[lower(x) for x in inp]]",
        sets);
    for (size_t i = 0; i < sets.size(); ++i) {
        auto v = sets[i];
        EXPECT_EQ(median_select(v.data(), int64_t(v.size())), float(ref[0][i])) << i;
    }
    std::vector<float> all(5, nan);
    EXPECT_TRUE(std::isnan(median_select(all.data(), 5)));
}

TEST_F(WindowFilters, PaddingAndCropping)
{
    const int nx = 3, ny = 2, nz = 2;
    std::vector<float> vol(12);
    for (size_t i = 0; i < vol.size(); ++i)
        vol[i] = float(i + 1);
    float* padded = pad_image_3d(vol.data(), nx, ny, nz, 1, 2, 1, 0);
    const int Nx = 5, Ny = 6, Nz = 4;
    int zeros = 0;
    for (int64_t i = 0; i < Nx * Ny * Nz; ++i)
        zeros += padded[i] == 0.0f;
    EXPECT_EQ(zeros, Nx * Ny * Nz - 12);
    EXPECT_EQ(padded[(1 * Ny + 2) * Nx + 1], 1.0f);
    EXPECT_EQ(padded[(2 * Ny + 3) * Nx + 3], 12.0f);
    float* back = crop_volume_3d(padded, nx, ny, nz, 1, 2, 1);
    EXPECT_EQ(std::vector<float>(back, back + 12), vol);
    // The fill word is stored as raw bits.
    const uint32_t bits = 0x3f800000; // 1.0f
    float* ones = pad_image_3d(nullptr, 1, 1, 1, 1, 1, 1, bits);
    EXPECT_EQ(ones[0], 1.0f);
    EXPECT_EQ(ones[13], 0.0f); // interior without a source
    unsigned char* m = pad_mask_3d(nullptr, 2, 2, 1, 1, 1, 0, 2);
    const unsigned char want[16] = { 2, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 2, 2, 2 };
    EXPECT_EQ(std::memcmp(m, want, 16), 0);
    unsigned char* inner = crop_mask_3d(m, 2, 2, 1, 1, 1, 0);
    EXPECT_EQ(inner[0] + inner[1] + inner[2] + inner[3], 4);
    std::vector<uint32_t> words(3 * 3 * 3, 7);
    fill_border_3d(words.data(), 3, 3, 3, 1, 1, 1, 0);
    EXPECT_EQ(std::count(words.begin(), words.end(), 7u), 1);
    EXPECT_EQ(words[13], 7u);
    for (float** p : { &padded, &back, &ones })
        mem_free(p, 0);
    mem_free(&m, 0);
    mem_free(&inner, 0);
}

} // namespace
