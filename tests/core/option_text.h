#pragma once
// An OptionReader over a text held in memory, for the tests.

#include "core/option_reader.h"

#include <cstdio>
#include <string>

namespace qv::test {

class OptionText {
public:
    explicit OptionText(const std::string& text, int newFormat = 1)
        : file_(std::tmpfile())
        , reader_(file_, newFormat)
    {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::rewind(file_);
    }
    OptionText(const OptionText&) = delete;
    OptionText& operator=(const OptionText&) = delete;
    ~OptionText() { std::fclose(file_); }
    OptionReader& operator*() { return reader_; }
    OptionReader* operator->() { return &reader_; }
    std::FILE* file() { return file_; }

private:
    std::FILE* file_;
    OptionReader reader_;
};

// Reads every remaining token (flag 0) into one text joined by '|'.
inline std::string remainingTokens(OptionReader& r)
{
    std::string all;
    while (r.NextToken(0)) {
        if (!all.empty())
            all += '|';
        all += r.GetToken();
    }
    return all;
}

} // namespace qv::test
