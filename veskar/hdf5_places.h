#pragma once
// Where the HDF5 structures of a version 7.3 file lie, read by the library itself from the
// file's bytes (superblock version 0 or 1, object headers version 1, 8-byte addresses and
// lengths: the layout such files are written in): the superblock, the root group's object
// header, B-tree, symbol nodes and local heap, each variable's object header with its
// continuation blocks, and each chunk index (a version 1 B-tree) walked once, node by node.
// Every read is checked against the file's size; nothing here trusts a size or an address.
// What is not laid out so is left to HDF5's own look-ups.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::veskar {

// Bytes [start, end) from the file's start.
struct ByteRange {
    uint64_t start = 0;
    uint64_t end = 0;
};

// One stored chunk as its index gives it: its place (element offsets, HDF5 order), where its
// bytes lie (from the file's start), how many and which filters it skipped.
struct StoredChunk {
    std::vector<uint64_t> offset;
    uint64_t start = 0;
    uint64_t bytes = 0;
    uint32_t skippedFilters = 0;
};

// What a variable's object header says of its storage.
struct ObjectPlaces {
    bool read = false; // the header was read as laid out above
    bool consistent = true; // its messages fill its blocks exactly, as many as it counts
    std::vector<ByteRange> metadata; // the header's blocks
    int layouts = 0; // layout messages found
    int layoutClass = -1; // 0 compact, 1 contiguous, 2 chunked
    uint64_t dataAddress = UINT64_MAX; // contiguous: from the file's start; chunked: the index's
    uint64_t dataBytes = 0; // contiguous
    std::vector<uint32_t> chunk; // chunked: the chunk sizes with the element's bytes last
};

class Hdf5Places {
public:
    // fd: the open file, fileBytes its size, base: where the superblock lies (the user block's
    // size). known() is false when the superblock is not laid out as above.
    Hdf5Places(int fd, uint64_t fileBytes, uint64_t base);

    bool known() const { return known_; }
    // The bytes of the superblock and the root group's structures found.
    const std::vector<ByteRange>& fileMetadata() const { return fileMetadata_; }

    // The object header at address (as the root group's links give it).
    ObjectPlaces object(uint64_t address) const;

    // Walks the chunk index at address (places: its chunk sizes with the element's bytes last),
    // once: every stored chunk, in the index's order, and the index's nodes. Empty when the
    // index is sound, else why not: a node that can't be read, is met twice, lies at the wrong
    // level, or keys its children out of order, or a child outside its parent's keys (where
    // HDF5's look-up would not find it). progress is called now and then with the chunks found.
    std::string walkChunks(uint64_t address, const std::vector<uint32_t>& chunk,
        std::vector<StoredChunk>& chunks, std::vector<ByteRange>& nodes,
        const std::function<void(uint64_t)>& progress) const;

private:
    bool bytesAt(uint64_t at, void* to, std::size_t n) const;
    // An HDF5 address as a file offset (false when undefined or past the file).
    bool absolute(uint64_t address, uint64_t& at) const;
    void readRootGroup(uint64_t rootHeader);
    void groupNode(uint64_t address, int depth, std::vector<uint64_t>& seen);

    int fd_ = -1;
    uint64_t fileBytes_ = 0;
    uint64_t base_ = 0;
    bool known_ = false;
    unsigned groupLeafK_ = 4;
    unsigned groupInternalK_ = 16;
    unsigned chunkK_ = 32;
    std::vector<ByteRange> fileMetadata_;
};

// Sorts and joins ranges that overlap or touch.
void mergeRanges(std::vector<ByteRange>& ranges);
// Whether [start, end) overlaps one of the merged ranges.
bool overlapsAny(const std::vector<ByteRange>& merged, uint64_t start, uint64_t end);

} // namespace qv::veskar
