// Sliding sums of squared differences, plain and circular, against NumPy and the worked cases.

#include "arrayops/statistics/ssd.h"
#include "stats_test_util.h"

#include <gtest/gtest.h>

using namespace qv::test;

namespace {

using Worker = void (*)(COstData&, const COstData&, const COstData&);

// ORDER: x, y, z, t, u, v.
const Worker kSsd[6] = { SsdX, SsdY, SsdZ, SsdT, SsdU, SsdV };
const Worker kCssd[6] = { CssdX, CssdY, CssdZ, CssdT, CssdU, CssdV };

COstData Line(std::vector<double> v)
{
    return Array(qv::kTypeR4, { v.size(), 1, 1, 1, 1, 1 }, v);
}

std::vector<double> Apply(Worker w, const COstData& a, const COstData& k)
{
    COstData out;
    w(out, a, k);
    return Values(out);
}

} // namespace

TEST(Ssd, WorkedLines)
{
    const COstData d = Line({ 1, 2, 3, 4 });
    EXPECT_EQ(Apply(SsdX, d, Line({ 1, 2 })), (std::vector<double> { 0, 2, 8 }));
    EXPECT_EQ(Apply(CssdX, d, Line({ 1, 2 })), (std::vector<double> { 10, 0, 2, 8 }));
    EXPECT_EQ(Apply(SsdX, d, Line({ 2 })), (std::vector<double> { 1, 0, 1, 4 }));
    EXPECT_EQ(Apply(CssdX, d, Line({ 2 })), (std::vector<double> { 1, 0, 1, 4 }));
    EXPECT_EQ(Apply(SsdX, d, Line({ 4, 3, 2, 1 })), std::vector<double> { 20 });
    // each position compares the kernel with a rotation of the data (centred at index 2)
    EXPECT_EQ(Apply(CssdX, d, Line({ 3, 4, 1, 2 })), (std::vector<double> { 0, 12, 16, 12 }));
    // a kernel longer than the data: 5 positions, the data repeating with period 2
    const std::vector<double> longer = Apply(CssdX, Line({ 1, 2 }), Line({ 1, 2, 1, 2, 1 }));
    EXPECT_EQ(longer, (std::vector<double> { 0, 5, 0, 5, 0 }));
}

TEST(Ssd, KernelRowsAndTypes)
{
    const COstData d = Array(qv::kTypeR4, { 4, 3, 1, 1, 1, 1 }, Iota(12));
    const COstData one = Array(qv::kTypeR4, { 2, 1, 1, 1, 1, 1 }, { 0, 1 });
    const COstData each = Array(qv::kTypeR4, { 2, 3, 1, 1, 1, 1 }, { 0, 1, 4, 5, 8, 9 });
    COstData a, b;
    SsdX(a, d, one);
    SsdX(b, d, each);
    EXPECT_EQ(ShapeOf(a), (Shape { 3, 3, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(a), (std::vector<double> { 0, 2, 8, 32, 50, 72, 128, 162, 200 }));
    EXPECT_EQ(Values(b), (std::vector<double> { 0, 2, 8, 0, 2, 8, 0, 2, 8 }));
    // complex: i and q squared each on its own, (3+2i) - 1 gives 4+4i (not the complex 8i);
    // along a line the parts sum apart: 3+2i - 1 and -1+1i - 2i give i 4 + 1, q 4 + 1
    const COstData c = Array(qv::kTypeComplexR4, { 2, 1, 1, 1, 1, 1 }, { 3, 2, -1, 1 });
    const COstData unit = Array(qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 1 });
    const COstData kc = Array(qv::kTypeComplexR4, { 2, 1, 1, 1, 1, 1 }, { 1, 0, 0, 2 });
    COstData cs, cl;
    CssdX(cs, c, unit);
    SsdX(cl, c, kc);
    EXPECT_EQ(cs.GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(Values(cs), (std::vector<double> { 4, 4, 4, 1 }));
    EXPECT_EQ(Values(cl), (std::vector<double> { 5, 5 }));
    // the promoted type is not made floating
    const COstData i2 = Array(qv::kTypeI2, { 3, 1, 1, 1, 1, 1 }, { 1, 5, 2 });
    const COstData k2 = Array(qv::kTypeI2, { 1, 1, 1, 1, 1, 1 }, { 2 });
    COstData ii;
    SsdX(ii, i2, k2);
    EXPECT_EQ(ii.GetType(), i2.GetResultType(k2));
    EXPECT_EQ(Values(ii), (std::vector<double> { 1, 9, 0 }));
}

TEST(Ssd, EveryAxisMatchesNumpy)
{
    COstData a;
    const Shape s { 5, 4, 3, 4, 3, 4 };
    Fill(a, qv::kTypeR4, s, RandomValues(5 * 4 * 3 * 4 * 3 * 4, 7, -2, 2));
    std::vector<COstData> kernels(6), ours(12);
    std::vector<const COstData*> inputs { &a };
    std::vector<std::string> exprs;
    for (int axis = 0; axis < 6; ++axis) {
        Shape line { 1, 1, 1, 1, 1, 1 };
        line[axis] = axis % 2 ? 2 : 3;
        const std::uint64_t k = line[axis];
        Fill(kernels[std::size_t(axis)], qv::kTypeR4, line, RandomValues(k, 50 + unsigned(axis)));
        kSsd[axis](ours[2 * std::size_t(axis)], a, kernels[std::size_t(axis)]);
        kCssd[axis](ours[2 * std::size_t(axis) + 1], a, kernels[std::size_t(axis)]);
        const std::string ax = std::to_string(5 - axis), kn = "a" + std::to_string(axis + 1);
        inputs.push_back(&kernels[std::size_t(axis)]);
        exprs.push_back("((np.lib.stride_tricks.sliding_window_view(a0, " + std::to_string(k)
            + ", axis=" + ax + ") - " + kn + ".ravel()) ** 2).sum(-1)");
        // circular: position p pairs kernel tap m with data (p + m - k // 2) mod n
        exprs.push_back("sum((np.roll(a0, " + std::to_string(k / 2) + " - m, axis=" + ax + ") - "
            + kn + ".ravel()[m]) ** 2 for m in range(" + std::to_string(k) + "))");
    }
    const std::vector<NumpyResult> want = RunNumpyMany(exprs, inputs);
    ASSERT_EQ(want.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        ExpectNear(ours[i], want[i], 1e-5, exprs[i]);
}

TEST(Ssd, RefusedOperands)
{
    auto text = [](Worker w, const COstData& a, const COstData& k) -> std::string {
        COstData out;
        try {
            w(out, a, k);
        } catch (const char* t) {
            return t;
        }
        return "no failure";
    };
    const COstData d = Line({ 1, 2 });
    COstData none, empty;
    Fill(empty, qv::kTypeR4, { 0, 1, 1, 1, 1, 1 });
    EXPECT_EQ(text(SsdX, d, Line({ 1, 2, 3 })), "kernel larger than data");
    EXPECT_EQ(text(SsdY, d, Line({ 1 })), "no failure");
    EXPECT_EQ(text(CssdX, d, none), "invalid data type");
    EXPECT_EQ(text(CssdX, d, empty), "empty kernel");
    EXPECT_EQ(text(CssdX, empty, d), "empty data");
}
