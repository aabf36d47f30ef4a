#pragma once
// The program's parts joined to the application: called once before start-up
// (COstrelApp::InitInstance) and once after it.

#include "shell/app_globals.h"

namespace qv {

void WireProgram(AppGlobals& globals);
// The steps that need the main frame (the file open dialog).
void WireAfterStart();

} // namespace qv
