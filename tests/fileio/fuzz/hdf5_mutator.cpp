/*
 * Makes one seeded change to an HDF5 file held in memory. One input in eight is only shortened;
 * otherwise a kind of region, a region of that kind and a byte in it are drawn in turn, and one of
 * four edits is made in place. Bytes without a usable region go to the fallback.
 */
#include "tests/fileio/fuzz/hdf5_mutator.h"

#include "tests/support/hdf5_regions.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace qv::test {

std::size_t MutateHdf5(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
    const std::function<std::size_t(std::uint8_t*, std::size_t, std::size_t)>& fallback)
{
    std::mt19937 random(seed);
    // n must be at least 1, since n - 1 wraps at zero; the filter on empty regions below keeps
    // pick(r.size) within that rule.
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const std::vector<char> bytes(data, data + size);
    const std::vector<Hdf5Region> regions = hdf5Regions(bytes);
    // One in eight: a cut anywhere.
    if (size > 1 && pick(8) == 0)
        return 1 + pick(size - 1);
    std::map<std::string, std::vector<const Hdf5Region*>> byKind;
    for (const Hdf5Region& r : regions)
        if (r.size > 0)
            byKind[r.kind].push_back(&r);
    if (byKind.empty())
        return fallback(data, size, maxSize);
    auto kind = byKind.begin();
    std::advance(kind, static_cast<long>(pick(byKind.size())));
    const Hdf5Region& r = *kind->second[pick(kind->second.size())];
    const std::size_t at = r.offset + pick(r.size);
    switch (pick(4)) {
    case 0: // one bit
        data[at] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
    case 1: // one byte, set to a value that sizes and counts fear
    {
        static const std::uint8_t kValues[] = { 0, 1, 2, 0x7f, 0x80, 0xfe, 0xff };
        data[at] = kValues[pick(sizeof kValues)];
        break;
    }
    case 2: // one byte, any value
        data[at] = static_cast<std::uint8_t>(pick(256));
        break;
    default: // an 8-byte field (a size, an address) set to an edge value
    {
        static const std::uint64_t kWords[]
            = { 0, 1, UINT64_MAX, uint64_t(1) << 63, uint64_t(1) << 32, 0x7fffffff, 4096 };
        // Rounds down to a multiple of 8 counted from the region's start, not the file's: offset
        // 100 and at 117 give 116.
        const std::size_t field = r.offset + (at - r.offset) / 8 * 8;
        const std::uint64_t word = kWords[pick(sizeof kWords / sizeof kWords[0])];
        // Writes the low byte first and stops at the end of the buffer, so a field there is
        // changed in part.
        for (std::size_t i = 0; i < 8 && field + i < size; ++i)
            data[field + i] = static_cast<std::uint8_t>(word >> (8 * i));
        break;
    }
    }
    return size;
}

} // namespace qv::test
