// The copies of the copy command without dialog and clipboard: binary copies of the displayed
// values and of the raw elements over rectangle and ellipse regions, "to 1d", every step of a
// t scroll axis, the two text copies (rows, transposed, outside cells, complex cells), an
// empty region, and the copy options with values no dialog writes.

#include "core/mdi_view.h"
#include "core/option_reader.h"
#include "fileio/formats/copy_data.h"
#include "tests/fileio/fileio_test_util.h"

#include <cmath>
#include <complex>
#include <cstdio>

namespace qv::test {
namespace {

// A view that displays a chosen component (the base view shows the real part).
class ShowingView : public CMdiView {
public:
    // kind goes on to the base view, and component is fixed for the view's lifetime.
    ShowingView(int kind, int component)
        : CMdiView(kind)
        , component_(component)
    {
    }
    // Ignores its argument, so each array the view holds shows the same component. The tests use 0
    // for the real part, 1 for the imaginary part and 2 for the magnitude.
    int GetIqmp(int) override { return component_; }

private:
    int component_;
};

CopyMask fullMask(std::uint64_t nx, std::uint64_t ny)
{
    // The mask covers the whole displayed plane, one byte per cell with x fastest; a nonzero byte
    // means the cell is inside.
    return { std::vector<std::uint8_t>(nx * ny, 1), nx, ny };
}

CopyMask rectMask(std::uint64_t nx, std::uint64_t ny, std::uint64_t x0, std::uint64_t y0,
    std::uint64_t w, std::uint64_t h)
{
    // Starts with all cells outside and marks w by h of them. The rectangle must lie within the
    // plane, as the loops write without a bounds check.
    CopyMask m { std::vector<std::uint8_t>(nx * ny, 0), nx, ny };
    for (std::uint64_t y = y0; y < y0 + h; ++y)
        for (std::uint64_t x = x0; x < x0 + w; ++x)
            m.bytes[y * nx + x] = 1;
    return m;
}

// Inside when ((x - cx) / rx)^2 + ((y - cy) / ry)^2 <= 1.
CopyMask ellipseMask(std::uint64_t nx, std::uint64_t ny, double cx, double cy, double rx, double ry)
{
    // cx, cy, rx and ry are in cells and may be fractions, but the radii must not be zero.
    CopyMask m { std::vector<std::uint8_t>(nx * ny, 0), nx, ny };
    for (std::uint64_t y = 0; y < ny; ++y)
        for (std::uint64_t x = 0; x < nx; ++x) {
            const double u = (static_cast<double>(x) - cx) / rx, v = (static_cast<double>(y) - cy) / ry;
            m.bytes[y * nx + x] = u * u + v * v <= 1.0 ? 1 : 0;
        }
    return m;
}

// Elements encode their own coordinates, so a copy taken from a wrong cell, plane or t step shows
// as a wrong number. The real part tells x, y and z apart as long as x and y stay below 100; t
// appears only in the imaginary part.
class CopyDataTest : public FileioTest {
protected:
    // A complex r4 array whose element (x, y, z, t) is (x + 100 y + 10000 z, -(1 + t) (x + 1)).
    COstData* complexArray(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t nt)
    {
        COstData* a = space.NewData(kTypeComplexR4, nx, ny, nz, nt, 1, 1, "img");
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t t = 0; t < nt; ++t)
            for (std::uint64_t z = 0; z < nz; ++z)
                for (std::uint64_t y = 0; y < ny; ++y)
                    for (std::uint64_t x = 0; x < nx; ++x) {
                        // x runs fastest and t slowest. Each element is two floats, hence the
                        // factor 2 below. Element (20, 30, 1, 0) becomes (13020, -21).
                        const std::uint64_t i = ((t * nz + z) * ny + y) * nx + x;
                        p[2 * i] = static_cast<float>(x + 100 * y + 10000 * z);
                        p[2 * i + 1] = -static_cast<float>((1 + t) * (x + 1));
                    }
        return a;
    }
    static std::complex<float> element(const COstData* a, std::uint64_t x, std::uint64_t y,
        std::uint64_t z, std::uint64_t t)
    {
        // Looks the element up through GetAddress rather than by the index formula used for
        // filling, so the expected values don't rest on that formula alone.
        const auto* p = reinterpret_cast<const float*>(a->GetAddress(x, y, z, t, 0, 0));
        return { p[0], p[1] };
    }
    // Both binary copies go into the array of this name. A later copy replaces its contents, so a
    // pointer taken after the first copy is used on after the second.
    COstData* copy() { return space.FindData("binary_copy"); }
    std::string text(CMdiView& view, const CopyMask& mask, bool transposed, bool complex)
    {
        auto fn = complex ? CopyTextComplex : CopyTextReal;
        // The first call passes no buffer and gets the size needed, counting the final NUL; 0
        // means there is nothing to copy.
        const std::uint64_t n = fn(view, mask, transposed, nullptr, 0);
        if (n == 0)
            return "<none>";
        // Filled with X so that a missing NUL at the end would be noticed.
        std::string out(n, 'X');
        EXPECT_EQ(fn(view, mask, transposed, out.data(), n), n);
        EXPECT_EQ(out.back(), '\0');
        // Drops the NUL, so the result compares equal to a plain literal.
        out.pop_back();
        return out;
    }
};

TEST_F(CopyDataTest, RectangleCopiesDisplayedValuesAndRawElements)
{
    COstData* a = complexArray(40, 42, 3, 1);
    ShowingView view(CMdiView::kKind2d, 2); // shows the magnitude
    view.m_data[0] = a;
    view.m_position[0] = 1; // plane z = 1
    // Columns 20 to 29 and rows 30 to 34. The sides differ from each other and from the plane's,
    // so swapped axes or a missed origin would show.
    const CopyMask mask = rectMask(40, 42, 20, 30, 10, 5);
    ASSERT_EQ(CopyBinary(view, mask, {}), 1);
    COstData* c = copy();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetType(), kTypeR4);
    // The region alone sets the first two sizes; without the "all z" option just the plane on show
    // is copied.
    const std::uint64_t sizes[6] = { 10, 5, 1, 1, 1, 1 };
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(c->GetRes(axis), sizes[axis]) << axis;
    // The copy is packed: its rows are 10 apart, not 40 as in the source. The magnitude is
    // rounded, so a comparison within a few units in the last place is used.
    const auto* v = static_cast<const float*>(c->GetBuffer());
    for (std::uint64_t r = 0; r < 5; ++r)
        for (std::uint64_t col = 0; col < 10; ++col)
            EXPECT_FLOAT_EQ(v[r * 10 + col], std::abs(element(a, 20 + col, 30 + r, 1, 0))) << col << "," << r;
    // "complex": the array's own type and elements; the displayed copy becomes the undo.
    ASSERT_EQ(CopyBinaryRaw(view, mask, {}), 1);
    EXPECT_EQ(c->GetType(), kTypeComplexR4);
    EXPECT_EQ(c->GetRes(0), 10u);
    EXPECT_EQ(c->GetRes(1), 5u);
    EXPECT_STREQ(c->GetUndoText(), "undo copy");
    EXPECT_EQ(c->GetUndoType(), kTypeR4);
    // std::complex<float> is laid out as two floats, real part first, which matches the element
    // layout of the array.
    const auto* raw = static_cast<const std::complex<float>*>(c->GetBuffer());
    for (std::uint64_t r = 0; r < 5; ++r)
        for (std::uint64_t col = 0; col < 10; ++col)
            EXPECT_EQ(raw[r * 10 + col], element(a, 20 + col, 30 + r, 1, 0));
}

TEST_F(CopyDataTest, EllipseWithAndWithoutTo1d)
{
    COstData* a = complexArray(12, 9, 1, 1);
    ShowingView view(CMdiView::kKind2d, 0);
    view.m_data[0] = a;
    // The ellipse covers columns 2 to 10 and rows 2 to 6, a box of 9 by 5 cells. Its rows hold 5,
    // 9, 9, 9 and 5 cells, so 37 of the 45 are inside.
    const CopyMask mask = ellipseMask(12, 9, 6.0, 4.0, 4.5, 2.5);
    std::uint64_t x0, x1, y0, y1;
    ASSERT_TRUE(CopyMaskBox(mask, x0, x1, y0, y1));
    // The box limits are inclusive, hence the + 1.
    const std::uint64_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::vector<float> inside;
    // Collects the real parts row by row. The packed copy must keep this order, as the checks
    // below compare position by position.
    for (std::uint64_t y = y0; y <= y1; ++y)
        for (std::uint64_t x = x0; x <= x1; ++x)
            if (mask.bytes[y * 12 + x])
                inside.push_back(element(a, x, y, 0, 0).real());
    ASSERT_LT(inside.size(), w * h); // the box has corners outside the ellipse
    for (const bool raw : { false, true }) {
        SCOPED_TRACE(raw ? "raw" : "displayed");
        auto fn = raw ? CopyBinaryRaw : CopyBinary;
        ASSERT_EQ(fn(view, mask, {}), 1);
        EXPECT_EQ(copy()->GetRes(0), w);
        EXPECT_EQ(copy()->GetRes(1), h);
        // The raw copy holds pairs of floats, so the real part of element i is at 2 * i, while the
        // displayed copy has one float each. With component 0 both must give the same numbers.
        auto value = [&](std::uint64_t i) {
            return raw ? static_cast<const float*>(copy()->GetBuffer())[2 * i]
                       : static_cast<const float*>(copy()->GetBuffer())[i];
        };
        // k moves on only at inside cells, so it steps through the collected values while the
        // loops walk the whole box. Outside cells must be 0, which no inside cell is here: the
        // first one, (4, 2), is 204.
        std::size_t k = 0;
        for (std::uint64_t r = 0; r < h; ++r)
            for (std::uint64_t c = 0; c < w; ++c) {
                const float expected = mask.bytes[(y0 + r) * 12 + x0 + c] ? inside[k++] : 0.0f;
                EXPECT_EQ(value(r * w + c), expected) << c << "," << r;
            }
        // The first option is "all z", the second "to 1d". With the latter the outside cells are
        // left out altogether, giving one row of 37 elements.
        ASSERT_EQ(fn(view, mask, { false, true }), 1); // to 1d
        EXPECT_EQ(copy()->GetRes(0), inside.size());
        EXPECT_EQ(copy()->GetRes(1), 1u);
        for (std::size_t i = 0; i < inside.size(); ++i)
            EXPECT_EQ(value(i), inside[i]) << i;
    }
}

TEST_F(CopyDataTest, AllZWalksTheTScrollAxis)
{
    COstData* a = complexArray(5, 4, 2, 8);
    ShowingView view(CMdiView::kKind2d, 1); // shows the imaginary part
    view.m_data[0] = a;
    // With t as the scroll axis, "all z" steps through the 8 t values instead of the 2 z planes,
    // which is why the copy's third size must be 8.
    view.m_scrollAxis = CMdiView::kScrollT;
    view.m_position[0] = 1;
    // The view stands at t = 5, but the copy must start from t = 0 and take the whole axis.
    view.m_position[1] = 5;
    const CopyMask mask = rectMask(5, 4, 1, 2, 3, 2);
    ASSERT_EQ(CopyBinary(view, mask, { true, false }), 1);
    COstData* c = copy();
    EXPECT_EQ(c->GetRes(2), 8u);
    // This second copy moves the displayed one into the undo buffer, so the loop below can check
    // both at once.
    ASSERT_EQ(CopyBinaryRaw(view, mask, { true, false }), 1);
    EXPECT_EQ(c->GetRes(2), 8u);
    const auto* raw = static_cast<const std::complex<float>*>(c->GetBuffer());
    const auto* shown = static_cast<const float*>(c->GetUndoBuffer());
    for (std::uint64_t t = 0; t < 8; ++t)
        for (std::uint64_t r = 0; r < 2; ++r)
            for (std::uint64_t col = 0; col < 3; ++col) {
                // Steps of 3 by 2 cells follow one another. For t = 5, r = 1 and col = 2 the index
                // is (5 * 2 + 1) * 3 + 2 = 35, and the source element (3, 3, 1, 5) is (10303,
                // -24), so the displayed copy holds -24.
                const std::uint64_t i = (t * 2 + r) * 3 + col;
                const std::complex<float> e = element(a, 1 + col, 2 + r, 1, t); // z stays 1
                EXPECT_EQ(raw[i], e) << t;
                EXPECT_EQ(shown[i], e.imag()) << t;
            }
}

TEST_F(CopyDataTest, TextRowsTransposedOutsideCellsAndComplex)
{
    COstData* a = space.NewData(kTypeR4, 3, 2, 1, 1, 1, 1, "small");
    // Two rows of three values that binary holds exactly, so the six printed decimals carry no
    // rounding.
    const float values[6] = { 1.5f, -2.0f, 3.25f, 4.0f, 0.5f, -6.125f };
    std::memcpy(a->GetBuffer(), values, sizeof values);
    ShowingView view(CMdiView::kKind2d, 0);
    view.m_data[0] = a;
    const CopyMask all = fullMask(3, 2);
    // Cells are separated by tabs and each line ends in CR LF, the last one included. Transposed,
    // each column of the plane becomes a line.
    EXPECT_EQ(text(view, all, false, false),
        "1.500000\t-2.000000\t3.250000\r\n4.000000\t0.500000\t-6.125000\r\n");
    EXPECT_EQ(text(view, all, true, false),
        "1.500000\t4.000000\r\n-2.000000\t0.500000\r\n3.250000\t-6.125000\r\n");
    // A cell outside the region is an empty field between two tabs.
    CopyMask holed = all;
    // Byte 1 is the cell (1, 0), whose value is -2.
    holed.bytes[1] = 0;
    EXPECT_EQ(text(view, holed, false, false),
        "1.500000\t\t3.250000\r\n4.000000\t0.500000\t-6.125000\r\n");
    // Complex cells: real and imaginary part (0 for a real array).
    EXPECT_EQ(text(view, rectMask(3, 2, 1, 1, 2, 1), false, true), "0.500000,0.000000\t-6.125000,0.000000\r\n");
    // The elements are (0, -1) and (1, -2). Transposing the single row puts each on a line of its
    // own, with a comma between its parts.
    COstData* z = complexArray(2, 1, 1, 1);
    view.m_data[0] = z;
    EXPECT_EQ(text(view, fullMask(2, 1), true, true), "0.000000,-1.000000\r\n1.000000,-2.000000\r\n");
    // A buffer shorter than the text holds its start and a NUL; the answer stays the need.
    view.m_data[0] = a;
    // Room for seven characters and the NUL.
    char small[8];
    // Each of the two lines takes 29 characters with its tabs and CR LF, and the NUL makes 59. The
    // answer is the size needed, not the 8 bytes written, so a caller can tell that the text was
    // cut.
    EXPECT_EQ(CopyTextReal(view, all, false, small, sizeof small), 59u);
    EXPECT_STREQ(small, "1.50000");
}

TEST_F(CopyDataTest, EmptyRegionOrForeignMaskCopiesNothing)
{
    COstData* a = complexArray(6, 4, 1, 1);
    ShowingView view(CMdiView::kKind2d, 0);
    view.m_data[0] = a;
    // Makes a 2 by 2 copy first, so the end of the test can show that the refused copies didn't
    // touch it.
    ASSERT_EQ(CopyBinary(view, rectMask(6, 4, 0, 0, 2, 2), {}), 1);
    const CopyMask empty { std::vector<std::uint8_t>(24, 0), 6, 4 };
    // 4 by 6 has the same 24 bytes as the array's 6 by 4 plane, so comparing the byte count isn't
    // enough; the two sizes themselves must match.
    const CopyMask foreign = fullMask(4, 6); // another plane's size
    for (const CopyMask* m : { &empty, &foreign }) {
        EXPECT_EQ(CopyBinary(view, *m, {}), 0);
        EXPECT_EQ(CopyBinaryRaw(view, *m, { true, true }), 0);
        EXPECT_EQ(CopyTextReal(view, *m, false, nullptr, 0), 0u);
        EXPECT_EQ(CopyTextComplex(view, *m, true, nullptr, 0), 0u);
    }
    EXPECT_EQ(copy()->GetRes(0), 2u); // the earlier copy stays
    EXPECT_EQ(copy()->GetRes(1), 2u);
}

CCopy scanned(const std::string& text)
{
    // Starts from the defaults, so an option that is missing or refused keeps its default in the
    // result.
    CCopy o;
    // The stream is opened for reading only, so the cast doesn't lead to a write into the const
    // text.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    OptionReader reader(f, 1);
    // An int thrown while scanning just ends the loop; the options set before it are kept, and the
    // stream is closed on either way out.
    try {
        while (reader.NextToken(1))
            o.ScanfOptions(reader);
    } catch (int) {
    }
    std::fclose(f);
    return o;
}

TEST(CopyOptions, PrintedInOrderAndStoredValuesChecked)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    CCopy o;
    // Sets four of the seven options. The other three print their defaults, so the expected text
    // also pins those down.
    o.text1d = 17;
    o.binary2d = 13;
    o.bitmap1d = 0;
    o.bitmap2d = 0;
    o.PrintfOptions(f);
    // buffer and size are dependable only once the stream is flushed or closed, so this has to
    // come before they are used.
    std::fclose(f);
    const std::string printed(buffer, size);
    // The memory of open_memstream belongs to the caller; printed already has its own copy.
    std::free(buffer);
    EXPECT_EQ(printed, "copy_1dbinary= 0\ncopy_1dtext= 17\ncopy_1dbitmap= 0\ncopy_2dbinary= 13\n"
                       "copy_2dtext= 0\ncopy_2dbitmap= 0\ncopy_xybitmap= 1\n");
    // Reading the printed text back must restore the values, so the two directions are checked
    // against each other.
    const CCopy back = scanned(printed);
    EXPECT_EQ(back.text1d, 17);
    EXPECT_EQ(back.binary2d, 13);
    EXPECT_EQ(back.bitmap1d, 0);
    // Values no dialog could have written keep the defaults.
    const struct {
        // Each row has the text to scan, the member it should reach and the value expected there.
        // For a refused value that is the member's default: 0 for binary1d and text1d, 1 for the
        // two bitmap options. The same 21 is refused for 1-D text and taken for 2-D text, so the
        // check depends on the option, not just on the number.
        const char* line;
        int CCopy::*value;
        int expected;
    } cases[] = {
        { "copy_1dbinary= 45", &CCopy::binary1d, 45 }, // 1 + 4 + 8 + 32
        { "copy_1dbinary= 44", &CCopy::binary1d, 0 }, // without the form bit
        { "copy_1dbinary= 3", &CCopy::binary1d, 0 },
        { "copy_1dtext= 21", &CCopy::text1d, 0 }, // complex is no 1-D text option
        { "copy_2dtext= 21", &CCopy::text2d, 21 },
        { "copy_2dbitmap= 6", &CCopy::bitmap2d, 1 },
        { "copy_xybitmap= -1", &CCopy::bitmapXy, 1 },
        { "copy_xybitmap= 5", &CCopy::bitmapXy, 5 },
    };
    // Each line is scanned into a new CCopy, so no case sees what an earlier one stored.
    for (const auto& c : cases)
        EXPECT_EQ(scanned(std::string(c.line) + "\n").*c.value, c.expected) << c.line;
}

} // namespace
} // namespace qv::test
