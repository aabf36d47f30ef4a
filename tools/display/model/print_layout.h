#pragma once
// The arithmetic of the multiple-print page: the grid of cells on the printable area (one line
// height between cells, two more per row for captions, the date line at the bottom), where a
// plot or an image goes inside its cell, the caption and window/level boxes, the print font's
// height on the device, the date text and the window/level text of an image cell. All sizes
// are device pixels.

#include "shell/model/print_state.h"
#include "tools/display/model/print_cell.h"

#include <ctime>
#include <optional>
#include <string>

class COstData;
struct WindowLevel;

namespace qv::display {

// The print font's height for a device of dpi pixels per inch (the stored height is for 96):
// height x dpi / 96 in integer arithmetic, truncated toward zero.
int PrintFontHeight(int height, int dpi);

// 1 when a cell inside the columns x rows grid has its caption flag set (an empty cell too).
int AnyCaption(const PrintCells& cells, int columns, int rows);

// The grid of one page.
struct PageGrid {
    int columns = 1;
    int rows = 1;
    int anyCaption = 0;
    int line = 0;          // line height: gap between cells, caption line, date line
    int height = 0;        // page height left for the cells (without the date line)
    int dateY = -1;        // top of the date line; -1 without the date
    float cellWidth = 0;   // CW
    float cellHeight = 0;  // CH
};

// Lays out columns x rows cells (each brought into 1..8) on a width x height area with the
// line height line; with date the last line is kept for the date.
PageGrid LayoutPage(int width, int height, int line, int columns, int rows, bool date, int anyCaption);

// Where a drawing goes inside its cell: its size, the plot scale (plots only) and the
// top-left corner on the page.
struct CellFit {
    int width = 0;
    int height = 0;
    float scale = 0;
    int x = 0;
    int y = 0;
};

// A plot of plotWidth x plotHeight keeping its aspect and filling the cell (row, column) in
// one direction; nullopt when a size is not positive.
std::optional<CellFit> FitPlot(const PageGrid& grid, int row, int column, int plotWidth, int plotHeight);
// An image of imageWidth x imageHeight (pixels times zoom) fitted the same way; no scale.
std::optional<CellFit> FitImage(const PageGrid& grid, int row, int column, double imageWidth, double imageHeight);

// The caption box of a plot cell: the cell's width below the plot, on the page.
PrintRect PlotCaptionBox(const PageGrid& grid, const CellFit& fit);
// The caption box of an image cell: the image's width below the image, on the page.
PrintRect ImageCaptionBox(const PageGrid& grid, const CellFit& fit);
// The window/level line of an image cell: the image's bottom line, on the page.
PrintRect WindowLevelBox(const PageGrid& grid, const CellFit& fit);

// The date in the classic 24-character layout ("Thu Dec 17 05:30:00 2026") and a newline.
std::string DateText(const std::tm& time);

// The window/level line of a 2-D cell, " w=" window " l=" level. The window text is the name
// of the window's ".window" array when there is one, the level text the name of its ".level"
// array; without a ".level" array the level of the cell's copy is shown in the ".window"
// array's number format, and without a ".window" array the window and level of the copy are
// shown in "default".
std::string WindowLevelText(const COstData* windowData, const COstData* levelData, const WindowLevel& wl);

} // namespace qv::display
