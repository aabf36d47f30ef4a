#include "tools/display/print/print_page.h"

namespace qv::display {

bool PrintComposerPage(QWidget*, PrintCells&, PrintOptions&, bool)
{
    return false;
}

} // namespace qv::display
