#pragma once
// Decoding of one NIfTI file (NIfTI-1 or NIfTI-2, single file or header/image pair, plain or
// gzip-compressed) into the header reply and the data payload that tessmar sends.
//
// The data are read straight from the file, not through the library's loader, so that every
// stored NaN and infinity arrives as stored; the library only reads the header. Scaling
// follows the rule in README.md.

#include "tessmar/protocol.h"

#include <memory>
#include <string>
#include <vector>

namespace tessmar {

struct Decoded {
    HeaderReply header; // error set, with a text, when the file can't be read
    std::vector<unsigned char> data; // the payload in modes 1 and 2 (header.dataBytes bytes)
};

// The payload of one request, read piece by piece: the header reply is known before any
// data are read, and a plain file is checked to hold all the data it promises.
class NiftiSource {
public:
    // mode: kModeHeader, kModePreview (the first x-y plane) or kModeData (everything).
    NiftiSource(const std::string& path, int mode);
    ~NiftiSource();
    NiftiSource(const NiftiSource&) = delete;
    NiftiSource& operator=(const NiftiSource&) = delete;

    const HeaderReply& header() const { return header_; }
    // True when the payload can be sent while it is read (a plain file whose length was
    // checked); a compressed file is read whole first, so that a short one still gets an
    // error reply.
    bool Streams() const;
    // The next piece of the payload (whole elements, a few MiB at most); false when it is
    // complete or the file failed.
    bool Next(std::vector<unsigned char>& piece);
    // When the payload is the file's bytes as they lie (a plain file, neither scaled nor
    // swapped) and nothing of it was sent yet: the image file's path and where the payload
    // lies in it, so that it can be sent without passing through this program.
    bool RawSpan(std::string& path, std::uint64_t& offset, std::uint64_t& bytes) const;
    bool Failed() const { return failed_; }
    const std::string& Why() const { return why_; }

private:
    struct Plan;
    HeaderReply header_;
    std::unique_ptr<Plan> plan_;
    std::vector<unsigned char> raw_;
    bool failed_ = false;
    std::string why_;
};

// The whole payload at once.
Decoded DecodeNiftiFile(const std::string& path, int mode);

// Same, for the bytes of a file held in memory (written to a private temporary file first);
// the fuzz target's entry. gz: the bytes are a gzip-compressed single file.
Decoded DecodeNiftiBytes(const unsigned char* bytes, std::size_t size, int mode, bool gz);

} // namespace tessmar
