#pragma once
// The records tessmar reads and writes on its pipes. Every integer is 32-bit little-endian and
// the fields follow each other without gaps; the records are built byte by byte so that the
// layout never depends on the compiler's packing.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessmar {

inline constexpr std::uint32_t kRequestMagic = 0x5dad2f32u;
inline constexpr std::uint32_t kHeaderMagic = 0x3fff2d85u;
inline constexpr std::uint32_t kDataMagic = 0x363dc24au;

inline constexpr std::size_t kRequestHeadBytes = 16;
inline constexpr std::size_t kHeaderBytes = 328;
inline constexpr std::size_t kTextBytes = 256;

// Commands and modes of a request.
inline constexpr std::int32_t kCommandStop = 0;
inline constexpr std::int32_t kCommandRead = 1;
inline constexpr std::int32_t kModeHeader = 0;
inline constexpr std::int32_t kModePreview = 1; // header and the first x-y plane
inline constexpr std::int32_t kModeData = 2;

// Element type numbers of the reader (signed and unsigned integers of 1 to 8 bytes, single
// and double; the complex types are the real ones plus 10).
enum ElementCode : std::int32_t {
    kI1 = 0, kI2 = 1, kI4 = 2, kI8 = 3, kN1 = 4, kN2 = 5, kN4 = 6, kN8 = 7, kR4 = 8, kR8 = 9,
    kComplexR4 = 18, kComplexR8 = 19,
};

struct RequestHead {
    std::uint32_t magic = 0;
    std::int32_t command = 0;
    std::int32_t mode = 0;
    std::int32_t pathLength = 0;
};

// What a header reply carries.
struct HeaderReply {
    std::int32_t sizes[6] = { 0, 0, 0, 0, 0, 0 };
    float spacings[6] = { 1, 1, 1, 1, 1, 1 };
    std::int32_t type = -1;
    std::int32_t fileType = 0; // the file's own data type code (not read by the program)
    std::int32_t dataBytes = 0;
    std::int32_t rgb = 0;
    std::int32_t error = 0;
    std::string text; // cut to 255 bytes on the wire
};

RequestHead DecodeRequestHead(const unsigned char bytes[kRequestHeadBytes]);
void EncodeHeaderReply(const HeaderReply& reply, unsigned char bytes[kHeaderBytes]);

void PutU32(unsigned char* at, std::uint32_t v);
std::uint32_t GetU32(const unsigned char* at);

} // namespace tessmar
