#pragma once
// Version 7.3 MAT files written here with the HDF5 C library itself, as other programs write
// them: a 512-byte user block holding the MAT header, one dataset per variable with its
// "MATLAB_class" attribute, stored contiguous, compact or in chunks (deflated or not). The
// values are the library's test values (expectedValue).

#include "tests/veskar/veskar_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace qv::test {

struct Hdf5Variable {
    ArraySpec spec; // double (6) or int32 (12), real
    std::vector<uint64_t> chunk; // MAT order; empty: not chunked
    bool deflate = false;
    bool compact = false;
};

::testing::AssertionResult writeHdf5Mat(
    const std::filesystem::path& file, const std::vector<Hdf5Variable>& variables);

// The class word on dataset as the library writes it: a fixed string, null-terminated.
bool writeClassAttribute(long long dataset, const char* className);
// The MAT header in the user block of a file HDF5 wrote: text, no subsystem data, version
// 0x0200, mark "IM".
::testing::AssertionResult writeMatUserBlock(const std::filesystem::path& file, const char* text);

std::vector<char> fileBytes(const std::filesystem::path& file);
::testing::AssertionResult writeBytes(const std::filesystem::path& file, const std::vector<char>& bytes);

} // namespace qv::test
