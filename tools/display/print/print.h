#pragma once
// CPrint: the owner of the multiple-print composer window ("print"). It is no tool of the
// framework: one global record that opens the composer's form once, hands it the window a
// view's "&print..." asked for, and tells it when the arrays or windows changed. The grid
// size and the cell defaults are its settings ("// multiple print options").

#include "core/kept_ref.h"
#include "shell/doc_templates.h"
#include "shell/mfi_window.h"
#include "tools/display/model/print_cell.h"

#include <QPointer>

class COstrelApp;
class CFormPrint;
struct WindowItem;

class CPrint {
public:
    CPrint();
    CPrint(const CPrint&) = delete;
    CPrint& operator=(const CPrint&) = delete;

    qv::DocTemplate* NewTemplate() { return &template_; }
    // Opens the composer (once) and activates it; a window (null from the main frame) goes
    // into the current cell at the form's next draw.
    void DisplayWindow(WindowItem* window);
    // The arrays or windows changed: the form rebuilds its list and drops closed windows.
    void Refresh();
    CMfiFrame* Frame() const { return frame_.data(); }
    CFormPrint* Form() const;

    qv::WindowRef pendingWindow; // placed by the form's next draw
    int displayed = 0; // 1 while the window exists; its frame clears it
    int refresh = 1; // the next draw rebuilds the list and drops stale cells
    qv::display::PrintOptions options;

private:
    qv::DocTemplate template_ { "CPrint", 102, "print" };
    QPointer<CMfiFrame> frame_;
    CMfiDoc doc_;
};

CPrint& printOwner();

namespace qv {
// The composer's template, its preferences block, the main frame's and the views' commands.
void RegisterPrintTool(COstrelApp& app);
} // namespace qv
