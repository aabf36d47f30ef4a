#pragma once
// The LFE page of the inversion form: local frequency estimation in 1-D, 2-D or 3-D, complex
// processing, the filter bank (kept at its defaults: 6 bands, base frequency 1, octave
// spacing "one") and the stored estimate and stiffness images. "view it" starts a run with
// the LFE switched on.

#include "inversion/model/mu_form_model.h"

#include <vector>

namespace qv {

class MuLfePage : public MuPage {
public:
    explicit MuLfePage(MuFormModel& form)
        : MuPage(form, MuPageKind::Lfe)
    {
    }

    // The octave-spacing choices and their band ratios.
    static constexpr int kOctaveCount = 3;
    static const char* OctaveText(int index);
    static float OctaveValue(int index);
    // The choice of a stored ratio ("half" for anything but 2 and 4).
    static int OctaveChoiceOf(float value);

    // The outputs in the order of the table: estimate, stiffness, certainty, individual mu,
    // individual certainty.
    enum Output : int { Estimate = 0, Stiffness, Certainty, IndividualMu, IndividualCert };
    static constexpr int kOutputs = 5;

    int dimension = 0; // 0 1-D, 1 2-D, 2 3-D
    int bands = 6;
    float baseFreq = 100.0f;
    int complex = 0;
    int individualOffsets = 0;
    int out[kOutputs] = { 0, 0, 0, 0, 0 };
    std::string pattern[kOutputs];
    int soft1d = 0;
    int defaults = 1;
    int octave = 1; // the combo selection, -1 for none

    output_target target[kOutputs];

    // What the widget shows: the bank's controls only without defaults.
    bool bankShown() const { return !defaults; }

    void Load() override;
    void Store() override;
    // The page never fails validation: its checks run when it prepares a run.
    int Validate() override { return 0; }
    int PrepareOutputs() override;
    const char* HelpPage() const override { return "wave_lfe.htm"; }

    // "defaults" toggled (and after loading).
    void OnDefaults();
    // "complex LFE" and "individual offsets" exclude each other.
    void OnComplex();
    void OnIndividualOffsets();
    // 0 or the code of the first rule that refuses the settings.
    int CheckSettings();
    // The message of a code (empty for none).
    static const char* ErrorText(int code);
    // Whether "view it" starts a run.
    bool WantsRun() const;
    // The result arrays of a run to refresh, stiffness first.
    std::vector<const output_target*> RefreshTargets() const;
};

} // namespace qv
