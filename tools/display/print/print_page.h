#pragma once
// The composer's page: the print dialog or the print preview, then one page of cells.

#include "tools/display/model/print_cell.h"
#include "tools/display/model/print_layout.h"

#include <ctime>

class QPainter;
class QPrinter;
class QWidget;

namespace qv::display {

// Asks for a printer (print) or opens the preview, then draws the composer's page of cells.
// Returns false when the user cancelled or nothing could be printed.
bool PrintComposerPage(QWidget* parent, PrintCells& cells, PrintOptions& options, bool preview);

// Draws the page on a printer without a dialog (one page); false when the printer could not
// be opened. The printing flag is set while it runs.
bool PrintComposerPageOn(QPrinter& printer, PrintCells& cells, const PrintOptions& options, bool preview);

// Draws the page with a painter already begun on a print device: the cells of the grid, their
// captions and window/level lines and, with the date on, the date of time at the bottom left.
// Answers the grid it laid out.
PageGrid DrawComposerPage(QPainter& painter, PrintCells& cells, const PrintOptions& options, bool preview,
    const std::tm& time);

} // namespace qv::display
