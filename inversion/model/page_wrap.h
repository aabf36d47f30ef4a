#pragma once
// The unwrap page of the inversion form and its driver: the wave images are unwrapped plane
// by plane (or, by graph cut, volume by volume) into named float arrays, and the working
// set's phase names then point at them, so that the filter page and the run read unwrapped
// phase. The arrays are reused while the settings, the arrays the unwrapping read (phase,
// magnitude, mask) and the unwrapped arrays themselves stay as they were.

#include "inversion/model/mu_form_model.h"
#include "inversion/model/step_record.h"

#include <cstdint>
#include <vector>

class COstData;

namespace qv {

class MuWrapPage : public MuPage {
public:
    explicit MuWrapPage(MuFormModel& form)
        : MuPage(form, MuPageKind::Wrap)
    {
    }

    static constexpr int kMethodCount = 4;
    static const char* MethodText(int index);
    static constexpr const char* kFixedNames[3]
        = { "quilvar.unwrap", "quilvar.yunwrap", "quilvar.zunwrap" };

    int method = 0;
    std::string pattern[3];
    int threeD = 0;
    int applyMask = 0;
    int out[3] = { 0, 0, 0 };
    std::string names[3];
    int runs = 0; // driver runs so far

    bool yzEnabled() const { return form_.set.xyz != 0; }

    void Load() override;
    void Store() override;
    int Validate() override;
    const char* HelpPage() const override { return "wave_unwrap.htm"; }

    void OnChange() { changed = 1; }
    // "unwrap".
    void OnUnwrap();
    // 1 for complex harmonic input, which has nothing to unwrap.
    int CheckInput();
    void BuildOutputNames();
    // The driver; false when it failed (the history says why).
    bool RunUnwrap();

    // The driver's steps over n values, with the phase range lo ... hi of the working set.
    void NormalizeInputs(const std::uint8_t* mask, float* quality, float* phase, uint64_t n) const;
    void RescaleOutput(const std::uint8_t* mask, float* values, uint64_t n) const;
    void CopyPhase(float* output, const float* phase, const std::uint8_t* mask, uint64_t n) const;
    // Plane `plane` (counting across z, then t) of an array's component into buffer, read as
    // a run reads its inputs (ReadInputValues); false when the array does not hold that
    // plane.
    static bool LoadPlane(const COstData* array, uint64_t plane, int selector, float* buffer);

private:
    StepRecord record_; // what the last unwrapping read and made
    // Unwraps component k into output; unfinished gets the line of the first plane (or
    // volume) whose unwrapper stopped at its bound before it settled.
    void unwrapComponent(int k, COstData* source, COstData* output, const COstData* magnitude,
        const std::uint8_t* mask, uint64_t& done, uint64_t total, std::string& unfinished,
        const WaveDecision* decision);
};

} // namespace qv
