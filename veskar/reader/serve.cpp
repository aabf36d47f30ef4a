#include "veskar/reader/serve.h"

#include "veskar/mat73_file.h"
#include "veskar/mat_support.h"
#include "veskar/reader_protocol.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

namespace qv::veskar::reader {

namespace {

bool readAll(int fd, void* to, std::size_t n)
{
    auto* p = static_cast<unsigned char*>(to);
    while (n) {
        const ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// The program went away: nothing is left to do.
[[noreturn]] void lostProgram()
{
    _exit(1);
}

void writeAll(int fd, const void* from, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(from);
    while (n) {
        const ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            lostProgram();
        p += put;
        n -= static_cast<std::size_t>(put);
    }
}

class Replies {
public:
    explicit Replies(int fd)
        : fd_(fd)
    {
    }
    void head(FrameKind kind, uint64_t length)
    {
        const FrameHead h { kFrameMagic, kind, length };
        writeAll(fd_, &h, sizeof h);
    }
    template <class T> void frame(FrameKind kind, const T& body)
    {
        head(kind, sizeof body);
        writeAll(fd_, &body, sizeof body);
    }
    void bytes(const void* from, std::size_t n) { writeAll(fd_, from, n); }

private:
    int fd_;
};

void listing(Replies& out, const Mat73File* file, const Mat73Failure& failure)
{
    ListingHead head {};
    if (!file) {
        head.error = failure.stage == Mat73Failure::Stage::Open ? kCanNotOpen : kCanNotList;
        copyText(head.reason, failure.reason);
        out.frame(kListing, head);
        return;
    }
    head.error = kListed;
    head.count = static_cast<int32_t>(file->size());
    head.unlisted = file->unlisted();
    uint64_t length = sizeof head;
    for (std::size_t i = 0; i < file->size(); ++i)
        length += 4 + file->name(i).size();
    out.head(kListing, length);
    out.bytes(&head, sizeof head);
    for (std::size_t i = 0; i < file->size(); ++i) {
        const std::string& name = file->name(i);
        const auto n = static_cast<uint32_t>(name.size());
        out.bytes(&n, sizeof n);
        out.bytes(name.data(), name.size());
    }
}

constexpr const char* kNoMemory = "it needs more memory than the reader may use";

// The data of a usable variable in runs, each announced before it is read.
void sendData(Replies& out, const Mat73Variable& variable, const std::vector<Mat73Variable::Slab>& slabs,
    uint64_t elementBytes, std::vector<unsigned char>& buffer)
{
    DoneHead done {};
    for (const Mat73Variable::Slab& slab : slabs) {
        const uint64_t bytes = slab.elements * elementBytes;
        out.head(kData, bytes);
        if (!variable.read(&slab, buffer.data(), Mat73Variable::Parts::Interleaved)) {
            // The announced bytes still go, so that the program stays in step.
            std::memset(buffer.data(), 0, static_cast<std::size_t>(bytes));
            out.bytes(buffer.data(), static_cast<std::size_t>(bytes));
            done.failed = 1;
            copyText(done.text, kRefusedUnreadable);
            break;
        }
        out.bytes(buffer.data(), static_cast<std::size_t>(bytes));
    }
    out.frame(kDone, done);
}

void readFile(Replies& out, const std::string& path, int64_t first, bool withData)
{
    Mat73Failure failure;
    const auto file = Mat73File::open(path.c_str(), failure);
    listing(out, file.get(), failure);
    if (!file)
        return;
    std::vector<unsigned char> buffer;
    for (std::size_t i = first < 0 ? 0 : static_cast<std::size_t>(first); i < file->size(); ++i) {
        const auto variable = file->variable(i);
        const Mat73Header& header = variable->header();
        VariableHead head {};
        head.index = static_cast<int64_t>(i);
        head.classId = header.classId;
        head.complexFlag = header.complex ? 1 : 0;
        head.dimensionCount = static_cast<int32_t>(std::min<std::size_t>(header.dims.size(), INT32_MAX));
        if (!header.refusal.empty()) {
            head.refused = 1;
            copyText(head.text, header.refusal);
            out.frame(kVariable, head);
            continue;
        }
        for (std::size_t d = 0; d < header.dims.size() && d < 6; ++d)
            head.sizes[d] = header.dims[d];
        std::vector<Mat73Variable::Slab> slabs;
        uint64_t elementBytes = 0;
        if (header.usable() && withData) {
            elementBytes = variable->partBytes() * (header.complex ? 2 : 1);
            // The variable's bytes fit 64 bits: the checks of its storage multiplied them.
            head.dataBytes = variable->elements() * elementBytes;
            try {
                slabs = variable->slabs(kSlabBytes);
                uint64_t most = 0;
                for (const auto& s : slabs)
                    most = std::max(most, s.elements * elementBytes);
                if (most > SIZE_MAX)
                    throw std::bad_alloc();
                if (buffer.size() < most)
                    buffer.resize(static_cast<std::size_t>(most));
            } catch (const std::bad_alloc&) {
                head.refused = 1;
                head.dataBytes = 0;
                copyText(head.text, kNoMemory);
                out.frame(kVariable, head);
                continue;
            }
        }
        out.frame(kVariable, head);
        if (head.dataBytes > 0)
            sendData(out, *variable, slabs, elementBytes, buffer);
    }
    ClosedHead closed {};
    closed.result = file->close();
    out.frame(kClosed, closed);
}

} // namespace

int serve(int in, int out)
{
    Replies replies(out);
    for (;;) {
        Request request {};
        if (!readAll(in, &request, sizeof request))
            return 0; // the program closed its end
        if (request.magic != kRequestMagic)
            return 1;
        if (request.command == kStop)
            return 0;
        if (request.command != kRead || request.pathLength < 1 || request.pathLength > PATH_MAX)
            return 1;
        std::string path(static_cast<std::size_t>(request.pathLength), '\0');
        if (!readAll(in, path.data(), path.size()) || path.find('\0') != std::string::npos)
            return 1;
        readFile(replies, path, request.first, request.withData != 0);
    }
}

} // namespace qv::veskar::reader
