// Resource 120: the menu, keys and toolbar of the x-y views. Empty until their owner lands;
// while empty, those windows show the main frame's tables.
#include "resources/menu_tables.h"

namespace qv {

const MenuResourceTable& XyResource()
{
    static const MenuResourceTable table {};
    return table;
}

} // namespace qv
