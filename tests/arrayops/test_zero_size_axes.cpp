// Arrays with an axis of size 0 (an empty select, eye or ramp of order 0, an empty subscript
// result) reach the workers through the operators and the tools. Every worker either refuses
// such an array with a text or returns without reading or writing an element; no size - 1
// bound may wrap. Run under the sanitizers, any read or write outside an array fails here.

#include "arrayops/filters/box_filters.h"
#include "arrayops/filters/convolution.h"
#include "arrayops/filters/cross_dot.h"
#include "arrayops/fourier/interp.h"
#include "arrayops/frame/broadcast.h"
#include "arrayops/frame/chop_cat.h"
#include "arrayops/frame/complex_print.h"
#include "arrayops/frame/flip_fill_strip.h"
#include "arrayops/frame/gather_scatter.h"
#include "arrayops/frame/permute_sort.h"
#include "arrayops/frame/rotate_crop.h"
#include "arrayops/frame/shift_ramp_pad.h"
#include "arrayops/frame/transpose_diag.h"
#include "arrayops/matrix/matrix_inverse.h"
#include "arrayops/matrix/matrix_product.h"
#include "arrayops/statistics/extremes.h"
#include "arrayops/statistics/mean_sd_median.h"
#include "arrayops/statistics/projection.h"
#include "arrayops/statistics/ssd.h"
#include "frame_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv::test;

namespace {

using Unary = std::function<void(COstData&, const COstData&)>;
using Binary = std::function<void(COstData&, const COstData&, const COstData&)>;

struct UnaryCase {
    std::string name;
    Unary run;
};
struct BinaryCase {
    std::string name;
    Binary run;
};

// Wraps a worker that answers a status (0 = done) so that a refusal by status counts like a
// thrown text.
struct Refused { };
template <class F> void status(F f)
{
    if (f() != 0)
        throw Refused {};
}

std::vector<UnaryCase> unaryCases()
{
    std::vector<UnaryCase> c;
#define QV_UNARY_CASES(Ax, ax, a)                                                                  \
    c.push_back({ "Max" #Ax, [](auto& d, auto& s) { status([&] { return Max##Ax(d, s); }); } });   \
    c.push_back({ "Min" #Ax, [](auto& d, auto& s) { status([&] { return Min##Ax(d, s); }); } });   \
    c.push_back({ "MaxIndex" #Ax, [](auto& d, auto& s) { MaxIndex##Ax(d, s); } });                 \
    c.push_back({ "MinIndex" #Ax, [](auto& d, auto& s) { MinIndex##Ax(d, s); } });                 \
    c.push_back({ "Mip" #Ax, [](auto& d, auto& s) { Mip##Ax(d, s); } });                           \
    c.push_back({ "Mean" #Ax, [](auto& d, auto& s) { status([&] { return Mean##Ax(d, s); }); } }); \
    c.push_back({ "Sd" #Ax, [](auto& d, auto& s) { status([&] { return Sd##Ax(d, s); }); } });     \
    c.push_back({ "Median" #Ax, [](auto& d, auto& s) { Median##Ax(d, s); } });                     \
    c.push_back({ "Project" #Ax, [](auto& d, auto& s) { Project##Ax(d, s); } });                   \
    c.push_back({ "Integrate" #Ax, [](auto& d, auto& s) { Integrate##Ax(d, s); } });               \
    c.push_back({ "Flip" #Ax, [](auto& d, auto& s) { status([&] { return Flip##Ax(d, s); }); } }); \
    c.push_back({ "Chop" #Ax, [](auto& d, auto& s) { status([&] { return Chop##Ax(d, s); }); } }); \
    c.push_back({ "ChopInPlace" #Ax, [](auto& d, auto& s) {                                        \
                     d.CopyNoUndo(s);                                                              \
                     ChopInPlace##Ax(d);                                                           \
                 } });                                                                             \
    c.push_back({ "Replicate" #Ax, [](auto& d, auto& s) { Replicate##Ax(d, s); } });               \
    c.push_back({ "Interp" #Ax, [](auto& d, auto& s) { Interp##Ax(d, s, 3); } });
    QV_EACH_AXIS(QV_UNARY_CASES)
#undef QV_UNARY_CASES
#define QV_PAIR_CASES(Pr, pr, a, b)                                                                \
    c.push_back({ "Transpose" #Pr,                                                                 \
        [](auto& d, auto& s) { status([&] { return Transpose##Pr(d, s, 0); }); } });               \
    c.push_back({ "Diag" #Pr, [](auto& d, auto& s) { status([&] { return Diag##Pr(d, s); }); } }); \
    c.push_back({ "MatrixInverse" #Pr, [](auto& d, auto& s) { MatrixInverse##Pr(d, s); } });
    QV_EACH_PAIR(QV_PAIR_CASES)
#undef QV_PAIR_CASES
    c.push_back({ "MedianXyz", [](auto& d, auto& s) { MedianXyz(d, s); } });
    c.push_back({ "SortLines", [](auto& d, auto& s) { SortLines(d, s); } });
    c.push_back({ "Tile", [](auto& d, auto& s) { Tile(d, s); } });
    c.push_back({ "CExp", [](auto& d, auto& s) { CExp(d, s); } });
    c.push_back({ "rotxy", [](auto& d, auto& s) { status([&] { return rotxy(d, s); }); } });
    c.push_back({ "rotmxy", [](auto& d, auto& s) { status([&] { return rotmxy(d, s); }); } });
    c.push_back({ "Permute", [](auto& d, auto& s) {
                     const std::int32_t p[6] = { 2, 0, 1, 3, 5, 4 };
                     Permute(d, s, p);
                 } });
    c.push_back({ "MaxFilter", [](auto& d, auto& s) { MaxFilter(d, s, 3, 3, 1, 1, 1, 1, 0); } });
    c.push_back({ "MedianFilterCircular",
        [](auto& d, auto& s) { MedianFilterCircular(d, s, 3, 1, 3, 1, 1, 1, 0); } });
    return c;
}

std::vector<BinaryCase> binaryCases()
{
    std::vector<BinaryCase> c;
#define QV_BINARY_CASES(Ax, ax, a)                                                                 \
    c.push_back({ "Cat" #Ax,                                                                       \
        [](auto& d, auto& x, auto& y) { status([&] { return Cat##Ax(d, x, y); }); } });            \
    c.push_back({ "Cross" #Ax, [](auto& d, auto& x, auto& y) { Cross##Ax(d, x, y); } });           \
    c.push_back({ "Dot" #Ax, [](auto& d, auto& x, auto& y) { Dot##Ax(d, x, y); } });               \
    c.push_back({ "CCorr1d" #Ax, [](auto& d, auto& x, auto& y) { CCorr1d##Ax(d, x, y); } });       \
    c.push_back({ "Corr1d" #Ax, [](auto& d, auto& x, auto& y) { Corr1d##Ax(d, x, y); } });         \
    c.push_back({ "Ssd" #Ax, [](auto& d, auto& x, auto& y) { Ssd##Ax(d, x, y); } });               \
    c.push_back({ "Cssd" #Ax, [](auto& d, auto& x, auto& y) { Cssd##Ax(d, x, y); } });             \
    c.push_back({ "Shift" #Ax, [](auto& d, auto& x, auto& y) { Shift##Ax(d, x, y); } });
    QV_EACH_AXIS(QV_BINARY_CASES)
#undef QV_BINARY_CASES
#define QV_PAIR_CASES(Pr, pr, a, b)                                                                \
    c.push_back({ "MatrixMul" #Pr, [](auto& d, auto& x, auto& y) { MatrixMul##Pr(d, x, y); } });   \
    c.push_back({ "MatrixDiv" #Pr, [](auto& d, auto& x, auto& y) { MatrixDiv##Pr(d, x, y); } });
    QV_EACH_PAIR(QV_PAIR_CASES)
#undef QV_PAIR_CASES
    c.push_back({ "CConv", [](auto& d, auto& x, auto& y) { CConv(d, x, y); } });
    c.push_back({ "CCorr", [](auto& d, auto& x, auto& y) { CCorr(d, x, y); } });
    c.push_back({ "Conv", [](auto& d, auto& x, auto& y) { Conv(d, x, y); } });
    c.push_back({ "Corr", [](auto& d, auto& x, auto& y) { Corr(d, x, y); } });
    c.push_back({ "Select", [](auto& d, auto& x, auto& y) { Select(d, x, y); } });
    c.push_back({ "CopyCentred", [](auto& d, auto& x, auto& y) {
                     d.CopyTypeRes(y);
                     d.AllocateOrThrow();
                     CopyCentred(d, x);
                 } });
    return c;
}

// Sizes 3, 2, 2, 2, 1, 2 with the axis `empty` set to 0; different sizes, so a wrong axis
// shows.
Shape emptyAlong(int empty)
{
    Shape s { 3, 2, 2, 2, 1, 2 };
    s[std::size_t(empty)] = 0;
    return s;
}

// Runs f; true when it refused (a thrown text or a failing status). Any other exception
// fails the test.
template <class F> bool refuses(const std::string& what, F f)
{
    try {
        f();
    } catch (const char*) {
        return true;
    } catch (const Refused&) {
        return true;
    } catch (...) {
        ADD_FAILURE() << what << ": an exception other than a text";
        return true;
    }
    return false;
}

} // namespace

TEST(ZeroSizeAxes, UnaryWorkersRefuseOrGiveAnEmptyResult)
{
    for (const ElementType type : { qv::kTypeR4, qv::kTypeComplexR8 })
        for (int empty = 0; empty < 6; ++empty) {
            COstData source;
            Fill(source, type, emptyAlong(empty));
            for (const UnaryCase& c : unaryCases()) {
                const std::string what
                    = c.name + " " + TypeNames[type] + ", axis " + std::to_string(empty) + " empty";
                COstData out;
                if (refuses(what, [&] { c.run(out, source); }))
                    continue;
                // Done without refusing: nothing made from nothing.
                EXPECT_EQ(out.GetCount(), 0u) << what;
            }
        }
}

TEST(ZeroSizeAxes, BinaryWorkersWithAnEmptyOperandStayInsideTheirArrays)
{
    // An empty operand with a full one in either place, and two empty ones. A result may have
    // elements (a concatenation with a full array), but every element must come from the full
    // operand: its values are checked where the result has the full operand's shape.
    COstData full;
    Fill(full, qv::kTypeR4, { 3, 2, 2, 2, 1, 2 }, Iota(48));
    for (int empty = 0; empty < 6; ++empty) {
        COstData e;
        Fill(e, qv::kTypeR4, emptyAlong(empty));
        for (const BinaryCase& c : binaryCases()) {
            const std::string what = c.name + ", axis " + std::to_string(empty) + " empty";
            const COstData* operands[3][2] = { { &e, &full }, { &full, &e }, { &e, &e } };
            for (const auto& pair : operands) {
                COstData out;
                if (refuses(what, [&] { c.run(out, *pair[0], *pair[1]); }))
                    continue;
                if (pair[0] == &e && pair[1] == &e) {
                    // Nothing, or sums of no terms (a dot product along the empty axis): zeros.
                    for (double v : Values(out))
                        ASSERT_EQ(v, 0.0) << what << " of two empty operands";
                }
                if (out.GetCount() > 0 && out.SameRes(full) && c.name.rfind("Cat", 0) == 0) {
                    EXPECT_EQ(Values(out), Values(full)) << what;
                }
            }
        }
    }
}
