// The structural workers against NumPy doing the same data movement on one 6-D array
// (every axis longer than 1): flips, pair transposes, concatenation, rolls, quarter turns,
// axis permutation, padding, modulo tiling, gather and line sorting with NaNs.

#include "arrayops/frame/broadcast.h"
#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/flip_fill_strip.h"
#include "arrayops/frame/gather_scatter.h"
#include "arrayops/frame/permute_sort.h"
#include "arrayops/frame/rotate_crop.h"
#include "arrayops/frame/shift_ramp_pad.h"
#include "arrayops/frame/transpose_diag.h"
#include "numpy_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

using namespace qv::test;

namespace {

// Lengths of x, y, z, t, u, v in that order. NumPy sees the shape reversed, (3, 2, 2, 3, 4, 5), so
// axis k here is axis 5 - k in every expression below.
constexpr Shape kShape { 5, 4, 3, 2, 2, 3 };

// The seed makes the values reproducible. With nans, positions 2, 7, 12 and so on become NaN; in
// an array 5 wide that is the whole column x = 2.
void RandomFill(COstData& a, Shape n, unsigned seed, bool nans = false)
{
    std::mt19937 rng(seed);
    // Drawing floats means that storing them as r4 loses nothing, which the exact comparison in
    // ExpectSame relies on.
    std::uniform_real_distribution<float> u(-100, 100);
    std::vector<double> v(n[0] * n[1] * n[2] * n[3] * n[4] * n[5]);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = nans && i % 5 == 2 ? std::numeric_limits<double>::quiet_NaN() : double(u(rng));
    Fill(a, qv::kTypeR4, n, v);
}

// The workers only move data, so values must match exactly, without a tolerance. NaN never equals
// itself, so two NaNs at the same place are accepted separately. A failed ASSERT leaves this
// helper only, and the test goes on with the next operation.
void ExpectSame(const COstData& ours, const NumpyResult& peer, const std::string& what)
{
    ASSERT_EQ(ShapeOf(ours), peer.shape) << what;
    const std::vector<float> v = FloatValues(ours);
    ASSERT_EQ(v.size(), peer.values.size()) << what;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!(std::isnan(v[i]) && std::isnan(peer.values[i]))) {
            ASSERT_EQ(v[i], peer.values[i]) << what << " at " << i;
        }
}

// Concatenates the pieces as text (a stream: no chains of string additions).
template <class... P> std::string Text(const P&... pieces)
{
    std::ostringstream s;
    (s << ... << pieces);
    return s.str();
}

// One data movement written twice: as a NumPy expression over a0, a1 and a2, and as a call that
// fills an empty destination.
struct Op {
    std::string expr;
    std::function<void(COstData&)> ours;
};

} // namespace

TEST(FrameNumpy, DataMovementMatchesNumpy)
{
    COstData a0, a1, a2;
    RandomFill(a0, kShape, 1);
    RandomFill(a1, kShape, 2);
    RandomFill(a2, { 5, 7, 3, 1, 1, 1 }, 3, true);
    // Entries are only collected here and run in the loop at the end. The lambdas refer to the
    // arrays and function tables by reference, so those must stay in scope until then, while loop
    // variables such as k and s are captured by value.
    std::vector<Op> ops;

    using Unary = int (*)(COstData&, const COstData&);
    const Unary flips[6] = { FlipX, FlipY, FlipZ, FlipT, FlipU, FlipV };
    for (int k = 0; k < 6; ++k)
        ops.push_back({ Text("np.flip(a0, axis=", 5 - k, ")"),
            [&, k](COstData& d) { ASSERT_EQ(flips[k](d, a0), 0); } });

    using Pair = int (*)(COstData&, const COstData&, int);
    // Each of the 15 axis pairs occurs once. TransposeXz with { 0, 2 } becomes np.swapaxes(a0, 5,
    // 3).
    const std::pair<Pair, std::pair<int, int>> pairs[]
        = { { TransposeXy, { 0, 1 } }, { TransposeXz, { 0, 2 } }, { TransposeXt, { 0, 3 } },
              { TransposeXu, { 0, 4 } }, { TransposeXv, { 0, 5 } }, { TransposeYz, { 1, 2 } },
              { TransposeYt, { 1, 3 } }, { TransposeYu, { 1, 4 } }, { TransposeYv, { 1, 5 } },
              { TransposeZt, { 2, 3 } }, { TransposeZu, { 2, 4 } }, { TransposeZv, { 2, 5 } },
              { TransposeTu, { 3, 4 } }, { TransposeTv, { 3, 5 } }, { TransposeUv, { 4, 5 } } };
    // f = f copies the function pointer into the lambda, which outlives the loop variable; C++17
    // also does not let a lambda capture a structured binding directly.
    for (const auto& [f, ab] : pairs)
        ops.push_back({ Text("np.swapaxes(a0, ", 5 - ab.first, ", ", 5 - ab.second, ")"),
            [&, f = f](COstData& d) { ASSERT_EQ(f(d, a0, 0), 0); } });

    using Binary = int (*)(COstData&, const COstData&, const COstData&);
    const Binary cats[6] = { CatX, CatY, CatZ, CatT, CatU, CatV };
    for (int k = 0; k < 6; ++k)
        ops.push_back({ Text("np.concatenate([a0, a1], axis=", 5 - k, ")"),
            [&, k](COstData& d) { ASSERT_EQ(cats[k](d, a0, a1), 0); } });

    using Shift = void (*)(COstData&, const COstData&, const COstData&);
    const Shift shifts[6] = { ShiftX, ShiftY, ShiftZ, ShiftT, ShiftU, ShiftV };
    // The amounts cover a negative shift and ones beyond the length, which must wrap. On x, of
    // length 5, all three mean a shift by 2; on y, of length 4, they mean 2, 1 and 3.
    for (int k = 0; k < 6; ++k)
        for (int s : { 2, -3, 7 })
            ops.push_back({ Text("np.roll(a0, ", s, ", axis=", 5 - k, ")"), [&, k, s](COstData& d) {
                               COstData amount;
                               Fill(amount, qv::kTypeI4, { 1, 1, 1, 1, 1, 1 }, { double(s) });
                               shifts[k](d, a0, amount);
                           } });

    // Axes (4, 5) are y and x in NumPy's order. The two workers turn in opposite directions, and
    // the lengths 5 and 4 change places.
    ops.push_back(
        { "np.rot90(a0, -1, axes=(4, 5))", [&](COstData& d) { ASSERT_EQ(rotxy(d, a0), 0); } });
    ops.push_back(
        { "np.rot90(a0, 1, axes=(4, 5))", [&](COstData& d) { ASSERT_EQ(rotmxy(d, a0), 0); } });

    // Result axis m takes source axis perm[m], so the result is { 3, 5, 4, 2, 3, 2 }. NumPy wants
    // the same list with both positions and values reversed, which the loop builds as 1,0,2,4,5,3.
    const std::int32_t perm[6] = { 2, 0, 1, 3, 5, 4 };
    std::string axes;
    for (int j = 0; j < 6; ++j)
        axes += Text(5 - perm[5 - j], j < 5 ? "," : "");
    ops.push_back(
        { Text("np.transpose(a0, (", axes, "))"), [&](COstData& d) { Permute(d, a0, perm); } });

    ops.push_back({ "np.pad(a0, [(0, 0)] * 5 + [(1, 2)])", [&](COstData& d) {
                       // PadX writes into a prepared destination, so its length must already be 5
                       // + 1 + 2 = 8. NumPy's last pair of widths is the x axis.
                       d.SetTypeRes(qv::kTypeR4, 8, 4, 3, 2, 2, 3);
                       d.AllocateOrThrow();
                       PadX(d, a0, 1, 2);
                   } });
    ops.push_back({ "np.pad(a0, [(0, 0)] * 3 + [(2, 1)] + [(0, 0)] * 2)", [&](COstData& d) {
                       // z grows from 3 to 3 + 2 + 1 = 6. The pair (2, 1) comes fourth in NumPy's
                       // list, after v, u and t.
                       d.SetTypeRes(qv::kTypeR4, 5, 4, 6, 2, 2, 3);
                       d.AllocateOrThrow();
                       PadZ(d, a0, 2, 1);
                   } });

    // x, y, t and v grow past the source and wrap; z and u keep their length. Each pass of the
    // loop wraps another np.take round the expression, and for x the indices are 0 1 2 3 4 0 1.
    const Shape tiled { 7, 5, 3, 3, 2, 4 };
    std::string tile = "a0";
    for (int k = 0; k < 6; ++k)
        tile = Text(
            "np.take(", tile, ", np.arange(", tiled[k], ") % ", kShape[k], ", axis=", 5 - k, ")");
    ops.push_back({ tile, [&](COstData& d) {
                       d.SetTypeRes(
                           qv::kTypeR4, tiled[0], tiled[1], tiled[2], tiled[3], tiled[4], tiled[5]);
                       d.AllocateOrThrow();
                       Tile(d, a0);
                   } });

    ops.push_back({ "np.take(a0, np.array([3, -1, 5, 0, -6]) % 4, axis=4)", [&](COstData& d) {
                       COstData index, init;
                       // Indices outside 0 to 3 wrap with a non-negative result, so 3, -1, 5, 0,
                       // -6 select rows 3, 3, 1, 0, 2.
                       Fill(index, qv::kTypeI4, { 1, 5, 1, 1, 1, 1 }, { 3, -1, 5, 0, -6 });
                       Fill(init, qv::kTypeR4, { 5, 5, 3, 2, 2, 3 });
                       IndexArrays ia;
                       // Axis 1 is y. Only the address is stored, so index must live until Gather
                       // returns.
                       ia.axis[1] = &index;
                       Gather(d, a0, init, ia);
                   } });

    ops.push_back({ "np.sort(a2, axis=4)", [&](COstData& d) {
                       // NumPy's axis 4 is y, so lines of 7 are sorted. NumPy places NaNs last,
                       // and the lines at x = 2 consist of nothing else.
                       d.CopyTypeRes(a2);
                       d.AllocateOrThrow();
                       SortLines(d, a2);
                   } });

    std::vector<std::string> exprs;
    for (const Op& op : ops)
        exprs.push_back(op.expr);
    // The expressions are evaluated in one call, and results are matched to ops by position, so
    // both lists must keep the same order.
    const std::vector<NumpyResult> peer = RunNumpy(exprs, { &a0, &a1, &a2 });
    ASSERT_EQ(peer.size(), ops.size());
    for (std::size_t k = 0; k < ops.size(); ++k) {
        // A fresh destination per operation keeps a result from leaking into the next comparison.
        COstData d;
        ops[k].ours(d);
        ExpectSame(d, peer[k], ops[k].expr);
    }
}
