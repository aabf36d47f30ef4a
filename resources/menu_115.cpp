// Resource 115: the menu, keys and toolbar of the data desktop and the script list. Empty until
// their owner lands; while empty, those windows show the main frame's tables.
#include "resources/menu_tables.h"

namespace qv {

const MenuResourceTable& DesktopResource()
{
    static const MenuResourceTable table {};
    return table;
}

} // namespace qv
