/*
 * Reads an HDF5 file's own structures byte by byte to find where its metadata and stored data lie,
 * without calling HDF5. The constructor reads the superblock and collects the root group's ranges;
 * object gives results only once that superblock was accepted. object takes one object header and
 * yields its ranges and data layout, and for chunked data its dataAddress and chunk suit
 * walkChunks, which lists the chunks and the index nodes. Range lists may overlap until
 * mergeRanges has sorted and joined them, and overlapsAny needs a merged list.
 */
#include "veskar/hdf5_places.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace qv::veskar {

namespace {

constexpr uint64_t kUndefined = UINT64_MAX;
constexpr std::size_t kTreeHeader = 24; // signature, type, level, entries, two siblings
constexpr int kMostLevels = 32;
constexpr std::size_t kMostHeaderBlocks = 1024;
constexpr uint64_t kProgressEvery = 4096;

// Reads n bytes, at most 8, as a little-endian number, starting from the last and highest byte: 10
// 02 in hex gives 0x0210, or 528.
uint64_t le(const unsigned char* p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Clips the range to the file: start 90 with 50 bytes in a file of 100 gives 90 to 100. Taking the
// minimum before adding keeps a huge length from overflowing.
void addRange(std::vector<ByteRange>& to, uint64_t start, uint64_t bytes, uint64_t fileBytes)
{
    if (start >= fileBytes || bytes == 0)
        return;
    to.push_back({ start, start + std::min(bytes, fileBytes - start) });
}

} // namespace

// Works in place: out never passes the range being read. Ranges that touch are joined too, so
// 0-10, 10-20 and 30-40 become 0-20 and 30-40.
void mergeRanges(std::vector<ByteRange>& ranges)
{
    std::sort(ranges.begin(), ranges.end(),
        [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    std::size_t out = 0;
    for (const ByteRange& r : ranges) {
        if (out > 0 && r.start <= ranges[out - 1].end)
            ranges[out - 1].end = std::max(ranges[out - 1].end, r.end);
        else
            ranges[out++] = r;
    }
    ranges.resize(out);
}

// The binary search relies on ends that rise along with starts, as mergeRanges leaves them. Ends
// are exclusive: 20 to 30 doesn't overlap 0-20 or 30-40.
bool overlapsAny(const std::vector<ByteRange>& merged, uint64_t start, uint64_t end)
{
    // The first range that ends after start is the only one that can overlap.
    const auto it = std::upper_bound(merged.begin(), merged.end(), start,
        [](uint64_t at, const ByteRange& r) { return at < r.end; });
    return it != merged.end() && it->start < end;
}

Hdf5Places::Hdf5Places(int fd, uint64_t fileBytes, uint64_t base)
    : fd_(fd)
    , fileBytes_(fileBytes)
    , base_(base)
{
    unsigned char sb[96] = {};
    if (!bytesAt(base, sb, sizeof sb))
        return;
    const unsigned version = sb[8];
    // Only superblock versions 0 and 1 with 8-byte offsets and lengths are handled; otherwise
    // known_ isn't set here and object returns an empty result.
    if ((version != 0 && version != 1) || sb[13] != 8 || sb[14] != 8)
        return;
    groupLeafK_ = static_cast<unsigned>(le(sb + 16, 2));
    groupInternalK_ = static_cast<unsigned>(le(sb + 18, 2));
    // Version 1 has 4 more bytes before the addresses, so the root header's address is read at 24
    // + 40 = 64 or 28 + 40 = 68.
    const std::size_t addresses = version == 0 ? 24 : 28;
    if (version == 1)
        chunkK_ = static_cast<unsigned>(le(sb + 24, 2));
    if (groupLeafK_ == 0 || groupInternalK_ == 0 || chunkK_ == 0)
        return;
    // Four addresses, then the root group's symbol table entry (40 bytes).
    const std::size_t superblockBytes = addresses + 32 + 40;
    fileMetadata_.push_back({ base, base + superblockBytes });
    // Must come before readRootGroup, which calls object, and that returns nothing while known_ is
    // false.
    known_ = true;
    readRootGroup(le(sb + addresses + 32 + 8, 8));
}

// Succeeds only with all n bytes; on failure the buffer may be partly filled. pread may return
// less than asked, hence the loop.
bool Hdf5Places::bytesAt(uint64_t at, void* to, std::size_t n) const
{
    if (at > fileBytes_ || n > fileBytes_ - at)
        return false;
    auto* p = static_cast<unsigned char*>(to);
    while (n > 0) {
        const ssize_t got = pread(fd_, p, n, static_cast<off_t>(at));
        if (got <= 0)
            return false;
        p += got;
        at += static_cast<uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// Turns an address stored in the file, which counts from base_, into a file position. With base_
// 512 in a file of 1000 bytes, 400 gives 912 and 600 is refused. On failure at is unchanged.
bool Hdf5Places::absolute(uint64_t address, uint64_t& at) const
{
    if (address == kUndefined || address >= fileBytes_ || base_ > fileBytes_ - address)
        return false;
    at = address + base_;
    return true;
}

// Walks a version 1 object header and its continuation blocks. The early returns leave read unset
// but keep the ranges found so far, so a caller that needs the whole header must test read.
ObjectPlaces Hdf5Places::object(uint64_t address) const
{
    ObjectPlaces out;
    uint64_t at = 0;
    unsigned char prefix[16];
    if (!known_ || !absolute(address, at) || !bytesAt(at, prefix, sizeof prefix) || prefix[0] != 1)
        return out;
    const uint64_t messages = le(prefix + 2, 2);
    std::vector<ByteRange> blocks = { { at + 16, at + 16 + le(prefix + 8, 4) } };
    // A block's bytes count as the header's as far as its messages fill it: sizes that
    // disagree with the messages make the header damaged, and claim no bytes beyond them.
    addRange(out.metadata, at, 16, fileBytes_);
    uint64_t seen = 0;
    std::vector<unsigned char> block;
    for (std::size_t b = 0; b < blocks.size() && seen < messages; ++b) {
        // A copy, because the push_back below may move the vector's storage.
        const ByteRange r = blocks[b];
        // An end below its start shows that a length overflowed; the limit of 16 MiB is checked
        // before memory is taken.
        if (r.end < r.start || r.end - r.start > (uint64_t(1) << 24))
            return out;
        block.resize(static_cast<std::size_t>(r.end - r.start));
        if (!bytesAt(r.start, block.data(), block.size()))
            return out;
        std::size_t p = 0;
        while (p + 8 <= block.size() && seen < messages) {
            const auto type = static_cast<uint16_t>(le(&block[p], 2));
            const std::size_t size = le(&block[p + 2], 2);
            const std::size_t data = p + 8;
            if (size > block.size() - data)
                return out;
            ++seen;
            const unsigned char* m = &block[data];
            if (type == 0x10 && size >= 16) {
                uint64_t next = 0;
                const uint64_t length = le(m + 8, 8);
                if (!absolute(le(m, 8), next) || blocks.size() >= kMostHeaderBlocks)
                    return out;
                for (const ByteRange& old : blocks)
                    if (old.start == next)
                        return out; // a block met twice
                blocks.push_back({ next, next + length });
            } else if (type == 0x08 && size >= 2 && m[0] == 3) {
                ++out.layouts;
                out.layoutClass = m[1];
                // Contiguous data: dataAddress becomes a file position here, while the chunked
                // branch stores the raw address, to which walkChunks applies base_ itself.
                if (m[1] == 1 && size >= 18) {
                    uint64_t start = 0;
                    if (absolute(le(m + 2, 8), start))
                        out.dataAddress = start;
                    out.dataBytes = le(m + 10, 8);
                } else if (m[1] == 2 && size >= 11) {
                    // One more than the dataset's own dimensions, the last entry being the element
                    // size: a 2-D dataset has 3, and needs 11 + 12 = 23 bytes.
                    const unsigned dims = m[2];
                    if (dims < 2 || size < 11 + 4 * std::size_t(dims))
                        return out;
                    out.dataAddress = le(m + 3, 8);
                    out.chunk.clear();
                    for (unsigned d = 0; d < dims; ++d)
                        out.chunk.push_back(static_cast<uint32_t>(le(m + 11 + 4 * d, 4)));
                }
            } else if (type == 0x08) {
                ++out.layouts;
                out.layoutClass = -1; // a layout of an older version: left to HDF5
            }
            p = data + size;
        }
        addRange(out.metadata, r.start, p, fileBytes_);
        if (p != block.size())
            out.consistent = false;
    }
    if (seen != messages)
        out.consistent = false;
    out.read = true;
    return out;
}

void Hdf5Places::readRootGroup(uint64_t rootHeader)
{
    const ObjectPlaces root = object(rootHeader);
    fileMetadata_.insert(fileMetadata_.end(), root.metadata.begin(), root.metadata.end());
    // The symbol table message: the group's B-tree and local heap.
    uint64_t at = 0;
    unsigned char prefix[16];
    if (!absolute(rootHeader, at) || !bytesAt(at, prefix, sizeof prefix))
        return;
    // Only the first block, and at most 64 KiB of it, is searched for the symbol table message.
    std::vector<unsigned char> block(static_cast<std::size_t>(std::min<uint64_t>(le(prefix + 8, 4), 1 << 16)));
    if (!bytesAt(at + 16, block.data(), block.size()))
        return;
    for (std::size_t p = 0; p + 8 <= block.size();) {
        const auto type = le(&block[p], 2);
        const std::size_t size = le(&block[p + 2], 2);
        if (size > block.size() - p - 8)
            return;
        if (type == 0x11 && size >= 16) {
            const uint64_t tree = le(&block[p + 8], 8);
            const uint64_t heap = le(&block[p + 16], 8);
            uint64_t h = 0;
            unsigned char heapHead[32];
            if (absolute(heap, h) && bytesAt(h, heapHead, sizeof heapHead)
                && std::memcmp(heapHead, "HEAP", 4) == 0) {
                addRange(fileMetadata_, h, 32, fileBytes_);
                uint64_t names = 0;
                if (absolute(le(heapHead + 24, 8), names))
                    addRange(fileMetadata_, names, le(heapHead + 8, 8), fileBytes_);
            }
            std::vector<uint64_t> seen;
            groupNode(tree, 0, seen);
            return;
        }
        p += 8 + size;
    }
}

// Adds the group's tree nodes and symbol nodes by recursion. seen holds the positions visited, so
// a tree that loops back stops there.
void Hdf5Places::groupNode(uint64_t address, int depth, std::vector<uint64_t>& seen)
{
    uint64_t at = 0;
    unsigned char head[kTreeHeader];
    if (depth > kMostLevels || !absolute(address, at) || !bytesAt(at, head, sizeof head)
        || std::find(seen.begin(), seen.end(), at) != seen.end())
        return;
    seen.push_back(at);
    if (std::memcmp(head, "SNOD", 4) == 0) {
        // Nodes count at full size however few entries are in use: with groupLeafK_ 4, 8 + 8 * 40
        // = 328 bytes.
        addRange(fileMetadata_, at, 8 + 2 * uint64_t(groupLeafK_) * 40, fileBytes_);
        return;
    }
    if (std::memcmp(head, "TREE", 4) != 0 || head[4] != 0)
        return;
    const uint64_t entries = le(head + 6, 2);
    addRange(fileMetadata_, at,
        kTreeHeader + (2 * uint64_t(groupInternalK_) + 1) * 8 + 2 * uint64_t(groupInternalK_) * 8,
        fileBytes_);
    if (entries > 2 * uint64_t(groupInternalK_))
        return;
    // Keys and child addresses alternate, 8 bytes each, with one more key at the end; child 1 is
    // thus at 8 + 16 = 24.
    std::vector<unsigned char> body(static_cast<std::size_t>(entries * 16 + 8));
    if (!bytesAt(at + kTreeHeader, body.data(), body.size()))
        return;
    for (uint64_t c = 0; c < entries; ++c)
        groupNode(le(&body[static_cast<std::size_t>(8 + 16 * c)], 8), depth + 1, seen);
}

// Walks the chunk B-tree depth first with its own stack; an empty string means success. chunks is
// replaced while nodes is added to, and both may be partly filled on an error. An undefined root
// address is an error too, not an empty list.
std::string Hdf5Places::walkChunks(uint64_t address, const std::vector<uint32_t>& chunk,
    std::vector<StoredChunk>& chunks, std::vector<ByteRange>& nodes,
    const std::function<void(uint64_t)>& progress) const
{
    chunks.clear();
    const std::size_t dims = chunk.size();
    if (dims < 2 || std::find(chunk.begin(), chunk.end(), 0u) != chunk.end())
        return "its chunk sizes are damaged";
    const std::size_t keyBytes = 8 + 8 * dims;
    const std::size_t entryBytes = keyBytes + 8;
    const uint64_t most = 2 * uint64_t(chunkK_);
    // With 3 dimensions and chunkK_ 32, a key takes 32 bytes and a node 24 + 65 * 32 + 64 * 8 =
    // 2616.
    const uint64_t nodeBytes = kTreeHeader + (most + 1) * keyBytes + most * 8;
    // A key by chunk index (offsets over chunk sizes), as the look-up compares them.
    using Key = std::vector<uint64_t>;
    // Offsets 200, 0, 0 with chunk sizes 100, 50, 8 give 2, 0, 0; zero sizes were refused above.
    auto scaled = [&](const unsigned char* key) {
        Key k(dims);
        for (std::size_t d = 0; d < dims; ++d)
            k[d] = le(key + 8 + 8 * d, 8) / chunk[d];
        return k;
    };
    struct Pending {
        uint64_t address;
        int level; // expected; -1 for the root
        Key low, high; // the parent's keys around it (none for the root)
    };
    std::vector<Pending> stack { { address, -1, {}, {} } };
    // Each child lies one level below its parent, so no node leads back to itself; a node
    // reached twice makes more visits than the file holds nodes.
    const uint64_t mostVisits = fileBytes_ / nodeBytes + 1;
    uint64_t visits = 0;
    std::vector<unsigned char> node;
    uint64_t lastProgress = 0;
    while (!stack.empty()) {
        Pending p = std::move(stack.back());
        stack.pop_back();
        uint64_t at = 0;
        unsigned char head[kTreeHeader];
        if (!absolute(p.address, at) || !bytesAt(at, head, sizeof head)
            || std::memcmp(head, "TREE", 4) != 0 || head[4] != 1)
            return "its chunk index can not be read";
        if (++visits > mostVisits)
            return "its chunk index holds a node twice";
        const int level = head[5];
        const uint64_t entries = le(head + 6, 2);
        // A node without entries is accepted only as the root, where it means that no chunk is
        // stored.
        if ((p.level >= 0 && level != p.level) || level > kMostLevels || entries > most
            || (entries == 0 && p.level >= 0))
            return "its chunk index is damaged";
        addRange(nodes, at, nodeBytes, fileBytes_);
        node.resize(static_cast<std::size_t>(entries * entryBytes + keyBytes));
        if (!bytesAt(at + kTreeHeader, node.data(), node.size()))
            return "its chunk index can not be read";
        // Keys in order, within the parent's: the look-up then finds every child where it lies.
        std::vector<Key> keys;
        for (uint64_t k = 0; k <= entries; ++k)
            keys.push_back(scaled(&node[static_cast<std::size_t>(k * entryBytes)]));
        for (uint64_t k = 0; k < entries; ++k)
            if (!(keys[k] < keys[k + 1]))
                return "its chunk index is out of order";
        if (p.level >= 0 && entries > 0 && (keys.front() < p.low || p.high < keys.back()))
            return "its chunk index is out of order";
        // Children are pushed last first, so the lowest is popped first; within one leaf the
        // chunks are therefore listed from last to first.
        for (uint64_t k = entries; k-- > 0;) {
            const unsigned char* e = &node[static_cast<std::size_t>(k * entryBytes)];
            const uint64_t child = le(e + keyBytes, 8);
            if (level > 0) {
                stack.push_back({ child, level - 1, keys[k], keys[k + 1] });
                continue;
            }
            StoredChunk c;
            c.bytes = le(e, 4);
            c.skippedFilters = static_cast<uint32_t>(le(e + 4, 4));
            c.offset.resize(dims);
            for (std::size_t d = 0; d < dims; ++d)
                c.offset[d] = le(e + 8 + 8 * d, 8);
            // A chunk with an unusable address stays in the list, marked by kUndefined.
            if (!absolute(child, c.start))
                c.start = kUndefined;
            chunks.push_back(std::move(c));
        }
        // Checked once per node, so reports come at least 4096 chunks apart, and those after the
        // last report are not announced.
        if (progress && chunks.size() - lastProgress >= kProgressEvery) {
            lastProgress = chunks.size();
            progress(lastProgress);
        }
    }
    return {};
}

} // namespace qv::veskar
