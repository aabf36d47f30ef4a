#pragma once
// The plain part of the edit grid: which cells are visible and where the cursor goes on
// Enter, Ctrl+Enter and the arrow commands; the cell texts and labels; reading a typed cell
// back into the array; the grid's pen colour. The Qt view (view_edit.h) shows it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class COstData;

namespace qv::views {

inline constexpr std::uint64_t kEditColumns = 4;
inline constexpr std::uint64_t kEditRows = 16;

// The grid over one plane: the plane's sizes, the offsets of the first shown column and row,
// the cursor inside the visible grid and the Enter direction.
struct EditGrid {
    std::uint64_t nx = 1, ny = 1;
    std::uint64_t colOffset = 0, rowOffset = 0;
    std::uint64_t curCol = 0, curRow = 0;
    int enterRight = 0; // 0 Enter moves down, 1 right

    std::uint64_t VisibleCols() const;
    std::uint64_t VisibleRows() const;
    bool ColSlider() const { return nx > kEditColumns; }
    bool RowSlider() const { return ny > kEditRows; }
    std::uint64_t ColSliderMax() const { return ColSlider() ? nx - kEditColumns : 0; }
    std::uint64_t RowSliderMax() const { return RowSlider() ? ny - kEditRows : 0; }
    // The array column and row under the cursor.
    std::uint64_t CellX() const { return colOffset + curCol; }
    std::uint64_t CellY() const { return rowOffset + curRow; }

    // Cursor moves; each answers whether anything moved.
    bool Down();
    bool Up();
    bool Right();
    bool Left();
    bool Enter();
    bool CtrlEnter();
    // A click at a visible grid cell; false outside the grid.
    bool Click(std::uint64_t col, std::uint64_t row);
    // Back to the first cell.
    void Reset() { colOffset = rowOffset = curCol = curRow = 0; }
    // New plane sizes (at least 1 each); offsets and cursor are brought inside.
    void SetSize(std::uint64_t columns, std::uint64_t rows);
};

// The letters of the data axes along the columns and rows under an orientation mode; false
// (letters unchanged) for other modes.
bool AxisLetters(int mode, char& columns, char& rows);
// A column or row label: the letter and the array index ("x12").
std::string CellLabel(char letter, std::uint64_t index);
// The status label of a cell mode (" i:", ..., " mag/phase:"); empty for others.
const char* CellModeLabel(int mode);

// Where the cells of the shown plane lie: element index of cell (c, r) is
// base + c xStride + r yStride.
struct CellAddress {
    std::uint64_t base = 0;
    std::int64_t xStride = 1, yStride = 0;
    std::uint64_t nx = 0, ny = 0; // the plane's sizes
};

// The element of a cell as a complex pair (real types: im 0); false outside the array or
// without a type.
bool ReadCell(const COstData& array, const CellAddress& at, std::uint64_t c, std::uint64_t r,
    float& re, float& im);
// The text of a cell in a mode (0 i, 1 q, 2 mag, 3 phase, 4 i/q, 5 mag/phase) in the array's
// number format; empty outside the array.
std::string CellText(const COstData& array, const CellAddress& at, std::uint64_t c,
    std::uint64_t r, int mode);

// Reads typed text in a cell mode, starting from the element's (re, im); the numbers are read
// without regard to the locale. A number that cannot be read leaves what it would set (modes
// 0, 1, 4); modes 2, 3 and 5 keep the element when their first number cannot be read, and
// mode 5 keeps the current phase when only the magnitude can be read.
void ParseCell(std::string_view text, int mode, float& re, float& im);

enum class CommitResult { Written, Unchanged, Skipped };
// Writes the text typed into cell (c, r) back: nothing when it equals the cell's text;
// skipped without a reason while the array is marked modified (its views have not yet been
// redrawn from a change, so the text may stand for another element); skipped (with why)
// when the array has no type or buffer, or the cell no longer lies inside it. Writing marks
// the array modified; no undo step is made.
CommitResult CommitCellText(COstData& array, const CellAddress& at, std::uint64_t c,
    std::uint64_t r, int mode, std::string_view text, std::string& why);

// The widest of the texts measured, plus 12 pixels: the labels of the visible columns and
// rows and the texts of every visible cell.
using MeasureText = std::function<int(std::string_view)>;
int CellWidth(const COstData& array, const CellAddress& at, const EditGrid& grid, char colLetter,
    char rowLetter, int mode, const MeasureText& measure);

// The grid pen: each channel the mean of the two colours' channels (0x00BBGGRR words).
std::uint32_t MixColors(std::uint32_t a, std::uint32_t b);

} // namespace qv::views
