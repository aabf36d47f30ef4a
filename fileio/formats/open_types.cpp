#include "fileio/formats/open_types.h"

#include "fileio/formats/binary_text.h"
#include "fileio/formats/dicom_steps.h"
#include "fileio/formats/nifti_steps.h"
#include "fileio/formats/matlab_files.h"
#include "fileio/formats/workspace_file.h"

#include <iterator>

namespace qv {
namespace {

// ORDER: the filter rows 1 .. 6 first, in filter-list order.
const OpenTypeRow kRows[] = {
    { 1, "dicom file (*.dcm)", "*.dcm;*.*", kGroupDicomScale | kGroupPreview, ReadDicomHeader,
        ReadDicomData, true, true, true },
    { 2, "nifti image file (*.nii)", "*.nii;*.*", kGroupDicomScale | kGroupPreview, ReadNiftiHeader,
        ReadNiftiData, false, false, true },
    { 3, "binary file (*.*)", "*.*",
        kGroupResolution | kGroupSkip | kGroupDataType | kGroupOffset | kGroupSwap | kGroupPreview,
        ReadBinaryHeader, ReadBinaryData, true, false, true },
    { 4, "text file (*.*)", "*.*",
        kGroupResolution | kGroupSkip | kGroupDataType | kGroupOffset | kGroupPerLine
            | kGroupPreview,
        ReadTextHeader, ReadTextData, false, false, false },
    { 5, "matlab file (*.mat)", "*.mat;*.*", kGroupSwapXy, MatlabFiles::OpenInfo, nullptr, false,
        false, false },
    { 6, "ostrel file (*.ost)", "*.ost;*.*", 0, WorkspaceFile::OpenInfoSelected, nullptr, false,
        false, false },
    { 7, nullptr, nullptr, 0, nullptr, nullptr, true, true, true },
    { 8, nullptr, nullptr, 0, nullptr, nullptr, false, false, false },
    { 9, nullptr, nullptr, 0, nullptr, nullptr, false, false, false },
    { 10, nullptr, nullptr, 0, nullptr, nullptr, false, false, false },
    { 12, nullptr, nullptr, 0, nullptr, nullptr, true, true, true },
};

} // namespace

const OpenTypeRow* FindOpenType(int type)
{
    for (const OpenTypeRow& row : kRows) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

int DialogOpenType(int stored)
{
    if (stored < 1)
        return 3;
    return stored > kFilterTypeCount ? kFilterTypeCount : stored;
}

int RunHeaderStep(int type, HeaderContext& context, OpenFileInfo& record)
{
    const OpenTypeRow* row = FindOpenType(type);
    if (!row || !row->header)
        return 0;
    const int result = row->header(context, record);
    if (type == 5 || type == 6)
        return result;
    return result ? 1 : 0;
}

} // namespace qv
