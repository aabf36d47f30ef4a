#include "mrelib/pipeline_drivers.h"

#include "mrelib/alloc.h"
#include "mrelib/bad_samples.h"
#include "mrelib/cos2_filter.h"
#include "mrelib/di_drivers.h"
#include "mrelib/direction.h"
#include "mrelib/host.h"
#include "mrelib/kept_decision.h"
#include "mrelib/lfe_steps.h"
#include "mrelib/masks.h"
#include "mrelib/matched_filter.h"
#include "mrelib/phase_gradient.h"
#include "mrelib/pipeline_steps.h"
#include "mrelib/progress.h"
#include "mrelib/snr.h"
#include "mrelib/stage_filters.h"
#include "mrelib/wave_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int64_t volumeOf(const inversion_params* p)
{
    return int64_t(p->nx) * p->ny * p->nz;
}

// Offset images the wave buffer holds: at least three, so that images 1 and 2 (the
// harmonic pair, and what the reader of harmonic input fills) always lie inside it.
int64_t waveImages(const inversion_params* p)
{
    return std::max<int64_t>(p->n_offsets, 3);
}

// Reads one component's wave images into a cleared buffer, so that every image the
// reader leaves out (image 0 and those past 2 of harmonic input) holds 0.
void readWave(inversion_params* p, float* wave, int component, bool xyz)
{
    std::fill(wave, wave + volumeOf(p) * waveImages(p), 0.0f);
    if (xyz)
        host_read_wave_xyz(p, component, wave);
    else
        host_read_wave(p, wave);
}

void phaseOffsetFilter(inversion_params* p, float* wave, bool d3)
{
    if (d3)
        phase_offset_filter_3d(wave, p->nx, p->ny, p->nz, p->n_offsets, p->harmonic_number);
    else
        phase_offset_filter_2d(wave, p->nx, p->ny, p->n_offsets, p->harmonic_number);
}

void directionFilter(inversion_params* p, float* wave, bool d3, int mode)
{
    if (d3)
        direction_filter_3d(wave, p, mode);
    else
        direction_filter(wave, p, mode);
}

// The layout of one component's wave images as read.
qv::SampleLayout waveLayout(const inversion_params* p)
{
    const int64_t N = volumeOf(p);
    return (p->harmonic_input ? qv::SampleLayout::split_pair(N)
                              : qv::SampleLayout::images(N, p->n_offsets))
        .on_grid(p->nx, p->ny);
}

// The values of the wave buffer the decision is made on.
float* waveValues(const inversion_params* p, float* wave)
{
    return p->harmonic_input ? wave + volumeOf(p) : wave;
}

// The decision on one component's wave images as read: the one the run hands, else the one
// the data show.
const qv::WaveDecision& decisionFor(
    inversion_params* p, float* wave, const char* name, int component)
{
    const qv::SampleLayout layout = waveLayout(p);
    const qv::WaveDecision* handed = component >= 0 && component < 3 ? p->wave_decision[component]
                                                                     : nullptr;
    return handed && handed->fits(layout)
        ? *handed
        : qv::kept_run_decision(name, waveValues(p, wave), layout,
            p->harmonic_input ? nullptr : p->phase_range, p->phase_range_text);
}

// Leaves the bad samples of one component's wave images out of every later step (they
// take the mean of their good neighbours, their pixels leave the mask and are noted as left
// out of the run; bad_samples.h). The samples are those of the component's decision when
// the run hands one (made on the user's array before the unwrap or a pre-filter acted on
// it: what is read here may be their product), else those the data read show bad. At step
// 0 only (every step of the tool's loop reads the same arrays) the history says how many
// and why, and, when most of the phase lies far outside the run's phase range, that the
// range should be checked: the range only says how the phase was coded and leaves nothing
// out. Harmonic input has no phase range. Returns the pixels left out (1 each; empty when
// none is).
std::vector<unsigned char> leaveOutBadWave(
    inversion_params* p, float* wave, unsigned char* mask, const char* name, int component)
{
    const int64_t N = volumeOf(p);
    const qv::SampleLayout layout = waveLayout(p);
    float* data = waveValues(p, wave);
    const qv::WaveDecision& decision = decisionFor(p, wave, name, component);
    if (p->step == 0 && !decision.hint.empty()) {
        host_print_line(decision.hint.c_str());
        qv::note_wave_line(p, decision.hint);
    }
    std::vector<unsigned char> kept(size_t(N), 1);
    qv::leave_out_samples(data, layout, decision.bad, kept.data());
    if (decision.left.total() == 0)
        return {};
    std::vector<unsigned char> left(size_t(N), 0);
    for (int64_t i = 0; i < N; ++i)
        if (!kept[size_t(i)]) {
            mask[i] = 0;
            left[size_t(i)] = 1;
        }
    qv::note_left_out_pixels(p, kept.data(), N);
    qv::note_samples_left_out(p, decision.left.total());
    if (p->step == 0) {
        const std::string line = qv::left_out_text(decision.left, decision.name.c_str());
        host_print_line(line.c_str());
        qv::note_wave_line(p, line);
    }
    return left;
}

// Hands the pixels left out of the pass to its steps (inversion_params::left_out) for the
// length of a scope, however the pass ends; then the caller's are back.
class LeftOutScope {
public:
    explicit LeftOutScope(inversion_params* p)
        : p_(p)
        , caller_(p->left_out)
    {
    }
    LeftOutScope(const LeftOutScope&) = delete;
    LeftOutScope& operator=(const LeftOutScope&) = delete;
    ~LeftOutScope() { p_->left_out = caller_; }
    void hand(const std::vector<unsigned char>& left)
    {
        p_->left_out = left.empty() ? nullptr : left.data();
    }

private:
    inversion_params* p_;
    const unsigned char* caller_; // what the caller handed, back at the end
};

// data (count images of the pass's N pixels) as a stored output shows them: 0 at every
// pixel left out (left, N bytes, or empty for none). The data themselves, which later
// steps read, keep their fills.
const float* zeroedAtLeftOut(const inversion_params* p, const float* data, int64_t count,
    const std::vector<unsigned char>& left, std::vector<float>& copy)
{
    if (left.empty())
        return data;
    const int64_t N = volumeOf(p);
    copy.assign(data, data + N * count);
    for (int64_t k = 0; k < count; ++k)
        for (int64_t i = 0; i < N; ++i)
            if (left[size_t(i)])
                copy[size_t(k * N + i)] = 0.0f;
    return copy.data();
}

// The mask of the pass from the magnitude: threshold, then the region limits.
void makeMask(inversion_params* p, const float* magnitude, unsigned char* mask, bool d3)
{
    const int nz = d3 ? p->nz : 1;
    threshold_mask(magnitude, mask, p->nx, p->ny, nz, p->mask_threshold, p->smooth_mask);
    if (p->mask_nregions > 0 || p->mask_nvoids >= 0)
        limit_mask_regions(mask, p->nx, p->ny, nz, p->mask_nregions, p->mask_nvoids, p->mask_2d);
}

// Pre-filter, Global DC removal, the pre-filter output, the mean*2 filter and local DC
// removal of one component's offset images; (a, b) the store indices.
void cleanWave(inversion_params* p, float* wave, const unsigned char* mask, bool d3, int a, int b,
    const std::vector<unsigned char>& left)
{
    if (p->prefilter_on) {
        if (d3)
            pre_filter_3d(wave, mask, p, &p->prefilter);
        else
            pre_filter_2d(wave, mask, p, &p->prefilter);
    }
    if (p->gdc_flag)
        global_dc_removal(wave, mask, volumeOf(p), p->n_offsets);
    if (p->prefilter_on && p->pre_out) {
        std::vector<float> copy;
        host_store_real(zeroedAtLeftOut(p, wave, p->n_offsets, left, copy), mask, p, p->n_offsets,
            1.0f, nullptr, p->pre_out, a, b);
    }
    if (p->meanx2_flag)
        meanx2_filter(p, wave, mask, a, b);
    if (p->ldc_flag)
        local_dc_removal(p, wave, mask, a, b);
}

// The directional filtering of one component takes one of three paths, each leaving the
// harmonic pair in images 1 and 2 of the wave buffer:
// - the time-series path, when the offset images themselves are filtered and stored;
// - the LFE-on-offsets path of the single-component drivers (lfe_noft), which also keeps
//   the filtered offset images for LFE;
// - otherwise the harmonic path, which filters the harmonic.

// Whether the offset images are filtered: a directional filter is on with an output, all
// offsets are wanted and the input is not a harmonic.
bool offsetImagesFiltered(const inversion_params* p, bool d3)
{
    const bool directional = d3 ? (p->dirf_on || p->zdir_on) && (p->dirf_out || p->zdir_out)
                                : p->dirf_on && p->dirf_out;
    return directional && !p->harmonic_input && p->dirf_all;
}

// The directional filter in time-series mode on the offset images, and their store: the
// direction filter when it is on, else (3-D) the Z-only filter.
void filterOffsetImages(
    inversion_params* p, float* wave, bool d3, int a, int b, const std::vector<unsigned char>& left)
{
    output_target* target = nullptr;
    if (p->dirf_on) {
        directionFilter(p, wave, d3, 0);
        target = p->dirf_out;
    } else if (d3 && p->zdir_on) {
        zdir_filter_step(wave, p);
        target = p->zdir_out;
    }
    if (target) {
        std::vector<float> copy;
        host_store_planes(zeroedAtLeftOut(p, wave, p->n_offsets, left, copy), p, p->n_offsets,
            nullptr, target, a, b);
    }
}

// The time-series path: the offset images filtered (and stored), then the harmonic
// extracted.
void timeSeriesPath(
    inversion_params* p, float* wave, bool d3, int a, int b, const std::vector<unsigned char>& left)
{
    filterOffsetImages(p, wave, d3, a, b, left);
    phaseOffsetFilter(p, wave, d3);
}

// The LFE-on-offsets path (single component, lfe_noft): as the time-series path, and with
// LFE on, *raw receives a copy of the filtered offset images before the harmonic
// extraction.
void lfeOffsetsPath(
    inversion_params* p, float* wave, bool d3, float** raw, const std::vector<unsigned char>& left)
{
    filterOffsetImages(p, wave, d3, 0, 1, left);
    if (p->lfe_on) {
        const int64_t n = volumeOf(p) * p->n_offsets;
        mem_allocate(raw, n);
        std::memcpy(*raw, wave, sizeof(float) * size_t(n));
    }
    phaseOffsetFilter(p, wave, d3);
}

// The harmonic path: the harmonic extracted (unless it was read as such), then filtered
// in harmonic mode and stored. The Z-only filter works on the offset images and extracts
// the harmonic itself; it runs only when the direction filter is off (switched on beside
// it, the direction filter wins and the harmonic must exist first).
void harmonicPath(inversion_params* p, float* wave, const unsigned char* mask, bool d3, int a,
    int b, const std::vector<unsigned char>& left)
{
    std::vector<float> copy;
    const bool zOnly = d3 && p->zdir_on && !p->dirf_on;
    if (!p->harmonic_input && !zOnly)
        phaseOffsetFilter(p, wave, d3);
    if (p->dirf_on) {
        directionFilter(p, wave, d3, 1);
        if (p->dirf_out)
            store_dirf_images(zeroedAtLeftOut(p, wave + volumeOf(p), 2, left, copy), mask, p, a, b);
    } else if (zOnly) {
        zdir_filter_step(wave, p);
        if (p->zdir_out)
            host_store_planes(zeroedAtLeftOut(p, wave, p->n_offsets, left, copy), p, p->n_offsets,
                nullptr, p->zdir_out, a, b);
        phaseOffsetFilter(p, wave, d3);
    }
}

// One component's directional filtering in a three-component driver (store indices
// (i, 3)): the time-series or the harmonic path.
void filterComponent(inversion_params* p, float* wave, const unsigned char* mask, bool d3, int i,
    const std::vector<unsigned char>& left)
{
    if (offsetImagesFiltered(p, d3))
        timeSeriesPath(p, wave, d3, i, 3, left);
    else
        harmonicPath(p, wave, mask, d3, i, 3, left);
}

// The magnitude, masked, to plane 5 of the LFE summary and to the masked-magnitude output.
void storeMagnitude(inversion_params* p, float* magnitude, const unsigned char* mask)
{
    apply_mask(magnitude, mask, volumeOf(p));
    if (p->lfe_out)
        host_store_plane(magnitude, p, 1.0f, nullptr, p->lfe_out, 5, 6);
    if (p->magmask_out)
        host_store_plane(magnitude, p, 1.0f, nullptr, p->magmask_out, 0, 1);
}

bool needsHarmonic(const inversion_params* p)
{
    return p->midfilter_on || p->ninterp > 0 || p->harmonic_out || p->r1i1_out || p->snr_on
        || p->pg_on || p->mf_on || p->di_on;
}

// Adds the pixels the caller left out of the run's other passes (inversion_params::left_out)
// to left, and takes them out of the mask.
void addHanded(const inversion_params* p, std::vector<unsigned char>& left, unsigned char* mask)
{
    if (!p->left_out)
        return;
    const int64_t N = volumeOf(p);
    left.resize(size_t(N), 0);
    for (int64_t i = 0; i < N; ++i)
        if (p->left_out[i]) {
            left[size_t(i)] = 1;
            mask[i] = 0;
        }
}

// Judges every component of a run before anything of it is stored: LFE "complex" on the
// offset images is refused, and so is a component whose wave as read has no spread. Returns
// the pixels left out of any component (empty for none). The single-component passes read
// component k as wave_name names[k], the three-component ones read component k of the
// record's three names; wave holds one component's wave images, or is null.
std::vector<unsigned char> judgeRun(
    inversion_params* p, float* wave, const char* const* names, int count, bool xyz)
{
    // The three-component drivers run LFE on the harmonic pairs, never on the offset images.
    if (p->lfe_on && !xyz)
        lfe_refuse_complex_offsets(p);
    const int64_t N = volumeOf(p);
    if (!names || count <= 0 || N <= 0)
        return {};
    // The name the passes read goes back into the record however the check ends.
    struct Restore {
        inversion_params* p;
        const char* name;
        ~Restore() { p->wave_name = name; }
    } restore { p, p->wave_name };
    float* own = nullptr;
    if (!wave) {
        mem_allocate(&own, N * waveImages(p));
        wave = own;
    }
    std::vector<unsigned char> left;
    for (int k = 0; k < count; ++k) {
        if (!xyz)
            p->wave_name = names[k];
        readWave(p, wave, k, xyz);
        qv::refuse_wave_without_spread(p, wave, names[k]);
        const qv::WaveDecision& decision = decisionFor(p, wave, names[k], k);
        if (decision.left.total() == 0 || decision.pixels.size() != size_t(N))
            continue;
        left.resize(size_t(N), 0);
        for (int64_t i = 0; i < N; ++i)
            left[size_t(i)] |= decision.pixels[size_t(i)];
    }
    mem_free(&own, 0);
    return left;
}

void singleDriver(inversion_params* p, bool d3)
{
    if (p->lfe_on)
        lfe_refuse_complex_offsets(p);
    show_progress(-1, 0, 0, p->component, p->n_components, p->step, p->n_steps);
    qv::start_wave_notes(p);
    qv::start_run_decisions(p);
    const int64_t N = volumeOf(p);
    const int nOff = p->n_offsets;

    float* wave = nullptr;
    mem_allocate(&wave, N * waveImages(p));
    readWave(p, wave, 0, false);
    qv::refuse_wave_without_spread(p, wave, p->wave_name);
    float* magnitude = nullptr;
    mem_allocate(&magnitude, N);
    host_read_magnitude(p, magnitude);
    unsigned char* mask = nullptr;
    mem_allocate(&mask, N);
    makeMask(p, magnitude, mask, d3);
    std::vector<unsigned char> left = leaveOutBadWave(p, wave, mask, p->wave_name, p->component);
    addHanded(p, left, mask);
    LeftOutScope handed(p);
    handed.hand(left);

    cleanWave(p, wave, mask, d3, 0, 1, left);
    if (p->mean_out) {
        float* mean = masked_mean_fill(wave, mask, N, nOff);
        if (mean) {
            qv::mem_adopt(&mean);
            // A left-out pixel reads 0, not the fill of the pixels outside the mask.
            for (int64_t t = 0; t < nOff && !left.empty(); ++t)
                for (int64_t i = 0; i < N; ++i)
                    if (left[size_t(i)])
                        mean[t * N + i] = 0.0f;
            host_store_planes(mean, p, nOff, nullptr, p->mean_out, 0, 1);
            mem_free(&mean, 1);
        }
    }

    // With LFE on the offset images no harmonic pair is made: the steps that work on the
    // pair or its phase have no input and are left out.
    const bool noft = p->lfe_noft != 0;
    float* raw = nullptr;
    if (noft)
        lfeOffsetsPath(p, wave, d3, &raw, left);
    else if (offsetImagesFiltered(p, d3))
        timeSeriesPath(p, wave, d3, 0, 1, left);
    else
        harmonicPath(p, wave, mask, d3, 0, 1, left);

    float* pair = nullptr;
    if (!noft) {
        mem_allocate(&pair, 2 * N);
        std::memcpy(pair, wave + N, sizeof(float) * size_t(2 * N));
    } else if (needsHarmonic(p)) {
        host_print_line("LFE on the offset images: the harmonic outputs and the other "
                        "estimators are left out of this pass");
    }
    mem_free(&wave, 0);

    float* phase = nullptr;
    unsigned char* snrMask = nullptr;
    // The stored harmonic images read 0 at every pixel left out.
    std::vector<float> shown;
    if (!noft) {
        if (p->midfilter_on) {
            if (d3)
                mid_filter_3d(pair, mask, p, &p->midfilter);
            else
                mid_filter_2d(pair, mask, p, &p->midfilter);
        }
        if (p->ninterp > 0)
            store_interp_images(zeroedAtLeftOut(p, pair, 2, left, shown), mask, p, 0, 1);
        if (p->pg_on)
            mem_allocate(&phase, N);
        harmonic_step(p, pair, phase, nullptr, mask, 0, 1);
        if (p->harmonic_out)
            host_store_planes(
                zeroedAtLeftOut(p, pair, 2, left, shown), p, 2, nullptr, p->harmonic_out, 0, 1);
        if (p->r1i1_out)
            host_store_complex(zeroedAtLeftOut(p, pair, 2, left, shown), p, 1, p->r1i1_out);
        if (p->snr_on) {
            snrMask = snr_step(pair, mask, p);
            qv::mem_adopt(&snrMask);
            qv::mem_adopt(&p->snr_weight_mask);
        }
    }

    if (p->lfe_on) {
        if (noft) {
            if (d3)
                lfe_offsets_3d(p, raw, mask, nullptr, nOff);
            else
                lfe_offsets_2d(p, raw, mask, nullptr, nOff);
            mem_free(&raw, 0);
        } else if (d3) {
            lfe_offsets_3d(p, pair, mask, snrMask, p->lfe_2d_slices && p->lfe_complex ? 1 : 2);
        } else {
            lfe_offsets_2d(p, pair, mask, snrMask, p->lfe_complex ? 1 : 2);
        }
    }
    if (!noft && p->pg_on) {
        if (d3)
            pg_inversion_3d(p, phase, mask, snrMask);
        else
            pg_inversion_2d(p, phase, mask, snrMask);
        mem_free(&phase, 0);
    }

    storeMagnitude(p, magnitude, mask);
    mem_free(&magnitude, 0);

    // The matched filter and direct inversion divide the wave's size out; their thresholds
    // and squares see the wave at unit size, whatever its amplitude (wave_scale.h).
    if (!noft && (p->mf_on || p->di_on))
        qv::scale_to_unit(pair, 2 * N);
    if (!noft && p->mf_on) {
        if (d3)
            mf_inversion_3d(p, pair, mask, snrMask, p->snr_weight_mask);
        else
            mf_inversion_2d(p, pair, mask, snrMask, p->snr_weight_mask);
    }
    if (!noft && p->di_on) {
        if (d3)
            direct_3d_1axis(p, pair, mask, snrMask, p->snr_weight_mask);
        else
            direct_2d_1axis(p, pair, mask, snrMask, p->snr_weight_mask);
    }
    mem_free(&snrMask, 0);
    mem_free(&p->snr_weight_mask, 0);
    p->snr_weight_mask = nullptr;
    mem_free(&raw, 0);
    mem_free(&pair, 0);
    mem_free(&mask, 0);
}

void xyzDriver(inversion_params* p, bool d3)
{
    const int savedOffsets = p->n_offsets;
    const int64_t N = volumeOf(p);
    float* wave = nullptr;
    float* magnitude = nullptr;
    float* pairs = nullptr;
    unsigned char* mask = nullptr;
    unsigned char* masks = nullptr;
    float* amplitudes = nullptr;
    mem_allocate(&wave, N * waveImages(p));
    mem_allocate(&magnitude, N);
    mem_allocate(&pairs, 6 * N);
    mem_allocate(&mask, N);
    mem_allocate(&masks, 3 * N);
    if (p->ampweight[0] || p->ampweight[1])
        mem_allocate(&amplitudes, 3 * N);

    const char* names[3] = { p->wave_name, p->wave_name_y, p->wave_name_z };
    show_progress(-1, 0, 0, p->component, p->n_components, p->step, p->n_steps);
    qv::start_wave_notes(p);
    qv::start_run_decisions(p);
    // Every component is judged before the first one's outputs are stored, and a pixel left
    // out of any component leaves the mask of every one: each map of the pass reads 0 there.
    std::vector<unsigned char> leftOfAny = judgeRun(p, wave, names, 3, true);
    host_read_magnitude_xyz(p, magnitude);
    makeMask(p, magnitude, mask, d3);
    if (!leftOfAny.empty())
        for (int64_t k = 0; k < N; ++k)
            if (leftOfAny[size_t(k)])
                mask[k] = 0;
    addHanded(p, leftOfAny, mask);
    LeftOutScope handed(p);
    handed.hand(leftOfAny);
    // The stored harmonic images read 0 at every pixel left out.
    std::vector<float> shown;

    for (int i = 0; i < 3; ++i) {
        p->n_offsets = savedOffsets;
        readWave(p, wave, i, true);
        // The component's own samples take their fills; its stored images read 0 at the
        // pixels left out of any component.
        leaveOutBadWave(p, wave, mask, names[i], i);
        cleanWave(p, wave, mask, d3, i, 3, leftOfAny);
        filterComponent(p, wave, mask, d3, i, leftOfAny);
        float* harmonic = wave + N;
        if (p->midfilter_on) {
            if (d3)
                mid_filter_3d(harmonic, mask, p, &p->midfilter);
            else
                mid_filter_2d(harmonic, mask, p, &p->midfilter);
        }
        if (p->ninterp > 0)
            store_interp_images(zeroedAtLeftOut(p, harmonic, 2, leftOfAny, shown), mask, p, i, 3);
        unsigned char* own = masks + i * N;
        std::memcpy(own, mask, size_t(N));
        harmonic_step(p, harmonic, nullptr, amplitudes ? amplitudes + i * N : nullptr, own, i, 3);
        std::memcpy(pairs + 2 * i * N, harmonic, sizeof(float) * size_t(2 * N));
    }
    mem_free(&wave, 0);
    // From here on the z component's mask is the mask of the pass: it has lost the pixels
    // left out of any component, so they come back masked in the combined maps.
    std::memcpy(mask, masks + 2 * N, size_t(N));

    if (p->harmonic_out)
        host_store_planes(
            zeroedAtLeftOut(p, pairs, 6, leftOfAny, shown), p, 6, nullptr, p->harmonic_out, 0, 1);
    if (p->r1i1_out)
        host_store_complex(zeroedAtLeftOut(p, pairs, 6, leftOfAny, shown), p, 3, p->r1i1_out);
    if (p->lfe_on) {
        if (d3)
            lfe_xyz_3d(p, pairs, amplitudes, mask, masks);
        else
            lfe_xyz_2d(p, pairs, amplitudes, mask, masks);
    }
    if (p->pg_on) {
        if (d3)
            pg_inversion_3d_xyz(p, pairs, amplitudes, mask, masks);
        else
            pg_inversion_2d_xyz(p, pairs, amplitudes, mask, masks);
    }
    storeMagnitude(p, magnitude, mask);
    mem_free(&amplitudes, 0);
    mem_free(&magnitude, 0);
    mem_free(&masks, 0);
    if (p->mf_on || p->di_on)
        qv::scale_to_unit(pairs, 6 * N);
    if (p->mf_on) {
        if (d3)
            mf_inversion_3d_xyz(p, pairs, mask);
        else
            mf_inversion_2d_xyz(p, pairs, mask);
    }
    if (p->di_on) {
        if (d3)
            direct_3d_XYZ(p, pairs, mask);
        else
            direct_2d_XYZ(p, pairs, mask);
    }
    mem_free(&pairs, 0);
    mem_free(&mask, 0);
    mem_free_all(0);
    p->n_offsets = savedOffsets;
}

} // namespace

namespace qv {

std::vector<unsigned char> judge_run(inversion_params* p, const char* const* names, int count)
{
    return p ? judgeRun(p, nullptr, names, count, false) : std::vector<unsigned char> {};
}

} // namespace qv

void mu_pipeline_2d(inversion_params* p)
{
    if (p)
        singleDriver(p, false);
}

void mu_pipeline_3d(inversion_params* p)
{
    if (p)
        singleDriver(p, true);
}

void mu_pipeline_2d_xyz(inversion_params* p)
{
    if (p)
        xyzDriver(p, false);
}

void mu_pipeline_3d_xyz(inversion_params* p)
{
    if (p)
        xyzDriver(p, true);
}
