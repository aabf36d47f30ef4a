#pragma once
// A walk over the top-level elements of a level 4 or level 5 MAT file that checks that every
// variable the file announces lies whole inside it. matio reads a truncated file without
// complaint and leaves the missing elements undefined; the library refuses such a file.

#include <cstdint>

namespace qv::veskar {

enum class MatLayout {
    NotMat, // unreadable, or neither a level 5 header nor a valid first level 4 matrix
    Incomplete, // a MAT file whose elements run past its end or do not reach it
    Complete, // every variable lies whole in the file; version 7.3 (HDF5) always
};

// Walks the file before matio sees it: matio trusts the sizes it reads and allocates by them.
MatLayout checkMatLayout(const char* path);

} // namespace qv::veskar
