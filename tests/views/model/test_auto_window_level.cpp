// Automatic window/level: the listed cases, and random and tied data against a NumPy
// reference that sorts the whole sample.

#include "tests/views/model/model_fixture.h"

#include "tests/support/peer.h"
#include "views/model/look.h"

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

namespace {

class AutoWindowLevelTest : public qv::test::ViewsModelTest {
protected:
    CLookPlane plane;
};

TEST_F(AutoWindowLevelTest, EvenlySpreadValues)
{
    // 100 x 100, values 0..999 spread evenly.
    COstData* a = floats("a", 100, 100, 1, [](std::uint64_t i) { return float(i % 1000); });
    plane.AutoWindowLevel(*a);
    EXPECT_EQ(plane.wl.datamin, 0.0f);
    EXPECT_EQ(plane.wl.datamax, 999.0f);
    // Top: twice the 95 % value, limited to the sample's maximum; bottom near the 5 % value
    // (the border holds the multiples of 1000, so the sample's minimum is not 0).
    EXPECT_NEAR(plane.wl.level + plane.wl.window / 2, 999.0f, 5.0f);
    EXPECT_NEAR(plane.wl.level - plane.wl.window / 2, 50.0f, 10.0f);
}

TEST_F(AutoWindowLevelTest, BordersOfSmallImagesAndPlanes)
{
    // 10 x 10, one plane: the 3-pixel borders of x and y are left out, the planes are not.
    // Inside the border all values are 100 + x; the border holds huge values.
    COstData* a = floats("a", 10, 10, 1, [](std::uint64_t i) {
        const std::uint64_t x = i % 10, y = i / 10;
        return (x < 3 || x > 6 || y < 3 || y > 6) ? 1e6f : float(100 + x);
    });
    plane.AutoWindowLevel(*a);
    EXPECT_EQ(plane.wl.datamax, 1e6f);
    // sample 103..106 (16 values): bottom 103, top min(2 * 106, 106) = 106.
    EXPECT_EQ(plane.wl.window, 3.0f);
    EXPECT_EQ(plane.wl.level, 104.5f);
    // Six planes (fewer than 7) keep all planes; seven lose three at each end.
    COstData* b = floats("b", 1, 1, 7, [](std::uint64_t i) { return i == 3 ? 5.0f : 1e6f; });
    plane.AutoWindowLevel(*b);
    EXPECT_EQ(plane.wl.window, 1e6f - 5.0f); // one sample value: window 0, from the data range
}

TEST_F(AutoWindowLevelTest, ZeroMinimumAndConstantAndNonFinite)
{
    // magnitude-like: 0 minimum, small 5 % value: the bottom becomes 0.
    COstData* a = floats("a", 20, 20, 1, [](std::uint64_t i) { return float(i % 50); });
    plane.AutoWindowLevel(*a);
    EXPECT_EQ(plane.wl.level, plane.wl.window * 0.5f);
    // a constant 0 image: window 1, level 0
    COstData* z = floats("z", 8, 8, 1, [](std::uint64_t) { return 0.0f; });
    plane.AutoWindowLevel(*z);
    EXPECT_EQ(plane.wl.window, 1.0f);
    EXPECT_EQ(plane.wl.level, 0.0f);
    // only non-finite values: window and level unchanged, range left at its start values
    COstData* n = floats("n", 8, 8, 1, [](std::uint64_t i) {
        return i % 2 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    });
    plane.wl.window = 12.0f;
    plane.wl.level = 3.0f;
    plane.AutoWindowLevel(*n);
    EXPECT_EQ(plane.wl.window, 12.0f);
    EXPECT_EQ(plane.wl.level, 3.0f);
    EXPECT_EQ(plane.wl.datamin, std::numeric_limits<float>::max());
    EXPECT_EQ(plane.wl.datamax, -std::numeric_limits<float>::max());
}

TEST_F(AutoWindowLevelTest, ComponentChoosesWhatIsRead)
{
    COstData* c = data.NewData(18, 16, 16, 1, 1, 1, 1, "c"); // complex r4
    auto* p = static_cast<float*>(c->GetBuffer());
    for (std::uint64_t i = 0; i < 256; ++i) {
        p[2 * i] = 3.0f * float(i % 7);
        p[2 * i + 1] = -4.0f * float(i % 7);
    }
    plane.component = 2; // magnitude 5 * (i % 7)
    plane.AutoWindowLevel(*c);
    EXPECT_EQ(plane.wl.datamin, 0.0f);
    EXPECT_EQ(plane.wl.datamax, 30.0f);
    plane.component = 1;
    plane.FindDataRange(*c);
    EXPECT_EQ(plane.wl.datamin, -24.0f);
    EXPECT_EQ(plane.wl.datamax, 0.0f);
}

// The reference: the same steps over a fully sorted sample.
const char* kReference = R"PY(
import sys, numpy as np
nx, ny, np_ = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
a = np.fromfile(sys.argv[1], dtype=np.float32).reshape(np_, ny, nx)
fin = a[np.isfinite(a)]
dmin = np.float32(fin.min()) if fin.size else np.float32(3.4028235e38)
dmax = np.float32(fin.max()) if fin.size else np.float32(-3.4028235e38)
bx = 3 if nx >= 7 else 0; by = 3 if ny >= 7 else 0; bp = 3 if np_ >= 7 else 0
s = a[bp:np_-bp, by:ny-by, bx:nx-bx].ravel()
s = np.sort(s[np.isfinite(s)])
n = s.size
nf = float(np.float32(n))
top = min(int(nf * 0.95 + 0.5), n - 1)
bot = int(nf * 0.05)
lo, hi = s[0], s[-1]
t = np.float32(2) * s[top]
if t > hi: t = hi
b = s[bot]
if lo == 0 and (b - (hi - lo) * np.float32(0.5)) < 0: b = np.float32(0)
w = np.float32(t - b); l = np.float32((b + t) * np.float32(0.5))
vals, counts = np.unique(s, return_counts=True)
k = int(np.argmax(counts))
if counts[k] > int(nf * 0.1) and lo < vals[k] < hi: l = vals[k]
if w == 0:
    l = np.float32((dmin + dmax) * np.float32(0.5)); w = np.float32(dmax - dmin)
if w == 0: w = np.float32(1)
print(repr(float(w)), repr(float(l)), repr(float(dmin)), repr(float(dmax)))
)PY";

TEST_F(AutoWindowLevelTest, RandomAndTiedDataAgainstNumPy)
{
    qv::test::TempDir dir;
    std::mt19937 rng(7);
    struct Shape {
        std::uint64_t nx, ny, nz;
        int kind; // 0 normal, 1 few levels (ties), 2 a dominant value, 3 exponential with zeros
    } shapes[] = { { 37, 23, 9, 0 }, { 64, 48, 1, 1 }, { 50, 40, 3, 2 }, { 5, 6, 8, 3 },
        { 128, 97, 2, 0 }, { 31, 33, 1, 2 } };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.nx << "x" << s.ny << "x" << s.nz << " kind " << s.kind);
        std::normal_distribution<float> normal(20.0f, 7.0f);
        std::uniform_int_distribution<int> level(0, 9);
        std::exponential_distribution<float> expo(0.1f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        COstData* a = floats("r", s.nx, s.ny, s.nz, [&](std::uint64_t i) {
            switch (s.kind) {
            case 1:
                return float(level(rng)) * 0.5f - 1.0f;
            case 2:
                return unit(rng) < 0.3f ? 12.5f : normal(rng);
            case 3:
                return unit(rng) < 0.2f ? 0.0f : expo(rng);
            default:
                return i % 97 == 0 ? std::numeric_limits<float>::quiet_NaN() : normal(rng);
            }
        });
        const auto file = dir / "sample.f32";
        qv::test::writeFileBytes(file, a->GetBuffer(), std::size_t(a->GetBytes()));
        auto peer = qv::test::runPython(kReference,
            { file.string(), std::to_string(s.nx), std::to_string(s.ny), std::to_string(s.nz) });
        ASSERT_EQ(peer.exitCode, 0) << peer.err;
        std::istringstream in(peer.out);
        double w, l, mn, mx;
        in >> w >> l >> mn >> mx;
        plane.AutoWindowLevel(*a);
        EXPECT_EQ(plane.wl.window, float(w));
        EXPECT_EQ(plane.wl.level, float(l));
        EXPECT_EQ(plane.wl.datamin, float(mn));
        EXPECT_EQ(plane.wl.datamax, float(mx));
        data.DelData(a);
    }
}

TEST_F(AutoWindowLevelTest, LargeAreaOfOneValueHoldsTheLevel)
{
    // 40 x 40: a quarter is 7.25, the rest spreads over 0..100.
    COstData* a = floats("a", 40, 40, 1, [](std::uint64_t i) {
        return (i % 40) < 20 && (i / 40) < 20 ? 7.25f : float((i * 37) % 101);
    });
    plane.AutoWindowLevel(*a);
    EXPECT_EQ(plane.wl.level, 7.25f);
}

} // namespace
