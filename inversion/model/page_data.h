#pragma once
// The data page of the inversion form: the magnitude array and one phase array (single
// sensitisation axis) or three (x, y, z), each with the component to read, and the data
// type (time series or complex first-harmonic images).

#include "core/kept_ref.h"
#include "inversion/model/mu_form_model.h"

#include <string>

class COstData;

namespace qv {

class MuDataPage : public MuPage {
public:
    explicit MuDataPage(MuFormModel& form)
        : MuPage(form, MuPageKind::Data)
    {
    }

    // Rows: 0 magnitude, 1 x phase, 2 y phase, 3 z phase.
    int axisMode = 0; // 0 single axis, 1 three axes
    int dataType = 0; // 0 time series, 1 complex harmonic
    std::string names[4];
    DataRef arrays[4]; // found, not owned; null once gone
    int selectors[4] = { 0, 0, 0, 0 }; // 0 value, 1 imaginary, 2 magnitude, 3 phase
    std::string res[4]; // type and sizes of the found arrays
    std::string pageStatus;

    void Load() override;
    void Store() override;
    int Validate() override;
    const char* HelpPage() const override { return "wave_data.htm"; }

    // After every name edit, array choice, axis change and load.
    void Refresh();
    // The first step of the validation.
    void Apply();
    // 1 with the message when the data do not fit together.
    int Check();
    // The description in the history window.
    void Describe();
    // A selector button of a row.
    void SetSelector(int row, int selector);

    // The letter of a component selector ('i', 'q', 'm', 'p').
    static char SelectorLetter(int selector);

private:
    bool valid(const COstData* array) const;
};

} // namespace qv
