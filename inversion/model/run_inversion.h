#pragma once
// One wave-inversion run: the driver record is reset, the form's pages fill it, and one of
// the library's pipeline drivers runs once per step (per wave component, and per angle or
// direction of the directional filter). With weighted sums the steps are combined into
// averages weighted by the magnitude of the r1i1 image of each step. The run's state
// (weights, result sequences, the library's memory, the temporary r1i1 array, the status
// line) is released on every exit, a library failure included.

#include "inversion/model/inversion_host.h"
#include "inversion/model/mu_options.h"
#include "inversion/model/output_prep.h"
#include "mrelib/bad_samples.h"
#include "mrelib/params.h"

#include <string>
#include <vector>

class CDataSpace;

namespace qv {

// What the inversion form does for a run.
class InversionPages {
public:
    virtual ~InversionPages() = default;
    // Reads the base name, count and append flag from the controls.
    virtual void ReadControls() { }
    // Validates every page into the record; 1 when a page failed (its message shown).
    virtual int ValidatePages() = 0;
    // Lets the active page prepare its outputs; 1 when it refused.
    virtual int CheckOutputs() = 0;
    // Redraws the property sheet before the run starts.
    virtual void RefreshSheet() { }
    // Shows the form's status text.
    virtual void ShowStatus(const std::string& text) { (void)text; }
    // The decision on the bad samples of each component's wave array as the user named it
    // (bad_samples.h), made before the unwrap or the pre-filter acts on it; none (the
    // drivers then decide on what they read) by default.
    virtual std::vector<WaveDecision> DecideWaveSamples() { return {}; }
};

class RunInversion {
public:
    // The temporary r1i1 array of a weighted run that asked for no r1i1 output.
    static constexpr const char* kTempR1i1 = "_$OSTREL$_$TEMP$_$DELETE$_$ME$.r1i1";

    RunInversion(inversion_params& rec, const MuParamSet& set, OutputPreparation& outputs,
        InversionPages& pages, CDataSpace* space = nullptr);
    RunInversion(const RunInversion&) = delete;
    RunInversion& operator=(const RunInversion&) = delete;
    ~RunInversion();

    // 1 after a run (also when it stopped for lack of memory), 0 when the pages stopped it.
    // A failure of the library passes out as its exception after the clean-up.
    int Run();

    // What the last run did, for the form and for tests.
    int StepsRun() const { return stepsRun_; }
    int AmplitudeCombined() const { return ampCombine_; }
    bool UsedTemporary() const { return usedTemp_; }
    const std::string& StatusText() const { return status_; }

private:
    void makeTempR1i1();
    // The directional filter's record fields from the working set: on for the angle and the
    // direction loop, and for a filter switched on with a single angle or direction.
    // The library's refusals of the run judged on every component before the first pass
    // (they leave through qv::mre_run_error): a refused run stores nothing. Hands the pixels
    // left out of any component to every pass.
    void refuseBeforeFirstPass();
    void setDirectionalFilter(bool angleLoop, bool directionLoop);
    void runAngleLoop();
    void runDirectionLoop();
    void runSingle();
    void runStep(int component, int runningStep, bool accumulate);
    void setStepCount(int n);
    void setStepIndex(int i);
    bool allocAccumulator();
    void accumulateStep(int runningStep, int component);
    void averageResults();
    void freeSequences();
    void setDirectionFromAngle(float degrees);
    void cleanUp();
    // The float block of the current step of an output (after its append offset); null when
    // the output holds no such block.
    float* stepBlock(const output_target* t, ElementType type, int64_t image) const;
    int64_t voxels() const;

    inversion_params& rec_;
    const MuParamSet& set_;
    OutputPreparation& outputs_;
    InversionPages& pages_;
    CDataSpace* space_;
    InversionHost host_;

    output_target tempR1i1_;
    bool usedTemp_ = false;
    std::vector<float> weights_;
    int ampCombine_ = 0;
    int seq_[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
    // The components' amplitudes of the current step combined so far, as the root of their
    // sum of squares (taken by hypot, so that no square of a large wave overflows).
    std::vector<float> ampRoot_;
    int stepsRun_ = 0;
    bool outOfMemory_ = false;
    std::string status_;
    // The run's decisions on the user's wave arrays, one per component.
    std::vector<WaveDecision> decisions_;
    std::vector<unsigned char> leftOut_; // of any component, or empty
};

} // namespace qv
