// Resource 118: the menu, keys and toolbar of the edit grids. Empty until their owner lands;
// while empty, those windows show the main frame's tables.
#include "resources/menu_tables.h"

namespace qv {

const MenuResourceTable& EditResource()
{
    static const MenuResourceTable table {};
    return table;
}

} // namespace qv
