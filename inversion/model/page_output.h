#pragma once
// The output page of the inversion form: which intermediate images of the processing chain
// a run keeps as named arrays (masked magnitude, interpolated phase, the r1i1 harmonic,
// displacement amplitude) and "view output", which starts a run without the LFE.

#include "inversion/model/mu_form_model.h"

namespace qv {

class MuOutputPage : public MuPage {
public:
    explicit MuOutputPage(MuFormModel& form)
        : MuPage(form, MuPageKind::Output)
    {
    }

    int amplitudeOut = 0;
    std::string interpPattern, amplitudePattern, r1i1Pattern;
    int ninterp = 0;
    int interpMask = 0;
    std::string magmaskPattern;
    int r1i1Out = 0, magmaskOut = 0, interpOut = 0;
    float gradientAmp = 0;
    int gradientPairs = 0;
    int gradientType = 0; // 0 "rect", 1 "sin"

    output_target magmaskTarget, interpTarget, amplitudeTarget, r1i1Target;

    // What the widget shows: the count, "offsets" and "apply mask" only with interpolation.
    bool interpControlsShown() const { return interpOut != 0; }

    void Load() override;
    void Store() override;
    int Validate() override;
    int PrepareOutputs() override;
    const char* HelpPage() const override { return "wave_parameters.htm"; }

    // After every edit of a control.
    void OnChange();
    // 0 or the code of the first output whose array to extend is missing.
    int CheckOutputs();
    // Whether "view output" starts a run.
    bool WantsRun() const;

private:
    // The description last written to the history: a preparation writes its lines only
    // when they differ from it.
    std::string described_;
};

} // namespace qv
