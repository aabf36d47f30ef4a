// AVI movies through FFmpeg, checked with Debian's ffprobe and ffmpeg: codec, size, rate and
// frame positions of each codec, the decoded pictures of the lossless ones, the name rule, a
// cancelled codec choice and the result codes of failures.

#include "fileio/formats/save_avi.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {
namespace {

// For each pair of arguments (movie, reference or ""): prints codec, width, height and rate of
// the movie's video stream, then one line per packet ("pts size"), then whether the decoded
// frames (BGR 24) equal the bytes of the reference ("1 bytes"/"0 bytes", "-" without one) and
// a line "==". One interpreter for all movies keeps the test quick.
constexpr const char* kProbe = R"(
import json, subprocess, sys
args = sys.argv[1:]
for movie, reference in zip(args[0::2], args[1::2]):
    info = json.loads(subprocess.run(['ffprobe', '-v', 'error', '-of', 'json', '-show_streams',
        '-show_packets', '-select_streams', 'v:0', movie], capture_output=True, check=True).stdout)
    s = info['streams'][0]
    print(s['codec_name'], s['width'], s['height'], s['r_frame_rate'])
    for p in info['packets']:
        print(p['pts'], p['size'])
    if reference:
        raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', movie, '-f', 'rawvideo', '-pix_fmt',
            'bgr24', '-vsync', 'passthrough', '-'], capture_output=True, check=True).stdout
        print(1 if raw == open(reference, 'rb').read() else 0, len(raw))
    else:
        print('-')
    print('==')
)";

struct Probe {
    std::string head;
    std::vector<std::pair<long, long>> packets; // pts, size
    std::string decoded;
};

std::vector<Probe> probe(const std::vector<std::string>& movieAndReference)
{
    const PeerResult r = runPython(kProbe, movieAndReference);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<Probe> out;
    std::vector<std::string> lines;
    std::string line;
    for (char c : r.out) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line != "==") {
            lines.push_back(line);
        } else if (lines.size() >= 2) {
            Probe p;
            p.head = lines.front();
            p.decoded = lines.back();
            for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
                long pts = 0, size = 0;
                std::sscanf(lines[i].c_str(), "%ld %ld", &pts, &size);
                p.packets.push_back({ pts, size });
            }
            out.push_back(p);
            lines.clear();
        }
        line.clear();
    }
    return out;
}

// Frame k of a 10 x 6 movie: every pixel differs from its neighbours, and each frame from the
// others; rows are 32 bytes apart (padded like a bitmap's).
constexpr int kW = 10, kH = 6, kRow = 32;
std::vector<std::uint8_t> picture(int k)
{
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(kRow * kH), 0xEE);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = &bits[static_cast<std::size_t>(y * kRow + 3 * x)];
            p[0] = static_cast<std::uint8_t>(20 * x + k); // blue
            p[1] = static_cast<std::uint8_t>(40 * y + 3 * k); // green
            p[2] = static_cast<std::uint8_t>(255 - 11 * k - x * y); // red
        }
    return bits;
}

// Writes n frames; the reference file gets the frames' pixels without row padding.
void writeMovie(std::string& name, int codec, int fps, int ppt, int n, const std::string& reference)
{
    CSaveAvi avi;
    ASSERT_EQ(avi.Open(name), 1);
    ASSERT_EQ(avi.CreateStream(kW, kH, fps, ppt, n, [codec] { return codec; }), 1);
    std::vector<char> packed;
    for (int k = 0; k < n; ++k) {
        const std::vector<std::uint8_t> bits = picture(k);
        AviFrame f { kW, kH, kRow, bits.data() };
        ASSERT_EQ(avi.WriteFrame(f), 1) << k;
        for (int y = 0; y < kH; ++y)
            packed.insert(packed.end(), bits.begin() + y * kRow, bits.begin() + y * kRow + 3 * kW);
    }
    if (!reference.empty())
        writeFileBytes(reference, packed.data(), packed.size());
}

TEST(SaveAvi, EachCodecWritesTwelveFramesAtItsRate)
{
    TempDir dir;
    const struct {
        int codec;
        const char* name;
        bool lossless;
    } cases[] = {
        { kAviUncompressed, "rawvideo", true },
        { kAviMjpeg, "mjpeg", false },
        { kAviMpeg4, "mpeg4", false },
        { kAviFfv1, "ffv1", true },
    };
    std::vector<int> offered;
    for (const AviCodecInfo& c : AvailableAviCodecs())
        offered.push_back(c.codec);
    std::vector<std::string> args;
    std::vector<const char*> written;
    for (const auto& c : cases) {
        if (std::find(offered.begin(), offered.end(), c.codec) == offered.end())
            continue;
        std::string name = (dir / c.name).string();
        const std::string reference = c.lossless ? (dir / (std::string(c.name) + ".bgr")).string() : "";
        writeMovie(name, c.codec, 4, 0, 12, reference);
        EXPECT_EQ(name, (dir / c.name).string() + ".avi");
        args.insert(args.end(), { name, reference });
        written.push_back(c.name);
    }
    const std::vector<Probe> probes = probe(args);
    ASSERT_EQ(probes.size(), written.size());
    for (std::size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(written[i]);
        const Probe& p = probes[i];
        EXPECT_EQ(p.head, std::string(written[i]) + " 10 6 4/1");
        ASSERT_EQ(p.packets.size(), 12u);
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(p.packets[static_cast<std::size_t>(k)].first, k);
            EXPECT_GT(p.packets[static_cast<std::size_t>(k)].second, 0);
        }
        if (!args[2 * i + 1].empty()) {
            EXPECT_EQ(p.decoded, "1 " + std::to_string(12 * kW * kH * 3));
        }
    }
    EXPECT_EQ(offered.front(), kAviUncompressed);
}

TEST(SaveAvi, PresentationTimingDoublesTheRateAndFillsEvenPositions)
{
    TempDir dir;
    std::string name = (dir / "ppt.avi").string();
    writeMovie(name, kAviUncompressed, 4, 1, 12, "");
    EXPECT_EQ(name, (dir / "ppt.avi").string()); // already ends in ".avi"
    const std::vector<Probe> probes = probe({ name, "" });
    ASSERT_EQ(probes.size(), 1u);
    const Probe& p = probes[0];
    EXPECT_EQ(p.head, "rawvideo 10 6 8/1");
    std::vector<long> filled;
    for (const auto& [pts, size] : p.packets)
        if (size > 0)
            filled.push_back(pts);
    ASSERT_EQ(filled.size(), 12u);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(filled[static_cast<std::size_t>(k)], 2 * k);
    // The main header's total frames and the stream header's length count the 12 frames, not
    // the 23 positions.
    const std::vector<char> bytes = readFileBytes(name);
    auto field = [&](const std::string& chunk, std::size_t offset) {
        const auto at = std::search(bytes.begin(), bytes.end(), chunk.begin(), chunk.end());
        EXPECT_NE(at, bytes.end()) << chunk;
        std::uint32_t v = 0;
        if (at != bytes.end())
            std::memcpy(&v, &*at + 8 + offset, 4);
        return v;
    };
    EXPECT_EQ(field("avih", 16), 12u);
    EXPECT_EQ(field(std::string("strh\x38\0\0\0vids", 12), 32), 12u);
}

TEST(SaveAvi, NamesCancelAndFailures)
{
    TempDir dir;
    // The extension is compared case-sensitively.
    std::string upper = (dir / "MOVIE.AVI").string();
    {
        CSaveAvi avi;
        ASSERT_EQ(avi.Open(upper), 1);
    }
    EXPECT_EQ(upper, (dir / "MOVIE.AVI.avi").string());
    // Cancel in the codec choice: no stream, the last error stays 0 with an empty text.
    std::string cancelled = (dir / "cancel").string();
    {
        CSaveAvi avi;
        ASSERT_EQ(avi.Open(cancelled), 1);
        EXPECT_EQ(avi.CreateStream(kW, kH, 4, 0, 3, [] { return -1; }), 0);
        EXPECT_EQ(avi.LastError(), 0u);
        std::string text = "x";
        avi.GetErrorText(text);
        EXPECT_EQ(text, "");
        const std::vector<std::uint8_t> bits = picture(0);
        EXPECT_EQ(avi.WriteFrame({ kW, kH, kRow, bits.data() }), 0);
        EXPECT_EQ(avi.LastError(), kAviErrorWrite);
    }
    // A folder that does not exist: the open error and its text.
    std::string missing = (dir / "no" / "m.avi").string();
    CSaveAvi avi;
    EXPECT_EQ(avi.Open(missing), 0);
    EXPECT_EQ(avi.LastError(), 0x8004406Fu);
    std::string text;
    avi.GetErrorText(text);
    EXPECT_EQ(text, "A disk error occurred while opening the file.");
    EXPECT_STREQ(AviErrorText(0x80044071), "A suitable compressor cannot be found.");
    EXPECT_STREQ(AviErrorText(0x12345678), "");
    // A picture of another size than the stream's is refused, and still counted.
    std::string sized = (dir / "sized.avi").string();
    CSaveAvi other;
    ASSERT_EQ(other.Open(sized), 1);
    ASSERT_EQ(other.CreateStream(kW, kH, 4, 0, 1, [] { return kAviUncompressed; }), 1);
    const std::vector<std::uint8_t> bits = picture(0);
    EXPECT_EQ(other.WriteFrame({ kW + 2, kH, kRow, bits.data() }), 0);
    EXPECT_EQ(other.FrameCount(), 1);
}

} // namespace
} // namespace qv::test
