// The registry of the link between the views and the tools: the program's wiring installs
// the one link at start-up, and a call with none installed is refused loudly.

#include "views/tool_hooks.h"

#include <stdexcept>

namespace {

qv::views::ToolLink* g_toolLink = nullptr;

} // namespace

qv::views::ToolLink& qv::views::toolLink()
{
    if (!g_toolLink)
        throw std::logic_error("no tool link installed: the program's wiring installs it");
    return *g_toolLink;
}

bool qv::views::HasToolLink()
{
    return g_toolLink != nullptr;
}

qv::views::ToolLink* qv::views::SetToolLink(ToolLink* link)
{
    ToolLink* previous = g_toolLink;
    g_toolLink = link;
    return previous;
}
