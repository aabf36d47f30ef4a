// Resource 117: the menu, keys and toolbar of the 2-D views. Empty until their owner lands;
// while empty, those windows show the main frame's tables.
#include "resources/menu_tables.h"

namespace qv {

const MenuResourceTable& View2dResource()
{
    static const MenuResourceTable table {};
    return table;
}

} // namespace qv
