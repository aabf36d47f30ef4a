// The save-as dialog offscreen: nothing chosen from the main frame, a 2-D view's window,
// the overwrite question, chosen arrays written one per Save, the channel bar resetting the
// text format and a text file written through the panel.

#include "core/mdi_view.h"
#include "core/window_space.h"
#include "fileio/dialogs/save_dialog.h"
#include "shell/controls/control_model.h"
#include "shell/controls/controls.h"
#include "tests/fileio/dialogs/dialog_fixture.h"

#include <QAction>
#include <QLineEdit>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

class SaveDialog : public DialogTest {
protected:
    SaveDialog()
        : windowScope_(windows)
    {
        saved_ = saveOptions();
        saveOptions() = CSaveAs {};
    }
    ~SaveDialog() override { saveOptions() = saved_; }

    COstData* array(const char* name, std::uint64_t nx, std::uint64_t ny, float first)
    {
        COstData* a = space.NewData(kTypeR4, nx, ny, 1, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < nx * ny; ++i)
            p[i] = first + static_cast<float>(i);
        return a;
    }
    std::string fileText(const std::string& name)
    {
        const std::vector<char> b = readFileBytes(dir / name);
        return std::string(b.data(), b.size());
    }

    CWindowSpace windows;

private:
    ScopedGlobalWindowSpace windowScope_;
    CSaveAs saved_;
};

TEST_F(SaveDialog, FromTheMainFrameNothingIsChosen)
{
    array("a", 2, 2, 1);
    CDialogSaveAs dialog(nullptr);
    EXPECT_EQ(dialog.SaveType(), 0);
    EXPECT_EQ(dialog.NameText(), "");
    EXPECT_EQ(dialog.InfoText(), "data: ");
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("out.bin"))), 1);
    ASSERT_EQ(host->warnings.size(), 1u);
    EXPECT_EQ(host->warnings[0], "can not find data");
    EXPECT_EQ(dialog.StatusText(), "file not saved");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
}

TEST_F(SaveDialog, TwoDViewChoosesItsWindowAndItsArray)
{
    COstData* a = array("img", 3, 2, 1);
    array("other", 4, 1, 1);
    CMdiView view(0x20000);
    view.m_data[0] = a;
    WindowItem* w = windows.NewData();
    std::snprintf(w->name, sizeof w->name, "%s", "img");
    w->kind = 0x20000;
    w->view = &view;
    saveOptions().ftype = 2;
    {
        CDialogSaveAs dialog(w);
        EXPECT_EQ(dialog.NameText(), "img");
        EXPECT_EQ(dialog.InfoText(), "2d image: [3][2]");
        // Switching to the binary type keeps the choice: an array of that name exists.
        dialog.SelectType(0);
        EXPECT_EQ(dialog.NameText(), "img");
        EXPECT_EQ(dialog.InfoText(), "data: [3][2]");
        EXPECT_EQ(space.GetSel(kSaveSelectionBit, 0), a);
    }
    EXPECT_EQ(windows.CountSel(static_cast<int>(kSaveSelectionBit)), 0);
    EXPECT_EQ(space.CountSel(kSaveSelectionBit), 0); // cleared when the dialog ends
    // Opened with the binary type from the view, the view's array is chosen.
    CDialogSaveAs dialog(w);
    EXPECT_EQ(dialog.NameText(), "img");
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("img.bin"))), 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "img.bin"), 6u * 4u); // n4 by default
}

TEST_F(SaveDialog, ExistingFileAnsweredNoIsNotOverwritten)
{
    array("a", 2, 1, 1);
    std::ofstream(dir / "keep.bin") << "old";
    CDialogSaveAs dialog(nullptr);
    dialog.NameEdit()->setText("a");
    dialog.OnNameChange();
    host->answers = { false };
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("keep.bin"))), 1);
    ASSERT_EQ(host->questions.size(), 1u);
    EXPECT_EQ(host->questions[0], "file exists: OVERWRITE?");
    EXPECT_EQ(dialog.StatusText(), "file not overwritten");
    EXPECT_EQ(fileText("keep.bin"), "old");
    host->answers = { true };
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("keep.bin"))), 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "keep.bin"), 8u);
}

TEST_F(SaveDialog, ThreeChosenArraysOnePerSave)
{
    for (const char* n : { "a1", "a2", "a3" })
        array(n, 1, 1, static_cast<float>(n[1] - '0'));
    CDialogSaveAs dialog(nullptr);
    // As the "data ..." list chooses them.
    for (const char* n : { "a1", "a2", "a3" })
        space.FindData(n)->SetSelection(kSaveSelectionBit);
    dialog.NameEdit()->setText("a1 ...");
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("f1"))), 1);
    EXPECT_EQ(dialog.NameText(), "a2 ...");
    EXPECT_EQ(dialog.StatusText(), "file saved");
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("f2"))), 1);
    EXPECT_EQ(dialog.NameText(), "a3");
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("f3"))), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const char* names[3] = { "f1", "f2", "f3" };
    for (int i = 1; i <= 3; ++i) {
        const std::vector<char> b = readFileBytes(dir / names[i - 1]);
        ASSERT_EQ(b.size(), 4u);
        std::uint32_t v = 0;
        std::memcpy(&v, b.data(), 4);
        EXPECT_EQ(v, static_cast<std::uint32_t>(i)); // each array under the name typed for it
    }
}

TEST_F(SaveDialog, ChannelClickResetsTheFormatAndTextIsWritten)
{
    array("t", 2, 2, -1); // -1, 0, 1, 2
    saveOptions().ftype = 1;
    CDialogSaveAs dialog(nullptr);
    dialog.NameEdit()->setText("t");
    dialog.OnNameChange();
    dialog.FormatEdit()->setText("%.1e");
    QAction* i = dialog.ChannelBar()->Button(controls::kChannelButtons[0]);
    ASSERT_NE(i, nullptr);
    i->trigger();
    EXPECT_EQ(dialog.FormatEdit()->text(), "%.3f");
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("t.txt"))), 0);
    EXPECT_EQ(saveOptions().iqmp, 0);
    EXPECT_EQ(fileText("t.txt"), "-1.000, 0.000\r\n1.000, 2.000\r\n");
}

TEST_F(SaveDialog, PulsegenRowWritesTheChosenChannel)
{
    // 5 complex points: the q channel (imaginary parts 10, 20, ..., 50) is written.
    COstData* a = space.NewData(kTypeComplexR4, 5, 1, 1, 1, 1, 1, "wave");
    auto* p = static_cast<float*>(a->GetBuffer());
    for (int i = 0; i < 5; ++i) {
        p[2 * i] = -1.0f - static_cast<float>(i);
        p[2 * i + 1] = 10.0f * static_cast<float>(i + 1);
    }
    CDialogSaveAs dialog(nullptr);
    const QStringList filters = dialog.Chooser()->nameFilters();
    ASSERT_EQ(filters.size(), 7);
    EXPECT_EQ(filters[6], "pulsegen file (*.*)");
    dialog.SelectType(6);
    EXPECT_EQ(dialog.SaveType(), 6);
    EXPECT_FALSE(dialog.NameEdit()->isHidden());
    EXPECT_FALSE(dialog.ChannelBar()->isHidden());
    EXPECT_FALSE(dialog.ChannelBar()->Button(controls::kChannelButtons[4])->isEnabled());
    dialog.NameEdit()->setText("wave");
    dialog.OnNameChange();
    EXPECT_EQ(dialog.InfoText(), "data: [5]");
    dialog.ChannelBar()->Button(controls::kChannelButtons[1])->trigger();
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("w.pg"))), 0);
    EXPECT_EQ(saveOptions().ftype, 6);
    const std::vector<char> b = readFileBytes(dir / "w.pg");
    ASSERT_EQ(b.size(), 80u); // 64-byte header, 6 samples, checksum
    auto be16 = [&](std::size_t at) {
        return static_cast<std::int16_t>((static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]));
    };
    EXPECT_EQ(std::string(b.data(), 4), "IPG0");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(be16(64 + 2 * static_cast<std::size_t>(i)), 10 * (i + 1)) << i;
    EXPECT_EQ(be16(74), 0); // the odd count padded
}

} // namespace
} // namespace qv::test
