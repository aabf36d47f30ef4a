#pragma once
// A walk over the top-level elements of a level 4 or level 5 MAT file that checks that every
// variable the file announces lies whole inside it before matio sees the file. matio trusts
// the sizes it reads: it allocates by declared sizes, reads a truncated element without
// complaint and leaves what is missing undefined, and reads compressed elements only as far
// as it needs them. The walk refuses a file whose structure cannot be trusted, and marks the
// variables whose data cannot be trusted.

#include <cstdint>
#include <vector>

namespace qv::veskar {

enum class MatLayout {
    NotMat, // unreadable, or neither a level 5 header nor a valid first level 4 matrix
    Incomplete, // a MAT file whose structure runs past its end, does not reach it, or
                // declares more entries, nesting or inflated bytes than it can hold
    Complete, // every variable lies whole in the file; version 7.3 (HDF5) always
};

struct MatLayoutReport {
    MatLayout layout = MatLayout::NotMat;
    // Level 5 files: one flag per variable in file order, false when the variable's data
    // cannot be trusted (a data element shorter than its array, or a compressed element whose
    // stream is corrupt, fails its checksum or does not end exactly at the element's end).
    // Empty for the other versions, whose variables are all sound once the layout is.
    std::vector<bool> sound;

    bool variableSound(std::size_t index) const
    {
        return index >= sound.size() || sound[index];
    }
};

// The whole walk.
MatLayoutReport walkMatFile(const char* path);

// The layout alone.
MatLayout checkMatLayout(const char* path);

} // namespace qv::veskar
