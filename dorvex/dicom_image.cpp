#include "dorvex/dicom_image.h"

#include "core/plain_file.h"
#include "dorvex/decoded_bound.h"

#include "dcmtk/config/osconfig.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmimage/diregist.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qv::dorvex {
namespace {

bool mul(uint64_t a, uint64_t b, uint64_t& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

std::string stringOf(DcmDataset& ds, const DcmTagKey& tag)
{
    OFString value;
    if (ds.findAndGetOFString(tag, value).good())
        return std::string(value.c_str());
    return {};
}

// A leading decimal integer of a text (IS, or an SH that holds a number); 0 without one.
int32_t integerOf(DcmDataset& ds, const DcmTagKey& tag)
{
    const std::string text = stringOf(ds, tag);
    if (text.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<int32_t>(v);
}

double realOf(DcmDataset& ds, const DcmTagKey& tag, double fallback)
{
    Float64 v = 0;
    if (ds.findAndGetFloat64(tag, v).good() && std::isfinite(v))
        return v;
    return fallback;
}

bool uint16Of(DcmDataset& ds, const DcmTagKey& tag, Uint16& v)
{
    return ds.findAndGetUint16(tag, v).good();
}

// Bytes per colour pixel of the native pixel data: samples per pixel x sample bytes, where
// the subsampled luminance/chrominance forms store two samples per pixel (422) or one and a half
// (420, rounded up per image below).
uint64_t colourSampleBytes(const DicomHeader& h, uint64_t& halves)
{
    const uint64_t sample
        = h.bitsAllocated > 8 ? (static_cast<uint64_t>(h.bitsAllocated) + 7) / 8 : 1;
    halves = 0;
    if (h.samplesPerPixel != 3)
        return sample; // palette colour: one index per pixel
    if (h.photometric == "YBR_FULL_422" || h.photometric == "YBR_PARTIAL_422")
        return 2 * sample;
    if (h.photometric == "YBR_PARTIAL_420") {
        halves = 3 * sample; // three halves of a sample per pixel
        return 0;
    }
    return 3 * sample;
}

// One raw sample of bytes bytes (1, 2 or 4) at p, in the order the pixel data are held.
uint32_t rawSample(const unsigned char* p, uint32_t bytes, PixelOrder order)
{
    switch (bytes) {
    case 1:
        return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return order == PixelOrder::BigEndianBytes ? __builtin_bswap16(v) : v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        if (order == PixelOrder::BigEndianBytes)
            return __builtin_bswap32(v);
        // Native 16-bit words of a big-endian file: the first word is the high half.
        if (order == PixelOrder::BigEndianWords)
            return (v << 16) | (v >> 16);
        return v;
    }
    }
}

// One stored sample, masked to the stored bits and sign-extended when signed.
struct SampleCoder {
    uint32_t shift = 0;
    uint32_t mask = 0;
    uint32_t signBit = 0;
    bool isSigned = false;

    uint32_t operator()(uint32_t raw) const
    {
        uint32_t v = (raw >> shift) & mask;
        if (isSigned && (v & signBit))
            v |= ~mask;
        return v;
    }
};

// Whether the encapsulated pixel data can decode to the image the header declares, read from
// the data before a decoder allocates by the header: RLE by its segments (bytes), JPEG and
// JPEG-LS by their frame headers (samples). Data of other kinds have no decoder here and are
// refused.
bool compressedDataHoldsImage(DcmElement& pixels, const DicomHeader& h, std::string& error)
{
    E_TransferSyntax xfer = EXS_Unknown;
    const DcmRepresentationParameter* parameters = nullptr;
    auto* data = dynamic_cast<DcmPixelData*>(&pixels);
    if (!data) {
        error = "can't decompress image";
        return false;
    }
    data->getOriginalRepresentationKey(xfer, parameters);
    const bool rle = xfer == EXS_RLELossless;
    const bool jpeg = DcmXfer(xfer).getJPEGProcess8Bit() != 0 || xfer == EXS_JPEGLSLossless
        || xfer == EXS_JPEGLSLossy;
    if (!rle && !jpeg) {
        error = "can't decompress image";
        return false;
    }
    DcmPixelSequence* sequence = nullptr;
    if (data->getEncapsulatedRepresentation(xfer, parameters, sequence).bad() || !sequence) {
        error = "can't decompress image";
        return false;
    }
    Fragments fragments;
    for (unsigned long i = 1; i < sequence->card(); ++i) { // item 0: the offset table
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (sequence->getItem(item, i).bad() || !item) {
            error = "can't decompress image";
            return false;
        }
        const Uint32 length = item->getLength();
        if (length > 0 && (item->getUint8Array(bytes).bad() || !bytes)) {
            error = "can't decompress image";
            return false;
        }
        fragments.emplace_back(bytes, length);
    }
    // Samples of all frames, and (RLE) their bytes at the allocated width.
    uint64_t samples = 0, bytes = 0;
    const uint64_t sampleBytes = (static_cast<uint64_t>(h.bitsAllocated) + 7) / 8;
    if (!mul(static_cast<uint64_t>(h.columns) * static_cast<uint64_t>(h.rows),
            static_cast<uint64_t>(h.samplesPerPixel) * static_cast<uint64_t>(h.frames), samples)
        || !mul(samples, sampleBytes, bytes)) {
        error = "image too large";
        return false;
    }
    const auto bound = rle ? RleDecodedBound(fragments) : JpegDecodedBound(fragments);
    if (!bound || *bound < (rle ? bytes : samples)) {
        error = "pixel data shorter than the image";
        return false;
    }
    return true;
}

} // namespace

DicomFile::DicomFile() = default;
DicomFile::~DicomFile() = default;

std::unique_ptr<DicomFile> DicomFile::Open(const char* path, std::string& error)
{
    // The file is judged once, opened; DCMTK then reads that same file by its descriptor's
    // name. A pipe, a device or a kernel file is refused without waiting on it.
    std::string why;
    const qv::UniqueFd checked = qv::OpenPlainFile(path ? path : "", O_RDONLY, 0, why);
    if (!checked) {
        error = why.empty() ? std::string("can't read DICOM file: ") + std::strerror(errno) : why + ": not read";
        return nullptr;
    }
    std::unique_ptr<DicomFile> f(new DicomFile);
    f->file_ = std::make_unique<DcmFileFormat>();
    const OFCondition loaded = f->file_->loadFile(qv::DescriptorPath(checked.get()).c_str());
    if (loaded.bad()) {
        error = std::string("can't read DICOM file: ") + loaded.text();
        return nullptr;
    }
    DcmDataset& ds = *f->file_->getDataset();
    DicomHeader& h = f->header_;

    Uint16 rows = 0, columns = 0, allocated = 0, stored = 0, high = 0, representation = 0;
    Uint16 spp = 1, planar = 0;
    if (!uint16Of(ds, DCM_Rows, rows) || !uint16Of(ds, DCM_Columns, columns) || rows == 0
        || columns == 0) {
        error = "no image in file";
        return nullptr;
    }
    uint16Of(ds, DCM_SamplesPerPixel, spp);
    uint16Of(ds, DCM_PlanarConfiguration, planar);
    uint16Of(ds, DCM_PixelRepresentation, representation);
    if (!uint16Of(ds, DCM_BitsAllocated, allocated)) {
        error = "no bits allocated in file";
        return nullptr;
    }
    if (!uint16Of(ds, DCM_BitsStored, stored))
        stored = allocated;
    if (!uint16Of(ds, DCM_HighBit, high))
        high = stored ? static_cast<Uint16>(stored - 1) : 0;
    h.columns = columns;
    h.rows = rows;
    h.bitsAllocated = allocated;
    h.bitsStored = stored;
    h.highBit = high;
    h.pixelRepresentation = representation ? 1 : 0;
    h.samplesPerPixel = spp;
    h.planarConfiguration = planar;
    h.photometric = stringOf(ds, DCM_PhotometricInterpretation);
    h.colour = spp == 3 || h.photometric == "PALETTE COLOR";
    const int32_t given = integerOf(ds, DCM_NumberOfFrames);
    h.framesGiven = given;
    h.frames = given > 0 ? given : 1;
    h.intercept = realOf(ds, DCM_RescaleIntercept, 0.0);
    h.slope = realOf(ds, DCM_RescaleSlope, 1.0);
    h.exam = integerOf(ds, DCM_StudyID);
    h.series = integerOf(ds, DCM_SeriesNumber);
    h.image = integerOf(ds, DCM_InstanceNumber);
    h.modality = stringOf(ds, DCM_Modality);
    h.seriesDescription = stringOf(ds, DCM_SeriesDescription);

    if (!h.colour) {
        if (spp != 1) {
            error = "unsupported samples per pixel";
            return nullptr;
        }
        if (allocated != 8 && allocated != 16 && allocated != 32) {
            error = "unsupported bits allocated";
            return nullptr;
        }
        if (stored == 0 || stored > allocated || high >= allocated || high + 1 < stored) {
            error = "bits stored and high bit don't make sense";
            return nullptr;
        }
    }
    const uint64_t sampleBytes = h.colour ? 3 : allocated / 8u;
    uint64_t image = 0;
    if (!mul(static_cast<uint64_t>(columns) * rows, sampleBytes, f->frameBytes_)
        || !mul(f->frameBytes_, static_cast<uint64_t>(h.frames), image)) {
        error = "image too large";
        return nullptr;
    }
    // What the pixel data must hold: the delivered grey image, or the stored colour samples.
    uint64_t needed = image;
    if (h.colour) {
        uint64_t halves = 0;
        const uint64_t perPixel = colourSampleBytes(h, halves);
        const uint64_t pixelCount = static_cast<uint64_t>(columns) * rows;
        if (!mul(pixelCount, perPixel ? perPixel : halves, needed)
            || !mul(needed, static_cast<uint64_t>(h.frames), needed)) {
            error = "image too large";
            return nullptr;
        }
        if (!perPixel)
            needed = needed / 2 + needed % 2;
    }

    const E_TransferSyntax original = ds.getOriginalXfer();
    const DcmXfer originalXfer(original);
    h.compressed = originalXfer.isEncapsulated();
    f->needed_ = needed;
    DcmElement* pixels = nullptr;
    if (ds.findAndGetElement(DCM_PixelData, pixels).bad() || !pixels) {
        error = "no pixel data in file";
        return nullptr;
    }
    // Compressed data are decoded when the image is delivered, never for the header alone,
    // and only when they can hold the image the header declares.
    if (h.compressed)
        return compressedDataHoldsImage(*pixels, h, error) ? std::move(f) : nullptr;
    return f->takePixels(*pixels, originalXfer, error) ? std::move(f) : nullptr;
}

bool DicomFile::decode(std::string& error)
{
    DcmDataset& ds = *file_->getDataset();
    DcmElement* pixels = nullptr;
    if (ds.chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad()
        || !ds.canWriteXfer(EXS_LittleEndianExplicit)
        || ds.findAndGetElement(DCM_PixelData, pixels).bad() || !pixels) {
        error = "can't decompress image";
        return false;
    }
    return takePixels(*pixels, DcmXfer(EXS_LittleEndianExplicit), error);
}

bool DicomFile::takePixels(DcmElement& pixelElement, const DcmXfer& xfer, std::string& error)
{
    DcmElement* pixels = &pixelElement;
    // Pixel data held as 16-bit words (OW) come in native words; as bytes (OB), in the file's
    // byte order. Decompressed data are native.
    const bool bigEndian = xfer.isBigEndian();
    const bool asWords = pixels->getVR() != EVR_OB;
    Uint8* bytes = nullptr;
    if (pixels->getUint8Array(bytes).bad() || !bytes) {
        Uint16* words = nullptr;
        if (pixels->getUint16Array(words).bad() || !words) {
            error = "no pixel data in file";
            return false;
        }
        bytes = reinterpret_cast<Uint8*>(words);
    }
    pixels_ = bytes;
    pixelBytes_ = pixels->getLength();
    order_ = !bigEndian ? PixelOrder::Native
        : asWords       ? PixelOrder::BigEndianWords
                        : PixelOrder::BigEndianBytes;
    // Checked before anything is offered: colour rendering would otherwise make up the
    // missing pixels.
    if (pixelBytes_ < needed_) {
        error = "pixel data shorter than the image";
        return false;
    }
    decoded_ = true;
    return true;
}

bool DicomFile::Deliver(unsigned char* to, uint32_t frames, std::string& error)
{
    if (frames == 0 || frames > static_cast<uint32_t>(header_.frames)) {
        error = "no such frame";
        return false;
    }
    if (!decoded_ && !decode(error))
        return false;
    return header_.colour ? deliverColour(to, frames, error) : deliverGrey(to, frames, error);
}

bool DicomFile::deliverGrey(unsigned char* to, uint32_t frames, std::string& error)
{
    const uint64_t count = frameBytes_ / (static_cast<uint64_t>(header_.bitsAllocated) / 8u) * frames;
    if (!pixels_ || pixelBytes_ < count * (header_.bitsAllocated / 8u)) {
        error = "pixel data shorter than the image";
        return false;
    }
    SampleCoder code;
    code.shift = static_cast<uint32_t>(header_.highBit + 1 - header_.bitsStored);
    code.mask = header_.bitsStored >= 32 ? 0xffffffffu : (1u << header_.bitsStored) - 1u;
    code.signBit = 1u << (header_.bitsStored - 1);
    code.isSigned = header_.pixelRepresentation != 0;
    switch (header_.bitsAllocated) {
    case 8:
        for (uint64_t i = 0; i < count; ++i)
            to[i] = static_cast<uint8_t>(code(pixels_[i]));
        break;
    case 16:
        for (uint64_t i = 0; i < count; ++i) {
            const uint16_t v = static_cast<uint16_t>(code(rawSample(pixels_ + 2 * i, 2, order_)));
            std::memcpy(to + 2 * i, &v, 2);
        }
        break;
    default:
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t v = code(rawSample(pixels_ + 4 * i, 4, order_));
            std::memcpy(to + 4 * i, &v, 4);
        }
        break;
    }
    return true;
}

bool DicomFile::deliverColour(unsigned char* to, uint32_t frames, std::string& error)
{
    DcmDataset* ds = file_->getDataset();
    DicomImage image(ds, ds->getCurrentXfer(), 0UL, 0UL, static_cast<unsigned long>(frames));
    if (image.getStatus() != EIS_Normal || image.isMonochrome()
        || image.getFrameCount() < frames || image.getWidth() != static_cast<unsigned long>(header_.columns)
        || image.getHeight() != static_cast<unsigned long>(header_.rows)) {
        error = "can't decode colour image";
        return false;
    }
    for (uint32_t f = 0; f < frames; ++f) {
        if (!image.getOutputData(to + f * frameBytes_, static_cast<unsigned long>(frameBytes_), 8, f, 0)) {
            error = "can't decode colour image";
            return false;
        }
    }
    return true;
}

} // namespace qv::dorvex
