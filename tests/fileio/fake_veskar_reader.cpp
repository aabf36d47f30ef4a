// A stand-in for the MAT reader veskar_reader that fails on purpose, chosen by the environment
// variable QV_FAKE_READER. Every request lists three variables: "a" double 2 x 2 holding 1 2
// 3 4, "big" int32 1 x 3 holding 7 8 9, "c" single 1 x 2 holding 0.5 1.5, and sends them from
// the request's first index on, unless the fault says otherwise when it comes to "big":
//   good          sends everything
//   crash_header  ends on SIGSEGV while it checks big, after the listing and its progress for
//                 big, as the real reader does when HDF5 fails on a variable's header; a
//                 request that skips big gets big refused
//   crash_check_always  the same on every variable it checks
//   hang_header   sends nothing more while it checks big
//   crash_data    sends big's header and half its data, then ends on SIGSEGV
//   hang          sends nothing more
//   out_of_step   a record with a wrong magic instead of big's header
//   exit0         ends with code 0 instead of big's header
//   crash_always  ends on SIGSEGV before the first variable it was asked for, every time
//   hang_listing  sends nothing at all, not even the list

#include "core/whole_io.h"
#include "veskar/reader_protocol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <csignal>
#include <unistd.h>

namespace {

namespace rp = qv::veskar::reader;

bool ReadAll(void* to, std::size_t n)
{
    return qv::ReadAll(0, to, n);
}

void WriteAll(const void* from, std::size_t n)
{
    if (!qv::WriteAll(1, from, n))
        _exit(1);
}

void Head(uint32_t kind, uint64_t length)
{
    const rp::FrameHead h { rp::kFrameMagic, kind, length };
    WriteAll(&h, sizeof h);
}

template <class T> void Frame(uint32_t kind, const T& body)
{
    Head(kind, sizeof body);
    WriteAll(&body, sizeof body);
}

[[noreturn]] void Hang()
{
    for (;;)
        pause();
}

[[noreturn]] void Crash()
{
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    _exit(3);
}

struct Variable {
    const char* name;
    int32_t classId;
    uint64_t sizes[2];
    std::string data;
};

std::string Bytes(const void* p, std::size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

} // namespace

int main()
{
    const char* chosen = std::getenv("QV_FAKE_READER");
    const std::string fault = chosen ? chosen : "good";
    const double a[4] = { 1, 2, 3, 4 };
    const int32_t big[3] = { 7, 8, 9 };
    const float c[2] = { 0.5f, 1.5f };
    const Variable variables[3] = {
        { "a", 6, { 2, 2 }, Bytes(a, sizeof a) },
        { "big", 12, { 1, 3 }, Bytes(big, sizeof big) },
        { "c", 7, { 1, 2 }, Bytes(c, sizeof c) },
    };
    for (;;) {
        rp::Request request {};
        if (!ReadAll(&request, sizeof request) || request.magic != rp::kRequestMagic)
            return 1;
        if (request.command == rp::kStop)
            return 0;
        std::string path(static_cast<std::size_t>(request.pathLength), '\0');
        if (!ReadAll(path.data(), path.size()))
            return 1;
        bool skipped[3] = { false, false, false };
        for (int32_t k = 0; k < request.skipCount; ++k) {
            int64_t index = -1;
            if (!ReadAll(&index, sizeof index))
                return 1;
            if (index >= 0 && index < 3)
                skipped[index] = true;
        }
        if (fault == "hang_listing")
            Hang();
        rp::ListingHead listing {};
        listing.count = 3;
        uint64_t length = sizeof listing;
        for (const Variable& v : variables)
            length += 4 + std::strlen(v.name);
        Head(rp::kListing, length);
        WriteAll(&listing, sizeof listing);
        for (const Variable& v : variables) {
            const auto n = static_cast<uint32_t>(std::strlen(v.name));
            WriteAll(&n, sizeof n);
            WriteAll(v.name, n);
        }
        // The variables are checked after the listing, each announced first.
        for (int64_t i = 0; i < 3; ++i) {
            if (skipped[i])
                continue;
            Frame(rp::kProgress, rp::ProgressHead { i, 0 });
            if ((i == 1 && fault == "crash_header") || fault == "crash_check_always")
                Crash();
            if (i == 1 && fault == "hang_header")
                Hang();
        }
        Frame(rp::kProgress, rp::ProgressHead { -1, 0 });
        for (int64_t i = request.first; i < 3; ++i) {
            const Variable& v = variables[i];
            if (skipped[i]) {
                rp::VariableHead head {};
                head.index = i;
                head.refused = 1;
                Frame(rp::kVariable, head);
                continue;
            }
            if (fault == "crash_always" && i == request.first)
                Crash();
            const bool atBig = i == 1;
            if (atBig && fault == "hang")
                Hang();
            if (atBig && fault == "exit0")
                _exit(0);
            if (atBig && fault == "out_of_step") {
                const rp::FrameHead wrong { 0x12345678u, rp::kVariable, sizeof(rp::VariableHead) };
                WriteAll(&wrong, sizeof wrong);
                Hang();
            }
            rp::VariableHead head {};
            head.index = i;
            head.classId = v.classId;
            head.dimensionCount = 2;
            head.sizes[0] = v.sizes[0];
            head.sizes[1] = v.sizes[1];
            head.dataBytes = request.withData ? v.data.size() : 0;
            Frame(rp::kVariable, head);
            if (!request.withData)
                continue;
            Head(rp::kData, v.data.size());
            if (atBig && fault == "crash_data") {
                WriteAll(v.data.data(), v.data.size() / 2);
                Crash();
            }
            WriteAll(v.data.data(), v.data.size());
            Frame(rp::kDone, rp::DoneHead {});
        }
        Frame(rp::kClosed, rp::ClosedHead {});
    }
}
