#pragma once
// Evaluating typed statements of the expression language: the equation bar's one statement
// over the global data space, and the equation tool's statement once per array with the
// name "this" standing for that array. History lines, status texts, math-error boxes and
// the refresh go through the host.

#include <string>

class COstData;

namespace qv::proc {

// The equation bar's evaluation of text. Success: the math-error box when errors were
// counted, the text on a history line of its own followed by "\r\n", the result array marked
// modified, text emptied, the status pane emptied. Failure: the formatted error in the status
// pane, text kept. The views are refreshed in both cases. True on success.
bool EvaluateStatement(std::string& text);

// The equation tool's evaluation of text for array: "this" is an alias of array bound for this
// run alone (a user's array named "this" is hidden meanwhile, never deleted or overwritten)
// and is gone after it. Success: array takes the result's layout and data with
// the undo step "equation" and the update-range flag, the math-error box, the history line
// "<name>=<text>\r\n", status emptied. Failure: array unchanged, status the formatted error.
// The status pane shows status at the end. True on success.
bool EvaluateForArray(
    const std::string& text, COstData& array, int updateRange, std::string& status);

} // namespace qv::proc
