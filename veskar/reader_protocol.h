#pragma once
// The byte records between the program and veskar_reader, the helper program that reads
// version 7.3 MAT files in a process of its own (files/matlab/ beside the executable): a
// fault of HDF5 on a damaged file ends that process, never the program. All integers are
// little-endian; records follow each other without gaps.
//
// Request (program to reader, its standard input): Request, then the path's bytes (no
// terminator), then skipCount 64-bit indices of variables not to look at (HDF5 ended a reader
// on them before). Command Read lists the file, checks its variables and reads them from
// index first on; Stop (path length 0) ends the reader.
//
// Replies (reader to program, its standard output), each a FrameHead and its payload:
//   Listing   ListingHead, then per variable a 32-bit length and the name's bytes; nothing
//             more follows when its error is set.
//   Variable  VariableHead, one per variable from first on, in order. A usable variable read
//             with data (withData, dataBytes > 0) is followed by Data frames, each announced
//             before it is read from the file, whose payloads hold its elements in file order
//             (first dimension fastest, a complex element as real then imaginary part), and
//             then by Done. A Done that comes before all dataBytes arrived (failed set) ends
//             the variable: what came is not its data.
//   Progress  ProgressHead, between the listing and the first Variable: the variable about to
//             be checked (chunks 0), sent before HDF5 looks at it, and then now and then the
//             chunks of its index found so far. A reader that ends after it ended on that
//             variable. Index -1 ends the checks.
//   Closed    ClosedHead, after the last variable.

#include <cstdint>

namespace qv::veskar::reader {

inline constexpr uint32_t kRequestMagic = 0x52a7c913u;
inline constexpr uint32_t kFrameMagic = 0x7e3b5d21u;

enum Command : int32_t {
    kStop = 0,
    kRead = 1,
};

struct Request {
    uint32_t magic;
    int32_t command;
    int64_t first; // index of the first variable to read
    int32_t withData; // 0: headers only (the count), 1: headers and data
    int32_t pathLength;
    int32_t skipCount; // of the indices after the path
    int32_t reserved;
};
static_assert(sizeof(Request) == 32);

enum FrameKind : uint32_t {
    kListing = 1,
    kVariable = 2,
    kData = 3,
    kDone = 4,
    kClosed = 5,
    kProgress = 6,
};

struct FrameHead {
    uint32_t magic;
    uint32_t kind;
    uint64_t length; // bytes of the payload that follows
};
static_assert(sizeof(FrameHead) == 16);

enum ListingError : int32_t {
    kListed = 0,
    kCanNotOpen = 1, // "Error opening file: "
    kCanNotList = 2, // "Error reading directory of file: "
};

struct ListingHead {
    int32_t error;
    int32_t count; // variables listed; their names follow
    uint64_t unlisted; // links the root group counts beyond what its list gave
    char reason[256]; // why the file can't be read, NUL-terminated
};
static_assert(sizeof(ListingHead) == 272);

struct VariableHead {
    int64_t index;
    int32_t refused; // 1: the variable can't be read, reason in text
    int32_t classId;
    int32_t complexFlag;
    int32_t dimensionCount;
    uint64_t sizes[6]; // the first dimensionCount (at most six), first dimension first
    uint64_t dataBytes; // of the Data frames that follow
    char text[256];
};
static_assert(sizeof(VariableHead) == 336);

struct DoneHead {
    int32_t failed; // 1: the data could not be read whole, reason in text
    int32_t reserved;
    char text[256];
};
static_assert(sizeof(DoneHead) == 264);

struct ProgressHead {
    int64_t index; // the variable checked; -1 once all are
    uint64_t chunks; // of its index found so far
};
static_assert(sizeof(ProgressHead) == 16);

struct ClosedHead {
    int32_t result; // of the file's close, 0 on success
    int32_t reserved;
};
static_assert(sizeof(ClosedHead) == 8);

// The reader reads a variable's data in runs of about this many bytes.
inline constexpr uint64_t kSlabBytes = uint64_t(8) << 20;

} // namespace qv::veskar::reader
