// The library against pydicom on pydicom's own test files as Debian installs them: a
// big-endian file of 32-bit samples, its RLE copy whose header elements are stored as UN, and
// colour files that hold their whole image. Skipped where the files are not installed.

#include "tests/dorvex/dorvex_loader.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

namespace qv::test {
namespace {

const std::filesystem::path kPydicomFiles
    = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

// For each file (argv 2 on) prints one line: its name, modality, study ID, series number,
// instance number (-1 without one), the delivered sample bytes and colour flag; writes its
// pixel array as the library delivers it (little-endian samples of the allocated width, colour
// as interleaved 8-bit RGB) to <folder argv 1>/<name>.bin.
const char* kDescribe = R"(
import os, sys, numpy as np, pydicom
from pydicom.pixel_data_handlers.util import convert_color_space
number = lambda v: -1 if v is None or v == '' else int(v)
for path in sys.argv[2:]:
    ds = pydicom.dcmread(path)
    a = ds.pixel_array
    rgb = ds.SamplesPerPixel == 3
    if rgb:
        if ds.PhotometricInterpretation.startswith('YBR'):
            a = convert_color_space(a, 'YBR_FULL', 'RGB')
        a = a.astype('u1')
        sample = 1
    else:
        sample = ds.BitsAllocated // 8
        a = a.astype(('<i' if ds.PixelRepresentation else '<u') + str(sample))
    name = os.path.basename(path)
    open(os.path.join(sys.argv[1], name + '.bin'), 'wb').write(a.tobytes())
    print(name, ds.Modality, repr(str(ds.get('StudyID', ''))), number(ds.get('SeriesNumber')),
          number(ds.get('InstanceNumber')), sample, int(rgb))
)";

struct PeerImage {
    std::string modality, studyId;
    int series = 0, instance = 0, sampleBytes = 0, rgb = 0;
    std::vector<char> pixels;
};

// pydicom's reading of each file, by file name.
std::map<std::string, PeerImage> describe(
    const std::vector<std::filesystem::path>& files, const TempDir& dir)
{
    std::vector<std::string> args { dir.path().string() };
    for (const auto& f : files)
        args.push_back(f.string());
    const PeerResult r = runPython(kDescribe, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, PeerImage> out;
    std::istringstream lines(r.out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream line(text);
        std::string name;
        PeerImage p;
        line >> name >> p.modality >> p.studyId >> p.series >> p.instance >> p.sampleBytes >> p.rgb;
        p.studyId = p.studyId.size() >= 2 ? p.studyId.substr(1, p.studyId.size() - 2) : "";
        p.pixels = readFileBytes(dir / (name + ".bin"));
        out[name] = std::move(p);
    }
    return out;
}

// The record's number of a text: its leading decimal integer, 0 without one.
int leadingNumber(const std::string& text)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : static_cast<int>(v);
}

TEST(DorvexDebianFiles, PydicomTestFilesReadAsPydicomReadsThem)
{
    if (!std::filesystem::exists(kPydicomFiles / "rtdose_expb.dcm"))
        GTEST_SKIP() << "pydicom's test files are not installed";
    const DorvexApi& api = loadDorvex();
    ASSERT_EQ(api.Init(), 0);
    TempDir dir;
    struct Case {
        const char* name;
        int colourTolerance; // colour conversion by another implementation may round differently
    };
    // rtdose_expb: explicit big-endian, 32-bit samples in 16-bit words; rtdose_rle: the same
    // image RLE-compressed, its Modality, Study ID and Series Number stored as UN.
    const Case cases[] = { { "rtdose_expb.dcm", 0 }, { "rtdose_rle.dcm", 0 }, { "rtdose.dcm", 0 },
        { "MR_small_expb.dcm", 0 }, { "MR_small_bigendian.dcm", 0 }, { "ExplVR_BigEnd.dcm", 0 },
        { "SC_rgb_small_odd.dcm", 0 }, { "SC_ybr_full_422_uncompressed.dcm", 2 } };
    std::vector<std::filesystem::path> files;
    for (const Case& c : cases)
        if (std::filesystem::exists(kPydicomFiles / c.name))
            files.push_back(kPydicomFiles / c.name);
    const auto peer = describe(files, dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = kPydicomFiles / c.name;
        if (!std::filesystem::exists(file))
            continue;
        ASSERT_EQ(peer.count(c.name), 1u);
        const PeerImage& want = peer.at(c.name);
        DicomInfoRecord r {};
        r.request = qv::dorvex::kRequestData;
        ASSERT_EQ(api.ReadDicomInfo(file.string().c_str(), &r), 0) << recordText(r.message);
        EXPECT_EQ(recordText(r.text1), want.modality);
        EXPECT_EQ(r.exam, leadingNumber(want.studyId));
        EXPECT_EQ(r.series, std::max(want.series, 0));
        EXPECT_EQ(r.image, std::max(want.instance, 0));
        EXPECT_EQ(r.sampleBytes, want.sampleBytes);
        EXPECT_EQ(r.rgb != 0, want.rgb != 0);
        ASSERT_EQ(static_cast<std::size_t>(r.requestedBytes), want.pixels.size());
        std::vector<char> image(want.pixels.size());
        ASSERT_EQ(api.ReadDicomImage(&r, image.data()), 0) << recordText(r.message);
        if (c.colourTolerance == 0) {
            std::size_t differ = 0;
            for (std::size_t i = 0; i < image.size(); ++i)
                differ += image[i] != want.pixels[i];
            EXPECT_EQ(differ, 0u) << "bytes differing from pydicom";
        } else {
            for (std::size_t i = 0; i < image.size(); ++i)
                ASSERT_LE(std::abs(int(static_cast<unsigned char>(image[i]))
                              - int(static_cast<unsigned char>(want.pixels[i]))),
                    c.colourTolerance)
                    << i;
        }
    }
    EXPECT_EQ(api.Free(), 0);
}

} // namespace
} // namespace qv::test
