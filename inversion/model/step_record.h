#pragma once
// What a page step that keeps its products between runs (the mask, the unwrapped phase, the
// pre-filtered phase) read and made: each array by the name it was looked up under, with the
// change stamp it had then (or its absence) and a digest of its type, sizes and elements.
// The products stand for their inputs only while every noted name still holds just that: an
// input changed in place, replaced, renamed or deleted, a product the user changed, or a
// product asked for under a name the step did not make, and the step has to run again. An
// array whose stamp moved on but whose digest is the noted one (written again with the same
// values, as a run writes the kept mask) still holds it. The same record serves every step.

#include <cstdint>
#include <string>
#include <vector>

class CDataSpace;
class COstData;

namespace qv {

// A 64-bit digest of an array's element type, six sizes and element bytes.
uint64_t ContentDigest(const COstData& array);

class StepRecord {
public:
    // A run of the step begins: nothing is noted, and until Finish the record holds nothing.
    void Start();
    // The array found under name (null: none was there), as it is now: an input when it is
    // read, a product once the step wrote it. A name noted again keeps the later state.
    void Note(const std::string& name, const COstData* array);
    // The product, under its own name.
    void NoteProduct(const COstData& array);
    // The run ended as it should: what was noted is the step's record.
    void Finish() { finished_ = true; }
    // Forgets the record (a failed run, or settings that no longer hold).
    void Clear();

    // True when the record is finished, every noted name still holds what it held then, and
    // each of the products asked for is one the step made.
    bool Current(CDataSpace& space, const std::vector<std::string>& products) const;

private:
    struct Entry {
        std::string name;
        uint64_t stamp = 0; // 0: no array under the name
        uint64_t digest = 0;
        bool product = false;
    };
    Entry* find(const std::string& name);

    // Current() takes a stamp that moved on but kept the values as the entry's new stamp.
    mutable std::vector<Entry> entries_;
    bool finished_ = false;
};

} // namespace qv
