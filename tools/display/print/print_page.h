#pragma once
// The composer's page: the print dialog or the print preview, then one page of cells.

#include "tools/display/model/print_cell.h"

class QWidget;

namespace qv::display {

// Asks for a printer (print) or opens the preview, then draws the composer's page of cells.
// Returns false when the user cancelled or nothing could be printed.
bool PrintComposerPage(QWidget* parent, PrintCells& cells, PrintOptions& options, bool preview);

} // namespace qv::display
