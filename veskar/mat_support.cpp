/*
 * Supports the library's exports and the reader process with bounded text fields, class mapping,
 * overflow-checked sizes and the release of matio variables. A variable's class id comes from
 * classIdOf and goes through usableClassInfo for reading or writableClassInfo for writing; the
 * element size found there feeds dataBytes, which builds on elementCount. An empty optional means
 * refusal, and callers must test it before they allocate or count.
 */
#include "veskar/mat_support.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qv::veskar {

std::optional<std::size_t> boundedLength(const char* field, std::size_t capacity)
{
    // The search stops at capacity, so a field without a terminator is never read past its end.
    const void* end = std::memchr(field, '\0', capacity);
    if (!end)
        return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(end) - field);
}

void copyText(char* field, std::size_t capacity, std::string_view text)
{
    if (capacity == 0)
        return;
    // One byte stays reserved for the NUL: with capacity 8, "abc" copies 3 bytes and clears 5,
    // while a text of 10 is cut to 7.
    const std::size_t n = std::min(text.size(), capacity - 1);
    if (n > 0)
        std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, capacity - n);
}

int32_t classIdOf(const matvar_t& var)
{
    // Tested before class_type, as a logical array stored as uint8 would otherwise count as a
    // usable numeric class.
    if (var.isLogical)
        return kClassLogical;
    switch (var.class_type) {
    case MAT_C_SPARSE:
        return kClassSparse;
    case MAT_C_OBJECT:
        return 18;
    default:
        return static_cast<int32_t>(var.class_type);
    }
}

std::optional<ClassInfo> usableClassInfo(int32_t classId)
{
    switch (classId) {
    case kClassDouble:
        return ClassInfo { MAT_C_DOUBLE, MAT_T_DOUBLE, 8 };
    case kClassSingle:
        return ClassInfo { MAT_C_SINGLE, MAT_T_SINGLE, 4 };
    case kClassInt8:
        return ClassInfo { MAT_C_INT8, MAT_T_INT8, 1 };
    case kClassUInt8:
        return ClassInfo { MAT_C_UINT8, MAT_T_UINT8, 1 };
    case kClassInt16:
        return ClassInfo { MAT_C_INT16, MAT_T_INT16, 2 };
    case kClassUInt16:
        return ClassInfo { MAT_C_UINT16, MAT_T_UINT16, 2 };
    case kClassInt32:
        return ClassInfo { MAT_C_INT32, MAT_T_INT32, 4 };
    case kClassUInt32:
        return ClassInfo { MAT_C_UINT32, MAT_T_UINT32, 4 };
    default:
        return std::nullopt;
    }
}

std::optional<ClassInfo> writableClassInfo(int32_t classId)
{
    switch (classId) {
    case kClassInt64:
        return ClassInfo { MAT_C_INT64, MAT_T_INT64, 8 };
    case kClassUInt64:
        return ClassInfo { MAT_C_UINT64, MAT_T_UINT64, 8 };
    default:
        return usableClassInfo(classId);
    }
}

std::optional<uint64_t> elementCount(const size_t* dims, int rank)
{
    if (rank < 0 || (rank > 0 && !dims))
        return std::nullopt;
    // Starting at 1 makes rank 0 give one element; a size of 0 makes the product 0.
    uint64_t n = 1;
    for (int i = 0; i < rank; ++i) {
        uint64_t product = 0;
        if (__builtin_mul_overflow(n, static_cast<uint64_t>(dims[i]), &product))
            return std::nullopt;
        n = product;
    }
    return n;
}

std::optional<uint64_t> dataBytes(
    const size_t* dims, int rank, std::size_t elementBytes, bool complex)
{
    const auto n = elementCount(dims, rank);
    if (!n)
        return std::nullopt;
    // A complex 3 x 4 double array gives 12 * (8 * 2) = 192 bytes.
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(
            *n, static_cast<uint64_t>(elementBytes) * (complex ? 2u : 1u), &bytes))
        return std::nullopt;
    // Callers add the result up as int64_t, so a larger value would turn negative in their cast.
    if (bytes > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return bytes;
}

void freeVariable(matvar_t* var)
{
    if (var && var->class_type == MAT_C_FUNCTION && var->data
        && var->data_size == static_cast<int>(sizeof(matvar_t*))) {
        auto** entries = static_cast<matvar_t**>(var->data);
        for (std::size_t i = 0; i < var->nbytes / sizeof(matvar_t*); ++i) {
            Mat_VarFree(entries[i]);
            // Cleared so that the final Mat_VarFree finds no pointer to an entry already freed.
            entries[i] = nullptr;
        }
    }
    Mat_VarFree(var);
}

namespace {
void dropMessage(int, char*) { }
} // namespace

void quietMatioLog()
{
    static bool installed = false;
    if (!installed) {
        Mat_LogInitFunc("veskar", dropMessage);
        installed = true;
    }
}

} // namespace qv::veskar
