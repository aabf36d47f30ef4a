// File > Open of NIfTI files offscreen: the header step's preview and info line through the
// converter, a load that keeps the spacings, and a missing converter's text.

#include "fileio/dialogs/load_dialog.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/dialogs/preview_frame.h"
#include "fileio/formats/nifti_steps.h"
#include "tests/fileio/dialogs/dialog_fixture.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace qv::test {
namespace {

class NiftiOpenTest : public DialogTest {
protected:
    NiftiOpenTest()
    {
        saved_ = niftiReaderSettings();
        niftiReaderSettings().program = QV_TESSMAR_PROGRAM;
        openOptions().filetype = 2;
        openOptions().preview = 1;
    }
    ~NiftiOpenTest() override { niftiReaderSettings() = saved_; }

    // float32, 5 x 3 x 2, spacings 0.5, 1.25, 2; value = x + 10 y + 100 z, NaN at (1, 1, 0).
    std::string volume()
    {
        const PeerResult r = runPython(R"(
import sys, numpy as np, nibabel as nb
z, y, x = np.indices((2, 3, 5))
a = np.ascontiguousarray((x + 10 * y + 100 * z).astype(np.float32).transpose(2, 1, 0))
a[1, 1, 0] = np.nan
img = nb.Nifti1Image(a, np.eye(4))
img.header.set_zooms((0.5, 1.25, 2.0))
nb.save(img, sys.argv[1] + '/vol.nii')
)", { dir.path().string() });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return file("vol.nii");
    }

private:
    NiftiReaderSettings saved_;
};

TEST_F(NiftiOpenTest, PreviewInfoAndALoadWithSpacings)
{
    const std::string path = volume();
    onDialog = [](QDialog& d) {
        auto* load = dynamic_cast<CDialogLoad*>(&d);
        EXPECT_NE(load, nullptr);
        if (load)
            QTest::mouseClick(load->Button("load_one"), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    CDialogOpen dialog;
    dialog.show();
    EXPECT_EQ(dialog.OpenType(), 2);
    dialog.SelectFile(QString::fromStdString(path));
    EXPECT_EQ(dialog.StatusText(), "header success");
    EXPECT_TRUE(dialog.InfoText().contains("5")) << dialog.InfoText().toStdString();
    EXPECT_FALSE(dialog.Preview()->IsCleared());
    EXPECT_EQ(openDialogNifti(), nullptr); // the refresh's converter is stopped again

    dialog.OnFileNameOK({ QString::fromStdString(path) });
    EXPECT_EQ(dialog.StatusText(), "read success");
    COstData* a = space.FindData("vol.nii");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetType(), kTypeR4);
    EXPECT_EQ(a->GetRes(0), 5u);
    EXPECT_EQ(a->GetRes(1), 3u);
    EXPECT_EQ(a->GetRes(2), 2u);
    EXPECT_FLOAT_EQ(a->GetSpacingOf(0), 0.5f);
    EXPECT_FLOAT_EQ(a->GetSpacingOf(1), 1.25f);
    EXPECT_FLOAT_EQ(a->GetSpacingOf(2), 2.0f);
    const float* v = static_cast<const float*>(a->GetBuffer());
    EXPECT_TRUE(std::isnan(v[1 + 5 * 1]));
    EXPECT_EQ(v[4 + 5 * 2 + 15 * 1], 124.0f);
    EXPECT_EQ(openDialogNifti(), nullptr);
    EXPECT_EQ(loadDialogNifti(), nullptr);
    // The converter ran for the preview, the load's header step and its data step; the
    // history names it once.
    EXPECT_EQ(std::count(host->history.begin(), host->history.end(),
                  std::string(QV_TESSMAR_PROGRAM) + "\r\n"),
        1);
}

// A data offset inside the header or past the file: the header step shows the converter's
// reason and the open makes no array (the image would be read shifted).
TEST_F(NiftiOpenTest, ADataOffsetOutsideTheDataIsRefusedWithTheReason)
{
    const std::vector<char> good = readFileBytes(volume());
    ASSERT_EQ(good.size(), 352u + 120);
    const struct {
        float offset;
        const char* says;
    } cases[] = {
        { -352, "the NIfTI data offset -352 is inside the header (the data of a single file start at 352)" },
        { 351, "the NIfTI data offset 351 is inside the header (the data of a single file start at 352)" },
        { 4096, "the NIfTI data offset 4096 is past the end of the file (472 bytes)" },
    };
    onDialog = [](QDialog& d) {
        if (auto* load = dynamic_cast<CDialogLoad*>(&d))
            QTest::mouseClick(load->Button("load_one"), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<char> bytes = good;
        std::memcpy(bytes.data() + 108, &c.offset, 4);
        const std::string path = file("moved.nii");
        writeFileBytes(path, bytes.data(), bytes.size());
        CDialogOpen dialog;
        dialog.show();
        dialog.SelectFile(QString::fromStdString(path));
        EXPECT_EQ(dialog.StatusText().toStdString(), c.says);
        dialog.OnFileNameOK({ QString::fromStdString(path) });
        EXPECT_EQ(dialog.StatusText().toStdString(), c.says);
        EXPECT_EQ(space.FindData("moved.nii"), nullptr);
    }
}

TEST_F(NiftiOpenTest, MissingConverterShowsTheSystemText)
{
    const std::string path = volume();
    niftiReaderSettings().program = file("no_converter");
    CDialogOpen dialog;
    dialog.show();
    dialog.SelectFile(QString::fromStdString(path));
    const std::string expected = "CreateProcess: " + std::string(std::strerror(ENOENT));
    EXPECT_EQ(dialog.StatusText().toStdString(), expected);
    dialog.OnFileNameOK({ QString::fromStdString(path) });
    EXPECT_EQ(dialog.StatusText().toStdString(), expected);
    EXPECT_TRUE(dialog.StatusKept());
    EXPECT_EQ(space.FindData("vol.nii"), nullptr);
}

// Typing a name into the chooser's name box, a keystroke at a time: the converter runs for
// the header step of the file once the box names it, not for the keystrokes before, and not
// again for the keystrokes after that name the same file. Its runs are counted by a script
// that starts it.
TEST_F(NiftiOpenTest, TypingANameReadsTheFileOnce)
{
    volume();
    TempDir aside; // outside the folder the chooser lists
    const std::string runs = (aside / "runs.txt").string();
    const std::string counting = (aside / "counting tessmar").string();
    {
        std::ofstream script(counting);
        script << "#!/bin/sh\necho run >> '" << runs << "'\nexec '" << QV_TESSMAR_PROGRAM << "'\n";
    }
    std::filesystem::permissions(counting, std::filesystem::perms::owner_all);
    niftiReaderSettings().program = counting;
    CDialogOpen dialog;
    dialog.show();
    dialog.activateWindow();
    auto* chooser = dialog.findChild<QFileDialog*>("open_chooser");
    ASSERT_NE(chooser, nullptr);
    showFolder(*chooser);
    ASSERT_TRUE(waitForNames(*chooser, "vol.nii")) << listedNames(*chooser);
    QLineEdit* name = focusNameBox(*chooser);
    ASSERT_NE(name, nullptr);
    auto converterRuns = [&] {
        std::ifstream lines(runs);
        return std::count(
            std::istreambuf_iterator<char>(lines), std::istreambuf_iterator<char>(), '\n');
    };
    QTest::keyClicks(name, "vol.ni");
    EXPECT_EQ(converterRuns(), 0);
    EXPECT_EQ(dialog.StatusText().toStdString(), "");
    QTest::keyClick(name, Qt::Key_I);
    EXPECT_EQ(converterRuns(), 1);
    EXPECT_EQ(dialog.StatusText(), "header success");
    EXPECT_TRUE(dialog.InfoText().contains("[5][3][2]")) << dialog.InfoText().toStdString();
    // Quoted, as the box lists several files: still the same file.
    QTest::keyClick(name, Qt::Key_Home);
    QTest::keyClicks(name, "\"");
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "\" \"other.nii");
    EXPECT_EQ(converterRuns(), 1);
    EXPECT_EQ(openDialogNifti(), nullptr);
}

// Each entry of the type list shows the files of its own patterns. The file kinds whose
// patterns end in "*.*" list every file, a name without an extension included (a DICOM file
// as scanners write it, a NIfTI or MAT file renamed); the picture entry lists its pictures.
TEST_F(NiftiOpenTest, FiltersListTheFilesOfTheirPatterns)
{
    for (const char* name : { "brain.nii", "liver.nii.gz", "scan.dcm", "notes.txt", "old.nii.bak",
             "a.bmp", "b.jpg", "c.gif", "d.png", "e.tif", "raw" })
        std::ofstream(file(name)) << "x";
    const char* every = "a.bmp|b.jpg|brain.nii|c.gif|d.png|e.tif|liver.nii.gz|notes.txt|old.nii.bak|"
                        "raw|scan.dcm";
    struct Case {
        int type;
        const char* filter;
        const char* shown;
    };
    const Case cases[] = {
        { 1, "dicom file (*.dcm)", every },
        { 10, "bitmap file (*.bmp *.jpg *.gif *.png)", "a.bmp|b.jpg|c.gif|d.png" },
        { 2, "nifti image file (*.nii *.nii.gz)", every },
        { 3, "binary file (*.*)", every },
        { 5, "matlab file (*.mat)", every },
        { 6, "ostrel file (*.ost)", every },
    };
    CDialogOpen dialog;
    dialog.show();
    auto* chooser = dialog.findChild<QFileDialog*>("open_chooser");
    ASSERT_NE(chooser, nullptr);
    showFolder(*chooser);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        dialog.SelectType(c.type);
        EXPECT_EQ(chooser->selectedNameFilter().toStdString(), c.filter);
        EXPECT_TRUE(waitForNames(*chooser, c.shown)) << listedNames(*chooser);
    }
}

} // namespace
} // namespace qv::test
