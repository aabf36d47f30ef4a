#pragma once
// One fuzz input through the library: the bytes become a DICOM file, which is read through
// ReadDicomInfo (data and preview requests), ReadDicomImage and ReadMreDicomInfo, then Free.
// Shared by the libFuzzer target and the corpus regression test.

#include "tests/dorvex/dorvex_loader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::test {

// Writes data to scratchPath and drives the exports over it. Traps when a record comes back
// with a text field that lacks its NUL or a size that contradicts image_bytes.
void runDorvexFuzzInput(
    const DorvexApi& api, const uint8_t* data, std::size_t size, const std::string& scratchPath);

} // namespace qv::test
