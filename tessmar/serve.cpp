#include "tessmar/serve.h"

#include "core/plain_file.h"
#include "core/whole_io.h"
#include "tessmar/nifti_decode.h"
#include "tessmar/protocol.h"

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace tessmar {
namespace {

using qv::ReadAll;
using qv::WriteAll;

// Moves bytes bytes of the file at path from offset into out, a pipe, without copying them
// through this program. Nothing: out is not a pipe or the system can't splice (nothing was
// sent); false: the file failed part way.
std::optional<bool> SpliceFile(
    int out, const std::string& path, std::uint64_t offset, std::uint64_t bytes)
{
    struct stat st { };
    if (fstat(out, &st) != 0 || !S_ISFIFO(st.st_mode))
        return std::nullopt;
    std::string why;
    const int fd = qv::OpenPlainFile(path, O_RDONLY, 0, why).release();
    if (fd < 0)
        return std::nullopt;
    auto at = static_cast<loff_t>(offset);
    bool ok = true;
    bool sent = false;
    while (bytes) {
        const auto n
            = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, std::uint64_t(1) << 30));
        const ssize_t moved = splice(fd, &at, out, nullptr, n, SPLICE_F_MOVE | SPLICE_F_MORE);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0 && !sent && (errno == EINVAL || errno == ENOSYS)) {
            close(fd);
            return std::nullopt;
        }
        if (moved <= 0) {
            ok = false;
            break;
        }
        sent = true;
        bytes -= static_cast<std::uint64_t>(moved);
    }
    close(fd);
    return ok;
}

bool SendHeader(int out, const HeaderReply& reply)
{
    unsigned char bytes[kHeaderBytes];
    EncodeHeaderReply(reply, bytes);
    return WriteAll(out, bytes, sizeof bytes);
}

bool SendError(int out, const std::string& text)
{
    HeaderReply reply;
    reply.error = 1;
    reply.text = text;
    return SendHeader(out, reply);
}

} // namespace

int ServeRequests(int in, int out)
{
    for (;;) {
        unsigned char headBytes[kRequestHeadBytes];
        if (!ReadAll(in, headBytes, sizeof headBytes))
            return 0; // the end of the input ends the work like a stop record
        const RequestHead head = DecodeRequestHead(headBytes);
        if (head.magic != kRequestMagic) {
            SendError(out, "request magic number error");
            return 1;
        }
        if (head.command == kCommandStop)
            return 0;
        if (head.command != kCommandRead) {
            SendError(out, "unknown request command");
            return 1;
        }
        if (head.pathLength <= 0 || head.pathLength > PATH_MAX) {
            SendError(out, "bad request path length");
            return 1;
        }
        std::string path(static_cast<std::size_t>(head.pathLength), '\0');
        if (!ReadAll(in, path.data(), path.size()))
            return 1;
        if (head.mode < kModeHeader || head.mode > kModeData) {
            // The request itself was whole: answer it and serve the next one.
            if (!SendError(out, "bad request mode"))
                return 1;
            continue;
        }
        if (path.find('\0') != std::string::npos) {
            if (!SendError(out, "bad request path"))
                return 1;
            continue;
        }
        unsigned char magic[4];
        PutU32(magic, kDataMagic);
        NiftiSource source(path, head.mode);
        if (source.Streams() && head.mode != kModeHeader) {
            // Sent while it is read; a read failure after the header can't be told in a
            // reply any more, so it ends the program.
            if (!SendHeader(out, source.header()) || !WriteAll(out, magic, 4))
                return 1;
            std::string rawPath;
            std::uint64_t rawOffset = 0, rawBytes = 0;
            if (source.RawSpan(rawPath, rawOffset, rawBytes)) {
                if (const auto spliced = SpliceFile(out, rawPath, rawOffset, rawBytes)) {
                    if (!*spliced)
                        return 1;
                    continue;
                }
            }
            std::vector<unsigned char> piece;
            std::size_t sent = 0;
            while (source.Next(piece)) {
                if (!WriteAll(out, piece.data(), piece.size()))
                    return 1;
                sent += piece.size();
            }
            if (source.Failed() || sent != static_cast<std::size_t>(source.header().dataBytes))
                return 1;
            continue;
        }
        const Decoded d = DecodeNiftiFile(path, head.mode);
        if (!SendHeader(out, d.header))
            return 1;
        if (d.header.error || head.mode == kModeHeader)
            continue;
        if (!WriteAll(out, magic, 4) || !WriteAll(out, d.data.data(), d.data.size()))
            return 1;
    }
}

} // namespace tessmar
