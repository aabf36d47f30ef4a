#pragma once
// Waveform files of a scanner's pulse generator.
//
// Plotpulse files: nine section lengths (little-endian at 333 in files beginning "PD/P",
// big-endian at 0 otherwise), an amplitude table of L0 bytes at 80, then seven channel
// sections of run-length records (four big-endian 16-bit words each): a marker starts the
// next repetition, a segment group adds n zero samples or n samples per entry of a table
// shape. They are read into an array of 7 rows per repetition.
//
// Pulsegen files: "IPG0" (64-byte header, 16-bit samples, a closing checksum) and "DFT2"
// (complex 16-bit samples); "IPG0" files are also written from one component of an array.
//
// Every length, index and size from a file is checked before use: lengths are summed in 64
// bits against the file size, a table index must lie inside the table and a shape stops at
// the table's end, a plotpulse array holds no more rows of samples than its records decode
// to, IPG0 sizes must be in the file and DFT2 holds at most 256 points.

#include "fileio/formats/open_file_info.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct HeaderContext;
class LoadSession;

class PlotpulseFile {
public:
    // The nine section lengths, the amplitude table and the channel sections of a file.
    struct Sections {
        std::int64_t length[9] = {};
        std::vector<std::int16_t> table;
        std::vector<std::uint8_t> channels[7];
    };
    // The run length of one channel section: the longest run closed by a marker, the number
    // of markers and, when asked, the samples all its records decode to; false for a record or
    // table index out of range.
    static bool ScanSection(const Sections& s, int channel, std::uint64_t& longest,
        std::uint64_t& markers, std::uint64_t* samples = nullptr);
    // The array's x (longest run) and z (most markers) over the seven channels; false when a
    // section is invalid or the z rows of x samples are more than all records decode to.
    static bool Measure(const Sections& s, std::uint64_t& x, std::uint64_t& z);
    // Writes channel c (1 .. 7) into row c - 1 of the array's planes, one plane per marker;
    // samples past the array's x size or its last plane are dropped.
    static bool DecodeSection(const Sections& s, int channel, COstData& array);

    // Header step of open type 9 and data step.
    static int ReadHeader(HeaderContext& context, OpenFileInfo& record);
    static int ReadData(LoadSession& session, OpenFileInfo& record);

    // Reads the lengths, the table and the sections; false when the file is not a valid one.
    static bool ReadSections(const std::string& path, const std::string& shown, Sections& s, std::string& notOpened);
};

class PulsegenFile {
public:
    static int ReadHeader(HeaderContext& context, OpenFileInfo& record);
    static int ReadData(LoadSession& session, OpenFileInfo& record);
    // Writes component channel (0 real, 1 imaginary, 2 magnitude, 3 phase) of the named array
    // as an IPG0 file; 1 when the whole file was written.
    static int Write(const std::string& path, int channel, const std::string& arrayName);
};

} // namespace qv
