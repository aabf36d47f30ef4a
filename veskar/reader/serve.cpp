#include "veskar/reader/serve.h"

#include "core/ready_pages.h"
#include "core/whole_io.h"
#include "veskar/mat73_file.h"
#include "veskar/mat_support.h"
#include "veskar/reader_protocol.h"

#include <array>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace qv::veskar::reader {

namespace {

// The program went away: nothing is left to do.
[[noreturn]] void lostProgram()
{
    _exit(1);
}

void writeAll(int fd, const void* from, std::size_t n)
{
    if (!WriteAll(fd, from, n))
        lostProgram();
}

// The replies, written in order by a thread of their own, so that one run of data goes to
// the program while HDF5 reads the next. Small records are copied; a run's bytes are lent and
// stay untouched until written.
class Replies {
public:
    explicit Replies(int fd)
        : fd_(fd)
        , thread_([this] { run(); })
    {
    }
    ~Replies()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    Replies(const Replies&) = delete;
    Replies& operator=(const Replies&) = delete;

    void head(FrameKind kind, uint64_t length)
    {
        const FrameHead h { kFrameMagic, kind, length };
        bytes(&h, sizeof h);
    }
    template <class T> void frame(FrameKind kind, const T& body)
    {
        head(kind, sizeof body);
        bytes(&body, sizeof body);
    }
    void bytes(const void* from, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(from);
        push(Item { std::vector<unsigned char>(p, p + n), nullptr, n, 0 });
    }
    // Queues n bytes at from; they must stay as they are until written(the result).
    uint64_t lend(const void* from, std::size_t n)
    {
        return push(Item { {}, static_cast<const unsigned char*>(from), n, 0 });
    }
    void waitWritten(uint64_t seq)
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return written_ >= seq; });
    }
    void drain() { waitWritten(queued_); }

private:
    struct Item {
        std::vector<unsigned char> owned;
        const unsigned char* lent;
        std::size_t n;
        uint64_t seq;
    };
    uint64_t push(Item item)
    {
        std::lock_guard<std::mutex> lock(m_);
        item.seq = ++queued_;
        const uint64_t seq = item.seq;
        queue_.push_back(std::move(item));
        cv_.notify_all();
        return seq;
    }
    void run()
    {
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            writeAll(fd_, item.lent ? item.lent : item.owned.data(), item.n);
            {
                std::lock_guard<std::mutex> lock(m_);
                written_ = item.seq;
            }
            cv_.notify_all();
        }
    }

    int fd_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    uint64_t queued_ = 0;
    uint64_t written_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

// Two buffers for the runs of data: one is read into while the other is written.
struct RunBuffers {
    std::array<std::unique_ptr<unsigned char[]>, 2> bytes;
    std::size_t size = 0; // of each
    std::array<uint64_t, 2> lentAs { 0, 0 }; // the reply that lent each, 0 for none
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
void sendData(Replies& out, const Mat73Variable& variable,
    const std::vector<Mat73Variable::Slab>& slabs, uint64_t elementBytes, RunBuffers& buffers)
{
    DoneHead done {};
    std::size_t k = 0;
    for (const Mat73Variable::Slab& slab : slabs) {
        const auto bytes = static_cast<std::size_t>(slab.elements * elementBytes);
        out.head(kData, bytes);
        const std::size_t b = k++ % 2;
        out.waitWritten(buffers.lentAs[b]);
        unsigned char* to = buffers.bytes[b].get();
        const bool read = variable.read(&slab, to, Mat73Variable::Parts::Interleaved);
        // The announced bytes go in any case, so that the program stays in step.
        if (!read)
            std::memset(to, 0, bytes);
        buffers.lentAs[b] = out.lend(to, bytes);
        if (!read) {
            done.failed = 1;
            copyText(done.text, kRefusedUnreadable);
            break;
        }
    }
    out.frame(kDone, done);
}

void readFile(Replies& out, const std::string& path, int64_t first, bool withData,
    const std::vector<bool>& skip)
{
    Mat73Failure failure;
    const auto file = Mat73File::open(path.c_str(), failure);
    listing(out, file.get(), failure);
    if (!file)
        return;
    // Each variable is checked after the listing went out, the program told of it first: a
    // fault of HDF5 on its header ends the reader with the program knowing which one it was.
    file->check(skip, [&out](std::size_t index, uint64_t chunks) {
        ProgressHead progress { static_cast<int64_t>(index), chunks };
        out.frame(kProgress, progress);
        if (chunks == 0)
            out.drain();
    });
    // The checks are over (index -1).
    out.frame(kProgress, ProgressHead { -1, 0 });
    RunBuffers buffers;
    for (std::size_t i = first < 0 ? 0 : static_cast<std::size_t>(first); i < file->size(); ++i) {
        // What was said of the variables before reaches the program before HDF5 looks at this
        // one: a fault there ends the reader with everything before it told.
        out.drain();
        const auto variable = file->variable(i);
        const Mat73Header& header = variable->header();
        VariableHead head {};
        head.index = static_cast<int64_t>(i);
        head.classId = header.classId;
        head.complexFlag = header.complex ? 1 : 0;
        head.dimensionCount
            = static_cast<int32_t>(std::min<std::size_t>(header.dims.size(), INT32_MAX));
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
                if (buffers.size < most) {
                    // Nothing may still be written from the buffers that grow.
                    out.drain();
                    buffers.lentAs = { 0, 0 };
                    buffers.size = 0;
                    for (auto& b : buffers.bytes) {
                        b.reset();
                        b.reset(new unsigned char[static_cast<std::size_t>(most)]);
                        readyPages(b.get(), most);
                    }
                    buffers.size = static_cast<std::size_t>(most);
                }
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
            sendData(out, *variable, slabs, elementBytes, buffers);
    }
    out.drain();
    ClosedHead closed {};
    closed.result = file->close();
    out.frame(kClosed, closed);
    out.drain();
}

} // namespace

int serve(int in, int out)
{
    Replies replies(out);
    for (;;) {
        Request request {};
        if (!ReadAll(in, &request, sizeof request))
            return 0; // the program closed its end
        if (request.magic != kRequestMagic)
            return 1;
        if (request.command == kStop)
            return 0;
        if (request.command != kRead || request.pathLength < 1 || request.pathLength > PATH_MAX)
            return 1;
        std::string path(static_cast<std::size_t>(request.pathLength), '\0');
        if (!ReadAll(in, path.data(), path.size()) || path.find('\0') != std::string::npos)
            return 1;
        if (request.skipCount < 0 || request.skipCount > INT32_MAX / 8)
            return 1;
        std::vector<bool> skip;
        for (int32_t k = 0; k < request.skipCount; ++k) {
            int64_t index = -1;
            if (!ReadAll(in, &index, sizeof index) || index < 0 || index > INT32_MAX)
                return 1;
            if (skip.size() <= static_cast<std::size_t>(index))
                skip.resize(static_cast<std::size_t>(index) + 1);
            skip[static_cast<std::size_t>(index)] = true;
        }
        readFile(replies, path, request.first, request.withData != 0, skip);
    }
}

} // namespace qv::veskar::reader
