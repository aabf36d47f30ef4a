#pragma once
// What every array worker shares: the interpreter's error strings, the history lines of a
// failure and the catch styles.
//
// A worker takes its destination first (an empty array made by the caller), then its sources,
// then scalars. Status workers answer 0 or 1 and leave the reason of a failure in
// eval_err_message; throwing workers let a constant text (const char*) leave as an exception.
// The catch styles below wrap a worker's body; a traced failure prints the worker's fixed
// number where it has one, else the source line of the worker's call of the style (their
// last parameter, whose default __builtin_LINE() is the line of the call; status-traced's
// second handler prints the line after it).

#include <string>
#include <utility>

// The interpreter's message and operation strings. The expression language reads and
// clears them; the workers write them when they fail.
extern std::string eval_err_message;
extern std::string eval_err_function;

namespace qv {

// Appends text to the history (nothing while the history is closed). lineStart asks for the
// text to begin a line.
void HistoryPrint(const char* text, bool lineStart);

// The history trace: "error caught: " name ":" and then a number that tells the places apart:
// the worker's fixed number where it has one, else the line of the handler.
void TraceCaught(const char* worker, int line);

// The failure line: name "() failed\r\n" at the start of a line.
void FailureLine(const char* worker);

// A traced status failure: the history trace with the handler's number, then the message;
// answers 1.
inline int TracedStatusFailure(const char* worker, int number, const char* message)
{
    TraceCaught(worker, number);
    eval_err_message = message;
    return 1;
}

// status-traced: a thrown text and any other failure are traced; the message becomes the text
// (empty for a null text) or the fixed text; answers 1. The body answers 0 or 1 itself. Each
// handler prints its own number: a thrown text the line of the call, any other failure the
// line after it.
template <class F> int CatchStatusTraced(const char* worker, const char* fixed, F&& body,
    int callLine = __builtin_LINE())
{
    try {
        return body();
    } catch (const char* text) {
        return TracedStatusFailure(worker, callLine, text ? text : "");
    } catch (...) {
        return TracedStatusFailure(worker, callLine + 1, fixed);
    }
}

// status-quiet: nothing is logged.
template <class F> int CatchStatusQuiet(const char* fixed, F&& body)
{
    try {
        return body();
    } catch (const char* text) {
        eval_err_message = text ? text : "";
    } catch (...) {
        eval_err_message = fixed;
    }
    return 1;
}

// status-memory: every failure is traced and reported as "out of memory".
template <class F> int CatchStatusMemory(const char* worker, F&& body,
    int callLine = __builtin_LINE())
{
    try {
        return body();
    } catch (...) {
        return TracedStatusFailure(worker, callLine, "out of memory");
    }
}

// throwing-traced: the failure is traced with the worker's own fixed number and goes on
// unchanged.
template <class F> decltype(auto) CatchThrowingTraced(const char* worker, int number, F&& body)
{
    try {
        return body();
    } catch (...) {
        TraceCaught(worker, number);
        throw;
    }
}

// The same for a worker without a fixed number: the trace names the line of the call.
template <class F> decltype(auto) CatchThrowingTraced(const char* worker, F&& body,
    int callLine = __builtin_LINE())
{
    return CatchThrowingTraced(worker, callLine, std::forward<F>(body));
}

// throwing-failure-line: the failure line is written and the failure goes on unchanged.
template <class F> decltype(auto) CatchThrowingFailureLine(const char* worker, F&& body)
{
    try {
        return body();
    } catch (...) {
        FailureLine(worker);
        throw;
    }
}

// The cat workers' style: a thrown text is printed on a line of its own, any other failure
// prints the fixed line; the same reason becomes eval_err_message (the fixed line without its
// line end), so the status line names it too; answers 1.
template <class F> int CatchPrinted(const char* fixedLine, F&& body)
{
    try {
        return body();
    } catch (const char* text) {
        HistoryPrint(text ? text : "", true);
        eval_err_message = text && *text ? text : fixedLine;
    } catch (...) {
        HistoryPrint(fixedLine, true);
        eval_err_message = fixedLine;
    }
    while (!eval_err_message.empty()
        && (eval_err_message.back() == '\n' || eval_err_message.back() == '\r'))
        eval_err_message.pop_back();
    return 1;
}

} // namespace qv
