#include "tools/processing/processing_install.h"

#include "lang/script_space.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"
#include "shell/preferences.h"
#include "tools/processing/equation/bar_equ.h"
#include "tools/processing/equation/form_equ.h"
#include "tools/processing/filter/form_filter.h"
#include "tools/processing/ft/form_ft.h"
#include "tools/processing/model/script_list.h"
#include "tools/processing/script/form_script.h"

namespace qv {

namespace {

// The scripts chosen in the script list, as the tools read them.
class ListedScripts : public ScriptSelection {
public:
    int CountSel(int mask) override { return scriptSpace().CountSel(mask); }
    void* GetSel(int mask, int n) override { return scriptSpace().GetSel(mask, n); }
};

} // namespace

void RegisterProcessingTools(COstrelApp& app)
{
    FillToolSlot("CFilter", &filterTool());
    app.templates.provide("CFilter", [] { return filterTool().NewTemplate(); });
    FillToolSlot("CFt", &ftTool());
    app.templates.provide("CFt", [] { return ftTool().NewTemplate(); });

    // The equation tool, and the equation bar it shares the language with.
    FillToolSlot("CEqu", &equTool());
    app.templates.provide("CEqu", [] {
        if (CMainFrame* frame = CMainFrame::Instance()) {
            frame->steps.toggleEquationBar = [frame] { CBarEqu::Toggle(*frame); };
            frame->steps.equationBarShown = [] { return CBarEqu::IsShown(); };
        }
        return equTool().NewTemplate();
    });

    // The script list: its window, its preferences block and the tools' script source.
    static ListedScripts listed;
    CMfi::SetScriptSelection(&listed);
    app.preferences.set(
        PrefComponent::Script, [](OptionReader& reader) { scriptList().ScanfOptions(reader); },
        [](std::FILE* file) { scriptList().PrintfOptions(file); });
    app.startupSteps.initScriptList = [] { scriptList().InitWindow(); };
    app.templates.provide("CScript", [] {
        if (CMainFrame* frame = CMainFrame::Instance()) {
            frame->steps.scriptList = [] { scriptList().DisplayWindow(); };
            frame->isScriptListActive = [] { return scriptList().IsActive(); };
        }
        return scriptList().NewTemplate();
    });
}

} // namespace qv
