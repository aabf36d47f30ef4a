// The LFE, output and filter pages without widgets: the LFE page's refusals and its
// parameter-set round trips, the output page's preparation, and the pre-filter run with its
// cache, checked against a run in which the library filters by itself.

#include "inversion/model/mu_form_model.h"
#include "inversion/model/page_filter.h"
#include "inversion/model/page_lfe.h"
#include "inversion/model/page_output.h"
#include "tests/inversion/model/inversion_fixture.h"

#include <limits>

namespace qv::test {
namespace {

class LatePagesTest : public ::testing::Test {
protected:
    LatePagesTest()
    {
        form.outputs.baseName = "run";
        form.outputs.count = 1;
    }
    int count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : host.history)
            n += line.find(text) != std::string::npos;
        return n;
    }

    CDataSpace space;
    ScopedGlobalDataSpace useSpace { space };
    WindowHost host;
    ScopedHost useHost { host };
    MuFormModel form { &space };
};

struct LfeCase {
    const char* what;
    int dataDimension; // the params page's dimension
    int offsets; // n_offsets of the record
    int harmonic, xyz;
    int lfeDimension; // 0 1-D, 1 2-D, 2 3-D
    int append;
    int code;
    const char* line; // a description line, or null
    int complex = 0; // "complex LFE"
};

TEST_F(LatePagesTest, LfeCodesAndDescription)
{
    const LfeCase cases[] = {
        { "2-D on 2-D data", 2, 8, 0, 0, 1, 0, 0, "LFE 2d processing" },
        { "two offsets: no time FT", 2, 2, 0, 0, 1, 0, 0, "time FT turned off" },
        { "3-D on 2-D data", 2, 8, 0, 0, 2, 0, 7, nullptr },
        { "1-D on 3-D data", 3, 8, 0, 0, 0, 0, 8, nullptr },
        { "3-D on 3-D data", 3, 8, 0, 0, 2, 0, 0, "LFE 3d processing" },
        { "one offset of harmonic input", 2, 1, 1, 0, 1, 0, 9, nullptr },
        { "one offset of three components", 2, 1, 0, 1, 1, 0, 10, nullptr },
        { "append without the stiffness array", 2, 8, 0, 0, 1, 1, 2, nullptr },
        // Single offsets hold no real/imaginary pairs.
        { "complex on one offset", 2, 1, 0, 0, 1, 0, 11, nullptr, 1 },
        { "complex on two offsets", 3, 2, 0, 0, 1, 0, 11, nullptr, 1 },
        { "complex on eight offsets", 2, 8, 0, 0, 1, 0, 0, "Complex processing", 1 },
    };
    for (const LfeCase& c : cases) {
        SCOPED_TRACE(c.what);
        host.history.clear();
        MuLfePage page(form);
        form.set.dimension = c.dataDimension;
        form.set.xyz = c.xyz;
        form.rec.xyz = c.xyz;
        form.rec.harmonic_input = c.harmonic;
        form.rec.n_offsets = c.offsets;
        form.outputs.append = c.append;
        form.set.lfe_complex = c.complex;
        page.Load();
        page.dimension = c.lfeDimension;
        EXPECT_EQ(page.PrepareOutputs(), c.code);
        EXPECT_EQ(page.Message(), MuLfePage::ErrorText(c.code));
        EXPECT_EQ(form.rec.lfe_on, 1);
        if (c.line) {
            EXPECT_EQ(count(c.line), 1);
        }
        if (c.code) {
            EXPECT_TRUE(host.history.empty());
        }
        if (c.offsets == 2) {
            EXPECT_EQ(form.rec.n_offsets, 1);
            EXPECT_EQ(form.rec.lfe_noft, 1);
        }
    }
    form.outputs.append = 0;
}

TEST_F(LatePagesTest, LfeSetRoundTripsAndForcedDefaults)
{
    MuParamSet& s = form.set;
    s.lfe_nd[0] = 2;
    s.lfe_nd[1] = 0;
    s.lfe_octave = 3.0f;
    s.lfe_nbands = 9;
    s.lfe_base_freq = 7.0f;
    s.lfe_cert_out = 1;
    s.lfe_icert_out = 1;
    MuLfePage page(form);
    page.Load();
    EXPECT_EQ(page.dimension, 0);
    EXPECT_EQ(page.soft1d, 1);
    // Defaults are forced on load: the bank's values are overwritten, "one" selected.
    EXPECT_EQ(page.defaults, 1);
    EXPECT_EQ(page.bands, 6);
    EXPECT_EQ(page.baseFreq, 1.0f);
    EXPECT_EQ(page.out[MuLfePage::Certainty], 0);
    EXPECT_EQ(page.out[MuLfePage::IndividualCert], 0);
    page.Store();
    EXPECT_EQ(s.lfe_nd[0], 2);
    EXPECT_EQ(s.lfe_nd[1], 0);
    EXPECT_EQ(form.rec.lfe_nd, 2);
    EXPECT_EQ(s.lfe_octave, 2.0f);
    EXPECT_EQ(s.lfe_nbands, 6);

    // Without the forced defaults a stored 3.0 shows as "half".
    EXPECT_EQ(MuLfePage::OctaveChoiceOf(3.0f), 0);
    EXPECT_EQ(MuLfePage::OctaveChoiceOf(4.0f), 2);
    EXPECT_EQ(MuLfePage::OctaveValue(0), 1.4142135f);
    page.defaults = 0;
    page.octave = 0;
    page.Store();
    EXPECT_EQ(s.lfe_octave, 1.4142135f);

    // The parameter set's 2-D switch: (0, 1).
    s.lfe_nd[0] = 0;
    s.lfe_nd[1] = 1;
    page.Load();
    EXPECT_EQ(page.dimension, 1);
    page.Store();
    EXPECT_EQ(form.rec.lfe_2d_slices, 1);
    EXPECT_EQ(form.rec.lfe_nd, 0);
}

TEST_F(LatePagesTest, IndividualOutputsOnlyForOneComponent)
{
    form.set.lfe_imu_out = 1;
    form.set.lfe_stiff_out = 1;
    form.set.dimension = 2;
    form.rec.n_offsets = 8;
    for (const int xyz : { 1, 0 }) {
        SCOPED_TRACE(xyz);
        form.set.xyz = xyz;
        form.rec.xyz = xyz;
        MuLfePage page(form);
        page.Load();
        ASSERT_EQ(page.PrepareOutputs(), 0);
        EXPECT_EQ(form.rec.lfe_indiv, xyz ? 0 : 1);
        EXPECT_EQ(form.rec.lfe_imu_out != nullptr, xyz == 0);
        ASSERT_NE(form.rec.lfe_stiff_out, nullptr);
        EXPECT_STREQ(form.rec.lfe_stiff_out->window, "aaasmo");
        const auto refresh = page.RefreshTargets();
        ASSERT_FALSE(refresh.empty());
        EXPECT_EQ(refresh.front(), form.rec.lfe_stiff_out);
    }
}

TEST_F(LatePagesTest, OutputPagePreparesSwitchedOnOutputs)
{
    MuParamSet& s = form.set;
    s.magmask_out = 1;
    s.interp_out = 0;
    s.ninterp = 12;
    s.amplitude_out = 1;
    s.r1i1_out = 0;
    MuOutputPage page(form);
    page.Load();
    ASSERT_EQ(page.Validate(), 0);
    EXPECT_EQ(form.rec.ninterp, 0);
    ASSERT_NE(form.rec.magmask_out, nullptr);
    EXPECT_STREQ(form.rec.magmask_out->name, "mag_01");
    EXPECT_STREQ(form.rec.magmask_out->window, "grey");
    EXPECT_EQ(form.rec.magmask_out->mask, 1);
    ASSERT_NE(form.rec.amp_out, nullptr);
    EXPECT_EQ(form.rec.interp_out, nullptr);
    // Two lines, in the table's order.
    ASSERT_EQ(host.history.size(), 2u);
    EXPECT_EQ(host.history[0], "magnitude mask: mag_01\r\n");
    EXPECT_EQ(host.history[1], "displacement map in microns: amp_01\r\n");
    EXPECT_EQ(page.changed, 0);

    // Unchanged with its arrays present, validated outside a run (continue>>): nothing
    // prepared again.
    space.NewData(kTypeR4, 2, 2, 1, 1, 1, 1, "mag_01");
    space.NewData(kTypeR4, 2, 2, 1, 1, 1, 1, "amp_01");
    form.rec.magmask_out = nullptr;
    form.rec.amp_out = nullptr;
    ASSERT_EQ(page.Validate(), 0);
    EXPECT_EQ(form.rec.magmask_out, nullptr);
    EXPECT_EQ(host.history.size(), 2u);

    // Interpolation on with append and no array: code 6, its message, no description.
    page.interpOut = 1;
    page.OnChange();
    form.outputs.append = 1;
    EXPECT_EQ(page.Validate(), 6);
    EXPECT_EQ(page.Message(), "append interpolation output not found");
    EXPECT_EQ(form.rec.ninterp, 12);
    EXPECT_EQ(host.history.size(), 2u);
    EXPECT_EQ(page.changed, 1);
}

TEST_F(LatePagesTest, FilterEntriesFromCodes)
{
    const int codes[][2] = { { 7, 5 }, { 4, 2 }, { 2, 1 }, { 6, 6 }, { 0, 0 }, { 1, 0 }, { -1, 0 },
        { 99, 0 } };
    for (const auto& c : codes) {
        SCOPED_TRACE(c[0]);
        form.set.prefilter.type = c[0];
        MuFilterPage page(form);
        page.Load();
        EXPECT_EQ(page.selection, c[1]);
        EXPECT_EQ(page.filterOn, c[1] > 0 ? 1 : 0);
    }
    EXPECT_STREQ(MuFilterPage::EntryText(5), "butter BP");
    EXPECT_STREQ(MuFilterPage::EntryText(0), "no filter");
}

// A complex wave read by its phase: 8 offsets of a plane wave of small amplitude as the
// angle of unit complex numbers.
class FilterRunTest : public InversionTest {
protected:
    void addComplexWave()
    {
        PhantomGrid g;
        g.nx = 96;
        g.ny = 80;
        g.fov[0] = 0.24f;
        g.fov[1] = 0.20f;
        const auto values = series(planeWave(g, 0.03, 0.8, 0.6, 0), 8, 0.8);
        COstData* a = space.NewData(kTypeComplexR4, 96, 80, 1, 8, 1, 1, "wave");
        auto* v = static_cast<float*>(a->GetBuffer());
        for (size_t i = 0; i < values.size(); ++i) {
            v[2 * i] = std::cos(values[i]);
            v[2 * i + 1] = std::sin(values[i]);
        }
        addArray("mag", std::vector<float>(96 * 80 * 8, 100.0f), 96, 80, 1, 8);
        form.nx = 96;
        form.ny = 80;
        form.nz = 1;
        form.offsets = 8;
        for (int i = 0; i < 3; ++i)
            set.fov[i] = g.fov[i];
        set.pdif_iqmp[0] = 3;
        set.phase_range[0] = -std::numbers::pi_v<float>;
        set.phase_range[1] = std::numbers::pi_v<float>;
    }
    // The form's model as the earlier pages leave it for the wave, the filter block set.
    void pagesSeeTheWave(MuFormModel& model, const filter_params& block)
    {
        model.set = set;
        model.set.prefilter = block;
        model.rec.nx = 96;
        model.rec.ny = 80;
        model.rec.nz = 1;
        model.rec.n_offsets = 8;
        model.rec.n_mag = 8;
        model.magName = "mag";
        model.rec.mag_name = model.magName.c_str();
        model.rec.wave_channel[0] = 3;
        for (int i = 0; i < 3; ++i)
            model.rec.fov[i] = set.fov[i];
    }
};

// The inversion form whose run the library pre-filters by itself.
class SelfFilteringForm : public FakeForm {
public:
    using FakeForm::FakeForm;
    filter_params block;
    inversion_params* rec = nullptr;
    int ValidatePages() override
    {
        const int r = FakeForm::ValidatePages();
        rec->prefilter_on = 1;
        rec->prefilter = block;
        return r;
    }
};

TEST_F(FilterRunTest, PreFilteredRunMatchesTheLibrarysOwnFilter)
{
    addComplexWave();
    filter_params block;
    block.type = 7;
    block.order = 4;
    block.cut[0] = 2.0f;
    block.cut[1] = 20.0f;

    // The library filters during the run.
    SelfFilteringForm self(rec, set, outputs);
    self.block = block;
    self.rec = &rec;
    self.nx = 96;
    self.ny = 80;
    {
        RunInversion r(rec, set, outputs, self, &space);
        ASSERT_EQ(r.Run(), 1);
    }
    const auto own = image("lfe_stiff01", 0, 96 * 80);
    ASSERT_FALSE(own.empty());
    space.DelData(space.FindData("lfe_stiff01"));

    // The filter page filters first and points the run at its array.
    MuFormModel model(&space);
    pagesSeeTheWave(model, block);
    host.windows.clear();
    host.history.clear();
    MuFilterPage page(model);
    page.Load();
    ASSERT_EQ(page.selection, 5);
    ASSERT_EQ(page.Validate(), 0) << page.Message();
    EXPECT_EQ(page.runs, 1);
    // The filter's description reaches the history once per filtering.
    const char* description
        = "Butterworth BP filter, Passing frequencies between 2.0 and 20.0 cycles/FOV(x)\r\n";
    EXPECT_EQ(std::count(host.history.begin(), host.history.end(), description), 1)
        << host.historyLog();
    EXPECT_EQ(model.set.phase_name_x, "quilvar.pre");
    // The filtered array is real: the record reads its values, and the user's theta stays.
    EXPECT_EQ(model.set.pdif_iqmp[0], 3);
    EXPECT_EQ(model.rec.wave_channel[0], 0);
    EXPECT_EQ(model.rec.prefilter_on, 0);
    ASSERT_NE(space.FindData("quilvar.pre"), nullptr);
    EXPECT_EQ(space.FindData("quilvar.pre")->GetType(), kTypeR4);
    EXPECT_EQ(host.windows.size(), 0u);
    // A second validation with nothing changed runs nothing and describes nothing.
    ASSERT_EQ(page.Validate(), 0);
    EXPECT_EQ(page.runs, 1);
    EXPECT_EQ(std::count(host.history.begin(), host.history.end(), description), 1);

    set.phase_name_x = model.set.phase_name_x;
    // This run's form hands the set's selector to the record: the filtered array's values.
    set.pdif_iqmp[0] = model.rec.wave_channel[0];
    {
        RunInversion r(rec, set, outputs, form, &space);
        ASSERT_EQ(r.Run(), 1);
    }
    const auto filtered = image("lfe_stiff01", 0, 96 * 80);
    ASSERT_EQ(filtered.size(), own.size());
    double worst = 0;
    for (int y = 12; y < 80 - 12; ++y)
        for (int x = 12; x < 96 - 12; ++x) {
            const size_t i = size_t(y) * 96 + size_t(x);
            worst = std::max(worst, std::abs(double(filtered[i]) - own[i]) / std::abs(double(own[i])));
        }
    EXPECT_LT(worst, 0.01);
    EXPECT_NEAR(median(filtered, 96, 12, 84, 12, 68), 3.24, 0.05 * 3.24);
}

// The filter page's pass leaves a bad sample out before its transform and says so in the
// history, also after a run whose direction loop left its last step in the record.
TEST_F(FilterRunTest, APreFilterPassSaysWhatItLeftOut)
{
    addComplexWave();
    static_cast<float*>(space.FindData("wave")->GetBuffer())[2 * (3 * 96 * 80 + 40 * 96 + 50)]
        = std::numeric_limits<float>::quiet_NaN();
    MuFormModel model(&space);
    filter_params lowPass;
    lowPass.type = 5;
    lowPass.cut[0] = 20.0f;
    pagesSeeTheWave(model, lowPass);
    model.rec.step = 5;
    host.history.clear();
    MuFilterPage page(model);
    page.Load();
    ASSERT_EQ(page.Validate(), 0) << page.Message();
    EXPECT_TRUE(host.historyContains("1 sample left out of wave: not finite")) << host.historyLog();
    const COstData* pre = space.FindData("quilvar.pre");
    ASSERT_NE(pre, nullptr);
    const auto* v = static_cast<const float*>(pre->GetBuffer());
    for (uint64_t i = 0; i < pre->GetCount(); ++i)
        ASSERT_TRUE(std::isfinite(v[i])) << i;
}

TEST_F(FilterRunTest, FilterRefusesHarmonicInputAndNoFilterPasses)
{
    addComplexWave();
    MuFormModel model(&space);
    model.set = set;
    model.set.prefilter.type = 5;
    model.rec.harmonic_input = 1;
    MuFilterPage page(model);
    page.Load();
    EXPECT_EQ(page.Validate(), 1);
    EXPECT_EQ(page.Message(), "prefiltering is not compatible with R1I1 data");
    page.selection = 0;
    EXPECT_EQ(page.Validate(), 0);
    EXPECT_EQ(model.set.phase_name_x, "wave");
    EXPECT_EQ(model.rec.prefilter_on, 0);
    page.OnApplyFilter();
    EXPECT_EQ(model.status, "no filter selected");
}

} // namespace
} // namespace qv::test
