/*
 * Answers questions from the test's queue and searches the history lines collected so far.
 */
#include "tests/support/recording_host.h"

namespace qv::test {

bool RecordingHost::askYesNo(std::string_view question)
{
    // Kept before the queue is looked at, so questions given the default answer are recorded too.
    questions.emplace_back(question);
    if (answers.empty())
        return defaultAnswer;
    bool a = answers.front();
    answers.pop_front();
    return a;
}

std::string RecordingHost::historyLog() const
{
    std::string all;
    for (const auto& line : history)
        all += line;
    return all;
}

bool RecordingHost::historyContains(std::string_view text) const
{
    for (const auto& line : history)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace qv::test
