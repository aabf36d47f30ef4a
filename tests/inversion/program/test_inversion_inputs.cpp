// The wave-inversion window follows its inputs. The program is started through its own
// wiring, the window opened with its toolbar button, every page set as a user sets it and
// "view it" pressed; then an input is changed in place through the equation bar and "view it"
// pressed again. Every output the window keeps must hold, bit for bit, what a new window's
// run on the changed data gives, and every window showing one of them must show that run's
// range. The phase selector "theta" of a complex time series must give the run of the phase
// itself on every run, and an xyz run's map window the range of the averaged map.

#include "core/data_space.h"
#include "core/window_space.h"
#include "inversion/pages/form_mu.h"
#include "inversion/pages/page_mu_data.h"
#include "inversion/pages/page_mu_filter.h"
#include "inversion/pages/page_mu_lfe.h"
#include "inversion/pages/page_mu_mask.h"
#include "inversion/pages/page_mu_output.h"
#include "inversion/pages/page_mu_params.h"
#include "inversion/pages/page_mu_wrap.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/history.h"
#include "tests/inversion/pages/page_children.h"
#include "tests/mrelib/phantoms.h"
#include "tests/shell/program_fixture.h"
#include "tools/processing/equation/bar_equ.h"
#include "views/base/view_base.h"
#include "views/model/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

namespace qv::test {
namespace {

constexpr int kNx = 96, kNy = 80, kOffsets = 8;

// The component buttons of the x phase row: value, imaginary part, magnitude, phase.
constexpr int kPhaseSelector[4] = { 20516, 20519, 20517, 20518 };

// The bytes of an array: type and sizes, then the elements.
std::vector<char> bytesOf(const COstData& a)
{
    std::vector<char> out(sizeof(ElementType) + 6 * sizeof(uint64_t));
    const ElementType type = a.GetType();
    std::memcpy(out.data(), &type, sizeof type);
    for (int k = 0; k < 6; ++k) {
        const uint64_t n = a.GetRes(k);
        std::memcpy(out.data() + sizeof type + k * sizeof n, &n, sizeof n);
    }
    const char* p = static_cast<const char*>(a.GetBuffer());
    if (p)
        out.insert(out.end(), p, p + a.GetBytes());
    return out;
}

// What the window settings are, page by page.
struct Settings {
    const char* phase = "phx";
    int selector = 0; // of the phase row
    bool filter = true; // "gauss LP" at 20 waves/FOV, kept as pre01
    bool outputs = true; // r1i101 and interp01
    bool xyz = false; // phase rows phx, phy, phz
    bool unwrap = true; // "quality guided", kept as uw_px01
};

class InversionInputs : public ProgramTest {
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

    static CDataSpace& space() { return globalDataSpace(); }
    static PhantomGrid grid()
    {
        PhantomGrid g;
        g.nx = kNx;
        g.ny = kNy;
        g.fov[0] = 0.24f;
        g.fov[1] = 0.20f;
        return g;
    }
    // The offsets of a plane wave as phase in radians: the wave times amplitude at time
    // 2 pi t / 8 (an oblique wave, so that a swapped axis shows).
    static std::vector<float> offsets(double wavelength, double dx, double dy, double amplitude)
    {
        const WaveField w = planeWave(grid(), wavelength, dx, dy, 0);
        const size_t n = w.re.size();
        std::vector<float> v(n * kOffsets);
        for (int t = 0; t < kOffsets; ++t) {
            const double ph = 2 * std::numbers::pi * t / kOffsets;
            for (size_t i = 0; i < n; ++i)
                v[size_t(t) * n + i]
                    = float(amplitude * (w.re[i] * std::cos(ph) - w.im[i] * std::sin(ph)));
        }
        return v;
    }
    static void addReal(const char* name, const std::vector<float>& v, uint64_t t = kOffsets)
    {
        COstData* a = space().NewData(kTypeR4, kNx, kNy, 1, t, 1, 1, name);
        ASSERT_NE(a, nullptr);
        std::memcpy(a->GetBuffer(), v.data(), v.size() * sizeof(float));
    }
    // A magnitude of 100, with a disc of 0 (outside the mask) when holed.
    static void addMagnitude(const char* name, bool holed)
    {
        std::vector<float> v(size_t(kNx) * kNy, 100.0f);
        if (holed)
            for (int y = 0; y < kNy; ++y)
                for (int x = 0; x < kNx; ++x)
                    if (std::hypot(x - 60.0, y - 30.0) < 12)
                        v[size_t(y) * kNx + x] = 0;
        addReal(name, v, 1);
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

    CFormMu& form() { return *muWindow().Form(); }
    CMuSheet& sheet() { return *form().Sheet(); }
    template <class P> P* page(int i) { return qobject_cast<P*>(sheet().PageWidget(i)); }
    std::string status() { return form().StatusLabel()->text().toStdString(); }
    static void type(QLineEdit* e, const std::string& text)
    {
        ASSERT_NE(e, nullptr);
        e->selectAll();
        QTest::keyClicks(e, QString::fromStdString(text));
    }
    void clickContinue() { qv::test::clickContinue(sheet()); }
    void clickTab(int i) { qv::test::clickTab(sheet(), i); }
    static void click(QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // The window's toolbar button; a closed window opens anew.
    void openWindow()
    {
        QAction* button = frame().Action(CmdWaveInversion);
        ASSERT_NE(button, nullptr);
        button->trigger();
        QApplication::processEvents();
        ASSERT_NE(muWindow().Form(), nullptr);
    }
    void closeWindow()
    {
        ASSERT_NE(muWindow().Frame(), nullptr);
        muWindow().Frame()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_EQ(muWindow().displayed, 0);
    }

    // A statement typed into the equation bar and entered; it must evaluate.
    void equation(const std::string& text)
    {
        if (!CBarEqu::IsShown()) {
            ASSERT_TRUE(frame().RunCommand(CmdViewEquationBar));
        }
        CBarEqu* bar = CBarEqu::Instance();
        ASSERT_NE(bar, nullptr);
        QTest::keyClicks(bar->edit, QString::fromStdString(text));
        QTest::keyClick(bar->edit, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(bar->edit->text().toStdString(), "")
            << text << ": " << frame().StatusPaneText(0).toStdString();
    }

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

    // Every page from the data page on, set as the settings say, then "view it".
    void runAll(const Settings& s)
    {
        if (sheet().currentIndex() != 0)
            clickTab(0);
        auto* data = page<CPageMuData>(0);
        ASSERT_NE(data, nullptr);
        if (s.xyz)
            click(child<QRadioButton>(data, 20521));
        type(data->NameEdit(0), "mag");
        type(data->NameEdit(1), s.phase);
        if (s.xyz) {
            type(data->NameEdit(2), "phy");
            type(data->NameEdit(3), "phz");
        }
        click(child<QAbstractButton>(data, kPhaseSelector[s.selector]));
        clickContinue();
        auto* params = page<CPageMuParams>(1);
        ASSERT_NE(params, nullptr) << status();
        type(child<QLineEdit>(params, 20770), "60");
        type(child<QLineEdit>(params, 20767), "0.24");
        type(child<QLineEdit>(params, 20768), "0.2");
        type(child<QLineEdit>(params, 20774), "1");
        type(child<QLineEdit>(params, 20778), std::to_string(kOffsets));
        params->RangeCombo()->setCurrentIndex(3); // -pi ... +pi
        clickContinue();
        auto* mask = page<CPageMuMask>(2);
        ASSERT_NE(mask, nullptr) << status();
        child<QCheckBox>(mask, 20696)->setChecked(true); // kept as mask_01
        clickContinue();
        auto* wrap = page<CPageMuWrap>(3);
        ASSERT_NE(wrap, nullptr) << status();
        auto* method = child<QComboBox>(wrap, 20844);
        method->setCurrentIndex(s.unwrap ? method->findText("quality guided") : 0);
        child<QCheckBox>(wrap, 20843)->setChecked(true);
        child<QCheckBox>(wrap, 20851)->setChecked(s.unwrap);
        clickContinue();
        auto* filter = page<CPageMuFilter>(4);
        ASSERT_NE(filter, nullptr) << status();
        child<QComboBox>(filter, 20648)->setCurrentIndex(s.filter ? 1 : 0);
        if (s.filter) {
            type(child<QLineEdit>(filter, 20630), "20");
            child<QCheckBox>(filter, 20658)->setChecked(true);
        }
        clickContinue();
        auto* out = page<CPageMuOutput>(5);
        ASSERT_NE(out, nullptr) << status();
        child<QCheckBox>(out, 20761)->setChecked(s.outputs);
        child<QCheckBox>(out, 20749)->setChecked(s.outputs);
        clickContinue();
        ASSERT_NE(page<CPageMuLfe>(6), nullptr) << status();
        viewIt();
    }
    void viewIt()
    {
        auto* lfe = page<CPageMuLfe>(6);
        ASSERT_NE(lfe, nullptr) << status();
        click(child<QPushButton>(lfe, 20685));
        ASSERT_NE(space().FindData("lfe_stiff01"), nullptr) << status();
    }

    using Kept = std::map<std::string, std::vector<char>>;
    static Kept keep(const std::vector<std::string>& names)
    {
        Kept k;
        for (const std::string& n : names) {
            const COstData* a = space().FindData(n.c_str());
            EXPECT_NE(a, nullptr) << n;
            if (a)
                k[n] = bytesOf(*a);
        }
        return k;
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

class InPlaceChange : public InversionInputs, public ::testing::WithParamInterface<Change> {
};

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
        EXPECT_TRUE(second.at(name) == fresh.at(name)) << name << " differs from a new window's run";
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
    addMagnitude("mag", false);
    addReal("phx", offsets(0.030, 0.8, 0.6, 2.5));
    addReal("phy", offsets(0.045, 0.8, 0.6, 1.0));
    addReal("phz", offsets(0.020, -0.6, 0.8, 0.5));
    Settings xyz;
    xyz.xyz = true;
    xyz.filter = false;
    xyz.outputs = false;
    xyz.unwrap = false;
    openWindow();
    runAll(xyz);
    ASSERT_FALSE(HasFatalFailure());
    expectWindowShowsStored("lfe_stiff01");
    equation("phx = phz * 3;");
    viewIt();
    expectWindowShowsStored("lfe_stiff01");
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace qv::test
