#pragma once
// Keeps a tool window around its form when the form's contents change after it opened (a
// taller preview, rows shown or hidden, a longer description of the data): the window is
// fitted again when the form wants another height or more width than it has, and moved back
// inside the main window's area when it grew out of it. A form that only wants less width
// keeps its window, so the window does not jump about as the selection changes.

#include "shell/mfi_window.h"

#include <QLayout>

namespace qv::display {

inline void RefitForm(CMfiForm& form)
{
    const QSize want = form.sizeHint();
    if (want.height() == form.height() && want.width() <= form.width())
        return;
    form.FitFrame();
    // The controls take their places now, not at the next pass of the event loop.
    if (QLayout* l = form.layout())
        l->activate();
    if (auto* frame = qobject_cast<CMfiFrame*>(form.parentWidget()))
        frame->KeepInsideArea();
}

} // namespace qv::display
