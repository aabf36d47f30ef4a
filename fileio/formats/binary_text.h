#pragma once
// Binary and text number files: files without a description of their own, read with the
// element type, sizes, skips, byte offset and byte order that the user gives in the open
// dialog's panel.
//
// Binary layout: offset bytes, then the elements with x fastest, then y, z, t, u, v; skip_x
// bytes follow each element, skip_y each row, skip_z each plane, skip_t each volume, skip_u
// each u block and skip_v each v block. With swap set the bytes of every component are
// reversed. Text layout: decimal numbers each followed by exactly one character; a complex
// element is two numbers (real, imaginary); "1 x line" lists the elements in memory order,
// "1 y line" each column's y values in turn, plane by plane.

#include "fileio/formats/format_bytes.h"
#include "fileio/formats/open_file_info.h"
#include "fileio/formats/open_options.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class COstData;

namespace qv {

class LoadSession;

// The texts of the steps.
inline constexpr const char* kNoSense = "resolutions don't make sense";
inline constexpr const char* kReadFailed = "read failed";
inline constexpr const char* kAllocFailed = "alloc failed";
// What a load says when the name of its new array is empty ("other" with nothing typed).
inline constexpr const char* kNoDataName = "no data name given";
inline constexpr const char* kReadingComplete = "reading complete";
inline constexpr std::uint64_t kPreviewLimit = 4096;

// What a header step works with: the panel's settings, the open type, the open dialog's
// status text, and the preview array the step may fill (its buffer is freed by the caller).
struct HeaderContext {
    const COpen& options;
    int openType = 3;
    std::string status;
    COstData* preview = nullptr;
    bool drawPreview = false; // the step asks for the preview to be drawn
    // A colour preview: rgbWidth x rgbHeight pixels of R, G, B bytes, top row first.
    std::vector<std::uint8_t> rgbPreview;
    int rgbWidth = 0;
    int rgbHeight = 0;
};

// "can't open file '<name>' for reading".
std::string CantOpenText(const std::string& name);

// The file at path opened for reading when it is a plain file (core/plain_file.h): null on
// failure, with failure := "PATH is a pipe: not read" (likewise for a folder, a device, a
// socket or a kernel file) or CantOpenText(shown).
fmt::FilePtr OpenToRead(const std::string& path, const std::string& shown, std::string& failure,
    const char* mode = "rb");

// The header steps; 1 when done, 0 on failure (record failed, message in the status text).
int ReadBinaryHeader(HeaderContext& context, OpenFileInfo& record);
int ReadTextHeader(HeaderContext& context, OpenFileInfo& record);
// Reads the first plane (at most 4096 x 4096 elements) into the preview array.
void ReadBinaryPreview(HeaderContext& context, OpenFileInfo& record, std::FILE* file);

// Byte counts of a binary layout (64-bit, overflow-checked). valid: every size at least 1, no
// skip or offset marked unusable and no count beyond 64 bits. needed: the file length the
// data reach to (the skips after the last element are not needed).
struct BinaryLayout {
    std::uint64_t row = 0, plane = 0, volume = 0, blockT = 0, blockU = 0, total = 0;
    std::uint64_t needed = 0;
    bool valid = false;
};
BinaryLayout ComputeBinaryLayout(const OpenFileInfo& record);

// The open dialog's file-size line (status) and the info line for a binary file; nothing for
// other open types.
void ShowBinaryInfo(int openType, const OpenFileInfo& record, std::string& status, std::string& info);

// The start of a header step: the record not failed, and its file opened for reading (null,
// with the record failed and the status saying the file named shown can't be opened).
fmt::FilePtr OpenHeaderFile(HeaderContext& context, OpenFileInfo& record, const std::string& shown,
    const char* mode = "rb");

// The start of a data step: no target yet, and the record's file opened for reading (null,
// with the record's status saying so, when it can't be opened).
fmt::FilePtr OpenDataFile(LoadSession& session, OpenFileInfo& record, const char* mode = "rb");
// The end of a data step: when read, the target takes the record's spacings and the record
// says "reading complete" (1); else the target goes and the record says "read failed" (0).
int EndDataStep(LoadSession& session, OpenFileInfo& record, COstData& target, bool read);

// The data steps of the load dialog; 1 when read. The message is left in the record's status.
int ReadBinaryData(LoadSession& session, OpenFileInfo& record);
int ReadTextData(LoadSession& session, OpenFileInfo& record);

} // namespace qv
