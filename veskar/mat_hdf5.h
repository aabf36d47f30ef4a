#pragma once
// What a variable of a version 7.3 (HDF5) MAT file can hold, found from the storage the file
// gives its dataset. A dataset's sizes are a claim of their own: HDF5 reads the chunks that
// were never stored as fill values, so sizes raised in a file of a few kilobytes would make a
// read allocate and fill gigabytes.

#include <cstdint>
#include <optional>

namespace qv::veskar {

// The most elements the dataset of the top-level variable name of the HDF5 file at path can
// hold: no more than its stored chunks cover, and no more than its stored bytes give when
// inflated at deflate's highest ratio (as stored when it has no filter); 0 when its stored
// chunks can't give whole chunks of its chunk sizes. Nothing when the dataset or its storage
// cannot be read.
std::optional<uint64_t> hdf5ElementCapacity(const char* path, const char* name);

} // namespace qv::veskar
