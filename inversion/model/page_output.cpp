/*
 * Chooses which intermediate images a run keeps and prepares their targets in the run record. Load
 * and Store exchange the settings with form_.set, and Store also fills the interpolation and
 * gradient values in form_.rec. Validate decides whether the outputs need preparing again and
 * leaves that to PrepareOutputs, which stores, requests the targets, checks them and describes
 * them in the history. The changed flag set by OnChange stays up until a preparation succeeds.
 */
#include "inversion/model/page_output.h"

#include "core/data_space.h"
#include "core/number_text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qv {

void MuOutputPage::Load()
{
    const MuParamSet& s = form_.set;
    interpOut = s.interp_out;
    ninterp = s.ninterp;
    interpMask = s.interp_mask;
    magmaskOut = s.magmask_out;
    magmaskPattern = s.magmask;
    interpPattern = s.interp;
    r1i1Out = s.r1i1_out;
    r1i1Pattern = s.r1i1;
    amplitudeOut = s.amplitude_out;
    amplitudePattern = s.amplitude;
    gradientType = s.gradient_type;
    gradientAmp = s.gradient_amp;
    gradientPairs = s.gradient_pairs;
    WriteControls();
    OnChange();
}

void MuOutputPage::Store()
{
    ReadControls();
    MuParamSet& s = form_.set;
    inversion_params& r = form_.rec;
    s.magmask_out = magmaskOut;
    s.magmask = magmaskPattern;
    s.interp_out = interpOut;
    s.ninterp = ninterp;
    // The run sees 0 steps while interpolation is off, but the set keeps the entered count so that
    // it returns when interpolation is switched on again.
    r.ninterp = interpOut ? ninterp : 0;
    r.interp_mask = interpMask;
    s.interp_mask = interpMask;
    s.interp = interpPattern;
    s.r1i1_out = r1i1Out;
    s.r1i1 = r1i1Pattern;
    s.amplitude_out = amplitudeOut;
    r.gradient_amp = gradientAmp;
    r.gradient_type = gradientType;
    r.gradient_pairs = gradientPairs;
    s.gradient_amp = gradientAmp;
    s.gradient_type = gradientType;
    s.gradient_pairs = gradientPairs;
    s.amplitude = amplitudePattern;
    WriteControls();
}

// Load ends here too, which sets changed and so makes the first Validate after loading prepare the
// outputs.
void MuOutputPage::OnChange()
{
    ReadControls();
    WriteControls();
    form_.DescribeData();
    changed = 1;
}

int MuOutputPage::CheckOutputs()
{
    const inversion_params& r = form_.rec;
    const MuParamSet& s = form_.set;
    if (s.magmask_out && !r.magmask_out) {
        message_ = "append magnitude output not found";
        return 2;
    }
    if (s.interp_out && !r.interp_out) {
        message_ = "append interpolation output not found";
        return 6;
    }
    if (s.amplitude_out && !r.amp_out) {
        message_ = "append displacement output not found";
        return 8;
    }
    return 0;
}

int MuOutputPage::PrepareOutputs()
{
    Store();
    MuParamSet& s = form_.set;
    inversion_params& r = form_.rec;
    OutputPreparation& out = form_.outputs;
    // Cleared first because CheckOutputs takes a null target of a chosen output as failure; a
    // pointer from an earlier run would hide it.
    r.magmask_out = nullptr;
    r.interp_out = nullptr;
    r.r1i1_out = nullptr;
    r.amp_out = nullptr;
    if (s.magmask_out)
        r.magmask_out = out.InitOutputTarget(&magmaskTarget, s.magmask.c_str(), "grey", 1);
    if (s.interp_out)
        r.interp_out = out.InitOutputTarget(&interpTarget, s.interp.c_str(), "awave", 1);
    if (s.r1i1_out) {
        r.r1i1_out = out.InitOutputTarget(&r1i1Target, s.r1i1.c_str(), "awave", 1);
        // The name is taken from the prepared target, replacing the one Validate expanded from the
        // pattern.
        if (r.r1i1_out)
            s.r1i1_name = r.r1i1_out->name;
    }
    if (s.amplitude_out)
        r.amp_out = out.InitOutputTarget(&amplitudeTarget, s.amplitude.c_str(), "grey", 1);
    // Returning here leaves changed and described_ as they were, so an edit still pending is
    // prepared and described at the next attempt.
    if (const int code = CheckOutputs())
        return code;
    char line[512];
    std::vector<std::string> lines;
    if (r.magmask_out) {
        std::snprintf(line, sizeof line, "magnitude mask: %s\r\n", r.magmask_out->name);
        lines.push_back(line);
    }
    if (r.interp_out) {
        std::snprintf(line, sizeof line, "phase interpolation: %s in %d steps\r\n",
            r.interp_out->name, int(r.ninterp));
        lines.push_back(line);
    }
    if (r.r1i1_out) {
        std::snprintf(line, sizeof line, "r1i1: %s\r\n", r.r1i1_out->name);
        lines.push_back(line);
    }
    if (r.amp_out) {
        std::snprintf(line, sizeof line, "displacement map in microns: %s\r\n", r.amp_out->name);
        lines.push_back(line);
    }
    // Each line is appended on its own; outputs already described as they stand are not
    // described again (a run after continue>>, a page shown again).
    std::string all;
    for (const std::string& l : lines)
        all += l;
    // The joined text serves only for comparison. Choosing the same outputs under the same names
    // writes nothing, while a new name or step count writes all lines again, not just the one that
    // differs.
    if (all != described_)
        for (const std::string& l : lines)
            History(l);
    described_ = all;
    changed = 0;
    return 0;
}

int MuOutputPage::Validate()
{
    ReadControls();
    CDataSpace& space = Space();
    const OutputPreparation& out = form_.outputs;
    bool missing = false;
    std::string name;
    // Looks up the array an output would have under its present name. An array that was deleted,
    // or a name altered by the base name or count, thus forces a preparation even without an edit.
    auto note = [&](int on, const std::string& pattern) {
        if (!on)
            return;
        ExpandNameTemplate(name, pattern.c_str(), out.baseName.c_str(), out.count);
        if (!space.FindData(name.c_str()))
            missing = true;
    };
    note(magmaskOut, magmaskPattern);
    note(interpOut, interpPattern);
    note(amplitudeOut, amplitudePattern);
    // Handled apart from the others because its expanded name also goes into the set, whether or
    // not the array exists yet.
    if (r1i1Out) {
        ExpandNameTemplate(name, r1i1Pattern.c_str(), out.baseName.c_str(), out.count);
        form_.set.r1i1_name = name;
        if (!space.FindData(name.c_str()))
            missing = true;
    }
    // A run stores every output again, changed or not: an output kept from an earlier run
    // would otherwise stand under its name beside this run's results with that run's data
    // (the run's reset has cleared the targets).
    if (changed || missing || form_.RunValidating())
        return PrepareOutputs();
    return 0;
}

bool MuOutputPage::WantsRun() const
{
    // A set curl_on is enough to start a run even when no output is chosen.
    return (form_.set.curl_on && !r1i1Out) || magmaskOut || r1i1Out || interpOut || amplitudeOut;
}

} // namespace qv
