#pragma once
// The filter page of the inversion form: the pre-filter of the wave images (Gaussian or
// Butterworth low, band or high pass). Validating the page filters the phase once per wave
// component with the library's pre-filter alone, keeps the result as named arrays and points
// the working set's phase names at them; the arrays are reused while the settings, every
// array the filtering read and the filtered arrays themselves stay as they were.

#include "inversion/model/mu_form_model.h"
#include "inversion/model/step_record.h"

namespace qv {

class MuFilterPage : public MuPage {
public:
    explicit MuFilterPage(MuFormModel& form)
        : MuPage(form, MuPageKind::Filter)
    {
    }

    static constexpr int kEntryCount = 7;
    static const char* EntryText(int index);
    // The filter type code of an entry (-1 for "no filter").
    static int EntryCode(int index);
    // The entry of a stored code ("no filter" for codes without one).
    static int EntryOf(int code);
    static constexpr const char* kFixedNames[3] = { "quilvar.pre", "quilvar.pre.y", "quilvar.pre.z" };

    int filterOn = 0;
    int applyMask = 0;
    int out[3] = { 0, 0, 0 };
    std::string pattern[3];
    int order = 0;
    float cut[2] = { 0, 0 };
    int selection = 0;
    output_target target[3];
    std::string names[3]; // the resolved output names
    int runs = 0; // page-level filter runs so far

    // What the widget shows.
    bool orderShown() const { return selection >= 4; }
    bool cut1Shown() const { return selection > 0; }
    bool cut2Shown() const { return selection == 2 || selection == 5; }
    bool yzShown() const { return form_.set.xyz != 0; }
    const char* UnitText() const { return selection > 0 ? "waves/FOV" : ""; }

    void Load() override;
    void Store() override;
    int Validate() override;
    const char* HelpPage() const override { return "wave_filters.htm"; }

    // The controls' handlers.
    void OnSelection();
    void OnValueChange();
    void OnOutputChange() { changed = 1; }
    // "apply filter".
    void OnApplyFilter();
    // The library run of the pre-filter alone over each component, then the filter's
    // description in the history.
    void RunPrefilter();

private:
    StepRecord record_; // what the last filtering read and made
};

} // namespace qv
