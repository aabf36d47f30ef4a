/*
 * Carries the choice of magnitude and phase arrays between the controls, the working set and the
 * run record. Names are what the user edits; the array references are looked up from them anew in
 * Store, Refresh and Apply. Validation runs Apply, then Check on what Apply stored, and writes the
 * description only when something changed.
 */
#include "inversion/model/page_data.h"

#include "core/data_space.h"

namespace qv {

// Selector 2 gives 'm', while 7 or -1 gives 'i'.
char MuDataPage::SelectorLetter(int selector)
{
    static const char letters[] = { 'i', 'q', 'm', 'p' };
    // A selector out of range reads values (the host's reading does the same).
    return selector >= 0 && selector <= 3 ? letters[selector] : 'i';
}

bool MuDataPage::valid(const COstData* array) const
{
    return array && Space().IsDataValid(array);
}

void MuDataPage::Load()
{
    MuParamSet& s = form_.set;
    axisMode = s.xyz ? 1 : 0;
    dataType = s.harmin ? 1 : 0;
    selectors[0] = s.mag_iqmp;
    for (int i = 0; i < 3; ++i)
        selectors[i + 1] = s.pdif_iqmp[i];
    COstData* chosen[4] = { s.magnitude, s.phase_x, s.phase_y, s.phase_z };
    for (int i = 0; i < 4; ++i) {
        // A chosen array that is gone leaves its row as it was typed.
        if (valid(chosen[i]))
            names[i] = chosen[i]->GetName();
    }
    // The loaded values have to reach the controls first, because Refresh starts by reading the
    // controls back and would otherwise overwrite them with the old contents.
    WriteControls();
    Refresh();
}

void MuDataPage::Store()
{
    ReadControls();
    // The arrays as the names stand now (an array may have gone since the last refresh).
    CDataSpace& space = Space();
    // An empty name gives null without a lookup, and a name that is not found clears the set's
    // reference as well.
    for (int i = 0; i < 4; ++i)
        arrays[i] = names[i].empty() ? nullptr : space.FindData(names[i].c_str());
    MuParamSet& s = form_.set;
    s.xyz = axisMode;
    s.harmin = dataType;
    s.mag_iqmp = selectors[0];
    for (int i = 0; i < 3; ++i)
        s.pdif_iqmp[i] = selectors[i + 1];
    s.magnitude = arrays[0];
    s.phase_x = arrays[1];
    s.phase_y = arrays[2];
    s.phase_z = arrays[3];
    std::string* phaseNames[3] = { &s.phase_name_x, &s.phase_name_y, &s.phase_name_z };
    // A row without an array keeps the phase name the set had before.
    for (int i = 0; i < 3; ++i)
        if (arrays[i + 1])
            *phaseNames[i] = arrays[i + 1]->GetName();
    WriteControls();
}

void MuDataPage::SetSelector(int row, int selector)
{
    if (row < 0 || row > 3)
        return;
    // The selector is stored unchecked; only the row is tested. The mark makes the next successful
    // validation describe the page again.
    selectors[row] = selector;
    changed = 1;
}

void MuDataPage::Refresh()
{
    ReadControls();
    changed = 1;
    CDataSpace& space = Space();
    pageStatus.clear();
    for (int i = 0; i < 4; ++i) {
        arrays[i] = names[i].empty() ? nullptr : space.FindData(names[i].c_str());
        // Cleared first, so that a row whose array is not found does not keep the text of an
        // earlier one.
        res[i].clear();
        if (arrays[i])
            arrays[i]->GetTypeDims(res[i]);
    }
    // With a single axis the y and z rows do not count. Unless every needed array is found, the
    // set keeps its previous image size.
    const bool found = arrays[0] && arrays[1] && (!axisMode || (arrays[2] && arrays[3]));
    if (found) {
        form_.set.nx = arrays[0]->GetRes(kAxisX);
        form_.set.ny = arrays[0]->GetRes(kAxisY);
    }
    WriteControls();
    form_.DescribeData();
}

void MuDataPage::Apply()
{
    ReadControls();
    // The arrays as the names stand now.
    CDataSpace& space = Space();
    for (int i = 0; i < 4; ++i)
        arrays[i] = names[i].empty() ? nullptr : space.FindData(names[i].c_str());
    MuParamSet& s = form_.set;
    inversion_params& r = form_.rec;
    s.harmin = dataType;
    r.harmonic_input = dataType;
    r.wave_complex = dataType;
    form_.magName = arrays[0] ? arrays[0]->GetName() : "";
    // The record only points into the form's string, so the pointer is taken after the assignment
    // and must be renewed whenever that string changes.
    r.mag_name = form_.magName.c_str();
    r.mag_channel = selectors[0];
    s.mag_iqmp = selectors[0];
    s.xyz = axisMode;
    r.xyz = axisMode;
    for (int i = 0; i < 3; ++i) {
        // The filter page sets these channels to 0 for its real output, so its validation has to
        // follow this one; the set keeps the user's selectors.
        r.wave_channel[i] = selectors[i + 1];
        s.pdif_iqmp[i] = selectors[i + 1];
    }
    s.magnitude = arrays[0];
    s.phase_x = arrays[1];
    s.phase_y = arrays[2];
    s.phase_z = arrays[3];
    // This points the names back at the user's arrays, undoing any redirection to filtered ones by
    // an earlier validation.
    std::string* phaseNames[3] = { &s.phase_name_x, &s.phase_name_y, &s.phase_name_z };
    for (int i = 0; i < 3; ++i)
        if (arrays[i + 1])
            *phaseNames[i] = arrays[i + 1]->GetName();
    if (valid(arrays[0]) && valid(arrays[1])) {
        // The set keeps the full size for Check: a width of 70000 becomes 0 in the record but
        // stays 70000 here, and is reported as too large.
        s.nx = arrays[0]->GetRes(kAxisX);
        s.ny = arrays[0]->GetRes(kAxisY);
        // Sizes past the checked range stay out of the record's 32-bit fields.
        r.nx = s.nx <= 65536 ? static_cast<int32_t>(s.nx) : 0;
        r.ny = s.ny <= 65536 ? static_cast<int32_t>(s.ny) : 0;
    }
}

int MuDataPage::Check()
{
    const COstData* mag = arrays[0];
    if (!valid(mag)) {
        message_ = "invalid magnitude data";
        return 1;
    }
    if (!valid(arrays[1])) {
        message_ = "invalid x phase data";
        return 1;
    }
    if (axisMode && (!valid(arrays[2]) || !valid(arrays[3]))) {
        message_ = "invalid y phase data";
        return 1;
    }
    // Arrays still named in the y and z rows are ignored in single-axis mode. The tests above make
    // each row used below non-null.
    const int rows = axisMode ? 4 : 2;
    for (int i = 1; i < rows; ++i) {
        if (arrays[i]->GetRes(kAxisX) != mag->GetRes(kAxisX)
            || arrays[i]->GetRes(kAxisY) != mag->GetRes(kAxisY)) {
            message_ = "magnitude and phase have incompatible resolutions";
            return 1;
        }
    }
    // The steps read the x, y, z and t planes of an input: components along the fifth or
    // sixth axis would be left out without a word, past the first.
    for (int i = 0; i < rows; ++i) {
        if (arrays[i]->GetRes(kAxisU) > 1 || arrays[i]->GetRes(kAxisV) > 1) {
            message_ = "too many dimensions";
            return 1;
        }
    }
    if (dataType && !arrays[1]->IsComplex()) {
        message_ = "for complex r1 i1 data, phase must be complex";
        return 1;
    }
    // These are the sizes Apply has just copied from the magnitude array; 65536 still passes,
    // 65537 does not.
    const MuParamSet& s = form_.set;
    if (s.nx > 65536 || s.ny > 65536) {
        message_ = "image dimensions too large";
        return 1;
    }
    if (s.nx == 0 || s.ny == 0) {
        message_ = "image dimensions too small";
        return 1;
    }
    // The message is set on success too, so callers must go by the return value.
    message_ = "data page valid";
    return 0;
}

void MuDataPage::Describe()
{
    std::string text = "\r\nQuilvar beta release\r\n";
    // A magnitude array "mag" with selector 2 gives the line magnitude:"mag", 'm'.
    text += "magnitude:\"" + names[0] + "\", '" + SelectorLetter(selectors[0]) + "'\r\n";
    const std::string kind = dataType ? "phase complex harmonic\r\n" : "phase time series\r\n";
    text += kind;
    const auto row = [&](const char* label, int i) {
        text += std::string(label) + ":\"" + names[i] + "\"";
        // The component letter is given only for time series; complex harmonic rows show the name
        // alone.
        if (!dataType)
            text += std::string(", '") + SelectorLetter(selectors[i]) + "'";
        text += "\r\n";
    };
    if (axisMode) {
        row("x phase", 1);
        row("y phase", 2);
        row("z phase", 3);
    } else {
        row("phase", 1);
    }
    History(text);
    changed = 0;
}

int MuDataPage::Validate()
{
    Apply();
    // A failed check leaves the change mark set, so the description is written once the data pass.
    if (Check())
        return 1;
    if (changed)
        Describe();
    return 0;
}

} // namespace qv
