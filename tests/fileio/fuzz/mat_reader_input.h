#pragma once
// One input of the version 7.3 MAT reader's fuzzing: the bytes as a file, read by the program
// as File > Open reads it (the reader's child process, MatlabFiles::ReadFile into a data space
// of its own), and checked against what the reader lists of the file on its own. An input that
// is no version 7.3 file is passed over.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct MatReaderFindings {
    // What went wrong in the program: a variable the file lists that was neither read, nor
    // passed over for its class, nor named in the result; a result that says success with
    // nothing read; a refusal count that does not add up. Empty when all is well.
    std::vector<std::string> faults;
    // What the reader met: it ended on a signal, gave no answer, or refused a variable whose
    // header HDF5 can't read (the kinds that once crashed the program or dropped variables).
    bool readerFailed = false;
    bool headerRefused = false;
    std::string result; // the read's message
};

MatReaderFindings RunMatReaderInput(
    const std::uint8_t* data, std::size_t size, const std::string& scratch);

} // namespace qv::test
