#pragma once
// Small helpers of the file readers and writers: a file that closes itself, its length, reads
// at an offset that must lie wholly inside the file, and where a file's planes go in an array
// (overflow-checked products: MultiplyChecked in core/ost_data.h). Numbers in a byte order:
// core/byte_order.h.

#include "core/ost_data.h"
#include "fileio/formats/open_file_info.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qv::fmt {

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The file's length in bytes (-1 when it can't be told); the read position is kept.
inline std::int64_t FileLength(std::FILE* f)
{
    const off_t here = ftello(f);
    if (here < 0 || fseeko(f, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(f);
    fseeko(f, here, SEEK_SET);
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

// Reads bytes [offset, offset + n) when they all lie in a file of the given length.
inline bool ReadAt(std::FILE* f, std::int64_t length, std::uint64_t offset, void* to, std::uint64_t n)
{
    if (length < 0 || offset > static_cast<std::uint64_t>(length)
        || n > static_cast<std::uint64_t>(length) - offset)
        return false;
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(to, 1, n, f) == n;
}

// The element index of (0, 0, z, t, u, v) in target when that plane exists.
inline bool PlaneStart(const COstData& target, std::int64_t z, std::int64_t t, std::int64_t u,
    std::int64_t v, std::uint64_t& index)
{
    const std::int64_t at[4] = { z, t, u, v };
    std::uint64_t stride = target.GetResXy();
    index = 0;
    for (int a = 0; a < 4; ++a) {
        if (at[a] < 0 || static_cast<std::uint64_t>(at[a]) >= target.GetRes(a + 2))
            return false;
        index += static_cast<std::uint64_t>(at[a]) * stride;
        stride *= target.GetRes(a + 2);
    }
    return true;
}

// The element index of a record's (0, 0, at_z, at_t, at_u, at_v) in target, when that plane
// exists and count elements from there lie inside target (stack mode: the file's data go
// there contiguously).
inline bool StackStart(const COstData& target, const OpenFileInfo& record, std::uint64_t count,
    std::uint64_t& index)
{
    return PlaneStart(target, record.at_z, record.at_t, record.at_u, record.at_v, index)
        && index <= target.GetCount() && count <= target.GetCount() - index;
}

} // namespace qv::fmt
