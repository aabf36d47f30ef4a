/*
 * Holds one shared table of hooks and sends the refresh after a load through it.
 */
#include "fileio/formats/fileio_hooks.h"

#include "core/host.h"

namespace qv {

FileioHooks& fileioHooks()
{
    static FileioHooks hooks;
    return hooks;
}

void RefreshAfterLoad()
{
    if (fileioHooks().updateAll)
        fileioHooks().updateAll();
    else
        host().updateViews();
}

} // namespace qv
