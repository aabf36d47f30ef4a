#pragma once
// Sizes changed in MAT files that the bridge library wrote, the data left as written: files
// whose headers claim more than they hold.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

// Sets the sizes (the file's int32 words, as many as the variable has) of the variable name
// of a level 5 file, plain or compressed (its stream inflated, changed and deflated again).
// With dataTags the byte counts of the variable's element and of its first data part grow
// with the sizes, so that only the data itself is missing. False when there is no such
// variable.
bool setLevel5Sizes(std::vector<char>& file, const std::string& name,
    const std::vector<uint32_t>& sizes, bool dataTags = false);

// Replaces every run of the 8-byte sizes from (as an HDF5 dataspace stores them, last MAT
// dimension first) by to; the number of runs replaced.
int replaceHdf5Sizes(
    std::vector<char>& file, const std::vector<uint64_t>& from, const std::vector<uint64_t>& to);

} // namespace qv::test
