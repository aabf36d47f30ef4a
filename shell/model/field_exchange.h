#pragma once
// The standard exchange of a form's number fields: when a form uses its values (a store, a
// "continue>>", an "apply"), each field's text is read as a whole; a text that is not a number
// of the member's kind and range is refused with the exchange's message naming the field, and
// the exchange stops there (the fields read so far keep their new values, the rest their
// previous ones). While the user types, the same reads run quietly: a text that does not yet
// read leaves its member as it was.
//
// A whole number (int or unsigned member) is an optional sign and decimal digits, blanks
// around allowed, in the member's range. A number (float member) is the one real parse of the
// program (core/number_read.h) over the whole text, blanks around allowed, "." as the decimal
// point, finite and within the float range; "nan", "inf" and what rounds beyond the float range
// are refused.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

bool ReadWholeField(std::string_view text, int& out);
bool ReadWholeField(std::string_view text, unsigned& out);
bool ReadWholeField(std::string_view text, std::uint64_t& out);
bool ReadNumberField(std::string_view text, float& out);

// The messages of a refused field: "<label>: enter a whole number", "<label>: enter a number".
std::string WholeFieldMessage(std::string_view label);
std::string NumberFieldMessage(std::string_view label);

// One exchange of a form's fields in their order. In quiet mode every field that reads takes
// its value and nothing is refused; otherwise the first field that does not read stops the
// exchange with its message.
class FieldExchange {
public:
    explicit FieldExchange(bool quiet = false)
        : quiet_(quiet)
    {
    }
    // Each returns whether the field was read into its member.
    bool Whole(std::string_view label, std::string_view text, int& member);
    bool Whole(std::string_view label, std::string_view text, unsigned& member);
    bool Whole(std::string_view label, std::string_view text, std::uint64_t& member);
    bool Number(std::string_view label, std::string_view text, float& member);

    bool Quiet() const { return quiet_; }
    // Whether a field was refused (never in quiet mode).
    bool Failed() const { return failed_; }
    // The refused field's message, "" when none was refused.
    const std::string& Message() const { return message_; }
    // The position (0 on) of the refused field in the order of the reads, -1 when none.
    int FailedField() const { return failedAt_; }
    // The fields read (or passed over after a refusal) so far.
    int FieldCount() const { return fields_; }

private:
    template <class T, class Read>
    bool field(std::string_view label, std::string_view text, T& member, Read read, bool whole);

    bool quiet_;
    bool failed_ = false;
    int fields_ = 0;
    int failedAt_ = -1;
    std::string message_;
};

// A value a step cannot use: the message that refuses it, worded as "set: <field> > 0", or ""
// when value is positive and finite.
std::string PositiveFieldCheck(std::string_view field, double value);

} // namespace qv
