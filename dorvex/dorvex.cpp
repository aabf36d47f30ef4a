// The seven exports of the DICOM reader library and its module state: the file last read by
// ReadDicomInfo, decoded to a native transfer syntax, and the image it is ready to deliver.

#include "dorvex/dorvex.h"

#include "core/guarded_export.h"

#include "dorvex/dicom_image.h"
#include "dorvex/mre_info.h"
#include "dorvex/text_field.h"

#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmdata/dcvr.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/oflog/oflog.h"

#include <cstring>
#include <memory>
#include <string>

using namespace qv::dorvex;

extern "C" {
// Holds the size of what state.file will deliver: set only once readInfo has succeeded, and
// compared by readImage with the size the record asks for.
uint64_t image_bytes = 0;
}

namespace {

// Shared by the exports without a lock, so calls that use it must not overlap.
struct ModuleState {
    std::unique_ptr<DicomFile> file;
    // True when image_bytes covers one frame only; readImage takes its frame count from this.
    bool previewOnly = false;
    bool initialised = false;
};

ModuleState state;

// Clears file, preview flag and byte count together, so a size is never left standing without its
// file.
void release()
{
    state.file.reset();
    state.previewOnly = false;
    image_bytes = 0;
}

void failRecord(DicomInfoRecord* record, const std::string& text)
{
    record->error = 1;
    copyText(record->message, text);
}

int readInfo(const char* path, DicomInfoRecord* record)
{
    // The request is the record's only input, so it is saved across the memset that clears the
    // results of an earlier file.
    const int32_t request = record->request;
    std::memset(record, 0, sizeof *record);
    record->request = request;
    // Set before anything can fail, so a failed record carries a slope of 1 rather than 0.
    record->slope = 1.0f;
    // Dropped before the new path is looked at: after a failed read no image is ready, not even
    // the previous one.
    release();
    if (!path) {
        failRecord(record, "no file name");
        return 1;
    }
    std::string error;
    auto file = DicomFile::Open(path, error);
    if (!file) {
        failRecord(record, error);
        return 1;
    }
    const DicomHeader& h = file->Header();
    record->x = h.columns;
    record->y = h.rows;
    record->z = h.frames;
    record->bitsAllocated = h.bitsAllocated;
    record->bitsStored = h.bitsStored;
    record->highBit = h.highBit;
    record->pixelRepresentation = h.pixelRepresentation;
    record->samplesPerPixel = h.samplesPerPixel;
    record->planarConfiguration = h.planarConfiguration;
    record->compressed = h.compressed ? 1 : 0;
    // The count as given, whereas z is at least 1: a file without Number of Frames has frames 0
    // and z 1.
    record->frames = h.framesGiven;
    record->rgb = h.colour ? 1 : 0;
    // Colour is delivered as unsigned 8-bit RGB, whatever the stored samples are.
    record->isSigned = h.colour ? 0 : h.pixelRepresentation;
    record->sampleBytes = h.colour ? 1 : h.bitsAllocated / 8;
    record->intercept = static_cast<float>(h.intercept);
    record->slope = static_cast<float>(h.slope);
    record->exam = h.exam;
    record->series = h.series;
    record->image = h.image;
    copyText(record->text1, h.modality);
    copyText(record->text2, h.seriesDescription);

    const bool preview = request == kRequestPreview;
    const uint64_t bytes = preview ? file->FrameBytes() : file->ImageBytes();
    // requestedBytes is a signed 32-bit field. A preview is measured by one frame, so a file too
    // large as a whole can still be previewed: 1024 x 1024 x 2 bytes x 2000 frames is refused, its
    // single 2097152-byte frame is not.
    if (bytes > static_cast<uint64_t>(INT32_MAX)) {
        failRecord(record, "image too large");
        return 1;
    }
    record->requestedBytes = static_cast<int32_t>(bytes);
    state.file = std::move(file);
    state.previewOnly = preview;
    image_bytes = bytes;
    return 0;
}

int readImage(DicomInfoRecord* record, void* buffer)
{
    record->error = 0;
    copyText(record->message, "");
    if (!state.file || image_bytes == 0) {
        failRecord(record, "no image ready");
        return 1;
    }
    // The record comes back from the caller, so its size must match the module's own count. The
    // buffer's real size can't be checked here; it must hold image_bytes bytes.
    if (static_cast<uint64_t>(static_cast<uint32_t>(record->requestedBytes)) != image_bytes
        || record->requestedBytes < 0) {
        failRecord(record, "image size does not match requested size");
        return 1;
    }
    if (!buffer) {
        failRecord(record, "no buffer");
        return 1;
    }
    std::string error;
    // Decided by the request given to ReadDicomInfo; changing record->request since then has no
    // effect.
    const uint32_t frames = state.previewOnly ? 1u : static_cast<uint32_t>(state.file->Header().frames);
    // Compressed data are decoded here on the first call. On failure the file stays held, and the
    // buffer may already contain some frames.
    if (!state.file->Deliver(static_cast<unsigned char*>(buffer), frames, error)) {
        failRecord(record, error);
        return 1;
    }
    return 0;
}

} // namespace

extern "C" {

int ReadDicomInfo(const char* path, DicomInfoRecord* record)
{
    if (!record)
        return 1;
    return qv::GuardedExport([&] { return readInfo(path, record); },
        [&] {
            release();
            failRecord(record, "DICOM read error");
            return 1;
        });
}

int ReadDicomImage(DicomInfoRecord* record, void* buffer)
{
    if (!record)
        return 1;
    // Unlike in ReadDicomInfo, the fallback keeps the held file and image_bytes.
    return qv::GuardedExport([&] { return readImage(record, buffer); },
        [&] {
            failRecord(record, "DICOM image error");
            return 1;
        });
}

int ReadMreDicomInfo(const char* path, MreDicomInfoRecord* record)
{
    if (!record)
        return 1;
    return qv::GuardedExport([&] { return readMreInfo(path, record); },
        [&] {
            record->error = 1;
            copyText(record->message, "DICOM read error");
            return 1;
        });
}

void* dcmtk_image(const char*)
{
    return nullptr;
}

int Free()
{
    return qv::GuardedExport(
        [] {
            release();
            // The decoders go with the binding, so a loaded library holds nothing between uses.
            if (state.initialised) {
                DJDecoderRegistration::cleanup();
                DJLSDecoderRegistration::cleanup();
                DcmRLEDecoderRegistration::cleanup();
                dcmEnableUnknownVRConversion.set(OFFalse);
                // Makes a second Free skip the cleanup and lets a later Init register the decoders
                // again.
                state.initialised = false;
            }
            return 0;
        },
        [] { return 1; });
}

int Init()
{
    return qv::GuardedExport(
        [] {
            // A repeated Init still drops the held file, though it registers nothing twice.
            release();
            if (!state.initialised) {
                // Messages of the toolkit go nowhere; errors arrive in the records.
                OFLog::configure(OFLogger::OFF_LOG_LEVEL);
                DJDecoderRegistration::registerCodecs();
                DJLSDecoderRegistration::registerCodecs();
                DcmRLEDecoderRegistration::registerCodecs();
                // Elements stored as UN whose tag the data dictionary knows are read with the
                // dictionary's VR: their values are then numbers and texts, not raw bytes.
                dcmEnableUnknownVRConversion.set(OFTrue);
                // Set last, so if a registration throws, the next Init runs the whole setup again.
                state.initialised = true;
            }
            return 0;
        },
        [] { return 1; });
}

} // extern "C"
