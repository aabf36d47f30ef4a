#include "dorvex/decoded_bound.h"

#include <algorithm>

namespace qv::dorvex {
namespace {

uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t be16(const unsigned char* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

bool add(uint64_t& total, uint64_t more)
{
    return !__builtin_add_overflow(total, more, &total);
}

// The frame header of the JPEG stream that begins at data[0] (SOI): samples of its decoded
// image, height x width x components. Nothing without a frame header.
std::optional<uint64_t> frameSamples(std::span<const unsigned char> data)
{
    std::size_t at = 2; // after SOI
    while (at + 4 <= data.size()) {
        if (data[at] != 0xff)
            return std::nullopt;
        const unsigned marker = data[at + 1];
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        const uint32_t length = be16(&data[at + 2]);
        if (length < 2 || at + 2 + length > data.size())
            return std::nullopt;
        // SOF0..SOF15 (not DHT C4, JPG C8, DAC CC) and JPEG-LS's SOF55 (F7).
        const bool frame = (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8
                               && marker != 0xcc)
            || marker == 0xf7;
        if (frame) {
            if (length < 8)
                return std::nullopt;
            const unsigned char* h = &data[at + 4];
            const uint64_t height = be16(h + 1);
            const uint64_t width = be16(h + 3);
            const uint64_t components = h[5];
            // A height of 0 leaves the lines to a later marker; the frame can still not hold
            // more than 65535 of them.
            const uint64_t lines = height ? height : 65535;
            return lines * width * components;
        }
        if (marker == 0xd8 || marker == 0xd9 || marker == 0xda)
            return std::nullopt; // a second SOI, the end or the scan before any frame header
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<uint64_t> RleDecodedBound(const Fragments& fragments)
{
    uint64_t total = 0;
    for (const auto& f : fragments) {
        if (f.empty())
            continue;
        if (f.size() < 64)
            return std::nullopt;
        const uint32_t segments = le32(f.data());
        if (segments < 1 || segments > 15)
            return std::nullopt;
        for (uint32_t s = 0; s < segments; ++s) {
            const uint64_t start = le32(f.data() + 4 + 4 * s);
            const uint64_t end = s + 1 < segments ? le32(f.data() + 8 + 4 * s) : f.size();
            if (start < 64 || end < start || end > f.size())
                return std::nullopt;
            // A repeat run is a byte pair for up to 128 bytes; a literal run gives fewer bytes
            // than it takes.
            if (!add(total, (end - start + 1) / 2 * 128))
                return std::nullopt;
        }
    }
    return total;
}

std::optional<uint64_t> JpegDecodedBound(const Fragments& fragments)
{
    uint64_t total = 0;
    for (const auto& f : fragments) {
        if (f.size() < 2 || f[0] != 0xff || f[1] != 0xd8)
            continue; // the rest of a frame begun in an earlier fragment
        const auto samples = frameSamples(f);
        if (!samples || !add(total, *samples))
            return std::nullopt;
    }
    return total;
}

} // namespace qv::dorvex
