#pragma once
// The params page of the inversion form: mechanical frequency, field of view, harmonic
// number, the range in which the phase values are stored, the number of phase offsets and
// the motion encoding; from them and the chosen arrays it derives the slices, the data
// dimension and the magnitude's offsets.

#include "inversion/model/mu_form_model.h"

namespace qv {

class MuParamsPage : public MuPage {
public:
    explicit MuParamsPage(MuFormModel& form)
        : MuPage(form, MuPageKind::Params)
    {
    }

    // The phase-range choices; the last is "other" (typed bounds).
    static constexpr int kRangeCount = 7;
    static const char* RangeText(int index);
    // The bounds a choice sets; false for "other" or an index out of range.
    static bool RangeBounds(int index, float& lower, float& upper);
    // The choice that shows a pair of bounds ("other" when none does).
    static int RangeChoiceOf(float lower, float upper);

    float mechFreq = 0;
    float fov[3] = { 0, 0, 0 };
    int harmonicNumber = 0;
    int rangeChoice = 0;
    float lower = 0, upper = 0;
    int phaseOffsets = 0;
    float menc = 0;
    // Hidden settings that travel with the set.
    int defaults = 1;
    int weightedSum = 0;
    int ampWeighting = 0; // 0 none, 1 divide, 2 suppress
    int suppress = 0;
    int barOn = 0;
    float barMin = 0, barMax = 0;
    int barSide = 3; // 0 top, 1 bottom, 2 right, 3 left

    // What the widget shows of the state.
    bool boundsShown() const { return rangeChoice == kRangeCount - 1; }
    bool fovZEnabled = true;

    void Load() override;
    void Store() override;
    int Validate() override;
    const char* HelpPage() const override { return "wave_parameters.htm"; }

    // After every edit of a control.
    void OnChange();
};

} // namespace qv
