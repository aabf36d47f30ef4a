/*
 * Hooks the processing tools into the running program by filling tables of slots, document
 * templates, preferences and startup steps. Most tools follow one pattern: the tool object from
 * its accessor function goes into a named slot, and a closure under the same name makes its
 * document template on request. The script list takes another path, with no slot filled here; it
 * joins through the script selection, its preferences, a startup step and the frame's hooks. Tools
 * with saved options also register a reader and, where the options are written back, a writer.
 */
#include "tools/processing/processing_install.h"

#include "lang/script_space.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"
#include "shell/preferences.h"
#include "tools/processing/arrival/form_tarrive.h"
#include "tools/processing/direction/form_wavedir.h"
#include "tools/processing/equation/bar_equ.h"
#include "tools/processing/equation/form_equ.h"
#include "tools/processing/filter/form_filter.h"
#include "tools/processing/ft/form_ft.h"
#include "tools/processing/model/script_list.h"
#include "tools/processing/pipe/form_pipe.h"
#include "tools/processing/resolution/form_res.h"
#include "tools/processing/script/form_script.h"
#include "tools/processing/shift/form_shift.h"
#include "tools/processing/spin/form_spin.h"
#include "tools/processing/unwrap/form_unwrap.h"
#include "views/tool_hooks.h"

namespace qv {

namespace {

// The scripts chosen in the script list, as the tools read them.
class ListedScripts : public ScriptSelection {
public:
    // Both calls go straight to the script space and keep nothing here, so a tool sees the
    // selection bits as they stand at the moment it asks.
    int CountSel(int mask) override { return scriptSpace().CountSel(mask); }
    void* GetSel(int mask, int n) override { return scriptSpace().GetSel(mask, n); }
};

} // namespace

// The closures capture no tool; they call the accessor again when they run, which works because
// each accessor hands back the object it gave to the slot.
void RegisterProcessingTools(COstrelApp& app)
{
    FillToolSlot("CFilter", &filterTool());
    app.templates.provide("CFilter", [] { return filterTool().NewTemplate(); });
    FillToolSlot("CFt", &ftTool());
    app.templates.provide("CFt", [] { return ftTool().NewTemplate(); });

    // The equation tool, and the equation bar it shares the language with.
    FillToolSlot("CEqu", &equTool());
    // The frame's hooks are set when the template is asked for, not at registration. Without a
    // frame the template is still returned and the hooks stay as they were; a later request simply
    // assigns them again.
    app.templates.provide("CEqu", [] {
        if (CMainFrame* frame = CMainFrame::Instance()) {
            frame->steps.toggleEquationBar = [frame] { CBarEqu::Toggle(*frame); };
            frame->steps.equationBarShown = [] { return CBarEqu::IsShown(); };
        }
        return equTool().NewTemplate();
    });

    // The script list: its window, its preferences block and the tools' script source.
    static ListedScripts listed;
    // The address of the selection object is handed over, which is why it is static: it has to
    // outlive this function.
    CMfi::SetScriptSelection(&listed);
    app.preferences.set(
        PrefComponent::Script, [](OptionReader& reader) { scriptList().ScanfOptions(reader); },
        [](std::FILE* file) { scriptList().PrintfOptions(file); });
    // This step does not always open a window: InitWindow shows the list only when its
    // view-on-start setting is set.
    app.startupSteps.initScriptList = [] { scriptList().InitWindow(); };
    app.templates.provide("CScript", [] {
        if (CMainFrame* frame = CMainFrame::Instance()) {
            frame->steps.scriptList = [] { scriptList().DisplayWindow(); };
            frame->isScriptListActive = [] { return scriptList().IsActive(); };
        }
        return scriptList().NewTemplate();
    });
    FillToolSlot("CPipe", &pipeTool());
    app.templates.provide("CPipe", [] { return pipeTool().NewTemplate(); });
    // The pipe keys are only read.
    app.preferences.set(
        PrefComponent::Pipe,
        [](OptionReader& reader) { proc::ScanfPipeOption(reader, pipeTool().state); }, nullptr);
    FillToolSlot("CRes", &resTool());
    app.templates.provide("CRes", [] { return resTool().NewTemplate(); });
    FillToolSlot("CShift", &shiftTool());
    app.templates.provide("CShift", [] { return shiftTool().NewTemplate(); });
    FillToolSlot("CSpin", &spinTool());
    app.templates.provide("CSpin", [] { return spinTool().NewTemplate(); });
    FillToolSlot("CUnwrap", &unwrapTool());
    app.templates.provide("CUnwrap", [] { return unwrapTool().NewTemplate(); });
    // Unwrap registers both directions on the same settings object, so what the writer puts out is
    // what the form last left there.
    app.preferences.set(
        PrefComponent::Unwrap,
        [](OptionReader& reader) { proc::ScanfUnwrapOption(reader, unwrapTool().settings); },
        [](std::FILE* file) { proc::PrintfUnwrapOptions(file, unwrapTool().settings); });
    FillToolSlot("CWaveDir", &waveDirTool());
    app.templates.provide("CWaveDir", [] { return waveDirTool().NewTemplate(); });
    // The wave-direction keys are only read.
    app.preferences.set(
        PrefComponent::WaveDir,
        [](OptionReader& reader) { proc::ScanfWaveDirOption(reader, waveDirTool().options); },
        nullptr);
    FillToolSlot("CTArrive", &tarriveTool());
    app.templates.provide("CTArrive", [] { return tarriveTool().NewTemplate(); });
}

} // namespace qv
