/*
 * Follows an HDF5 file's addresses from the superblock through groups, object headers and chunk
 * indexes, and lists the byte range of each part it meets. The walk remembers the offsets it has
 * entered, so links that meet or loop end there, and a branch that breaks off leaves the regions
 * already found. Each damaging function walks the file anew, looks its message up in that list and
 * overwrites bytes in place, so the file keeps its length.
 */
#include "tests/support/hdf5_regions.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace qv::test {

namespace {

constexpr std::size_t kBase = 512; // the MAT header is HDF5's user block
constexpr uint64_t kUndefined = UINT64_MAX;

class Walker {
public:
    explicit Walker(const std::vector<char>& f)
        : f_(f)
    {
    }

    std::vector<Hdf5Region> walk()
    {
        static const unsigned char kSignature[8] = { 0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n' };
        // The size comes first: it keeps the superblock reads inside the file, and absolute()
        // relies on it when it subtracts kBase. The offsets below assume version 0 and 8-byte
        // addresses and lengths.
        if (f_.size() < kBase + 96 || std::memcmp(f_.data() + kBase, kSignature, 8) != 0
            || byte(kBase + 8) != 0 || byte(kBase + 13) != 8 || byte(kBase + 14) != 8)
            return {};
        add("", "superblock", kBase, 96, 0);
        // The root group's symbol table entry: its object header at 8.
        objectHeader("", get(kBase + 56 + 8, 8), true);
        return std::move(out_);
    }

private:
    unsigned byte(std::size_t at) const { return static_cast<unsigned char>(f_[at]); }
    // Subtracts rather than adds, so a huge n read from the file cannot wrap around and pass.
    bool has(std::size_t at, std::size_t n) const { return at <= f_.size() && n <= f_.size() - at; }
    // Little-endian: bytes 34 12 give 0x1234. A read past the end gives kUndefined, which
    // absolute() refuses.
    uint64_t get(std::size_t at, int n) const
    {
        uint64_t v = 0;
        if (!has(at, static_cast<std::size_t>(n)))
            return kUndefined;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | byte(at + static_cast<std::size_t>(i));
        return v;
    }
    // An address as a file offset, or nothing past the file.
    bool absolute(uint64_t address, std::size_t& at) const
    {
        // Addresses count from the superblock: 96 lies at offset 608. The very end of the file
        // still passes, so has() must be asked before reading there.
        if (address == kUndefined || address > f_.size() - kBase)
            return false;
        at = static_cast<std::size_t>(address) + kBase;
        return true;
    }
    void add(
        const std::string& object, const char* kind, std::size_t at, std::size_t n, uint16_t type)
    {
        out_.push_back({ object, kind, at, n, type, {} });
    }

    static const char* messageKind(uint16_t type)
    {
        switch (type) {
        case 0x01:
            return "dataspace";
        case 0x03:
            return "datatype";
        case 0x05:
            return "fill value";
        case 0x08:
            return "layout";
        case 0x0b:
            return "filter pipeline";
        case 0x0c:
            return "attribute";
        case 0x10:
            return "continuation";
        case 0x11:
            return "symbol table";
        case 0x12:
            return "modification time";
        default:
            return nullptr;
        }
    }

    void objectHeader(const std::string& object, uint64_t address, bool group)
    {
        std::size_t at = 0;
        // An object linked twice is listed under its first path only. byte(at) is read only once
        // has() has found 16 bytes there.
        if (!absolute(address, at) || !visited_.insert(at).second || !has(at, 16) || byte(at) != 1)
            return;
        add(object, "object header", at, 16, 0);
        const std::size_t messages = get(at + 2, 2);
        // Pairs of offset and length. Continuations are appended while the loop runs, hence its
        // index and the copied values.
        std::vector<std::pair<std::size_t, std::size_t>> blocks = { { at + 16, get(at + 8, 4) } };
        std::size_t seen = 0;
        uint64_t rank = 0, chunkTree = kUndefined;
        for (std::size_t b = 0; b < blocks.size() && seen < messages; ++b) {
            std::size_t p = blocks[b].first;
            const std::size_t end = p + blocks[b].second;
            while (p + 8 <= end && has(p, 8) && seen < messages) {
                const auto type = static_cast<uint16_t>(get(p, 2));
                const std::size_t size = get(p + 2, 2);
                const std::size_t data = p + 8;
                // A message running past the file ends the whole header, its chunk tree included.
                if (!has(data, size))
                    return;
                ++seen;
                std::string kind
                    = messageKind(type) ? messageKind(type) : "message " + std::to_string(type);
                // Type 0 is filler: it counts towards the header's number of messages but gets no
                // region.
                if (type != 0) {
                    Hdf5Region r { object, kind, data, size, type, {} };
                    // Attribute version 1: the name's size (with its NUL) at 2, the name at 8.
                    if (type == 0x0c && byte(data) == 1 && size > 8) {
                        // Cut to the message, so a damaged size cannot carry the name into the
                        // next one.
                        const std::size_t n = std::min<std::size_t>(get(data + 2, 2), size - 8);
                        r.name.assign(f_.data() + data + 8, strnlen(f_.data() + data + 8, n));
                    }
                    out_.push_back(std::move(r));
                }
                if (type == 0x10) {
                    std::size_t next = 0;
                    if (absolute(get(data, 8), next) && visited_.insert(next).second)
                        blocks.push_back({ next, get(data + 8, 8) });
                } else if (type == 0x11 && group) {
                    // Without group, the symbol table message is listed but not followed.
                    groupTree(object, get(data, 8), get(data + 8, 8));
                } else if (type == 0x01) {
                    rank = byte(data + 1);
                } else if (type == 0x08 && byte(data) == 3) {
                    const unsigned layout = byte(data + 1);
                    std::size_t raw = 0;
                    if (layout == 2)
                        chunkTree = get(data + 3, 8);
                    else if (layout == 1 && absolute(get(data + 2, 8), raw)
                        && has(raw, get(data + 10, 8)))
                        add(object, "raw data", raw, get(data + 10, 8), 0);
                }
                p = data + size;
            }
        }
        // Left until here because the key length needs the rank, and the dataspace may come after
        // the layout. A key has one offset more than the rank, for the element size: 2 dimensions
        // give 3.
        if (chunkTree != kUndefined)
            chunkNode(object, chunkTree, rank + 1);
    }

    // The group B-tree and its symbol nodes, whose entries name the group's objects through
    // the local heap.
    void groupTree(const std::string& group, uint64_t tree, uint64_t heap)
    {
        std::size_t h = 0;
        if (!absolute(heap, h) || !has(h, 32) || std::memcmp(f_.data() + h, "HEAP", 4) != 0)
            return;
        // The header and the name segment share a kind; findRegion() returns the header, which is
        // added first.
        add(group, "local heap", h, 32, 0);
        std::size_t names = 0;
        const uint64_t namesBytes = get(h + 8, 8);
        if (!absolute(get(h + 24, 8), names) || !has(names, namesBytes))
            return;
        add(group, "local heap", names, namesBytes, 0);
        groupNode(group, tree, names, namesBytes);
    }

    // Takes tree nodes and symbol nodes alike and tells them apart by signature, so the tree's
    // level is not needed: the recursion ends at symbol nodes.
    void groupNode(
        const std::string& group, uint64_t address, std::size_t names, uint64_t namesBytes)
    {
        std::size_t at = 0;
        if (!absolute(address, at) || !visited_.insert(at).second || !has(at, 24))
            return;
        if (std::memcmp(f_.data() + at, "SNOD", 4) == 0) {
            const std::size_t symbols = get(at + 6, 2);
            add(group, "symbol node", at, 8 + 40 * symbols, 0);
            for (std::size_t s = 0; s < symbols; ++s) {
                const std::size_t entry = at + 8 + 40 * s;
                const uint64_t nameAt = get(entry, 8);
                // Also skips entries beyond the file's end, whose name offset reads as kUndefined.
                if (nameAt >= namesBytes)
                    continue;
                const char* name = f_.data() + names + nameAt;
                const std::string child(name, strnlen(name, namesBytes - nameAt));
                const std::string path = group.empty() ? child : group + "/" + child;
                const uint32_t cache = static_cast<uint32_t>(get(entry + 16, 4));
                // Cache type 1 marks a child that is itself a group; #refs# is followed whatever
                // its cache type.
                objectHeader(path, get(entry + 8, 8), cache == 1 || child == "#refs#");
            }
            return;
        }
        if (std::memcmp(f_.data() + at, "TREE", 4) != 0 || byte(at + 4) != 0)
            return;
        const std::size_t used = get(at + 6, 2);
        // Keys and children alternate and a last key closes the node: 2 children give 24 + 32 + 8
        // = 64 bytes. Child 0 lies behind key 0, at 32.
        add(group, "group b-tree", at, 24 + used * 16 + 8, 0);
        for (std::size_t c = 0; c < used; ++c)
            groupNode(group, get(at + 24 + 8 + 16 * c, 8), names, namesBytes);
    }

    // A chunk B-tree node: keys of chunk size, filter mask and offsets, children the chunks.
    void chunkNode(const std::string& object, uint64_t address, uint64_t dims)
    {
        std::size_t at = 0;
        if (!absolute(address, at) || !visited_.insert(at).second || !has(at, 24)
            || std::memcmp(f_.data() + at, "TREE", 4) != 0 || byte(at + 4) != 1)
            return;
        const unsigned level = byte(at + 5);
        const std::size_t used = get(at + 6, 2);
        // Chunk size and filter mask take 4 bytes each, then 8 per offset: dims 3 gives a key of
        // 32 bytes, so a node of 2 chunks takes 24 + 2 * 40 + 32 = 136.
        const std::size_t key = 8 + 8 * dims;
        add(object, "chunk b-tree", at, 24 + used * (key + 8) + key, 0);
        for (std::size_t c = 0; c < used; ++c) {
            const std::size_t k = at + 24 + c * (key + 8);
            const uint64_t child = get(k + key, 8);
            if (level > 0) {
                chunkNode(object, child, dims);
            } else {
                // Listed even when the address leads nowhere; the raw data must lie wholly inside
                // the file.
                add(object, "chunk address", k + key, 8, 0);
                std::size_t raw = 0;
                const uint64_t bytes = get(k, 4);
                if (absolute(child, raw) && has(raw, bytes))
                    add(object, "raw data", raw, bytes, 0);
            }
        }
    }

    const std::vector<char>& f_;
    std::vector<Hdf5Region> out_;
    std::set<std::size_t> visited_;
};

} // namespace

std::vector<Hdf5Region> hdf5Regions(const std::vector<char>& file)
{
    return Walker(file).walk();
}

namespace {

// Little-endian, the reverse of get(). The bytes must already exist in the file.
void put(std::vector<char>& file, std::size_t at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

} // namespace

bool setElementSize(std::vector<char>& file, const std::string& object, uint32_t bytes)
{
    // Class and version, three bytes of class bits, then the size.
    const std::vector<Hdf5Region> regions = hdf5Regions(file);
    const Hdf5Region* r = findRegion(regions, object, "datatype");
    if (!r || r->size < 8)
        return false;
    put(file, r->offset + 4, bytes, 4);
    return true;
}

bool setChunkSize(std::vector<char>& file, const std::string& object, int dim, uint32_t size)
{
    // Version 3, class 2 (chunked), dimensionality, the chunk index's address, then the sizes.
    const std::vector<Hdf5Region> regions = hdf5Regions(file);
    const Hdf5Region* r = findRegion(regions, object, "layout");
    // The stored dimensionality counts the element size as a last entry: 2 dimensions store 3, so
    // dim 2 is refused and the element size stays untouched.
    if (!r || r->size < 12 || file[r->offset] != 3 || file[r->offset + 1] != 2
        || dim + 1 >= static_cast<unsigned char>(file[r->offset + 2]))
        return false;
    put(file, r->offset + 11 + 4 * static_cast<std::size_t>(dim), size, 4);
    return true;
}

bool setDatasetSize(std::vector<char>& file, const std::string& object, int dim, uint64_t size)
{
    // Version 1: version, dimensionality, flags, five reserved bytes, the sizes, then the
    // largest sizes when flag 1 is set.
    const std::vector<Hdf5Region> regions = hdf5Regions(file);
    const Hdf5Region* r = findRegion(regions, object, "dataspace");
    if (!r || r->size < 8 || file[r->offset] != 1)
        return false;
    const auto rank = static_cast<std::size_t>(static_cast<unsigned char>(file[r->offset + 1]));
    // A negative dim becomes a huge value here and is refused too.
    if (static_cast<std::size_t>(dim) >= rank)
        return false;
    // With rank 2, dim 1 has its size at 16 and its largest size at 32.
    put(file, r->offset + 8 + 8 * static_cast<std::size_t>(dim), size, 8);
    if (file[r->offset + 2] & 1)
        put(file, r->offset + 8 + 8 * rank + 8 * static_cast<std::size_t>(dim), size, 8);
    return true;
}

bool unendAttributeName(std::vector<char>& file, const std::string& object, const std::string& name)
{
    // Version 1: the name's size with its NUL at 2, the name at 8.
    const std::vector<Hdf5Region> regions = hdf5Regions(file);
    const Hdf5Region* r = findRegion(regions, object, "attribute", name);
    if (!r)
        return false;
    // This is the NUL: behind a 5-character name it lies at 13.
    file[r->offset + 8 + name.size()] = 'X';
    return true;
}

// The pointer is into regions, so the list must outlive it and stay unchanged.
const Hdf5Region* findRegion(const std::vector<Hdf5Region>& regions, const std::string& object,
    const std::string& kind, const std::string& name)
{
    for (const Hdf5Region& r : regions)
        if (r.object == object && r.kind == kind && (name.empty() || r.name == name))
            return &r;
    return nullptr;
}

} // namespace qv::test
