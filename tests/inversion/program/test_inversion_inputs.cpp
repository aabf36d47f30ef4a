// The wave-inversion window follows its inputs. The program is started through its own
// wiring, the window opened with its toolbar button, every page set as a user sets it and
// "view it" pressed; then an input is changed in place through the equation bar and "view it"
// pressed again. Every output the window keeps must hold, bit for bit, what a new window's
// run on the changed data gives, and every window showing one of them must show that run's
// range. The phase selector "theta" of a complex time series must give the run of the phase
// itself on every run, and an xyz run's map window the range of the averaged map.

#include "core/window_space.h"
#include "shell/controls/controls.h"
#include "shell/history.h"
#include "tests/inversion/program/equation_bar.h"
#include "tests/inversion/program/mu_window_steps.h"
#include "tests/shell/program_fixture.h"
#include "views/base/view_base.h"
#include "views/model/look.h"

#include <QPlainTextEdit>

#include <cctype>

namespace qv::test {
namespace {

class InversionInputs : public ProgramTest, protected MuWindowSteps {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(started);
        ModalHooks hooks;
        hooks.dialog = [](QDialog&) { return int(QDialog::Rejected); };
        hooks.question = [](const QString&) { return false; };
        hooks.message = [this](const QString& m) { messages.push_back(m.toStdString()); };
        setModalHooks(std::move(hooks));
        if (!CHistory::Instance() || !CHistory::Instance()->IsDisplayed()) {
            ASSERT_TRUE(frame().RunCommand(CmdViewHistory));
        }
    }

    // The time series 100 exp(i phase) of offsets of a wave whose phase wraps.
    static void addComplexSeries(const char* name, const std::vector<float>& phase)
    {
        COstData* a = space().NewData(kTypeComplexR4, kNx, kNy, 1, kOffsets, 1, 1, name);
        ASSERT_NE(a, nullptr);
        auto* v = static_cast<float*>(a->GetBuffer());
        for (size_t i = 0; i < phase.size(); ++i) {
            v[2 * i] = 100.0f * std::cos(phase[i]);
            v[2 * i + 1] = 100.0f * std::sin(phase[i]);
        }
    }

    // The magnitude and three phase components phx, phy, phz of oblique waves, and the
    // settings of an "(xyz) 3 axis" run on them without filter or unwrap.
    static Settings addThreeComponents()
    {
        addMagnitude("mag", false);
        addReal("phx", offsets(0.030, 0.8, 0.6, 2.5));
        addReal("phy", offsets(0.045, 0.8, 0.6, 1.0));
        addReal("phz", offsets(0.020, -0.6, 0.8, 0.5));
        Settings xyz;
        xyz.xyz = true;
        xyz.filter = false;
        xyz.unwrap = false;
        return xyz;
    }

    // A statement typed into the equation bar and entered; it must evaluate.
    static void equation(const std::string& text) { enterStatement(text); }

    int historyCount(const std::string& text) const
    {
        CHistory* h = CHistory::Instance();
        if (!h || !h->Edit().Control())
            return -1;
        const std::string log = h->Edit().Control()->toPlainText().toStdString();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    // The 2-D window of an array shows the range of what the array holds now, with the window
    // and level those values give (over the first z stack: the views' default "stack
    // window/level").
    static void expectWindowShowsStored(const char* name)
    {
        SCOPED_TRACE(name);
        COstData* a = space().FindData(name);
        ASSERT_NE(a, nullptr);
        auto* view = dynamic_cast<CViewBase*>(globalWindowSpace().FindView(a, 0x200000));
        ASSERT_NE(view, nullptr);
        const CLookPlane& shown = view->Look()->PalPlane();
        COstData plane;
        plane.SetTypeResBuffer(
            a->GetType(), a->GetRes(0), a->GetRes(1), a->GetRes(2), 1, 1, 1, a->GetBuffer());
        CLookPlane truth;
        truth.component = shown.component;
        truth.AutoWindowLevel(plane);
        EXPECT_EQ(shown.wl.datamin, truth.wl.datamin);
        EXPECT_EQ(shown.wl.datamax, truth.wl.datamax);
        EXPECT_EQ(shown.wl.window, truth.wl.window);
        EXPECT_EQ(shown.wl.level, truth.wl.level);
        std::string lo, hi;
        a->FormatValue(lo, truth.wl.datamin);
        a->FormatValue(hi, truth.wl.datamax);
        EXPECT_EQ(view->StatusText(), " min,max= " + lo + ", " + hi);
    }

    std::vector<std::string> messages;
};

// One in-place change between two runs of a window.
struct Change {
    const char* what;
    const char* statement;
    bool newMap; // the stiffness map changes with it
};

class InPlaceChange : public InversionInputs, public ::testing::WithParamInterface<Change> { };

TEST_P(InPlaceChange, EveryKeptOutputIsANewWindowsRunOnTheChangedData)
{
    const Change& c = GetParam();
    addMagnitude("mag", false);
    addMagnitude("mag_b", true);
    addReal("phx", offsets(0.030, 0.8, 0.6, 2.5));
    addReal("phx_b", offsets(0.024, -0.5, 0.9, 2.0));
    const std::vector<std::string> kept
        = { "mask_01", "uw_px01", "pre01", "r1i101", "interp01", "lfe_stiff01" };

    openWindow();
    runAll(Settings {});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(historyCount("Unwrap phx to uw_px01 by quality guided:"), 1);
    // Nothing changed: "view it" again unwraps and filters nothing.
    viewIt();
    EXPECT_EQ(historyCount("Unwrap phx to uw_px01 by quality guided:"), 1);
    EXPECT_EQ(historyCount("Gaussian LP filter"), 1);
    equation("first = lfe_stiff01 + 0;");
    equation(c.statement);
    viewIt();
    ASSERT_FALSE(HasFatalFailure());
    const Kept second = keep(kept);
    if (c.newMap) {
        EXPECT_EQ(historyCount("Unwrap phx to uw_px01 by quality guided:"), 2);
        EXPECT_NE(bytesOf(*space().FindData("lfe_stiff01")), bytesOf(*space().FindData("first")))
            << "the map of the unchanged data";
    }
    for (const char* shown : { "uw_px01", "pre01", "r1i101", "interp01", "lfe_stiff01" })
        expectWindowShowsStored(shown);

    // A new window on the changed data (its pages make every product anew; the arrays are
    // reused under their names).
    closeWindow();
    openWindow();
    runAll(Settings {});
    ASSERT_FALSE(HasFatalFailure());
    const Kept fresh = keep(kept);
    for (const std::string& name : kept) {
        ASSERT_TRUE(fresh.count(name) && second.count(name)) << name;
        EXPECT_TRUE(second.at(name) == fresh.at(name))
            << name << " differs from a new window's run";
    }
    EXPECT_TRUE(messages.empty());
}

const Change kChanges[] = {
    { "phase replaced", "phx = phx_b;", true },
    { "one phase element", "phx[3] = 0;", true },
    { "phase incremented", "phx++;", true },
    { "magnitude replaced", "mag = mag_b;", true },
    // The kept mask edited: the mask page makes it again from the magnitude, as a new
    // window does, and the unwrapping reads that.
    { "kept mask", "mask_01[40][30] = 0;", false },
};

INSTANTIATE_TEST_SUITE_P(Inputs, InPlaceChange, ::testing::ValuesIn(kChanges),
    [](const ::testing::TestParamInfo<Change>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// "theta" on a complex time series reaches the unwrapper as the phase on every run: a first
// run, a run after a look at the data page, the "unwrap" button and the run after it all give
// what a window on phase() of the series gives.
TEST_F(InversionInputs, ThetaOfAComplexSeriesIsThePhaseOnEveryRun)
{
    addMagnitude("mag", false);
    // A phase of up to 4 radians: the series' angle wraps.
    addComplexSeries("c", offsets(0.030, 0.8, 0.6, 4.0));
    Settings theta;
    theta.phase = "c";
    theta.selector = 3;
    theta.filter = false;
    theta.outputs = false;
    const std::vector<std::string> kept = { "uw_px01", "lfe_stiff01" };

    openWindow();
    runAll(theta);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Kept> runs { keep(kept) };
    viewIt();
    runs.push_back(keep(kept));
    // A look at the data page: the phase row still reads theta.
    clickTab(0);
    EXPECT_TRUE(child<QAbstractButton>(page<CPageMuData>(0), kPhaseSelector[3])->isChecked());
    for (int i = 0; i < 6; ++i)
        clickContinue();
    viewIt();
    runs.push_back(keep(kept));
    // The unwrap page's own button, then the run.
    clickTab(3);
    click(child<QPushButton>(page<CPageMuWrap>(3), 20842));
    for (int i = 0; i < 3; ++i)
        clickContinue();
    viewIt();
    runs.push_back(keep(kept));

    closeWindow();
    equation("p = phase(c);");
    openWindow();
    Settings phase = theta;
    phase.phase = "p";
    phase.selector = 0;
    runAll(phase);
    ASSERT_FALSE(HasFatalFailure());
    const Kept truth = keep(kept);
    for (size_t r = 0; r < runs.size(); ++r)
        for (const std::string& name : kept)
            EXPECT_TRUE(runs[r].at(name) == truth.at(name)) << name << " of run " << r;
    EXPECT_TRUE(messages.empty());
}

// With three components the map is the weighted average of the three steps; its window shows
// that map's range, also after a second run on other data.
TEST_F(InversionInputs, AnXyzMapWindowShowsTheAveragedMap)
{
    Settings xyz = addThreeComponents();
    xyz.outputs = false;
    openWindow();
    runAll(xyz);
    ASSERT_FALSE(HasFatalFailure());
    expectWindowShowsStored("lfe_stiff01");
    equation("phx = phz * 3;");
    viewIt();
    expectWindowShowsStored("lfe_stiff01");
    EXPECT_TRUE(messages.empty());
}

// A refused run stores nothing: after a clean "(xyz) 3 axis" run, the y (or z) component set
// to 0 in the equation bar has no spread. "view it" then says so on the status line, and
// every array of the data space (the maps of the last run, the mask, the inputs) holds what
// it held before, bit for bit, although the x component before it is good.
TEST_F(InversionInputs, ARefusedComponentLeavesEveryMapAsItWas)
{
    const Settings xyz = addThreeComponents();
    const auto everything = [] {
        std::vector<std::string> names;
        for (int i = 0; i < space().GetCount(); ++i)
            if (const COstData* a = space().GetData(i))
                names.emplace_back(a->GetName());
        return keep(names);
    };
    for (const char* zero : { "phy", "phz" }) {
        SCOPED_TRACE(zero);
        openWindow();
        runAll(xyz);
        ASSERT_FALSE(HasFatalFailure());
        equation(std::string("kept_") + zero + " = " + zero + ";");
        equation(std::string(zero) + " = " + zero + " * 0;");
        const Kept before = everything();
        viewIt();
        EXPECT_EQ(status(),
            std::string("the wave ") + zero
                + " has no spread (every value is the same): there is no wave to estimate");
        const Kept after = everything();
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [name, bytes] : before) {
            ASSERT_TRUE(after.count(name)) << name << " is gone";
            EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
        }
        equation(std::string(zero) + " = kept_" + zero + ";");
        closeWindow();
    }
    EXPECT_TRUE(messages.empty());
}

// An input with more than one plane along the fifth or sixth axis (the components of a 5-D
// phase array, say) is refused on the data page: a run would read its first component alone.
// One component taken out of it in the equation bar passes.
TEST_F(InversionInputs, AnInputWithComponentsPastTheFourthAxisIsRefused)
{
    addMagnitude("mag", false);
    addReal("phx", offsets(0.030, 0.8, 0.6, 2.5));
    addReal("phz", offsets(0.020, -0.6, 0.8, 0.5));
    ASSERT_NE(space().NewData(kTypeR4, kNx, kNy, 1, kOffsets, 3, 1, "p5"), nullptr);
    ASSERT_NE(space().NewData(kTypeR4, kNx, kNy, 1, 1, 1, 2, "m6"), nullptr);
    equation("p1 = p5[][][][][1];");
    ASSERT_EQ(space().FindData("p1")->GetRes(4), 1u);
    struct Case {
        bool xyz;
        const char* names[4];
        const char* message;
    };
    const Case cases[] = {
        { false, { "mag", "p5" }, "too many dimensions" },
        { false, { "m6", "phx" }, "too many dimensions" },
        { true, { "mag", "phx", "p5", "phz" }, "too many dimensions" },
        { false, { "mag", "p1" }, "data page valid" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.names[0]) + " " + c.names[1]);
        openWindow();
        auto* data = page<CPageMuData>(0);
        ASSERT_NE(data, nullptr);
        if (c.xyz) {
            click(child<QRadioButton>(data, 20521));
        }
        for (int row = 0; row < (c.xyz ? 4 : 2); ++row)
            type(data->NameEdit(row), c.names[row]);
        clickContinue();
        const bool valid = std::string(c.message) == "data page valid";
        EXPECT_EQ(page<CPageMuParams>(1) != nullptr, valid);
        if (!valid) {
            EXPECT_EQ(status(), c.message);
        }
        closeWindow();
    }
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace qv::test
