/*
 * Owns the single print form's frame and document and connects them to the main window's commands
 * and the preferences. DisplayWindow creates the form if needed, leaves its request in
 * pendingWindow and refresh, and updates the views; CFormPrint::OnDraw then consumes both.
 */
#include "tools/display/print/print.h"

#include "core/diagnostics.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/preferences.h"
#include "tools/display/model/print_model.h"
#include "tools/display/print/form_print.h"
#include "views/tool_hooks.h"

#include <QMdiArea>

CPrint::CPrint() = default;

CFormPrint* CPrint::Form() const
{
    return frame_ ? qobject_cast<CFormPrint*>(frame_->widget()) : nullptr;
}

void CPrint::DisplayWindow(WindowItem* window)
{
    qv::Guarded("CPrint::DisplayWindow", [&] {
        CMainFrame* main = CMainFrame::Instance();
        if (!main)
            return;
        if (!displayed || !frame_) {
            doc_.Clear();
            doc_.title = template_.title;
            auto* frame = new CMfiFrame;
            auto* form = new CFormPrint(*this);
            main->MdiArea()->addSubWindow(frame);
            frame->SetForm(form);
            frame->setWindowTitle(QString::fromStdString(template_.title));
            doc_.AddView(form);
            displayed = 1;
            // The frame shares the displayed flag through this pointer, so the CPrint must outlive
            // it.
            frame->displayedFlag = &displayed;
            frame_ = frame;
            form->OnInitialUpdate();
            frame->show();
            frame->KeepInsideArea();
        }
        // Set before UpdateAllViews, so the draw finds the request. A null window asks for a
        // refresh alone.
        pendingWindow = window;
        refresh = 1;
        if (frame_->isMinimized())
            frame_->showNormal();
        main->MdiArea()->setActiveSubWindow(frame_);
        doc_.UpdateAllViews();
    });
}

void CPrint::Refresh()
{
    // Stays set when no form is open.
    refresh = 1;
    if (displayed && frame_)
        doc_.UpdateAllViews();
}

CPrint& printOwner()
{
    // Created on first use and shared by the commands and preferences below.
    static CPrint owner;
    return owner;
}

namespace qv {

void RegisterPrintTool(COstrelApp& app)
{
    app.templates.provide("CPrint", [] {
        // Looked up when the template is requested, not at registration; without a main frame the
        // steps are not installed.
        if (CMainFrame* frame = CMainFrame::Instance()) {
            frame->steps.printForm = [] { printOwner().DisplayWindow(nullptr); };
            frame->refreshSteps.print = [] { printOwner().Refresh(); };
        }
        return printOwner().NewTemplate();
    });
    app.preferences.set(
        PrefComponent::Print,
        [](OptionReader& reader) { display::ScanfPrintOption(reader, printOwner().options); },
        [](std::FILE* file) { display::PrintfPrintOptions(file, printOwner().options); });
}

} // namespace qv
