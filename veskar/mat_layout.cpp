#include "veskar/mat_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace qv::veskar {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

uint32_t swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}

bool readAt(std::FILE* f, uint64_t offset, void* out, std::size_t n)
{
    if (offset > static_cast<uint64_t>(INT64_MAX)
        || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(out, 1, n, f) == n;
}

// Level 5 data elements: an 8-byte tag (type, byte count) or a small element (byte count in
// the upper half of the first word, up to 4 bytes of data in the second).
struct Tag {
    uint32_t type = 0;
    uint64_t bytes = 0; // of data
    uint64_t data = 0; // offset of the data
    uint64_t end = 0; // offset after the element, padding included
};

constexpr uint32_t kMiInt8 = 1;
constexpr uint32_t kMiInt32 = 5;
constexpr uint32_t kMiUInt32 = 6;
constexpr uint32_t kMiMatrix = 14;
constexpr uint32_t kMiCompressed = 15;
// Nesting of cells and structures that the walk follows before it gives up.
constexpr int kMaxDepth = 64;

class Level5Walk {
public:
    Level5Walk(std::FILE* f, uint64_t size, bool swap)
        : f_(f)
        , size_(size)
        , swap_(swap)
    {
    }

    bool complete()
    {
        uint64_t offset = 128;
        while (offset < size_) {
            Tag tag;
            if (!readTag(offset, size_, tag))
                return false;
            // Compressed elements are checked by their inflater; plain matrices here.
            if (tag.type == kMiMatrix && !matrix(tag, 0))
                return false;
            offset = tag.type == kMiCompressed ? tag.data + tag.bytes : tag.end;
        }
        return offset == size_;
    }

private:
    uint32_t word(const unsigned char* p) const
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return swap_ ? swap32(v) : v;
    }

    // Reads the tag at offset; the element must end by limit.
    bool readTag(uint64_t offset, uint64_t limit, Tag& tag) const
    {
        unsigned char raw[8];
        if (offset > limit || limit - offset < 8 || !readAt(f_, offset, raw, 8))
            return false;
        const uint32_t first = word(raw);
        if ((first >> 16) != 0) {
            tag.type = first & 0xffffu;
            tag.bytes = first >> 16;
            tag.data = offset + 4;
            tag.end = offset + 8;
            return tag.bytes <= 4;
        }
        tag.type = first;
        tag.bytes = word(raw + 4);
        tag.data = offset + 8;
        if (tag.bytes > limit - tag.data)
            return false;
        const uint64_t padded = tag.type == kMiCompressed ? tag.bytes : (tag.bytes + 7) / 8 * 8;
        // The last element of a file or matrix may leave out its padding.
        tag.end = std::min(tag.data + padded, limit);
        return true;
    }

    bool readWords(const Tag& tag, uint32_t* out, std::size_t n) const
    {
        unsigned char raw[8];
        if (n > 2 || tag.bytes < 4 * n || !readAt(f_, tag.data, raw, 4 * n))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = word(raw + 4 * i);
        return true;
    }

    // A plain miMATRIX element: its sub-elements lie inside it, and a cell or structure holds
    // no more entries than its bytes can carry.
    bool matrix(const Tag& element, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        const uint64_t limit = element.data + element.bytes;
        if (element.bytes == 0)
            return true; // an empty entry of a cell or structure
        Tag flags, dims, name;
        uint32_t flagWords[2];
        if (!readTag(element.data, limit, flags) || flags.type != kMiUInt32
            || !readWords(flags, flagWords, 2))
            return false;
        const uint32_t matClass = flagWords[0] & 0xffu;
        if (!readTag(flags.end, limit, dims) || dims.type != kMiInt32 || dims.bytes % 4 != 0)
            return false;
        uint64_t entries = 1;
        for (uint64_t i = 0; i < dims.bytes / 4; ++i) {
            unsigned char raw[4];
            if (!readAt(f_, dims.data + 4 * i, raw, 4)
                || __builtin_mul_overflow(entries, static_cast<uint64_t>(word(raw)), &entries))
                return false;
        }
        if (!readTag(dims.end, limit, name) || name.type != kMiInt8)
            return false;
        uint64_t offset = name.end;

        constexpr uint32_t kCell = 1, kStruct = 2, kObject = 3;
        if (matClass == kStruct || matClass == kObject) {
            Tag className, nameLength, fieldNames;
            if (matClass == kObject) {
                if (!readTag(offset, limit, className))
                    return false;
                offset = className.end;
            }
            uint32_t length = 0;
            if (!readTag(offset, limit, nameLength) || !readWords(nameLength, &length, 1)
                || !readTag(nameLength.end, limit, fieldNames))
                return false;
            const uint64_t fields = length == 0 ? 0 : fieldNames.bytes / length;
            if (__builtin_mul_overflow(entries, fields, &entries))
                return false;
            offset = fieldNames.end;
        } else if (matClass != kCell) {
            // Numeric, character, logical and sparse data: every part must fit.
            while (offset < limit) {
                Tag part;
                if (!readTag(offset, limit, part))
                    return false;
                offset = part.end;
            }
            return true;
        }
        // Cells and structures: one miMATRIX per entry, each at least a tag.
        if (entries > (limit - offset) / 8)
            return false;
        for (uint64_t i = 0; i < entries; ++i) {
            Tag entry;
            if (!readTag(offset, limit, entry) || entry.type != kMiMatrix
                || !matrix(entry, depth + 1))
                return false;
            offset = entry.end;
        }
        return true;
    }

    std::FILE* f_;
    uint64_t size_;
    bool swap_;
};

// Bytes of one element of a level 4 matrix by its precision digit.
int level4ElementBytes(uint32_t precision)
{
    static const int bytes[] = { 8, 4, 4, 2, 2, 1 };
    return precision < 6 ? bytes[precision] : 0;
}

MatLayout level4Layout(std::FILE* f, uint64_t size)
{
    uint64_t offset = 0;
    if (size == 0)
        return MatLayout::NotMat;
    while (offset < size) {
        // The first matrix must be sound for the file to count as a level 4 file at all.
        const MatLayout broken = offset == 0 ? MatLayout::NotMat : MatLayout::Incomplete;
        uint32_t head[5];
        if (size - offset < sizeof head || !readAt(f, offset, head, sizeof head))
            return broken;
        // The type word's thousands digit tells the byte order: 0 little-, 1 big-endian.
        if (head[0] > 9999) {
            for (auto& v : head)
                v = swap32(v);
            if (head[0] / 1000 != 1)
                return broken;
        } else if (head[0] / 1000 != 0) {
            return broken;
        }
        const int elementBytes = level4ElementBytes((head[0] / 10) % 10);
        if (elementBytes == 0 || head[0] % 10 > 2 || (head[0] / 100) % 10 != 0)
            return broken;
        uint64_t data = 0;
        if (__builtin_mul_overflow(static_cast<uint64_t>(head[1]), head[2], &data)
            || __builtin_mul_overflow(
                data, static_cast<uint64_t>(elementBytes) * (head[3] ? 2 : 1), &data))
            return broken;
        const uint64_t rest = size - offset - sizeof head;
        if (head[4] > rest || data > rest - head[4])
            return broken;
        offset += sizeof head + head[4] + data;
    }
    return offset == size ? MatLayout::Complete : MatLayout::Incomplete;
}

} // namespace

MatLayout checkMatLayout(const char* path)
{
    File f(std::fopen(path, "rb"));
    struct stat st { };
    if (!f || fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return MatLayout::NotMat;
    const auto size = static_cast<uint64_t>(st.st_size);

    // Level 5 and 7.3: a 128-byte header with the version word at 124 and the byte-order
    // mark "IM" (or "MI" when swapped) at 126.
    unsigned char header[128];
    if (size >= sizeof header && readAt(f.get(), 0, header, sizeof header)) {
        const bool little = header[126] == 'I' && header[127] == 'M';
        const bool big = header[126] == 'M' && header[127] == 'I';
        if (little || big) {
            const unsigned version
                = little ? header[124] | (header[125] << 8) : header[125] | (header[124] << 8);
            if (version == 0x0200)
                return MatLayout::Complete;
            if (version == 0x0100)
                return Level5Walk(f.get(), size, big).complete() ? MatLayout::Complete
                                                                 : MatLayout::Incomplete;
        }
    }
    return level4Layout(f.get(), size);
}

} // namespace qv::veskar
