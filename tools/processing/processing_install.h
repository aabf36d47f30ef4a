#pragma once
// The processing tools join the program: their slots and document templates.

class COstrelApp;

namespace qv {
void RegisterProcessingTools(COstrelApp& app);
}
