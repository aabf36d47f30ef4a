#pragma once
// A small reader and writer of NumPy's .npy files for the language's test driver.
//
// The last NumPy axis is x, the one before it y, and so on (at most six axes). Real types map
// to NumPy's integer and float types; complex r4 and r8 to complex64 and complex128; complex
// integer types to the structured type [('re', t), ('im', t)]. Only little-endian C-order
// files are read.

#include "core/data_space.h"

#include <filesystem>
#include <string>

namespace qv::test {

// Reads file into a new array of space named name; null with a reason in error on failure.
COstData* ReadNpy(const std::filesystem::path& file, CDataSpace& space, const char* name,
    std::string& error);

// Writes array (with a type and elements) to file; false with a reason in error on failure.
bool WriteNpy(const std::filesystem::path& file, const COstData& array, std::string& error);

} // namespace qv::test
