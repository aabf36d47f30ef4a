// The wave-inversion window from data to stiffness map on the offscreen platform: a plane
// shear wave chosen, values typed, every page continued and "view it" pressed; the output
// page's "view output" and the LFE page's refusals as the user sees them.

#include "inversion/pages/form_mu.h"
#include "inversion/pages/page_mu_data.h"
#include "inversion/pages/page_mu_filter.h"
#include "inversion/pages/page_mu_lfe.h"
#include "inversion/pages/page_mu_output.h"
#include "inversion/pages/page_mu_params.h"
#include "inversion/pages/page_mu_wrap.h"
#include "shell/app_paths.h"
#include "shell/help_opener.h"
#include "shell/modal.h"
#include "tests/inversion/pages/page_children.h"
#include "tests/mrelib/phantoms.h"
#include "tests/support/recording_host.h"

#include "core/data_space.h"
#include "core/window_space.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::test {
namespace {

// A data window as the window space sees it: it keeps the commands sent to it.
class FakeView : public CMdiView {
public:
    FakeView()
        : CMdiView(CMdiView::kKind2d)
    {
    }
    std::vector<int> commands;
    void HandleCommand(int id) override { commands.push_back(id); }

protected:
    void Redraw(bool, bool) override { }
    void CloseWindow() override { ReleaseFromSpaces(); }
};

// The host opens a fake data window on each image the run asks to show.
class WindowRecorder : public RecordingHost {
public:
    struct Opened {
        std::string name, palette;
        FakeView* view = nullptr;
    };
    std::vector<Opened> windows;
    CWindowSpace space;
    ScopedGlobalWindowSpace useSpace { space };
    std::vector<std::unique_ptr<FakeView>> views;
    void openImageWindow(COstData* array, std::string_view palette, int) override
    {
        views.push_back(std::make_unique<FakeView>());
        FakeView* v = views.back().get();
        v->m_data[0] = array;
        WindowItem* item = space.NewData();
        CopyName(item->name, array->GetName());
        v->AttachItem(item);
        space.SortList();
        windows.push_back({ array->GetName(), std::string(palette), v });
    }
};

void type(QLineEdit* e, const char* text)
{
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, text);
}

class FormRunTest : public ::testing::Test {
protected:
    FormRunTest()
    {
        ModalHooks hooks;
        hooks.message = [this](const QString& m) { messages.push_back(m.toStdString()); };
        setModalHooks(std::move(hooks));
        form = std::make_unique<CFormMu>();
        form->resize(700, 420);
        form->show();
    }
    ~FormRunTest() override
    {
        form.reset();
        setModalHooks({});
    }
    CMuSheet& sheet() { return *form->Sheet(); }
    template <class P> P* page(int i) { return qobject_cast<P*>(sheet().PageWidget(i)); }
    void clickContinue() { qv::test::clickContinue(sheet()); }
    void clickTab(int i) { qv::test::clickTab(sheet(), i); }
    int count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : host.history)
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::string status() const { return form->StatusLabel()->text().toStdString(); }

    // A plane shear wave of 30 mm at 60 Hz over 0.24 m on 128 x 96 pixels (stiffness
    // rho (f lambda)^2 = 3.24 kPa), travelling obliquely, as phase offsets (8, or the one at
    // time 0); complex first-harmonic images (real and imaginary part) with complex.
    void addPlaneWave(bool complex, int offsets = 8)
    {
        PhantomGrid g;
        g.nx = 128;
        g.ny = 96;
        g.fov[0] = 0.24f;
        g.fov[1] = 0.18f;
        const WaveField w = planeWave(g, 0.030, 0.8, 0.6, 0);
        const size_t n = w.re.size();
        if (complex) {
            COstData* a = space.NewData(kTypeComplexR4, 128, 96, 1, 1, 1, 1, "wave");
            auto* v = static_cast<float*>(a->GetBuffer());
            for (size_t i = 0; i < n; ++i) {
                v[2 * i] = float(w.re[i]);
                v[2 * i + 1] = float(w.im[i]);
            }
        } else {
            addOffsetsWave("wave", w, offsets);
        }
        COstData* mag
            = space.NewData(kTypeR4, 128, 96, 1, complex ? 1 : uint64_t(offsets), 1, 1, "mag");
        std::fill_n(static_cast<float*>(mag->GetBuffer()), mag->GetCount(), 100.0f);
    }

    // A plane wave's phase offsets as an array of the given name.
    void addOffsetsWave(const char* name, const WaveField& w, int offsets)
    {
        const size_t n = w.re.size();
        COstData* a = space.NewData(kTypeR4, 128, 96, 1, uint64_t(offsets), 1, 1, name);
        auto* v = static_cast<float*>(a->GetBuffer());
        for (int t = 0; t < offsets; ++t) {
            const double ph = 2 * std::numbers::pi * t / offsets;
            for (size_t i = 0; i < n; ++i)
                v[size_t(t) * n + i] = float(w.re[i] * std::cos(ph) - w.im[i] * std::sin(ph));
        }
    }

    // The data page's names typed and continued, then the acquisition typed on the params
    // page.
    void typeDataAndParams(const char* phase, bool complex = false, int offsets = 8)
    {
        auto* data = page<CPageMuData>(0);
        if (complex)
            data->TypeCombo()->setCurrentIndex(1);
        type(data->NameEdit(0), "mag");
        type(data->NameEdit(1), phase);
        clickContinue();
        auto* params = page<CPageMuParams>(1);
        ASSERT_NE(params, nullptr) << status();
        type(child<QLineEdit>(params, 20770), "60");
        type(child<QLineEdit>(params, 20767), "0.24");
        type(child<QLineEdit>(params, 20768), "0.18");
        type(child<QLineEdit>(params, 20774), "1");
        if (!complex)
            type(child<QLineEdit>(params, 20778), std::to_string(offsets).c_str());
    }

    // The data page to the LFE page with the values typed.
    void continueToLfe(bool complex, int offsets = 8)
    {
        typeDataAndParams("wave", complex, offsets);
        ASSERT_FALSE(HasFatalFailure());
        for (int i = 1; i < 6; ++i) {
            clickContinue();
            ASSERT_EQ(sheet().count(), i + 2) << status();
        }
        ASSERT_NE(page<CPageMuLfe>(6), nullptr);
    }

    // The stiffness median one wavelength inside the edges.
    double stiffnessMedian()
    {
        COstData* out = space.FindData("lfe_stiff01");
        if (!out || out->GetCount() != 128u * 96u)
            return 0;
        const float* v = static_cast<const float*>(out->GetBuffer());
        std::vector<float> inside;
        for (int y = 16; y < 96 - 16; ++y)
            for (int x = 16; x < 128 - 16; ++x)
                inside.push_back(v[y * 128 + x]);
        std::nth_element(inside.begin(), inside.begin() + long(inside.size() / 2), inside.end());
        return inside[inside.size() / 2];
    }

    void runToStiffness(bool complex);

    CDataSpace space;
    ScopedGlobalDataSpace useSpace { space };
    WindowRecorder host;
    ScopedHost useHost { host };
    std::vector<std::string> messages;
    std::unique_ptr<CFormMu> form;
};

void FormRunTest::runToStiffness(bool complex)
{
    addPlaneWave(complex);
    continueToLfe(complex);
    auto* lfe = page<CPageMuLfe>(6);
    ASSERT_NE(lfe, nullptr);
    QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
    EXPECT_NEAR(stiffnessMedian(), 3.24, 0.05 * 3.24) << status();
    EXPECT_EQ(count("LFE 2d processing"), 1);
    EXPECT_EQ(count("LFE stiffness estimate: lfe_stiff01"), 1);
    ASSERT_FALSE(host.windows.empty());
    EXPECT_EQ(host.windows.back().name, "lfe_stiff01");
    EXPECT_EQ(host.windows.back().palette, "aaasmo");
    // The new window was refreshed after the run.
    EXPECT_EQ(host.windows.back().view->commands, std::vector<int> { 25520 });
    EXPECT_EQ(space.FindData("_$OSTREL$_$TEMP$_$DELETE$_$ME$.r1i1"), nullptr);
}

TEST_F(FormRunTest, PlaneWaveOffsetsFromDataToStiffnessMap)
{
    runToStiffness(false);
}

TEST_F(FormRunTest, PlaneWaveComplexHarmonicFromDataToStiffnessMap)
{
    runToStiffness(true);
}

TEST_F(FormRunTest, DirectionalFilterSetRunsItsAngleLoop)
{
    // A parameter set with the 2-D directional filter on over four angles.
    MuParamSet& s = form->Model().set;
    s.dirf_2d_on = 1;
    s.dirf_2d_nangle = 4;
    s.dirf_space = 1;
    s.wsum = 1;
    addPlaneWave(false);
    continueToLfe(false);
    QTest::mouseClick(child<QPushButton>(page<CPageMuLfe>(6), 20685), Qt::LeftButton);
    EXPECT_EQ(form->LastSteps(), 4) << status();
    ASSERT_NE(space.FindData("lfe_stiff01"), nullptr);
    EXPECT_NEAR(stiffnessMedian(), 3.24, 0.1 * 3.24);
}

TEST_F(FormRunTest, OutputPageViewOutput)
{
    addPlaneWave(false);
    continueToLfe(false);
    // Back to the output page: nothing on, "view output" runs nothing.
    sheet().setCurrentIndex(5);
    QApplication::processEvents();
    auto* out = page<CPageMuOutput>(5);
    ASSERT_NE(out, nullptr);
    for (int id : { 20758, 20761, 20749, 20738 })
        child<QCheckBox>(out, id)->setChecked(false);
    // Interpolation off hides its count; the record's count is 0 whatever is typed.
    EXPECT_FALSE(child<QLineEdit>(out, 20747)->isVisibleTo(form.get()));
    EXPECT_FALSE(child<QLabel>(out, 20748)->isVisibleTo(form.get()));
    QTest::mouseClick(child<QPushButton>(out, 20739), Qt::LeftButton);
    EXPECT_EQ(space.FindData("r1i1" "01"), nullptr);
    EXPECT_EQ(count("r1i1:"), 0);

    // The r1i1 switch on: a run stores it, without the LFE.
    child<QCheckBox>(out, 20761)->setChecked(true);
    QTest::mouseClick(child<QPushButton>(out, 20739), Qt::LeftButton);
    ASSERT_NE(space.FindData("r1i101"), nullptr) << status();
    EXPECT_EQ(count("r1i1: r1i101"), 1);
    EXPECT_EQ(space.FindData("lfe_stiff01"), nullptr);
    EXPECT_EQ(form->Model().rec.ninterp, 0);

    // "append data" with the amplitude's array missing: refused before any run.
    child<QCheckBox>(form.get(), CFormMu::kAppend)->setChecked(true);
    child<QCheckBox>(out, 20738)->setChecked(true);
    const size_t before = host.history.size();
    QTest::mouseClick(child<QPushButton>(out, 20739), Qt::LeftButton);
    EXPECT_EQ(status(), "append displacement output not found");
    EXPECT_EQ(host.history.size(), before);
    EXPECT_EQ(space.FindData("amp_01"), nullptr);
}

TEST_F(FormRunTest, LfeRunStoresTheOutputsOfAnUnchangedOutputPageAgain)
{
    addPlaneWave(false);
    auto* data = page<CPageMuData>(0);
    type(data->NameEdit(0), "mag");
    type(data->NameEdit(1), "wave");
    clickContinue();
    type(child<QLineEdit>(page<CPageMuParams>(1), 20778), "8");
    for (int i = 0; i < 4; ++i)
        clickContinue();
    auto* out = page<CPageMuOutput>(5);
    ASSERT_NE(out, nullptr);
    child<QCheckBox>(out, 20761)->setChecked(true);
    // A first run: continue>> describes the outputs, "view it" stores them; one line.
    clickContinue();
    auto* lfe = page<CPageMuLfe>(6);
    ASSERT_NE(lfe, nullptr);
    QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
    COstData* r1i1 = space.FindData("r1i101");
    ASSERT_NE(r1i1, nullptr) << status();
    EXPECT_EQ(count("r1i1: r1i101"), 1);
    // A mark in the stored harmonic: a run that stores it again overwrites it.
    static_cast<float*>(r1i1->GetBuffer())[0] = 12345.0f;
    QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
    ASSERT_NE(space.FindData("lfe_stiff01"), nullptr) << status();
    EXPECT_NE(static_cast<float*>(space.FindData("r1i101")->GetBuffer())[0], 12345.0f);
    // The settings did not change: their description stands once.
    EXPECT_EQ(count("r1i1: r1i101"), 1);
    // "view output" with nothing changed stores again without describing again.
    clickTab(5);
    out = page<CPageMuOutput>(5);
    static_cast<float*>(space.FindData("r1i101")->GetBuffer())[0] = 12345.0f;
    QTest::mouseClick(child<QPushButton>(out, 20739), Qt::LeftButton);
    EXPECT_NE(static_cast<float*>(space.FindData("r1i101")->GetBuffer())[0], 12345.0f);
    EXPECT_EQ(count("r1i1: r1i101"), 1);
}

// A second run on another phase array, its settings carried over: every output the user
// keeps (the unwrapped phase of the unwrap page, the r1i1 harmonic and the interpolated
// series of the output page, the stiffness) holds what a first run on that array gives,
// bit for bit; the unwrap page, built again after the data page, still has its tick.
TEST_F(FormRunTest, ARunOnAnotherPhaseArrayRewritesEveryKeptOutput)
{
    addPlaneWave(false);
    PhantomGrid g;
    g.nx = 128;
    g.ny = 96;
    g.fov[0] = 0.24f;
    g.fov[1] = 0.18f;
    addOffsetsWave("wave2", planeWave(g, 0.024, -0.5, 0.9, 0), 8);
    const char* kept[] = { "uw_px01", "r1i101", "interp01", "lfe_stiff01" };
    using Values = std::vector<float>;
    const auto snapshot = [&] {
        std::vector<Values> out;
        for (const char* name : kept) {
            const COstData* a = space.FindData(name);
            EXPECT_NE(a, nullptr) << name << ": " << status();
            out.push_back(a ? Values(static_cast<const float*>(a->GetBuffer()),
                                  static_cast<const float*>(a->GetBuffer()) + a->GetCount() * (a->IsComplex() ? 2 : 1))
                            : Values());
        }
        return out;
    };
    // From the data page on: the phase named, each page continued, the unwrap and output
    // settings ticked where asked, then "view it".
    const auto run = [&](const char* phase, bool tick) {
        clickTab(0);
        typeDataAndParams(phase);
        ASSERT_FALSE(HasFatalFailure());
        clickContinue();
        clickContinue();
        auto* wrap = page<CPageMuWrap>(3);
        ASSERT_NE(wrap, nullptr) << status();
        auto* method = child<QComboBox>(wrap, 20844);
        auto* unwrapped = child<QCheckBox>(wrap, 20851);
        if (tick) {
            method->setCurrentIndex(method->findText("quality guided"));
            unwrapped->setChecked(true);
        }
        EXPECT_EQ(method->currentText(), "quality guided");
        EXPECT_TRUE(unwrapped->isChecked());
        clickContinue();
        clickContinue();
        auto* out = page<CPageMuOutput>(5);
        ASSERT_NE(out, nullptr) << status();
        if (tick) {
            child<QCheckBox>(out, 20761)->setChecked(true);
            child<QCheckBox>(out, 20749)->setChecked(true);
        }
        clickContinue();
        auto* lfe = page<CPageMuLfe>(6);
        ASSERT_NE(lfe, nullptr) << status();
        QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
    };

    run("wave", true);
    const std::vector<Values> first = snapshot();
    run("wave2", false);
    const std::vector<Values> second = snapshot();
    EXPECT_EQ(space.FindData("quilvar.unwrap"), nullptr); // the tick named the output
    for (size_t k = 0; k < second.size(); ++k)
        EXPECT_NE(second[k], first[k]) << kept[k] << " kept the first run's data";

    // The reference: a new window on the second array alone.
    form.reset();
    for (const char* name : kept)
        space.DelData(name);
    form = std::make_unique<CFormMu>();
    form->resize(700, 420);
    form->show();
    run("wave2", true);
    const std::vector<Values> fresh = snapshot();
    for (size_t k = 0; k < fresh.size(); ++k) {
        ASSERT_FALSE(fresh[k].empty()) << kept[k];
        EXPECT_EQ(second[k], fresh[k]) << kept[k];
    }
}

TEST_F(FormRunTest, LfePageRefusalsShowInTheStatusLine)
{
    addPlaneWave(false);
    continueToLfe(false);
    auto* lfe = page<CPageMuLfe>(6);
    // Defaults: the bank's controls are hidden and the soft 1-D box too.
    EXPECT_FALSE(child<QLineEdit>(lfe, 20664)->isVisibleTo(form.get()));
    EXPECT_FALSE(child<QComboBox>(lfe, 20680)->isVisibleTo(form.get()));
    EXPECT_FALSE(child<QCheckBox>(lfe, 20684)->isVisibleTo(form.get()));
    child<QAbstractButton>(lfe, 20662)->click();
    QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
    EXPECT_EQ(status(), "can not do 3d processing on 2d data");
    EXPECT_EQ(space.FindData("lfe_stiff01"), nullptr);
    // No output switched on: "view it" does nothing.
    child<QAbstractButton>(lfe, 20661)->click();
    child<QCheckBox>(lfe, 20678)->setChecked(false);
    const size_t before = host.history.size();
    QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
    EXPECT_EQ(host.history.size(), before);
}

// A run whose data page fails ("view it" after the phase was renamed): the data page shows
// with the message and the later pages go; once the name is mended continue>> leads back to
// the LFE page and the run gives the map.
TEST_F(FormRunTest, RunStoppedByTheDataPageGoesOnOnceTheNameIsMended)
{
    addPlaneWave(false);
    continueToLfe(false);
    space.FindData("wave")->SetName("wave_x");
    QTest::mouseClick(child<QPushButton>(page<CPageMuLfe>(6), 20685), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(status(), "invalid x phase data");
    EXPECT_EQ(space.FindData("lfe_stiff01"), nullptr);
    EXPECT_EQ(sheet().currentIndex(), 0);
    ASSERT_EQ(sheet().count(), 1);
    auto* data = page<CPageMuData>(0);
    type(data->NameEdit(1), "wave_x");
    for (int i = 0; i < 6; ++i) {
        clickContinue();
        ASSERT_EQ(sheet().count(), i + 2) << status();
        EXPECT_EQ(sheet().currentIndex(), i + 1);
    }
    QTest::mouseClick(child<QPushButton>(page<CPageMuLfe>(6), 20685), Qt::LeftButton);
    EXPECT_NEAR(stiffnessMedian(), 3.24, 0.05 * 3.24) << status();
}

// One offset (no time transform: the images are single offsets) with "complex LFE": the
// LFE page refuses with its message and nothing runs; without "complex" the run goes.
TEST_F(FormRunTest, ComplexLfeWithSingleOffsetsIsRefused)
{
    addPlaneWave(false, 1);
    continueToLfe(false, 1);
    auto* lfe = page<CPageMuLfe>(6);
    child<QCheckBox>(lfe, 20669)->setChecked(true);
    QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
    EXPECT_EQ(status(), "no time FT and complex LFE are incompatible");
    EXPECT_EQ(space.FindData("lfe_stiff01"), nullptr);
    EXPECT_EQ(count("LFE 2d processing"), 0);
    child<QCheckBox>(lfe, 20669)->setChecked(false);
    QTest::mouseClick(child<QPushButton>(lfe, 20685), Qt::LeftButton);
    EXPECT_NE(space.FindData("lfe_stiff01"), nullptr) << status();
    EXPECT_EQ(count("time FT turned off"), 1);
}

// The help folder of the program as it runs here: the pages shipped beside the executables.
class ShippedHelpHost : public RecordingHost {
public:
    std::string appPath(Path which) override
    {
        return which == Path::HelpFolder ? makeAppPaths(executableFolder(), "").helpFolder
                                         : RecordingHost::appPath(which);
    }
};

// F1 on each page hands the desktop that page's help file from the program's help folder,
// which the build ships; the lfe page asks for wave_lfe.htm.
TEST_F(FormRunTest, F1OnEachPageAsksTheDesktopForItsHelpPage)
{
    addPlaneWave(false);
    continueToLfe(false);
    ShippedHelpHost help;
    ScopedHost useHelp { help };
    std::vector<std::string> asked;
    const FileOpener previous = setFileOpener([&](const QString& path) {
        asked.push_back(path.toStdString());
        return true;
    });
    const std::string folder = help.appPath(Host::Path::HelpFolder);
    const char* expected[7] = { "wave_data.htm", "wave_parameters.htm", "wave_parameters.htm",
        "wave_unwrap.htm", "wave_filters.htm", "wave_parameters.htm", "wave_lfe.htm" };
    for (int i = 6; i >= 0; --i) {
        asked.clear();
        QTest::keyClick(sheet().PageWidget(i), Qt::Key_F1);
        EXPECT_EQ(asked, std::vector<std::string> { folder + "/" + expected[i] }) << i;
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(status(), "");

    // No handler for the page: the warning, and the status line emptied.
    setFileOpener([](const QString&) { return false; });
    QTest::keyClick(page<CPageMuLfe>(6), Qt::Key_F1);
    EXPECT_EQ(messages,
        std::vector<std::string> { "could not open html help\n" + folder + "/wave_lfe.htm" });
    EXPECT_EQ(status(), "");
    setFileOpener(previous);
}

} // namespace
} // namespace qv::test
