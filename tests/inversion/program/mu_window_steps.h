#pragma once
// The wave-inversion window as the program tests drive it: the window opened with its toolbar
// button, every page set as a user sets it (names typed, boxes ticked, "continue>>" clicked)
// and "view it" pressed, on wave arrays of a small oblique plane wave.

#include "core/data_space.h"
#include "core/ost_data.h"
#include "inversion/pages/form_mu.h"
#include "inversion/pages/page_mu_data.h"
#include "inversion/pages/page_mu_filter.h"
#include "inversion/pages/page_mu_lfe.h"
#include "inversion/pages/page_mu_mask.h"
#include "inversion/pages/page_mu_output.h"
#include "inversion/pages/page_mu_params.h"
#include "inversion/pages/page_mu_wrap.h"
#include "resources/command_ids.h"
#include "shell/main_frame.h"
#include "tests/inversion/pages/page_children.h"
#include "tests/mrelib/phantoms.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace qv::test {

class MuWindowSteps {
public:
    static constexpr int kNx = 96, kNy = 80, kOffsets = 8;
    // The component buttons of the x phase row: value, imaginary part, magnitude, phase.
    static constexpr int kPhaseSelector[4] = { 20516, 20519, 20517, 20518 };

    // What the window settings are, page by page.
    struct Settings {
        const char* phase = "phx";
        int selector = 0; // of the phase row
        bool filter = true; // "gauss LP" at 20 waves/FOV, kept as pre01
        bool outputs = true; // r1i101 and interp01
        bool xyz = false; // phase rows phx, phy, phz
        bool unwrap = true; // "quality guided", kept as uw_px01
    };

    // The bytes of an array: type and sizes, then the elements.
    static std::vector<char> bytesOf(const COstData& a)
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
    // The bytes of the arrays of those names as they stand.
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

    static CFormMu& form() { return *muWindow().Form(); }
    static CMuSheet& sheet() { return *form().Sheet(); }
    template <class P> static P* page(int i) { return qobject_cast<P*>(sheet().PageWidget(i)); }
    static std::string status() { return form().StatusLabel()->text().toStdString(); }
    static void type(QLineEdit* e, const std::string& text)
    {
        ASSERT_NE(e, nullptr);
        e->selectAll();
        QTest::keyClicks(e, QString::fromStdString(text));
    }
    static void clickContinue() { qv::test::clickContinue(sheet()); }
    static void clickTab(int i) { qv::test::clickTab(sheet(), i); }
    static void click(QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // The window's toolbar button; a closed window opens anew.
    static void openWindow()
    {
        QAction* button = CMainFrame::Instance()->Action(CmdWaveInversion);
        ASSERT_NE(button, nullptr);
        button->trigger();
        QApplication::processEvents();
        ASSERT_NE(muWindow().Form(), nullptr);
    }
    static void closeWindow()
    {
        ASSERT_NE(muWindow().Frame(), nullptr);
        muWindow().Frame()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_EQ(muWindow().displayed, 0);
    }

    // Every page from the data page on, set as the settings say, then "view it".
    static void runAll(const Settings& s)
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
    static void viewIt()
    {
        auto* lfe = page<CPageMuLfe>(6);
        ASSERT_NE(lfe, nullptr) << status();
        click(child<QPushButton>(lfe, 20685));
        ASSERT_NE(space().FindData("lfe_stiff01"), nullptr) << status();
    }
};

} // namespace qv::test
