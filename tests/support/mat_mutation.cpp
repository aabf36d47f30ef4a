/*
 * Rewrites the sizes in MAT file headers held in memory. For level 5 it steps from element to
 * element, edits a copy of each matrix until the name fits, and puts that copy back, packed again
 * if it was compressed. For HDF5 it searches the bytes for the sizes themselves, without reading
 * the structure.
 */
#include "tests/support/mat_mutation.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace qv::test {

namespace {

// Copies because the word may be unaligned. The value is in the host's byte order, so the file
// must share it.
uint32_t get32(const std::vector<char>& b, std::size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void put32(std::vector<char>& b, std::size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Elements fill whole 8-byte units: 5 gives 8, and 8 stays 8.
std::size_t padded(std::size_t n)
{
    return (n + 7) / 8 * 8;
}

// The miMATRIX element at the start of m (tag, flags, sizes, name, parts): when it is the
// variable name, its sizes become sizes (and with dataTags its byte counts grow with them).
bool setMatrixSizes(std::vector<char>& m, const std::string& name,
    const std::vector<uint32_t>& sizes, bool dataTags)
{
    if (m.size() < 40 || get32(m, 0) != 14)
        return false;
    const std::size_t dimsBytes = get32(m, 28);
    // The sizes are overwritten where they stand, so their number cannot change.
    if (dimsBytes != 4 * sizes.size())
        return false;
    // Two sizes put the name's tag at 40; three take 12 bytes, padded to 16, and put it at 48.
    const std::size_t nameTag = 32 + padded(dimsBytes);
    const uint32_t nameWord = get32(m, nameTag);
    std::string stored;
    std::size_t firstPart = 0;
    // Its byte count is in the upper half of the first word and its data in the next 4 bytes, 8 in
    // all.
    if ((nameWord >> 16) != 0) { // a small element
        stored.assign(m.data() + nameTag + 4, nameWord >> 16);
        firstPart = nameTag + 8;
    } else {
        const uint32_t n = get32(m, nameTag + 4);
        stored.assign(m.data() + nameTag + 8, n);
        firstPart = nameTag + 8 + padded(n);
    }
    if (stored != name)
        return false;
    uint64_t before = 1, after = 1;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        before *= get32(m, 32 + 4 * i);
        after *= sizes[i];
        put32(m, 32 + 4 * i, sizes[i]);
    }
    // An empty variable has no bytes per element to scale by, so its byte counts stay.
    if (dataTags && before > 0) {
        const uint32_t partBytes = get32(m, firstPart + 4);
        // From 2x2 to 3x3 doubles, 32 / 4 * 9 gives 72 bytes, and the element's own count grows by
        // 40.
        const uint64_t grown = partBytes / before * after;
        put32(m, firstPart + 4, static_cast<uint32_t>(grown));
        put32(m, 4, static_cast<uint32_t>(get32(m, 4) + padded(grown) - padded(partBytes)));
    }
    return true;
}

std::vector<char> inflateAll(const char* data, std::size_t n)
{
    // The inflated variable must fit in this 1 MiB.
    std::vector<char> out(1 << 20);
    z_stream zs {};
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    inflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

std::vector<char> deflateAll(const std::vector<char>& raw)
{
    // Room for the worst case; compress() then sets n to the length used.
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::vector<char> out(n);
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
        static_cast<uLong>(raw.size()));
    out.resize(n);
    return out;
}

} // namespace

bool setLevel5Sizes(std::vector<char>& file, const std::string& name,
    const std::vector<uint32_t>& sizes, bool dataTags)
{
    std::size_t at = 128;
    while (at + 8 <= file.size()) {
        const uint32_t type = get32(file, at);
        const uint32_t bytes = get32(file, at + 4);
        // Compressed elements are not padded.
        const std::size_t end = at + 8 + (type == 15 ? bytes : padded(bytes));
        if (type == 14) {
            std::vector<char> m(file.begin() + at, file.begin() + std::min(end, file.size()));
            if (setMatrixSizes(m, name, sizes, dataTags)) {
                std::copy(m.begin(), m.end(), file.begin() + at);
                return true;
            }
        } else if (type == 15) {
            std::vector<char> m = inflateAll(file.data() + at + 8, bytes);
            if (setMatrixSizes(m, name, sizes, dataTags)) {
                const std::vector<char> packed = deflateAll(m);
                std::vector<char> element(8);
                put32(element, 0, 15);
                put32(element, 4, static_cast<uint32_t>(packed.size()));
                element.insert(element.end(), packed.begin(), packed.end());
                // The packed length may differ, so the element is replaced whole and what follows
                // moves. The offsets are stale after this, hence the return.
                file.erase(file.begin() + at, file.begin() + end);
                file.insert(file.begin() + at, element.begin(), element.end());
                return true;
            }
        }
        at = end;
    }
    return false;
}

int replaceHdf5Sizes(
    std::vector<char>& file, const std::vector<uint64_t>& from, const std::vector<uint64_t>& to)
{
    // to must hold as many sizes as from, and from at least one.
    const std::size_t n = 8 * from.size();
    int replaced = 0;
    for (std::size_t at = 0; at + n <= file.size(); ++at) {
        if (std::memcmp(file.data() + at, from.data(), n) != 0)
            continue;
        std::memcpy(file.data() + at, to.data(), n);
        ++replaced;
        // With the loop's own step this lands just behind the run, so replaced bytes are not
        // searched again.
        at += n - 1;
    }
    return replaced;
}

} // namespace qv::test
