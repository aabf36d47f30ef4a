// Axis-pair transposes (plain and conjugate) and diagonals.

#include "arrayops/frame/transpose_diag.h"
#include "arrayops/frame/worker_frame.h"
#include "frame_test_util.h"

#include <gtest/gtest.h>

using namespace qv::test;

// Both shapes are listed x first and x runs fastest in the value list. The source is 4 wide, so (x
// = q, y = p) holds p * 4 + q; after the swap the rows are 3 long and that value sits at q * 3 +
// p.
TEST(Transpose, ExchangesTheAxesAndTwiceRestores)
{
    COstData s, d, back;
    Fill(s, qv::kTypeI4, { 4, 3, 1, 1, 1, 1 }, Iota(12));
    EXPECT_EQ(TransposeXy(d, s, 0), 0);
    EXPECT_EQ(ShapeOf(d), (Shape { 3, 4, 1, 1, 1, 1 }));
    const std::vector<double> v = Values(d);
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(v[q * 3 + p], p * 4 + q);
    EXPECT_EQ(TransposeXy(back, d, 0), 0);
    EXPECT_EQ(Values(back), Iota(12));
    // Axes t and u both have size 1 here, so exchanging them must leave shape and order as they
    // were.
    COstData tu;
    EXPECT_EQ(TransposeTu(tu, s, 0), 0);
    EXPECT_EQ(ShapeOf(tu), ShapeOf(s));
    EXPECT_EQ(Values(tu), Iota(12));
}

TEST(Transpose, CarriesTheOtherAxesAlong)
{
    // z-t transpose of a 2 x 3 x 4 x 5 array, checked element by element
    const Shape n { 2, 3, 4, 5, 1, 1 };
    // The loop names are destination axes: z runs over the source's 5 t steps and t over its 4 z
    // steps. For t = 1, z = 2, x = y = 0 the destination index is (1 * 5 + 2) * 6 = 42, and the
    // value there must be the source index (2 * 4 + 1) * 6 = 54.
    COstData s, d;
    Fill(s, qv::kTypeR8, n, Iota(120));
    EXPECT_EQ(TransposeZt(d, s, 0), 0);
    EXPECT_EQ(ShapeOf(d), (Shape { 2, 3, 5, 4, 1, 1 }));
    const std::vector<double> v = Values(d);
    for (int t = 0; t < 4; ++t)
        for (int z = 0; z < 5; ++z)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 2; ++x)
                    ASSERT_EQ(v[((t * 5 + z) * 3 + y) * 2 + x], ((z * 4 + t) * 3 + y) * 2 + x);
}

TEST(Transpose, ConjugateNegatesImaginaryPartsAndSignsUnsignedTypes)
{
    // The last argument 1 asks for the conjugate. One axis of each pair has size 1, so the element
    // order stays and only signs and types can differ.
    COstData c, cd;
    Fill(c, qv::kTypeComplexR4, { 2, 1, 1, 1, 1, 1 }, { 1, 2, 3, -4 });
    EXPECT_EQ(TransposeXy(cd, c, 1), 0);
    EXPECT_EQ(cd.GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(Values(cd), (std::vector<double> { 1, -2, 3, 4 }));
    COstData r, rd;
    Fill(r, qv::kTypeR4, { 2, 1, 1, 1, 1, 1 }, { 1, -2 });
    EXPECT_EQ(TransposeXy(rd, r, 1), 0);
    EXPECT_EQ(Values(rd), (std::vector<double> { 1, -2 }));
    // Conjugation turns n1 into i1 even for real data, so 200 does not fit and wraps to 200 - 256
    // = -56.
    COstData u, ud;
    Fill(u, qv::kTypeN1, { 1, 1, 1, 1, 1, 1 }, { 200 });
    EXPECT_EQ(TransposeXy(ud, u, 1), 0);
    EXPECT_EQ(ud.GetType(), qv::kTypeI1);
    EXPECT_EQ(Values(ud), (std::vector<double> { -56 }));
    COstData cu, cud;
    Fill(cu, qv::kTypeComplexN2, { 1, 1, 1, 1, 1, 1 }, { 5, 7 });
    EXPECT_EQ(TransposeXy(cud, cu, 1), 0);
    EXPECT_EQ(cud.GetType(), qv::kTypeComplexI2);
    EXPECT_EQ(Values(cud), (std::vector<double> { 5, -7 }));
    COstData c8, c8d; // complex n8 keeps its type and is copied unchanged
    Fill(c8, qv::kTypeComplexN8, { 1, 1, 1, 1, 1, 1 }, { 5, 7 });
    EXPECT_EQ(TransposeXy(c8d, c8, 1), 0);
    EXPECT_EQ(c8d.GetType(), qv::kTypeComplexN8);
    EXPECT_EQ(Values(c8d), (std::vector<double> { 5, 7 }));
}

TEST(Transpose, FailureIsOutOfMemory)
{
    // Neither type nor size is set. The worker answers 1 and leaves its text in eval_err_message
    // instead of throwing.
    COstData untyped, d;
    EXPECT_EQ(TransposeXz(d, untyped, 0), 1);
    EXPECT_EQ(eval_err_message, "out of memory");
}

TEST(Diag, VectorsMatricesAndStacks)
{
    // In a matrix of width 3 the diagonal steps by 3 + 1 elements, hence 0, 4, 8.
    COstData m, d;
    Fill(m, qv::kTypeR4, { 3, 3, 1, 1, 1, 1 }, Iota(9));
    EXPECT_EQ(DiagXy(d, m), 0);
    EXPECT_EQ(ShapeOf(d), (Shape { 3, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(d), (std::vector<double> { 0, 4, 8 }));

    // With size 1 along the second axis of the pair, the line is spread onto the diagonal of a 3 x
    // 3 matrix and the rest is zero.
    COstData vec, dm;
    Fill(vec, qv::kTypeI2, { 3, 1, 1, 1, 1, 1 }, { 1, 2, 3 });
    EXPECT_EQ(DiagXy(dm, vec), 0);
    EXPECT_EQ(Values(dm), (std::vector<double> { 1, 0, 0, 0, 2, 0, 0, 0, 3 }));

    COstData one, od;
    Fill(one, qv::kTypeR4, { 1, 1, 1, 1, 1, 1 }, { 5 });
    EXPECT_EQ(DiagTv(od, one), 0);
    EXPECT_EQ(Values(od), (std::vector<double> { 5 }));

    // Size 1 along the first axis is not expanded in the same way: the row counts as a 1 x 4
    // matrix, whose diagonal is its first element.
    COstData row, rd;
    Fill(row, qv::kTypeR4, { 1, 4, 1, 1, 1, 1 }, { 7, 8, 9, 10 });
    EXPECT_EQ(DiagXy(rd, row), 0);
    EXPECT_EQ(Values(rd), (std::vector<double> { 7 }));

    COstData wide, wd; // 4 x 6: (k, k) for k = 0..3
    Fill(wide, qv::kTypeR4, { 4, 6, 1, 1, 1, 1 }, Iota(24));
    EXPECT_EQ(DiagXy(wd, wide), 0);
    EXPECT_EQ(Values(wd), (std::vector<double> { 0, 5, 10, 15 }));

    // The diagonal steps by 7 and stops at the shorter side. Six steps would reach index 28 of a
    // 24-element source.
    COstData tall, td; // 6 x 4: four elements, none read beyond the source
    Fill(tall, qv::kTypeR4, { 6, 4, 1, 1, 1, 1 }, Iota(24));
    EXPECT_EQ(DiagXy(td, tall), 0);
    EXPECT_EQ(ShapeOf(td), (Shape { 4, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(Values(td), (std::vector<double> { 0, 7, 14, 21 }));

    // Each matrix holds 9 elements, so plane z starts at z * 9. The result keeps z, and y shrinks
    // to 1.
    COstData stack, sd; // five 3 x 3 matrices along z
    Fill(stack, qv::kTypeR4, { 3, 3, 5, 1, 1, 1 }, Iota(45));
    EXPECT_EQ(DiagXy(sd, stack), 0);
    EXPECT_EQ(ShapeOf(sd), (Shape { 3, 1, 5, 1, 1, 1 }));
    std::vector<double> want;
    for (int z = 0; z < 5; ++z)
        for (int k = 0; k < 3; ++k)
            want.push_back(z * 9 + k * 4);
    EXPECT_EQ(Values(sd), want);

    // Each diagonal step copies a whole x line: y = z = 0 gives elements 0 and 1, y = z = 1 starts
    // at (1 * 2 + 1) * 2 = 6.
    COstData yz, yzd; // pair yz with x carried along: x size 2
    Fill(yz, qv::kTypeR4, { 2, 2, 2, 1, 1, 1 }, Iota(8));
    EXPECT_EQ(DiagYz(yzd, yz), 0);
    EXPECT_EQ(Values(yzd), (std::vector<double> { 0, 1, 6, 7 }));
}

TEST(Diag, ThrownTextGoesToTheMessage)
{
    COstData untyped, d;
    untyped.SetRes(2, 2, 1, 1, 1, 1);
    EXPECT_EQ(DiagXy(d, untyped), 1);
    EXPECT_EQ(eval_err_message, "invalid data type");
}
