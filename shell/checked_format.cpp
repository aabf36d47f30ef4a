#include "shell/checked_format.h"

#include <cstdio>
#include <vector>

namespace qv {

namespace {

enum class Kind { Int, Double, Text };

// Checks the format: every conversion (other than "%%") must be of the expected kind, in
// order, with exactly `count` of them; length modifiers and '*' are refused. Returns false
// when it does not fit.
bool formatFits(std::string_view f, Kind kind, int count)
{
    int seen = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        ++i;
        if (i < f.size() && f[i] == '%')
            continue;
        while (i < f.size() && std::string_view("-+ #0").find(f[i]) != std::string_view::npos)
            ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9')
            ++i;
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                ++i;
        }
        if (i >= f.size())
            return false;
        const char c = f[i];
        std::string_view allowed;
        switch (kind) {
        case Kind::Int:
            allowed = "diuxXoc";
            break;
        case Kind::Double:
            allowed = "feEgGaA";
            break;
        case Kind::Text:
            allowed = "s";
            break;
        }
        if (allowed.find(c) == std::string_view::npos)
            return false;
        ++seen;
    }
    return seen == count;
}

template <typename... Args> std::string run(std::string_view format, Args... args)
{
    const std::string fmt(format);
    const int n = std::snprintf(nullptr, 0, fmt.c_str(), args...);
    if (n < 0)
        return fmt;
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::snprintf(buffer.data(), buffer.size(), fmt.c_str(), args...);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

} // namespace

std::string formatInts(std::string_view format, int a, int b, int c, int count)
{
    if (count < 1 || count > 3 || !formatFits(format, Kind::Int, count))
        return std::string(format);
    return run(format, a, b, c);
}

std::string formatDoubles(std::string_view format, double a, double b, int count)
{
    if (count < 1 || count > 2 || !formatFits(format, Kind::Double, count))
        return std::string(format);
    return run(format, a, b);
}

std::string formatTexts(std::string_view format, const char* a, const char* b, int count)
{
    if (count < 1 || count > 2 || !formatFits(format, Kind::Text, count))
        return std::string(format);
    return run(format, a ? a : "", b ? b : "");
}

} // namespace qv
