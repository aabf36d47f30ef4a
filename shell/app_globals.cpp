/*
 * Makes the program's data space and window space the global ones for the lifetime of this object,
 * and registers the shell's own template and preference blocks. Registration only stores
 * callbacks; the preference blocks run when the application reads or writes its file.
 */
#include "shell/app_globals.h"

#include "shell/main_frame.h"

namespace qv {

AppGlobals::AppGlobals()
{
    previousDataSpace_ = setGlobalDataSpace(&dataSpace);
    previousWindowSpace_ = setGlobalWindowSpace(&windowSpace);

    // The shell's own template and preference blocks.
    app.templates.provide("CHistory", [this] { return history.NewTemplate(); });
    // The frame is looked up at each call, since it does not exist yet here; without one the block
    // does nothing.
    app.preferences.set(
        PrefComponent::MainFrame,
        [](OptionReader& r) {
            if (CMainFrame* f = CMainFrame::Instance())
                f->ScanfOptions(r);
        },
        [](std::FILE* file) {
            if (CMainFrame* f = CMainFrame::Instance())
                f->PrintfOptions(file);
        });
    app.preferences.set(
        PrefComponent::History, [this](OptionReader& r) { history.ScanfOptions(r); },
        [this](std::FILE* file) { history.PrintfOptions(file); });
    app.preferences.set(
        PrefComponent::DataSpace, [](OptionReader& r) { globalDataSpace().ScanfOptions(r); },
        [](std::FILE* file) { globalDataSpace().PrintfOptions(file); });
}

AppGlobals::~AppGlobals()
{
    // The windows go before the arrays they show.
    app.ExitInstance();
    setGlobalWindowSpace(previousWindowSpace_);
    setGlobalDataSpace(previousDataSpace_);
}

} // namespace qv
