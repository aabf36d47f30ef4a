#pragma once
// What a kept result was made from: the change stamps of the arrays it read and of the result
// as it was written. A stamp names one state of one array (no two states of any arrays share
// one), so the result stands for its inputs only while each of those arrays still has the
// stamp noted: new values of the same type and sizes, a write into one element, an undo, a
// replaced, freed or resized array, or a result the user changed, and it has to be made again.
// Every tool that keeps a result between two draws checks it here.

#include <cstdint>
#include <initializer_list>
#include <vector>

class COstData;

namespace qv::proc {

class ReadStamps {
public:
    // The arrays as they are now, in a fixed order (null: none); what was noted before goes.
    void Note(std::initializer_list<const COstData*> arrays);
    // True when something was noted and the arrays, given in the same order, still have the
    // stamps noted (null where none was).
    bool Current(std::initializer_list<const COstData*> arrays) const;
    // Nothing is noted: the next Current() is false.
    void Clear();

private:
    std::vector<std::uint64_t> stamps_;
    bool noted_ = false;
};

} // namespace qv::proc
