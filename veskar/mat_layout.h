#pragma once
// A walk over the top-level elements of a level 4 or level 5 MAT file that checks that every
// variable the file announces lies whole inside it. matio reads a truncated file without
// complaint and leaves the missing elements undefined; the library refuses such a file.

#include <matio.h>

#include <cstdint>

namespace qv::veskar {

// True when the variables of the file at path end exactly at its end. Files of version 7.3
// (HDF5) are left to their own library and always pass.
bool matFileComplete(const char* path, mat_ft version);

} // namespace qv::veskar
