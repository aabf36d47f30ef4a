#pragma once
// Copies into the records' fixed text fields: at most 255 bytes and always a NUL.

#include "dorvex/dorvex.h"

#include <cstring>
#include <string_view>

namespace qv::dorvex {

inline void copyText(char (&to)[kTextBytes], std::string_view text)
{
    const std::size_t n = text.size() < kTextBytes - 1 ? text.size() : kTextBytes - 1;
    std::memcpy(to, text.data(), n);
    std::memset(to + n, 0, kTextBytes - n);
}

} // namespace qv::dorvex
