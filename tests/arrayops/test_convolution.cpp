// Circular and valid convolution and correlation against SciPy and the worked cases.

#include "arrayops/filters/convolution.h"
#include "stats_test_util.h"

#include <gtest/gtest.h>

using namespace qv::test;

namespace {

using Worker = void (*)(COstData&, const COstData&, const COstData&);

// ORDER: x, y, z, t, u, v.
const Worker kCCorr1d[6] = { CCorr1dX, CCorr1dY, CCorr1dZ, CCorr1dT, CCorr1dU, CCorr1dV };
const Worker kCorr1d[6] = { Corr1dX, Corr1dY, Corr1dZ, Corr1dT, Corr1dU, Corr1dV };

// Number of elements, the product of the six sizes; it is 0 as soon as one size is 0.
std::uint64_t Count(const Shape& s)
{
    return s[0] * s[1] * s[2] * s[3] * s[4] * s[5];
}

// (Returned arrays rely on copy elision: a copied COstData shares the buffer without owning
// it.)
COstData Random(Shape s, unsigned seed)
{
    // The array is built directly in the return value. Storing it in a second object on the way
    // would leave the result sharing a buffer it does not own.
    return Array(
        qv::kTypeR4, s, RandomValues(s[0] * s[1] * s[2] * s[3] * s[4] * s[5], seed, -2, 2));
}

} // namespace

TEST(Convolution, AllAxesMatchScipy)
{
    // odd and even kernel lengths on different axes
    const COstData a = Random({ 6, 5, 4, 3, 2, 3 }, 11);
    const COstData k = Random({ 3, 2, 3, 2, 1, 2 }, 12);
    // The results stand in the same order as the expressions below, since they are compared by
    // index.
    std::vector<COstData> ours(4);
    CCorr(ours[0], a, k);
    CConv(ours[1], a, k);
    Corr(ours[2], a, k);
    Conv(ours[3], a, k);
    const std::vector<std::string> exprs = {
        "scipy.ndimage.correlate(a0, a1, mode='wrap')",
        // CConv is the circular correlation with the kernel reversed on every axis
        "scipy.ndimage.correlate(a0, np.flip(a1), mode='wrap')",
        "scipy.signal.correlate(a0, a1, mode='valid')",
        "scipy.signal.convolve(a0, a1, mode='valid')",
    };
    const std::vector<NumpyResult> want = RunNumpyMany(exprs, { &a, &k });
    ASSERT_EQ(want.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        ExpectNear(ours[i], want[i], 1e-5, exprs[i]);
}

TEST(Convolution, OneAxisFormsMatchScipyOnEveryAxis)
{
    const COstData a = Random({ 5, 4, 3, 4, 3, 4 }, 21);
    // Sized in advance: inputs keeps pointers into kernels, and growing that vector would leave
    // them dangling. Each axis uses two kernels and three results.
    std::vector<COstData> kernels(12), ours(18);
    std::vector<const COstData*> inputs { &a };
    std::vector<std::string> exprs;
    for (int axis = 0; axis < 6; ++axis) {
        // The numpy shape is reversed, so x is its axis 5 and v its axis 0.
        const std::string ax = std::to_string(5 - axis);
        Shape line { 1, 1, 1, 1, 1, 1 };
        // Length 3 on x, z and u and 2 on y, t and v, so both parities are covered.
        line[axis] = axis % 2 ? 2 : 3;
        COstData& k = kernels[2 * std::size_t(axis)];
        Fill(k, qv::kTypeR4, line, RandomValues(Count(line), 30 + unsigned(axis), -2, 2));
        // a kernel of the source's shape on the other axes: each line with its own kernel line
        Shape own = ShapeOf(a);
        own[axis] = 2;
        COstData& kk = kernels[2 * std::size_t(axis) + 1];
        Fill(kk, qv::kTypeR4, own, RandomValues(Count(own), 40 + unsigned(axis), -2, 2));
        COstData* o = &ours[3 * std::size_t(axis)];
        kCCorr1d[axis](o[0], a, k);
        kCorr1d[axis](o[1], a, k);
        kCorr1d[axis](o[2], a, kk);
        // Expressions name their operands by position in inputs, where a0 is the source. For x the
        // size is 1 at this point, giving a1 and a2, so the names must be built before the two
        // kernels are appended.
        std::string kn = "a", kkn = "a";
        kn += std::to_string(inputs.size());
        kkn += std::to_string(inputs.size() + 1);
        inputs.push_back(&k);
        inputs.push_back(&kk);
        // correlate1d wants a one-dimensional kernel, hence the ravel.
        exprs.push_back(
            "scipy.ndimage.correlate1d(a0, " + kn + ".ravel(), axis=" + ax + ", mode='wrap')");
        exprs.push_back("scipy.signal.correlate(a0, " + kn + ", mode='valid')");
        // No single SciPy call gives each line its own kernel. The window view adds a last axis of
        // length 2; the kernel's axis is moved there and a size-1 axis is put in its place, so the
        // product broadcasts over the positions and the sum runs over the taps.
        exprs.push_back("(np.lib.stride_tricks.sliding_window_view(a0, 2, axis=" + ax
            + ") * np.expand_dims(np.moveaxis(" + kkn + ", " + ax + ", -1), " + ax + ")).sum(-1)");
    }
    const std::vector<NumpyResult> want = RunNumpyMany(exprs, inputs);
    ASSERT_EQ(want.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        ExpectNear(ours[i], want[i], 1e-5, exprs[i]);
}

TEST(Convolution, WorkedLines)
{
    const COstData s = Array(qv::kTypeI2, { 5, 1, 1, 1, 1, 1 }, { 1, 2, 3, 4, 5 });
    const COstData k = Array(qv::kTypeI2, { 3, 1, 1, 1, 1, 1 }, { 1, 0, -1 });
    struct Case {
        Worker w;
        std::vector<double> want;
    };
    // With the kernel 1, 0, -1 the circular correlation is s[o - 1] - s[o + 1]: 5 - 2 = 3 at the
    // start and 1 - 3 = -2 next to it. Reversing the kernel for a convolution changes the sign,
    // and the valid forms keep the three inner outputs.
    const Case cases[] = { { CCorr, { 3, -2, -2, -2, 3 } }, { CConv, { -3, 2, 2, 2, -3 } },
        { Corr, { -2, -2, -2 } }, { Conv, { 2, 2, 2 } }, { CCorr1dX, { 3, -2, -2, -2, 3 } },
        { Corr1dX, { -2, -2, -2 } } };
    for (const Case& c : cases) {
        COstData out;
        c.w(out, s, k);
        // Integer operands give a floating result.
        EXPECT_EQ(out.GetType(), qv::kTypeR4);
        EXPECT_EQ(Values(out), c.want);
    }
    const COstData s4 = Array(qv::kTypeR4, { 4, 1, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    const COstData even = Array(qv::kTypeR4, { 2, 1, 1, 1, 1, 1 }, { 1, 2 });
    COstData cc, cv;
    CCorr(cc, s4, even);
    CConv(cv, s4, even);
    // An even kernel of 2 covers o - 1 and o, so output 0 is 4 * 1 + 1 * 2 = 6. Reversed, it gives
    // 4 * 2 + 1 * 1 = 9.
    EXPECT_EQ(Values(cc), (std::vector<double> { 6, 5, 8, 11 }));
    EXPECT_EQ(Values(cv), (std::vector<double> { 9, 4, 7, 10 }));
    // a kernel longer than the source: CConv repeats the source, CCorr keeps its size, and a
    // kernel more than twice as long still wraps by the true remainder
    const COstData k6 = Array(qv::kTypeR4, { 6, 1, 1, 1, 1, 1 }, { 1, 0, 0, 0, 0, 0 });
    COstData long6, short4;
    CConv(long6, s4, k6);
    CCorr(short4, s4, k6);
    EXPECT_EQ(ShapeOf(long6)[0], 6u);
    // The box starts at o - 3. Reversed, the single 1 sits on tap 5 and reads s[(o + 2) % 4],
    // which starts at 3; unreversed it sits on tap 0 and reads s[(o + 1) % 4], which starts at 2.
    EXPECT_EQ(Values(long6), (std::vector<double> { 3, 4, 1, 2, 3, 4 }));
    EXPECT_EQ(Values(short4), (std::vector<double> { 2, 3, 4, 1 }));
    const COstData s2 = Array(qv::kTypeR4, { 2, 1, 1, 1, 1, 1 }, { 1, 2 });
    const COstData k5 = Array(qv::kTypeR4, { 5, 1, 1, 1, 1, 1 }, { 1, 10, 100, 1000, 10000 });
    COstData w;
    CCorr(w, s2, k5); // taps o-2 .. o+2
    // The powers of ten show which element each tap met: output 0 reads 1, 2, 1, 2, 1. Its first
    // tap is at -2, a full length before the start.
    EXPECT_EQ(Values(w),
        (std::vector<double> { 1 + 20 + 100 + 2000 + 10000, 2 + 10 + 200 + 1000 + 20000 }));
}

TEST(Convolution, TypesAndOneElementKernels)
{
    const COstData cx = Array(qv::kTypeComplexR4, { 2, 1, 1, 1, 1, 1 }, { 1, 2, 3, -1 });
    const COstData i = Array(qv::kTypeComplexI2, { 1, 1, 1, 1, 1, 1 }, { 0, 1 });
    COstData r;
    CCorr(r, cx, i); // times i, no conjugation
    EXPECT_EQ(r.GetType(), qv::kTypeComplexR4);
    // (1 + 2i) * i = -2 + i. Conjugating the kernel would give 2 - i instead.
    EXPECT_EQ(Values(r), (std::vector<double> { -2, 1, 1, 3 }));
    const COstData r8 = Array(qv::kTypeR8, { 3, 1, 1, 1, 1, 1 }, { 1e-9, 1, 2 });
    const COstData three = Array(qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 3 });
    const COstData src = Array(qv::kTypeI2, { 3, 2, 1, 1, 1, 1 }, Iota(6, -2));
    // With one element there is nothing to reverse, wrap or cut off, so the circular, valid and
    // one-axis forms must agree and keep the source's shape.
    for (Worker w : { CConv, CCorr, Conv, Corr, CCorr1dY, Corr1dY, CCorr1dV, Corr1dV }) {
        COstData out, wide;
        w(out, src, three);
        EXPECT_EQ(out.GetType(), qv::kTypeR4);
        EXPECT_EQ(ShapeOf(out), ShapeOf(src));
        EXPECT_EQ(Values(out), (std::vector<double> { -6, -3, 0, 3, 6, 9 }));
        w(wide, r8, three);
        EXPECT_EQ(wide.GetType(), qv::kTypeR8);
        // A double source with a float kernel is computed in double; a pass through single
        // precision would miss this comparison.
        EXPECT_DOUBLE_EQ(Values(wide)[0], 3e-9);
    }
    // CCorr1dV reads the kernel along v also when its u size is larger than 1
    const COstData sv = Array(qv::kTypeR4, { 1, 1, 1, 1, 2, 3 }, Iota(6));
    const COstData kv = Array(qv::kTypeR4, { 1, 1, 1, 1, 2, 1 }, { 1, 2 });
    COstData ov;
    CCorr1dV(ov, sv, kv);
    // Each u has its own kernel value, 1 for u = 0 and 2 for u = 1, so every second element is
    // doubled.
    EXPECT_EQ(Values(ov), (std::vector<double> { 0, 2, 2, 6, 4, 10 }));
}

TEST(Convolution, RefusedOperands)
{
    const COstData s = Array(qv::kTypeR4, { 3, 4, 1, 1, 1, 1 }, Iota(12));
    const COstData k = Array(qv::kTypeR4, { 4, 1, 1, 1, 1, 1 }, Iota(4));
    // Two different cases: none has no type at all, whereas empty has a type but no elements along
    // x.
    COstData none, empty;
    Fill(empty, qv::kTypeR4, { 0, 1, 1, 1, 1, 1 });
    // Returns the thrown text, or a fixed phrase when the call succeeds, so both outcomes can be
    // compared as strings.
    auto text = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const char* t) {
            return t;
        }
        return "no failure";
    };
    COstData d;
    // The kernel has length 4 along x and the source 3, which leaves no valid position.
    EXPECT_EQ(text([&] { Corr(d, s, k); }), "kernel larger than data");
    EXPECT_EQ(text([&] { Conv(d, s, k); }), "kernel larger than data");
    EXPECT_EQ(text([&] { Corr1dX(d, s, k); }), "kernel larger than data");
    // The text for an array without a type depends on the form called and on which operand it is,
    // so these three checks are not interchangeable.
    EXPECT_EQ(text([&] { CConv(d, s, none); }), "out of memory");
    EXPECT_EQ(text([&] { CCorr(d, none, k); }), "memory error");
    EXPECT_EQ(text([&] { CCorr1dX(d, none, k); }), "invalid data type");
    EXPECT_EQ(text([&] { CCorr(d, s, empty); }), "empty kernel");
    EXPECT_EQ(text([&] { CConv(d, empty, k); }), "empty data");
    COstData ok;
    Corr1dY(ok, s, k); // along y the kernel of length 1 fits
    // Along y, 4 - 1 + 1 = 4 outputs remain; along x the sizes are 3 and 4, and the output takes
    // the 4.
    EXPECT_EQ(ShapeOf(ok), (Shape { 4, 4, 1, 1, 1, 1 }));
}
