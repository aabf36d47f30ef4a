// Resource 116: the menu, keys and toolbar of the 1-D views. Empty until their owner lands;
// while empty, those windows show the main frame's tables.
#include "resources/menu_tables.h"

namespace qv {

const MenuResourceTable& View1dResource()
{
    static const MenuResourceTable table {};
    return table;
}

} // namespace qv
