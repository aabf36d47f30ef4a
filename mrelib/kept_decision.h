#pragma once
// A decision on the bad samples of wave data (decide_wave_samples, bad_samples.h) kept with
// what it was made on, so that the unwrap, the pre-filter and the passes of one run that read
// the same array judge it once: a digest of every value's bytes in the layout's order
// (digest.h), the layout, the cycle, the phase range, its text and the name. The decision is
// made again whenever any of them may differ: an edit of any values, however the bits of
// other values change with it, gives another digest.

#include "mrelib/bad_samples.h"

#include <cstdint>
#include <string>

namespace qv {

// The digest of the values of a layout, group by group, part by part, pixel by pixel.
uint64_t values_digest(const float* data, const SampleLayout& layout);

class KeptDecision {
public:
    const WaveDecision& decide(const float* data, const SampleLayout& layout, double cycle,
        const char* name, const float* phase_range = nullptr, const char* range_text = nullptr);

private:
    struct MadeOn {
        uint64_t digest = 0;
        SampleLayout layout;
        double cycle = 0.0;
        bool ranged = false;
        float range[2] = { 0.0f, 0.0f };
        std::string name, range_text;
        bool operator==(const MadeOn&) const = default;
    };
    bool made_ = false;
    MadeOn on_;
    WaveDecision decision_;
};

// decide_wave_samples of the wave array `name` (cycle 0), kept for the run by name: the steps
// of the tool's loop read the same arrays again.
const WaveDecision& kept_run_decision(const char* name, const float* data,
    const SampleLayout& layout, const float* phase_range, const char* range_text);

// The first pass of a run (component 0, step 0) forgets the decisions of the runs before.
void start_run_decisions(const inversion_params* p);

} // namespace qv
