#pragma once
// The MAT-file bridge library libveskar.so: nine plain C exports that open, count, read,
// create and save numeric arrays of MAT files (version 4, 5/6, compressed 7 and 7.3).
//
// The program loads the library at run time (dlopen by absolute path, files/matlab/ beside the
// executable), binds the nine exports by name and hands each one a record of its own. The
// records cross the boundary between two separately built binaries, so their layouts are fixed
// byte for byte below and checked at compile time. Integers are little-endian.
//
// Calling order:
//   Init once after loading;
//   counting a file: one CountArrays call (it uses a handle of its own; it walks the headers
//            and the structure, so a compressed variable whose stream turns out corrupt is
//            counted, and refused when ReadNextArrays reads it);
//   reading: MatlabOpenFile (write flag 0), then per variable ReadNextArrays + CloseArray,
//            then MatlabCloseFile; a ReadNextArrays that fails with the record's name set
//            has refused that variable alone ("Error reading array NAME: reason"), and the
//            next call reads the next one; a header that claims more data than the file can
//            hold is refused before anything is allocated by it. A version 7.3 file's
//            variables are its root group's links, read over HDF5 by the library itself
//            (mat73_file.h); the program reads those files in veskar_reader, a process of
//            their own (reader_protocol.h);
//   writing: MatlabOpenFile (write flag set, mode), then per array NewArray, fill the element
//            data through the returned pointers, SaveArray; then MatlabCloseFile;
//   Free before unloading.
//
// Write modes: "w4" version 4; "wL" version 6 (level 5, uncompressed); "w" and "wz" version 7
// (level 5, compressed); "w7.3" version 7.3 (HDF5).
//
// Every export returns an int and never throws; text fields of the records are always
// NUL-terminated within their size on return. A path that does not fit its record field
// (no NUL inside the field) is refused, never cut.

#include <cstddef>
#include <cstdint>

// Class ids of MAT arrays as the records carry them.
namespace qv::veskar {
inline constexpr int32_t kClassLogical = 3; // reported for logical arrays (never usable)
inline constexpr int32_t kClassChar = 4;
inline constexpr int32_t kClassSparse = 5; // reported for sparse arrays (never usable)
inline constexpr int32_t kClassDouble = 6;
inline constexpr int32_t kClassSingle = 7;
inline constexpr int32_t kClassInt8 = 8;
inline constexpr int32_t kClassUInt8 = 9;
inline constexpr int32_t kClassInt16 = 10;
inline constexpr int32_t kClassUInt16 = 11;
inline constexpr int32_t kClassInt32 = 12;
inline constexpr int32_t kClassUInt32 = 13;
inline constexpr int32_t kClassInt64 = 14;
inline constexpr int32_t kClassUInt64 = 15;

// Usable arrays: class 6 to 13 and at most this many dimensions.
inline constexpr int kMaxDims = 6;
// Longest array name a MAT file may hold.
inline constexpr std::size_t kMaxMatName = 63;
// Bytes of each text field.
inline constexpr std::size_t kModeBytes = 6;
inline constexpr std::size_t kOpenPathBytes = 258;
inline constexpr std::size_t kCountPathBytes = 256;
inline constexpr std::size_t kNameBytes = 260;
inline constexpr std::size_t kMessageBytes = 256;
// A name read from a file is copied with at most this many bytes, its NUL included.
inline constexpr std::size_t kNameCopyBytes = 256;

inline constexpr bool isUsableClass(int32_t classId)
{
    return classId >= kClassDouble && classId <= kClassUInt32;
}
} // namespace qv::veskar

extern "C" {

struct MatOpenRecord {
    int32_t write; // in: non-zero opens for writing, 0 for reading
    char mode[6]; // in: write mode ("w4", "wL", "w", "wz", "w7.3")
    char path[258]; // in: path of the MAT file
    int32_t variableCount; // out (reading): number of variables in the file
    int32_t error; // out: 0 on entry, 1 when the file cannot be opened
    char message[256]; // out
};

struct MatCountRecord {
    int32_t variableCount; // out: number of variables in the file
    int32_t usableCount; // out: number of usable arrays
    int64_t usableBytes; // out: bytes of element data of the usable arrays
    int32_t error; // out: 0 on success, 1 on any failure
    char path[256]; // in: path of the MAT file
    char message[256]; // out
};

struct MatArrayRecord {
    unsigned char callerData[48]; // the caller's own; never touched by the library
    int64_t sizes[6]; // first dimension first: in for NewArray, out for reading
    void* realData; // out: real element data inside the current array
    void* imagData; // out: imaginary element data, null for a real array
    int64_t dimensionCount; // in / out
    int32_t classId; // in / out: MAT class id (6 double ... 13 uint32)
    int32_t complexFlag; // in / out: 1 complex, 0 real
    char name[260]; // in / out
    char message[256]; // out
};

static_assert(offsetof(MatOpenRecord, write) == 0);
static_assert(offsetof(MatOpenRecord, mode) == 4);
static_assert(offsetof(MatOpenRecord, path) == 10);
static_assert(offsetof(MatOpenRecord, variableCount) == 268);
static_assert(offsetof(MatOpenRecord, error) == 272);
static_assert(offsetof(MatOpenRecord, message) == 276);
static_assert(sizeof(MatOpenRecord) == 532);

static_assert(offsetof(MatCountRecord, variableCount) == 0);
static_assert(offsetof(MatCountRecord, usableCount) == 4);
static_assert(offsetof(MatCountRecord, usableBytes) == 8);
static_assert(offsetof(MatCountRecord, error) == 16);
static_assert(offsetof(MatCountRecord, path) == 20);
static_assert(offsetof(MatCountRecord, message) == 276);

static_assert(offsetof(MatArrayRecord, callerData) == 0);
static_assert(offsetof(MatArrayRecord, sizes) == 48);
static_assert(offsetof(MatArrayRecord, realData) == 96);
static_assert(offsetof(MatArrayRecord, imagData) == 104);
static_assert(offsetof(MatArrayRecord, dimensionCount) == 112);
static_assert(offsetof(MatArrayRecord, classId) == 120);
static_assert(offsetof(MatArrayRecord, complexFlag) == 124);
static_assert(offsetof(MatArrayRecord, name) == 128);
static_assert(offsetof(MatArrayRecord, message) == 388);
static_assert(sizeof(void*) == 8, "the records hold 64-bit pointers");

// The nine exports, declared for the library's own build only: the program binds them by name
// with dlsym and casts to the pointer types below, so generic names such as Init and Free
// never enter its global namespace.
#if defined(QV_VESKAR_BUILD)
#define VESKAR_EXPORT __attribute__((visibility("default")))

VESKAR_EXPORT int Init();
VESKAR_EXPORT int Free();
VESKAR_EXPORT int MatlabOpenFile(MatOpenRecord* record);
VESKAR_EXPORT int NewArray(MatArrayRecord* record);
VESKAR_EXPORT int CountArrays(MatCountRecord* record);
VESKAR_EXPORT int ReadNextArrays(MatArrayRecord* record);
VESKAR_EXPORT int CloseArray();
VESKAR_EXPORT int SaveArray();
VESKAR_EXPORT int MatlabCloseFile();
#endif

} // extern "C"

namespace qv::veskar {
using InitFn = int (*)();
using FreeFn = int (*)();
using MatlabOpenFileFn = int (*)(MatOpenRecord*);
using NewArrayFn = int (*)(MatArrayRecord*);
using CountArraysFn = int (*)(MatCountRecord*);
using ReadNextArraysFn = int (*)(MatArrayRecord*);
using CloseArrayFn = int (*)();
using SaveArrayFn = int (*)();
using MatlabCloseFileFn = int (*)();
} // namespace qv::veskar
