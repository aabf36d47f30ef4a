/*
 * Converts request heads and header replies to and from byte records at fixed offsets, building
 * integers by shifts so the host's byte order has no effect. Values pass through unchecked;
 * ServeRequests tests the magic, command, mode and path length.
 */
#include "tessmar/protocol.h"

#include <cstring>

namespace tessmar {

void PutU32(unsigned char* at, std::uint32_t v)
{
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
}

std::uint32_t GetU32(const unsigned char* at)
{
    // Widened before shifting: a promoted int would take a top byte of 0x80 or more into its sign
    // bit.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16
        | std::uint32_t(at[3]) << 24;
}

RequestHead DecodeRequestHead(const unsigned char bytes[kRequestHeadBytes])
{
    RequestHead head;
    head.magic = GetU32(bytes);
    head.command = static_cast<std::int32_t>(GetU32(bytes + 4));
    head.mode = static_cast<std::int32_t>(GetU32(bytes + 8));
    // Bytes ff ff ff ff give -1, which ServeRequests refuses as a length.
    head.pathLength = static_cast<std::int32_t>(GetU32(bytes + 12));
    return head;
}

void EncodeHeaderReply(const HeaderReply& reply, unsigned char bytes[kHeaderBytes])
{
    // Zeroes the text's tail, including its terminator.
    std::memset(bytes, 0, kHeaderBytes);
    PutU32(bytes, kHeaderMagic);
    for (int a = 0; a < 6; ++a) {
        PutU32(bytes + 4 + 4 * a, static_cast<std::uint32_t>(reply.sizes[a]));
        std::uint32_t bits = 0;
        std::memcpy(&bits, &reply.spacings[a], 4);
        PutU32(bytes + 28 + 4 * a, bits);
    }
    PutU32(bytes + 52, static_cast<std::uint32_t>(reply.type));
    PutU32(bytes + 56, static_cast<std::uint32_t>(reply.fileType));
    PutU32(bytes + 60, static_cast<std::uint32_t>(reply.dataBytes));
    PutU32(bytes + 64, static_cast<std::uint32_t>(reply.rgb));
    PutU32(bytes + 68, static_cast<std::uint32_t>(reply.error));
    // A 300-byte text fills offsets 72 to 326, leaving byte 327 zero.
    const std::size_t n = reply.text.size() < kTextBytes - 1 ? reply.text.size() : kTextBytes - 1;
    std::memcpy(bytes + 72, reply.text.data(), n);
}

} // namespace tessmar
