#pragma once
// One DICOM file loaded through DCMTK: its header values and its pixel data (compressed data
// decoded to a native transfer syntax, big-endian data read in their byte order), delivered as
// the library's little-endian image (see dorvex.h).

#include <cstdint>
#include <memory>
#include <string>

class DcmElement;
class DcmFileFormat;
class DcmXfer;

namespace qv::dorvex {

struct DicomHeader {
    int32_t columns = 0, rows = 0, frames = 1, framesGiven = 0;
    int32_t bitsAllocated = 0, bitsStored = 0, highBit = 0, pixelRepresentation = 0;
    int32_t samplesPerPixel = 1, planarConfiguration = 0;
    bool colour = false; // delivered as interleaved 8-bit RGB
    bool compressed = false;
    double intercept = 0.0, slope = 1.0;
    int32_t exam = 0, series = 0, image = 0;
    std::string modality, seriesDescription, photometric;
};

// How the pixel data are held in memory: native little-endian samples; native 16-bit words of
// a big-endian file (a 32-bit sample's high half first); or the big-endian bytes of the file.
enum class PixelOrder { Native, BigEndianWords, BigEndianBytes };

class DicomFile {
public:
    // Loads path (compressed pixel data are decoded on the first delivery); null with the
    // reason in error when the file is no usable image.
    static std::unique_ptr<DicomFile> Open(const char* path, std::string& error);
    ~DicomFile();

    const DicomHeader& Header() const { return header_; }
    // Bytes of one frame and of every frame as delivered (overflow-checked at Open).
    uint64_t FrameBytes() const { return frameBytes_; }
    uint64_t ImageBytes() const { return frameBytes_ * static_cast<uint64_t>(header_.frames); }

    // Writes the first frames frames into to (frames * FrameBytes() bytes).
    bool Deliver(unsigned char* to, uint32_t frames, std::string& error);

private:
    DicomFile();
    // Takes the pixel data of the file (held as xfer says); false when they are shorter than
    // the image.
    bool takePixels(DcmElement& pixels, const DcmXfer& xfer, std::string& error);
    // Decodes compressed pixel data to a native transfer syntax and takes them.
    bool decode(std::string& error);
    bool deliverGrey(unsigned char* to, uint32_t frames, std::string& error);
    bool deliverColour(unsigned char* to, uint32_t frames, std::string& error);

    std::unique_ptr<DcmFileFormat> file_;
    DicomHeader header_;
    uint64_t frameBytes_ = 0;
    const unsigned char* pixels_ = nullptr; // pixel data inside file_
    uint64_t pixelBytes_ = 0;
    uint64_t needed_ = 0; // bytes the pixel data must hold (grey image or stored colour)
    bool decoded_ = false; // pixels_ taken
    PixelOrder order_ = PixelOrder::Native;
};

} // namespace qv::dorvex
