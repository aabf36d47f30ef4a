#pragma once
// Raw scanner data files: the unreconstructed complex samples of an acquisition behind a
// pool header whose layout depends on its revision (the first four bytes read as a float,
// big-endian below 9, little-endian from 9 on). The data follow the pool header: for each
// receiver, slice and echo one baseline view (when the baseline count is 0 or more) and then
// the views of the block, each view x complex samples of 16 or 32 bits.
//
// Every count of the header is checked before use: views per block at least 2, receivers
// last - first + 1 at least 1, the slice table inside the pool header, and the data that the
// sizes describe inside the file.

#include "fileio/formats/open_file_info.h"

#include <cstdint>
#include <vector>

namespace qv {

struct HeaderContext;
class LoadSession;

// One row of the revision table.
struct RawRevision {
    double low, high; // the revision value lies in [low, high)
    bool bigEndian;
    std::uint32_t poolSize;
    const char* history; // history line with the pool size as its one "%d"
    int layout; // selects the field offsets
};

// The row of the first four bytes of a file, or null.
const RawRevision* FindRawRevision(const std::uint8_t bytes[4]);

class RawFileReader {
public:
    // Header step: 1 when done; 0 with the message in the dialog's status text.
    static int ReadHeader(HeaderContext& context, OpenFileInfo& record);
    // Data step: 1 when read into the session's target; 0 with the message in the record.
    static int ReadData(LoadSession& session, OpenFileInfo& record);
    // Fills the record from a whole pool header; false with the message in status when its
    // counts are out of range.
    static bool FillRecord(const RawRevision& rev, const std::vector<std::uint8_t>& pool,
        OpenFileInfo& record, std::string& status);
};

} // namespace qv
