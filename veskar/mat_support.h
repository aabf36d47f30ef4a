#pragma once
// Helpers of the bridge library over matio: bounded texts, class ids, sizes and owning handles.
// Everything here has hidden visibility; only the nine exports of veskar.h leave the library.

#include "veskar/veskar.h"

#include <matio.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace qv::veskar {

// Length of the text in a fixed field, or nothing when the field holds no NUL.
std::optional<std::size_t> boundedLength(const char* field, std::size_t capacity);

// Copies text into a fixed field, cut to capacity - 1 bytes and NUL-padded.
void copyText(char* field, std::size_t capacity, std::string_view text);

template <std::size_t N> void copyText(char (&field)[N], std::string_view text)
{
    copyText(field, N, text);
}

// The class id a record carries for a variable: matio's class, except logical arrays (3),
// sparse arrays (5) and objects (18), which matio reports otherwise.
int32_t classIdOf(const matvar_t& var);

// What a usable class is written and read as.
struct ClassInfo {
    matio_classes matClass;
    matio_types matType;
    std::size_t elementBytes;
};
std::optional<ClassInfo> usableClassInfo(int32_t classId);
// What a class that can be written is written as: the usable classes and the 64-bit integer
// classes (int64, uint64), which are written but not read.
std::optional<ClassInfo> writableClassInfo(int32_t classId);

// Product of the sizes times the element bytes (twice for complex data), or nothing on overflow.
std::optional<uint64_t> dataBytes(
    const size_t* dims, int rank, std::size_t elementBytes, bool complex);

// Number of elements, or nothing on overflow.
std::optional<uint64_t> elementCount(const size_t* dims, int rank);

// Silences matio's own messages: the library shows nothing.
void quietMatioLog();

struct MatCloser {
    void operator()(mat_t* file) const { Mat_Close(file); }
};
using MatFile = std::unique_ptr<mat_t, MatCloser>;

// Frees a variable. A function handle's entries are variables of their own that matio's free
// leaves behind; they are freed first.
void freeVariable(matvar_t* var);

struct VarFreer {
    void operator()(matvar_t* var) const { freeVariable(var); }
};
using MatVar = std::unique_ptr<matvar_t, VarFreer>;

struct CFreer {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<void, CFreer>;

} // namespace qv::veskar
