#pragma once
// Records, test arrays and their element values for the veskar tests. The values follow the
// same rule as peer_common.py: from an element's position in file order (first dimension
// fastest), real (i*7+3)%100 and imaginary (i*3+1)%50, less 40 for signed classes, plus 0.25
// and 0.5 for the floating classes.

#include "tests/veskar/veskar_classes.h"
#include "tests/veskar/veskar_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

const VeskarApi& veskar(); // the library under test, bound once

struct ArraySpec {
    std::string name;
    int32_t classId = 6;
    bool complex = false;
    std::vector<int64_t> dims;
    int32_t readClass = 0; // class id reported when reading, when it differs (version 4: 6)

    uint64_t elements() const;
};

double expectedValue(int32_t classId, uint64_t index, bool imag);

MatOpenRecord openRecord(bool write, const std::string& mode, const std::string& path);
MatCountRecord countRecord(const std::string& path);
MatArrayRecord arrayRecord(const ArraySpec& spec);

// Fills the buffers that NewArray returned with the expected values.
void fillValues(const MatArrayRecord& record, const ArraySpec& spec);
// The real part of element index of what ReadNextArrays returned, as double.
double valueAt(const MatArrayRecord& record, uint64_t index);
// Compares what ReadNextArrays returned with the array description: class, flag, sizes and
// every value.
::testing::AssertionResult matches(const MatArrayRecord& record, const ArraySpec& spec);

// Writes the arrays through MatlabOpenFile / NewArray / SaveArray / MatlabCloseFile.
::testing::AssertionResult writeArrays(const std::filesystem::path& file, const std::string& mode,
    const std::vector<ArraySpec>& specs);

// Reads every variable of a file and checks those named in specs (in file order).
::testing::AssertionResult readBack(
    const std::filesystem::path& file, const std::vector<ArraySpec>& specs);

// Every class, real and (for every class) complex, in 1 to 6 dimensions.
std::vector<ArraySpec> allClassSpecs(bool complexIntegers, int maxDims);

// The classes and shapes a version 4 file holds; they read back as double.
std::vector<ArraySpec> version4Specs();

// A case's description as a test or file name: every character but letters and digits
// becomes fill.
std::string caseName(const char* what, char fill = '_');

// Names the tests of a table of cases by their descriptions (the field what).
struct CaseNamer {
    template <class T> std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        return caseName(info.param.what);
    }
};

} // namespace qv::test
