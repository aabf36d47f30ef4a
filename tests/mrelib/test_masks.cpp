// Masks: the threshold, the 9 x 9 majority smoothing against a uniform_filter majority,
// region limiting against scipy.ndimage.label and binary_fill_holes, the masked box mean
// against a NumPy transcription, local DC removal, the "mean*2 filter" and the wedge.

#include "mrelib/alloc.h"
#include "mrelib/masks.h"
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

class Masks : public ::testing::Test {
protected:
    ~Masks() override { EXPECT_EQ(qv::mem_table_count(), 0); }
    qv::test::MemoryHostScope host;
};

// Random blobs: thresholded sums of a few random discs, so that regions and holes of
// many sizes occur.
Bytes blobs(int nx, int ny, int nz, unsigned seed, double fill)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Bytes m(size_t(nx) * ny * nz);
    for (auto& b : m)
        b = u(gen) < fill ? 1 : 0;
    return m;
}

using qv::test::asFloats;

Bytes asBytes(const std::vector<double>& v)
{
    Bytes b(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        b[i] = static_cast<unsigned char>(v[i]);
    return b;
}

TEST_F(Masks, ThresholdKeepsEqualValuesAndDropsNan)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> mag { 39.9f, 40.0f, 41.0f, nan, -1.0f, 1e9f };
    Bytes mask(mag.size(), 7);
    threshold_mask(mag.data(), mask.data(), 3, 2, 1, 40, 0);
    EXPECT_EQ(mask, (Bytes { 0, 1, 1, 0, 0, 1 }));
}

TEST_F(Masks, SmoothingIsAWindowMajority)
{
    // Slices of several sizes, random masks of different densities, against a 9 x 9
    // uniform_filter majority with the four outer rows and columns cleared.
    struct Case {
        int nx, ny;
        double fill;
    };
    for (const Case c : { Case { 23, 17, 0.5 }, Case { 9, 9, 0.6 }, Case { 40, 12, 0.45 },
             Case { 10, 31, 0.55 } }) {
        Bytes m = blobs(c.nx, c.ny, 1, unsigned(c.nx * 100 + c.ny), c.fill);
        const auto ref = qv::test::runNumpy(
            "from scipy import ndimage as ndi\n"
            "nx, ny = int(args[0]), int(args[1])\n"
            "m = inp[0].reshape(ny, nx).astype(np.float64)\n"
            "s = np.rint(ndi.uniform_filter(m, size=9, mode='constant') * 81)\n"
            "r = (s > 40).astype(np.float64)\n"
            "r[:4, :] = 0; r[-4:, :] = 0; r[:, :4] = 0; r[:, -4:] = 0\n"
            "out = [r]\n",
            { asFloats(m) }, { std::to_string(c.nx), std::to_string(c.ny) });
        smooth_mask_slice(m.data(), c.nx, c.ny);
        EXPECT_EQ(m, asBytes(ref[0])) << c.nx << " x " << c.ny;
    }
}

TEST_F(Masks, SmoothingFillsPinholesAndDropsSpecks)
{
    const int n = 20;
    Bytes m(n * n, 0);
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x)
            m[y * n + x] = 1;
    m[10 * n + 10] = 0; // a pinhole
    Bytes speck(n * n, 0);
    speck[10 * n + 10] = 1;
    smooth_mask_slice(m.data(), n, n);
    smooth_mask_slice(speck.data(), n, n);
    EXPECT_EQ(m[10 * n + 10], 1);
    EXPECT_EQ(speck, Bytes(n * n, 0));
    for (int i = 0; i < n; ++i)
        for (int f : { 0, 3, n - 4, n - 1 }) {
            EXPECT_EQ(m[f * n + i], 0);
            EXPECT_EQ(m[i * n + f], 0);
        }
}

TEST_F(Masks, SmoothingSmallSlicesStaysInside)
{
    // Slices narrower or shorter than the window: all samples lie in the cleared frame.
    // Each slice sits in a guarded buffer (the sanitizer build also watches the heap).
    for (auto [nx, ny] : { std::pair { 8, 20 }, std::pair { 20, 8 }, std::pair { 1, 1 },
             std::pair { 5, 5 }, std::pair { 8, 8 } }) {
        Bytes buf(size_t(nx) * ny + 32, 1);
        smooth_mask_slice(buf.data() + 16, nx, ny);
        for (size_t i = 0; i < buf.size(); ++i) {
            const bool slice = i >= 16 && i < 16 + size_t(nx) * ny;
            EXPECT_EQ(buf[i], slice ? 0 : 1) << nx << " x " << ny << " at " << i;
        }
    }
    // The threshold with smoothing on a small volume.
    std::vector<float> mag(4 * 3 * 2, 100.0f);
    Bytes mask(mag.size(), 9);
    threshold_mask(mag.data(), mask.data(), 4, 3, 2, 40, 1);
    EXPECT_EQ(mask, Bytes(mag.size(), 0));
}

// scipy reference of limit_mask_regions: ndimage.label with 4 neighbours per slice or 6 in
// 3-D; the voids of the per-slice case with nvoids = 0 through binary_fill_holes.
const char* kRegionsOracle = R"PY(
from scipy import ndimage as ndi
nx, ny, nz, nreg, nvoid, per = [int(a) for a in args]
m = inp[0].reshape(nz, ny, nx) > 0
tie = 0
def largest(lab, n, k):
    global tie
    sizes = np.bincount(lab.ravel(), minlength=n + 1)[1:]
    order = np.argsort(-sizes, kind='stable')
    if 0 < k < n and sizes[order[k - 1]] == sizes[order[k]]:
        tie = 1
    return np.isin(lab, order[:k] + 1)
def regions(b, st):
    lab, n = ndi.label(b, st)
    return largest(lab, n, nreg)
def voids(b, st, frames):
    if nvoid == 0 and b.ndim == 2:
        return ndi.binary_fill_holes(b)
    lab, n = ndi.label(~b, st)
    outside = set(np.unique(np.concatenate([f(lab).ravel() for f in frames])))
    keep = lab.copy()
    for l in outside:
        keep[keep == l] = 0
    r = b | (keep > 0)
    if nvoid > 0:
        ids = np.unique(keep[keep > 0])
        relab = np.zeros_like(keep)
        for i, l in enumerate(ids):
            relab[keep == l] = i + 1
        r &= ~largest(relab, len(ids), nvoid)
    return r
if per or nz == 1:
    st = ndi.generate_binary_structure(2, 1)
    fr = [lambda l: l[0, :], lambda l: l[-1, :], lambda l: l[:, 0], lambda l: l[:, -1]]
    for z in range(nz):
        s = m[z]
        if nreg > 0: s = regions(s, st)
        if nvoid >= 0: s = voids(s, st, fr)
        m[z] = s
else:
    st = ndi.generate_binary_structure(3, 1)
    d = 1 if nz > 2 else 0
    zs = range(d, nz - d)
    fr = [lambda l, z=z: l[z, 0, :] for z in zs] + [lambda l, z=z: l[z, -1, :] for z in zs] + \
         [lambda l, z=z: l[z, :, 0] for z in zs] + [lambda l, z=z: l[z, :, -1] for z in zs]
    if nreg > 0: m = regions(m, st)
    if nvoid >= 0: m = voids(m, st, fr)
out = [m.astype(np.float64), np.array([tie], dtype=np.float64)]
)PY";

TEST_F(Masks, LimitRegionsAgainstScipy)
{
    struct Case {
        int nx, ny, nz, nregions, nvoids, per_slice;
        double fill;
    };
    const Case cases[] = {
        { 31, 27, 1, 2, -1, 0, 0.45 }, // regions only
        { 31, 27, 1, 0, 0, 0, 0.62 }, // every void filled
        { 33, 29, 1, 0, 2, 0, 0.62 }, // the two largest voids stay open
        { 30, 26, 1, 3, 1, 0, 0.55 }, // both steps
        { 19, 17, 3, 1, 0, 1, 0.6 }, // slice by slice in 3-D data
        { 15, 13, 5, 2, 0, 0, 0.45 }, // 6-connected
        { 15, 13, 4, 0, 1, 0, 0.6 },
        { 12, 11, 2, 1, 0, 0, 0.6 }, // two slices: every in-plane frame counts
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x"
            + std::to_string(c.nz) + " r" + std::to_string(c.nregions) + " v"
            + std::to_string(c.nvoids) + " s" + std::to_string(c.per_slice);
        Bytes m = blobs(c.nx, c.ny, c.nz, unsigned(c.nx * 7 + c.nz * 3 + c.nvoids + 5), c.fill);
        const auto ref = qv::test::runNumpy(kRegionsOracle, { asFloats(m) },
            { std::to_string(c.nx), std::to_string(c.ny), std::to_string(c.nz),
                std::to_string(c.nregions), std::to_string(c.nvoids),
                std::to_string(c.per_slice) });
        ASSERT_EQ(ref[1][0], 0.0) << label << ": equal sizes at the cut; pick another seed";
        limit_mask_regions(m.data(), c.nx, c.ny, c.nz, c.nregions, c.nvoids, c.per_slice);
        EXPECT_EQ(m, asBytes(ref[0])) << label;
    }
}

TEST_F(Masks, VoidsReachingOnlyTheEndSlices)
{
    // Every slice is set but for a 4 x 4 hole; in the first slice a channel joins the hole
    // to the slice's frame. The background column counts as a void for nz = 3 (the first
    // slice's frame does not count) and as outside for nz = 2.
    const int nx = 8, ny = 8;
    auto build = [&](int nz, bool channel) {
        Bytes m(size_t(nx) * ny * nz, 1);
        for (int z = 0; z < nz; ++z)
            for (int y = 2; y < 6; ++y)
                for (int x = 2; x < 6; ++x)
                    m[size_t((z * ny + y) * nx + x)] = 0;
        if (channel)
            for (int x = 0; x < 2; ++x)
                m[size_t(3 * nx + x)] = 0;
        return m;
    };
    Bytes three = build(3, true);
    limit_mask_regions(three.data(), nx, ny, 3, 0, 0, 0);
    EXPECT_EQ(three, Bytes(three.size(), 1));
    const Bytes twoBefore = build(2, true);
    Bytes two = twoBefore;
    limit_mask_regions(two.data(), nx, ny, 2, 0, 0, 0);
    EXPECT_EQ(two, twoBefore);
    // Without the channel the column reaches only the top and bottom faces: a void.
    Bytes closed = build(2, false);
    limit_mask_regions(closed.data(), nx, ny, 2, 0, 0, 0);
    EXPECT_EQ(closed, Bytes(closed.size(), 1));
}

TEST_F(Masks, TooManyComponentsLeaveTheSliceUnchanged)
{
    // 18 x 18 = 324 isolated samples: more labels than a byte holds.
    const int n = 36;
    Bytes m(n * n, 0);
    for (int y = 0; y < n; y += 2)
        for (int x = 0; x < n; x += 2)
            m[y * n + x] = 1;
    Bytes out = m;
    limit_mask_regions(out.data(), n, n, 1, 1, -1, 1);
    EXPECT_EQ(out, m);
    // 15 x 15 = 225 components fit: the largest (a bar joining the first row) stays.
    const int k = 30;
    Bytes few(k * k, 0);
    for (int y = 0; y < k; y += 2)
        for (int x = 0; x < k; x += 2)
            few[y * k + x] = 1;
    for (int x = 0; x < k; ++x)
        few[x] = 1;
    limit_mask_regions(few.data(), k, k, 1, 1, -1, 1);
    Bytes expect(k * k, 0);
    for (int x = 0; x < k; ++x)
        expect[x] = 1;
    EXPECT_EQ(few, expect);
}

TEST_F(Masks, LabelsRenumberWhenTheyRunOut)
{
    // Three combs of 120 teeth hang from a bar in column 0; every tooth starts with a new
    // label and joins the rest only at its comb's back, so the labels run out in the third
    // comb and are merged on the way. The combs are one region; a speck below is another.
    const int teeth = 120, nx = 2 + 2 * teeth, ny = 19;
    Bytes m(size_t(nx) * ny, 0);
    for (int y = 0; y < 18; ++y) {
        m[size_t(y) * nx] = 1;
        const int r = y % 6;
        if (r < 4)
            for (int t = 0; t < teeth; ++t)
                m[size_t(y) * nx + 2 + 2 * t] = 1;
        else if (r == 4)
            for (int x = 0; x < nx; ++x)
                m[size_t(y) * nx + x] = 1;
    }
    Bytes with = m;
    with[size_t(18) * nx + 100] = 1;
    limit_mask_regions(with.data(), nx, ny, 1, 1, -1, 1);
    EXPECT_EQ(with, m);
}

TEST_F(Masks, BoxMeanAgainstNumpy)
{
    const int nx = 13, ny = 11;
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    std::vector<float> img(nx * ny);
    for (auto& v : img)
        v = u(gen);
    Bytes mask = blobs(nx, ny, 1, 99, 0.7);
    const std::vector<std::pair<int, int>> windows { { 5, 3 }, { 4, 6 }, { 1, 1 }, { 20, 2 },
        { 0, 7 } };
    for (auto [wx, wy] : windows) {
        const auto ref = qv::test::runNumpy(
            "nx, ny, wx, wy = [int(a) for a in args]\n"
            "img = inp[0].astype(np.float64).reshape(ny, nx)\n"
            "m = inp[1].reshape(ny, nx) > 0\n"
            "def rng(x, n, w):\n"
            "    if w < 1: return 1, 0\n"
            "    w = min(w, n)\n"
            "    if w % 2:\n"
            "        h = w // 2\n"
            "        return max(0, x - h), min(n - 1, x + h)\n"
            "    k = w // 2\n"
            "    return (0, x + k - 1) if x < k else (x - k + 1, min(n - 1, x + k))\n"
            "r = np.zeros((ny, nx))\n"
            "for y in range(ny):\n"
            "    y0, y1 = rng(y, ny, wy)\n"
            "    for x in range(nx):\n"
            "        x0, x1 = rng(x, nx, wx)\n"
            "        sel = m[y0:y1 + 1, x0:x1 + 1]\n"
            "        if sel.any(): r[y, x] = img[y0:y1 + 1, x0:x1 + 1][sel].mean()\n"
            "out = [r]\n",
            { img, asFloats(mask) },
            { std::to_string(nx), std::to_string(ny), std::to_string(wx), std::to_string(wy) });
        std::vector<float> out(img.size());
        masked_box_mean(img.data(), mask.data(), out.data(), nx, ny, wx, wy);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], ref[0][i], 1e-5) << wx << " x " << wy << " at " << i;
    }
    // A 5-sample window at column 0 averages columns 0-2; an empty window gives 0.
    const float row[6] = { 1, 2, 6, 10, 20, 40 };
    float r[6];
    masked_box_mean(row, nullptr, r, 6, 1, 5, 1);
    EXPECT_FLOAT_EQ(r[0], 3.0f);
    const unsigned char none[6] = {};
    masked_box_mean(row, none, r, 6, 1, 3, 1);
    EXPECT_EQ(r[3], 0.0f);
}

TEST_F(Masks, LocalDcRemovalAndMeanx2)
{
    const int nx = 12, ny = 10, nz = 2, m = 3;
    const int64_t n = int64_t(nx) * ny * nz;
    std::mt19937 gen(8);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> data(size_t(n * m));
    for (auto& v : data)
        v = u(gen);
    Bytes mask = blobs(nx, ny, nz, 5, 0.6);
    inversion_params p;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.n_offsets = m;
    p.ldc_win[0] = 5;
    p.ldc_win[1] = 3;
    output_target ldc, ldcr, pre;
    ldc.name = "ldc";
    ldcr.name = "ldcr";
    pre.name = "pre";
    p.ldc_out = &ldc;
    p.ldcr_out = &ldcr;
    p.pre_out = &pre;

    std::vector<float> dc = data;
    local_dc_removal(&p, dc.data(), mask.data(), 1, 2);
    std::vector<float> mean(size_t(nx * ny));
    for (int t = 0; t < m; ++t)
        for (int z = 0; z < nz; ++z) {
            const int64_t off = t * n + z * nx * ny;
            masked_box_mean(
                data.data() + off, mask.data() + z * nx * ny, mean.data(), nx, ny, 5, 3);
            for (int i = 0; i < nx * ny; ++i) {
                const bool in = mask[size_t(z * nx * ny + i)] != 0;
                const float want
                    = in ? data[size_t(off + i)] - mean[size_t(i)] : data[size_t(off + i)];
                EXPECT_EQ(dc[size_t(off + i)], want);
                if (t == 2) {
                    EXPECT_EQ(
                        host->output("ldc")->at(5, z * nx * ny + i), in ? mean[size_t(i)] : 0.0f);
                }
            }
        }
    EXPECT_EQ(host->output("ldc")->planes, 6);
    EXPECT_EQ(host->output("ldcr")->at(3, 7), dc[size_t(7)]);
    EXPECT_EQ(host->statusCalls,
        (std::vector<std::string> { "local DC removal", ".", ".", ".", "<clear>" }));

    std::vector<float> mx = data;
    meanx2_filter(&p, mx.data(), mask.data(), 0, 1);
    std::vector<float> tmp(size_t(nx * ny)), want(size_t(nx * ny));
    for (int t = 0; t < m; ++t)
        for (int z = 0; z < nz; ++z) {
            const int64_t off = t * n + z * nx * ny;
            const unsigned char* mk = mask.data() + z * nx * ny;
            masked_box_mean(data.data() + off, mk, tmp.data(), nx, ny, 5, 5);
            masked_box_mean(tmp.data(), mk, want.data(), nx, ny, 3, 3);
            for (int i = 0; i < nx * ny; ++i)
                EXPECT_EQ(mx[size_t(off + i)], mk[i] ? want[size_t(i)] : 0.0f);
        }
    EXPECT_EQ(host->output("pre")->planes, m);
    EXPECT_EQ(host->output("pre")->at(2, 4), mx[size_t(2 * n + 4)]);
}

TEST_F(Masks, DirectionalWedge)
{
    // 8 x 8, angle 0, order 1: the half plane kx >= 0 with cos^2 of the direction; the
    // centre moves to index 0.
    float* w = dirfilter_wedge_2d(8, 8, 0.2f, 0.2f, 0.0f, 1.0f);
    ASSERT_NE(w, nullptr);
    auto at = [&](int kx, int ky) { return w[((ky + 8) % 8) * 8 + (kx + 8) % 8]; };
    EXPECT_EQ(at(0, 0), 1.0f);
    EXPECT_NEAR(at(2, 0), 1.0f, 1e-6);
    EXPECT_NEAR(at(2, 2), 0.5f, 1e-6);
    EXPECT_EQ(at(-2, 1), 0.0f);
    EXPECT_NEAR(at(0, 3), 0.0f, 1e-6); // the border direction (90 degrees) is included: cos^2 = 0
    mem_free(&w, 0);
    // Order 2 at 90 degrees: the wedge 45..135 degrees, cos^2(2 (phi - 90)).
    w = dirfilter_wedge_2d(8, 8, 0.2f, 0.2f, 90.0f, 2.0f);
    EXPECT_NEAR(at(0, 2), 1.0f, 1e-6);
    EXPECT_NEAR(
        at(1, 3), float(std::pow(std::cos(2 * (std::atan2(3.0, 1.0) - M_PI / 2)), 2)), 1e-6);
    EXPECT_EQ(at(2, 1), 0.0f);
    EXPECT_EQ(at(0, -2), 0.0f);
    mem_free(&w, 0);
}

} // namespace
