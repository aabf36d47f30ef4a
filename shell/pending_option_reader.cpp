// Placeholder until the option reader is in core: reading the preferences does nothing.
#include "shell/history.h"
#include "shell/main_frame.h"
#include "shell/preferences.h"

void qv::PreferencesRegistry::readText(std::string_view) { }
void CMainFrame::ScanfOptions(OptionReader&) { }
void CHistory::ScanfOptions(OptionReader&) { }
