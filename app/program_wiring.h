#pragma once
// The program's parts joined to the application: called once before start-up
// (COstrelApp::InitInstance) and once after it.

#include "shell/app_globals.h"
#include "views/tool_hooks.h"

namespace qv {

void WireProgram(AppGlobals& globals);
// The views' link to the tools, the broadcasts and the file dialogs; WireProgram installs it
// (tests that start only some tools install it for their scope).
qv::views::ToolLink& ProgramToolLink();
void WireToolLink();
// The steps that need the main frame (the file open dialog).
void WireAfterStart();

} // namespace qv
