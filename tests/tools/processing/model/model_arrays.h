#pragma once
// The values of an r4 array, for the model tests.

#include "core/ost_data.h"

#include <cstdint>
#include <vector>

namespace qv::test {

inline std::vector<float> Floats(const COstData& a)
{
    const float* p = static_cast<const float*>(a.GetBuffer());
    return std::vector<float>(p, p + a.GetCount() * std::uint64_t(a.GetComponents()));
}

} // namespace qv::test
