#include "tools/processing/processing_install.h"

#include "shell/app.h"
#include "shell/model/tool_slots.h"
#include "tools/processing/filter/form_filter.h"

namespace qv {

void RegisterProcessingTools(COstrelApp& app)
{
    FillToolSlot("CFilter", &filterTool());
    app.templates.provide("CFilter", [] { return filterTool().NewTemplate(); });
}

} // namespace qv
