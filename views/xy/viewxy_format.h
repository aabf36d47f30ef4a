#pragma once
// A value as the x-y plot's array formats it (empty without an array).

#include "core/ost_data.h"

#include <string>

namespace qv::views {

inline std::string formatted(const COstData* a, float v)
{
    std::string t;
    if (a)
        a->FormatValue(t, v);
    return t;
}

} // namespace qv::views
