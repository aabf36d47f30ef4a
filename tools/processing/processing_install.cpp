#include "tools/processing/processing_install.h"

#include "shell/app.h"
#include "shell/model/tool_slots.h"
#include "tools/processing/filter/form_filter.h"
#include "tools/processing/ft/form_ft.h"

namespace qv {

void RegisterProcessingTools(COstrelApp& app)
{
    FillToolSlot("CFilter", &filterTool());
    app.templates.provide("CFilter", [] { return filterTool().NewTemplate(); });
    FillToolSlot("CFt", &ftTool());
    app.templates.provide("CFt", [] { return ftTool().NewTemplate(); });
}

} // namespace qv
