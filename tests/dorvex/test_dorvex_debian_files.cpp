// The library against pydicom on pydicom's own test files as Debian installs them: a
// big-endian file of 32-bit samples, its RLE copy whose header elements are stored as UN, and
// colour files that hold their whole image. Skipped where the files are not installed.

#include "tests/dorvex/dorvex_loader.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

namespace qv::test {
namespace {

const std::filesystem::path kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

// Prints modality, study ID, series number, instance number (-1 without one), the delivered
// sample bytes and colour flag; writes the pixel array as the library delivers it: little-endian
// samples of the allocated width, colour as interleaved 8-bit RGB.
const char* kDescribe = R"(
import sys, numpy as np, pydicom
from pydicom.pixel_data_handlers.util import convert_color_space
ds = pydicom.dcmread(sys.argv[1])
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
open(sys.argv[2], 'wb').write(a.tobytes())
number = lambda v: -1 if v is None or v == '' else int(v)
print(ds.Modality, repr(str(ds.get('StudyID', ''))), number(ds.get('SeriesNumber')),
      number(ds.get('InstanceNumber')), sample, int(rgb))
)";

struct PeerImage {
    std::string modality, studyId;
    int series = 0, instance = 0, sampleBytes = 0, rgb = 0;
    std::vector<char> pixels;
};

PeerImage describe(const std::filesystem::path& file, const TempDir& dir)
{
    const auto out = dir / "pixels.bin";
    const PeerResult r = runPython(kDescribe, { file.string(), out.string() });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    PeerImage p;
    std::istringstream line(r.out);
    line >> p.modality >> p.studyId >> p.series >> p.instance >> p.sampleBytes >> p.rgb;
    p.studyId = p.studyId.size() >= 2 ? p.studyId.substr(1, p.studyId.size() - 2) : "";
    p.pixels = readFileBytes(out);
    return p;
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
        { "MR_small_expb.dcm", 0 }, { "SC_rgb_small_odd.dcm", 0 },
        { "SC_ybr_full_422_uncompressed.dcm", 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = kPydicomFiles / c.name;
        if (!std::filesystem::exists(file))
            continue;
        const PeerImage want = describe(file, dir);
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
