#pragma once
// Byte order: big-endian numbers of foreign file formats, from memory and from a file, and
// in-place byte swapping of buffers. All integers of the program are little-endian in memory.

#include <cstdint>
#include <cstdio>

// Big-endian numbers from memory (the caller provides 2 or 4 readable bytes).
std::uint16_t GetU16Be(const void* bytes);
std::uint16_t GetU16Be2(const void* bytes); // the same value as GetU16Be
std::uint32_t GetU32Be(const void* bytes);
float GetFloatBe(const void* bytes); // the IEEE single whose bit pattern is GetU32Be

// Little-endian numbers from memory, and numbers in the order a flag names (the formats
// whose headers tell their order).
std::uint16_t GetU16Le(const void* bytes);
std::uint32_t GetU32Le(const void* bytes);
float GetFloatLe(const void* bytes);
std::uint16_t GetU16(const void* bytes, bool bigEndian);
std::uint32_t GetU32(const void* bytes, bool bigEndian);
float GetFloat(const void* bytes, bool bigEndian);

// Big-endian numbers from a file. A file that ends (or fails) before all bytes were read
// throws the text kReadPastEnd (const char*); the bytes read so far are consumed.
std::uint16_t ReadU16Be(std::FILE* file);
std::uint32_t ReadU32Be(std::FILE* file);
float ReadFloatBe(std::FILE* file);

// In-place swaps of each whole 2-, 4- or 8-byte unit of a buffer of length bytes; trailing
// bytes that do not fill a unit stay as they are.
void SwapBytes2(void* buffer, std::uint64_t length);
void SwapBytes4(void* buffer, std::uint64_t length);
void SwapBytes8(void* buffer, std::uint64_t length);

namespace qv {
inline constexpr const char* kReadPastEnd = "unexpected end of file";
} // namespace qv
