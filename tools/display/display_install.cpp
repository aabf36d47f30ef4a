#include "tools/display/display_install.h"

#include "tools/display/winlev.h"

namespace qv {

void RegisterDisplayTools(COstrelApp& app)
{
    RegisterWinLevTool(app);
}

} // namespace qv
