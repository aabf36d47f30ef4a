#pragma once
// The picture of the file dialogs' pin button, which keeps a dialog open after its work.

#include <QIcon>

namespace qv {

// Loose (the pin lying across) or pushed in (only its head seen).
QIcon PinIcon(bool pushed);

} // namespace qv
