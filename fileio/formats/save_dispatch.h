#pragma once
// The save types of the save-as dialog as data (filter text, kind of item chosen) and the
// dispatch of one Save to the writer of the current type: the workspace, MAT files, the
// binary, text and pulsegen writers and, through a hook, the writers of data windows. Several chosen
// items are written one per Save.

#include <functional>
#include <string>

struct CSaveAs;

namespace qv {

// The save dialog's private marker on chosen arrays and window entries.
inline constexpr unsigned kSaveSelectionBit = 0x200;
inline constexpr int kKindArrays = 0x1FF;
inline constexpr int kKindWindows = 0xF0000;

// The files every entry of the save chooser lists: all of them.
inline constexpr const char* kSavePatterns = "*.*";

struct SaveTypeRow {
    const char* filter; // the text shown; every entry lists kSavePatterns
    int kindMask; // kKindArrays, kKindWindows or 0 (the whole workspace)
};
inline constexpr int kSaveTypeRows = 7;
extern const SaveTypeRow kSaveTypes[kSaveTypeRows];

// The kind of item of a save type (0 for a type outside the table).
int SaveKindOf(int type);

struct SaveDispatch {
    int matVersionIndex = 2; // the version combo: 0 "4", 1 "6", 2 "7"
    int allDoubles = 0;
    int xySwap = 0;
    std::string status; // the dialog's status text (the MAT writer reports here)
    std::string refusal; // a name that held no plain file: "PATH is a pipe: not saved"
    std::string nameText; // the name edit: the next chosen item after a save
    bool moreToSave = false;
    // The writers of data windows (types 2 and 3) by path and window name; 0 on failure.
    std::function<int(int type, const std::string& path, const std::string& name)> windowWriter;
};

// Writes the first chosen item (or the workspace) by options.ftype to path; non-zero for
// success. A writer that meets no plain file at a name it opens writes nothing there: the
// reason shows as a warning and stays in refusal, and the answer is 0. After a success with more items chosen the first loses its mark, nameText names
// the next one (" ..." while more than one remains) and moreToSave is set.
int WriteFiles(CSaveAs& options, SaveDispatch& dispatch, const std::string& path);

} // namespace qv
