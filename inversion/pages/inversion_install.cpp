#include "inversion/pages/inversion_install.h"

#include "inversion/model/mu_options.h"
#include "inversion/pages/form_mu.h"
#include "shell/app.h"
#include "shell/main_frame.h"

namespace qv {

void RegisterInversion(COstrelApp& app)
{
    app.preferences.set(PrefComponent::MuOptions,
        [](OptionReader& reader) { muOptions().ScanfOptions(reader); }, {});
    // The templates are registered once the main frame object exists: the window's command
    // joins the frame with its template.
    app.templates.provide("CMu", [] {
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->steps.waveInversion = [] { muWindow().DisplayWindow(); };
        return muWindow().NewTemplate();
    });
}

} // namespace qv
