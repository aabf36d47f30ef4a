/*
 * Checks the chosen phase and magnitude arrays, carries each plane or volume through load, scale
 * to cycles, unwrap and scale back, and records what was read and made so that a later validation
 * can skip the work. Validate runs the driver when a setting changed or the record no longer
 * matches; OnUnwrap runs it on request. Both call Store and BuildOutputNames first, because
 * RunUnwrap and its helpers read the page's members, the working set and the output names
 * together. Failures inside the driver are thrown and end in its one catch block, which reports to
 * the history and returns false.
 */
#include "inversion/model/page_wrap.h"

#include "arrayops/unwrap/cycle_shift.h"
#include "arrayops/unwrap/graph_cut_2d.h"
#include "arrayops/unwrap/graph_cut_3d.h"
#include "arrayops/unwrap/min_discontinuity.h"
#include "arrayops/unwrap/quality_guided.h"
#include "core/data_space.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "inversion/model/inversion_host.h"
#include "mrelib/bad_samples.h"
#include "mrelib/host.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace qv {

namespace {
// ORDER: the entries of the method combo (the index is the set's uwmethod).
const char* const kMethods[] = { "no unwrapping", "quality guided", "minimum discontinuity",
    "graph cut" };

// Number of x-y planes in an array, z times t. LoadPlane bounds its index with it, and RunUnwrap
// tests with it that magnitude and phase are large enough.
uint64_t planes(const COstData* a)
{
    return a->GetRes(kAxisZ) * a->GetRes(kAxisT);
}
} // namespace

// An index outside 0 to 3 gives an empty text. A further method needs an entry in kMethods, a
// larger kMethodCount, a history line in RunUnwrap and a branch in unwrapComponent, where the last
// else takes every number above 2 as graph cut.
const char* MuWrapPage::MethodText(int index)
{
    return index >= 0 && index < kMethodCount ? kMethods[index] : "";
}

void MuWrapPage::Load()
{
    const MuParamSet& s = form_.set;
    // A stored method outside the table falls back to 0, no unwrapping, so that the later table
    // lookups by method stay in range.
    method = s.uwmethod >= 0 && s.uwmethod < kMethodCount ? s.uwmethod : 0;
    applyMask = s.wrapage_mask;
    pattern[0] = s.uwpx;
    pattern[1] = s.uwpy;
    pattern[2] = s.uwpz;
    // The output switches and the 3-D switch live in the form's wrapSwitches, not in the parameter
    // set; Store writes them back to the same place.
    for (int k = 0; k < 3; ++k)
        out[k] = form_.wrapSwitches.out[k];
    threeD = form_.wrapSwitches.threeD;
    WriteControls();
    ReadControls();
    form_.DescribeData();
}

void MuWrapPage::Store()
{
    // The controls are read before anything is copied, so the set receives what the user sees now
    // and not the members' earlier values.
    ReadControls();
    MuParamSet& s = form_.set;
    s.wrapage_mask = applyMask;
    s.uwmethod = method;
    s.uwpx = pattern[0];
    s.uwpy = pattern[1];
    s.uwpz = pattern[2];
    for (int k = 0; k < 3; ++k)
        form_.wrapSwitches.out[k] = out[k];
    form_.wrapSwitches.threeD = threeD;
    WriteControls();
}

int MuWrapPage::CheckInput()
{
    if (form_.rec.harmonic_input) {
        message_ = "phase unwrap not implemented for temporal harmonic data";
        return 1;
    }
    return 0;
}

// Fills all three names, even when just x is unwrapped. A component whose switch is off is still
// written, under its fixed name; the switch decides between template and fixed name here, and in
// RunUnwrap whether a window opens.
void MuWrapPage::BuildOutputNames()
{
    const OutputPreparation& o = form_.outputs;
    for (int k = 0; k < 3; ++k) {
        if (out[k])
            ExpandNameTemplate(names[k], pattern[k].c_str(), o.baseName.c_str(), o.count);
        else
            names[k] = kFixedNames[k];
    }
}

int MuWrapPage::Validate()
{
    Store();
    // Without unwrapping the phase names stay on the arrays they already point at. This exit comes
    // before CheckInput, so harmonic data passes as long as no method is chosen.
    if (method == 0) {
        changed = 0;
        return 0;
    }
    if (CheckInput())
        return 1;
    BuildOutputNames();
    MuParamSet& s = form_.set;
    inversion_params& r = form_.rec;
    CDataSpace& space = Space();
    const int ncomp = s.xyz ? 3 : 1;
    // The driver runs when a control was edited or when the record says that the inputs or
    // products differ. Just the names in use are compared: one for x alone, three with xyz set.
    if (changed || !record_.Current(space, std::vector<std::string>(names, names + ncomp)))
        if (RunUnwrap())
            changed = 0;
    static const char* const kMissing[3]
        = { "x phase data not found:", "y phase data not found:", "z phase data not found:" };
    std::string* phaseNames[3] = { &s.phase_name_x, &s.phase_name_y, &s.phase_name_z };
    for (int k = 0; k < ncomp; ++k) {
        // The arrays are looked up by name whether they were just made or reused, so one deleted
        // since then stops the validation with its name in the message.
        if (!space.FindData(names[k].c_str())) {
            message_ = kMissing[k] + names[k];
            return 1;
        }
        *phaseNames[k] = names[k];
        // The unwrapped arrays are real: a run reads their values. The user's component
        // selectors stay as chosen: the next unwrapping reads the data page's arrays again.
        r.wave_channel[k] = 0;
    }
    changed = 0;
    return 0;
}

void MuWrapPage::OnUnwrap()
{
    Store();
    // A page that refuses its input stops the request before names are built or arrays touched.
    if (form_.ValidatePages(0xffffffffu))
        return;
    // Every method, "no unwrapping" too, has its output names.
    BuildOutputNames();
    RunUnwrap();
}

bool MuWrapPage::LoadPlane(const COstData* array, uint64_t plane, int selector, float* buffer)
{
    // The index counts z first, then t: with 20 slices, plane 65 is slice 5 of offset 3. An index
    // past the last plane returns false instead of reading beyond the buffer.
    if (!array || !array->GetBuffer() || plane >= planes(array))
        return false;
    // Planes lie one after the other across z and t.
    const uint64_t n = array->GetRes(kAxisX) * array->GetRes(kAxisY);
    ReadInputValues(*array, selector, plane * n, n, buffer);
    return true;
}

// Scales the phase so that one full range is one cycle: with a range of 0 to 4096, a value of 1024
// becomes 0.25. Needs n above 0 and a range that is not empty; RunUnwrap checks both before it
// gets here.
void MuWrapPage::NormalizeInputs(
    const std::uint8_t* mask, float* quality, float* phase, uint64_t n) const
{
    const float lo = form_.set.phase_range[0], hi = form_.set.phase_range[1];
    const float scale = 1.0f / (hi - lo);
    for (uint64_t i = 0; i < n; ++i)
        phase[i] = (phase[i] - lo) * scale;
    // The extremes come from all n values, masked ones included, so the mask does not alter the
    // scale of the voxels inside it. With extremes 100 and 500, a magnitude of 200 becomes 0.25.
    float qmin = quality[0], qmax = quality[0];
    for (uint64_t i = 1; i < n; ++i) {
        qmin = std::min(qmin, quality[i]);
        qmax = std::max(qmax, quality[i]);
    }
    // A constant magnitude would divide by zero; the factor 0 gives every voxel quality 0 instead.
    const float f = qmax == qmin ? 0.0f : 1.0f / (qmax - qmin);
    const bool masked = form_.set.wrapage_mask && mask;
    for (uint64_t i = 0; i < n; ++i)
        quality[i] = masked && !mask[i] ? 0.0f : (quality[i] - qmin) * f;
}

void MuWrapPage::RescaleOutput(const std::uint8_t* mask, float* values, uint64_t n) const
{
    const double lo = form_.set.phase_range[0], hi = form_.set.phase_range[1];
    const float mid = float((lo + hi) * 0.5);
    const bool masked = applyMask && mask;
    // One shift is found for the n values passed in, so each plane, or each volume in the 3-D
    // mode, is shifted on its own. The mask goes along so that it can be taken into account there.
    const double k = unwrap::WholeCycleShift(values, masked ? mask : nullptr, n);
    for (uint64_t i = 0; i < n; ++i)
        values[i]
            = !masked || mask[i] ? float(unwrap::ShiftedValue(values[i], k) * (hi - lo) + lo) : mid;
}

// Stands in for the unwrapper when the method is 0: the values keep their units and get no cycle
// shift, while voxels outside the mask get the same middle value as in RescaleOutput.
void MuWrapPage::CopyPhase(
    float* output, const float* phase, const std::uint8_t* mask, uint64_t n) const
{
    const float mid = (form_.set.phase_range[0] + form_.set.phase_range[1]) * 0.5f;
    const bool masked = form_.set.wrapage_mask && mask;
    for (uint64_t i = 0; i < n; ++i)
        output[i] = masked && !mask[i] ? mid : phase[i];
}

// The output must already be allocated as floats with the source's size, since its buffer is
// fetched once at the top. The count in done runs on across components, which is why it is passed
// by reference.
void MuWrapPage::unwrapComponent(int k, COstData* source, COstData* output,
    const COstData* magnitude, const std::uint8_t* mask, uint64_t& done, uint64_t total,
    std::string& unfinished, const WaveDecision* decision)
{
    const inversion_params& r = form_.rec;
    const MuParamSet& s = form_.set;
    const uint64_t nx = uint64_t(r.nx), ny = uint64_t(r.ny), nz = uint64_t(r.nz);
    const uint64_t nt = uint64_t(r.n_offsets);
    const uint64_t slice = nx * ny;
    // With as many magnitude offsets as phase offsets each phase plane has its own magnitude
    // plane; otherwise the first volume serves every offset. With 20 slices, offset 3 and slice 5
    // read magnitude plane 65 or plane 5.
    const bool sameMagOffsets = r.n_mag == r.n_offsets;
    float* result = static_cast<float*>(output->GetBuffer());
    char line[96];
    // Only the graph cut has a 3-D form; the other methods go plane by plane.
    const bool block = threeD && method == 3 && source->GetRes(kAxisT) == nt;
    // In block mode the z loop advances by nz and so runs once per offset, with buffers for a
    // whole volume; otherwise it runs once per slice.
    const uint64_t per = block ? nz : 1;
    std::vector<float> phase(slice * per), quality(slice * per);
    // The run's bad samples take the mean of their good neighbours (modulo the phase range)
    // before the unwrapper sees them: it meets no cut there.
    std::vector<float> filled;
    const SampleLayout layout = SampleLayout::images(int64_t(slice * nz), int64_t(nt)).on_grid(
        int64_t(nx), int64_t(ny));
    // The whole component is read and repaired in one go, because the layout handed over spans all
    // slices and offsets. With nothing left out, or a layout that does not fit, filled stays empty
    // and planes are read from the source one at a time.
    if (decision && decision->left.total() > 0 && decision->fits(layout)) {
        filled.resize(slice * nz * nt);
        ReadInputValues(*source, s.pdif_iqmp[k], 0, filled.size(), filled.data());
        leave_out_samples(filled.data(), layout, decision->bad, nullptr,
            double(s.phase_range[1]) - double(s.phase_range[0]));
    }
    for (uint64_t t = 0; t < nt; ++t) {
        for (uint64_t z = 0; z < nz; z += per) {
            // The escape is the carriage return alone, so the text reads "unwrap 0 out of 480" at
            // the start.
            std::snprintf(line, sizeof line, "\runwrap %" PRIu64 " out of %" PRIu64, done, total);
            host_status_text(line);
            for (uint64_t j = 0; j < per; ++j) {
                const uint64_t plane = t * nz + z + j;
                const uint64_t magPlane = sameMagOffsets ? plane : z + j;
                if (!LoadPlane(magnitude, magPlane, r.mag_channel, quality.data() + slice * j))
                    throw std::runtime_error("plane out of range");
                if (!filled.empty())
                    std::copy_n(filled.begin() + std::ptrdiff_t(plane * slice), slice,
                        phase.begin() + std::ptrdiff_t(slice * j));
                else if (!LoadPlane(source, plane, s.pdif_iqmp[k], phase.data() + slice * j))
                    throw std::runtime_error("plane out of range");
            }
            float* dst = result + (t * nz + z) * slice;
            // The mask covers one volume and is reused for every offset, hence the step by slice
            // without t.
            const std::uint8_t* m = mask + z * slice;
            const uint64_t n = slice * per;
            if (method == 0) {
                CopyPhase(dst, phase.data(), m, n);
            } else {
                NormalizeInputs(m, quality.data(), phase.data(), n);
                // Stays empty for the quality-guided method, which reports no early stop; the
                // first text that is not empty is kept for the status line.
                std::string stop;
                if (block) {
                    UnwrapGraphCut3d u;
                    u.Init(nx, ny, nz, 1.0f);
                    u.Run(phase.data(), dst);
                    stop = u.Unfinished();
                } else if (method == 1) {
                    UnwrapQualityGuided u;
                    u.Init(nx, ny);
                    u.Run(phase.data(), quality.data(), m, dst);
                } else if (method == 2) {
                    UnwrapMinDiscontinuity u;
                    u.Init(nx, ny);
                    u.Run(phase.data(), quality.data(), dst);
                    stop = u.Unfinished();
                } else {
                    UnwrapGraphCut u;
                    u.Init(nx, ny, 1.0f);
                    u.Run(phase.data(), dst);
                    stop = u.Unfinished();
                }
                if (unfinished.empty())
                    unfinished = stop;
                RescaleOutput(m, dst, n);
            }
            // The status counts planes, or volumes in the 3-D mode.
            ++done;
        }
    }
}

// Expects names to be filled. The magnitude is checked before any output is freed, but each source
// is checked just before its own output is remade, so a failure at a later component leaves
// earlier outputs already replaced.
bool MuWrapPage::RunUnwrap()
{
    MuParamSet& s = form_.set;
    const inversion_params& r = form_.rec;
    CDataSpace& space = Space();
    // Declared before the scope object that installs it, so it is destroyed after that object and
    // outlives its installation.
    InversionHost mreHost(&space);
    ScopedMreHost installed(mreHost);
    const int ncomp = s.xyz ? 3 : 1;
    // Negative counts are raised to 0 before the cast, which would otherwise make them huge; the
    // zero is then refused as "no input".
    const uint64_t nx = uint64_t(std::max(r.nx, 0)), ny = uint64_t(std::max(r.ny, 0));
    const uint64_t nz = uint64_t(std::max(r.nz, 0)), nt = uint64_t(std::max(r.n_offsets, 0));
    const uint64_t voxels = nx * ny * nz;
    // Chooses the history line on failure: anything thrown before it is set, a missing magnitude
    // or an empty range included, is reported as "alloc failed", anything later as "unwrap
    // failed".
    bool buffers = false;
    // Until this run ends as it should, nothing stands for the settings.
    record_.Start();
    try {
        if (s.phase_range[1] == s.phase_range[0])
            throw std::runtime_error("empty phase range");
        COstData* magnitude = r.mag_name ? space.FindData(r.mag_name) : nullptr;
        if (!magnitude || !magnitude->GetBuffer() || voxels == 0 || nt == 0)
            throw std::runtime_error("no input");
        // The mask array serves only when it is the bytes of one volume; without it every
        // voxel is inside, and an asked-for mask that cannot serve says so in the history.
        std::vector<std::uint8_t> ones;
        std::string noMask;
        const std::uint8_t* mask = nullptr;
        const COstData* maskArray = s.mask_name.empty() ? nullptr : space.FindData(s.mask_name.c_str());
        record_.Note(r.mag_name, magnitude);
        if (applyMask && !s.mask_name.empty())
            record_.Note(s.mask_name, maskArray);
        if (applyMask && maskArray && maskArray->GetType() == kTypeN1 && maskArray->GetBuffer()
            && maskArray->GetCount() == voxels)
            mask = static_cast<const std::uint8_t*>(maskArray->GetBuffer());
        else {
            // With the mask switched off this path is taken too, so the pointer is valid from here
            // on and unwrapComponent can offset it without a test.
            ones.assign(voxels, 1);
            mask = ones.data();
            if (applyMask)
                noMask = s.mask_name.empty() ? "no mask applied: no mask was made\r\n"
                    : maskArray ? "no mask applied: " + s.mask_name + " is not one byte per voxel\r\n"
                                : "no mask applied: " + s.mask_name + " not found\r\n";
        }
        // The magnitude must hold the planes the quality is read from.
        const uint64_t magNeeded = r.n_mag == r.n_offsets ? nz * nt : nz;
        // With 20 slices and 8 offsets the magnitude needs 160 planes when it has 8 offsets of its
        // own, otherwise 20. More planes are accepted; a different x or y size is not.
        if (planes(magnitude) < magNeeded || magnitude->GetRes(kAxisX) != nx
            || magnitude->GetRes(kAxisY) != ny)
            throw std::runtime_error("magnitude too small");
        if (!noMask.empty())
            host().historyText(noMask);
        static const char* const kLines[4] = { nullptr, "Unwrap %s to %s by quality guided:\r\n",
            "Unwrap %s to %s by minimum discontinuity:\r\n", "Unwrap %s to %s by graph cut:\r\n" };
        CWindowSpace& windows = globalWindowSpace();
        uint64_t done = 0;
        const COstData* first = space.FindData(s.PhaseName(0).c_str());
        const bool volumes
            = threeD && method == 3 && first && first->GetRes(kAxisT) == nt;
        // Must count in the same units as done: 3 components, 8 offsets and 20 slices make 480
        // planes, or 24 volumes. The first component's array decides this for the total.
        const uint64_t total = uint64_t(ncomp) * nt * (volumes ? 1 : nz);
        buffers = true;
        std::string unfinished;
        const std::vector<WaveDecision> decisions = form_.DecideWaveSamples();
        std::vector<COstData*> made;
        for (int k = 0; k < ncomp; ++k) {
            COstData* source = space.FindData(s.PhaseName(k).c_str());
            if (!source || !source->GetBuffer() || planes(source) < nz * nt
                || source->GetRes(kAxisX) != nx || source->GetRes(kAxisY) != ny)
                throw std::runtime_error("no source");
            record_.Note(s.PhaseName(k), source);
            COstData* output = space.FindData(names[k].c_str());
            // An output name can expand to the name of the phase array itself; freeing it below
            // would destroy the input before it is read.
            if (output == source)
                throw std::runtime_error("output is the source");
            if (output)
                output->FreeData();
            else
                output = space.NewData(names[k].c_str());
            if (kLines[method]) {
                char line[1024];
                std::snprintf(line, sizeof line, kLines[method], s.PhaseName(k).c_str(),
                    names[k].c_str());
                host().historyText(line);
            }
            output->CopyTypeRes(*source);
            // Comes after CopyTypeRes, which brings the source's type along; the order is what
            // leaves the output as float.
            output->SetType(kTypeR4);
            output->AllocateOrThrow();
            unwrapComponent(k, source, output, magnitude, mask, done, total, unfinished,
                size_t(k) < decisions.size() ? &decisions[size_t(k)] : nullptr);
            MarkNewValues(*output);
            // A switched-on output not yet shown opens its window; every view refreshes.
            if (out[k] && !windows.FindView(output, 0x200000)) {
                host().openImageWindow(output, "awave", 0);
                host().updateViews();
            }
            windows.SendCommand(output, 25520);
            made.push_back(output);
        }
        // The products as they stand once their windows are open.
        for (const COstData* output : made)
            if (space.IsDataValid(output))
                record_.NoteProduct(*output);
        record_.Finish();
        // Counts completed runs, since a throw skips this line.
        ++runs;
        changed = 0;
        // Clearing comes before the unfinished line is written, or that line would be wiped at
        // once.
        host_status_clear();
        // A run whose unwrapper stopped at its bound leaves its line on the status line (the
        // unwrapper wrote it to the history).
        if (!unfinished.empty())
            host_status_text(("\r" + unfinished).c_str());
        host().updateViews();
        return true;
    } catch (...) {
        host().historyText(buffers ? "unwrap failed\r\n" : "alloc failed\r\n");
        host_status_clear();
        host().updateViews();
        return false;
    }
}

} // namespace qv
