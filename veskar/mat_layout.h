#pragma once
// A walk over the top-level elements of a level 4 or level 5 MAT file that checks that every
// variable the file announces lies whole inside it before matio sees the file. matio trusts
// the sizes it reads: it allocates by declared sizes, reads a truncated element without
// complaint and leaves what is missing undefined, and reads compressed elements only as far
// as it needs them. The walk refuses a file whose structure cannot be trusted, and marks the
// variables whose data cannot be trusted.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace qv::veskar {

// Deflate packs at most 1032 bytes into one: a stream that inflates to more is corrupt, and
// a stored byte of packed data stands for no more than this many bytes of its variable.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Inflates the zlib stream at [offset, offset + bytes) of f once, keeping nothing: how many bytes
// it gives (at most the deflate bound of its size) and whether the stream is sound, that is
// ends with a good checksum exactly at its end.
bool inflateWhole(std::FILE* f, uint64_t offset, uint64_t bytes, uint64_t& produced);

enum class MatLayout {
    NotMat, // unreadable, or neither a level 5 header nor a valid first level 4 matrix
    Incomplete, // a MAT file whose structure runs past its end, does not reach it, or
                // declares more entries, nesting or inflated bytes than it can hold
    Complete, // every variable lies whole in the file; version 7.3 (HDF5) always
};

struct MatLayoutReport {
    MatLayout layout = MatLayout::NotMat;
    // Level 5 files: one flag per variable in file order, false when the variable's data
    // cannot be trusted (a data element shorter than its array, or a compressed element whose
    // stream is corrupt, fails its checksum or does not end exactly at the element's end).
    // Empty for the other versions, whose variables are all sound once the layout is.
    std::vector<bool> sound;
    // Filled by a walk that leaves streams to the read (checkStreams false): for each level 5
    // variable in file order, where it lies (a compressed one's stream, a plain one's whole
    // element), and whether the file is big-endian. A compressed variable's sound flag then
    // covers its header and first data part only; its stream and the rest of its data are
    // checked by readVariableData.
    struct Stream {
        uint64_t offset = 0;
        uint64_t bytes = 0;
        bool compressed = false;
    };
    std::vector<Stream> streams;
    bool swapped = false;
    // A complete level 5 file: sound holds one flag per variable, so its size is the number
    // of variables (counted without matio, whose listing leaks what function handles hold).
    bool level5 = false;

    const Stream* deferredStream(std::size_t index) const
    {
        return index < streams.size() ? &streams[index] : nullptr;
    }

    bool variableSound(std::size_t index) const
    {
        return index >= sound.size() || sound[index];
    }
};

// The whole walk. With checkStreams false, compressed streams are inflated only as far as
// their structure needs, and each is checked when its variable is read.
MatLayoutReport walkMatFile(const char* path, bool checkStreams = true);

// Where the numeric data of a variable goes: count elements of the class's storage type (a
// level 5 data type code) into real and, for complex data, imag. With real null a compressed
// stream is only checked.
struct VariableTarget {
    uint32_t type = 0;
    uint64_t count = 0;
    void* real = nullptr;
    void* imag = nullptr;
};

// Reads the variable of stream once, converting its data parts into target as they come; a
// compressed stream is inflated once and checked to its end. False when the stream is
// corrupt, fails its checksum, does not end exactly at its element's end, or the parts do not
// hold the data.
bool readVariableData(const char* path, const MatLayoutReport::Stream& stream, bool swapped,
    const VariableTarget& target);

} // namespace qv::veskar
