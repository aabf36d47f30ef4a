// Matrix product by axis pair: the plane sums, shapes, broadcasting, types and failures.

#include "arrayops/frame/worker_frame.h"
#include "arrayops/matrix/matrix_product.h"
#include "arrayops/matrix/plane_product.h"
#include "frame_test_util.h"
#include "matrix_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace qv::test;

namespace {

// Runs one worker and returns the text it threw, or an empty string when it returned normally, so
// a test can compare the failure by value. Only a thrown const char* is caught; an exception of
// another type passes through to the test.
std::string Thrown(void (*worker)(COstData&, const COstData&, const COstData&), COstData& r,
    const COstData& d0, const COstData& d1)
{
    try {
        worker(r, d0, d1);
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace

TEST(MatrixProduct, TwoByTwoPlanes)
{
    COstData d0, d1, r;
    // Values are listed with x running fastest, so each pair is one row: d0 is [[1 2] [3 4]] and
    // d1 is [[5 6] [7 8]]. The first sum is 1*5 + 2*7 = 19, the next 1*6 + 2*8 = 22.
    Fill(d0, qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    Fill(d1, qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }, { 5, 6, 7, 8 });
    MatrixMulXy(r, d0, d1);
    EXPECT_EQ(Values(r), (std::vector<double> { 19, 22, 43, 50 }));
    EXPECT_EQ(eval_err_function, "*xy");
}

TEST(MatrixProduct, ShapeTakesColumnsOfTheRightAndRowsOfTheLeft)
{
    COstData d0, d1, r01, r10;
    Fill(d0, qv::kTypeR8, { 3, 2, 1, 1, 1, 1 }, Iota(6, 1));
    Fill(d1, qv::kTypeR8, { 2, 3, 1, 1, 1, 1 }, Iota(6, 1));
    MatrixMulXy(r01, d0, d1);
    EXPECT_EQ(ShapeOf(r01), (Shape { 2, 2, 1, 1, 1, 1 }));
    // [[1 2 3] [4 5 6]] @ [[1 2] [3 4] [5 6]]
    EXPECT_EQ(Values(r01), (std::vector<double> { 22, 28, 49, 64 }));
    // Swapping the operands makes the inner size 2 (d1's x, d0's y), so the outer sizes, both 3,
    // form the result.
    MatrixMulXy(r10, d1, d0);
    EXPECT_EQ(ShapeOf(r10), (Shape { 3, 3, 1, 1, 1, 1 }));
}

TEST(MatrixProduct, OtherAxesRepeatByModulo)
{
    // d0: four xy planes (1 x 1, values 1..4) times d1's one plane (value 10).
    COstData d0, d1, r;
    Fill(d0, qv::kTypeR4, { 1, 1, 4, 1, 1, 1 }, { 1, 2, 3, 4 });
    Fill(d1, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 10 });
    MatrixMulXy(r, d0, d1);
    EXPECT_EQ(Values(r), (std::vector<double> { 10, 20, 30, 40 }));
    // z sizes 2 and 3: the operand of size 2 uses its planes 0, 1, 0.
    COstData e0, e1, s;
    // The sums are 1*10, 2*100 and, with e0 back at its plane 0, 1*1000.
    Fill(e0, qv::kTypeR4, { 1, 1, 2, 1, 1, 1 }, { 1, 2 });
    Fill(e1, qv::kTypeR4, { 1, 1, 3, 1, 1, 1 }, { 10, 100, 1000 });
    MatrixMulXy(s, e0, e1);
    EXPECT_EQ(ShapeOf(s), (Shape { 1, 1, 3, 1, 1, 1 }));
    EXPECT_EQ(Values(s), (std::vector<double> { 10, 200, 1000 }));
}

TEST(MatrixProduct, ResultTypesAndPlainComplexProducts)
{
    COstData i0, i1, r;
    // Two different integer types still give a kTypeR4 result.
    Fill(i0, qv::kTypeI2, { 2, 2, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    Fill(i1, qv::kTypeN1, { 2, 2, 1, 1, 1, 1 }, { 5, 6, 7, 8 });
    MatrixMulXy(r, i0, i1);
    EXPECT_EQ(r.GetType(), qv::kTypeR4);
    EXPECT_EQ(Values(r), (std::vector<double> { 19, 22, 43, 50 }));
    COstData c0, c1, rc;
    Fill(c0, qv::kTypeComplexR4, { 1, 1, 1, 1, 1, 1 }, { 0, 1 });
    Fill(c1, qv::kTypeComplexR4, { 1, 1, 1, 1, 1, 1 }, { 0, 1 });
    MatrixMulXy(rc, c0, c1);
    EXPECT_EQ(Values(rc), (std::vector<double> { -1, 0 })); // i x i, no conjugation
    COstData r8, mixed;
    // The result takes complexness from one operand and double precision from the other, so
    // neither operand has the result's type.
    Fill(r8, qv::kTypeR8, { 1, 1, 1, 1, 1, 1 }, { 2 });
    MatrixMulXy(mixed, c0, r8);
    EXPECT_EQ(mixed.GetType(), qv::kTypeComplexR8);
}

TEST(MatrixProduct, MismatchedInnerSizesLeaveTheResultUntouched)
{
    COstData d0, d1, r;
    // For zt the inner sizes are d0's z, here 3, and d1's t, here 2. The t sizes agree with each
    // other, which must not be enough to pass.
    Fill(d0, qv::kTypeR4, { 1, 1, 3, 2, 1, 1 });
    Fill(d1, qv::kTypeR4, { 1, 1, 2, 2, 1, 1 });
    EXPECT_EQ(Thrown(&MatrixMulZt, r, d0, d1), "matrix size incompatible");
    // The operation's name is set even though the call throws, so it has to be stored before the
    // size check.
    EXPECT_EQ(eval_err_function, "*zt");
    // Type -1 and a null buffer are the state of a result nobody has typed or allocated: the check
    // must come before the result is set up.
    EXPECT_EQ(r.GetType(), -1);
    EXPECT_EQ(r.GetBuffer(), nullptr);
    COstData untyped;
    EXPECT_EQ(Thrown(&MatrixMulXy, r, untyped, untyped), "invalid data type");
}

TEST(MatrixProduct, EmptyInnerSizeGivesZerosAndEmptyOperandsCannotRepeat)
{
    COstData d0, d1, r;
    // Both inner sizes are 0, so each of the 3 x 2 results is a sum of no terms. The zeros must be
    // written explicitly, since no product ever touches those elements.
    Fill(d0, qv::kTypeR4, { 0, 2, 1, 1, 1, 1 });
    Fill(d1, qv::kTypeR4, { 3, 0, 1, 1, 1, 1 });
    MatrixMulXy(r, d0, d1);
    EXPECT_EQ(ShapeOf(r), (Shape { 3, 2, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(r), std::vector<double>(6, 0.0));
    COstData e0, e1, s;
    // Repeating takes an index modulo the operand's size, which has no meaning for a size of 0
    // against 2, so the call must refuse.
    Fill(e0, qv::kTypeR4, { 1, 1, 0, 1, 1, 1 });
    Fill(e1, qv::kTypeR4, { 1, 1, 2, 1, 1, 1 });
    EXPECT_EQ(Thrown(&MatrixMulXy, s, e0, e1), "cannot broadcast an empty array");
}

TEST(MatrixProduct, VuIsTheUvProductUnderTheUvTest)
{
    std::mt19937 rng(3);
    COstData d0, d1, uv, vu;
    FillRandom(d0, qv::kTypeR8, { 1, 1, 1, 1, 3, 2 }, rng); // u 3, v 2
    FillRandom(d1, qv::kTypeR8, { 1, 1, 1, 1, 4, 3 }, rng); // u 4, v 3
    MatrixMulUv(uv, d0, d1);
    MatrixMulVu(vu, d0, d1);
    // This is read after the vu call, so it shows that MatrixMulVu also reports itself under the
    // uv name.
    EXPECT_EQ(eval_err_function, "*uv");
    EXPECT_EQ(ShapeOf(vu), ShapeOf(uv));
    EXPECT_EQ(Values(vu), Values(uv));
    // d0's v size equals d1's u size, but the uv sums need d0's u size = d1's v size.
    COstData e0, e1, r;
    Fill(e0, qv::kTypeR8, { 1, 1, 1, 1, 2, 3 });
    // The uv test compares e0's u size 2 with e1's v size 1 and refuses; a test of the v size 3
    // against the u size 3 would have accepted.
    Fill(e1, qv::kTypeR8, { 1, 1, 1, 1, 3, 1 });
    EXPECT_EQ(Thrown(&MatrixMulVu, r, e0, e1), "matrix size incompatible");
    EXPECT_EQ(r.GetBuffer(), nullptr);
}

// The blocked typed loops give the element engine's dot functor sums bit for bit, for
// strided planes, mixed operand types and planes wider than one block of columns.
TEST(MatrixProduct, SameBitsAsTheDotFunctorLoop)
{
    // The worker must be the one for axes a and b, because the reference is built from a and b
    // alone. Each row also needs s0[a] == s1[b], such as 29 and 29 in the first.
    struct Case {
        ElementType t0, t1;
        Shape s0, s1;
        void (*worker)(COstData&, const COstData&, const COstData&);
        int a, b;
    };
    const Case cases[] = {
        { qv::kTypeR4, qv::kTypeR4, { 29, 37, 1, 1, 1, 1 }, { 300, 29, 1, 1, 1, 1 }, &MatrixMulXy,
            0, 1 },
        { qv::kTypeR8, qv::kTypeR8, { 2, 5, 3, 7, 1, 1 }, { 1, 6, 3, 5, 1, 1 }, &MatrixMulYt, 1,
            3 },
        { qv::kTypeComplexR4, qv::kTypeComplexR4, { 17, 9, 1, 1, 1, 1 }, { 260, 17, 1, 1, 1, 1 },
            &MatrixMulXy, 0, 1 },
        { qv::kTypeComplexR8, qv::kTypeComplexR8, { 1, 4, 2, 1, 6, 1 }, { 1, 1, 3, 1, 2, 1 },
            &MatrixMulZu, 2, 4 },
        { qv::kTypeI2, qv::kTypeComplexR4, { 5, 6, 1, 1, 1, 1 }, { 7, 5, 1, 1, 1, 1 }, &MatrixMulXy,
            0, 1 },
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        COstData d0, d1, r;
        FillRandom(d0, c.t0, c.s0, rng);
        // The count uses only the x and y sizes, which is enough because the integer row has size
        // 1 on its other axes: 5 * 6 values from -13 to 16.
        if (c.t0 == qv::kTypeI2) // integers: spread the values
            Fill(d0, c.t0, c.s0, Iota(c.s0[0] * c.s0[1], -13));
        FillRandom(d1, c.t1, c.s1, rng);
        c.worker(r, d0, d1);
        // The reference: one plane (these cases have a single plane per other position, and
        // only the first position is compared) through MatrixMul and the dot functor.
        COstData ref;
        ref.CopyTypeRes(r);
        ref.AllocateOrThrow();
        std::memset(ref.GetBuffer(), 0, ref.GetBytes());
        // StridesOf counts in elements; MatrixMul steps char pointers, so this turns the stride
        // into bytes.
        const auto stride = [](const COstData& x, int axis) {
            return std::int64_t(qv::StridesOf(qv::SizesOf(x))[axis]) * x.GetElementSize();
        };
        DotProductFunctor dot;
        // Unlike MatrixMul, the functor is given strides in elements. In the yt row, d0 steps 2
        // elements along y and d1 steps 1*6*3 = 18 along t.
        dot.InitCounted(d0.GetRes(c.a), r, d0, d1,
            std::int64_t(qv::StridesOf(qv::SizesOf(d0))[c.a]),
            std::int64_t(qv::StridesOf(qv::SizesOf(d1))[c.b]));
        // Result element (j along a, i along b) is the dot of d0's row i and d1's column j, so
        // moving along a shifts d1 and moving along b shifts d0.
        MatrixMul(dot, static_cast<char*>(ref.GetBuffer()),
            static_cast<const char*>(d0.GetBuffer()), static_cast<const char*>(d1.GetBuffer()),
            stride(r, c.a), stride(r, c.b), stride(d0, c.b), stride(d1, c.a), r.GetRes(c.a),
            r.GetRes(c.b));
        const std::uint64_t planeBytes
            = r.GetRes(c.a) * r.GetRes(c.b) * std::uint64_t(r.GetElementSize());
        // Only for xy is the first plane one contiguous run at the start of the buffer; for other
        // pairs its elements lie apart and are addressed by index.
        if (c.a == 0 && c.b == 1) {
            EXPECT_EQ(std::memcmp(ref.GetBuffer(), r.GetBuffer(), planeBytes), 0)
                << TypeNames[c.t0];
        } else {
            // Compare the plane at the first position element by element.
            for (std::uint64_t i = 0; i < r.GetRes(c.b); ++i)
                for (std::uint64_t j = 0; j < r.GetRes(c.a); ++j) {
                    std::uint64_t idx[6] = { 0, 0, 0, 0, 0, 0 };
                    idx[c.a] = j;
                    idx[c.b] = i;
                    const char* x = ref.GetAddress(idx[0], idx[1], idx[2], idx[3], idx[4], idx[5]);
                    const char* y = r.GetAddress(idx[0], idx[1], idx[2], idx[3], idx[4], idx[5]);
                    // Bytes are compared, not values, because == would let +0 pass for -0.
                    EXPECT_EQ(std::memcmp(x, y, std::size_t(r.GetElementSize())), 0)
                        << TypeNames[c.t0] << " at " << i << "," << j;
                }
        }
    }
}

// A failure inside any piece of a threaded plane loop fails the whole operation.
TEST(MatrixProduct, FailureInAnyPieceIsPassedOn)
{
    // Index 0 is in the piece that starts the range and 4000 is near the end, so a failure must
    // arrive from either side of a split loop.
    for (const std::uint64_t failing : { std::uint64_t(0), std::uint64_t(4000) }) {
        std::string caught;
        try {
            qv::ParallelForChecked(4096, 1, [&](std::uint64_t b, std::uint64_t e) {
                // Only the piece whose half-open range [b, e) holds the index throws, while the
                // others finish normally.
                if (failing >= b && failing < e)
                    throw "plane failed";
            });
        } catch (const char* text) {
            // The handler matches only if the thrown pointer keeps its type on the way to the
            // caller; a lost failure leaves caught empty.
            caught = text;
        }
        EXPECT_EQ(caught, "plane failed") << "piece holding " << failing;
    }
}
