#include "tools/processing/model/equation_eval.h"

#include "arrayops/frame/worker_frame.h"
#include "core/data_space.h"
#include "core/host.h"
#include "lang/assignment.h"
#include "lang/eval.h"
#include "lang/grammars.h"

#include <exception>

namespace qv::proc {

namespace {

void HistoryLine(const std::string& text)
{
    host().historyStartLine();
    host().historyText(text);
    host().historyText("\r\n");
}

// A failure can leave its reason or trace on an open history line; it is ended, so the next
// echo starts a line of its own.
void EndOpenHistoryLine()
{
    const int lines = host().historyLineCount();
    if (lines > 0 && !host().historyLine(lines - 1).empty())
        host().historyText("\r\n");
}

} // namespace

bool EvaluateStatement(std::string& text)
{
    bool ok = false;
    try {
        CEvalLines eval;
        host().statusText("calculating...");
        COstData* result = nullptr;
        if (eval.Run(&result, nullptr, text.c_str(), nullptr) == 0) {
            ShowMathErrors(&eval);
            HistoryLine(text);
            text.clear();
            if (result)
                result->SetModified(1);
            host().statusText("");
            ok = true;
        } else {
            std::string error;
            FormatEvalError(&eval, error);
            host().statusText(error);
            EndOpenHistoryLine();
        }
        host().updateViews();
    } catch (...) {
        host().statusText(eval_err_message);
    }
    return ok;
}

bool EvaluateForArray(
    const std::string& text, COstData& array, int updateRange, std::string& status)
{
    // "this" is bound for this run alone, in a space of its own that the interpreter looks in
    // before the global one: a user's array named "this" is hidden while the run lasts and
    // neither deleted nor overwritten.
    CDataSpace bound;
    bound.SetHoldsTargets();
    COstData* alias = bound.NewData("this");
    if (!alias)
        return false;
    alias->SetAlias(&array);
    const std::string name = array.GetName();
    status = name + "..calculating..";
    bool ok = false;
    try {
        CEvalLines eval;
        eval.BindNames(&bound);
        COstData* result = nullptr;
        if (eval.Run(&result, nullptr, text.c_str(), nullptr) != 0) {
            FormatEvalError(&eval, status);
        } else {
            ok = true;
            if (result && result->FollowAlias() != &array && AssignEqual(&array, result) != 0) {
                ok = false;
                FormatEvalError(&eval, status);
            }
            if (ok) {
                array.SetRescaleRequest(updateRange);
                ShowMathErrors(&eval);
                HistoryLine(name + "=" + text);
                status.clear();
            }
        }
    } catch (...) {
        status = eval_err_message;
        ok = false;
    }
    host().statusText(status);
    // The alias entry goes with its space; the array it stood for stays.
    bound.DelData(alias);
    return ok;
}

} // namespace qv::proc
