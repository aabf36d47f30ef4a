#pragma once
// The table of texts a user types into the number fields of the forms that read their fields
// through the standard exchange, and the check that runs it over one field: the text typed one
// key click at a time on the field's top-level window (which hands each key to the field with
// the focus), what the field shows after every key, the value in effect after the action that
// uses it, and the exchange's message with the focus when the text is refused.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// What a field's member is: int, unsigned, unsigned 64-bit size, float.
enum class FieldKind { Whole, Unsigned, Size, Number };

struct TypedCase {
    const char* typed;
    std::optional<double> whole, size, number; // the value read; none when refused
};

// Written out by hand from the rules of the exchange (a whole number: sign and digits in the
// member's range; a number: the whole text one real in the float range; blanks around both).
inline const std::vector<TypedCase>& TypedCases()
{
    static const std::vector<TypedCase> cases = {
        { "-0.5", {}, {}, -0.5 },
        { "-5", -5, {}, -5 },
        { ".5", {}, {}, 0.5 },
        { "0.192", {}, {}, 0.192 },
        { "1e-3", {}, {}, 0.001 },
        { "2.5e+2", {}, {}, 250 },
        { "1E3", {}, {}, 1000 },
        { "1e39", {}, {}, {} },
        { "1e400", {}, {}, {} },
        { "nan", {}, {}, {} },
        { "-", {}, {}, {} },
        { "", {}, {}, {} },
        { " 7 ", 7, 7, 7 },
        { "3,5", {}, {}, {} },
        { "0", 0, 0, 0 },
        { "99999999999", {}, 99999999999.0, 99999999999.0 },
    };
    return cases;
}

inline std::optional<double> ReadAs(const TypedCase& c, FieldKind kind)
{
    if (kind == FieldKind::Unsigned)
        return c.size && *c.size <= double(UINT32_MAX) ? c.size : std::nullopt;
    return kind == FieldKind::Whole ? c.whole : kind == FieldKind::Size ? c.size : c.number;
}

// The field gets the focus by a click through its window; its text is selected and erased and
// text typed, each key clicked on the top-level window. After each key the field shows exactly
// what was typed so far.
inline void TypeThroughWindow(QLineEdit* edit, const std::string& text)
{
    QWidget* top = edit->window();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, edit->mapTo(top, edit->rect().center()));
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus()) << "the click gave the field no focus";
    QTest::keyClick(top->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(top->windowHandle(), Qt::Key_Backspace);
    ASSERT_EQ(edit->text().toStdString(), "");
    std::string shown;
    for (char ch : text) {
        QTest::keyClick(top->windowHandle(), ch);
        shown += ch;
        ASSERT_EQ(edit->text().toStdString(), shown) << "typing \"" << text << "\"";
    }
}

// One field of a form the exchange reads.
struct ExchangedField {
    std::string label; // as the exchange's message names it
    FieldKind kind;
    std::function<QLineEdit*()> edit; // the field, reached where the user reaches it
    std::function<void()> use; // the user's action that uses the value
    std::function<double()> value; // the value in effect after it
    // What the step makes of an accepted value, when it is not the value itself; NaN when the
    // step keeps the previous value (a whole number outside a form's own limits).
    std::function<double(double)> effect;
    std::string base = "3"; // a text taken first, so that a refusal shows what stays
    // The form reads its fields while the user types (to describe them as they change): a
    // refused text leaves the value of its longest start that read.
    bool readsWhileTyping = false;
};

// A reading of the table's texts made apart from the program's: the C library's conversions
// over the whole text, blanks around allowed.
inline std::optional<double> ReferenceRead(const std::string& text, FieldKind kind)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (kind == FieldKind::Number) {
        if (t.find_first_not_of("+-.0123456789eE") != std::string::npos)
            return {};
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        if (end != t.c_str() + t.size() || !std::isfinite(v) || !std::isfinite(float(v)))
            return {};
        return double(float(v));
    }
    if (t.find_first_not_of("+-0123456789") != std::string::npos)
        return {};
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (end != t.c_str() + t.size() || errno == ERANGE)
        return {};
    if (kind == FieldKind::Whole && (v < INT32_MIN || v > INT32_MAX))
        return {};
    if ((kind == FieldKind::Size || kind == FieldKind::Unsigned) && (v < 0 || t[0] == '-'))
        return {};
    if (kind == FieldKind::Unsigned && v > INT64_C(4294967295))
        return {};
    return double(v);
}

inline bool IsExchangeMessage(const std::string& m)
{
    auto ends = [&](const std::string& tail) {
        return m.size() >= tail.size() && m.compare(m.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends(": enter a whole number") || ends(": enter a number");
}

// Runs the table over one field; messages is what the test's message hook recorded.
inline void CheckFieldTable(const ExchangedField& f, std::vector<std::string>& messages)
{
    auto expected = [&](double v) {
        const double e = f.effect ? f.effect(v) : v;
        return f.kind == FieldKind::Number ? double(float(e)) : e;
    };
    auto exchangeMessages = [&] {
        std::vector<std::string> out;
        for (const std::string& m : messages)
            if (IsExchangeMessage(m))
                out.push_back(m);
        return out;
    };
    SCOPED_TRACE("field " + f.label);
    // The table itself against the reference reading.
    for (const TypedCase& c : TypedCases())
    {
        std::optional<double> read = ReadAs(c, f.kind);
        if (read && f.kind == FieldKind::Number)
            read = double(float(*read));
        EXPECT_EQ(read, ReferenceRead(c.typed, f.kind)) << c.typed;
    }
    TypeThroughWindow(f.edit(), f.base);
    messages.clear();
    f.use();
    ASSERT_TRUE(exchangeMessages().empty()) << exchangeMessages().front();
    double previous = f.value();
    for (const TypedCase& c : TypedCases()) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        QLineEdit* edit = f.edit();
        ASSERT_NE(edit, nullptr);
        TypeThroughWindow(edit, c.typed);
        messages.clear();
        f.use();
        const std::optional<double> read = ReadAs(c, f.kind);
        if (read) {
            EXPECT_TRUE(exchangeMessages().empty());
            const double e = expected(*read);
            EXPECT_EQ(f.value(), std::isnan(e) ? previous : e);
            previous = f.value();
            continue;
        }
        const std::string why = f.kind == FieldKind::Number ? ": enter a number" : ": enter a whole number";
        EXPECT_EQ(exchangeMessages(), std::vector<std::string> { f.label + why });
        // The field keeps what was typed, has the focus, and the value stays the previous one.
        edit = f.edit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), c.typed);
        EXPECT_TRUE(edit->hasFocus());
        if (f.readsWhileTyping)
            for (std::size_t n = std::string(c.typed).size(); n > 0; --n)
                if (const auto start = ReferenceRead(std::string(c.typed, n), f.kind)) {
                    previous = f.effect ? f.effect(*start) : *start;
                    break;
                }
        const double now = f.value();
        EXPECT_TRUE(now == previous || (std::isnan(now) && std::isnan(previous))) << now << " after " << previous;
    }
    // The field left as it began, for the fields after it.
    TypeThroughWindow(f.edit(), f.base);
    messages.clear();
    f.use();
    EXPECT_TRUE(exchangeMessages().empty());
}

} // namespace qv::test
