#include "inversion/model/page_filter.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/number_text.h"
#include "inversion/model/inversion_host.h"
#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/host.h"
#include "mrelib/pipeline_drivers.h"
#include "shell/model/field_exchange.h"

namespace qv {

namespace {
struct Entry {
    const char* text;
    int code;
};
// ORDER: the entries of the filter combo; the code order differs.
constexpr Entry kEntries[] = {
    { "no filter", -1 },
    { "gauss LP", 2 },
    { "gauss BP", 4 },
    { "gauss HP", 3 },
    { "butter LP", 5 },
    { "butter BP", 7 },
    { "butter HP", 6 },
};
} // namespace

const char* MuFilterPage::EntryText(int index)
{
    return index >= 0 && index < kEntryCount ? kEntries[index].text : "";
}

int MuFilterPage::EntryCode(int index)
{
    return index > 0 && index < kEntryCount ? kEntries[index].code : -1;
}

int MuFilterPage::EntryOf(int code)
{
    for (int i = 1; i < kEntryCount; ++i)
        if (kEntries[i].code == code)
            return i;
    return 0;
}

void MuFilterPage::Load()
{
    const MuParamSet& s = form_.set;
    out[0] = s.pre_out;
    out[1] = s.pre_out_y;
    out[2] = s.pre_out_z;
    applyMask = s.pre_mask;
    pattern[0] = s.pre_format;
    pattern[1] = s.pre_format_y;
    pattern[2] = s.pre_format_z;
    selection = EntryOf(s.prefilter.type);
    filterOn = selection > 0 ? 1 : 0;
    order = s.prefilter.order;
    cut[0] = s.prefilter.cut[0];
    cut[1] = s.prefilter.cut[1];
    WriteControls();
}

void MuFilterPage::Store()
{
    ReadControls();
    MuParamSet& s = form_.set;
    s.pre_out = out[0];
    s.pre_out_y = out[1];
    s.pre_out_z = out[2];
    s.pre_mask = applyMask;
    s.pre_format = pattern[0];
    s.pre_format_y = pattern[1];
    s.pre_format_z = pattern[2];
    s.prefilter.type = EntryCode(selection);
    filterOn = s.prefilter.type >= 0 ? 1 : 0;
    s.prefilter_flag = filterOn;
    WriteControls();
}

void MuFilterPage::OnSelection()
{
    ReadControls();
    if (selection < 0 || selection >= kEntryCount)
        selection = 0;
    filterOn = selection > 0 ? 1 : 0;
    WriteControls();
    changed = 1;
}

void MuFilterPage::OnValueChange()
{
    ReadControls();
    MuParamSet& s = form_.set;
    s.prefilter.cut[0] = cut[0];
    s.prefilter.cut[1] = cut[1];
    s.prefilter.order = order;
    changed = 1;
}

int MuFilterPage::Validate()
{
    Store();
    MuParamSet& s = form_.set;
    inversion_params& r = form_.rec;
    if (s.prefilter.type < 0)
        return 0;
    if (r.harmonic_input) {
        message_ = "prefiltering is not compatible with R1I1 data";
        return 1;
    }
    // A cut-off the filter cannot use would pass nothing.
    const char* cutNames[2] = { "cutoff", "cutoff 2" };
    for (int i = 0; i < 2; ++i) {
        if (i == 0 ? !cut1Shown() : !cut2Shown())
            continue;
        message_ = PositiveFieldCheck(cutNames[i], s.prefilter.cut[i]);
        if (!message_.empty())
            return 1;
    }
    r.prefilter_on = 1;
    r.prefilter = s.prefilter;
    const OutputPreparation& o = form_.outputs;
    for (int k = 0; k < 3; ++k) {
        if (out[k])
            ExpandNameTemplate(names[k], pattern[k].c_str(), o.baseName.c_str(), o.count);
        else
            names[k] = kFixedNames[k];
    }
    CDataSpace& space = Space();
    const int ncomp = s.xyz ? 3 : 1;
    if (changed || !record_.Current(space, std::vector<std::string>(names, names + ncomp)))
        RunPrefilter();
    std::string* phaseNames[3] = { &s.phase_name_x, &s.phase_name_y, &s.phase_name_z };
    for (int k = 0; k < ncomp; ++k) {
        if (!space.FindData(names[k].c_str())) {
            message_ = "pre-filter output not found: " + names[k];
            return 1;
        }
        *phaseNames[k] = names[k];
        // The filtered arrays are real: a run reads their values (the user's selectors stay).
        r.wave_channel[k] = 0;
    }
    r.prefilter_on = 0;
    r.pre_out = nullptr;
    return 0;
}

void MuFilterPage::RunPrefilter()
{
    MuParamSet& s = form_.set;
    inversion_params& r = form_.rec;
    CDataSpace& space = Space();
    InversionHost mreHost(&space);
    ScopedMreHost installed(mreHost);
    // Every array the library reads goes into the record, then the filtered arrays.
    record_.Start();
    mreHost.NoteReadsIn(&record_);
    const int ncomp = s.xyz ? 3 : 1;
    bool failed = false;
    std::vector<const output_target*> made;
    // The pass leaves out the samples decided on the user's arrays, whatever it reads (the
    // unwrapped arrays, say), and its stored images read 0 at their pixels.
    const std::vector<WaveDecision> decisions = form_.DecideWaveSamples();
    for (size_t k = 0; k < 3; ++k)
        r.wave_decision[k] = k < decisions.size() ? &decisions[k] : nullptr;
    for (int k = 0; k < ncomp; ++k) {
        // One pass per component, whatever step an earlier run's loop left in the record:
        // the library reports the wave samples it leaves out at step 0.
        r.component = k;
        r.n_components = ncomp;
        r.step = 0;
        r.wave_name = s.PhaseName(k).c_str();
        if (out[k])
            r.pre_out = form_.outputs.InitOutputTarget(
                &target[k], names[k].c_str(), "grey", applyMask);
        else
            r.pre_out = form_.outputs.InitOutputTarget(&target[k], names[k].c_str(), nullptr, 0);
        if (!r.pre_out)
            continue;
        r.prefilter_on = 1;
        r.gdc_flag = 0;
        r.ldc_flag = 0;
        r.ldc_out = nullptr;
        r.ldcr_out = nullptr;
        struct Release {
            ~Release()
            {
                fft_reset();
                cvfft_free_buffers();
                rvfft_free_table();
                mem_free_all(1);
            }
        } release;
        // A library failure leaves this component's array unwritten: validation then
        // reports it missing, and the reason is in the history.
        try {
            if (r.nz == 1)
                mu_pipeline_2d(&r);
            else
                mu_pipeline_3d(&r);
        } catch (const mre_run_error& e) {
            host().historyText(std::string(e.what()) + "\r\n");
            failed = true;
        } catch (const mre_out_of_memory& e) {
            host().historyText(std::string(e.what()) + "\r\n");
            failed = true;
        }
        if (failed)
            break;
        made.push_back(&target[k]);
        ++runs;
    }
    r.pre_out = nullptr;
    for (auto& d : r.wave_decision)
        d = nullptr;
    mreHost.NoteReadsIn(nullptr);
    if (failed) {
        r.prefilter_on = 0;
        record_.Clear();
    } else {
        changed = 0;
        for (const output_target* t : made) {
            const auto* output = static_cast<const COstData*>(t->result);
            if (output && space.IsDataValid(output))
                record_.NoteProduct(*output);
        }
        record_.Finish();
    }
    // The filter's description reaches the history only through the host installed here.
    host_print_filter(&r.prefilter);
}

void MuFilterPage::OnApplyFilter()
{
    ReadControls();
    filterOn = selection > 0 ? 1 : 0;
    if (filterOn) {
        if (form_.ValidatePages(0xffffffffu))
            return;
        if (Validate())
            form_.SetStatus(message_);
    } else {
        form_.SetStatus("no filter selected");
    }
    host().updateViews();
}

} // namespace qv
