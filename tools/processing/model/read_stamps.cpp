/*
 * Holds one stamp per array in the caller's order and compares them later, a null array counting
 * as stamp 0.
 */
#include "tools/processing/model/read_stamps.h"

#include "core/ost_data.h"

#include <algorithm>

namespace qv::proc {

namespace {

std::uint64_t StampOf(const COstData* array) { return array ? array->GetChangeStamp() : 0; }

} // namespace

void ReadStamps::Note(std::initializer_list<const COstData*> arrays)
{
    stamps_.clear();
    for (const COstData* a : arrays)
        stamps_.push_back(StampOf(a));
    noted_ = true;
}

bool ReadStamps::Current(std::initializer_list<const COstData*> arrays) const
{
    // The lengths are compared first because std::equal takes its length from arrays and would
    // read past a shorter stamps_.
    return noted_ && arrays.size() == stamps_.size()
        && std::equal(arrays.begin(), arrays.end(), stamps_.begin(),
            [](const COstData* a, std::uint64_t s) { return StampOf(a) == s; });
}

void ReadStamps::Clear()
{
    stamps_.clear();
    noted_ = false;
}

} // namespace qv::proc
