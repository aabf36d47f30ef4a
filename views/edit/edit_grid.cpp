/*
 * Does the arithmetic behind the edit grid without touching a widget. An array column or row is
 * the sum of a scroll offset and a cursor place inside a window of at most 4 x 16 cells, and the
 * move functions change these so that the sum stays inside the plane. cellIndex turns such a cell
 * into an element index for reading and writing alike. CommitCellText then formats the element,
 * compares it with the typed text, parses the text over the old value and stores the result.
 */
#include "views/edit/edit_grid.h"
#include "core/number_read.h"

#include "core/cursors.h"
#include "core/ost_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::views {

std::uint64_t EditGrid::VisibleCols() const
{
    // At least one column is reported even for nx 0, so that SetSize can subtract 1 from the
    // result without wrapping around.
    return std::max<std::uint64_t>(1, std::min(nx, kEditColumns));
}

std::uint64_t EditGrid::VisibleRows() const
{
    return std::max<std::uint64_t>(1, std::min(ny, kEditRows));
}

bool EditGrid::Down()
{
    // The cursor first walks to the last visible row, then stays there while the window scrolls.
    // With ny 20, curRow stops at 15 and rowOffset climbs to 4, which reaches row 19, the last
    // one.
    if (curRow + 1 < VisibleRows())
        ++curRow;
    else if (curRow + rowOffset + 1 < ny)
        ++rowOffset;
    else
        return false;
    return true;
}

bool EditGrid::Up()
{
    // The mirror of Down: the window scrolls back only once the cursor stands in its top row.
    if (curRow > 0)
        --curRow;
    else if (rowOffset > 0)
        --rowOffset;
    else
        return false;
    return true;
}

bool EditGrid::Right()
{
    if (curCol + 1 < VisibleCols())
        ++curCol;
    else if (curCol + colOffset + 1 < nx)
        ++colOffset;
    else
        return false;
    return true;
}

bool EditGrid::Left()
{
    if (curCol > 0)
        --curCol;
    else if (colOffset > 0)
        --colOffset;
    else
        return false;
    return true;
}

namespace {

// One Enter step along a line (cursor a and offset ao over size n with v visible), then to
// the start of the next line (cursor b and offset bo over m with w visible).
bool enterStep(std::uint64_t& a, std::uint64_t& ao, std::uint64_t n, std::uint64_t v,
    std::uint64_t& b, std::uint64_t& bo, std::uint64_t m, std::uint64_t w)
{
    // With n 6 and v 4, a runs from 0 to 3, then ao from 1 to 2, which ends at index 5; the next
    // step goes to the following line. Both a and ao are cleared there, as the line starts again
    // at index 0 only if the scroll offset goes too.
    if (a + 1 < v) {
        ++a;
    } else if (a + 1 + ao < n) {
        ++ao;
    } else if (b + 1 < w) {
        ++b;
        a = ao = 0;
    } else if (b + 1 + bo < m) {
        ++bo;
        a = ao = 0;
    } else {
        return false;
    }
    return true;
}

// The same order, scrolling before the cursor moves.
bool ctrlEnterStep(std::uint64_t& a, std::uint64_t& ao, std::uint64_t n, std::uint64_t v,
    std::uint64_t& b, std::uint64_t& bo, std::uint64_t m, std::uint64_t w)
{
    // With n 6 and v 4 and both at 0, ao goes to 2 first while a stays, then a goes to 3. The
    // indexes are still 0 to 5 in turn; only the part of the grid on show differs.
    if (v + ao < n) {
        ++ao;
    } else if (a + 1 < v) {
        ++a;
    } else if (w + bo < m) {
        ++bo;
        a = ao = 0;
    } else if (b + 1 < w) {
        ++b;
        a = ao = 0;
    } else {
        return false;
    }
    return true;
}

} // namespace

bool EditGrid::Enter()
{
    // The axis passed first is the one Enter runs along; the second advances when the first is
    // used up.
    return enterRight
        ? enterStep(curCol, colOffset, nx, VisibleCols(), curRow, rowOffset, ny, VisibleRows())
        : enterStep(curRow, rowOffset, ny, VisibleRows(), curCol, colOffset, nx, VisibleCols());
}

bool EditGrid::CtrlEnter()
{
    return enterRight
        ? ctrlEnterStep(curCol, colOffset, nx, VisibleCols(), curRow, rowOffset, ny, VisibleRows())
        : ctrlEnterStep(curRow, rowOffset, ny, VisibleRows(), curCol, colOffset, nx, VisibleCols());
}

bool EditGrid::Click(std::uint64_t col, std::uint64_t row)
{
    // Column and row count from the corner of the window, not of the array, so both the window and
    // a smaller plane limit them. A refused click leaves the cursor as it was.
    if (col >= kEditColumns || col >= nx || row >= kEditRows || row >= ny)
        return false;
    curCol = col;
    curRow = row;
    return true;
}

void EditGrid::SetSize(std::uint64_t columns, std::uint64_t rows)
{
    nx = std::max<std::uint64_t>(1, columns);
    ny = std::max<std::uint64_t>(1, rows);
    // The new sizes must be stored first, since both limits derive from them. With nx 10 the
    // offset is held to 6 and the cursor to 3, so their sum cannot pass column 9.
    colOffset = std::min(colOffset, ColSliderMax());
    rowOffset = std::min(rowOffset, RowSliderMax());
    curCol = std::min(curCol, VisibleCols() - 1);
    curRow = std::min(curRow, VisibleRows() - 1);
}

bool AxisLetters(int mode, char& columns, char& rows)
{
    static constexpr struct {
        int mode;
        char c, r;
    } kLetters[] = { { 0, 'x', 'y' }, { 1, 'x', 'z' }, { 2, 'x', 't' }, { 5, 'y', 'z' },
        { 6, 'y', 't' }, { 9, 'z', 't' } };
    for (const auto& l : kLetters)
        if (l.mode == mode) {
            columns = l.c;
            rows = l.r;
            return true;
        }
    return false;
}

std::string CellLabel(char letter, std::uint64_t index)
{
    char text[24];
    // A letter, the 20 digits of the largest 64-bit number and the terminator fit into 24 bytes,
    // so n does not exceed what was written.
    const int n = std::snprintf(text, sizeof text, "%c%llu", letter, static_cast<unsigned long long>(index));
    return std::string(text, std::size_t(n > 0 ? n : 0));
}

const char* CellModeLabel(int mode)
{
    static constexpr const char* kLabels[6] = { " i:", " q:", " mag:", " phase:", " i/q:", " mag/phase:" };
    return mode >= 0 && mode < 6 ? kLabels[mode] : "";
}

namespace {

bool cellIndex(const COstData& array, const CellAddress& at, std::uint64_t c, std::uint64_t r,
    std::uint64_t& index)
{
    // Column and row are tested singly, because a column past the edge could still give a valid
    // index: with strides 1 and 4 and nx 4, column 5 of row 0 would land on column 1 of row 1.
    if (array.GetType() < 0 || !array.GetBuffer() || c >= at.nx || r >= at.ny)
        return false;
    // The sum is signed because strides may be negative; a result below zero or past the last
    // element is refused before it is used as an index.
    const std::int64_t i = std::int64_t(at.base) + std::int64_t(c) * at.xStride + std::int64_t(r) * at.yStride;
    if (i < 0 || std::uint64_t(i) >= array.GetCount())
        return false;
    index = std::uint64_t(i);
    return true;
}

// One number as "%f" reads it: blanks skipped, an optional sign, then the number; the
// position moves past it. False when no number stands there.
bool readNumber(std::string_view text, std::size_t& pos, float& out)
{
    // Too large becomes infinite, too small a signed zero.
    std::size_t used = 0;
    // The position may equal the text's length but not exceed it, or substr throws. Callers that
    // step over a separator therefore test pos < text.size() before they increase it.
    if (!qv::ScanReal(text.substr(pos), out, &used))
        return false;
    pos += used;
    return true;
}

} // namespace

bool ReadCell(const COstData& array, const CellAddress& at, std::uint64_t c, std::uint64_t r,
    float& re, float& im)
{
    std::uint64_t index = 0;
    if (!cellIndex(array, at, c, r, index))
        return false;
    FloatCursor cursor;
    cursor.Bind(&array);
    cursor.SeekIndex(0);
    float pair[2] = { 0.0f, 0.0f };
    cursor.ReadComplexAt(pair, index);
    re = pair[0];
    im = array.IsComplex() ? pair[1] : 0.0f;
    return true;
}

std::string CellText(const COstData& array, const CellAddress& at, std::uint64_t c,
    std::uint64_t r, int mode)
{
    std::string text;
    float re = 0.0f, im = 0.0f;
    if (ReadCell(array, at, c, r, re, im))
        array.FormatComplex(text, mode, re, im);
    return text;
}

void ParseCell(std::string_view text, int mode, float& re, float& im)
{
    std::size_t pos = 0;
    float a = 0.0f, b = 0.0f;
    switch (mode) {
    case 0:
        if (readNumber(text, pos, a))
            re = a;
        break;
    case 1:
        if (readNumber(text, pos, a))
            im = a;
        break;
    case 2:
        if (readNumber(text, pos, a)) {
            // The phase must be taken before re is overwritten. Typing 10 over (3, 4) keeps the
            // direction and gives (6, 8).
            const float phase = std::atan2(im, re);
            re = a * std::cos(phase);
            im = a * std::sin(phase);
        }
        break;
    case 3:
        if (readNumber(text, pos, a)) {
            // The typed number is an angle in radians; the length comes from the old pair. Typing
            // 0 over (3, 4) gives (5, 0).
            const float magnitude = std::sqrt(re * re + im * im);
            re = magnitude * std::cos(a);
            im = magnitude * std::sin(a);
        }
        break;
    case 4:
        if (readNumber(text, pos, a)) {
            // From "1.5/2" the pair becomes (1.5, 2); from "1.5" alone only re changes and im
            // keeps its old value.
            re = a;
            // One separating character, then the second number.
            if (pos < text.size() && readNumber(text, ++pos, b))
                im = b;
        }
        break;
    case 5:
        if (readNumber(text, pos, a)) {
            // The old phase is the fallback for a missing second number: typing 3 over (0, 2)
            // gives about (0, 3).
            float phase = std::atan2(im, re);
            if (pos < text.size() && readNumber(text, ++pos, b))
                phase = b;
            re = a * std::cos(phase);
            im = a * std::sin(phase);
        }
        break;
    default:
        break;
    }
}

CommitResult CommitCellText(COstData& array, const CellAddress& at, std::uint64_t c,
    std::uint64_t r, int mode, std::string_view text, std::string& why)
{
    why.clear();
    // A change not yet drawn (a rotation, a crop, another edit) may have moved the cell
    // under the edit box: the text belongs to what was shown before, so it is not written.
    if (array.IsModified())
        return CommitResult::Skipped;
    // cellIndex would refuse this case too, but testing it here first gives the user a reason of
    // its own.
    if (array.GetType() < 0 || !array.GetBuffer()) {
        why = "edit not written: the array has no element type";
        return CommitResult::Skipped;
    }
    std::uint64_t index = 0;
    if (!cellIndex(array, at, c, r, index)) {
        why = "edit not written: the cell lies outside the array";
        return CommitResult::Skipped;
    }
    float re = 0.0f, im = 0.0f;
    // The result needs no test, as cellIndex has just accepted the same cell. The pair read here
    // also supplies the parts that ParseCell leaves alone.
    ReadCell(array, at, c, r, re, im);
    std::string shown;
    array.FormatComplex(shown, mode, re, im);
    // Comparing texts, not numbers, protects digits that the format does not show: an element
    // 1.23456 shown as 1.23 is not replaced by 1.23 when the user merely passes through the cell.
    if (shown == text)
        return CommitResult::Unchanged;
    ParseCell(text, mode, re, im);
    FloatCursor cursor;
    cursor.Bind(&array);
    cursor.SeekIndex(0);
    cursor.PutComplexAt(re, im, index);
    // While this mark stands, further commits into the array are skipped by the first test above.
    array.SetModified(1);
    return CommitResult::Written;
}

int CellWidth(const COstData& array, const CellAddress& at, const EditGrid& grid, char colLetter,
    char rowLetter, int mode, const MeasureText& measure)
{
    int widest = 0;
    // Without a measuring function each text counts as 0 wide, which leaves the 12 pixels of
    // padding.
    const auto take = [&](const std::string& t) { widest = std::max(widest, measure ? measure(t) : 0); };
    for (std::uint64_t j = 0; j < grid.VisibleCols(); ++j)
        take(CellLabel(colLetter, grid.colOffset + j));
    for (std::uint64_t j = 0; j < grid.VisibleRows(); ++j)
        take(CellLabel(rowLetter, grid.rowOffset + j));
    // Only cells on show are measured, at most 64, so the width can change as the grid scrolls to
    // longer or shorter numbers.
    for (std::uint64_t r = grid.rowOffset; r < std::min(grid.rowOffset + grid.VisibleRows(), grid.ny); ++r)
        for (std::uint64_t c = grid.colOffset; c < std::min(grid.colOffset + grid.VisibleCols(), grid.nx); ++c)
            take(CellText(array, at, c, r, mode));
    return widest + 12;
}

std::uint32_t MixColors(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        // Halving before adding keeps the sum within its 8 bits, so nothing carries into the next
        // channel. Two channels of 255 give 254, as each half is rounded down.
        mixed |= (ca / 2 + cb / 2) << shift;
    }
    return mixed;
}

} // namespace qv::views
