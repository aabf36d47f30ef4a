#include "inversion/model/run_inversion.h"

#include "core/data_space.h"
#include "core/host.h"
#include "mrelib/alloc.h"
#include "mrelib/bad_samples.h"
#include "mrelib/direction.h"
#include "mrelib/fft.h"
#include "mrelib/pipeline_drivers.h"
#include "mrelib/sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace qv {

RunInversion::RunInversion(inversion_params& rec, const MuParamSet& set, OutputPreparation& outputs,
    InversionPages& pages, CDataSpace* space)
    : rec_(rec)
    , set_(set)
    , outputs_(outputs)
    , pages_(pages)
    , space_(space)
    , host_(space)
{
}

RunInversion::~RunInversion() = default;

int64_t RunInversion::voxels() const
{
    if (rec_.nx <= 0 || rec_.ny <= 0 || rec_.nz <= 0)
        return 0;
    int64_t v = 0;
    if (__builtin_mul_overflow(int64_t(rec_.nx), int64_t(rec_.ny), &v)
        || __builtin_mul_overflow(v, int64_t(rec_.nz), &v) || v > INT32_MAX)
        return 0;
    return v;
}

int RunInversion::Run()
{
    pages_.ReadControls();
    ResetInversionParams(&rec_);
    stepsRun_ = 0;
    ampCombine_ = 0;
    usedTemp_ = false;
    outOfMemory_ = false;
    status_.clear();
    if (pages_.ValidatePages())
        return 0;
    rec_.lfe_noft = rec_.n_offsets == 1 ? 1 : 0;
    if (pages_.CheckOutputs())
        return 0;
    // Every pass of the run leaves out the samples decided on the user's arrays.
    decisions_ = pages_.DecideWaveSamples();
    for (size_t k = 0; k < 3; ++k)
        rec_.wave_decision[k] = k < decisions_.size() ? &decisions_[k] : nullptr;
    pages_.RefreshSheet();

    ScopedMreHost installed(host_);
    // Releases the run's state however the run ends; declared after the host so that the
    // status line is cleared through it.
    struct CleanUp {
        RunInversion* run;
        ~CleanUp() { run->cleanUp(); }
    } guard { this };

    makeTempR1i1();
    // The page gives waves per field of view, the library wants waves per metre.
    if (rec_.fov[0] > 0.0f)
        rec_.lfe_base_freq /= rec_.fov[0];
    rec_.n_components = set_.xyz ? 3 : 1;
    // Angle and direction counts come from the preferences file: a count whose steps do
    // not fit the record's step fields runs nothing.
    const int64_t angles = std::max(
        set_.dirf_2d_on ? set_.dirf_2d_nangle : 1, set_.dirf_3d_on ? set_.dirf_3d_nangle : 1);
    if (angles * rec_.n_components > INT32_MAX) {
        status_ = "too many steps";
        pages_.ShowStatus(status_);
        return 1;
    }
    // Whatever refuses the run does so before its first pass has stored anything.
    refuseBeforeFirstPass();
    const bool angleLoop = set_.dimension >= 2 && set_.dirf_2d_on && set_.dirf_2d_nangle > 1;
    const bool directionLoop
        = !angleLoop && set_.dimension == 3 && set_.dirf_3d_on && set_.dirf_3d_nangle > 1;
    setDirectionalFilter(angleLoop, directionLoop);
    if (angleLoop)
        runAngleLoop();
    else if (directionLoop)
        runDirectionLoop();
    else
        runSingle();
    // The wave samples the passes left out and the phase-range hints, as in the history.
    if (status_.empty() && stepsRun_ > 0)
        status_ = run_wave_notes();
    return 1;
}

void RunInversion::refuseBeforeFirstPass()
{
    // The names the passes read, each kept for the run by the set.
    const char* names[3] = {};
    for (int k = 0; k < rec_.n_components; ++k)
        names[k] = set_.PhaseName(k).c_str();
    // The pixels left out of any component leave every pass's maps.
    leftOut_ = judge_run(&rec_, names, rec_.n_components);
    rec_.left_out = leftOut_.empty() ? nullptr : leftOut_.data();
}

void RunInversion::setDirectionalFilter(bool angleLoop, bool directionLoop)
{
    // A filter switched on with one angle (direction) runs once, at the start angle (along
    // the set's direction).
    const bool in2d = angleLoop || (!directionLoop && set_.dimension >= 2 && set_.dirf_2d_on);
    const bool in3d = directionLoop || (!in2d && set_.dimension == 3 && set_.dirf_3d_on);
    rec_.dirf_on = in2d || in3d ? 1 : 0;
    rec_.dirf_2d = 0;
    if (!rec_.dirf_on)
        return;
    rec_.dirf_cut[0] = set_.dirf_cut[0];
    rec_.dirf_cut[1] = set_.dirf_cut[1];
    rec_.dirf_order = set_.dirf_order;
    rec_.dirf_ntheta = set_.dirf_2d_ntheta;
    rec_.dirf_all = set_.dirf_all;
    rec_.dirf_mask = set_.dirf_mask;
    // The in-plane filter leaves the slice axis untransformed: a volume is filtered slice by
    // slice, along (cos, sin, 0) of the angle.
    rec_.dirf_axes[0] = 1;
    rec_.dirf_axes[1] = 1;
    rec_.dirf_axes[2] = in3d ? 1 : 0;
    rec_.dirf_angle = set_.dirf_angle;
    if (in3d) {
        // The start of the direction loop; counts without a table of directions keep it.
        for (int i = 0; i < 3; ++i)
            rec_.direction[i] = set_.df3d_xyz[i];
    } else {
        setDirectionFromAngle(set_.dirf_angle);
    }
}

void RunInversion::makeTempR1i1()
{
    const bool severalSteps = (set_.dirf_2d_on && set_.dirf_2d_nangle > 1)
        || (set_.dirf_3d_on && set_.dirf_3d_nangle > 1) || set_.xyz;
    if (!set_.wsum || rec_.r1i1_out || !severalSteps)
        return;
    // A fresh target even with "append data": the temporary never exists beforehand.
    rec_.r1i1_out = outputs_.InitFreshTarget(&tempR1i1_, kTempR1i1, nullptr, 0);
    usedTemp_ = rec_.r1i1_out != nullptr;
}

void RunInversion::setDirectionFromAngle(float degrees)
{
    const float r = degrees * 0.017453292f;
    const float c = std::cos(r), s = std::sin(r);
    if (rec_.dirf_axes[0] == 0) {
        rec_.direction[0] = 0;
        rec_.direction[1] = c;
        rec_.direction[2] = s;
    }
    if (rec_.dirf_axes[1] == 0) {
        rec_.direction[0] = c;
        rec_.direction[1] = 0;
        rec_.direction[2] = s;
    }
    if (rec_.dirf_axes[2] == 0) {
        rec_.direction[0] = c;
        rec_.direction[1] = s;
        rec_.direction[2] = 0;
    }
}

void RunInversion::runStep(int component, int runningStep, bool accumulate)
{
    rec_.component = component;
    rec_.wave_name = set_.PhaseName(component).c_str();
    setStepIndex(runningStep);
    if (rec_.nz == 1)
        mu_pipeline_2d(&rec_);
    else
        mu_pipeline_3d(&rec_);
    ++stepsRun_;
    if (accumulate)
        accumulateStep(runningStep, component);
}

void RunInversion::runAngleLoop()
{
    const int n = set_.dirf_2d_nangle;
    const int nc = rec_.n_components;
    const float step = set_.dirf_space ? 360.0f / float(n) : set_.dirf_inc;
    ampCombine_ = n > 5 && set_.dirf_space ? 1 : 0;
    rec_.n_steps = n;
    const bool accumulate = set_.wsum && n * nc > 1;
    setStepCount(n * nc);
    if (accumulate && !allocAccumulator())
        return;
    for (int j = 0; j < n; ++j) {
        rec_.step = j;
        const float angle = float(j) * step + set_.dirf_angle;
        rec_.dirf_angle = angle;
        for (int k = 0; k < nc; ++k) {
            if (rec_.nz != 1)
                setDirectionFromAngle(angle);
            runStep(k, j * nc + k, accumulate);
        }
    }
    if (accumulate) {
        averageResults();
        freeSequences();
    }
}

void RunInversion::runDirectionLoop()
{
    const int n = set_.dirf_3d_nangle;
    const int nc = rec_.n_components;
    ampCombine_ = n >= 20 ? 1 : 0;
    rec_.n_steps = n;
    const bool accumulate = set_.wsum && n * nc > 1;
    setStepCount(n * nc);
    if (accumulate && !allocAccumulator())
        return;
    for (int j = 0; j < n; ++j) {
        rec_.step = j;
        direction_vector(j, n, &rec_.direction[0], &rec_.direction[1], &rec_.direction[2]);
        // Volume data (more than one slice): every step is a 3-D pipeline.
        for (int k = 0; k < nc; ++k)
            runStep(k, j * nc + k, accumulate);
    }
    if (accumulate) {
        averageResults();
        freeSequences();
    }
}

void RunInversion::runSingle()
{
    const int nc = rec_.n_components;
    rec_.step = 0;
    rec_.n_steps = 1;
    ampCombine_ = 0;
    const bool accumulate = set_.wsum && nc > 1;
    setStepCount(nc);
    if (accumulate && !allocAccumulator())
        return;
    for (int k = 0; k < nc; ++k)
        runStep(k, k, accumulate);
    if (accumulate) {
        averageResults();
        freeSequences();
    }
}

// The outputs that keep one image block per step; every other output keeps one block,
// which each step overwrites.
template <class F>
static void forEachSteppedTarget(
    inversion_params& rec, const MuParamSet& set, int ampCombine, F&& f)
{
    output_target* always[] = { rec.interp_out, rec.ldc_out, rec.ldcr_out, rec.pre_out,
        rec.lfe_icert_out, rec.lfe_imu_out, rec.lfe_est_out };
    for (output_target* t : always)
        if (t)
            f(t);
    // A temporary r1i1 target has no window and keeps one step.
    if (rec.r1i1_out && rec.r1i1_out->window_kind == 0x20000)
        f(rec.r1i1_out);
    if ((!set.wsum || !ampCombine) && rec.amp_out)
        f(rec.amp_out);
    if (!set.wsum) {
        if (rec.lfe_stiff_out)
            f(rec.lfe_stiff_out);
        if (rec.lfe_cert_out)
            f(rec.lfe_cert_out);
    }
}

void RunInversion::setStepCount(int n)
{
    forEachSteppedTarget(rec_, set_, ampCombine_, [n](output_target* t) { t->n_steps = n; });
}

void RunInversion::setStepIndex(int i)
{
    forEachSteppedTarget(rec_, set_, ampCombine_, [i](output_target* t) { t->step = i; });
}

bool RunInversion::allocAccumulator()
{
    weights_.clear();
    bool ok = rec_.r1i1_out != nullptr && voxels() > 0;
    if (ok) {
        try {
            weights_.assign(static_cast<size_t>(voxels()), 0.0f);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    for (int& s : seq_)
        free_sequence(&s);
    if (ok)
        return true;
    freeSequences();
    outOfMemory_ = true;
    status_ = "out of memory";
    pages_.ShowStatus(status_);
    return false;
}

float* RunInversion::stepBlock(const output_target* t, ElementType type, int64_t image) const
{
    if (!t || !t->result)
        return nullptr;
    CDataSpace& space = space_ ? *space_ : globalDataSpace();
    auto* array = static_cast<COstData*>(t->result);
    if (!space.IsDataValid(array) || array->GetType() != type || !array->GetBuffer())
        return nullptr;
    const uint64_t element = uint64_t(array->GetElementSize());
    const uint64_t v = uint64_t(voxels());
    uint64_t offset = 0;
    if (!MultiplyChecked(uint64_t(image) * v, element, &offset)
        || __builtin_add_overflow(offset, t->append_offset, &offset))
        return nullptr;
    const uint64_t bytes = array->GetBytes();
    if (offset > bytes || v * element > bytes - offset)
        return nullptr;
    return reinterpret_cast<float*>(static_cast<char*>(array->GetBuffer()) + offset);
}

void RunInversion::accumulateStep(int runningStep, int component)
{
    const int n = static_cast<int>(voxels());
    const output_target* r1i1 = rec_.r1i1_out;
    const bool windowed = r1i1 && r1i1->window_kind == 0x20000;
    const float* pairs = stepBlock(r1i1, kTypeComplexR4, windowed ? runningStep : 0);
    for (int v = 0; v < n; ++v)
        weights_[size_t(v)] = pairs ? std::hypot(pairs[2 * v], pairs[2 * v + 1]) : 0.0f;
    ADD_weighted_sum(&seq_[0], weights_.data(), nullptr, n, 0, 0);
    int s = 1;
    if (ampCombine_ && rec_.amp_out) {
        const float* amplitude = stepBlock(rec_.amp_out, kTypeR4, 0);
        if (amplitude) {
            if (rec_.n_components == 1) {
                ADD_weighted_sum(&seq_[1], amplitude, nullptr, n, 0, 0);
            } else {
                if (component == 0)
                    ampRoot_.assign(amplitude, amplitude + n);
                else if (ampRoot_.size() == size_t(n))
                    for (int v = 0; v < n; ++v)
                        ampRoot_[size_t(v)] = std::hypot(ampRoot_[size_t(v)], amplitude[v]);
                if (component == rec_.n_components - 1 && ampRoot_.size() == size_t(n))
                    ADD_weighted_sum(&seq_[1], ampRoot_.data(), nullptr, n, 0, 0);
            }
        }
        s = 2;
    }
    if (rec_.lfe_stiff_out) {
        if (const float* stiffness = stepBlock(rec_.lfe_stiff_out, kTypeR4, 0))
            ADD_weighted_sum(&seq_[s], stiffness, weights_.data(), n, 1, 0);
        ++s;
    }
    if (rec_.lfe_cert_out) {
        if (const float* certainty = stepBlock(rec_.lfe_cert_out, kTypeR4, 0))
            ADD_weighted_sum(&seq_[s], certainty, weights_.data(), n, 0, 0);
    }
}

void RunInversion::averageResults()
{
    const int n = static_cast<int>(voxels());
    const int angles = set_.dirf_2d_on ? set_.dirf_2d_nangle
        : set_.dirf_3d_on              ? set_.dirf_3d_nangle
                                       : 0;
    float scale = 1.0f;
    if (angles > 0 && set_.dirf_2d_on)
        scale = 4.0f / float(angles);
    else if (angles > 0 && set_.dirf_3d_on)
        scale = 6.0f / float(angles);
    int s = 1;
    if (ampCombine_ && rec_.amp_out) {
        float* out = stepBlock(rec_.amp_out, kTypeR4, 0);
        if (out && seq_[1])
            CALC_scaled_sum(&seq_[1], &out, scale, 0);
        s = 2;
    }
    if (rec_.lfe_stiff_out) {
        float* out = stepBlock(rec_.lfe_stiff_out, kTypeR4, 0);
        if (out && seq_[s])
            CALC_weighted_avg(&seq_[s], seq_[0], &out, n, 1, 0);
        ++s;
    }
    if (rec_.lfe_cert_out) {
        float* out = stepBlock(rec_.lfe_cert_out, kTypeR4, 0);
        if (out && seq_[s])
            CALC_weighted_avg(&seq_[s], seq_[0], &out, n, 0, 0);
    }
    // A pixel whose samples were left out of any step (any component) is masked in the
    // averages, as each step masked it in its own map.
    const std::vector<unsigned char>& left = run_left_out_pixels();
    if (left.size() == size_t(n))
        for (const output_target* t : { ampCombine_ ? rec_.amp_out : nullptr, rec_.lfe_stiff_out,
                 rec_.lfe_cert_out })
            if (float* out = stepBlock(t, kTypeR4, 0))
                for (int v = 0; v < n; ++v)
                    if (left[size_t(v)])
                        out[v] = 0.0f;
    // The averages replace what the last step stored: the windows show them.
    CDataSpace& space = space_ ? *space_ : globalDataSpace();
    for (const output_target* t : { rec_.amp_out, rec_.lfe_stiff_out, rec_.lfe_cert_out })
        if (t && t->result && space.IsDataValid(static_cast<COstData*>(t->result)))
            MarkNewValues(*static_cast<COstData*>(t->result));
}

void RunInversion::freeSequences()
{
    std::vector<float>().swap(weights_);
    for (int& s : seq_)
        free_sequence(&s);
    std::vector<float>().swap(ampRoot_);
}

void RunInversion::cleanUp()
{
    try {
        freeSequences();
        fft_reset();
        cvfft_free_buffers();
        rvfft_free_table();
        mem_free_all(1);
        if (usedTemp_) {
            CDataSpace& space = space_ ? *space_ : globalDataSpace();
            auto* array = static_cast<COstData*>(tempR1i1_.result);
            if (array && space.IsDataValid(array))
                space.DelData(array);
            else if (COstData* named = space.FindData(kTempR1i1))
                space.DelData(named);
            if (rec_.r1i1_out == &tempR1i1_)
                rec_.r1i1_out = nullptr;
            tempR1i1_.result = nullptr;
            usedTemp_ = false;
        }
        // A later pre-filter run of the filter page must not filter by direction, nor read
        // this run's decisions.
        rec_.dirf_on = 0;
        for (auto& d : rec_.wave_decision)
            d = nullptr;
        rec_.left_out = nullptr;
        std::vector<unsigned char>().swap(leftOut_);
        host_.status_clear();
        if (outOfMemory_)
            status_ = "out of memory";
        pages_.ShowStatus(status_);
        host().updateViews();
    } catch (...) {
        // Nothing more can be released.
    }
}

} // namespace qv
