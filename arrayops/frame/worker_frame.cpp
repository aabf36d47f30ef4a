#include "arrayops/frame/worker_frame.h"

#include "core/host.h"

#include <string>

std::string eval_err_message;
std::string eval_err_function;

namespace qv {

void HistoryPrint(const char* text, bool /*lineStart*/)
{
    // The history itself keeps the caret; the host forwards the text as it stands.
    host().historyText(text);
}

void TraceCaught(const char* worker, int line)
{
    std::string text = "error caught: ";
    text += worker;
    text += ':';
    HistoryPrint(text.c_str(), false);
    HistoryPrint(std::to_string(line).c_str(), true);
}

void FailureLine(const char* worker)
{
    std::string text = worker;
    text += "() failed\r\n";
    HistoryPrint(text.c_str(), true);
}

} // namespace qv
