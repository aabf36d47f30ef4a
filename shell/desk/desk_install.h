#pragma once
// Puts the data desktop and the allocate form in place: their templates, preferences, the
// main frame's steps and the start-up opening of the desktop.

class COstrelApp;

namespace qv {
void RegisterDesk(COstrelApp& app);
}
