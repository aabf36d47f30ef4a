/*
 * Joins the display tools to the program by passing the same application object to one
 * registration function per tool, in a fixed sequence; the tools themselves stay in their own
 * modules, and adding one means adding a call here.
 */
#include "tools/display/display_install.h"

#include "tools/display/axis.h"
#include "tools/display/caption.h"
#include "tools/display/format.h"
#include "tools/display/lines.h"
#include "tools/display/newdisp/forms_new.h"
#include "tools/display/print/print.h"
#include "tools/display/scroll.h"
#include "tools/display/units.h"
#include "tools/display/winlev.h"
#include "tools/display/zoom.h"

namespace qv {

void RegisterDisplayTools(COstrelApp& app)
{
    RegisterWinLevTool(app);
    RegisterZoomTool(app);
    RegisterScrollTool(app);
    RegisterAxisTool(app);
    RegisterLinesTool(app);
    RegisterFormatTool(app);
    RegisterCaptionTool(app);
    RegisterUnitsTool(app);
    RegisterNewDisplayTools(app);
    RegisterPrintTool(app);
}

} // namespace qv
