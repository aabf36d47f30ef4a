#include "fileio/formats/save_dispatch.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "core/plain_file.h"
#include "core/window_space.h"
#include "fileio/formats/matlab_files.h"
#include "fileio/formats/save_options.h"
#include "fileio/formats/save_writers.h"
#include "fileio/formats/waveform_files.h"
#include "fileio/formats/workspace_file.h"

#include <exception>

namespace qv {

const SaveTypeRow kSaveTypes[kSaveTypeRows] = {
    { "binary file (*.*)", kKindArrays },
    { "text file (*.*)", kKindArrays },
    { "windows bmp (*.bmp,*.jpg,*.gif,*.png)", kKindWindows },
    { "avi (*.avi)", kKindWindows },
    { "matlab file (*.mat)", kKindArrays },
    { "ostrel file (*.ost)", 0 },
    { "pulsegen file (*.*)", kKindArrays },
};

int SaveKindOf(int type)
{
    return type >= 0 && type < kSaveTypeRows ? kSaveTypes[type].kindMask : 0;
}

namespace {

int writeFirst(CSaveAs& options, SaveDispatch& dispatch, const std::string& path);

} // namespace

int WriteFiles(CSaveAs& options, SaveDispatch& dispatch, const std::string& path)
{
    dispatch.moreToSave = false;
    dispatch.refusal.clear();
    // A pipe waits for a reader for ever; a device or a kernel file keeps no data (and writing
    // a kernel file makes the kernel act). Every writer opens only plain files, at the name it
    // writes (which may be the typed one with an extension, or one per plane), and refuses
    // any other there: the refusal is the user's answer.
    try {
        // The typed name is answered before any question of the writers.
        if (const std::string why = SpecialFileReason(path); !why.empty())
            throw NotPlainFileError(why);
        return writeFirst(options, dispatch, path);
    } catch (const NotPlainFileError& e) {
        dispatch.refusal = e.what();
        host().warning(dispatch.refusal);
        return 0;
    }
}

namespace {

int writeFirst(CSaveAs& options, SaveDispatch& dispatch, const std::string& path)
{
    const int type = options.ftype;
    if (type == 5)
        return WorkspaceFile(path).Write();
    if (type == 4) {
        static const char* const modes[3] = { "w4", "wL", "w" };
        static const int versions[3] = { 4, 6, 7 };
        const int s = dispatch.matVersionIndex >= 0 && dispatch.matVersionIndex < 3
            ? dispatch.matVersionIndex
            : 2;
        options.matVersion = versions[s];
        // Refused before the library is bound and before the file is touched, as the
        // other writers refuse a name that no array bears.
        if (!MatlabFiles::HasDataToWrite()) {
            host().warning(kNoDataToWrite);
            return 0;
        }
        try {
            MatlabFiles mat(path, dispatch.status);
            return mat.WriteFile(modes[s], dispatch.allDoubles, dispatch.xySwap);
        } catch (const std::exception& e) {
            // The MAT library could not be bound: the reason stands in the status line.
            dispatch.status = e.what();
            return 0;
        }
    }
    CDataSpace& arrays = globalDataSpace();
    CWindowSpace& windows = globalWindowSpace();
    std::string name;
    if (COstData* a = arrays.GetSel(kSaveSelectionBit, 0))
        name = a->GetName();
    else if (WindowItem* w = windows.GetSel(static_cast<int>(kSaveSelectionBit), 0))
        name = w->name;
    int result = 0;
    switch (type) {
    case 0:
        result = WriteBinary(options, path, name);
        break;
    case 1:
        result = WriteText(options, path, name);
        break;
    case 6:
        result = PulsegenFile::Write(path, options.iqmp, name);
        break;
    case 2:
    case 3:
        result = dispatch.windowWriter ? dispatch.windowWriter(type, path, name) : 0;
        break;
    default:
        break;
    }
    if (!result)
        return result;
    const int arraysChosen = arrays.CountSel(kSaveSelectionBit);
    if (arraysChosen > 1) {
        COstData* first = arrays.GetSel(kSaveSelectionBit, 0);
        first->SetSelection(first->GetSelection() & ~kSaveSelectionBit);
        dispatch.nameText = arrays.GetSel(kSaveSelectionBit, 0)->GetName();
        dispatch.moreToSave = true;
        if (arraysChosen > 2)
            dispatch.nameText += " ...";
    }
    const int windowsChosen = windows.CountSel(static_cast<int>(kSaveSelectionBit));
    if (windowsChosen > 1) {
        WindowItem* first = windows.GetSel(static_cast<int>(kSaveSelectionBit), 0);
        first->selection &= ~static_cast<int>(kSaveSelectionBit);
        dispatch.nameText = windows.GetSel(static_cast<int>(kSaveSelectionBit), 0)->name;
        dispatch.moreToSave = true;
        if (windowsChosen > 2)
            dispatch.nameText += " ...";
    }
    return result;
}

} // namespace
} // namespace qv
