// Box maximum, median and minimum filters, dilate and erode, against SciPy's rank filters and
// the worked cases.

#include "arrayops/filters/box_filters.h"
#include "stats_test_util.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace qv::test;

namespace {

using Filter = void (*)(COstData&, const COstData&, std::int32_t, std::int32_t, std::int32_t,
    std::int32_t, std::int32_t, std::int32_t, std::int32_t);

// Filters along x only, with boxes of 1 on the other five axes, and returns the output flattened;
// a complex element gives two doubles, real part then imaginary part.
std::vector<double> Filtered(
    Filter f, const COstData& a, std::int32_t bx, std::int32_t selector = 0)
{
    COstData out;
    f(out, a, bx, 1, 1, 1, 1, 1, selector);
    return Values(out);
}

// Only const char* is caught, the type the refusals below are thrown as; anything else escapes and
// fails the test. A call that returns normally yields "no failure", so an unexpected success shows
// in the comparison's message.
std::string Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "no failure";
}

} // namespace

TEST(BoxFilters, MatchScipyRankFiltersOnSixAxes)
{
    COstData a;
    const Shape s { 7, 6, 5, 3, 2, 3 };
    Fill(a, qv::kTypeR4, s, RandomValues(7 * 6 * 5 * 3 * 2 * 3, 5, -3, 3, true)); // with ties
    // Odd and even lengths are mixed because they center differently, and the 1 leaves u
    // unfiltered. The plain outputs measure 5, 5, 3, 2, 2 and 2 along x to v.
    const std::int32_t b[6] = { 3, 2, 3, 2, 1, 2 };
    // The loop below relies on this order: f % 3 selects the SciPy name and f < 3 the wrapping
    // mode, so the circular three come first and both halves run maximum, median, minimum.
    const Filter filters[6] = { MaxFilterCircular, MedianFilterCircular, MinFilterCircular,
        MaxFilter, MedianFilter, MinFilter };
    const char* names[3] = { "maximum_filter", "median_filter", "minimum_filter" };
    // numpy axes run v .. x; the plain boxes start at the output position: origin -(b // 2)
    std::string size = "(", origin = "(", valid = "[";
    // SciPy starts a box of length b at i - b // 2 - origin, so the origin -(b // 2) moves the
    // start to i itself; for b = 3 that is i - 1 + 1.
    for (int q = 5; q >= 0; --q) {
        size += std::to_string(b[q]) + ",";
        origin += std::to_string(-(b[q] / 2)) + ",";
        // Keeps the positions whose box lies wholly inside the array, 7 - 3 + 1 = 5 along x.
        valid += ":" + std::to_string(s[q] - std::uint64_t(b[q]) + 1) + ",";
    }
    size += ")";
    origin += ")";
    valid += "]";
    std::vector<std::string> exprs;
    std::vector<COstData> ours(6);
    for (int f = 0; f < 6; ++f) {
        filters[f](ours[f], a, b[0], b[1], b[2], b[3], b[4], b[5], 0);
        std::string e = "scipy.ndimage.";
        e += names[f % 3];
        e += "(a0, size=" + size;
        // With the slice applied, no compared plain box reaches past an edge, so 'nearest' has no
        // effect on the values.
        e += f < 3 ? ", mode='wrap')" : ", origin=" + origin + ", mode='nearest')" + valid;
        exprs.push_back(e);
    }
    const std::vector<NumpyResult> want = RunNumpyMany(exprs, { &a });
    ASSERT_EQ(want.size(), ours.size());
    // The tolerance is 0 because a rank filter picks an input element and does no arithmetic on
    // it.
    for (std::size_t i = 0; i < ours.size(); ++i)
        ExpectNear(ours[i], want[i], 0, exprs[i]);
}

TEST(BoxFilters, WorkedLines)
{
    const COstData a = Line(qv::kTypeR4, { 1, 5, 2, 4 });
    // A circular box of 3 starts at o - 1: output 0 sees 4, 1, 5 and output 3 sees 2, 4, 1.
    EXPECT_EQ(Filtered(MaxFilterCircular, a, 3), (std::vector<double> { 5, 5, 5, 4 }));
    EXPECT_EQ(Filtered(MaxFilter, a, 3), (std::vector<double> { 5, 5 }));
    EXPECT_EQ(Filtered(MaxFilterCircular, a, 2), (std::vector<double> { 4, 5, 5, 4 })); // 3 and 0
    EXPECT_EQ(Filtered(MinFilterCircular, a, 2), (std::vector<double> { 1, 1, 2, 2 }));
    const COstData keys = Line(qv::kTypeR4, { 4, 1, 3, 2 });
    // Sorted, the keys are 1, 2, 3, 4, and index 4 / 2 = 2 holds the 3.
    EXPECT_EQ(Filtered(MedianFilter, keys, 4), std::vector<double> { 3 }); // the upper middle
    // a box longer than the axis meets elements more than once, and each meeting counts
    const COstData two = Line(qv::kTypeR4, { 1, 2 });
    // Output 0 meets 2, 1, 2 and output 1 meets 1, 2, 1, so the repeats decide the median.
    EXPECT_EQ(Filtered(MedianFilterCircular, two, 3), (std::vector<double> { 2, 1 }));
    EXPECT_EQ(Filtered(MedianFilterCircular, two, 4), (std::vector<double> { 2, 2 }));
    // box 1: the input, made floating
    COstData i2 = Line(qv::kTypeI2, { -3, 7 }), out;
    MedianFilter(out, i2, 1, 1, 1, 1, 1, 1, 0);
    EXPECT_EQ(out.GetType(), qv::kTypeR4);
    EXPECT_EQ(Values(out), (std::vector<double> { -3, 7 }));
    COstData r8 = Line(qv::kTypeR8, { 0.1, 0.2 }), r8out;
    MaxFilter(r8out, r8, 1, 1, 1, 1, 1, 1, 0);
    EXPECT_EQ(r8out.GetType(), qv::kTypeR8);
    EXPECT_EQ(Values(r8out)[0], double(0.1f)); // through single precision
}

TEST(BoxFilters, SelectorsKeepWholeElementsAndTiesKeepTheFirst)
{
    // 3+4i (magnitude 5), -6+0i (6, phase pi), 0+2i (phase pi/2)
    const COstData c = Line(qv::kTypeComplexR4, { 3, 4, -6, 0, 0, 2 });
    // Selectors 0 to 3 rank by real part, imaginary part, magnitude and phase; what is written is
    // the complete complex element, not its key.
    EXPECT_EQ(Filtered(MaxFilter, c, 3, 2), (std::vector<double> { -6, 0 }));
    EXPECT_EQ(Filtered(MinFilter, c, 3, 2), (std::vector<double> { 0, 2 }));
    EXPECT_EQ(Filtered(MaxFilter, c, 3, 3), (std::vector<double> { -6, 0 }));
    EXPECT_EQ(Filtered(MaxFilter, c, 3, 1), (std::vector<double> { 3, 4 }));
    // The real parts 3, -6, 0 have the median 0, so 0+2i is written. By magnitude the keys are 5,
    // 6, 2, and 3+4i is the middle one.
    EXPECT_EQ(Filtered(MedianFilter, c, 3, 0), (std::vector<double> { 0, 2 }));
    EXPECT_EQ(Filtered(MedianFilter, c, 3, 2), (std::vector<double> { 3, 4 }));
    const COstData ties = Line(qv::kTypeComplexR4, { 1, 1, 1, 2 });
    // Both real parts are 1. Replacing the winner on equality, in either direction, would return
    // 1+2i.
    EXPECT_EQ(Filtered(MaxFilter, ties, 2), (std::vector<double> { 1, 1 }));
    EXPECT_EQ(Filtered(MinFilter, ties, 2), (std::vector<double> { 1, 1 }));
    // the first in scan order is the lower y before any x
    COstData plane;
    Fill(plane, qv::kTypeComplexR4, { 2, 2, 1, 1, 1, 1 }, { 0, 0, 7, 1, 7, 2, 0, 0 });
    COstData out;
    // 7+1i lies at (1, 0) and 7+2i at (0, 1), so a scan with x innermost meets 7+1i first.
    MaxFilter(out, plane, 2, 2, 1, 1, 1, 1, 0);
    EXPECT_EQ(Values(out), (std::vector<double> { 7, 1 }));
    // not-a-number keys never win; a box of them writes its first element
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const COstData n = Line(qv::kTypeR4, { nan, 2, nan, nan });
    // The three boxes are {nan, 2}, {2, nan} and {nan, nan}, so the number is tried on both sides
    // of a NaN.
    EXPECT_EQ(Filtered(MaxFilter, n, 2)[0], 2);
    EXPECT_EQ(Filtered(MinFilter, n, 2)[1], 2);
    EXPECT_TRUE(std::isnan(Filtered(MaxFilter, n, 2)[2]));
    const COstData low
        = Line(qv::kTypeR4, { -std::numeric_limits<double>::infinity(), -3.4028234663852886e38 });
    // The finite value is the lowest float. A search seeded with that value and comparing strictly
    // would never record it as found.
    EXPECT_EQ(Filtered(MaxFilter, low, 2)[0], -3.4028234663852886e38);
}

TEST(BoxFilters, CircularExtremesOfBoxesLongerThanTheAxis)
{
    // Magnitudes 5, 5, NaN, 5, 1: the winner among ties is the first met from the box's start
    // (o - box / 2) mod n, whatever the box's length; NaN keys never win. Each box is checked
    // against a plain scan of all its taps.
    const std::vector<double> parts { 3, 4, 5, 0, std::numeric_limits<double>::quiet_NaN(), 0, -5,
        0, 1, 0 };
    const COstData a = Line(qv::kTypeComplexR4, parts);
    const std::uint64_t n = 5;
    auto magnitude = [&](std::uint64_t k) { return std::hypot(parts[2 * k], parts[2 * k + 1]); };
    for (const bool max : { true, false })
        for (const std::int32_t box : { 5, 6, 9, 12, 33 }) {
            std::vector<double> want;
            for (std::uint64_t o = 0; o < n; ++o) {
                // Reducing box / 2 modulo n and adding n first keep the unsigned subtraction from
                // going below zero: o = 0 with box 12 gives (0 + 5 - 1) % 5 = 4.
                const std::uint64_t start = (o + n - (std::uint64_t(box) / 2) % n) % n;
                std::uint64_t winner = start;
                bool found = false;
                for (std::uint64_t i = 0; i < std::uint64_t(box); ++i) {
                    const std::uint64_t k = (start + i) % n;
                    const double m = magnitude(k);
                    // m == m is false only for NaN. The found flag is needed because the start
                    // element may itself be NaN, and no later magnitude would compare greater or
                    // less than it.
                    if (m == m
                        && (!found || (max ? m > magnitude(winner) : m < magnitude(winner)))) {
                        winner = k;
                        found = true;
                    }
                }
                want.push_back(parts[2 * winner]);
                want.push_back(parts[2 * winner + 1]);
            }
            // With box 5, output 0 starts at element 3, so its maximum is -5+0i, whereas output 2
            // starts at element 0 and gets 3+4i.
            const std::vector<double> got
                = Filtered(max ? MaxFilterCircular : MinFilterCircular, a, box, 2);
            EXPECT_EQ(got, want) << (max ? "max" : "min") << " box " << box;
        }
    // A box of 2^30 over five elements: every output meets the whole line at once, without a
    // table or a scan of the box's length.
    const COstData line = Line(qv::kTypeR4, { 1, 7, -2, 4, 3 });
    EXPECT_EQ(Filtered(MaxFilterCircular, line, 1 << 30), std::vector<double>(5, 7.0));
    EXPECT_EQ(Filtered(MinFilterCircular, line, 1 << 30), std::vector<double>(5, -2.0));
}

TEST(BoxFilters, DilateAndErodeReadTheSizeVector)
{
    // Must exist before the refused call at the end, whose trace is read back from the recorded
    // history.
    RecordingHostScope host;
    COstData img;
    Fill(
        img, qv::kTypeN1, { 4, 4, 1, 1, 1, 1 }, { 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 });
    COstData sizes = Line(qv::kTypeI2, { 3, 3 });
    COstData d, e, plain;
    // The vector gives the box for x and y, and the axes it leaves out act as 1. The last argument
    // selects the circular form, which keeps the 4 by 4 shape.
    Dilate(d, sizes, img, true);
    // The 1 at (3, 0) comes from (3, 3), which its box reaches by wrapping in y.
    EXPECT_EQ(Values(d), (std::vector<double> { 9, 9, 9, 1, 9, 9, 9, 0, 9, 9, 9, 1, 1, 0, 1, 1 }));
    Dilate(plain, sizes, img, false);
    EXPECT_EQ(ShapeOf(plain), (Shape { 2, 2, 1, 1, 1, 1 }));
    // Each of the four 3 by 3 boxes contains (1, 1), where the 9 lies.
    EXPECT_EQ(Values(plain), (std::vector<double> { 9, 9, 9, 9 }));
    Erode(e, sizes, d, true);
    // The box of (1, 1) covers exactly the block of nine 9s that the dilation wrote.
    EXPECT_EQ(Values(e)[5], 9);
    EXPECT_EQ(Values(e)[0], 0); // the box of (0, 0) wraps onto (3, 1)
    COstData bad = Line(qv::kTypeI2, { 5 }), out;
    EXPECT_EQ(Failure([&] { Dilate(out, bad, img, false); }), "x output resolution <0");
    EXPECT_TRUE(host->historyContains("error caught: Dilate:"));
}

TEST(BoxFilters, RefusedBoxes)
{
    const COstData a = Line(qv::kTypeR4, { 1, 2, 3 });
    COstData out;
    // 3 - 4 + 1 = 0 outputs are refused too, not just a negative count.
    EXPECT_EQ(Failure([&] { MaxFilter(out, a, 4, 1, 1, 1, 1, 1, 0); }), "x output resolution <0");
    EXPECT_EQ(out.GetType(), -1); // sizes stored, no type or buffer
    EXPECT_EQ(out.GetRes(1), 1u);
    COstData plane;
    Fill(plane, qv::kTypeR4, { 3, 2, 1, 1, 1, 1 });
    // The x box of 1 fits; the message names the axis that does not, here y with 2 - 3 + 1 = 0.
    EXPECT_EQ(
        Failure([&] { MinFilter(out, plane, 1, 3, 1, 1, 1, 1, 0); }), "y output resolution <0");
    for (std::int32_t b : { 0, -2 })
        EXPECT_EQ(Failure([&] { MedianFilterCircular(out, a, 1, b, 1, 1, 1, 1, 0); }),
            "box size must be at least 1");
    // The limit is on the product of the lengths, 4096 * 4096 * 2 = 33554432 taps, and applies
    // although the input has just three elements.
    EXPECT_EQ(Failure([&] { MedianFilterCircular(out, a, 4096, 4096, 2, 1, 1, 1, 0); }),
        "median box too large");
    // The selector is checked even though the input is real and each box is 1.
    EXPECT_EQ(Failure([&] { MaxFilterCircular(out, a, 1, 1, 1, 1, 1, 1, 4); }),
        "invalid i,q,mag,phase; must be between 0 and 3");
    COstData none;
    EXPECT_EQ(
        Failure([&] { MaxFilterCircular(out, none, 1, 1, 1, 1, 1, 1, 0); }), "invalid data type");
}
