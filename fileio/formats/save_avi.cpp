/*
 * Turns a run of BGR pictures into an AVI file: each picture is converted to the encoder's pixel
 * format, encoded, and its packets handed to the muxer, which writes through callbacks to a
 * descriptor the object holds. The calls have to come as Open, CreateStream, then WriteFrame;
 * headerWritten_ is the gate, set once the stream's header is out, and without it frames are
 * refused and no trailer is written. A CreateStream that fails midway leaves what it allocated in
 * the members for close() to release. close() also finishes a good movie and then patches the
 * frame counts in its headers.
 */
#include "fileio/formats/save_avi.h"

#include "core/byte_order.h"
#include "core/diagnostics.h"
#include "core/plain_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// CreateStream indexes this table directly by AviCodec, so the rows have to stay in the order of
// the enum.
constexpr AviCodecInfo kCodecs[kAviCodecCount] = {
    { kAviUncompressed, "uncompressed (BGR 24 bit)", "rawvideo" },
    { kAviMjpeg, "Motion JPEG", "mjpeg" },
    { kAviMpeg4, "MPEG-4 part 2", "mpeg4" },
    { kAviFfv1, "FFV1 (lossless)", "ffv1" },
};

struct ErrorRow {
    std::uint32_t code;
    const char* text;
};
constexpr ErrorRow kErrors[] = {
    { 0x80044065, "Compression is not supported for this type of data." },
    { 0x80044066, "file is corrupt file or an unrecognized format." },
    { 0x80044067, "There is not enough memory to complete the operation." },
    { 0x80044068, "internal error" },
    { 0x80044069, "bad flags" },
    { 0x8004406A, "bad parameters" },
    { 0x8004406B, "bad size" },
    { 0x8004406C, "bad handle" },
    { 0x8004406D, "A disk error occurred while reading the file." },
    { 0x8004406E, "error during write" },
    { 0x8004406F, "A disk error occurred while opening the file." },
    { 0x80044070, "compressor error" },
    { 0x80044071, "A suitable compressor cannot be found." },
    { 0x80044072, "file is read only" },
    { 0x80044073, "no data" },
    { 0x80044074, "buffer too small" },
    { 0x80044075, "can not compress" },
    { 0x800440C6, "user abort" },
};

constexpr std::uint32_t kErrorMemory = 0x80044067;
constexpr std::uint32_t kErrorBadSize = 0x8004406B;

// The encoder's pixel format closest to 24-bit BGR (BGR itself when it takes any).
AVPixelFormat pixelFormatFor(const AVCodec* encoder)
{
    if (!encoder->pix_fmts)
        return AV_PIX_FMT_BGR24;
    int loss = 0;
    return avcodec_find_best_pix_fmt_of_list(encoder->pix_fmts, AV_PIX_FMT_BGR24, 0, &loss);
}

// Stored byte by byte, so the machine's own byte order does not matter: 300 (0x12C) becomes 2C 01
// 00 00.
void putLe32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The frame counts of the headers of a finished movie: the main header's total frames
// ("avih"), the video stream's length ("strh" of "vids") and the extended header's total
// frames ("dmlh"). The muxer counts stream positions, which the presentation timing leaves
// every second one empty. Only the header list at the start of the file is read.
bool setFrameCounts(int fd, std::uint32_t frames)
{
    if (fd < 0)
        return false;
    unsigned char head[4096];
    // pread leaves the descriptor's offset alone. A file shorter than the buffer gives a smaller
    // n, which bounds both the walk and the write back.
    const ssize_t got = pread(fd, head, sizeof head, 0);
    if (got < 0)
        return false;
    const std::size_t n = static_cast<std::size_t>(got);
    bool changed = false;
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0) {
        // Chunks and lists inside [at, end): a list's chunks are walked in turn.
        std::size_t at = 12;
        // ends[d] is where the list open at depth d stops; depth 0 stands for the bytes read.
        std::size_t ends[4] = { n, 0, 0, 0 };
        int depth = 0;
        while (depth >= 0) {
            // No room for another chunk header: the list is done and the walk goes on behind it in
            // the parent. At depth 0 this makes depth -1 and ends the loop.
            if (at + 8 > ends[depth]) {
                at = ends[depth];
                --depth;
                continue;
            }
            const unsigned char* c = head + at;
            const std::uint64_t size = GetU32Le(c + 4);
            // Chunks are padded to an even length that size leaves out: 5 data bytes at offset 100
            // end at 100 + 8 + 5 + 1 = 114. The sum is 64-bit, so a size near 4 GiB cannot wrap.
            const std::uint64_t end = at + 8 + size + (size & 1);
            // Just the lists that lead to the three headers are entered, by stepping over the 12
            // bytes of "LIST", size and type; any other list is skipped whole. A list's end is
            // clamped to its parent's, so a wrong size cannot carry the walk outside.
            if (std::memcmp(c, "LIST", 4) == 0 && size >= 4 && depth < 3
                && (std::memcmp(c + 8, "hdrl", 4) == 0 || std::memcmp(c + 8, "strl", 4) == 0
                    || std::memcmp(c + 8, "odml", 4) == 0)) {
                ends[depth + 1] = static_cast<std::size_t>(std::min<std::uint64_t>(end, ends[depth]));
                ++depth;
                at += 12;
                continue;
            }
            // The size test makes sure the chunk holds the field, the test against n that the
            // field was read. With the chunk at offset 24, the count lies at 24 + 8 + 16 = 48.
            if (std::memcmp(c, "avih", 4) == 0 && size >= 20 && at + 28 <= n) {
                putLe32(head + at + 8 + 16, frames);
                changed = true;
            } else if (std::memcmp(c, "strh", 4) == 0 && size >= 36 && at + 44 <= n
                && std::memcmp(c + 8, "vids", 4) == 0) {
                putLe32(head + at + 8 + 32, frames);
                changed = true;
            } else if (std::memcmp(c, "dmlh", 4) == 0 && size >= 4 && at + 12 <= n) {
                putLe32(head + at + 8, frames);
                changed = true;
            }
            if (end <= at)
                break;
            at = static_cast<std::size_t>(std::min<std::uint64_t>(end, ends[depth]));
        }
    }
    // The block goes back whole at offset 0, with just the counts altered. When no header was
    // found nothing is written and the result is still true.
    return !changed || pwrite(fd, head, n, 0) == static_cast<ssize_t>(n);
}

// The muxer's output: the descriptor of the file opened.
int writeToFile(void* opaque, std::uint8_t* buffer, int size)
{
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    // write may take fewer bytes than asked, so the rest is offered again; an interrupted call is
    // repeated, and a call that takes nothing counts as an I/O error.
    while (done < size) {
        const ssize_t n = ::write(fd, buffer + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return AVERROR(n < 0 ? errno : EIO);
        done += static_cast<int>(n);
    }
    return size;
}

std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    // AVSEEK_SIZE asks for the file's size without moving. AVSEEK_FORCE is a hint bit that lseek
    // does not know, hence the mask below.
    if (whence == AVSEEK_SIZE) {
        struct stat st { };
        return fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

// Ends the muxer's output over the descriptor: its buffer flushed and freed.
void closeOutput(AVIOContext** output)
{
    if (!*output)
        return;
    // The flush calls writeToFile, so the descriptor must still be open here. The buffer is freed
    // through the context because the library may have replaced the one that Open allocated.
    avio_flush(*output);
    av_freep(&(*output)->buffer);
    avio_context_free(output);
}

} // namespace

std::vector<AviCodecInfo> AvailableAviCodecs()
{
    std::vector<AviCodecInfo> out;
    for (const AviCodecInfo& c : kCodecs)
        if (avcodec_find_encoder_by_name(c.encoder))
            out.push_back(c);
    return out;
}

const char* AviErrorText(std::uint32_t code)
{
    for (const ErrorRow& r : kErrors)
        if (r.code == code)
            return r.text;
    return "";
}

// The log level set here holds for the whole process, not just for this object.
CSaveAvi::CSaveAvi()
{
    // The library's own notes (such as pixel-format hints) would only clutter the terminal.
    av_log_set_level(AV_LOG_ERROR);
}

CSaveAvi::~CSaveAvi()
{
    Guarded("CSaveAvi::~CSaveAvi", [this] { close(); });
}

void CSaveAvi::Discard()
{
    headerWritten_ = false; // no trailer: the file goes
    close();
    if (!name_.empty())
        std::remove(name_.c_str());
    // With the name gone, a second Discard removes nothing.
    name_.clear();
}

void CSaveAvi::close()
{
    // A null frame puts the encoder into draining mode. This needs the packet, the stream and the
    // muxer, so it comes before they are released.
    if (compressed_ && headerWritten_) {
        // The encoder's delayed frames, then the index.
        if (avcodec_send_frame(compressed_, nullptr) >= 0)
            drain();
    }
    // The trailer is valid only after a written header; a movie without one is released but not
    // finished.
    const bool finished = file_ && headerWritten_ && av_write_trailer(file_) == 0;
    sws_freeContext(convert_);
    convert_ = nullptr;
    av_packet_free(&packet_);
    av_frame_free(&picture_);
    avcodec_free_context(&compressed_);
    if (file_) {
        closeOutput(&file_->pb);
        avformat_free_context(file_);
        file_ = nullptr;
    }
    // The stream belongs to the format context and went with it, so the pointer is just cleared.
    stream_ = nullptr;
    headerWritten_ = false;
    // The counts are patched last, after the muxer's own header updates have been flushed; done
    // earlier, those would overwrite them. The descriptor is still open for it.
    if (finished)
        setFrameCounts(fd_, static_cast<std::uint32_t>(std::min<std::int64_t>(written_, UINT32_MAX)));
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int CSaveAvi::Open(std::string& name)
{
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".avi") != 0)
        name += ".avi";
    // A movie still open in this object is finished first.
    close();
    headerWritten_ = false;
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, "avi", name.c_str()) < 0 || !context) {
        lastError_ = kAviErrorOpen;
        return 0;
    }
    file_ = context;
    std::string why;
    // Reading is needed as well as writing, because setFrameCounts reads the headers back.
    UniqueFd fd = OpenPlainFile(name, O_RDWR | O_CREAT | O_TRUNC, 0666, why);
    if (!fd) {
        lastError_ = kAviErrorOpen;
        // The context is released before the throw, so the object is left with no file open.
        avformat_free_context(file_);
        file_ = nullptr;
        if (!why.empty())
            throw NotPlainFileError(why);
        return 0;
    }
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    fd_ = fd.release();
    // The callbacks get the address of fd_, not its value, so fd_ is set beforehand and has to
    // stay in place while the output lives.
    file_->pb = buffer ? avio_alloc_context(buffer, kBufferSize, 1, &fd_, nullptr, writeToFile, seekInFile)
                       : nullptr;
    if (!file_->pb) {
        av_free(buffer);
        lastError_ = kAviErrorOpen;
        close();
        std::remove(name.c_str());
        return 0;
    }
    name_ = name;
    lastError_ = 0;
    return 1;
}

int CSaveAvi::CreateStream(int width, int height, int fps, int ppt, std::int64_t frames,
    const std::function<int()>& chooseCodec)
{
    // Any nonzero ppt counts as 1, so the factor 1 + ppt_ is 1 or 2.
    ppt_ = ppt ? 1 : 0;
    frameCounter_ = 0;
    written_ = 0;
    if (!file_) {
        lastError_ = kAviErrorOpen;
        return 0;
    }
    if (width <= 0 || height <= 0 || fps < 1 || fps > 65535 || frames < 0) {
        lastError_ = kErrorBadSize;
        return 0;
    }
    const int codec = chooseCodec ? chooseCodec() : kAviUncompressed;
    if (codec < 0 || codec >= kAviCodecCount)
        return 0; // Cancel: the last error stays as it was
    const AVCodec* encoder = avcodec_find_encoder_by_name(kCodecs[codec].encoder);
    if (!encoder) {
        lastError_ = kAviErrorNoCompressor;
        return 0;
    }
    stream_ = avformat_new_stream(file_, nullptr);
    compressed_ = avcodec_alloc_context3(encoder);
    picture_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!stream_ || !compressed_ || !picture_ || !packet_) {
        lastError_ = kErrorMemory;
        return 0;
    }
    // With fps 10 and ppt_ 1 the rate is 20, and frame 3 stands at position 6, which is 6/20 = 0.3
    // s, the same moment as at 10 fps without it.
    const int rate = fps * (1 + ppt_);
    compressed_->width = width;
    compressed_->height = height;
    compressed_->pix_fmt = pixelFormatFor(encoder);
    compressed_->time_base = AVRational { 1, rate };
    compressed_->framerate = AVRational { rate, 1 };
    compressed_->gop_size = 1; // every frame a key frame
    compressed_->max_b_frames = 0;
    if (codec == kAviMjpeg || codec == kAviMpeg4) {
        // Asks for a constant quantiser of 2 instead of a bit rate; FF_QP2LAMBDA converts it to
        // the units of global_quality.
        compressed_->flags |= AV_CODEC_FLAG_QSCALE;
        compressed_->global_quality = FF_QP2LAMBDA * 2;
    }
    if (file_->oformat->flags & AVFMT_GLOBALHEADER)
        compressed_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(compressed_, encoder, nullptr) < 0) {
        lastError_ = kAviErrorCompressor;
        return 0;
    }
    // Copied after the encoder is opened, since opening may fill in the codec's extra data that
    // the muxer's header needs.
    if (avcodec_parameters_from_context(stream_->codecpar, compressed_) < 0) {
        lastError_ = kAviErrorCompressor;
        return 0;
    }
    stream_->time_base = compressed_->time_base;
    stream_->avg_frame_rate = AVRational { rate, 1 };
    stream_->r_frame_rate = AVRational { rate, 1 };
    stream_->nb_frames = frames;
    picture_->format = compressed_->pix_fmt;
    picture_->width = width;
    picture_->height = height;
    if (av_frame_get_buffer(picture_, 0) < 0) {
        lastError_ = kErrorMemory;
        return 0;
    }
    // Source and target have the same size, so this converts just the pixel format and the point
    // filter is enough.
    convert_ = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, compressed_->pix_fmt,
        SWS_POINT, nullptr, nullptr, nullptr);
    if (!convert_) {
        lastError_ = kAviErrorCompressor;
        return 0;
    }
    if (avformat_write_header(file_, nullptr) < 0) {
        lastError_ = kAviErrorWrite;
        return 0;
    }
    headerWritten_ = true;
    width_ = width;
    height_ = height;
    lastError_ = 0;
    return 1;
}

// Writes out all packets the encoder has ready. Wanting more input (EAGAIN) and being at the end
// (EOF) both count as success.
int CSaveAvi::drain()
{
    for (;;) {
        const int r = avcodec_receive_packet(compressed_, packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return 1;
        if (r < 0) {
            lastError_ = kAviErrorCompressor;
            return 0;
        }
        // avformat_write_header may have changed the stream's time base, so the times are
        // converted from the encoder's.
        av_packet_rescale_ts(packet_, compressed_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        packet_->flags |= AV_PKT_FLAG_KEY;
        const int w = av_interleaved_write_frame(file_, packet_);
        av_packet_unref(packet_);
        if (w < 0) {
            lastError_ = kAviErrorWrite;
            return 0;
        }
    }
}

int CSaveAvi::WriteFrame(const AviFrame& frame)
{
    // The position is taken before the checks, so a failed frame leaves its slot empty: with ppt_
    // 0, if frame 3 fails the next one still goes to position 4.
    const std::int64_t position = (1 + ppt_) * frameCounter_;
    ++frameCounter_;
    if (!headerWritten_ || !frame.bits) {
        lastError_ = kAviErrorWrite;
        return 0;
    }
    // Rows may be padded: 100 pixels need at least 300 bytes, and 304 is accepted. The upper limit
    // is there because the stride passed on is an int.
    if (frame.width != width_ || frame.height != height_ || frame.rowBytes < 3 * std::int64_t { frame.width }
        || frame.rowBytes > INT32_MAX) {
        lastError_ = kErrorBadSize;
        return 0;
    }
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(picture_) < 0) {
        lastError_ = kErrorMemory;
        return 0;
    }
    const std::uint8_t* source[4] = { frame.bits, nullptr, nullptr, nullptr };
    const int stride[4] = { static_cast<int>(frame.rowBytes), 0, 0, 0 };
    sws_scale(convert_, source, stride, 0, height_, picture_->data, picture_->linesize);
    picture_->pts = position;
    picture_->key_frame = 1;
    picture_->pict_type = AV_PICTURE_TYPE_I;
    if (avcodec_send_frame(compressed_, picture_) < 0) {
        lastError_ = kAviErrorCompressor;
        return 0;
    }
    if (!drain())
        return 0;
    ++written_;
    lastError_ = 0;
    return 1;
}

void CSaveAvi::GetErrorText(std::string& text) const
{
    text = AviErrorText(lastError_);
}

} // namespace qv
