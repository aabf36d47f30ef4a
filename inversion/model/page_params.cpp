/*
 * Manages the acquisition parameters: frequency, field of view, phase offsets and range, amplitude
 * weighting and the bar. Load and Store exchange them with form_.set, and OnChange applies the
 * range choice and the defaults after an edit. Validate derives slices, offsets and dimension from
 * the planes of the phase and magnitude arrays, writes them to form_.rec and only then checks
 * them. The record is therefore complete only when Validate returns 0; on 1, message_ tells which
 * rule failed.
 */
#include "inversion/model/page_params.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "shell/model/field_exchange.h"

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

namespace qv {

namespace {

// The last entry, "other", is a placeholder without bounds of its own; RangeBounds refuses it and
// RangeChoiceOf falls back to it.
struct Range {
    const char* text;
    float lower, upper;
};
// ORDER: the entries of the phase-range combo.
constexpr Range kRanges[] = {
    { "0 ... 255", 0.0f, 255.0f },
    { "0 ... 4095", 0.0f, 4095.0f },
    { "-pi/2 ... +pi/2", -std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2 },
    { "-pi ... +pi", -std::numbers::pi_v<float>, std::numbers::pi_v<float> },
    { "-3141 ... +3141", -3141.5f, 3141.5f },
    { "-31415 ... +31415", -31415.0f, 31415.0f },
    { "other", 0.0f, 0.0f },
};

const char* const kSides[] = { "top", "bottom", "right", "left" };

// z x t of an array; 0 when it is not an array of the space or the product overflows.
uint64_t planesOf(CDataSpace& space, const COstData* array)
{
    if (!array || !space.IsDataValid(array))
        return 0;
    uint64_t n = 0;
    if (__builtin_mul_overflow(array->GetRes(kAxisZ), array->GetRes(kAxisT), &n))
        return 0;
    return n;
}

// Clamps instead of wrapping, so 5000000000 becomes 2147483647 and not some small or negative
// count.
int32_t toInt32(uint64_t v)
{
    return v > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(v);
}

} // namespace

const char* MuParamsPage::RangeText(int index)
{
    return index >= 0 && index < kRangeCount ? kRanges[index].text : "";
}

// On false, lo and hi are left untouched. OnChange relies on this: with "other" chosen, the limits
// read from the controls stay.
bool MuParamsPage::RangeBounds(int index, float& lo, float& hi)
{
    if (index < 0 || index >= kRangeCount - 1)
        return false;
    lo = kRanges[index].lower;
    hi = kRanges[index].upper;
    return true;
}

// Matches both bounds exactly and takes the first hit: 0 and 4095 give index 1, while 0 and 100
// match no entry and give the last index, "other".
int MuParamsPage::RangeChoiceOf(float lo, float hi)
{
    for (int i = 0; i < kRangeCount - 1; ++i) {
        // Loading recognises the fifth entry by its whole bounds.
        const float l = i == 4 ? -3141.0f : kRanges[i].lower;
        const float h = i == 4 ? 3141.0f : kRanges[i].upper;
        if (lo == l && hi == h)
            return i;
    }
    return kRangeCount - 1;
}

void MuParamsPage::Load()
{
    const MuParamSet& s = form_.set;
    defaults = 1;
    mechFreq = s.mech_freq;
    for (int i = 0; i < 3; ++i)
        fov[i] = s.fov[i];
    weightedSum = s.wsum;
    phaseOffsets = toInt32(s.nphases);
    menc = s.menc;
    // The second flag has priority, so a set with both flags loads as mode 2. Store writes at most
    // one of them back.
    ampWeighting = s.ampweight[1] ? 2 : s.ampweight[0] ? 1 : 0;
    suppress = s.ampweight[1];
    barOn = s.wedge_on;
    harmonicNumber = s.harmonic_number;
    barMin = s.wedge_min;
    barMax = s.wedge_max;
    // The loop tests only the first three names; "left" and any unknown text keep this 3.
    barSide = 3;
    for (int i = 0; i < 3; ++i)
        if (s.wedge_side == kSides[i])
            barSide = i;
    lower = s.phase_range[0];
    upper = s.phase_range[1];
    rangeChoice = RangeChoiceOf(lower, upper);
    WriteControls();
    OnChange();
}

void MuParamsPage::Store()
{
    ReadControls();
    MuParamSet& s = form_.set;
    s.param_default = 1;
    s.mech_freq = mechFreq;
    for (int i = 0; i < 3; ++i)
        s.fov[i] = fov[i];
    s.ampweight[0] = ampWeighting == 1 ? 1 : 0;
    s.ampweight[1] = ampWeighting == 2 ? suppress : 0;
    s.harmonic_number = harmonicNumber;
    s.menc = menc;
    s.wedge_on = barOn;
    s.wedge_min = barMin;
    s.wedge_max = barMax;
    s.wedge_side = kSides[barSide >= 0 && barSide <= 3 ? barSide : 3];
    s.phase_range[0] = lower;
    s.phase_range[1] = upper;
    s.wsum = weightedSum;
    WriteControls();
}

void MuParamsPage::OnChange()
{
    ReadControls();
    changed = 1;
    if (rangeChoice < 0 || rangeChoice >= kRangeCount)
        rangeChoice = kRangeCount - 1;
    RangeBounds(rangeChoice, lower, upper);
    MuParamSet& s = form_.set;
    // Range and frequency go into the set at once, without waiting for Store, so that they are
    // there when DescribeData is called below.
    s.phase_range[0] = lower;
    s.phase_range[1] = upper;
    s.mech_freq = mechFreq;
    // With defaults on, weighting and bar are forced off, also right after loading, since Load
    // sets defaults and ends by calling this method.
    if (defaults) {
        ampWeighting = 0;
        barOn = 0;
    }
    fovZEnabled = s.dimension == 0 || s.dimension == 3;
    WriteControls();
    form_.DescribeData();
}

int MuParamsPage::Validate()
{
    ReadControls();
    MuParamSet& s = form_.set;
    inversion_params& r = form_.rec;
    CDataSpace& space = Space();
    const uint64_t phasePlanes = planesOf(space, s.phase_x);
    const uint64_t magPlanes = planesOf(space, s.magnitude);
    const int n = phaseOffsets;

    // Slices and dimension.
    if (s.harmin) {
        const COstData* x = phasePlanes ? s.phase_x : nullptr;
        // Harmonic input may hold its slices along z or t, so the longer axis counts: z 1 and t 20
        // give 20 slices. Both axes at 2 or more are refused further down.
        s.nslices = x ? std::max(x->GetRes(kAxisZ), x->GetRes(kAxisT)) : 0;
        s.dimension = s.nslices != 1 ? 3 : 2;
    } else if (n > 0) {
        // Planes are shared out among the offsets: 160 planes with 8 offsets make 20 slices and a
        // 3-D set, 8 planes make 1 slice and a 2-D set.
        s.nslices = phasePlanes / uint64_t(n);
        s.nphases = uint64_t(n);
        s.dimension = s.nslices > 1 ? 3 : 2;
    } else {
        // No offsets: nothing to divide by, and the count fails below.
        s.nphases = 0;
    }

    // Into the record.
    r.mech_freq = mechFreq;
    for (int i = 0; i < 3; ++i)
        r.fov[i] = fov[i];
    if (s.harmin) {
        r.nz = toInt32(s.nslices);
        r.n_offsets = 3;
    } else if (n > 0) {
        r.nz = toInt32(s.nslices);
        r.n_offsets = toInt32(s.nphases);
    } else {
        r.n_offsets = 0;
    }
    // The fallback 1 only avoids a division by zero; zero slices are refused below.
    const uint64_t magOffsets = s.nslices ? magPlanes / s.nslices : 1;
    r.n_mag = toInt32(magOffsets);
    // The weights, like wsum, come from the set and so reflect the last Store, while frequency,
    // field of view and range limits are taken from the fields just read.
    r.ampweight[0] = s.ampweight[0];
    r.ampweight[1] = s.ampweight[1];
    r.harmonic_number = harmonicNumber;
    r.menc = menc;
    r.phase_range[0] = lower;
    r.phase_range[1] = upper;
    float choiceLo = 0.0f, choiceHi = 0.0f;
    // The label is passed on only while the limits still equal the bounds of the chosen entry. It
    // points into the static table, so nobody has to free it.
    r.phase_range_text = RangeBounds(rangeChoice, choiceLo, choiceHi) && choiceLo == lower
            && choiceHi == upper
        ? RangeText(rangeChoice)
        : nullptr;
    r.wsum = s.wsum;

    // Checks.
    const int noffsets = r.n_offsets;
    // The upper limit is half the offsets less one: 8 offsets allow 1 to 3, and 4 allow only 1. A
    // single offset skips the test.
    if (noffsets > 1 && !s.harmin && (harmonicNumber < 1 || harmonicNumber > noffsets / 2 - 1)) {
        message_ = "'harmonic number' must be between 1 and " + std::to_string(noffsets / 2 - 1);
        return 1;
    }
    if (!s.harmin && n <= 0) {
        message_ = "too few phases";
        return 1;
    }
    if (s.nslices > 65536) {
        message_ = "too many slices";
        return 1;
    }
    if (s.nslices == 0) {
        message_ = "too few slices";
        return 1;
    }
    if (s.nphases > 65536) {
        message_ = "too many phases";
        return 1;
    }
    if (s.nphases == 0) {
        message_ = "too few phases";
        return 1;
    }
    if (s.harmin && phasePlanes && s.phase_x->GetRes(kAxisZ) >= 2
        && s.phase_x->GetRes(kAxisT) >= 2) {
        message_ = "too many dimensions";
        return 1;
    }
    if (!s.harmin && magOffsets < 1) {
        message_ = "magnitude has no time offsets";
        return 1;
    }
    if (!s.harmin) {
        // Both divisors are nonzero only because the checks above have returned for zero phases
        // and zero magnitude offsets. With 160 phase planes, 8 offsets and 50 magnitude planes,
        // there are 20 slices and 50 / 20 = 2 magnitude offsets; 160 / 8 = 20 differs from 50 / 2
        // = 25, so the pair is refused.
        bool incompatible = phasePlanes / s.nphases != magPlanes / magOffsets;
        // The y and z arrays hold as many planes as the x array.
        if (s.xyz)
            incompatible = incompatible || planesOf(space, s.phase_y) != phasePlanes
                || planesOf(space, s.phase_z) != phasePlanes;
        if (incompatible) {
            message_ = "magnitude and phase have incompatible resolutions";
            return 1;
        }
    }
    // The run needs a positive, finite frequency and field of view (z only in 3-D).
    const std::pair<const char*, float> needed[4] = { { "frequency", mechFreq }, { "fov x", fov[0] },
        { "fov y", fov[1] }, { "fov z", fov[2] } };
    // The fourth entry is the z field of view, so 2-D data stops after three. An empty message
    // means the value passed.
    for (int i = 0; i < (s.dimension == 3 ? 4 : 3); ++i) {
        message_ = PositiveFieldCheck(needed[i].first, needed[i].second);
        if (!message_.empty())
            return 1;
    }
    message_ = "param page valid";

    // Written once per edit: repeated validations of unchanged settings add nothing to the
    // history, and a failed one keeps changed set for the next attempt.
    if (changed) {
        char line[256];
        std::snprintf(line, sizeof line, "mechanical frequency: %f\r\n", double(mechFreq));
        std::string text = line;
        if (s.dimension == 2 || s.dimension == 3) {
            std::snprintf(line, sizeof line, "FOV: %f, %f\r\n", double(fov[0]), double(fov[1]));
            text += line;
        }
        text += "harmonic " + std::to_string(harmonicNumber) + " was processed\r\n";
        std::snprintf(
            line, sizeof line, "phase range: [%.2f ... %.2f]\r\n", double(lower), double(upper));
        text += line;
        text += "phase offsets: " + std::to_string(noffsets) + "\r\n";
        std::snprintf(line, sizeof line, "menc: %f\r\n", double(menc));
        text += line;
        History(text);
        changed = 0;
    }
    return 0;
}

} // namespace qv
