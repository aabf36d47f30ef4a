#pragma once
// One fuzz input through the library: the bytes become a MAT file, which is counted
// (CountArrays) and read variable by variable (MatlabOpenFile, ReadNextArrays, CloseArray,
// MatlabCloseFile). Every element handed out is read, so that a bad pointer or size shows.
// Shared by the libFuzzer target and the corpus regression test.

#include "tests/veskar/veskar_loader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::test {

// Writes data to scratchPath and drives the exports over it. Traps when a record comes back
// with a text field that lacks its NUL or with data pointers that contradict the sizes.
void runVeskarFuzzInput(
    const VeskarApi& api, const uint8_t* data, std::size_t size, const std::string& scratchPath);

} // namespace qv::test
