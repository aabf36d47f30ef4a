#pragma once
// CSaveAvi: the AVI movie of a view, frame after frame, through FFmpeg's AVI muxer and one of
// its video encoders. The calls keep the order and the header values of a movie writer: open
// the file, make the stream (rate fps x (1 + presentation timing), one key frame per picture,
// frame i at position (1 + presentation timing) x i), write the frames, close on destruction;
// the headers' length fields count the frames.
// Failures keep a result code of the movie library's numbering, printed by the save dialog.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace qv {

// Result codes kept in CSaveAvi's last error (0: success).
inline constexpr std::uint32_t kAviErrorWrite = 0x8004406E;
inline constexpr std::uint32_t kAviErrorOpen = 0x8004406F;
inline constexpr std::uint32_t kAviErrorCompressor = 0x80044070;
inline constexpr std::uint32_t kAviErrorNoCompressor = 0x80044071;

// The video codecs offered for a movie.
enum AviCodec : int { kAviUncompressed = 0, kAviMjpeg, kAviMpeg4, kAviFfv1, kAviCodecCount };

struct AviCodecInfo {
    int codec;
    const char* title; // shown in the chooser
    const char* encoder; // FFmpeg's encoder name
};
// The codecs whose encoders this FFmpeg has, in the order above.
std::vector<AviCodecInfo> AvailableAviCodecs();

// One picture: 24-bit BGR pixels, rows top-down, rowBytes apart.
struct AviFrame {
    int width = 0;
    int height = 0;
    std::int64_t rowBytes = 0;
    const std::uint8_t* bits = nullptr;
};

class CSaveAvi {
public:
    CSaveAvi();
    virtual ~CSaveAvi();
    CSaveAvi(const CSaveAvi&) = delete;
    CSaveAvi& operator=(const CSaveAvi&) = delete;

    // Appends ".avi" unless the name ends in it (case-sensitive), then creates the file for
    // writing; the movie goes through that one opened file to its end. 1 on success; a name
    // that holds no plain file (a pipe, a device, a kernel file) throws NotPlainFileError
    // (core/plain_file.h) with nothing written.
    int Open(std::string& name);
    // The stream of width x height pictures: rate fps x (1 + ppt), length frames. chooseCodec
    // asks the user for the codec (an AviCodec, or -1 for Cancel, which fails with the last
    // error left as it was). 1 on success.
    int CreateStream(int width, int height, int fps, int ppt, std::int64_t frames,
        const std::function<int()>& chooseCodec);
    // Writes the picture as the next frame; the frame counter counts failed writes too.
    int WriteFrame(const AviFrame& frame);
    // Ends a movie that failed or was cancelled: the file is closed and removed.
    void Discard();
    // The text of the last error (empty for 0 and for codes without a text).
    void GetErrorText(std::string& text) const;
    std::uint32_t LastError() const { return lastError_; }
    std::int64_t FrameCount() const { return frameCounter_; }

private:
    void close();

    int fd_ = -1; // the file opened, written through the muxer and then its headers fixed
    AVFormatContext* file_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* compressed_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* convert_ = nullptr;
    bool headerWritten_ = false;
    int width_ = 0;
    int height_ = 0;
    std::int64_t frameCounter_ = 0;
    std::int64_t written_ = 0; // frames written without failure: the headers' length
    std::string name_; // the file opened
    int ppt_ = 0;
    std::uint32_t lastError_ = 0;

    int drain();
};

// The text of a result code of the movie library (empty for any other code).
const char* AviErrorText(std::uint32_t code);

} // namespace qv
