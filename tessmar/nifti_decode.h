#pragma once
// Decoding of one NIfTI file (NIfTI-1 or NIfTI-2, single file or header/image pair, plain or
// gzip-compressed) into the header reply and the data payload that tessmar sends.
//
// The data are read straight from the file, not through the library's loader, so that every
// stored NaN and infinity arrives as stored; the library only reads the header. Scaling
// follows the rule in README.md.

#include "tessmar/protocol.h"

#include <string>
#include <vector>

namespace tessmar {

struct Decoded {
    HeaderReply header; // error set, with a text, when the file can't be read
    std::vector<unsigned char> data; // the payload in modes 1 and 2 (header.dataBytes bytes)
};

// mode: kModeHeader, kModePreview (the first x-y plane) or kModeData (everything).
Decoded DecodeNiftiFile(const std::string& path, int mode);

// Same, for the bytes of a file held in memory (written to a private temporary file first);
// the fuzz target's entry. gz: the bytes are a gzip-compressed single file.
Decoded DecodeNiftiBytes(const unsigned char* bytes, std::size_t size, int mode, bool gz);

} // namespace tessmar
