// The direction argument of the built-ins, the reporting helpers and the dispatch of a
// built-in to its per-axis steps.

#include "lang/builtins.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "core/type_convert.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace qv::lang {

// Text ends at the first zero byte, or at the element count when there is none, so the buffer
// needs no terminator. A null argument, another type or a missing buffer gives false, with out
// already emptied.
bool ReadText(const COstData* argument, std::string& out)
{
    out.clear();
    if (!argument || argument->GetType() != qv::kTypeN1 || !argument->GetBuffer())
        return false;
    const char* p = static_cast<const char*>(argument->GetBuffer());
    const std::uint64_t n = argument->GetCount();
    const void* nul = std::memchr(p, 0, n);
    out.assign(p, nul ? static_cast<const char*>(nul) - p : n);
    return true;
}

namespace {

// A number direction: the first element as a 32-bit integer; -1 (nothing) without elements.
std::int32_t numberOf(const COstData* direction)
{
    if (!direction || !direction->GetBuffer() || direction->GetCount() == 0
        || !qv::IsValidType(direction->GetType()))
        return -1;
    std::int32_t v = -1;
    direction->CopyToInt32Saturated(&v);
    return v;
}

// The text test of an axis letter; number: 0 or the code.
int testAxis(const COstData* direction, char letter, char digit, std::int32_t code)
{
    std::string text;
    // Once the argument reads as text, the number test is never reached. For axis 1 the digit is
    // '2' and the code 2: the text "12" selects axes 0 and 1, the number 2 selects axis 1 alone,
    // and the number 0 or a text with 'a' selects every axis.
    if (ReadText(direction, text))
        return text.find_first_of(std::string { letter, 'a', digit }) != std::string::npos;
    // The codes start at 1, so the -1 of a missing or empty direction matches no axis.
    const std::int32_t v = numberOf(direction);
    return v == 0 || v == code;
}

} // namespace

int IsAxis(const COstData* direction, int axis)
{
    // Checked before the letter table is read. axis counts from 0, while the digit and the code
    // passed on count from 1.
    if (axis < 0 || axis >= kAxisCount)
        return 0;
    return testAxis(direction, kAxisLetters[axis], char('1' + axis), axis + 1);
}

[[gnu::noinline]] void SetText(std::string& target, const char* text)
{
    // Assigning a null pointer to a std::string is undefined, so null becomes the empty text.
    target = text ? text : "";
}

void SetFunction(const char* display)
{
    SetText(eval_err_function, display);
}

namespace {
// Throws a string literal, so a handler has to catch const char*. It runs before the conversion,
// which needs a first element to read.
void requireElement(const COstData& argument)
{
    if (!argument.GetBuffer() || argument.GetCount() == 0 || !qv::IsValidType(argument.GetType()))
        throw "invalid value";
}
} // namespace

// Unlike numberOf, which answers -1, an argument without a usable element ends in a throw here.
std::int32_t FirstInt32(const COstData& argument)
{
    requireElement(argument);
    std::int32_t v = 0;
    argument.CopyToInt32Saturated(&v);
    return v;
}

float FirstFloat(const COstData& argument)
{
    requireElement(argument);
    float v = 0;
    argument.CopyToFloat(&v);
    return v;
}

// axis indexes the letter table unchecked, so it must lie in 0 .. kAxisCount - 1.
std::string StepText(const char* name, int axis)
{
    std::string text = name;
    text += "('";
    text += kAxisLetters[axis];
    text += "')";
    return text;
}

COstData* NewResult(COstData** result, CDataSpace* temporaries)
{
    // The temporaries space makes the array and keeps it, so callers do not delete it. *result is
    // written before the throw and is null on failure.
    COstData* r = temporaries ? temporaries->NewData() : nullptr;
    *result = r;
    if (!r)
        throw "out of memory";
    return r;
}

// Call it only inside a catch handler: it rethrows the exception being handled to learn its type,
// and a bare throw with none active ends the program.
const char* UntextedReason(const char* otherwise)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (...) {
        return otherwise;
    }
}

int HistoryFailure(const char* thrown, const char* display)
{
    // A null thrown means there is no reason text, and one is built from display. An empty text
    // still counts as a reason: the history gets it as it is, the message becomes "unknown error".
    if (thrown) {
        qv::HistoryPrint(thrown, true);
        SetText(eval_err_message, *thrown ? thrown : "unknown error");
        return 1;
    }
    const std::string reason = std::string(display) + " failed";
    qv::HistoryPrint((reason + "\r\n").c_str(), true);
    SetText(eval_err_message, reason.c_str());
    return 1;
}

void HistoryCheck(const char* where, int number)
{
    std::string text = "error caught: ";
    text += where;
    text += ':';
    qv::HistoryPrint(text.c_str(), false);
    qv::HistoryPrint(std::to_string(number).c_str(), true);
}

// The lowest selected axis wins whatever the order in the text: "31" gives axis 0, and so does the
// number 0. On failure only the message is set here; the function name is the caller's part.
int FirstSelectedAxis(const COstData* direction, const NoAxisReport& none)
{
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (IsAxis(direction, axis))
            return axis;
    if (none.where)
        HistoryCheck(none.where, none.number);
    SetText(eval_err_message, none.message);
    return -1;
}

int DispatchOneAxis(const char* display, const EvalHandler steps[kAxisCount], COstData** result,
    CDataSpace* temporaries, COstData** arguments, int count, const NoAxisReport& none)
{
    SetFunction(display);
    // Arguments arrive last-first, so the direction, written first, is the last element. A call
    // f(d, a, b) arrives as b, a, d, and passing count - 1 hides d from the step. count must be at
    // least 1.
    const int axis = FirstSelectedAxis(arguments[count - 1], none);
    return axis < 0 ? 1 : steps[axis](result, temporaries, arguments, count - 1);
}

int DispatchChained(const EvalHandler steps[kAxisCount], COstData** result, CDataSpace* temporaries,
    COstData** arguments, int count)
{
    const COstData* direction = arguments[count - 1];
    // The step's arguments: the built-in's less the direction, last-first; the data argument
    // is the step's first, the last element.
    std::vector<COstData*> copy(arguments, arguments + count - 1);
    // There must be an argument besides the direction (count of 2 or more), since back() on an
    // empty vector is undefined. If no axis is selected, this array itself is the result.
    COstData* current = copy.back();
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (!IsAxis(direction, axis))
            continue;
        COstData* out = nullptr;
        // Steps run in ascending axis order, each on the result of the one before: direction "12"
        // runs steps[0] on the data, then steps[1] on what that made. The first failure ends the
        // chain.
        const int status = steps[axis](&out, temporaries, copy.data(), count - 1);
        if (status) {
            *result = out;
            return status;
        }
        current = out;
        // Only the local copy changes; the caller's argument array keeps the original data
        // pointer.
        copy.back() = current;
    }
    *result = current;
    return 0;
}

} // namespace qv::lang

int IsAxisX(const COstData* d)
{
    return qv::lang::IsAxis(d, 0);
}
int IsAxisY(const COstData* d)
{
    return qv::lang::IsAxis(d, 1);
}
int IsAxisZ(const COstData* d)
{
    return qv::lang::IsAxis(d, 2);
}
int IsAxisT(const COstData* d)
{
    return qv::lang::IsAxis(d, 3);
}
int IsAxisU(const COstData* d)
{
    return qv::lang::IsAxis(d, 4);
}
int IsAxisV(const COstData* d)
{
    return qv::lang::IsAxis(d, 5);
}

namespace {
// Only text can match: a number direction answers 0, and the 'a' that selects every axis has no
// special meaning here. The test is case-sensitive.
int hasLetter(const COstData* direction, char letter)
{
    std::string text;
    return qv::lang::ReadText(direction, text) && text.find(letter) != std::string::npos;
}
} // namespace

int IsRadial(const COstData* d)
{
    return hasLetter(d, 'r');
}
int IsSpherical(const COstData* d)
{
    return hasLetter(d, 's');
}
