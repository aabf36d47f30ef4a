#pragma once
// The header and data steps of NIfTI files (open type 2), read through the converter tessmar
// (see nifti_pipe.h). The open dialog and the load dialog each keep one converter in a slot
// of their own for the length of a use; a step that finds its slot empty runs a converter
// for itself alone.

#include "fileio/formats/nifti_pipe.h"
#include "fileio/formats/open_file_info.h"

#include <memory>
#include <string>

namespace qv {

struct HeaderContext;
class LoadSession;

// The converter slots of the open dialog and the load dialog.
std::unique_ptr<NiftiPipeReader>& openDialogNifti();
std::unique_ptr<NiftiPipeReader>& loadDialogNifti();

// What every new reader gets: the program (empty: the default) and the wait limits; and
// the program the history has named (each program is named once, at its first start, not on
// every read).
struct NiftiReaderSettings {
    std::string program;
    NiftiPipeLimits limits;
    std::string named;
};
NiftiReaderSettings& niftiReaderSettings();

// Stops and deletes the slot's reader, makes a new one and starts it. On failure the new
// reader is stopped and deleted, status becomes the start's message (empty if none) and the
// integer 1 is raised.
void StartNiftiReader(std::unique_ptr<NiftiPipeReader>& slot, std::string& status);
// Stops and deletes the slot's reader, if any.
void StopNiftiReader(std::unique_ptr<NiftiPipeReader>& slot);

// A converter in a slot for the lifetime of the object (nothing when active is false).
class NiftiReaderUse {
public:
    NiftiReaderUse(std::unique_ptr<NiftiPipeReader>& slot, std::string& status, bool active);
    ~NiftiReaderUse();
    NiftiReaderUse(const NiftiReaderUse&) = delete;
    NiftiReaderUse& operator=(const NiftiReaderUse&) = delete;

private:
    std::unique_ptr<NiftiPipeReader>* slot_ = nullptr;
};

// The header step: 1 when done (status "header success"); 0 on failure (record failed, the
// message in the status text).
int ReadNiftiHeader(HeaderContext& context, OpenFileInfo& record);
// The data step: 1 when read (status "read complete"); 0 on failure, the message in the
// record's status.
int ReadNiftiData(LoadSession& session, OpenFileInfo& record);

} // namespace qv
