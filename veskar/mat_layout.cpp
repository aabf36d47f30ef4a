#include "veskar/mat_layout.h"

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
    if (offset > static_cast<uint64_t>(INT64_MAX) ||
        fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(out, 1, n, f) == n;
}

bool level5Complete(std::FILE* f, uint64_t size)
{
    char endian[2];
    if (size < 128 || !readAt(f, 126, endian, 2))
        return false;
    bool swap = false;
    if (endian[0] == 'I' && endian[1] == 'M')
        swap = false;
    else if (endian[0] == 'M' && endian[1] == 'I')
        swap = true;
    else
        return false;
    constexpr uint32_t kCompressed = 15;
    uint64_t offset = 128;
    while (offset < size) {
        uint32_t tag[2];
        if (size - offset < 8 || !readAt(f, offset, tag, sizeof tag))
            return false;
        uint32_t type = swap ? swap32(tag[0]) : tag[0];
        uint64_t bytes = swap ? swap32(tag[1]) : tag[1];
        if ((type >> 16) != 0) {
            // small element: size and type share the first word, data the second
            bytes = 0;
            type &= 0xffffu;
        }
        if (type != kCompressed)
            bytes = (bytes + 7) / 8 * 8;
        if (bytes > size - offset - 8)
            return false;
        offset += 8 + bytes;
    }
    return offset == size;
}

// Bytes of one element of a level 4 matrix by its precision digit.
int level4ElementBytes(uint32_t precision)
{
    static const int bytes[] = {8, 4, 4, 2, 2, 1};
    return precision < 6 ? bytes[precision] : 0;
}

bool level4Complete(std::FILE* f, uint64_t size)
{
    uint64_t offset = 0;
    while (offset < size) {
        uint32_t head[5];
        if (size - offset < sizeof head || !readAt(f, offset, head, sizeof head))
            return false;
        // The type word's thousands digit tells the byte order: 0 little-, 1 big-endian.
        if (head[0] > 9999) {
            for (auto& v : head)
                v = swap32(v);
            if (head[0] / 1000 != 1)
                return false;
        } else if (head[0] / 1000 != 0) {
            return false;
        }
        const int elementBytes = level4ElementBytes((head[0] / 10) % 10);
        if (elementBytes == 0 || head[0] % 10 > 2 || (head[0] / 100) % 10 != 0)
            return false;
        uint64_t data = 0;
        if (__builtin_mul_overflow(static_cast<uint64_t>(head[1]), head[2], &data) ||
            __builtin_mul_overflow(data, static_cast<uint64_t>(elementBytes) * (head[3] ? 2 : 1),
                                   &data))
            return false;
        const uint64_t rest = size - offset - sizeof head;
        if (head[4] > rest || data > rest - head[4])
            return false;
        offset += sizeof head + head[4] + data;
    }
    return offset == size;
}

} // namespace

bool matFileComplete(const char* path, mat_ft version)
{
    if (version == MAT_FT_MAT73)
        return true;
    File f(std::fopen(path, "rb"));
    struct stat st {};
    if (!f || fstat(fileno(f.get()), &st) != 0 || st.st_size < 0)
        return false;
    const auto size = static_cast<uint64_t>(st.st_size);
    if (version == MAT_FT_MAT5)
        return level5Complete(f.get(), size);
    if (version == MAT_FT_MAT4)
        return level4Complete(f.get(), size);
    return false;
}

} // namespace qv::veskar
