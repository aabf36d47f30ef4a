#pragma once
// OpenFileInfo: what the open dialog learns about one selected file, carried to the step
// that reads its data. The header step of the file's open type fills it; the load dialog and
// the data steps read it and write their result back into it.
//
// Every numeric field starts at zero, so files whose header step sets no scanner numbers sort
// by their place in the selection (the sort is stable).

#include "core/ost_data.h"

#include <cstdint>
#include <string>
#include <vector>

struct OpenFileInfo {
    std::string status; // message of the last step for this file
    std::string path; // full path, as the file dialog returns it
    std::string name; // the part of path after its last "/"
    COstData desc; // type, six sizes and six spacings of the data (no buffer)
    std::int64_t skip_x = 0, skip_y = 0, skip_z = 0, skip_t = 0, skip_u = 0, skip_v = 0;
    std::int64_t at_z = 0, at_t = 0, at_u = 0, at_v = 0;
    std::int32_t exam = 0, series = 0, image = 0;
    std::int32_t add_baseline = 0, subtract_baseline = 0;
    std::int32_t raw_flag = 0;
    std::int32_t frame_count = 0, receiver_count = 0;
    std::int32_t swap = 0;
    std::int32_t rgb = 0;
    std::int32_t baseline_count = 0;
    std::int64_t offset = 0; // bytes before the data; negative marks an unusable offset text
    char per_line[16] = {};
    std::int32_t dicom_scale = 0;
    std::int32_t failed = 0;
    std::int32_t read_exit = 0;

    // The six skips in axis order.
    std::int64_t Skip(int axis) const;
};

namespace qv {

// The file name part of a path: what follows the last "/" (the whole path without one).
std::string FileNameOfPath(const std::string& path);
// The folder part: up to, not including, the last "/" ("/" for a name in the root folder,
// empty without a "/").
std::string FolderOfPath(const std::string& path);

} // namespace qv

// -1, 0 or 1 by exam, then series, then image, each compared as a signed 32-bit value.
int CompareOpenFileInfo(const OpenFileInfo& a, const OpenFileInfo& b);

// Sorts records ascending by CompareOpenFileInfo; records of equal keys keep their order.
void SortOpenFileInfo(std::vector<OpenFileInfo>& records);
