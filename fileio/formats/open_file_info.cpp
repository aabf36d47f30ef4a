/*
 * Small helpers for the records of selected files: a skip by axis number, a path cut at its last
 * slash, and a stable sort by scanner numbers.
 */
#include "fileio/formats/open_file_info.h"

#include <algorithm>

std::int64_t OpenFileInfo::Skip(int axis) const
{
    switch (axis) {
    case 0:
        return skip_x;
    case 1:
        return skip_y;
    case 2:
        return skip_z;
    case 3:
        return skip_t;
    case 4:
        return skip_u;
    case 5:
        return skip_v;
    // An axis outside 0 to 5 counts as no skip, not as an error.
    default:
        return 0;
    }
}

namespace qv {

std::string FileNameOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // A slash at position 0 is the root itself, and cutting before it would give the empty text
    // that means no folder: "/a.nii" gives "/", "/d/a.nii" gives "/d".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace qv

int CompareOpenFileInfo(const OpenFileInfo& a, const OpenFileInfo& b)
{
    // The first key that differs decides; comparing instead of subtracting avoids 32-bit overflow.
    const std::int32_t ka[3] = { a.exam, a.series, a.image };
    const std::int32_t kb[3] = { b.exam, b.series, b.image };
    for (int i = 0; i < 3; ++i) {
        if (ka[i] < kb[i])
            return -1;
        if (ka[i] > kb[i])
            return 1;
    }
    return 0;
}

void SortOpenFileInfo(std::vector<OpenFileInfo>& records)
{
    // Descriptors carry no buffer, so records copy freely.
    std::stable_sort(records.begin(), records.end(),
        [](const OpenFileInfo& x, const OpenFileInfo& y) { return CompareOpenFileInfo(x, y) < 0; });
}
