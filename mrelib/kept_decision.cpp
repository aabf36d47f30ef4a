/*
 * Serves the decision on a wave array's bad samples from store while its inputs are unchanged. A
 * call hashes the values, joins the digest with the other arguments into a key and compares that
 * with the key of the last decision, so a repeat costs one hashing pass. Run-wide decisions share
 * one map by array name, emptied when a new run starts.
 */
#include "mrelib/kept_decision.h"

#include "mrelib/digest.h"
#include "mrelib/host.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace qv {

namespace {

// The run's decisions on its wave arrays, by name.
std::map<std::string, KeptDecision> g_keptRunDecisions;

bool decisionLayoutReadable(const float* data, const SampleLayout& l)
{
    return data && l.pixels > 0 && l.groups > 0 && l.parts > 0;
}

} // namespace

uint64_t values_digest(const float* data, const SampleLayout& l)
{
    uint64_t d = digest_fold(0, uint64_t(l.pixels));
    if (!decisionLayoutReadable(data, l))
        return d;
    // The digests of the images (each group's parts) on the host's threads, then folded in
    // their order: the same digest whatever the split.
    const int64_t images = l.groups * l.parts;
    std::vector<uint64_t> digests(static_cast<size_t>(images));
    spread_tasks(int(images), [&](int k) {
        // k counts parts fastest: with 2 parts, k = 5 is group 2, part 1.
        const float* first = data + k / l.parts * l.group_stride + k % l.parts * l.part_stride;
        std::vector<float> line;
        const float* v = first;
        // Strided pixels are gathered first, since byte_digest reads one contiguous block.
        if (l.pixel_stride != 1) {
            line.resize(size_t(l.pixels));
            for (int64_t i = 0; i < l.pixels; ++i)
                line[size_t(i)] = first[i * l.pixel_stride];
            v = line.data();
        }
        digests[size_t(k)] = byte_digest(v, uint64_t(l.pixels) * sizeof(float));
    });
    for (const uint64_t image : digests)
        d = digest_fold(d, image);
    return d;
}

const WaveDecision& KeptDecision::decide(const float* data, const SampleLayout& layout,
    double cycle, const char* name, const float* phase_range, const char* range_text)
{
    MadeOn on;
    on.digest = values_digest(data, layout);
    on.layout = layout;
    on.cycle = cycle;
    on.ranged = phase_range != nullptr;
    if (phase_range) {
        on.range[0] = phase_range[0];
        on.range[1] = phase_range[1];
    }
    on.name = name ? name : "";
    on.range_text = range_text ? range_text : "";
    // A NaN in the cycle or range never compares equal, so it forces a new decision.
    if (made_ && on == on_)
        return decision_;
    // Cleared first: if deciding throws, the old key cannot vouch for decision_.
    made_ = false;
    decision_ = decide_wave_samples(data, layout, cycle, name, phase_range, range_text);
    on_ = std::move(on);
    made_ = true;
    return decision_;
}

// The reference survives insertions of other names, but a new decision under this name overwrites
// its target and start_run_decisions destroys it.
const WaveDecision& kept_run_decision(const char* name, const float* data,
    const SampleLayout& layout, const float* phase_range, const char* range_text)
{
    return g_keptRunDecisions[name ? name : ""].decide(
        data, layout, 0.0, name, phase_range, range_text);
}

void start_run_decisions(const inversion_params* p)
{
    if (p && p->step == 0 && p->component == 0)
        g_keptRunDecisions.clear();
}

} // namespace qv
