#pragma once
// The multiple-print composer's plain part: its preferences block, the grid of cells with
// the current cell, the placement of windows into cells (one plane or a whole stack), the
// kind filter of its window list and what the form shows of a cell.

#include "tools/display/model/print_cell.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CLook;
class CMdiView;
class OptionReader;
struct WindowItem;

namespace qv::display {

// "// multiple print options".
void PrintfPrintOptions(std::FILE* file, const PrintOptions& options);
// One token; the grid sizes are brought into 1..8 as they are read.
bool ScanfPrintOption(OptionReader& reader, PrintOptions& options);
int ClampGridSize(int size);

// Moves of the current cell: Left and Right (and Enter, as Right) walk the cells in reading
// order, Up and Down the rows of one column; every move wraps over the whole grid.
enum class CellMove { Left, Right, Up, Down, Enter };

// Kind bits of the window list's filter (1-D, 2-D, XY, RGB).
inline constexpr int kPrintKinds = 0xf0000;

// The kind filter from the four kind buttons' checks (bits of kPrintKinds): the checked
// kinds, every kind when none is checked.
int KindFilter(int checkedKinds);
// Whether a window of that kind is listed under the filter.
bool KindListed(int kind, int filter);

// What the form shows of the current cell.
struct CellDisplay {
    std::string status;
    std::string caption;
    int captionFlag = 0;
    int windowLevelFlag = 0;
    std::uint32_t color = 0xffffff;
};

// The cells, the current cell and the placement rules; the form only shows them.
class PrintComposer {
public:
    explicit PrintComposer(PrintOptions& options);

    PrintOptions& options;
    PrintCells cells;
    int row = 0;
    int column = 0;
    int stuff = 1; // "stuff image volume"
    std::uint64_t z = 0; // positions taken at the last placement
    std::uint64_t t = 0;

    int Columns() const { return ClampGridSize(options.columns); }
    int Rows() const { return ClampGridSize(options.rows); }
    int CellCount() const { return Columns() * Rows(); }
    int Current() const { return row * Columns() + column; }
    PrintCell& CurrentCell() { return cells[static_cast<std::size_t>(Current())]; }
    // Makes cell index c (taken modulo the grid) current.
    void SetCurrent(int c);
    // Makes the cell at (row, column) current; false outside the grid.
    bool SelectCell(int row, int column);

    // Every cell back to the empty values.
    void ClearAll();
    void Move(CellMove move);
    // The up-down controls: columns grow on delta -1 and shrink otherwise, rows the other
    // way round; 1..8; the current cell is kept inside the grid.
    void ChangeColumns(int delta);
    void ChangeRows(int delta);

    // Fills cell c with the window: its defaults, the look copy of its kind, the positions
    // and (with "overwrite caption") its caption. False for a kind that has no look to copy
    // (the cell keeps the window but nothing else is taken).
    bool PlaceWindow(
        WindowItem* window, int kind, const CLook* look, const std::string& caption, int c);
    // Places a window's view from cell c on: with "stuff image volume" up to the whole grid
    // of successive planes along its scroll axis (the view ends advanced), else one plane;
    // c ends on the cell after the last one filled. Returns the number of cells filled.
    int PlaceView(
        WindowItem* window, CMdiView& view, const CLook* look, const std::string& caption, int& c);
    // Option defaults for an empty cell, the cell's own settings for a held one.
    CellDisplay ShowCell() const;

    // The window/level and caption menus (1024..1033; 1028 and 1029 with the chosen colour)
    // and the two checks of the current cell; the menus answer their status text.
    std::string MenuCommand(int id, std::uint32_t color = 0);
    void SetCaptionFlag(int on);
    void SetWindowLevelFlag(int on);
    // A caption typed for the current cell (at most 127 bytes, whole characters).
    void SetCaption(const std::string& text);
    // A colour for the current cell; an empty cell also takes it as the default.
    void SetCellColor(std::uint32_t color);
};

} // namespace qv::display
