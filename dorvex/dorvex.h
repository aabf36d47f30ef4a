#pragma once
// The DICOM reader library libdorvex.so: seven plain C exports over DCMTK that read the header
// and the image of one DICOM file, and the MRE acquisition values of an MRE DICOM file.
//
// The program loads the library at run time (dlopen by absolute path, files/dcmtk/ beside the
// executable) and binds the exports by name. The records cross the boundary between two
// separately built binaries, so their layouts are fixed byte for byte below and checked at
// compile time. Integers are little-endian.
//
// Calling order: Init once after loading; per file ReadDicomInfo, then (optionally)
// ReadDicomImage with a buffer of image_bytes bytes; Free before unloading. The library keeps
// the file last passed to ReadDicomInfo until the next ReadDicomInfo or Free; image_bytes is
// the byte count of its image (0 when none is ready).
//
// Image semantics: x = columns, y = rows, z = frames (every frame is delivered, x fastest,
// then y, then frame). Stored values are masked to Bits Stored (shifted down by High Bit) and
// sign-extended when Pixel Representation is 1; samples keep Bits Allocated (8, 16, 32 give
// 1, 2, 4 bytes). Colour images are delivered as interleaved 8-bit RGB whatever their planar
// configuration or photometric interpretation. Requested bytes = x * y * z * sample bytes
// (times 3 for colour), overflow-checked. With request 1 (header for a preview) only the
// first frame is offered: z stays the file's frame count, requested bytes cover one frame.
//
// No export lets a C++ exception out; every text is NUL-terminated within its 256 bytes.

#include <cstddef>
#include <cstdint>

namespace qv::dorvex {
inline constexpr std::size_t kTextBytes = 256;
inline constexpr int32_t kRequestHeader = 0;
inline constexpr int32_t kRequestPreview = 1;
inline constexpr int32_t kRequestData = 2;
} // namespace qv::dorvex

extern "C" {

struct DicomInfoRecord {
    int32_t request; // in: 0 header, 1 header for a preview, 2 data step
    int32_t x, y, z; // out: columns, rows, frames
    // out, informative only (the program does not read them):
    int32_t bitsAllocated;
    int32_t bitsStored;
    int32_t highBit;
    int32_t pixelRepresentation;
    int32_t samplesPerPixel;
    int32_t planarConfiguration;
    int32_t compressed; // non-zero: the file's pixel data are encapsulated
    int32_t reserved1[2];
    int32_t isSigned; // out: non-zero: samples are signed
    int32_t sampleBytes; // out: 1, 2 or 4
    int32_t requestedBytes; // out: byte count of the image the program will ask for
    float intercept; // out: Rescale Intercept (0 without one)
    float slope; // out: Rescale Slope (1 without one)
    int32_t exam, series, image; // out: Study ID, Series Number, Instance Number
    int32_t rgb; // out: non-zero: three 8-bit colour samples per pixel
    int32_t frames; // out: Number of Frames as the file gives it (informative)
    int32_t error; // out: non-zero: the call failed
    char text1[256]; // out: modality
    char text2[256]; // out: series description
    char message[256]; // out: error text
};

// The MRE acquisition values (see dorvex/README.md for where each comes from).
struct MreDicomInfoRecord {
    int32_t phaseOffsets; // phase offsets (time steps) per volume
    float fovX, fovY, fovZ; // field of view in metres
    float frequency; // mechanical frequency in Hz
    float menc; // motion encoding in um/rad
    float phaseMin, phaseMax; // phase range of the stored values
    int32_t error; // non-zero: failed
    char message[256];
};

static_assert(offsetof(DicomInfoRecord, request) == 0);
static_assert(offsetof(DicomInfoRecord, x) == 4);
static_assert(offsetof(DicomInfoRecord, y) == 8);
static_assert(offsetof(DicomInfoRecord, z) == 12);
static_assert(offsetof(DicomInfoRecord, bitsAllocated) == 16);
static_assert(offsetof(DicomInfoRecord, reserved1) == 44);
static_assert(offsetof(DicomInfoRecord, isSigned) == 52);
static_assert(offsetof(DicomInfoRecord, sampleBytes) == 56);
static_assert(offsetof(DicomInfoRecord, requestedBytes) == 60);
static_assert(offsetof(DicomInfoRecord, intercept) == 64);
static_assert(offsetof(DicomInfoRecord, slope) == 68);
static_assert(offsetof(DicomInfoRecord, exam) == 72);
static_assert(offsetof(DicomInfoRecord, series) == 76);
static_assert(offsetof(DicomInfoRecord, image) == 80);
static_assert(offsetof(DicomInfoRecord, rgb) == 84);
static_assert(offsetof(DicomInfoRecord, frames) == 88);
static_assert(offsetof(DicomInfoRecord, error) == 92);
static_assert(offsetof(DicomInfoRecord, text1) == 96);
static_assert(offsetof(DicomInfoRecord, text2) == 352);
static_assert(offsetof(DicomInfoRecord, message) == 608);
static_assert(sizeof(DicomInfoRecord) == 864);

static_assert(offsetof(MreDicomInfoRecord, phaseOffsets) == 0);
static_assert(offsetof(MreDicomInfoRecord, fovX) == 4);
static_assert(offsetof(MreDicomInfoRecord, fovY) == 8);
static_assert(offsetof(MreDicomInfoRecord, fovZ) == 12);
static_assert(offsetof(MreDicomInfoRecord, frequency) == 16);
static_assert(offsetof(MreDicomInfoRecord, menc) == 20);
static_assert(offsetof(MreDicomInfoRecord, phaseMin) == 24);
static_assert(offsetof(MreDicomInfoRecord, phaseMax) == 28);
static_assert(offsetof(MreDicomInfoRecord, error) == 32);
static_assert(offsetof(MreDicomInfoRecord, message) == 36);
static_assert(sizeof(MreDicomInfoRecord) == 292);

// The exports, declared for the library's own build only: the program binds them by name with
// dlsym, so generic names such as Init and Free never enter its global namespace.
#if defined(QV_DORVEX_BUILD)
#define DORVEX_EXPORT __attribute__((visibility("default")))

DORVEX_EXPORT int ReadDicomInfo(const char* path, DicomInfoRecord* record);
DORVEX_EXPORT int ReadDicomImage(DicomInfoRecord* record, void* buffer);
DORVEX_EXPORT int ReadMreDicomInfo(const char* path, MreDicomInfoRecord* record);
// Decodes the file into an image object of the toolkit; present for the binding, never called
// by the program. Returns 0 (nothing is decoded).
DORVEX_EXPORT void* dcmtk_image(const char* path);
DORVEX_EXPORT extern uint64_t image_bytes;
DORVEX_EXPORT int Free();
DORVEX_EXPORT int Init();
#endif

} // extern "C"

namespace qv::dorvex {
using ReadDicomInfoFn = int (*)(const char*, DicomInfoRecord*);
using ReadDicomImageFn = int (*)(DicomInfoRecord*, void*);
using ReadMreDicomInfoFn = int (*)(const char*, MreDicomInfoRecord*);
using DcmtkImageFn = void* (*)(const char*);
using FreeFn = int (*)();
using InitFn = int (*)();
} // namespace qv::dorvex
