#pragma once
// Scanner image files: one signed 16-bit image behind a header of fixed layout. Four header
// layouts are known: the "5x" header (big-endian, "IMGF" at 0, revisions 2 and 3), the "11x"
// header (little-endian, bytes 1 .. 3 = FD 07 08), its variant beginning 24 FE 07 08 (data at
// 9452), and a 5x header behind a 3228-byte prefix. Every size and offset of the header is
// checked against the file before it is used.

#include "fileio/formats/open_file_info.h"
#include "fileio/formats/format_bytes.h"

#include <cstdint>
#include <string>

class COstData;

namespace qv {

struct HeaderContext;
class LoadSession;

class ScannerImageReader {
public:
    // preview: the open dialog's preview array (header step only), may be null.
    ScannerImageReader(OpenFileInfo& record, COstData* preview = nullptr);

    // Header step: 1 when the record is filled, else 0 with the message in its status.
    int ReadHeader(bool withPreview);
    // Reads the top left corner (at most 4096 x 4096) of the image into the preview array.
    void ReadPreview();
    // Data step: the array that received the image (new, or the existing array of the name
    // in stack mode, at the record's position), or null with the message in the status.
    COstData* ReadImage(const std::string& dataName, bool newArray);

    // The image block fields at the given file offset (false when the block is not in the file).
    bool ReadIds(std::uint64_t block, bool bigEndian);
    bool ReadGeometry(std::uint64_t block, bool rev2);
    bool ReadGeometry11x(std::uint64_t block);

private:
    bool openFile(const std::string& shownName);
    bool field(std::uint64_t offset, void* to, std::uint64_t n);

    fmt::FilePtr file_;
    OpenFileInfo& record_;
    COstData* preview_;
    std::int64_t length_ = -1;
};

// The steps of open type 12.
int ReadScannerImageHeader(HeaderContext& context, OpenFileInfo& record);
int ReadScannerImageData(LoadSession& session, OpenFileInfo& record);

} // namespace qv
