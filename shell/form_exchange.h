#pragma once
// The standard exchange of a form's number edits (shell/model/field_exchange.h holds the reads):
// when the form uses its values, an edit whose text does not read gets the exchange's message
// (a warning box naming the field) and the focus, and the exchange stops there; while the user
// types, the same reads run quietly. Showing a member never rewrites an edit the user is typing
// in, nor a typed text that does not read yet: the user sees what was typed until it is used.

#include "shell/model/field_exchange.h"

#include <QString>

#include <cstdint>
#include <string_view>

class QLineEdit;
class QWidget;

namespace qv {

class FormExchange {
public:
    // quiet: the reads while the user types (nothing refused, no message).
    explicit FormExchange(QWidget* form, bool quiet = false);

    // Each returns whether the edit was read into its member.
    bool Whole(QLineEdit* edit, std::string_view label, int& member);
    bool Whole(QLineEdit* edit, std::string_view label, unsigned& member);
    bool Whole(QLineEdit* edit, std::string_view label, std::uint64_t& member);
    bool Number(QLineEdit* edit, std::string_view label, float& member);

    // False once an edit was refused.
    bool Ok() const { return !fields_.Failed(); }
    const FieldExchange& Fields() const { return fields_; }

private:
    template <class T> bool field(QLineEdit* edit, std::string_view label, T& member);
    void refused(QLineEdit* edit);

    QWidget* form_;
    FieldExchange fields_;
};

// A member shown in its edit; an edit whose text reads as the value keeps it.
void ShowWhole(QLineEdit* edit, int value);
void ShowWhole(QLineEdit* edit, unsigned value);
void ShowWhole(QLineEdit* edit, std::uint64_t value);
void ShowNumber(QLineEdit* edit, float value);
// A float as an edit shows it: 7 significant digits, more when they would not read back as the
// same float.
QString NumberText(float value);

} // namespace qv
