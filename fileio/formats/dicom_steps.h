#pragma once
// The DICOM steps of the open and load dialogs (open type 1), through the reader library
// (dicom_reader.h). Each step binds the library around its own work.
//
// Header step: sizes x, y (columns, rows) and z (frames), the element type from the sample
// bytes and the signed flag, the exam, series and image numbers and the colour flag; with the
// preview option on, the first frame as the preview (grey: into the preview array, at most
// 4096 x 4096 elements; colour: into the context's colour preview).
//
// Data step: grey images go into one array (float sample * slope + intercept with DICOM
// scaling, for samples of 8, 16 and 32 bits and every frame), colour images into three n1
// arrays "<name>.r", ".g", ".b"; in stack mode into the existing arrays at the record's
// position, which must hold the whole image there.

#include "fileio/formats/open_file_info.h"

namespace qv {

struct HeaderContext;
class LoadSession;

inline constexpr const char* kReadComplete = "read complete";

// 1 when done; 0 on failure (record failed, message in the context's status).
int ReadDicomHeader(HeaderContext& context, OpenFileInfo& record);
// 1 when read; 0 on failure (record failed). The message is left in the record's status.
int ReadDicomData(LoadSession& session, OpenFileInfo& record);

} // namespace qv
