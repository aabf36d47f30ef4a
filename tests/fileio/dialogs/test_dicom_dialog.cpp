// DICOM files in the open dialog offscreen: a missing reader library leaves the dialog usable
// with the binding's text in its status, a colour file previews in its colours and loads as
// three arrays, and a series loads in stack.

#include "fileio/dialogs/load_dialog.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/dialogs/preview_frame.h"
#include "fileio/formats/dicom_reader.h"
#include "tests/fileio/dialogs/dialog_fixture.h"
#include "tests/fileio/dicom_peer_files.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

namespace qv::test {
namespace {

class DicomDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.ok()) << peer.error();
        SetDicomLibraryFolder("");
    }
    void TearDown() override { SetDicomLibraryFolder(""); }
    void answerLoad(const char* button)
    {
        onDialog = [button](QDialog& d) {
            auto* load = dynamic_cast<CDialogLoad*>(&d);
            EXPECT_NE(load, nullptr);
            if (load)
                QTest::mouseClick(load->Button(button), Qt::LeftButton);
            return int(QDialog::Rejected);
        };
    }
    QString path(const char* name) const { return QString::fromStdString(peer.path(name)); }

    DicomPeerFiles& peer = DicomPeerFiles::get();
};

TEST_F(DicomDialogTest, MissingLibraryLeavesTheDialogWorking)
{
    SetDicomLibraryFolder((dir / "no_such_folder").string());
    CDialogOpen dialog;
    dialog.show();
    dialog.SelectType(1);
    dialog.SelectFile(path("u8"));
    EXPECT_EQ(dialog.StatusText(), "SetDllDirectory error");
    EXPECT_TRUE(dialog.Preview()->IsCleared());
    // A load shows the same text and reads nothing.
    dialog.OnFileNameOK({ path("u8") });
    EXPECT_EQ(space.GetCount(), 0);
    EXPECT_EQ(dialog.StatusText(), "SetDllDirectory error");
    EXPECT_TRUE(dialog.isVisible());

    // The other types still read.
    openOptions().res = { "4", "2", "1", "1", "1", "1" };
    const std::string bin = floats("f.bin", 8, [](int i) { return float(i); });
    dialog.SelectType(3);
    dialog.SelectFile(QString::fromStdString(bin));
    EXPECT_TRUE(dialog.StatusText().startsWith("file size:32")) << dialog.StatusText().toStdString();
}

TEST_F(DicomDialogTest, ColourFilePreviewsInItsColoursAndLoadsAsThreeArrays)
{
    openOptions().preview = 1;
    CDialogOpen dialog;
    dialog.resize(900, 700);
    dialog.show();
    dialog.SelectType(1);
    dialog.SelectFile(path("rgb1"));
    EXPECT_EQ(dialog.StatusText(), "MR peer series\nexam 12 series 3 image 7");
    const QImage& image = dialog.Preview()->Image();
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), 7);
    ASSERT_EQ(image.height(), 5);
    const auto expect = peer.expect("rgb1");
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * 7 + x) * 3;
            const QColor c = image.pixelColor(x, y);
            ASSERT_EQ(c.red(), static_cast<unsigned char>(expect[i])) << x << "," << y;
            ASSERT_EQ(c.green(), static_cast<unsigned char>(expect[i + 1]));
            ASSERT_EQ(c.blue(), static_cast<unsigned char>(expect[i + 2]));
        }
    }

    answerLoad("load_one");
    dialog.OnFileNameOK({ path("rgb1") });
    EXPECT_EQ(dialog.StatusText(), "read success");
    for (const char* name : { "rgb1.dcm.r", "rgb1.dcm.g", "rgb1.dcm.b" }) {
        COstData* d = space.FindData(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->GetRes(0), 7u);
        EXPECT_EQ(d->GetRes(1), 5u);
    }
    const auto* green = static_cast<const unsigned char*>(space.FindData("rgb1.dcm.g")->GetBuffer());
    EXPECT_EQ(green[8], static_cast<unsigned char>(expect[8 * 3 + 1]));
}

// Typing names into the chooser's name box, a keystroke at a time. The header step runs
// when the box names another first file: a.dcm is read once, and rewritten on disk after
// that, the keystrokes that go on naming it show what was read (a step run again would show
// three frames). The reader library is loaded by the first step and stays loaded, not
// loaded anew per keystroke, until the dialog closes.
TEST_F(DicomDialogTest, TypingNamesReadsEachFileOnceWithTheLibraryLoadedOnce)
{
    std::filesystem::copy_file(peer.path("u8"), dir / "a.dcm");
    std::filesystem::copy_file(peer.path("mf16"), dir / "b.dcm");
    const std::string library = DicomLibraryFolder() + "/libdorvex.so";
    auto loaded = [&] {
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    };
    ASSERT_FALSE(loaded());
    openOptions().preview = 1;
    {
        CDialogOpen dialog;
        dialog.show();
        dialog.activateWindow();
        dialog.SelectType(1);
        QFileDialog* chooser = dialog.Chooser();
        showFolder(*chooser);
        ASSERT_TRUE(waitForNames(*chooser, "a.dcm|b.dcm")) << listedNames(*chooser);
        QLineEdit* name = focusNameBox(*chooser);
        ASSERT_NE(name, nullptr);

        QTest::keyClicks(name, "\"a.dc");
        EXPECT_FALSE(loaded()); // no file named yet
        EXPECT_EQ(dialog.InfoText().toStdString(), " ");
        QTest::keyClick(name, Qt::Key_M);
        EXPECT_EQ(dialog.InfoText().toStdString(), "n1 [7][5]");
        EXPECT_TRUE(loaded());

        std::filesystem::copy_file(
            peer.path("mf16"), dir / "a.dcm", std::filesystem::copy_options::overwrite_existing);
        QTest::keyClicks(name, "\" \"b.dcm\"");
        EXPECT_EQ(dialog.InfoText().toStdString(), "n1 [7][5]");
        EXPECT_TRUE(loaded());

        // Another first file: read once.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "b.dcm");
        EXPECT_EQ(dialog.InfoText().toStdString(), "i2 [7][5][3]");
        EXPECT_TRUE(loaded());
    }
    EXPECT_FALSE(loaded());
}

// A DICOM file without an extension, as scanners write them, is listed under "dicom file";
// a click on it in the list previews it and Open loads it.
TEST_F(DicomDialogTest, AFileWithoutAnExtensionIsListedPreviewedAndLoaded)
{
    std::filesystem::copy_file(peer.path("u8"), dir / "IM0001");
    std::filesystem::copy_file(peer.path("mf16"), dir / "other.dcm");
    openOptions().preview = 1;
    answerLoad("load_one");
    CDialogOpen dialog;
    dialog.resize(900, 700);
    dialog.show();
    dialog.activateWindow();
    QFileDialog* chooser = dialog.Chooser();
    auto* types = chooser->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    QTest::keyClick(types, Qt::Key_Home);
    ASSERT_EQ(types->currentText(), "dicom file (*.dcm)");
    EXPECT_EQ(dialog.OpenType(), 1);
    showFolder(*chooser);
    ASSERT_TRUE(waitForNames(*chooser, "IM0001|other.dcm")) << listedNames(*chooser);

    ASSERT_TRUE(clickName(*chooser, "IM0001"));
    EXPECT_EQ(dialog.InfoText().toStdString(), "n1 [7][5]");
    EXPECT_FALSE(dialog.Preview()->IsCleared());

    QLineEdit* box = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "IM0001");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(dialog.StatusText(), "read success");
    const COstData* a = space.FindData("IM0001");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetRes(0), 7u);
    EXPECT_EQ(a->GetRes(1), 5u);
    const auto expect = peer.expect("u8");
    EXPECT_EQ(std::memcmp(a->GetBuffer(), expect.data(), 35), 0);
}

TEST_F(DicomDialogTest, SeriesLoadsInStack)
{
    loadOptions().display[0] = 1;
    answerLoad("load_in_stack");
    CDialogOpen dialog;
    dialog.show();
    dialog.SelectType(1);
    dialog.OnFileNameOK({ path("i16"), path("i16_rle"), path("i16_jpl") });
    EXPECT_EQ(dialog.StatusText(), "read success");
    ASSERT_EQ(space.GetCount(), 1);
    COstData* a = space.GetData(0);
    EXPECT_EQ(a->GetRes(0), 7u);
    EXPECT_EQ(a->GetRes(1), 5u);
    EXPECT_EQ(a->GetRes(2), 3u);
    const auto expect = peer.expect("i16");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::memcmp(static_cast<const char*>(a->GetBuffer()) + k * 70, expect.data(), 70), 0) << k;
}

} // namespace
} // namespace qv::test
