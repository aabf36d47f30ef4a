// The inversion form's pages without widgets: the data, params and mask pages' checks,
// records and descriptions, the sheet mechanics, the parameter-set chooser, and a run
// that stores the mask the mask page shows.

#include "inversion/model/mu_form_model.h"
#include "inversion/model/page_data.h"
#include "inversion/model/page_mask.h"
#include "inversion/model/page_params.h"
#include "tests/inversion/model/inversion_fixture.h"

#include "core/option_reader.h"
#include "tools/processing/model/equation_eval.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>

namespace qv::test {
namespace {

// A later page that only passes, so that runs can start from a page after the mask page.
class StubPage : public MuPage {
public:
    StubPage(MuFormModel& form, MuPageKind kind)
        : MuPage(form, kind)
    {
    }
    void Load() override { }
    void Store() override { }
    int Validate() override { return 0; }
    const char* HelpPage() const override { return "wave_output.htm"; }
};

class MuPagesTest : public ::testing::Test {
protected:
    MuPagesTest()
    {
        form.makePage = [this](MuPageKind kind) -> std::unique_ptr<MuPage> {
            if (auto p = MakeMuPage(form, kind))
                return p;
            if (kind == MuPageKind::Wrap && withStub)
                return std::make_unique<StubPage>(form, kind);
            return nullptr;
        };
        form.outputs.baseName = "run";
        form.outputs.count = 1;
        // Open comes last because it makes the first page through makePage, which has to be set by
        // then. A test therefore starts with one page, the data page, active.
        form.Open();
    }

    COstData* add(const char* name, ElementType type, uint64_t x, uint64_t y, uint64_t z,
        uint64_t t, float value = 100.0f)
    {
        COstData* a = space.NewData(type, x, y, z, t, 1, 1, name);
        EXPECT_NE(a, nullptr);
        // Only real arrays are filled with value. For the other types the parameter has no effect,
        // and a test that depends on their contents writes them itself.
        if (a && type == kTypeR4) {
            auto* v = static_cast<float*>(a->GetBuffer());
            std::fill(v, v + a->GetCount(), value);
        }
        return a;
    }
    // These accessors cast without a check, so they may be called only while the form holds a page
    // of that kind. Discarding pages ends the life of the object behind the reference, which is
    // why the tests call params() or mask() again after going back instead of keeping a reference.
    MuDataPage& data() { return *static_cast<MuDataPage*>(form.PageOf(MuPageKind::Data)); }
    MuParamsPage& params() { return *static_cast<MuParamsPage*>(form.PageOf(MuPageKind::Params)); }
    MuMaskPage& mask() { return *static_cast<MuMaskPage*>(form.PageOf(MuPageKind::Mask)); }
    int count(const std::string& text) const
    {
        // Counts history lines, not occurrences: a line that holds the text twice adds one.
        int n = 0;
        for (const std::string& line : host.history)
            n += line.find(text) != std::string::npos;
        return n;
    }
    // Chooses magnitude and x phase on the data page and moves on to the params page.
    void toParams(const char* mag, const char* phase)
    {
        // Entry 0 is the magnitude and entry 1 the x phase; entries 2 and 3 are y and z. Refresh
        // makes the page take up the names before OnNextPage validates them. If that fails the
        // form stays at index 0 and the assertion prints its status. The assertion leaves this
        // helper but not the calling test.
        data().names[0] = mag;
        data().names[1] = phase;
        data().Refresh();
        form.OnNextPage();
        ASSERT_EQ(form.ActiveIndex(), 1) << form.status;
    }
    void toMask(int offsets)
    {
        // Needs the params page to be active. OnChange reports the edit to the page, and
        // OnNextPage validates it and opens the mask page at index 2.
        params().phaseOffsets = offsets;
        params().OnChange();
        form.OnNextPage();
        ASSERT_EQ(form.ActiveIndex(), 2) << form.status;
    }

    // The order of these members matters, since they are destroyed from the last to the first: the
    // form and its pages go while the host and the data space they use still exist, and each
    // scoped guard goes before the object it refers to.
    CDataSpace space;
    ScopedGlobalDataSpace useSpace { space };
    WindowHost host;
    ScopedHost useHost { host };
    bool withStub = false;
    MuFormModel form { &space };
};

// ---------------------------------------------------------------- data page

struct DataCase {
    const char* what;
    // axisMode 1 asks for three phase arrays, 0 for x alone; dataType 1 is complex harmonic input.
    int axisMode, dataType;
    uint64_t magX, magY, phaseX, phaseY;
    ElementType phaseType;
    // withYz creates the y phase array and withZ the z phase array, so a row can name an array
    // that does not exist.
    bool withYz, withZ;
    const char* message;
};

TEST_F(MuPagesTest, DataPageChecks)
{
    // 65536 is the largest width or height accepted. The rows for that limit keep the other side
    // at 1, so that even the real magnitude of 65536 x 1 x 8 values takes just 2 MiB. The two rows
    // of unequal height or width show that a phase has to match the magnitude in both directions.
    const DataCase cases[] = {
        { "fits", 0, 0, 64, 32, 64, 32, kTypeR4, false, false, "data page valid" },
        { "phase half as high", 0, 0, 256, 256, 256, 128, kTypeR4, false, false,
            "magnitude and phase have incompatible resolutions" },
        { "phase narrower, same height", 0, 0, 64, 32, 32, 32, kTypeR4, false, false,
            "magnitude and phase have incompatible resolutions" },
        { "complex harmonic, real phase", 0, 1, 64, 32, 64, 32, kTypeR4, false, false,
            "for complex r1 i1 data, phase must be complex" },
        { "complex harmonic, complex phase", 0, 1, 64, 32, 64, 32, kTypeComplexR4, false, false,
            "data page valid" },
        { "65536 wide", 0, 0, 65536, 1, 65536, 1, kTypeN1, false, false, "data page valid" },
        { "65537 wide", 0, 0, 65537, 1, 65537, 1, kTypeN1, false, false,
            "image dimensions too large" },
        { "65537 high", 0, 0, 1, 65537, 1, 65537, kTypeN1, false, false,
            "image dimensions too large" },
        { "three axes, z missing", 1, 0, 64, 32, 64, 32, kTypeR4, true, false,
            "invalid y phase data" },
        { "three axes", 1, 0, 64, 32, 64, 32, kTypeR4, true, true, "data page valid" },
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The four names are cleared before the arrays of the row are made; a y or z phase left by
        // an earlier row could otherwise make a row valid that should fail.
        for (const char* n : { "mag", "px", "py", "pz" })
            space.DelData(n);
        add("mag", kTypeR4, c.magX, c.magY, 1, 8);
        add("px", c.phaseType, c.phaseX, c.phaseY, 1, 8);
        if (c.withYz)
            add("py", c.phaseType, c.phaseX, c.phaseY, 1, 8);
        if (c.withZ)
            add("pz", c.phaseType, c.phaseX, c.phaseY, 1, 8);
        MuDataPage& d = data();
        d.axisMode = c.axisMode;
        d.dataType = c.dataType;
        // The four names are set in every row. With axisMode 0 the y and z names point at nothing
        // and the page still validates, so they are checked for three axes alone.
        d.names[0] = "mag";
        d.names[1] = "px";
        d.names[2] = "py";
        d.names[3] = "pz";
        d.Refresh();
        d.Validate();
        EXPECT_EQ(d.Message(), c.message);
    }
}

TEST_F(MuPagesTest, DataPageMissingArraysAndRecord)
{
    MuDataPage& d = data();
    // With nothing chosen, the magnitude is the first thing reported; the x phase gets its message
    // once the magnitude is found.
    d.Validate();
    EXPECT_EQ(d.Message(), "invalid magnitude data");
    add("mag", kTypeR4, 48, 20, 1, 8);
    d.names[0] = "mag";
    d.names[1] = "nothing";
    d.Refresh();
    d.Validate();
    EXPECT_EQ(d.Message(), "invalid x phase data");

    // One phase offset against eight magnitude offsets passes here: the data page compares rows
    // and columns and leaves planes, slices and offsets to the params page.
    add("px", kTypeComplexR4, 48, 20, 1, 1);
    d.names[1] = "px";
    // Selector 2 picks the magnitude of the array. It reaches the record as mag_channel and the
    // history as the 'm' behind the name.
    d.selectors[0] = 2;
    d.dataType = 1;
    d.Refresh();
    ASSERT_EQ(d.Validate(), 0);
    EXPECT_EQ(form.rec.nx, 48);
    EXPECT_EQ(form.rec.ny, 20);
    EXPECT_STREQ(form.rec.mag_name, "mag");
    EXPECT_EQ(form.rec.mag_channel, 2);
    EXPECT_EQ(form.rec.harmonic_input, 1);
    EXPECT_EQ(form.set.harmin, 1);
    EXPECT_EQ(form.set.phase_name_x, "px");
    EXPECT_EQ(d.res[0].empty(), false);
    EXPECT_TRUE(host.historyContains("magnitude:\"mag\", 'm'\r\n"));
    EXPECT_TRUE(host.historyContains("phase complex harmonic\r\nphase:\"px\"\r\n"));

    // The record keeps the name, not a pointer into the array: deleting the array leaves
    // the status empty.
    form.rec.wave_name = "px";
    space.DelData("mag");
    EXPECT_STREQ(form.rec.mag_name, "mag");
    form.DescribeData();
    EXPECT_EQ(form.status, "");
    form.SetActive(0);
    d.Store();
    // The array is gone, so the set must hold null after Store and not a pointer to the deleted
    // magnitude.
    EXPECT_EQ(form.set.magnitude.get(), nullptr);
}

TEST_F(MuPagesTest, ValidatingTwiceDescribesOnce)
{
    add("mag", kTypeR4, 16, 8, 3, 8);
    add("px", kTypeR4, 16, 8, 3, 8);
    toParams("mag", "px");
    EXPECT_EQ(count("Quilvar beta release"), 1);
    // The argument has one bit for each page index: 0x1 is the data page, and 0x4 further down is
    // the mask page. toParams has already validated and described the page, so two more passes
    // without an edit add nothing to the history.
    EXPECT_EQ(form.ValidatePages(0x1), 0) << form.status;
    EXPECT_EQ(form.ValidatePages(0x1), 0);
    EXPECT_EQ(count("Quilvar beta release"), 1);
    EXPECT_EQ(params().Validate(), 0) << params().Message();
    EXPECT_EQ(params().Validate(), 0);
    EXPECT_EQ(count("mechanical frequency: 60.000000"), 1);
    // An edit describes again.
    params().OnChange();
    EXPECT_EQ(params().Validate(), 0);
    EXPECT_EQ(count("mechanical frequency: 60.000000"), 2);
    // Coming back to the data page refreshes it, which counts as an edit.
    form.SetActive(0);
    form.DiscardLaterPages();
    form.OnNextPage();
    EXPECT_EQ(count("Quilvar beta release"), 2);
}

// ---------------------------------------------------------------- params page

struct ParamsCase {
    const char* what;
    uint64_t phaseZ, phaseT, magZ, magT;
    int offsets, harmonic;
    const char* message;
    // The slices and the dimension expected in the set afterwards, also where validation fails;
    // they show how far the page got before it gave up. 0 is the value the test put there
    // beforehand.
    uint64_t slices;
    int dimension;
};

TEST_F(MuPagesTest, ParamsPageChecks)
{
    // The slices are the phase's planes divided by the offsets: 24 / 8 = 3 gives 3-D data, 24 / 24
    // = 1 gives 2-D. With 4 planes and 8 offsets the quotient is 0 and the page reports too few
    // slices. An offset count of 0 is refused before the division, so slices and dimension stay as
    // they were. With 8 offsets the highest harmonic accepted is 3.
    const ParamsCase cases[] = {
        { "8 offsets, harmonic 4", 1, 8, 1, 8, 8, 4, "'harmonic number' must be between 1 and 3", 1,
            2 },
        { "8 offsets, harmonic 3", 1, 8, 1, 8, 8, 3, "param page valid", 1, 2 },
        { "24 planes as 3 slices", 24, 1, 3, 8, 8, 1, "param page valid", 3, 3 },
        { "24 planes as 1 slice", 24, 1, 24, 1, 24, 1, "param page valid", 1, 2 },
        { "offsets 0", 24, 1, 24, 1, 0, 1, "too few phases", 0, 0 },
        { "magnitude of other slices", 3, 8, 1, 8, 8, 1,
            "magnitude and phase have incompatible resolutions", 3, 3 },
        { "fewer planes than offsets", 1, 4, 1, 4, 8, 1, "too few slices", 0, 2 },
    };
    for (const ParamsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The params page is dropped and made anew for each row. The form's set outlives the
        // pages, so its dimension and slices are reset by hand; values of the row before would
        // hide a field that validation left alone.
        form.SetActive(0);
        form.DiscardLaterPages();
        form.set.dimension = 0;
        form.set.nslices = 0;
        space.DelData("mag");
        space.DelData("px");
        add("mag", kTypeR4, 16, 8, c.magZ, c.magT);
        add("px", kTypeR4, 16, 8, c.phaseZ, c.phaseT);
        toParams("mag", "px");
        MuParamsPage& p = params();
        p.phaseOffsets = c.offsets;
        p.harmonicNumber = c.harmonic;
        p.OnChange();
        p.Validate();
        EXPECT_EQ(p.Message(), c.message);
        EXPECT_EQ(form.set.nslices, c.slices);
        EXPECT_EQ(form.set.dimension, c.dimension);
    }
}

TEST_F(MuPagesTest, ParamsPageSlicesRecordAndFieldOfViewZ)
{
    add("mag", kTypeR4, 16, 8, 3, 8);
    add("px", kTypeR4, 16, 8, 24, 1);
    toParams("mag", "px");
    MuParamsPage& p = params();
    EXPECT_TRUE(p.fovZEnabled); // no dimension yet
    p.phaseOffsets = 24;
    p.OnChange();
    ASSERT_EQ(p.Validate(), 0) << p.Message();
    EXPECT_EQ(form.set.dimension, 2);
    // Whether the z field of view can be edited is worked out in OnChange from the dimension the
    // last validation stored. A second OnChange is therefore needed before the flag shows the new
    // dimension: off for the single slice of 24 / 24, on again for the three slices of 24 / 8.
    p.OnChange();
    EXPECT_FALSE(p.fovZEnabled);

    p.phaseOffsets = 8;
    p.mechFreq = 90.0f;
    p.fov[0] = 0.2f;
    p.fov[2] = 0.05f;
    p.OnChange();
    ASSERT_EQ(p.Validate(), 0) << p.Message();
    EXPECT_EQ(form.set.nslices, 3u);
    EXPECT_EQ(form.set.dimension, 3);
    p.OnChange();
    EXPECT_TRUE(p.fovZEnabled);
    EXPECT_EQ(form.rec.nz, 3);
    EXPECT_EQ(form.rec.n_offsets, 8);
    // The magnitude's offsets are counted separately: its 3 x 8 planes over 3 slices give 8,
    // although the phase holds its 24 planes along z.
    EXPECT_EQ(form.rec.n_mag, 8);
    EXPECT_FLOAT_EQ(form.rec.mech_freq, 90.0f);
    EXPECT_FLOAT_EQ(form.rec.fov[0], 0.2f);
    EXPECT_FLOAT_EQ(form.rec.fov[2], 0.05f);
}

// The statements the data page's help gives for reordering a stack, read from the page and
// evaluated as the equation bar evaluates them: a stack of 3 slices x 8 offsets that holds
// each slice's offsets together (along z, or offsets along z and slices along t) becomes one
// the pages and the run's reader take slice by slice and offset by offset. Checked through
// the data and params pages and the reader of the phase.
// The statement of the data page's help in the element of that id.
std::string helpStatement(const char* id)
{
    std::ifstream page(QV_HELP_SOURCE_DIR "/wave_data.htm");
    std::stringstream html;
    html << page.rdbuf();
    // The match object keeps iterators into this string, so it has to be a named local that lives
    // until the result is built.
    const std::string text = html.str();
    std::smatch m;
    // The second group is the statement. It stops at the first "<", so the element must hold plain
    // text without nested tags, and the id has to be its only attribute. Quotes are the one entity
    // turned back into a character. A missing file or id gives an empty string, which the callers
    // assert against.
    const std::regex element(std::string("<(pre|code) id=\"") + id + "\">([^<]*)</(pre|code)>");
    return std::regex_search(text, m, element)
        ? std::regex_replace(std::string(m[2]), std::regex("&quot;"), "\"")
        : std::string();
}

TEST_F(MuPagesTest, TheHelpsReorderStatementsGiveTheOrderTheRunReads)
{
    auto statementOf = [](const char* id) { return helpStatement(id); };
    constexpr int kX = 5, kY = 3, kSlices = 3, kOffsets = 8, kPixels = kX * kY;
    struct Case {
        const char* id;
        uint64_t z, t; // the stack's sizes as it came
    };
    // The same 24 images come in two shapes, 24 planes along z or 8 along z by 3 along t. In
    // memory both hold the eight offsets of slice 0 first, then those of slice 1.
    for (const Case c : { Case { "reorder", kSlices * kOffsets, 1 }, Case { "reorder_t", kOffsets, kSlices } }) {
        SCOPED_TRACE(c.id);
        std::string statement = statementOf(c.id);
        ASSERT_FALSE(statement.empty());
        // Pixel x, y of slice s at offset o holds 1000 s + 100 o + x + kX y; image k of the
        // stack is offset k mod 8 of slice k / 8.
        space.DelData("w");
        space.DelData("mag");
        COstData* w = add("w", kTypeR4, kX, kY, c.z, c.t);
        auto* v = static_cast<float*>(w->GetBuffer());
        // Image 17, for example, is offset 1 of slice 2 and starts at 2100. With 15 pixels and 8
        // offsets the three parts of the number do not overlap, so each value names its own place,
        // and the largest, 2714, is exact in a float. That allows the plain comparison below.
        for (int k = 0; k < kSlices * kOffsets; ++k)
            for (int i = 0; i < kPixels; ++i)
                v[k * kPixels + i] = float(1000 * (k / kOffsets) + 100 * (k % kOffsets) + i);
        add("mag", kTypeR4, kX, kY, kSlices, 1);
        // The statement reorders "w" under its own name, so the pages below get the new order. If
        // it fails, the last status text says why.
        ASSERT_TRUE(proc::EvaluateStatement(statement)) << host.status.back();

        if (form.ActiveIndex() != 0) { // back to the data page, as a click on its tab
            form.SetActive(0);
            form.DiscardLaterPages();
        }
        toParams("mag", "w");
        params().phaseOffsets = kOffsets;
        params().OnChange();
        ASSERT_EQ(params().Validate(), 0) << params().Message();
        EXPECT_EQ(form.rec.nz, kSlices);
        EXPECT_EQ(form.rec.n_offsets, kOffsets);
        InversionHost reader { &space };
        ScopedMreHost use { reader };
        // No run takes place here, so the test names the phase array in the record itself before
        // calling the run's reader.
        form.rec.wave_name = "w";
        // The data holds no negative value, so an element the reader leaves unwritten is counted
        // as wrong.
        std::vector<float> read(std::size_t(kPixels) * kSlices * kOffsets, -1.0f);
        host_read_wave(&form.rec, read.data());
        int wrong = 0;
        // The reader delivers offsets outermost, then slices, then pixels: slice 2 at offset 1,
        // pixel 7, is element (1 * 3 + 2) * 15 + 7 = 82.
        for (int o = 0; o < kOffsets; ++o)
            for (int s = 0; s < kSlices; ++s)
                for (int i = 0; i < kPixels; ++i)
                    wrong += read[std::size_t((o * kSlices + s) * kPixels + i)] != float(1000 * s + 100 * o + i);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(read[std::size_t((1 * kSlices + 2) * kPixels + 7)], 2107.0f); // slice 2, offset 1
    }
}

// The help's statements for a complex time series and for an array of three components
// along the fifth axis, read from the page and evaluated as the equation bar evaluates them,
// give the arrays that the pages and the run's readers take as the help says: phase() and
// mag() of a complex series read as the series read through theta and rho, and each
// component array as that component of the five-axis array.
TEST_F(MuPagesTest, TheHelpsComponentStatementsGiveWhatTheRunReads)
{
    constexpr int kX = 5, kY = 3, kSlices = 2, kOffsets = 8;
    constexpr size_t kVoxels = size_t(kX) * kY * kSlices;
    InversionHost reader { &space };
    ScopedMreHost use { reader };
    // Takes the form back to the data page if needed, enters names and selectors, and goes on
    // through a validated params page, which leaves sizes and selectors in the record for the
    // readers. An assertion that fails in here leaves just the lambda; the callers check
    // HasFatalFailure before they read.
    const auto validate = [&](int axisMode, const std::vector<std::string>& names,
                              const std::vector<int>& selectors) {
        if (form.ActiveIndex() != 0) {
            form.SetActive(0);
            form.DiscardLaterPages();
        }
        data().axisMode = axisMode;
        for (size_t i = 0; i < names.size(); ++i) {
            data().names[i] = names[i];
            data().SetSelector(int(i), selectors[i]);
        }
        toParams(names[0].c_str(), names[1].c_str());
        params().phaseOffsets = kOffsets;
        params().OnChange();
        ASSERT_EQ(params().Validate(), 0) << params().Message();
        ASSERT_EQ(form.rec.nz, kSlices);
    };

    // A complex series whose angle wraps, with zeros and negative parts.
    {
        SCOPED_TRACE("complex");
        const std::string statement = helpStatement("complex");
        ASSERT_FALSE(statement.empty());
        COstData* c = add("c", kTypeComplexR4, kX, kY, kSlices, kOffsets);
        auto* v = static_cast<float*>(c->GetBuffer());
        // The angle passes pi from i = 5 on (0.7 * 5 = 3.5), so the phase has to wrap. The
        // amplitude i % 5 is zero for every fifth sample, which covers the phase of a zero value
        // as well.
        for (size_t i = 0; i < kVoxels * kOffsets; ++i) {
            v[2 * i] = float(std::cos(0.7 * double(i))) * float(i % 5);
            v[2 * i + 1] = float(std::sin(0.7 * double(i))) * float(i % 5);
        }
        std::string line = statement;
        ASSERT_TRUE(proc::EvaluateStatement(line)) << host.status.back();
        std::vector<float> wave[2], magnitude[2];
        const std::vector<std::vector<std::string>> names = { { "c", "c" }, { "m", "ph" } };
        // Round 0 reads the complex array itself, selector 2 for its magnitude and 3 for its
        // phase. Round 1 reads the two real arrays the statement made, with selector 0 for their
        // plain values.
        const std::vector<std::vector<int>> selectors = { { 2, 3 }, { 0, 0 } };
        for (int k = 0; k < 2; ++k) {
            validate(0, names[size_t(k)], selectors[size_t(k)]);
            ASSERT_FALSE(HasFatalFailure());
            form.rec.wave_name = names[size_t(k)][1].c_str();
            wave[k].assign(kVoxels * kOffsets, -1.0f);
            magnitude[k].assign(kVoxels * kOffsets, -1.0f);
            host_read_wave(&form.rec, wave[k].data());
            host_read_magnitude_all(&form.rec, magnitude[k].data());
        }
        // The names above go with this block.
        form.rec.wave_name = nullptr;
        form.rec.mag_name = nullptr;
        // The vectors are compared exactly: reading through a selector and evaluating the
        // statement must agree to the last bit, also at zeros and where the angle wraps.
        EXPECT_EQ(wave[0], wave[1]);
        EXPECT_EQ(magnitude[0], magnitude[1]);
        // Sample 3 has amplitude 3 and angle 2.1, which lies below pi and so comes back unwrapped.
        // This ties the result to radians; the comparison of the two rounds alone would not.
        EXPECT_FLOAT_EQ(wave[1][3], float(std::atan2(std::sin(2.1), std::cos(2.1))));
    }

    // Three components along u.
    {
        SCOPED_TRACE("xyz");
        const std::string statement = helpStatement("xyz");
        ASSERT_FALSE(statement.empty());
        COstData* p = space.NewData(kTypeR4, kX, kY, kSlices, kOffsets, 3, 1, "p");
        auto* v = static_cast<float*>(p->GetBuffer());
        // Each element holds its own index. A component has 5 * 3 * 2 * 8 = 240 values, so px
        // starts at 0, py at 240 and pz at 480, and a swapped component or axis shows as wrong
        // values.
        for (size_t i = 0; i < p->GetCount(); ++i)
            v[i] = float(i);
        add("mag", kTypeR4, kX, kY, kSlices, 1);
        std::string line = statement;
        ASSERT_TRUE(proc::EvaluateStatement(line)) << host.status.back();
        validate(1, { "mag", "px", "py", "pz" }, { 0, 0, 0, 0 });
        ASSERT_FALSE(HasFatalFailure());
        const char* components[3] = { "px", "py", "pz" };
        form.rec.wave_name = components[0];
        form.rec.wave_name_y = components[1];
        form.rec.wave_name_z = components[2];
        for (int k = 0; k < 3; ++k) {
            std::vector<float> read(kVoxels * kOffsets, -1.0f);
            host_read_wave_xyz(&form.rec, k, read.data());
            int wrong = 0;
            for (size_t i = 0; i < read.size(); ++i)
                wrong += read[i] != float(size_t(k) * kVoxels * kOffsets + i);
            EXPECT_EQ(wrong, 0) << components[k];
        }
    }
}

TEST_F(MuPagesTest, ThreeAxisPhaseArraysMatchByPlanes)
{
    struct Case {
        const char* what;
        uint64_t yZ, yT, zZ, zT;
        const char* message;
    };
    // The magnitude and the x phase have 3 * 8 = 24 planes. What counts for y and z is the product
    // of their two plane sizes: 24 * 1 and 8 * 3 match, while 3 * 4 = 12 is refused.
    const Case cases[] = {
        { "same shape", 3, 8, 3, 8, "param page valid" },
        { "y as one stack of 24 planes", 24, 1, 3, 8, "param page valid" },
        { "z with half the offsets", 3, 8, 3, 4,
            "magnitude and phase have incompatible resolutions" },
        { "y with slices as offsets", 8, 3, 3, 8, "param page valid" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.SetActive(0);
        form.DiscardLaterPages();
        for (const char* n : { "mag", "px", "py", "pz" })
            space.DelData(n);
        add("mag", kTypeR4, 16, 8, 3, 8);
        add("px", kTypeR4, 16, 8, 3, 8);
        add("py", kTypeR4, 16, 8, c.yZ, c.yT);
        add("pz", kTypeR4, 16, 8, c.zZ, c.zT);
        data().axisMode = 1;
        data().names[2] = "py";
        data().names[3] = "pz";
        toParams("mag", "px");
        params().Validate();
        EXPECT_EQ(params().Message(), c.message);
    }
}

TEST_F(MuPagesTest, PhaseRangeChoiceSurvivesLeavingThePage)
{
    add("mag", kTypeR4, 16, 8, 1, 8);
    add("px", kTypeR4, 16, 8, 1, 8);
    toParams("mag", "px");
    params().rangeChoice = 3;
    // OnChange turns the chosen entry into the bounds lower and upper. The set keeps the bounds,
    // and a new params page finds its entry from them, so the choice outlives the page.
    params().OnChange();
    EXPECT_FLOAT_EQ(params().lower, -std::numbers::pi_v<float>);
    form.SetActive(0);
    form.DiscardLaterPages();
    EXPECT_EQ(form.PageCount(), 1);
    form.OnNextPage();
    EXPECT_EQ(params().rangeChoice, 3);
    EXPECT_STREQ(MuParamsPage::RangeText(params().rangeChoice), "-pi ... +pi");
    EXPECT_FLOAT_EQ(params().upper, std::numbers::pi_v<float>);

    // The fifth entry stores +-3141.5, which loads as "other" with those bounds.
    params().rangeChoice = 4;
    params().OnChange();
    form.SetActive(0);
    form.DiscardLaterPages();
    form.OnNextPage();
    EXPECT_EQ(params().rangeChoice, 6);
    EXPECT_FLOAT_EQ(params().upper, 3141.5f);
    EXPECT_EQ(MuParamsPage::RangeChoiceOf(-3141.0f, 3141.0f), 4);
}

// ---------------------------------------------------------------- form mechanics

TEST_F(MuPagesTest, PagesComeInOrderAndGoWhenAnEarlierTabIsChosen)
{
    add("mag", kTypeR4, 16, 8, 1, 8);
    add("px", kTypeR4, 16, 8, 1, 8);
    EXPECT_EQ(form.PageCount(), 1);
    form.OnNextPage(); // nothing chosen: the data page fails
    EXPECT_EQ(form.PageCount(), 1);
    EXPECT_EQ(form.status, "invalid magnitude data");
    toParams("mag", "px");
    params().mechFreq = 75.0f;
    params().OnChange();
    toMask(8);
    EXPECT_EQ(form.PageCount(), 3);
    EXPECT_EQ(form.PageOf(MuPageKind::Mask), form.Page(2));
    // continue>> on the last page validates and adds the pages that follow, to the lfe
    // page, which is last.
    const MuPageKind later[] = { MuPageKind::Wrap, MuPageKind::Filter, MuPageKind::Output,
        MuPageKind::Lfe };
    // Three pages exist before the loop, so step i brings the count to 4 + i and moves to index 3
    // + i, from the wrap page at 3 to the lfe page at 6.
    for (int i = 0; i < 4; ++i) {
        form.OnNextPage();
        ASSERT_EQ(form.PageCount(), 4 + i) << form.status;
        EXPECT_EQ(form.ActiveIndex(), 3 + i);
        EXPECT_EQ(form.ActivePage()->Kind(), later[i]);
    }
    form.OnNextPage();
    EXPECT_EQ(form.PageCount(), 7);
    EXPECT_EQ(form.ActiveIndex(), 6);

    // Choosing an earlier page does not by itself remove the later ones; the seven pages stay
    // until DiscardLaterPages drops those behind the active one.
    form.SetActive(1);
    form.OnNextPage(); // an earlier page: nothing is created, nothing moves
    EXPECT_EQ(form.ActiveIndex(), 1);
    EXPECT_EQ(form.PageCount(), 7);
    form.DiscardLaterPages();
    EXPECT_EQ(form.PageCount(), 2);
    form.SetActive(0);
    form.DiscardLaterPages();
    EXPECT_EQ(form.PageCount(), 1);
    form.OnNextPage();
    // The page that took the 75 is gone. The value comes from the form's set, where the earlier
    // page had stored it, and not from the defaults.
    EXPECT_FLOAT_EQ(params().mechFreq, 75.0f);
}

TEST_F(MuPagesTest, FailedValidationActivatesThePageWithItsMessage)
{
    add("mag", kTypeR4, 16, 8, 1, 8);
    add("px", kTypeR4, 16, 8, 1, 8);
    toParams("mag", "px");
    toMask(8);
    params().harmonicNumber = 5;
    form.SetActive(1);
    // Activating a page loads its stored values over the fields, so the number is entered again
    // once the page is active. Leaving for the mask page then stores it.
    params().harmonicNumber = 5;
    form.SetActive(2);
    // The mask covers all three pages. Validation fails at the params page, and the form has to
    // move there from the mask page, so that its message stands beside the field it is about.
    EXPECT_EQ(form.ValidatePages(0xffff), 1);
    EXPECT_EQ(form.ActiveIndex(), 1);
    EXPECT_EQ(form.status, "'harmonic number' must be between 1 and 3");
}

// The status line counts slices and offsets as the run reads them, whatever the layout of
// the magnitude and the phase (8 offsets).
TEST_F(MuPagesTest, StatusDescribesTheDataOfTheLastRun)
{
    struct Case {
        const char* what;
        uint64_t magZ, magT, phaseZ, phaseT;
        const char* first; // the status' first line
    };
    // The slices shown are the phase's planes over the 8 offsets: 24 / 8 = 3, or 8 / 8 = 1, where
    // the line says 2d and leaves the slices out. The magnitude's own layout must not change the
    // text, even with a single image per slice.
    const Case cases[] = {
        { "offsets along t", 3, 8, 3, 8, "3d data: 3 slices, 8 offsets" },
        { "one magnitude image per slice", 3, 1, 3, 8, "3d data: 3 slices, 8 offsets" },
        { "z = slices x offsets", 24, 1, 24, 1, "3d data: 3 slices, 8 offsets" },
        { "magnitude along t, phase along z", 3, 8, 24, 1, "3d data: 3 slices, 8 offsets" },
        { "2-D, one magnitude image", 1, 1, 1, 8, "2d data: 8 offsets" },
        { "2-D, offsets along z", 8, 1, 8, 1, "2d data: 8 offsets" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (form.ActiveIndex() != 0) {
            form.SetActive(0);
            form.DiscardLaterPages();
        }
        space.DelData("mag");
        space.DelData("px");
        add("mag", kTypeR4, 16, 8, c.magZ, c.magT);
        add("px", kTypeR4, 16, 8, c.phaseZ, c.phaseT);
        // The phase name in the record is what marks a finished run for DescribeData. Clearing it
        // brings back the state before a run, in which the status has to stay empty.
        form.rec.wave_name = nullptr;
        toParams("mag", "px");
        form.DescribeData();
        EXPECT_EQ(form.status, ""); // no run yet
        params().phaseOffsets = 8;
        params().OnChange();
        ASSERT_EQ(params().Validate(), 0) << params().Message();
        form.rec.wave_name = "px";
        // This bound is written into the set directly and shows up in the second line, next to the
        // upper bound 255 and the frequency 60 that the set already holds.
        form.set.phase_range[0] = -3.5f;
        form.DescribeData();
        EXPECT_EQ(form.status, std::string(c.first) + "\nfreq: 60;  phase range: -3.5 ... 255");
    }
}

// After a run the record still points at the text of the working set's phase name; the
// pages assign that name anew (a longer one needs new storage). The status line then describes
// the array now named, and never reads the old text.
TEST_F(MuPagesTest, StatusAfterAnotherPhaseNameIsChosen)
{
    const std::string first = "phase_offsets_of_the_first_series";
    const std::string second = "phase_offsets_of_the_second_series_with_a_longer_name";
    add("mag", kTypeR4, 16, 8, 3, 8);
    add(first.c_str(), kTypeR4, 16, 8, 3, 8);
    add(second.c_str(), kTypeR4, 16, 8, 24, 1);
    toParams("mag", first.c_str());
    params().phaseOffsets = 8;
    params().OnChange();
    ASSERT_EQ(params().Validate(), 0) << params().Message();
    // As a run's step leaves the record.
    form.rec.wave_name = form.set.PhaseName(0).c_str();
    form.SetActive(0);
    form.DiscardLaterPages();
    data().names[1] = second;
    data().Refresh();
    form.OnNextPage();
    ASSERT_EQ(form.ActiveIndex(), 1) << form.status;
    EXPECT_EQ(form.set.PhaseName(0), second);
    params().OnChange();
    // The second series keeps its 24 planes along z, so the text has to come from 24 / 8 = 3
    // slices of the array now named. The second line is left out of the comparison.
    EXPECT_EQ(form.status.substr(0, form.status.find('\n')), "3d data: 3 slices, 8 offsets");
}

// ---------------------------------------------------------------- parameter sets

TEST_F(MuPagesTest, ChosenSetLoadsItsValuesAndKeepsTheArrays)
{
    const char text[] = "mu_estimation_options 1\n"
                        "name= fast\n"
                        "fov= 0.3 0.2 0.05\n"
                        "mech_freq= 80\n"
                        "harmin= 1\n"
                        "end_mu\n";
    // sizeof counts the terminating zero of the literal; taking 1 off keeps that byte out of the
    // stream.
    std::FILE* f = fmemopen(const_cast<char*>(text), sizeof text - 1, "r");
    ASSERT_NE(f, nullptr);
    CMuOptions options;
    OptionReader reader(f, 1);
    // ScanfOptions expects the keyword to have been read already, so this call consumes it.
    reader.NextToken(1);
    options.ScanfOptions(reader);
    std::fclose(f);
    ASSERT_EQ(options.GetCount(), 2);
    EXPECT_EQ(options.GetSet(1)->name, "fast");

    add("mag", kTypeR4, 16, 8, 1, 8);
    add("px", kTypeR4, 16, 8, 1, 8);
    toParams("mag", "px");
    // Choosing a set replaces the settings and loads them into the active page at once. The arrays
    // belong to the form's current choice and not to a set, so magnitude and phase name stay as
    // they were.
    ASSERT_TRUE(form.ChooseSet(1, options));
    EXPECT_FLOAT_EQ(params().mechFreq, 80.0f);
    EXPECT_FLOAT_EQ(params().fov[0], 0.3f);
    EXPECT_FLOAT_EQ(params().fov[1], 0.2f);
    EXPECT_EQ(form.set.harmin, 1);
    EXPECT_EQ(form.set.magnitude.get(), space.FindData("mag"));
    EXPECT_EQ(form.set.phase_name_x, "px");
    // The reader holds sets 0 and 1. An index past the end is refused with false.
    EXPECT_FALSE(form.ChooseSet(2, options));
    // The data page was not active when the set was chosen; it takes up the set's harmin of 1 as
    // its data type when it is activated.
    form.SetActive(0);
    EXPECT_EQ(data().dataType, 1);
    EXPECT_EQ(data().names[0], "mag");
}

// ---------------------------------------------------------------- mask page

// A magnitude of nx x ny x slices x offsets whose value at (x, y, z, t) is 10 x + y + z,
// plus 50 at every offset but the last.
COstData* addRamp(
    CDataSpace& space, const char* name, uint64_t nx, uint64_t ny, uint64_t z, uint64_t t)
{
    COstData* a = space.NewData(kTypeR4, nx, ny, z, t, 1, 1, name);
    auto* v = static_cast<float*>(a->GetBuffer());
    // With several offsets the smallest value of a voxel is in the last one, 10 x + y + z; the
    // others lie 50 higher. A mask made from the first offset alone is then visibly too large.
    // With t = 1 no offset gets the 50.
    for (uint64_t k = 0; k < t; ++k)
        for (uint64_t s = 0; s < z; ++s)
            for (uint64_t y = 0; y < ny; ++y)
                for (uint64_t x = 0; x < nx; ++x)
                    v[((k * z + s) * ny + y) * nx + x]
                        = float(10 * x + y + s) + (k + 1 < t ? 50.0f : 0.0f);
    return a;
}

TEST_F(MuPagesTest, MaskFollowsTheMinimumOverOffsets)
{
    addRamp(space, "mag", 12, 5, 1, 8);
    add("px", kTypeR4, 12, 5, 1, 8);
    toParams("mag", "px");
    toMask(8);
    MuMaskPage& m = mask();
    // At offset 0 the voxel x = 1, y = 0 already holds 60. Its minimum over the offsets is 10, so
    // it has to stay outside; in the row y = 0 the mask starts at x = 6, where the minimum equals
    // the threshold.
    m.magThreshold = 60;
    m.OnChange();
    const COstData* stored = space.FindData("quilvar.mask");
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->GetType(), kTypeN1);
    ASSERT_EQ(stored->GetCount(), 60u);
    const auto* b = static_cast<const uint8_t*>(stored->GetBuffer());
    for (uint64_t y = 0; y < 5; ++y)
        for (uint64_t x = 0; x < 12; ++x)
            EXPECT_EQ(b[y * 12 + x], 10 * x + y >= 60 ? 1 : 0) << x << "," << y;
    // The page made a first mask when it opened and wrote the new one over it, which leaves an
    // undo step on the array.
    EXPECT_TRUE(stored->HasUndo());
}

TEST_F(MuPagesTest, OffsetsAlongZGiveOneSlice)
{
    addRamp(space, "mag", 12, 5, 8, 1);
    add("px", kTypeR4, 12, 5, 8, 1);
    toParams("mag", "px");
    toMask(8);
    // 8 planes over 8 offsets make one slice, so the eight planes along z are reduced to a single
    // mask plane.
    EXPECT_EQ(form.set.nslices, 1u);
    mask().magThreshold = 30;
    mask().OnChange();
    const COstData* stored = space.FindData("quilvar.mask");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetRes(kAxisZ), 1u);
    // The minimum over z is the plane z = 0 without the offset's 50: 10 x + y.
    const auto* b = static_cast<const uint8_t*>(stored->GetBuffer());
    EXPECT_EQ(b[2], 0); // 20
    EXPECT_EQ(b[3], 1); // 30
    EXPECT_EQ(b[12 + 2], 0); // 21
}

TEST_F(MuPagesTest, PreviewShowsTheMiddleSlice)
{
    struct Case {
        uint64_t slices;
        int shown;
    };
    // The slice shown is the count divided by two, rounded down: 3 / 2 = 1, 2 / 2 = 1, 1 / 2 = 0.
    for (const Case c : { Case { 3, 1 }, Case { 2, 1 }, Case { 1, 0 } }) {
        SCOPED_TRACE(c.slices);
        form.SetActive(0);
        form.DiscardLaterPages();
        space.DelData("mag");
        space.DelData("px");
        // Only slice 1 reaches the threshold where it exists; slice 0 is above it in x < 3.
        COstData* mag = add("mag", kTypeR4, 6, 4, c.slices, 8, 0.0f);
        auto* v = static_cast<float*>(mag->GetBuffer());
        for (uint64_t t = 0; t < 8; ++t)
            for (uint64_t i = 0; i < 24; ++i) {
                const uint64_t x = i % 6;
                // An image has 6 * 4 = 24 values, and slice s of offset t begins at (t * slices +
                // s) * 24. The two slices mark columns on opposite sides, x < 3 and x >= 4, so the
                // preview's columns tell which slice was drawn; a third slice stays at zero.
                v[(t * c.slices + 0) * 24 + i] = x < 3 ? 100.0f : 0.0f;
                if (c.slices > 1)
                    v[(t * c.slices + 1) * 24 + i] = x >= 4 ? 100.0f : 0.0f;
            }
        add("px", kTypeR4, 6, 4, c.slices, 8);
        toParams("mag", "px");
        toMask(8);
        const MaskPreview& p = mask().preview;
        ASSERT_TRUE(p.drawn());
        EXPECT_EQ(p.slice, c.shown);
        // The pattern depends on x alone, so any row would do; the second one also shows that
        // stride leads to the start of a row.
        const uint8_t* row = p.bytes.data() + p.stride; // y = 1
        for (int x = 0; x < 6; ++x) {
            const bool inside = c.shown == 0 ? x < 3 : x >= 4;
            EXPECT_EQ(row[3 * x], inside ? 255 : 0) << x;
        }
    }
}

TEST_F(MuPagesTest, PreviewRowsArePaddedToFourBytes)
{
    add("mag", kTypeR4, 129, 3, 1, 8);
    add("px", kTypeR4, 129, 3, 1, 8);
    toParams("mag", "px");
    toMask(8);
    const MaskPreview& p = mask().preview;
    ASSERT_TRUE(p.drawn());
    EXPECT_EQ(p.width, 129);
    // A row holds 129 * 3 = 387 bytes and is filled up to the next multiple of four, 388. Byte 386
    // is the last of pixel 128 and byte 387 the padding, which has to be zero.
    EXPECT_EQ(p.stride, 388);
    ASSERT_EQ(p.bytes.size(), 388u * 3);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(p.bytes[size_t(y) * 388 + 386], 255);
        EXPECT_EQ(p.bytes[size_t(y) * 388 + 387], 0);
    }
}

// Where no mask can be made the preview stays empty, nothing is stored, the status line says
// why, the description says so too and the mask name is cleared (an older mask of that name
// is not taken for this one).
TEST_F(MuPagesTest, NoMaskSaysWhy)
{
    struct Case {
        const char* what;
        uint64_t magX, magY, magZ, magT;
        const char* reason;
    };
    // The phase has 3 slices and 8 offsets. The first magnitude has 2 * 1 = 2 planes, not enough
    // for one image per slice; the other two have enough planes but differ in height or width.
    const Case cases[] = {
        { "fewer planes than slices", 8, 4, 2, 1,
            "no mask: the magnitude has fewer planes than the phase has slices" },
        { "other rows", 8, 5, 3, 8, "no mask: magnitude and phase have incompatible resolutions" },
        { "other columns", 9, 4, 3, 8,
            "no mask: magnitude and phase have incompatible resolutions" },
    };
    add("px", kTypeR4, 8, 4, 3, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (COstData* old = space.FindData("mag"))
            space.DelData(old);
        add("mag", kTypeR4, c.magX, c.magY, c.magZ, c.magT);
        // An older mask of the name the page uses.
        if (!space.FindData("quilvar.mask"))
            add("quilvar.mask", kTypeN1, 8, 4, 3, 1);
        // The page is made directly and not through the form, whose earlier pages would refuse
        // these arrays. The test therefore fills in what those pages would have left in the set.
        form.set.nx = 8;
        form.set.ny = 4;
        form.set.nslices = 3;
        form.set.nphases = 8;
        form.set.magnitude = space.FindData("mag");
        form.set.mask_name = "quilvar.mask";
        auto page = std::make_unique<MuMaskPage>(form);
        page->OnChange();
        EXPECT_FALSE(page->preview.drawn());
        EXPECT_FALSE(page->made);
        // No undo step means that the older mask was not written to.
        EXPECT_EQ(space.FindData("quilvar.mask")->HasUndo(), false);
        EXPECT_TRUE(form.status.ends_with(c.reason)) << form.status;
        // A mask that cannot be made does not stop the form: validation passes, clears the mask
        // name and puts the reason into the history once.
        EXPECT_EQ(page->Validate(), 0);
        EXPECT_EQ(form.set.mask_name, "");
        EXPECT_EQ(count(std::string(c.reason) + "\r\n"), 1);
        // The count above looks through the whole history, and two rows share the same reason, so
        // it is emptied for the next row.
        host.history.clear();
        EXPECT_TRUE(ReduceMagnitude(*form.set.magnitude, 0, 8, 4, 3).values.empty());
    }
}

TEST_F(MuPagesTest, ThresholdSpinRecomputesWithoutANewDescription)
{
    addRamp(space, "mag", 12, 5, 1, 8);
    add("px", kTypeR4, 12, 5, 1, 8);
    toParams("mag", "px");
    toMask(8);
    MuMaskPage& m = mask();
    m.magThreshold = 40;
    m.OnChange();
    // Leaving the page stores its threshold. Bit 2 of the mask below then validates the mask page,
    // which writes the description for 40.
    form.SetActive(0);
    EXPECT_EQ(form.ValidatePages(0x4), 0);
    EXPECT_EQ(count("mask threshold: 40"), 1);
    form.SetActive(2);
    m.magThreshold = 40; // the page loaded the stored value
    for (int i = 0; i < 3; ++i)
        m.OnThresholdSpin(-1);
    EXPECT_EQ(m.magThreshold, 43);
    const auto* b = static_cast<const uint8_t*>(space.FindData("quilvar.mask")->GetBuffer());
    EXPECT_EQ(b[4], 0); // x = 4, y = 0: 40 < 43
    EXPECT_EQ(b[12 * 3 + 4], 1); // x = 4, y = 3: 43
    // The edit flag is cleared by hand, so validation finds nothing new to describe. The record
    // must take the 43 all the same, while the history keeps its single threshold line.
    m.changed = 0;
    EXPECT_EQ(m.Validate(), 0);
    EXPECT_EQ(form.rec.mask_threshold, 43);
    EXPECT_EQ(count("mask threshold:"), 1);
}

TEST_F(MuPagesTest, MaskDescriptionsAndRecord)
{
    struct Case {
        const char* what;
        int useMask, smooth, regions, voids, regionCount, voidCount;
        std::vector<std::string> lines;
        int recRegions, recVoids, recThreshold;
        const char* maskName;
    };
    // A limit that is switched off leaves its own mark in the record: 0 for regions and -1 for
    // voids, whatever count the page shows. A region limit of 0 that is switched on puts the same
    // 0 there but still writes its line. Without a mask the threshold becomes INT_MIN, the limits
    // count as off and the mask name is empty.
    const Case cases[] = {
        { "both limits", 1, 0, 1, 1, 2, 3,
            { "mask threshold: 10\r\n", "regions limited to 2\r\n", "voids limited to 3\r\n" }, 2,
            3, 10, "quilvar.mask" },
        { "regions with count 0, voids off", 1, 0, 1, 0, 0, 5, { "regions limited to 0\r\n" }, 0,
            -1, 10, "quilvar.mask" },
        { "smoothing", 1, 1, 0, 0, 4, 4, { "mask smoothing turn ON\r\n" }, 0, -1, 10,
            "quilvar.mask" },
        { "no mask", 0, 0, 1, 1, 2, 3, { "no mask used\r\n" }, 0, -1, INT_MIN, "" },
    };
    add("mag", kTypeR4, 12, 12, 1, 8);
    add("px", kTypeR4, 12, 12, 1, 8);
    toParams("mag", "px");
    toMask(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.history.clear();
        MuMaskPage& m = mask();
        m.useMask = c.useMask;
        m.smooth = c.smooth;
        m.limitRegions = c.regions;
        m.limitVoids = c.voids;
        m.regionCount = c.regionCount;
        m.voidCount = c.voidCount;
        m.magThreshold = 10;
        m.OnChange();
        ASSERT_EQ(m.Validate(), 0) << m.Message();
        const std::string log = host.historyLog();
        for (const std::string& line : c.lines)
            EXPECT_NE(log.find(line), std::string::npos) << line;
        // Checked in both directions: the voids line must also be absent when the limit is off or
        // no mask is used.
        EXPECT_EQ(log.find("voids limited") != std::string::npos, c.useMask && c.voids);
        EXPECT_EQ(form.rec.mask_nregions, c.recRegions);
        EXPECT_EQ(form.rec.mask_nvoids, c.recVoids);
        EXPECT_EQ(form.rec.mask_threshold, c.recThreshold);
        EXPECT_EQ(form.set.mask_name, c.maskName);
    }
}

TEST_F(MuPagesTest, MaskSettingsChecks)
{
    add("mag", kTypeR4, 12, 12, 1, 8);
    add("px", kTypeR4, 12, 12, 1, 8);
    toParams("mag", "px");
    toMask(8);
    MuMaskPage& m = mask();
    m.smooth = 1;
    // Smoothing is refused for 1-D data and for a 1-D LFE, each with its own message. The
    // dimension is set back to 2 before the second check, since otherwise the first refusal could
    // answer for it.
    form.set.dimension = 1;
    EXPECT_EQ(m.CheckSettings(), 1);
    EXPECT_EQ(m.Message(), "can not 'smooth mask' on 1d data");
    form.set.dimension = 2;
    form.rec.lfe_nd = 1;
    EXPECT_EQ(m.CheckSettings(), 1);
    EXPECT_EQ(m.Message(), "can not 'smooth mask' and perform 1d LFE");
    form.rec.lfe_nd = 0;
    m.smooth = 0;

    // "save" prepares the run's mask output under the saved mask's name.
    m.save = 1;
    m.pattern = "mask_%02d";
    EXPECT_EQ(m.CheckSettings(), 0) << m.Message();
    ASSERT_NE(form.rec.mask_out, nullptr);
    // The pattern is filled with the run's output count, 1 in this fixture, so "mask_%02d" becomes
    // "mask_01".
    EXPECT_STREQ(form.rec.mask_out->name, "mask_01");
    EXPECT_STREQ(form.rec.mask_out->window, "grey");
    // Appending to a mask that does not exist is refused.
    form.outputs.append = 1;
    m.pattern = "other_%02d";
    EXPECT_EQ(m.CheckSettings(), 1);
    EXPECT_EQ(m.Message(), "append mask output not found");
}

// Every layout of the magnitude the run reads (offsets = its planes over the phase's slices)
// gives the mask the run uses: per voxel the minimum over the offsets against the
// threshold, the same bytes on the page and from the run.
TEST_F(MuPagesTest, RunStoresTheMaskThePageShowsForEveryLayout)
{
    struct Case {
        const char* what;
        uint64_t magZ, magT, phaseZ, phaseT;
        uint64_t slices, offsets; // of the magnitude
    };
    // The magnitude's offsets are its planes over the phase's slices: 12 / 3 = 4, 4 / 1 = 4, 3 / 3
    // = 1 and 6 / 3 = 2. It may have fewer offsets than the phase's four.
    const Case cases[] = {
        { "offsets along t", 3, 4, 3, 4, 3, 4 },
        { "2-D, offsets along z", 4, 1, 4, 1, 1, 4 },
        { "z = slices x offsets", 12, 1, 3, 4, 3, 4 },
        { "one offset", 3, 1, 3, 4, 3, 1 },
        { "two of four offsets", 3, 2, 3, 4, 3, 2 },
    };
    constexpr uint64_t nx = 10, ny = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The saved mask goes too; one left by the row before could be taken for this row's
        // result.
        for (const char* name : { "mag", "px", "mask_01" })
            if (COstData* old = space.FindData(name))
                space.DelData(old);
        form.SetActive(0);
        form.DiscardLaterPages();
        // Offset o of voxel (x, y, s) adds 40 x ((o + x) mod offsets): the minimum lies at
        // another offset in each column.
        COstData* mag = space.NewData(kTypeR4, nx, ny, c.magZ, c.magT, 1, 1, "mag");
        auto* v = static_cast<float*>(mag->GetBuffer());
        std::vector<uint8_t> expected(nx * ny * c.slices);
        const int threshold = 30;
        for (uint64_t o = 0; o < c.offsets; ++o)
            for (uint64_t s = 0; s < c.slices; ++s)
                for (uint64_t y = 0; y < ny; ++y)
                    for (uint64_t x = 0; x < nx; ++x) {
                        const uint64_t i = (s * ny + y) * nx + x;
                        const float base = float(4 * x + 3 * y + 5 * s);
                        // The addition is zero at one offset of each column: with four offsets and
                        // x = 1 that is offset 3, since (3 + 1) % 4 = 0. The minimum is then base,
                        // and reading a single offset would give a wrong mask. With one offset
                        // nothing is added.
                        v[o * expected.size() + i] = base + 40.0f * float((o + x) % c.offsets);
                        // Written again at each offset with the same result. Voxel x = 5, y = 2
                        // has 20 + 6 = 26 in slice 0 and is outside; in slice 1 it has 31 and is
                        // inside.
                        expected[i] = base >= threshold ? 1 : 0;
                    }
        COstData* px = space.NewData(kTypeR4, nx, ny, c.phaseZ, c.phaseT, 1, 1, "px");
        auto* w = static_cast<float*>(px->GetBuffer());
        for (uint64_t i = 0; i < px->GetCount(); ++i)
            w[i] = float(std::sin(0.37 * double(i)));
        withStub = true;
        toParams("mag", "px");
        toMask(4);
        ASSERT_EQ(form.set.nslices, c.slices);
        ASSERT_EQ(uint64_t(form.rec.n_mag), c.offsets);
        MuMaskPage& m = mask();
        m.save = 1;
        m.pattern = "mask_%02d";
        m.magThreshold = threshold;
        m.OnChange();
        EXPECT_TRUE(m.made) << form.status;
        EXPECT_TRUE(m.preview.drawn());
        const COstData* shown = space.FindData("mask_01");
        ASSERT_NE(shown, nullptr);
        const auto* bytes = static_cast<const uint8_t*>(shown->GetBuffer());
        // The bytes are copied because the run writes its mask to the same name; the pointer into
        // the array must not be used after that.
        const std::vector<uint8_t> page(bytes, bytes + shown->GetCount());
        EXPECT_EQ(page, expected);
        // Guards the comparison itself: a mask of all ones or all zeros could agree between page
        // and run without showing anything.
        EXPECT_GT(std::count(page.begin(), page.end(), 1), 10);
        EXPECT_GT(std::count(page.begin(), page.end(), 0), 10);

        form.OnNextPage(); // the stub page after the mask page
        ASSERT_EQ(form.ActiveIndex(), 3) << form.status;
        EXPECT_EQ(form.set.mask_name, "mask_01");
        RunInversion run(form.rec, form.set, form.outputs, form, &space);
        ASSERT_EQ(run.Run(), 1) << form.status;
        // The array is looked up again after the run, which may have replaced it.
        const COstData* stored = space.FindData("mask_01");
        ASSERT_NE(stored, nullptr);
        const auto* after = static_cast<const uint8_t*>(stored->GetBuffer());
        EXPECT_EQ(std::vector<uint8_t>(after, after + stored->GetCount()), page);
    }
}

TEST_F(MuPagesTest, RunWithoutMaskCoversEveryVoxel)
{
    withStub = true;
    // The ramp starts at 0 in its last offset, so a threshold that was still applied would leave
    // voxels out.
    addRamp(space, "mag", 16, 12, 1, 8);
    COstData* px = space.NewData(kTypeR4, 16, 12, 1, 8, 1, 1, "px");
    auto* w = static_cast<float*>(px->GetBuffer());
    for (uint64_t i = 0; i < px->GetCount(); ++i)
        w[i] = float(std::cos(0.21 * double(i)));
    toParams("mag", "px");
    toMask(8);
    MuMaskPage& m = mask();
    m.useMask = 0;
    // Saving stays on although no mask is used: the run then stores the region it covered, which
    // has to be all 16 * 12 = 192 voxels.
    m.save = 1;
    m.pattern = "all_%02d";
    m.OnChange();
    form.OnNextPage();
    ASSERT_EQ(form.ActiveIndex(), 3) << form.status;
    RunInversion run(form.rec, form.set, form.outputs, form, &space);
    ASSERT_EQ(run.Run(), 1) << form.status;
    EXPECT_TRUE(host.historyContains("no mask used"));
    const COstData* stored = space.FindData("all_01");
    ASSERT_NE(stored, nullptr);
    const auto* b = static_cast<const uint8_t*>(stored->GetBuffer());
    EXPECT_EQ(std::count(b, b + stored->GetCount(), 1), 192);
}

} // namespace
} // namespace qv::test
