/*
 * Carries the local frequency estimation settings between the parameter set, the page's fields and
 * the run record, and readies a run's output targets. Load fills the fields from form_.set; Store
 * writes them back there and into form_.rec. PrepareOutputs calls Store first, then checks the
 * filter bank, requests the output targets and lets CheckSettings refuse a combination that cannot
 * run, with ErrorText supplying the message. Store reads form_.rec.n_offsets, so that count has to
 * be in the record beforehand.
 */
#include "inversion/model/page_lfe.h"

#include "shell/model/field_exchange.h"

#include <cstdio>

namespace qv {

namespace {

// A combo entry with its band ratio, two raised to the number of octaves: half an octave gives
// about 1.414, one gives 2 and two give 4.
struct OctaveEntry {
    const char* text;
    float value;
};
// ORDER: the entries of the octave combo.
constexpr OctaveEntry kOctaves[] = { { "half", 1.4142135f }, { "one", 2.0f }, { "two", 4.0f } };

struct OutputEntry {
    const char* palette;
    int code;
};
// ORDER: MuLfePage::Output.
constexpr OutputEntry kOutputTable[] = {
    { "grey", 1 },
    { "aaasmo", 2 },
    { "grey", 3 },
    { "aaasmo", 4 },
    { "grey", 5 },
};

} // namespace

const char* MuLfePage::OctaveText(int index)
{
    return index >= 0 && index < kOctaveCount ? kOctaves[index].text : "";
}

float MuLfePage::OctaveValue(int index)
{
    return index >= 0 && index < kOctaveCount ? kOctaves[index].value : 0.0f;
}

// Exact comparison works because 2 and 4 have exact float forms and are the very constants
// OctaveValue returns, so a stored choice comes back as the same index.
int MuLfePage::OctaveChoiceOf(float value)
{
    if (value == 2.0f)
        return 1;
    if (value == 4.0f)
        return 2;
    return 0;
}

void MuLfePage::Load()
{
    const MuParamSet& s = form_.set;
    defaults = 1;
    individualOffsets = 0;
    // A nonzero first entry decides for 1-D before the second is looked at: {2, 1} loads as soft
    // 1-D, {0, 1} as 2-D and {0, 0} as 3-D.
    if (s.lfe_nd[0] != 0) {
        dimension = 0;
        soft1d = s.lfe_nd[0] == 2 ? 1 : 0;
    } else {
        dimension = s.lfe_nd[1] != 0 ? 1 : 2;
        soft1d = 0;
    }
    baseFreq = s.lfe_base_freq;
    bands = s.lfe_nbands;
    complex = s.lfe_complex;
    octave = OctaveChoiceOf(s.lfe_octave);
    out[Estimate] = s.lfe_est_out;
    out[Stiffness] = s.lfe_stiff_out;
    out[Certainty] = s.lfe_cert_out;
    out[IndividualMu] = s.lfe_imu_out;
    out[IndividualCert] = s.lfe_icert_out;
    pattern[Estimate] = s.lfe_est;
    pattern[Stiffness] = s.lfe_stiff;
    pattern[Certainty] = s.lfe_cert;
    pattern[IndividualMu] = s.lfe_imu;
    pattern[IndividualCert] = s.lfe_icert;
    // Both certainty outputs start switched off whatever the set holds; their name patterns stay
    // loaded for when they are switched on.
    out[Certainty] = 0;
    out[IndividualCert] = 0;
    // The fields must reach the controls first, since OnDefaults begins by reading the controls.
    // With defaults on, it replaces the loaded bank values by 6 bands, base frequency 1 and octave
    // choice 1.
    WriteControls();
    OnDefaults();
}

void MuLfePage::OnDefaults()
{
    ReadControls();
    if (defaults) {
        bands = 6;
        baseFreq = 1.0f;
        octave = 1;
    }
    WriteControls();
    form_.DescribeData();
}

// The option just switched on wins and clears the other; switching it off leaves the other alone.
// OnIndividualOffsets mirrors this.
void MuLfePage::OnComplex()
{
    ReadControls();
    if (complex)
        individualOffsets = 0;
    changed = 1;
    WriteControls();
}

void MuLfePage::OnIndividualOffsets()
{
    ReadControls();
    if (individualOffsets)
        complex = 0;
    changed = 1;
    WriteControls();
}

void MuLfePage::Store()
{
    ReadControls();
    MuParamSet& s = form_.set;
    inversion_params& r = form_.rec;
    s.lfe_default = defaults;
    // Inverse of the decoding in Load: 0 is not 1-D, 1 is plain 1-D and 2 is soft 1-D. 3-D has no
    // flag of its own and is stored as two zeros.
    const int mode1d = dimension == 0 ? (soft1d ? 2 : 1) : 0;
    r.lfe_nd = mode1d;
    s.lfe_nd[0] = mode1d;
    r.lfe_2d_slices = dimension == 1 ? 1 : 0;
    s.lfe_nd[1] = dimension == 1 ? 1 : 0;
    r.lfe_base_freq = baseFreq;
    r.lfe_nbands = bands;
    r.lfe_complex = complex;
    s.lfe_base_freq = baseFreq;
    s.lfe_nbands = bands;
    s.lfe_complex = complex;
    // Two offsets hold no harmonic: the estimate then runs on the single offset without the
    // time Fourier transform.
    if (r.n_offsets == 2)
        r.n_offsets = 1;
    // Taken after the reduction above, so two offsets also set the flag: 2 becomes 1 and lfe_noft
    // is 1, while 8 offsets give 0.
    r.lfe_noft = r.n_offsets == 1 ? 1 : 0;
    s.lfe_noft = r.lfe_noft;
    // Without a selection (-1) the previous ratio stays in both places; OctaveValue would deliver
    // 0 for it.
    if (octave >= 0 && octave < kOctaveCount) {
        r.lfe_octave = OctaveValue(octave);
        s.lfe_octave = r.lfe_octave;
    }
    s.lfe_est_out = out[Estimate];
    s.lfe_stiff_out = out[Stiffness];
    s.lfe_cert_out = out[Certainty];
    s.lfe_imu_out = out[IndividualMu];
    s.lfe_icert_out = out[IndividualCert];
    s.lfe_est = pattern[Estimate];
    s.lfe_stiff = pattern[Stiffness];
    s.lfe_cert = pattern[Certainty];
    s.lfe_imu = pattern[IndividualMu];
    s.lfe_icert = pattern[IndividualCert];
    r.lfe_indiv = (out[IndividualMu] || out[IndividualCert]) && !s.xyz ? 1 : 0;
    WriteControls();
}

int MuLfePage::PrepareOutputs()
{
    Store();
    const MuParamSet& s = form_.set;
    inversion_params& r = form_.rec;
    // The filter bank needs a positive base frequency and at least one band.
    message_ = PositiveFieldCheck("base freq", baseFreq);
    if (message_.empty())
        message_ = PositiveFieldCheck("bands", bands);
    if (!message_.empty())
        return 1;
    r.lfe_on = 1;
    // The slots must follow the order of Output, because i also indexes out, pattern, target and
    // kOutputTable.
    output_target** slots[kOutputs]
        = { &r.lfe_est_out, &r.lfe_stiff_out, &r.lfe_cert_out, &r.lfe_imu_out, &r.lfe_icert_out };
    // Every slot is cleared before it is filled, so a pointer left by an earlier run cannot pass
    // for a found target in CheckSettings.
    for (int i = 0; i < kOutputs; ++i) {
        *slots[i] = nullptr;
        const bool individual = i == IndividualMu || i == IndividualCert;
        if (!out[i] || (individual && s.xyz))
            continue;
        *slots[i] = form_.outputs.InitOutputTarget(
            &target[i], pattern[i].c_str(), kOutputTable[i].palette, 1);
    }
    if (const int code = CheckSettings()) {
        message_ = ErrorText(code);
        return code;
    }
    std::string text = dimension == 0 ? "LFE 1d processing\r\n"
        : dimension == 1              ? "LFE 2d processing\r\n"
                                      : "LFE 3d processing\r\n";
    if (r.lfe_complex)
        text += "Complex processing\r\n";
    if (r.lfe_noft)
        text += "time FT turned off\r\n";
    char line[512];
    if (out[Stiffness] && r.lfe_stiff_out) {
        std::snprintf(line, sizeof line, "LFE stiffness estimate: %s\r\n", r.lfe_stiff_out->name);
        text += line;
    }
    if (out[Estimate] && r.lfe_est_out) {
        std::snprintf(line, sizeof line, "LFE frequency estimate: %s\r\n", r.lfe_est_out->name);
        text += line;
    }
    History(text);
    return 0;
}

// The first failing rule decides, so absent targets are reported before incompatible modes. It
// relies on the flags Store wrote and the slots PrepareOutputs filled: complex processing on two
// offsets, for example, has become one offset with lfe_noft set and ends at code 11 if no earlier
// rule applies.
int MuLfePage::CheckSettings()
{
    const MuParamSet& s = form_.set;
    const inversion_params& r = form_.rec;
    if (out[Estimate] && !r.lfe_est_out)
        return 1;
    if (out[Stiffness] && !r.lfe_stiff_out)
        return 2;
    if (out[Certainty] && !r.lfe_cert_out)
        return 3;
    if (out[IndividualMu] && !s.xyz && !r.lfe_imu_out)
        return 4;
    if (out[IndividualCert] && !s.xyz && !r.lfe_icert_out)
        return 5;
    // The two numbers differ in meaning: s.dimension counts the data's dimensions, while the
    // page's dimension is a choice index whose 2 stands for 3-D.
    if (s.dimension == 2 && dimension == 2)
        return 7;
    if (s.dimension == 3 && r.lfe_nd > 0)
        return 8;
    if (r.harmonic_input && r.lfe_noft)
        return 9;
    if (r.xyz && r.lfe_noft)
        return 10;
    // Without the time transform the images are single offsets: no real/imaginary pairs.
    if (r.lfe_complex && r.lfe_noft)
        return 11;
    return 0;
}

const char* MuLfePage::ErrorText(int code)
{
    switch (code) {
    case 1:
        return "append estimate output not found";
    case 2:
        return "append mu output not found";
    case 3:
        return "append certainty output not found";
    case 4:
        return "append individual estimate output not found";
    case 5:
        return "append individual certainty output not found";
    case 7:
        return "can not do 3d processing on 2d data";
    case 8:
        return "can not do 1d processing on 3d data";
    case 9:
        return "no time FT and R1I1 data are incompatible";
    case 10:
        return "no time FT and XYZ data are incompatible";
    case 11:
        return "no time FT and complex LFE are incompatible";
    default:
        return "";
    }
}

bool MuLfePage::WantsRun() const
{
    for (int i = 0; i < kOutputs; ++i)
        if (out[i])
            return true;
    return false;
}

std::vector<const output_target*> MuLfePage::RefreshTargets() const
{
    const inversion_params& r = form_.rec;
    std::vector<const output_target*> list;
    for (const output_target* t :
        { r.lfe_stiff_out, r.lfe_est_out, r.lfe_cert_out, r.lfe_imu_out, r.lfe_icert_out })
        if (t)
            list.push_back(t);
    return list;
}

} // namespace qv
