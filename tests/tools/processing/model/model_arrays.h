#pragma once
// The values of an r4 array, for the model tests, and the time series the arrival tests map.

#include "core/data_space.h"
#include "core/element_type.h"
#include "core/ost_data.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv::test {

inline std::vector<float> Floats(const COstData& a)
{
    const float* p = static_cast<const float*>(a.GetBuffer());
    return std::vector<float>(p, p + a.GetCount() * std::uint64_t(a.GetComponents()));
}

// An r4 series of 3 x 2 pixels and 4 samples along z in the space: pixel (2, 1) rises 0, 4,
// 12, 20; the others stay 0.
inline COstData* ArrivalSeries(CDataSpace& space, const char* name)
{
    COstData* a = space.NewData(kTypeR4, 3, 2, 4, 1, 1, 1, name);
    auto* p = static_cast<float*>(a->GetBuffer());
    std::fill_n(p, a->GetCount(), 0.0f);
    const float rising[4] = { 0, 4, 12, 20 };
    for (int k = 0; k < 4; ++k)
        p[k * 6 + 1 * 3 + 2] = rising[k];
    return a;
}

} // namespace qv::test
