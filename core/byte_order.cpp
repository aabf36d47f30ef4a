/*
 * Assembles 16- and 32-bit integers and IEEE singles from single bytes, so a source address needs
 * no alignment. The readers that take a file fetch their bytes into a small stack array and decode
 * them with the same big-endian routines used for memory. The in-place swaps take another path:
 * they set up a temporary ByteSwapper for one-component units and let it walk the buffer.
 */
#include "core/byte_order.h"

#include "core/byte_swap.h"

#include <cstring>

namespace {

const unsigned char* bytesOf(const void* p)
{
    return static_cast<const unsigned char*>(p);
}

// The IEEE single of a bit pattern.
float floatOfBits(std::uint32_t bits)
{
    // Copying the bits keeps to the aliasing rules, which a pointer cast would break; 0x3F800000
    // gives 1.0f.
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Reads n bytes with single-character reads; throws at the end of the file.
void readBytes(std::FILE* file, unsigned char* out, int n)
{
    for (int i = 0; i < n; ++i) {
        // A null file counts as one already at its end, so it throws before a byte is stored.
        const int c = file ? std::fgetc(file) : EOF;
        if (c == EOF)
            throw qv::kReadPastEnd;
        out[i] = static_cast<unsigned char>(c);
    }
}

// Whole units of n bytes through the element byte swapper, one component per unit.
void swapUnits(void* buffer, std::uint64_t length, int n)
{
    if (!buffer)
        return;
    ByteSwapper swapper;
    swapper.components = 1;
    swapper.componentSize = n;
    swapper.SelectRoutines();
    // The division drops a partial unit: length 10 with n = 4 swaps 2 units.
    swapper.Swap(buffer, length / static_cast<std::uint64_t>(n));
}

} // namespace

std::uint16_t GetU16Be(const void* bytes)
{
    const unsigned char* b = bytesOf(bytes);
    return static_cast<std::uint16_t>(b[0] * 256u + b[1]);
}

std::uint16_t GetU16Be2(const void* bytes)
{
    return GetU16Be(bytes);
}

std::uint32_t GetU32Be(const void* bytes)
{
    const unsigned char* b = bytesOf(bytes);
    // Each byte is widened first: an unsigned char would promote to signed int, and 0x80 shifted
    // by 24 would reach the sign bit.
    return (std::uint32_t { b[0] } << 24) | (std::uint32_t { b[1] } << 16)
        | (std::uint32_t { b[2] } << 8) | std::uint32_t { b[3] };
}

float GetFloatBe(const void* bytes)
{
    return floatOfBits(GetU32Be(bytes));
}

std::uint16_t GetU16Le(const void* bytes)
{
    const unsigned char* b = bytesOf(bytes);
    return static_cast<std::uint16_t>(b[1] * 256u + b[0]);
}

std::uint32_t GetU32Le(const void* bytes)
{
    const unsigned char* b = bytesOf(bytes);
    // Bytes 78 56 34 12 (hex) give 0x5678 | 0x1234 << 16 = 0x12345678.
    return std::uint32_t { GetU16Le(b) } | std::uint32_t { GetU16Le(b + 2) } << 16;
}

float GetFloatLe(const void* bytes)
{
    return floatOfBits(GetU32Le(bytes));
}

std::uint16_t GetU16(const void* bytes, bool bigEndian)
{
    return bigEndian ? GetU16Be(bytes) : GetU16Le(bytes);
}

std::uint32_t GetU32(const void* bytes, bool bigEndian)
{
    return bigEndian ? GetU32Be(bytes) : GetU32Le(bytes);
}

float GetFloat(const void* bytes, bool bigEndian)
{
    return bigEndian ? GetFloatBe(bytes) : GetFloatLe(bytes);
}

std::uint16_t ReadU16Be(std::FILE* file)
{
    unsigned char b[2];
    readBytes(file, b, 2);
    return GetU16Be(b);
}

std::uint32_t ReadU32Be(std::FILE* file)
{
    unsigned char b[4];
    readBytes(file, b, 4);
    return GetU32Be(b);
}

float ReadFloatBe(std::FILE* file)
{
    unsigned char b[4];
    readBytes(file, b, 4);
    return GetFloatBe(b);
}

void SwapBytes2(void* buffer, std::uint64_t length)
{
    swapUnits(buffer, length, 2);
}

void SwapBytes4(void* buffer, std::uint64_t length)
{
    swapUnits(buffer, length, 4);
}

void SwapBytes8(void* buffer, std::uint64_t length)
{
    swapUnits(buffer, length, 8);
}
