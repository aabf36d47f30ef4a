#pragma once
// What the compressed pixel data of a file can decode to at most, read from the data itself
// before any decoder allocates by the size the header declares.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::dorvex {

// The fragments of encapsulated pixel data, the offset table left out.
using Fragments = std::vector<std::span<const unsigned char>>;

// RLE: each fragment's 64-byte header gives its segments; every byte pair of a segment decodes
// to at most 128 bytes (a repeat run). Nothing when a header does not make sense.
std::optional<uint64_t> RleDecodedBound(const Fragments& fragments);

// JPEG and JPEG-LS: each frame's header (SOF) gives its height, width and components; a
// fragment that starts a frame (SOI) must hold one. The samples of all frames (height x width
// x components, summed); nothing when a frame has no header.
std::optional<uint64_t> JpegDecodedBound(const Fragments& fragments);

} // namespace qv::dorvex
