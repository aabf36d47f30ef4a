/*
 * Holds the table of open types, converts between type numbers and filter-list positions, and runs
 * the header step of a type. RunHeaderStep finds the row, turns away paths that are no plain file
 * before a step can open them, and then calls the row's function. Type numbers have a gap at 11,
 * so rows are found by search and a type must not be used as an index. The table is constant, so a
 * row pointer stays valid for the whole run.
 */
#include "fileio/formats/open_types.h"

#include "core/plain_file.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/bitmap_steps.h"
#include "fileio/formats/dicom_steps.h"
#include "fileio/formats/nifti_steps.h"
#include "fileio/formats/matlab_files.h"
#include "fileio/formats/workspace_file.h"
#include "fileio/formats/raw_file.h"
#include "fileio/formats/scanner_image.h"
#include "fileio/formats/waveform_files.h"

#include <iterator>

namespace qv {
namespace {

// ORDER: the filter rows 1 .. 6 first, in filter-list order.
const OpenTypeRow kRows[] = {
    { 1, "dicom file (*.dcm)", "*.dcm;*.*", kGroupDicomScale | kGroupPreview, ReadDicomHeader,
        ReadDicomData, true, true, true },
    { 2, "nifti image file (*.nii *.nii.gz)", "*.nii;*.nii.gz;*.*",
        kGroupDicomScale | kGroupPreview, ReadNiftiHeader, ReadNiftiData, false, false, true },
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
    { 7, "raw scanner data file (*.*)", "*.*", kGroupBaselines | kGroupPreview,
        RawFileReader::ReadHeader, RawFileReader::ReadData, true, true, true },
    { 8, "pulsegen waveform file (*.*)", "*.*", 0, PulsegenFile::ReadHeader, PulsegenFile::ReadData,
        false, false, false },
    { 9, "plotpulse waveform file (*.*)", "*.*", 0, PlotpulseFile::ReadHeader,
        PlotpulseFile::ReadData, false, false, false },
    { 10, "bitmap file (*.bmp *.jpg *.gif *.png)", "*.bmp;*.jpg;*.gif;*.png", kGroupPreview,
        ReadBitmapHeaderStep, ReadBitmapDataStep, false, false, false },
    { 12, "scanner image file (*.*)", "*.*", kGroupPreview, ReadScannerImageHeader,
        ReadScannerImageData, true, true, true },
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
    // 0 gives 3, 12 stays 12, and 11, which the filter list lacks, gives 6.
    if (stored < 1)
        return 3;
    return FilterIndexOfType(stored) >= 0 ? stored : kFilterTypeCount;
}

int FilterIndexOfType(int type)
{
    // Positions follow the list, not the type minus one: type 10 is at index 9, but type 12 is at
    // index 10.
    for (std::size_t i = 0; i < std::size(kFilterTypes); ++i) {
        if (kFilterTypes[i] == type)
            return static_cast<int>(i);
    }
    return -1;
}

int TypeOfFilterIndex(int index)
{
    // The 0 for an index out of range matches no row, so FindOpenType answers it with null.
    return index >= 0 && index < static_cast<int>(std::size(kFilterTypes)) ? kFilterTypes[index] : 0;
}

bool RefuseSpecialFile(const std::string& path, std::string& status)
{
    // An empty kind lets the path through and leaves status as it was.
    const std::string kind = SpecialFileKind(path);
    if (kind.empty())
        return false;
    status = "can't open file '" + FileNameOfPath(path) + "' for reading (" + kind + ")";
    return true;
}

int RunHeaderStep(int type, HeaderContext& context, OpenFileInfo& record)
{
    const OpenTypeRow* row = FindOpenType(type);
    // Without a row or a header step, neither the context nor the record is changed, so the 0
    // comes without a message.
    if (!row || !row->header)
        return 0;
    // The refusal text goes to the context's status; the record only gets its failed mark.
    if (RefuseSpecialFile(record.path, context.status)) {
        record.failed = 1;
        return 0;
    }
    const int result = row->header(context, record);
    // Types 5 and 6 have no data step, so their result passes through unchanged; for the others,
    // whatever is not 0 becomes 1.
    if (type == 5 || type == 6)
        return result;
    return result ? 1 : 0;
}

} // namespace qv
