// The wave-inversion window on the offscreen platform: opened through the main frame with
// a parameter set from the preferences, pages made by "continue>>" and thrown away by an
// earlier tab, the mask preview as pixels, the threshold spin and the help key.

#include "inversion/pages/form_mu.h"
#include "inversion/pages/inversion_install.h"
#include "inversion/pages/page_mu_data.h"
#include "inversion/pages/page_mu_mask.h"
#include "inversion/pages/page_mu_params.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/desk/dialog_dir.h"
#include "shell/modal.h"
#include "tests/inversion/pages/page_children.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/recording_host.h"

#include "core/data_space.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace qv::test {
namespace {

COstData* addArray(CDataSpace& space, const char* name, uint64_t x, uint64_t y, uint64_t z,
    uint64_t t, float (*value)(uint64_t x, uint64_t y))
{
    COstData* a = space.NewData(kTypeR4, x, y, z, t, 1, 1, name);
    auto* v = static_cast<float*>(a->GetBuffer());
    for (uint64_t i = 0; i < a->GetCount(); ++i)
        v[i] = value(i % x, (i / x) % y);
    return a;
}

void typeName(CPageMuData* page, int row, const char* name)
{
    QLineEdit* e = page->NameEdit(row);
    e->clear();
    QTest::keyClicks(e, name);
}

class FormMuTest : public ::testing::Test {
protected:
    FormMuTest()
    {
        ModalHooks hooks;
        hooks.message = [this](const QString& m) { messages.push_back(m.toStdString()); };
        setModalHooks(std::move(hooks));
        form = std::make_unique<CFormMu>();
        form->resize(700, 420);
        form->show();
    }
    ~FormMuTest() override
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

    CDataSpace space;
    ScopedGlobalDataSpace useSpace { space };
    RecordingHost host;
    ScopedHost useHost { host };
    std::vector<std::string> messages;
    std::unique_ptr<CFormMu> form;
};

float ramp(uint64_t x, uint64_t)
{
    return float(x);
}
float flat(uint64_t, uint64_t)
{
    return 100.0f;
}

TEST_F(FormMuTest, ContinueMakesPagesAnEarlierTabDiscardsThem)
{
    addArray(space, "mag", 129, 6, 1, 8, ramp);
    addArray(space, "wave", 129, 6, 1, 8, flat);
    ASSERT_EQ(sheet().count(), 1);
    EXPECT_EQ(sheet().tabText(0), "data");

    // Nothing chosen: the data page stays alone and its message shows.
    clickContinue();
    EXPECT_EQ(sheet().count(), 1);
    EXPECT_EQ(form->StatusLabel()->text(), "invalid magnitude data");

    typeName(page<CPageMuData>(0), 0, "mag");
    typeName(page<CPageMuData>(0), 1, "wave");
    EXPECT_EQ(page<CPageMuData>(0)->Data().res[0].empty(), false);
    clickContinue();
    ASSERT_EQ(sheet().count(), 2);
    EXPECT_EQ(sheet().currentIndex(), 1);
    EXPECT_EQ(sheet().tabText(1), "params");
    EXPECT_EQ(count("Quilvar beta release"), 1);

    auto* freq = child<QLineEdit>(page<CPageMuParams>(1), 20770);
    ASSERT_NE(freq, nullptr);
    freq->selectAll();
    QTest::keyClicks(freq, "75");
    clickContinue();
    ASSERT_EQ(sheet().count(), 3);
    EXPECT_EQ(sheet().tabText(2), "mask");
    EXPECT_EQ(count("mechanical frequency: 75.000000"), 1);

    // Back to the params tab: the mask page goes; continue>> makes it again.
    clickTab(1);
    EXPECT_EQ(sheet().count(), 2);
    clickTab(0);
    EXPECT_EQ(sheet().count(), 1);
    clickContinue();
    ASSERT_EQ(sheet().count(), 2);
    EXPECT_EQ(child<QLineEdit>(page<CPageMuParams>(1), 20770)->text(), "75");
}

TEST_F(FormMuTest, ChooseButtonsPickArraysThroughTheDirectoryDialog)
{
    addArray(space, "mag", 129, 6, 1, 8, ramp);
    COstData* wave = addArray(space, "wave", 129, 6, 1, 8, flat);
    wave->SetSelection(2048); // an earlier choice for this row, cleared by single choice
    auto* data = page<CPageMuData>(0);
    std::vector<std::string> titles;
    // The dialog answers with the row named "pick", or is cancelled when pick is empty.
    std::string pick;
    ModalHooks hooks;
    hooks.message = [this](const QString& m) { messages.push_back(m.toStdString()); };
    hooks.dialog = [&](QDialog& d) {
        auto& dir = static_cast<CDialogDir&>(d);
        titles.push_back(dir.windowTitle().toStdString());
        if (pick.empty())
            return int(QDialog::Rejected);
        for (int r = 0; r < dir.List()->topLevelItemCount(); ++r)
            dir.List()->topLevelItem(r)->setSelected(dir.List()->topLevelItem(r)->text(0)
                == QString::fromStdString(pick));
        dir.accept();
        return int(QDialog::Accepted);
    };
    setModalHooks(std::move(hooks));

    pick = "mag";
    QTest::mouseClick(child<QPushButton>(data, 20503), Qt::LeftButton);
    EXPECT_EQ(data->NameEdit(0)->text(), "mag");
    std::string dims;
    space.FindData("mag")->GetTypeDims(dims);
    EXPECT_EQ(data->ResText(0)->text().toStdString(), dims);
    EXPECT_EQ(data->Data().names[0], "mag");
    EXPECT_EQ(space.FindData("mag")->GetSelection(), 1024u);

    // Cancel changes nothing on the page, yet the row's earlier choice is gone.
    pick.clear();
    QTest::mouseClick(child<QPushButton>(data, 20515), Qt::LeftButton);
    EXPECT_EQ(data->NameEdit(1)->text(), "");
    EXPECT_EQ(wave->GetSelection(), 0u);
    pick = "wave";
    QTest::mouseClick(child<QPushButton>(data, 20515), Qt::LeftButton);
    EXPECT_EQ(data->NameEdit(1)->text(), "wave");
    EXPECT_EQ(wave->GetSelection(), 2048u);
    EXPECT_EQ(space.FindData("mag")->GetSelection(), 1024u);
    EXPECT_EQ(titles, (std::vector<std::string> { "mu mag data", "phase x data", "phase x data" }));
    // Both found: the page takes the magnitude's sizes.
    EXPECT_EQ(form->Model().set.nx, 129u);
}

TEST_F(FormMuTest, MaskPreviewAndThresholdSpin)
{
    // 129 wide: x is the magnitude, so the mask is x >= threshold.
    addArray(space, "mag", 129, 6, 1, 8, ramp);
    addArray(space, "wave", 129, 6, 1, 8, flat);
    typeName(page<CPageMuData>(0), 0, "mag");
    typeName(page<CPageMuData>(0), 1, "wave");
    clickContinue();
    clickContinue();
    auto* mask = page<CPageMuMask>(2);
    ASSERT_NE(mask, nullptr);
    auto* threshold = child<QLineEdit>(mask, 20689);
    threshold->selectAll();
    QTest::keyClicks(threshold, "64");
    const QImage& image = mask->PreviewImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 129);
    EXPECT_EQ(image.bytesPerLine(), 387 + 1);
    EXPECT_EQ(image.pixel(63, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(64, 2), qRgb(255, 255, 255));
    // The picture as drawn: black on the left, white on the right.
    QWidget* preview = child<QWidget>(mask, 20381);
    const QImage shown = preview->grab().toImage();
    EXPECT_EQ(shown.pixel(20, shown.height() / 2), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(shown.width() - 20, shown.height() / 2), qRgb(255, 255, 255));

    // continue>> on the last page validates every page; then three steps up and again:
    // no new description.
    clickContinue();
    EXPECT_EQ(count("mask threshold: 64"), 1);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(mask->SpinUp(), Qt::LeftButton);
    EXPECT_EQ(threshold->text(), "67");
    EXPECT_EQ(mask->PreviewImage().pixel(66, 2), qRgb(0, 0, 0));
    EXPECT_EQ(mask->PreviewImage().pixel(67, 2), qRgb(255, 255, 255));
    clickContinue();
    EXPECT_EQ(count("mask threshold:"), 1);
    EXPECT_EQ(form->Model().rec.mask_threshold, 67);
}

// A 3-D magnitude with one offset (z = slices, t = 1) beside a phase of slices x offsets:
// the preview shows the middle slice of the object, the stored mask is the thresholded
// magnitude, and the status line has no complaint.
TEST_F(FormMuTest, MaskPreviewOfAVolumeMagnitudeWithOneOffset)
{
    // A disc that grows with z: slice 2 of 5 has radius 7 around (20, 12).
    COstData* mag = space.NewData(kTypeR4, 40, 24, 5, 1, 1, 1, "mag");
    auto* v = static_cast<float*>(mag->GetBuffer());
    for (uint64_t z = 0; z < 5; ++z)
        for (uint64_t y = 0; y < 24; ++y)
            for (uint64_t x = 0; x < 40; ++x) {
                const double r = std::hypot(double(x) - 20, double(y) - 12);
                v[(z * 24 + y) * 40 + x] = r <= double(3 + 2 * z) ? 500.0f : 20.0f;
            }
    addArray(space, "wave", 40, 24, 5, 4, flat);
    typeName(page<CPageMuData>(0), 0, "mag");
    typeName(page<CPageMuData>(0), 1, "wave");
    clickContinue();
    auto* params = page<CPageMuParams>(1);
    ASSERT_NE(params, nullptr);
    auto* offsets = child<QLineEdit>(params, 20778);
    offsets->selectAll();
    QTest::keyClicks(offsets, "4");
    clickContinue();
    auto* mask = page<CPageMuMask>(2);
    ASSERT_NE(mask, nullptr) << form->StatusLabel()->text().toStdString();
    auto* threshold = child<QLineEdit>(mask, 20689);
    threshold->selectAll();
    QTest::keyClicks(threshold, "100");
    const QImage& image = mask->PreviewImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 40);
    EXPECT_EQ(image.height(), 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(image.pixel(x, y),
                std::hypot(x - 20.0, y - 12.0) <= 7 ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                << x << "," << y;
    const COstData* stored = space.FindData("quilvar.mask");
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->GetCount(), 40u * 24 * 5);
    const auto* b = static_cast<const uint8_t*>(stored->GetBuffer());
    for (uint64_t i = 0; i < stored->GetCount(); ++i)
        ASSERT_EQ(b[i], v[i] >= 100 ? 1 : 0) << i;
    EXPECT_EQ(form->StatusLabel()->text().indexOf("no mask"), -1);

    // The magnitude gone: the preview empties and the status line says why.
    space.DelData(mag);
    QTest::keyClicks(threshold, "1");
    EXPECT_TRUE(mask->PreviewImage().isNull());
    EXPECT_TRUE(form->StatusLabel()->text().endsWith("no mask: no magnitude data"))
        << form->StatusLabel()->text().toStdString();
}

// Each fixed phase range comes back when the params page is left and entered again, by an
// earlier tab and continue>>, and by a later tab and back; the bounds are exact.
TEST_F(FormMuTest, PhaseRangeEntriesSurviveLeavingThePage)
{
    addArray(space, "mag", 16, 8, 1, 8, flat);
    addArray(space, "wave", 16, 8, 1, 8, flat);
    typeName(page<CPageMuData>(0), 0, "mag");
    typeName(page<CPageMuData>(0), 1, "wave");
    clickContinue();
    // "-3141 ... +3141" stores +-3141.5, which comes back as "other" by design.
    for (const int entry : { 0, 1, 2, 3, 5 }) {
        const std::string text = MuParamsPage::RangeText(entry);
        SCOPED_TRACE(text);
        float lower = 0, upper = 0;
        ASSERT_TRUE(MuParamsPage::RangeBounds(entry, lower, upper));
        QComboBox* range = page<CPageMuParams>(1)->RangeCombo();
        range->setCurrentIndex(entry);
        clickTab(0);
        ASSERT_EQ(sheet().count(), 1);
        clickContinue();
        ASSERT_EQ(sheet().count(), 2);
        EXPECT_EQ(page<CPageMuParams>(1)->RangeCombo()->currentText().toStdString(), text);
        clickContinue();
        ASSERT_EQ(sheet().count(), 3) << form->StatusLabel()->text().toStdString();
        clickTab(1);
        EXPECT_EQ(page<CPageMuParams>(1)->RangeCombo()->currentText().toStdString(), text);
        EXPECT_EQ(form->Model().set.phase_range[0], lower);
        EXPECT_EQ(form->Model().set.phase_range[1], upper);
        EXPECT_EQ(form->Model().rec.phase_range[0], lower);
        EXPECT_EQ(form->Model().rec.phase_range[1], upper);
    }
    // "other" keeps what was typed, to the last digit.
    auto* params = page<CPageMuParams>(1);
    params->RangeCombo()->setCurrentIndex(MuParamsPage::kRangeCount - 1);
    auto* lower = child<QLineEdit>(params, 20782);
    ASSERT_TRUE(lower->isVisibleTo(form.get()));
    // Typed as a user types it, into the focused field: "-" on its own is no number yet,
    // and the field keeps it.
    QApplication::setActiveWindow(form.get());
    lower->setFocus();
    lower->selectAll();
    QTest::keyClicks(lower, "-3.14159265");
    EXPECT_EQ(lower->text(), "-3.14159265");
    clickTab(0);
    clickContinue();
    EXPECT_EQ(page<CPageMuParams>(1)->RangeCombo()->currentText(), "other");
    EXPECT_EQ(form->Model().set.phase_range[0], -3.14159265f);
}

// continue>> on a later page whose data page fails: the data page shows with its message
// and the later pages go, so that once the name is mended continue>> goes on again.
TEST_F(FormMuTest, ContinueAfterAFailedValidationGoesOnOnceMended)
{
    addArray(space, "mag", 16, 8, 1, 8, flat);
    COstData* wave = addArray(space, "wave", 16, 8, 1, 8, flat);
    typeName(page<CPageMuData>(0), 0, "mag");
    typeName(page<CPageMuData>(0), 1, "wave");
    clickContinue();
    clickContinue();
    ASSERT_EQ(sheet().count(), 3);
    // The phase is renamed behind the window's back.
    wave->SetName("wave2");
    clickContinue();
    EXPECT_EQ(form->StatusLabel()->text(), "invalid x phase data");
    EXPECT_EQ(sheet().currentIndex(), 0);
    EXPECT_EQ(sheet().count(), 1);
    typeName(page<CPageMuData>(0), 1, "wave2");
    clickContinue();
    ASSERT_EQ(sheet().count(), 2) << form->StatusLabel()->text().toStdString();
    EXPECT_EQ(sheet().currentIndex(), 1);
    clickContinue();
    EXPECT_EQ(sheet().count(), 3);
    EXPECT_EQ(sheet().currentIndex(), 2);
}

TEST_F(FormMuTest, DataTypeComboSetsComplexInput)
{
    CPageMuData* data = page<CPageMuData>(0);
    QComboBox* type = data->TypeCombo();
    EXPECT_TRUE(type->isVisibleTo(form.get()));
    type->setCurrentIndex(1);
    data->Model().Store();
    EXPECT_EQ(form->Model().set.harmin, 1);
    // Complex input hides the phase row's component buttons.
    EXPECT_FALSE(child<QToolButton>(data, 20516)->isVisibleTo(form.get()));
    EXPECT_TRUE(child<QToolButton>(data, 20504)->isVisibleTo(form.get()));
}

TEST_F(FormMuTest, HelpKeyWithoutHelpPageWarns)
{
    CPageMuData* data = page<CPageMuData>(0);
    QTest::keyClick(data->NameEdit(0), Qt::Key_F1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, 25), "could not open html help\n");
    EXPECT_TRUE(messages[0].ends_with("wave_data.htm")) << messages[0];
    EXPECT_EQ(form->StatusLabel()->text(), "");
}

// The window through the main frame, with a parameter set from the preferences.
class MuWindowTest : public ShellFixture {
protected:
    // Starts the program with the inversion, makes the arrays "mag" and "wave" and opens the
    // window through the main frame's command; its form, or null.
    CFormMu* openThroughTheMainFrame()
    {
        globals = std::make_unique<AppGlobals>();
        RegisterInversion(globals->app);
        if (globals->app.InitInstance() != 1)
            return nullptr;
        addArray(globalDataSpace(), "mag", 16, 8, 1, 8, flat);
        addArray(globalDataSpace(), "wave", 16, 8, 1, 8, flat);
        if (!frame().RunCommand(CmdWaveInversion))
            return nullptr;
        QApplication::processEvents();
        return muWindow().Form();
    }
    // The window opened through the main frame, active, with "mag" and "wave" chosen and
    // the params page shown; its form, or null.
    CFormMu* openToTheParamsPage()
    {
        CFormMu* form = openThroughTheMainFrame();
        if (!form)
            return nullptr;
        frame().show();
        frame().activateWindow();
        QApplication::setActiveWindow(&frame());
        QApplication::processEvents();
        auto* data = qobject_cast<CPageMuData*>(form->Sheet()->PageWidget(0));
        if (!data)
            return nullptr;
        typeName(data, 0, "mag");
        typeName(data, 1, "wave");
        QTest::mouseClick(data->ContinueButton(), Qt::LeftButton);
        return form->Sheet()->count() == 2 ? form : nullptr;
    }
};

TEST_F(MuWindowTest, WaveInversionOpensWithTheSetsOfThePreferences)
{
    seedPreferences("main_full= 0\r\n"
                    "mu_estimation_options 1\r\n"
                    "name= fast\r\n"
                    "fov= 0.3 0.2 0.05\r\n"
                    "mech_freq= 80\r\n"
                    "end_mu\r\n");
    CFormMu* form = openThroughTheMainFrame();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(muWindow().Frame()->windowTitle(), "wave inversion");
    QComboBox* chooser = form->Chooser();
    ASSERT_GE(chooser->count(), 2);
    const int fast = chooser->findText("fast");
    ASSERT_GE(fast, 1);
    EXPECT_EQ(chooser->itemText(0), "default");
    emit chooser->activated(fast);

    auto* data = qobject_cast<CPageMuData*>(form->Sheet()->PageWidget(0));
    typeName(data, 0, "mag");
    typeName(data, 1, "wave");
    QTest::mouseClick(data->ContinueButton(), Qt::LeftButton);
    auto* params = qobject_cast<CPageMuParams*>(form->Sheet()->PageWidget(1));
    ASSERT_NE(params, nullptr) << form->StatusLabel()->text().toStdString();
    EXPECT_EQ(child<QLineEdit>(params, 20770)->text(), "80");
    EXPECT_EQ(child<QLineEdit>(params, 20767)->text(), "0.3");
    EXPECT_EQ(child<QLineEdit>(params, 20768)->text(), "0.2");

    // A second command restores the same window.
    ASSERT_TRUE(frame().RunCommand(CmdWaveInversion));
    EXPECT_EQ(muWindow().Form(), form);
    muWindow().Frame()->close();
    QApplication::processEvents();
    EXPECT_EQ(muWindow().displayed, 0);
    stop();
}

// F1 on each page of the window opened from the main frame asks for that page's own help
// file, not for the main window's help: the page takes the key over the main window's
// shortcut.
TEST_F(MuWindowTest, F1OnEachPageAsksForThatPagesHelp)
{
    CFormMu* form = openToTheParamsPage();
    ASSERT_NE(form, nullptr);
    CMuSheet& sheet = *form->Sheet();
    auto* params = qobject_cast<CPageMuParams*>(sheet.PageWidget(1));
    ASSERT_NE(params, nullptr);
    const std::pair<int, const char*> kValues[]
        = { { 20770, "60" }, { 20767, "0.24" }, { 20768, "0.18" }, { 20774, "1" }, { 20778, "8" } };
    for (const auto& [id, text] : kValues) {
        QLineEdit* edit = child<QLineEdit>(params, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    for (int i = 1; i < 6; ++i) {
        ASSERT_NE(sheet.PageWidget(i), nullptr) << i;
        QTest::mouseClick(sheet.PageWidget(i)->ContinueButton(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(sheet.count(), i + 2) << form->StatusLabel()->text().toStdString();
    }
    const char* expected[7] = { "wave_data.htm", "wave_parameters.htm", "wave_parameters.htm",
        "wave_unwrap.htm", "wave_filters.htm", "wave_parameters.htm", "wave_lfe.htm" };
    // From the last page back: going back to a page drops the pages after it.
    for (int i = 6; i >= 0; --i) {
        SCOPED_TRACE(i);
        sheet.setCurrentIndex(i);
        QApplication::processEvents();
        // The key goes to a control of the page, as when the user has clicked into it.
        QWidget* target = sheet.PageWidget(i)->ContinueButton();
        if (QLineEdit* edit = sheet.PageWidget(i)->findChild<QLineEdit*>(); edit && edit->isVisible())
            target = edit;
        ASSERT_NE(target, nullptr);
        target->setFocus();
        QApplication::processEvents();
        openedFiles.clear();
        QTest::keyClick(target, Qt::Key_F1);
        QApplication::processEvents();
        ASSERT_EQ(openedFiles.size(), 1u);
        const std::string& file = openedFiles[0];
        EXPECT_EQ(file.substr(file.find_last_of('/') + 1), expected[i]);
        EXPECT_NE(frame().LastRunCommand(), CmdHelpFramework);
    }
    EXPECT_TRUE(messages.empty());
    stop();
}

// F1 on what is not a page (the tab strip after a tab was clicked, the form's own fields)
// asks for the shown page's help, not the main window's.
TEST_F(MuWindowTest, F1OnTheTabStripAsksForTheShownPagesHelp)
{
    CFormMu* form = openToTheParamsPage();
    ASSERT_NE(form, nullptr);
    CMuSheet& sheet = *form->Sheet();
    QTabBar* bar = sheet.tabBar();
    struct Case {
        int tab;
        QWidget* target;
        const char* file;
    };
    const Case cases[] = {
        { 1, bar, "wave_parameters.htm" },
        { 1, &sheet, "wave_parameters.htm" },
        { 1, form->findChild<QLineEdit*>(QString::number(CFormMu::kBaseName)),
            "wave_parameters.htm" },
        { 0, bar, "wave_data.htm" },
        { 0, form->findChild<QLineEdit*>(QString::number(CFormMu::kCount)), "wave_data.htm" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_NE(c.target, nullptr);
        clickTab(sheet, c.tab);
        ASSERT_EQ(sheet.currentIndex(), c.tab);
        c.target->setFocus();
        QApplication::processEvents();
        openedFiles.clear();
        QTest::keyClick(c.target, Qt::Key_F1);
        QApplication::processEvents();
        ASSERT_EQ(openedFiles.size(), 1u);
        const std::string& file = openedFiles[0];
        EXPECT_EQ(file.substr(file.find_last_of('/') + 1), c.file);
        EXPECT_NE(frame().LastRunCommand(), CmdHelpFramework);
    }
    EXPECT_TRUE(messages.empty());
    stop();
}

} // namespace
} // namespace qv::test

