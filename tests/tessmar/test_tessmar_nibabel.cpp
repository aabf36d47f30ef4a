// The converter's decoding against nibabel: files of every type, 1 to 6 dimensions, spacings,
// scaling, colour, gzip, NIfTI-2 and both byte orders give nibabel's dataobj values, byte for
// byte (NaN and infinities included), and the first x-y plane in preview mode.

#include "tessmar/nifti_decode.h"
#include "tests/support/peer.h"
#include "tests/tessmar/nifti_case_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv::test {
namespace {

class TessmarNibabel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        const PeerResult r = runPython(
            "import runpy, sys; sys.argv = sys.argv[1:]; runpy.run_path(sys.argv[0], run_name='__main__')",
            { std::string(QV_TESSMAR_TESTS_DIR) + "/nifti_cases.py", dir_->path().string(), "big" });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        cases_ = new std::vector<NiftiCase>(ReadNiftiCases(dir_->path()));
    }
    static void TearDownTestSuite()
    {
        delete cases_;
        delete dir_;
    }
    static TempDir* dir_;
    static std::vector<NiftiCase>* cases_;
};
TempDir* TessmarNibabel::dir_ = nullptr;
std::vector<NiftiCase>* TessmarNibabel::cases_ = nullptr;

TEST_F(TessmarNibabel, EveryFileGivesNibabelsValuesSizesAndSpacings)
{
    ASSERT_GE(cases_->size(), 30u);
    for (const NiftiCase& c : *cases_) {
        SCOPED_TRACE(c.name);
        const tessmar::Decoded d = tessmar::DecodeNiftiFile(c.file, tessmar::kModeData);
        ASSERT_EQ(d.header.error, 0) << d.header.text;
        EXPECT_EQ(d.header.type, c.type);
        EXPECT_EQ(d.header.rgb, c.rgb);
        for (int a = 0; a < 6; ++a) {
            EXPECT_EQ(d.header.sizes[a], c.sizes[a]) << "axis " << a;
            EXPECT_FLOAT_EQ(d.header.spacings[a], c.spacings[a]) << "axis " << a;
        }
        ASSERT_EQ(static_cast<std::size_t>(d.header.dataBytes), c.expect.size());
        ASSERT_EQ(d.data.size(), c.expect.size());
        // Byte equality keeps NaN, infinities and the sign of zero honest.
        EXPECT_EQ(std::memcmp(d.data.data(), c.expect.data(), c.expect.size()), 0);
    }
}

TEST_F(TessmarNibabel, PreviewIsTheFirstPlaneAndHeaderModeSendsNoData)
{
    for (const NiftiCase& c : *cases_) {
        SCOPED_TRACE(c.name);
        const tessmar::Decoded p = tessmar::DecodeNiftiFile(c.file, tessmar::kModePreview);
        ASSERT_EQ(p.header.error, 0) << p.header.text;
        const std::size_t plane = c.expect.size() / static_cast<std::size_t>(c.sizes[2] * c.sizes[3] * c.sizes[4] * c.sizes[5]);
        ASSERT_EQ(static_cast<std::size_t>(p.header.dataBytes), plane);
        ASSERT_EQ(p.data.size(), plane);
        EXPECT_EQ(std::memcmp(p.data.data(), c.expect.data(), plane), 0);
        const tessmar::Decoded h = tessmar::DecodeNiftiFile(c.file, tessmar::kModeHeader);
        EXPECT_EQ(h.header.error, 0);
        EXPECT_TRUE(h.data.empty());
        EXPECT_EQ(h.header.sizes[1], c.sizes[1]);
    }
}

} // namespace
} // namespace qv::test
