#pragma once
// Version 7.3 MAT files (HDF5) read through veskar_reader, the helper program beside the
// bridge library (files/matlab/), in a process of its own: a crash, a hang (no answer within
// the time limit) or a memory blow-up (past its memory limit) of HDF5 on a damaged file ends
// that process with a refusal that names the file and the reason, and the program goes on.
// A reader that fails on one variable refuses that variable, and a new reader goes on with
// the next one.

#include "fileio/formats/child_process.h"

#include <cstdint>
#include <string>

namespace qv {

struct MatReaderLimits {
    // How long the reader may send nothing before it counts as hung.
    ChildWaitLimits wait;
    // A read that has taken this long tells on the status line what it checks or reads.
    int statusAfterMs = 1000;
    // A run of data may take its bytes at this rate on top of the wait above.
    std::uint64_t bytesPerSecond = std::uint64_t(4) << 20;
    // The reader's own memory (heap and private mappings); 0: half of the machine's memory.
    std::uint64_t dataLimit = 0;
    // Readers that may fail on one file before its remaining variables are given up.
    int failures = 5;
};

// What every read uses: the program (empty: files/matlab/veskar_reader in the program folder)
// and the limits.
struct MatReaderSettings {
    std::string program;
    MatReaderLimits limits;
};
MatReaderSettings& matReaderSettings();

// One variable whose header the reader read: its class, sizes (the first dimensionCount,
// first dimension first) and the bytes of data it sends (0 unless usable and read with data).
struct MatReaderVariable {
    std::int64_t index = 0;
    std::string name;
    std::int32_t classId = 0;
    bool complex = false;
    std::int64_t dimensionCount = 0;
    std::uint64_t sizes[6] = { 1, 1, 1, 1, 1, 1 };
    std::uint64_t dataBytes = 0;
};

// Where a read puts what it finds.
class MatReaderSink {
public:
    virtual ~MatReaderSink() = default;
    // The file lists count variables (once per read).
    virtual void Listed(int count) = 0;
    // A variable that can be read: the buffer for its dataBytes (none for 0 bytes); null for
    // a variable with data stops the whole read.
    virtual void* Begin(const MatReaderVariable& variable) = 0;
    // The variable of the last Begin is read whole.
    virtual void Loaded(const MatReaderVariable& variable) = 0;
    // A variable that can't be read, with the reason; it may follow a Begin of the same
    // variable, whose data is then not to be kept.
    virtual void Refused(const std::string& name, const std::string& reason) = 0;
};

struct MatReaderOutcome {
    enum Kind {
        Read, // every listed variable went to the sink
        CanNotOpen, // "Error opening file: "
        CanNotList, // "Error reading directory of file: "
        Stopped, // the sink stopped the read
    };
    Kind kind = Read;
    std::string reason; // why the file could not be opened or listed
    std::uint64_t unlisted = 0; // variables the file counts beyond its list
    int closeResult = 0; // of the file's close
};

// Reads the file at path through the reader: every variable from the first on, with data or
// (withData false, for the count) headers only.
MatReaderOutcome ReadThroughMatReader(const std::string& path, bool withData, MatReaderSink& sink);

// The reader's default program (the program folder's files/matlab/veskar_reader).
std::string DefaultMatReader();

} // namespace qv
