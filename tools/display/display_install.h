#pragma once
// The display tools join the program: their tool slots, templates, preference blocks and the
// views' hooks. Start-up calls RegisterDisplayTools once, before the application's
// InitInstance.

class COstrelApp;

namespace qv {
void RegisterDisplayTools(COstrelApp& app);
} // namespace qv
