#pragma once
// The open types: one row per kind of file the open dialog reads, with its filter, the panel
// groups it shows, and its header and data steps. The kinds that later parts of the program
// read fill their steps in this table as they land; a row without a step reads nothing.

#include "fileio/formats/open_file_info.h"

#include <string>

namespace qv {

struct HeaderContext;
class LoadSession;

// Panel groups of the open dialog.
enum PanelGroup : unsigned {
    kGroupDicomScale = 1u << 0,
    kGroupPreview = 1u << 1, // preview check box, preview frame, info line
    kGroupResolution = 1u << 2,
    kGroupSkip = 1u << 3,
    kGroupDataType = 1u << 4,
    kGroupOffset = 1u << 5,
    kGroupSwap = 1u << 6,
    kGroupPerLine = 1u << 7,
    kGroupSwapXy = 1u << 8,
    kGroupBaselines = 1u << 9,
};

using HeaderStep = int (*)(HeaderContext&, OpenFileInfo&);
using DataStep = int (*)(LoadSession&, OpenFileInfo&);

struct OpenTypeRow {
    int type;
    const char* filter; // filter text of the file dialog; null: no filter selects the type
    const char* pattern; // its patterns, ";"-separated
    unsigned groups;
    HeaderStep header;
    DataStep data; // the load dialog's step; null for the types read directly
    bool stackable; // "load in stack" offered
    bool examNames; // "exam/s/i" names allowed
    bool greyPreview; // the preview is drawn in grey
};

// The row of a type, or null.
const OpenTypeRow* FindOpenType(int type);
// The number of the first types the filter list offers (1 .. this, the file kinds of old).
inline constexpr int kFilterTypeCount = 6;
// The types the filter list offers, in its order.
inline constexpr int kFilterTypes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12 };
// The filter-list index of a type (-1 without a filter) and the type of an index (0 for none).
int FilterIndexOfType(int type);
int TypeOfFilterIndex(int index);
// The type the open dialog starts with: the stored type when the filter list offers it, 3
// below 1, else 6.
int DialogOpenType(int stored);

// A path that is no plain file (a pipe, a device, a socket, a folder, a kernel file: see
// core/plain_file.h) is never opened by a step: true, with status := "can't open file 'NAME'
// for reading (KIND)"; false for a plain file or a path that names nothing.
bool RefuseSpecialFile(const std::string& path, std::string& status);

// The header step of a type: 1 when done (for types read directly, the step's own result);
// 0 when it failed, the file is refused by RefuseSpecialFile, or the type has no step.
int RunHeaderStep(int type, HeaderContext& context, OpenFileInfo& record);

} // namespace qv
