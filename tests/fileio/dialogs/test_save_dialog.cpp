// The save-as dialog offscreen: nothing chosen from the main frame, a 2-D view's window,
// the overwrite question, chosen arrays written one per Save, the channel bar resetting the
// text format and a text file written through the panel.

#include "core/mdi_view.h"
#include "core/window_space.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/dialogs/save_dialog.h"
#include "shell/controls/control_model.h"
#include "shell/controls/controls.h"
#include "shell/desk/dialog_dir.h"
#include "fileio/dialogs/codec_dialog.h"
#include "fileio/formats/save_avi.h"
#include "tests/fileio/dialogs/dialog_fixture.h"
#include "tests/fileio/dialogs/fake_picture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv::test {
namespace {

// Fixture for the save dialog tests. The dialog reads and writes process-wide state, namely the
// save options and the global window space, so each test gets default options and an empty window
// space of its own. The destructor puts back the options found at the start. A test that needs
// another file type or stay setting changes saveOptions() before it constructs the dialog.
class SaveDialog : public DialogTest {
protected:
    SaveDialog()
        : windowScope_(windows)
    {
        // The copy has to be taken before the reset on the next line, or the destructor would
        // restore defaults instead of the earlier options.
        saved_ = saveOptions();
        saveOptions() = CSaveAs {};
    }
    ~SaveDialog() override { saveOptions() = saved_; }

    // Makes an r4 array holding a ramp with x running fastest: array("t", 2, 2, -1) holds -1, 0 in
    // the first row and 1, 2 in the second. Distinct elements let a test tell which array, and
    // which order, reached the file.
    COstData* array(const char* name, std::uint64_t nx, std::uint64_t ny, float first)
    {
        COstData* a = space.NewData(kTypeR4, nx, ny, 1, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < nx * ny; ++i)
            p[i] = first + static_cast<float>(i);
        return a;
    }
    // Builds the string from pointer and length, so zero bytes do not cut it short and line ends
    // are compared exactly as written.
    std::string fileText(const std::string& name)
    {
        const std::vector<char> b = readFileBytes(dir / name);
        return std::string(b.data(), b.size());
    }

    // Must stay declared before windowScope_: members are constructed in declaration order and
    // destroyed in reverse, so the space exists for as long as the scope refers to it.
    CWindowSpace windows;

private:
    ScopedGlobalWindowSpace windowScope_;
    CSaveAs saved_;
};

// An array exists here, so the refusal comes from the missing choice and not from an empty data
// space.
TEST_F(SaveDialog, FromTheMainFrameNothingIsChosen)
{
    array("a", 2, 2, 1);
    CDialogSaveAs dialog(nullptr);
    EXPECT_EQ(dialog.SaveType(), 0);
    EXPECT_EQ(dialog.NameText(), "");
    EXPECT_EQ(dialog.InfoText(), "data: ");
    // The result tells whether the dialog stays open, not whether a file was written. It is 1
    // after a refusal as here, but also after a good save when more arrays are waiting or the stay
    // option is set. It is 0 when the save ends the dialog.
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("out.bin"))), 1);
    // Asserted rather than expected, because the next line indexes the first warning.
    ASSERT_EQ(host->warnings.size(), 1u);
    EXPECT_EQ(host->warnings[0], "can not find data");
    EXPECT_EQ(dialog.StatusText(), "file not saved");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
}

// Picture types choose a window while the binary type chooses an array. The window and the array
// share the name "img", which lets the choice carry over when the type changes, and "other" is
// there as a wrong candidate.
TEST_F(SaveDialog, TwoDViewChoosesItsWindowAndItsArray)
{
    COstData* a = array("img", 3, 2, 1);
    array("other", 4, 1, 1);
    CMdiView view(0x20000);
    view.m_data[0] = a;
    WindowItem* w = windows.NewData();
    std::snprintf(w->name, sizeof w->name, "%s", "img");
    view.AttachItem(w);
    // Set before the dialog is constructed, so that it opens on the picture type and looks for a
    // window instead of an array.
    saveOptions().ftype = 2;
    {
        // Lives in its own block so that its destructor has run before the selection counts below
        // are checked.
        CDialogSaveAs dialog(w);
        EXPECT_EQ(dialog.NameText(), "img");
        EXPECT_EQ(dialog.InfoText(), "2d image: [3][2]");
        // Switching to the binary type keeps the choice: an array of that name exists.
        dialog.SelectType(0);
        EXPECT_EQ(dialog.NameText(), "img");
        EXPECT_EQ(dialog.InfoText(), "data: [3][2]");
        EXPECT_EQ(space.GetSel(kSaveSelectionBit, 0), a);
    }
    // The same selection bit is used in both the window space and the data space, so both are
    // checked: the dialog chose a window first and an array after the type change.
    EXPECT_EQ(windows.CountSel(static_cast<int>(kSaveSelectionBit)), 0);
    EXPECT_EQ(space.CountSel(kSaveSelectionBit), 0); // cleared when the dialog ends
    // Opened with the binary type from the view, the view's array is chosen.
    CDialogSaveAs dialog(w);
    EXPECT_EQ(dialog.NameText(), "img");
    // No name is typed in this dialog, so the file can only be written if the constructor picked
    // the array from the view. Its 3 x 2 = 6 elements at 4 bytes give 24 bytes.
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("img.bin"))), 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "img.bin"), 6u * 4u); // n4 by default
}

// A file named in the root folder is saved as in any other folder: the write is tried, and
// one that fails says so and keeps the dialog open for another name. (The name is longer than
// any folder takes, so that the test writes nothing into the root folder, whoever runs it.)
TEST_F(SaveDialog, ANameInTheRootFolderIsWrittenOrSaysWhyNot)
{
    array("a", 2, 1, 1);
    CDialogSaveAs dialog(nullptr);
    dialog.show();
    dialog.activateWindow();
    // Typed keys reach the dialog through its own signals, so the info text follows without the
    // OnNameChange call that the tests using setText make.
    QTest::keyClicks(dialog.NameEdit(), "a");
    EXPECT_EQ(dialog.InfoText(), "data: [2]");
    SaveFileChooser* chooser = dialog.Chooser();
    chooser->setDirectory("/");
    QLineEdit* fileName = focusNameBox(*chooser);
    ASSERT_NE(fileName, nullptr);
    // 300 characters exceed the usual limit of 255 bytes for one file name, so creating the file
    // fails even for a user who may write to the root folder.
    const std::string name(300, 'q');
    QTest::keyClicks(fileName, QString::fromStdString(name));
    // Return in the name box takes the chooser's own route to the save, where other tests call
    // OnFileNameOK directly.
    QTest::keyClick(fileName, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // Comparing the whole list also proves that there was exactly one warning and that it came
    // from the write, not from a missing choice.
    EXPECT_EQ(host->warnings, std::vector<std::string> { "file create failed" });
    EXPECT_EQ(dialog.StatusText(), "file not saved");
}

// Runs both answers through one dialog. After "no" the dialog keeps its chosen array, so the
// second attempt needs no new name and goes through once the answer is "yes".
TEST_F(SaveDialog, ExistingFileAnsweredNoIsNotOverwritten)
{
    array("a", 2, 1, 1);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // dialog looks at the file.
    std::ofstream(dir / "keep.bin") << "old";
    CDialogSaveAs dialog(nullptr);
    // setText alone is followed by an explicit OnNameChange, which looks up the array for the new
    // text.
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
    // Two elements of 4 bytes each have replaced the three characters of "old".
    EXPECT_EQ(std::filesystem::file_size(dir / "keep.bin"), 8u);
}

// Each entry of the type list shows its own text and lists every file of the folder:
// pictures, movies, MAT and workspace files and names without an extension alike. The
// entries are chosen with the keyboard in the chooser's own list.
TEST_F(SaveDialog, EveryTypeListsEveryFile)
{
    // Already in sorted order, so joining them in a loop gives the same text as the sorted
    // listing: "a.bmp|b.jpg|...|raw".
    const char* names[] = { "a.bmp", "b.jpg", "c.gif", "d.png", "e.avi", "f.mat", "g.ost", "h.bin",
        "i.txt", "raw" };
    std::string all; // sorted as the list sorts them
    for (const char* name : names) {
        std::ofstream(file(name)) << "x";
        all += (all.empty() ? "" : "|") + std::string(name);
    }
    // The position in this list is also the type number: the loop below expects SaveType() to
    // equal the row, so a new type in the middle would shift the numbers that tests put into
    // ftype.
    const char* texts[]
        = { "binary file (*.*)", "text file (*.*)", "windows bmp (*.bmp,*.jpg,*.gif,*.png)",
              "avi (*.avi)", "matlab file (*.mat)", "ostrel file (*.ost)", "pulsegen file (*.*)" };
    CDialogSaveAs dialog(nullptr);
    dialog.show();
    SaveFileChooser* chooser = dialog.Chooser();
    showFolder(*chooser);
    auto* types = chooser->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), static_cast<int>(std::size(texts)));
    for (int t = 0; t < types->count(); ++t) {
        SCOPED_TRACE(texts[t]);
        // The first row is current when the dialog opens with default options, so the key is
        // pressed from the second row on.
        if (t > 0)
            QTest::keyClick(types, Qt::Key_Down);
        EXPECT_EQ(types->currentText(), texts[t]);
        EXPECT_EQ(dialog.SaveType(), t);
        // Waits for the listing instead of comparing it at once, and prints the names actually
        // listed if they do not match.
        EXPECT_TRUE(waitForNames(*chooser, all)) << listedNames(*chooser);
    }
}

// A MAT save of a name that no array bears (or of nothing, or of a list of names) over an
// existing file: after "file exists: OVERWRITE?" the save is refused with "can not find data"
// and the file stays as it was, byte for byte.
TEST_F(SaveDialog, MatSaveOfNoArrayLeavesTheExistingFile)
{
    // 64 x 48 = 3072 elements make a file large enough that an emptied or half-written one could
    // not pass for the original.
    array("k1", 64, 48, 0.5f);
    saveOptions().ftype = 4;
    // Every overwrite question is answered yes, so what protects the file below has to be the
    // check for an array and not the answer.
    host->defaultAnswer = true;
    {
        CDialogSaveAs dialog(nullptr);
        QTest::keyClicks(dialog.NameEdit(), "k1");
        EXPECT_EQ(dialog.InfoText(), "data: [64][48]");
        EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("full.mat"))), 0);
    }
    const std::vector<char> before = readFileBytes(dir / "full.mat");
    // Guards the comparisons below: if the first save had left an almost empty file, finding it
    // unchanged later would prove little.
    ASSERT_GT(before.size(), 1000u);

    const char* typed[] = { "quilvar.mask", "", "mask, phase" };
    for (const char* name : typed) {
        SCOPED_TRACE(name);
        // The lists on the host grow across saves. Clearing them lets each pass compare the whole
        // list and so prove one question and one warning per attempt.
        host->questions.clear();
        host->warnings.clear();
        CDialogSaveAs dialog(nullptr);
        dialog.show();
        QTest::keyClicks(dialog.NameEdit(), name);
        SaveFileChooser* chooser = dialog.Chooser();
        showFolder(*chooser);
        QLineEdit* fileName = focusNameBox(*chooser);
        ASSERT_NE(fileName, nullptr);
        QTest::keyClicks(fileName, "full.mat");
        QTest::keyClick(fileName, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(host->questions, std::vector<std::string> { "file exists: OVERWRITE?" });
        EXPECT_EQ(host->warnings, std::vector<std::string> { "can not find data" });
        EXPECT_EQ(dialog.StatusText(), "file not saved");
        EXPECT_EQ(readFileBytes(dir / "full.mat"), before);
    }
    // Counts the folder's entries: full.mat alone remains, so the refused saves left no temporary
    // file and no file under another name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                  std::filesystem::directory_iterator()),
        1);
}

// Formats that hold one array per file work through the choice one save at a time. Each good save
// moves the dialog on to the next array and keeps it open, and the last one closes it.
TEST_F(SaveDialog, ThreeChosenArraysOnePerSave)
{
    // The digit in the name becomes the value, so "a2" holds 2 and the contents of a file show
    // which array it came from.
    for (const char* n : { "a1", "a2", "a3" })
        array(n, 1, 1, static_cast<float>(n[1] - '0'));
    array("other", 1, 1, 9);
    CDialogSaveAs dialog(nullptr);
    // The "data ..." list: the three arrays chosen, "other" not.
    onDialog = [](QDialog& d) {
        auto& chooser = dynamic_cast<CDialogDir&>(d);
        EXPECT_EQ(chooser.windowTitle(), "save data");
        for (int r = 0; r < chooser.List()->topLevelItemCount(); ++r) {
            QTreeWidgetItem* item = chooser.List()->topLevelItem(r);
            item->setSelected(item->text(0) != "other");
        }
        chooser.accept();
        return int(QDialog::Accepted);
    };
    dialog.DataButton()->click();
    // The trailing dots mean that more arrays follow the one named. They are gone at "a3", the
    // last, and the info text describes just the current array.
    EXPECT_EQ(dialog.NameText(), "a1 ...");
    EXPECT_EQ(dialog.InfoText(), "data: [1]");
    EXPECT_EQ(space.CountSel(kSaveSelectionBit), 3);
    // Returns 1 although the file was saved, because a2 and a3 still wait for their names.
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
        // Read as an integer because the default output type converts the values: 1.0f is stored
        // as the integer 1, whereas a raw copy of the float would read as 1065353216.
        std::uint32_t v = 0;
        std::memcpy(&v, b.data(), 4);
        EXPECT_EQ(v, static_cast<std::uint32_t>(i)); // each array under the name typed for it
    }
}

// Covers both sides of the version limit. Unlike the binary type, one MAT save takes all chosen
// arrays, so a single array that the version cannot hold refuses the whole file, "small" included.
TEST_F(SaveDialog, MatFilesHoldSixtyFourBitIntegersFromVersionSixOn)
{
    COstData* big = space.NewData(3, 2, 1, 1, 1, 1, 1, "big"); // i8
    // The first value is -(2^53 + 1), which a double cannot hold: on a detour through double it
    // would become -9007199254740992. The exact digits in the Python output thus prove that the
    // integers were stored as integers.
    const std::int64_t values[2] = { -9007199254740993LL, 7 };
    std::memcpy(big->GetBuffer(), values, sizeof values);
    array("small", 1, 1, 2.5f);
    onDialog = [](QDialog& d) {
        auto& chooser = dynamic_cast<CDialogDir&>(d);
        for (int r = 0; r < chooser.List()->topLevelItemCount(); ++r)
            chooser.List()->topLevelItem(r)->setSelected(true);
        chooser.accept();
        return int(QDialog::Accepted);
    };
    saveOptions().ftype = 4;
    saveOptions().matVersion = 7;
    {
        CDialogSaveAs dialog(nullptr);
        dialog.DataButton()->click();
        EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("v7.mat"))), 0); // saved, closed
    }
    // An independent reader checks the file. int(v) prints the full digits, and the shape (2, 1)
    // shows that the array's first dimension is stored as the rows.
    const PeerResult r = runPython(R"(
import sys, scipy.io as sio
m = sio.loadmat(sys.argv[1])
print(m['big'].dtype, m['big'].shape, ' '.join(str(int(v)) for v in m['big'].flatten()), m['small'].dtype)
)",
        { file("v7.mat") });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "int64 (2, 1) -9007199254740993 7 float32\n");

    // Version 4 has no class for them: refused with the array's name, and no file.
    saveOptions().matVersion = 4;
    CDialogSaveAs dialog(nullptr);
    // The handler set above is still in place, so this click chooses both arrays again.
    dialog.DataButton()->click();
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("v4.mat"))), 1); // stays open
    EXPECT_EQ(dialog.StatusText(), "can not generate matlab array for: big");
    EXPECT_FALSE(std::filesystem::exists(dir / "v4.mat"));
    // Over an existing file, after "file exists: OVERWRITE?": the file stays as it was.
    const std::vector<char> before = readFileBytes(dir / "v7.mat");
    host->answers = { true };
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("v7.mat"))), 1);
    // Takes the last question, since the list is not cleared within this test.
    EXPECT_EQ(host->questions.back(), "file exists: OVERWRITE?");
    EXPECT_EQ(dialog.StatusText(), "can not generate matlab array for: big");
    EXPECT_EQ(readFileBytes(dir / "v7.mat"), before);
    // Checks that no partly written file is left beside the target after the refusal.
    EXPECT_FALSE(std::filesystem::exists(dir / "v7.mat.partial"));
}

// Shows that a custom number format does not survive a channel click, and that the text file is
// then written with the reset format.
TEST_F(SaveDialog, ChannelClickResetsTheFormatAndTextIsWritten)
{
    array("t", 2, 2, -1); // -1, 0, 1, 2
    saveOptions().ftype = 1;
    CDialogSaveAs dialog(nullptr);
    dialog.NameEdit()->setText("t");
    dialog.OnNameChange();
    // Differs from the reset value, so the check after the click cannot pass by chance.
    dialog.FormatEdit()->setText("%.1e");
    QAction* i = dialog.ChannelBar()->Button(controls::kChannelButtons[0]);
    ASSERT_NE(i, nullptr);
    i->trigger();
    EXPECT_EQ(dialog.FormatEdit()->text(), "%.3f");
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("t.txt"))), 0);
    EXPECT_EQ(saveOptions().iqmp, 0);
    // Each row of nx = 2 values becomes one line, joined by a comma and a space and ended by CR
    // LF. The three decimals come from the reset "%.3f"; with "%.1e" the first value would read
    // -1.0e+00.
    EXPECT_EQ(fileText("t.txt"), "-1.000, 0.000\r\n1.000, 2.000\r\n");
}

// A click on the channel button already pressed keeps it pressed: one button is always
// pressed, and the file holds the channel the bar shows. The element is 3 - 4i.
TEST_F(SaveDialog, ThePressedChannelButtonStaysPressedWhenClickedAgain)
{
    COstData* c = space.NewData(kTypeComplexR4, 1, 1, 1, 1, 1, 1, "c");
    static_cast<float*>(c->GetBuffer())[0] = 3;
    static_cast<float*>(c->GetBuffer())[1] = -4;
    // About -0.927, computed in float so that it can be compared exactly with the 4-byte value
    // from the file.
    const float phase = std::atan2(-4.0f, 3.0f);
    struct Case {
        int channel;
        ElementType output;
        std::vector<float> written;
    };
    // Traces 3 - 4i through the channels: real part 3, imaginary part -4, magnitude sqrt(9 + 16) =
    // 5, phase, then the pairs real and imaginary, and magnitude and phase. The pairs need a
    // complex output type because they write two floats per element.
    const Case cases[] = {
        { 0, kTypeR4, { 3 } },
        { 1, kTypeR4, { -4 } },
        { 2, kTypeR4, { 5 } },
        { 3, kTypeR4, { phase } },
        { 4, kTypeComplexR4, { 3, -4 } },
        { 5, kTypeComplexR4, { 5, phase } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.channel);
        // With channel 2 the first click already hits the pressed button. For the other channels
        // the first click moves the choice and the second one repeats it.
        saveOptions().iqmp = 2; // the magnitude pressed at the start
        saveOptions().dtype = k.output;
        CDialogSaveAs dialog(nullptr);
        dialog.show();
        dialog.NameEdit()->setText("c");
        dialog.OnNameChange();
        CIqmpTool* bar = dialog.ChannelBar();
        // The bar hands out actions, but triggering one would skip the mouse handling under test,
        // so the button widget that shows the action is clicked.
        QWidget* button = bar->widgetForAction(bar->Button(controls::kChannelButtons[k.channel]));
        ASSERT_NE(button, nullptr);
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(button, Qt::LeftButton);
            int pressed = 0;
            // Counts over all buttons, since checking the clicked one alone would miss a second
            // button left pressed.
            for (int id : controls::kChannelButtons)
                pressed += bar->Button(id)->isChecked() ? 1 : 0;
            EXPECT_EQ(pressed, 1) << "click " << click;
            EXPECT_TRUE(bar->Button(controls::kChannelButtons[k.channel])->isChecked());
        }
        const std::string name = "c" + std::to_string(k.channel) + ".bin";
        EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file(name))), 0);
        EXPECT_EQ(saveOptions().iqmp, k.channel);
        const std::vector<char> bytes = readFileBytes(dir / name);
        // Must hold before the memcpy below, which copies as many bytes as the file has into a
        // buffer sized for the expected values.
        ASSERT_EQ(bytes.size(), k.written.size() * sizeof(float));
        std::vector<float> values(k.written.size());
        std::memcpy(values.data(), bytes.data(), bytes.size());
        EXPECT_EQ(values, k.written);
    }
}

// Writes one channel of a complex array as 16-bit samples and decodes the file by hand.
TEST_F(SaveDialog, PulsegenRowWritesTheChosenChannel)
{
    // 5 complex points: the q channel (imaginary parts 10, 20, ..., 50) is written.
    COstData* a = space.NewData(kTypeComplexR4, 5, 1, 1, 1, 1, 1, "wave");
    auto* p = static_cast<float*>(a->GetBuffer());
    for (int i = 0; i < 5; ++i) {
        // Negative real parts, -1 to -5, against positive imaginary ones make a mix-up of the
        // channels visible in the samples.
        p[2 * i] = -1.0f - static_cast<float>(i);
        p[2 * i + 1] = 10.0f * static_cast<float>(i + 1);
    }
    CDialogSaveAs dialog(nullptr);
    auto* types = dialog.Chooser()->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 7);
    EXPECT_EQ(types->itemText(6), "pulsegen file (*.*)");
    dialog.SelectType(6);
    EXPECT_EQ(dialog.SaveType(), 6);
    EXPECT_FALSE(dialog.NameEdit()->isHidden());
    EXPECT_FALSE(dialog.ChannelBar()->isHidden());
    // Button 4 stands for real and imaginary part together, two values per point, and is disabled
    // for this type.
    EXPECT_FALSE(dialog.ChannelBar()->Button(controls::kChannelButtons[4])->isEnabled());
    dialog.NameEdit()->setText("wave");
    dialog.OnNameChange();
    EXPECT_EQ(dialog.InfoText(), "data: [5]");
    dialog.ChannelBar()->Button(controls::kChannelButtons[1])->trigger();
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("w.pg"))), 0);
    EXPECT_EQ(saveOptions().ftype, 6);
    const std::vector<char> b = readFileBytes(dir / "w.pg");
    // 64 + 6 x 2 = 76 bytes, which leaves 4 for the checksum.
    ASSERT_EQ(b.size(), 80u); // 64-byte header, 6 samples, checksum
    // Joins two bytes with the high one first. The casts to unsigned char are needed because a
    // plain char may be signed, and a low byte of 0x80 or above would then overwrite the high byte
    // with ones.
    auto be16 = [&](std::size_t at) {
        return static_cast<std::int16_t>((static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]));
    };
    EXPECT_EQ(std::string(b.data(), 4), "IPG0");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(be16(64 + 2 * static_cast<std::size_t>(i)), 10 * (i + 1)) << i;
    // The sixth sample starts at 64 + 2 x 5 = 74.
    EXPECT_EQ(be16(74), 0); // the odd count padded
}

// A data view's window of an r4 array with nz planes, for the picture and movie writers.
class PictureSave : public SaveDialog {
protected:
    // Creates an array of 6 x 4 elements per plane, a view on it and a window item of the same
    // name, and returns the item to be passed to the dialog.
    WindowItem* viewWindow(const char* name, int kind, std::uint64_t nz, std::uint64_t nt = 1)
    {
        COstData* a = space.NewData(kTypeR4, 6, 4, nz, nt, 1, 1, name);
        // Held by pointer, so a view keeps its address when the vector grows for a second one and
        // the attached window item stays valid.
        views_.push_back(std::make_unique<CMdiView>(kind));
        CMdiView* view = views_.back().get();
        view->m_data[0] = a;
        view->m_scrollAxis = CMdiView::kScrollZ;
        WindowItem* w = windows.NewData();
        std::snprintf(w->name, sizeof w->name, "%s", name);
        view->AttachItem(w);
        return w;
    }
    // The expected frames one after another as packed BGR bytes.
    void writeFrames(const std::string& path, const std::vector<std::pair<int, int>>& positions)
    {
        std::vector<char> bytes;
        for (const auto& [z, t] : positions) {
            const QImage image = FakePicture::Expected(z, t, 0).convertToFormat(QImage::Format_BGR888);
            for (int y = 0; y < image.height(); ++y) {
                const char* row = reinterpret_cast<const char*>(image.constScanLine(y));
                // Copies 3 x width bytes per row and not the full scan line, because QImage pads
                // lines to a multiple of 4 bytes: a picture 7 pixels wide has 21 bytes of pixels
                // in a line of 24.
                bytes.insert(bytes.end(), row, row + 3 * image.width());
            }
        }
        writeFileBytes(path, bytes.data(), bytes.size());
    }
    // Prepares the answer to the next codec dialogs: a codec number selects it and accepts, a
    // negative number cancels. The codec is captured by value because the handler runs after this
    // function has returned.
    int chooseCodec(int codec)
    {
        onDialog = [this, codec](QDialog& d) {
            auto* chooser = dynamic_cast<CDialogCodec*>(&d);
            if (!chooser || codec < 0)
                return int(QDialog::Rejected);
            chooser->Select(codec);
            // Reached for accepted choices alone, so cancelled dialogs are not counted.
            ++codecDialogs;
            return int(QDialog::Accepted);
        };
        return 0;
    }

    FakePictureScope pictures;
    int codecDialogs = 0;

private:
    std::vector<std::unique_ptr<CMdiView>> views_;
};

// Saves one plane under four extensions from a single dialog and lets PIL judge the real format.
// The view stands on plane 1, so a writer that ignored the position and took plane 0 would fail
// the pixel comparison.
TEST_F(PictureSave, PicturesByExtensionReadBackByPil)
{
    WindowItem* w = viewWindow("img", CMdiView::kKind2d, 3);
    w->view->m_position[0] = 1;
    saveOptions().ftype = 2;
    // With the stay option the dialog remains open after a good save, which is why the successful
    // saves below return 1.
    saveOptions().stay = 1;
    CDialogSaveAs dialog(w);
    EXPECT_EQ(dialog.BitmapCombo()->currentText(), "24 bit bitmap");
    EXPECT_EQ(dialog.PositionEdit(0)->text(), "1");
    for (const char* name : { "p.png", "p.jpg", "p.bmp", "p.gif" })
        EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file(name))), 1) << name;
    EXPECT_EQ(dialog.StatusText(), "file saved");
    // A .gif name gets .bmp appended, and the file holds a BMP, as PIL confirms below.
    EXPECT_TRUE(std::filesystem::exists(dir / "p.gif.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "p.gif"));
    writeFrames(file("expected.bgr"), { { 1, 0 } });
    // Turns PIL's RGB into BGR to match the reference bytes. The PNG and BMP files must match
    // exactly, while JPEG loses detail and passes with a mean difference below 12 per byte.
    const PeerResult r = runPython(R"(
import sys
from PIL import Image
folder = sys.argv[1]
expected = open(folder + '/expected.bgr', 'rb').read()
for name in ['p.png', 'p.bmp', 'p.gif.bmp', 'p.jpg']:
    im = Image.open(folder + '/' + name)
    rgb = im.convert('RGB').tobytes()
    bgr = bytes(b for i in range(0, len(rgb), 3) for b in (rgb[i + 2], rgb[i + 1], rgb[i]))
    mean = sum(abs(a - b) for a, b in zip(bgr, expected)) / len(expected)
    print(name, im.format, im.size[0], im.size[1], 'same' if bgr == expected else 'close' if mean < 12 else 'differs %.1f' % mean)
)",
        { dir.path().string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "p.png PNG 7 5 same\np.bmp BMP 7 5 same\np.gif.bmp BMP 7 5 same\np.jpg JPEG 7 5 close\n");
}

TEST_F(PictureSave, VolumesNamesAndRefusals)
{
    WindowItem* w = viewWindow("vol", CMdiView::kKind2d, 10);
    // Starts in the middle of the volume. The files must still hold planes 0 to 9 in order, so a
    // volume save does not begin at the current position.
    w->view->m_position[0] = 4;
    saveOptions().ftype = 2;
    saveOptions().stay = 1;
    CDialogSaveAs dialog(w);
    dialog.VolumeCheck()->click();
    EXPECT_EQ(dialog.StatusText().toStdString(),
        "file name must have a %d format specifier\ne.g. file%02d.txt will give 'file00.txt', "
        "'file01.txt', 'file02.txt',...");
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("file%02d.png"))), 1);
    for (int i = 0; i < 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%02d.png", i);
        const QImage image(QString::fromStdString(file(name)));
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB888), FakePicture::Expected(i, 0, 0)) << name;
    }
    // Ten planes end at file09.png, so an eleventh file would mean one step too many.
    EXPECT_FALSE(std::filesystem::exists(dir / "file10.png"));
    // Without a conversion every plane goes to the one name: the last one remains.
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("same.png"))), 1);
    EXPECT_EQ(QImage(QString::fromStdString(file("same.png"))).convertToFormat(QImage::Format_RGB888),
        FakePicture::Expected(9, 0, 0));
    // The plane number is an integer, so a name with a %s conversion is refused instead of being
    // used for formatting.
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("file%s.png"))), 1);
    EXPECT_EQ(dialog.StatusText(), "invalid format");
    // The position controls: down from 0 gives the last index, up stops there.
    dialog.PositionEdit(0)->setText("0");
    // A positive step lowers the index, as the change from 3 to 2 further down shows. Below 0 it
    // wraps to the last plane, 9, but a negative step at 9 stays there instead of wrapping to 0.
    dialog.StepPosition(0, 1);
    EXPECT_EQ(dialog.PositionEdit(0)->text(), "9");
    dialog.StepPosition(0, -1);
    EXPECT_EQ(dialog.PositionEdit(0)->text(), "9");
    dialog.PositionEdit(1)->setText("0");
    dialog.StepPosition(1, -1); // t has one plane
    EXPECT_EQ(dialog.PositionEdit(1)->text(), "0");
    dialog.PositionEdit(0)->setText("3");
    dialog.StepPosition(0, 1);
    EXPECT_EQ(dialog.PositionEdit(0)->text(), "2");
}

// Edit views are refused for both pictures and movies, each with its own message.
TEST_F(PictureSave, EditViewsAreRefused)
{
    WindowItem* w = viewWindow("grid", CMdiView::kKindEdit, 2);
    saveOptions().ftype = 2;
    CDialogSaveAs dialog(w);
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("g.png"))), 1);
    EXPECT_EQ(dialog.StatusText(), "display data as 1d/2d/xy/rgb before saving as bmp");
    dialog.SelectType(3);
    // The choice survives the change from picture to movie, since both types choose a window.
    EXPECT_EQ(dialog.NameText(), "grid");
    EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("g.avi"))), 1);
    EXPECT_EQ(dialog.StatusText(), "display data as 1d/2d/xy/rgb before saving as avi");
    EXPECT_FALSE(std::filesystem::exists(dir / "g.avi"));
}

// Records movies from two views and has ffprobe and ffmpeg check rate, frame count, timing and
// pixels. Both views give 12 frames: 12 planes along z, and 3 x 4 planes over z and t.
TEST_F(PictureSave, MoviesAlongTheScrollInAxis)
{
    WindowItem* w = viewWindow("movie", CMdiView::kKind2d, 12);
    WindowItem* all = viewWindow("both", CMdiView::kKind2d, 3, 4);
    saveOptions().ftype = 3;
    saveOptions().stay = 1;
    chooseCodec(kAviUncompressed);
    std::vector<std::string> args;
    {
        CDialogSaveAs dialog(w);
        dialog.RateEdit()->setText("4");
        dialog.PositionEdit(0)->setText("5");
        // No extension is given here, yet the file is read below as z.avi, so the dialog adds it.
        EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("z"))), 1);
        EXPECT_EQ(dialog.StatusText(), "file saved");
        EXPECT_EQ(w->view->m_position[0], 5u); // back where the edits put it
        std::vector<std::pair<int, int>> frames;
        // Frames along one axis start at 0 although the position was 5, unlike the "all" movie
        // below, which starts at the current position.
        for (int z = 0; z < 12; ++z)
            frames.push_back({ z, 0 });
        writeFrames(file("z.bgr"), frames);
        // Presentation timing doubles the rate.
        dialog.PptCheck()->setChecked(true);
        EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("ppt.avi"))), 1);
        EXPECT_EQ(saveOptions().ppt, 1);
        dialog.PptCheck()->setChecked(false);
        // Cancel in the codec choice: no frame, the code 0 and an empty text.
        chooseCodec(-1);
        EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("cancel.avi"))), 1);
        EXPECT_EQ(dialog.StatusText(), "avi file error: 0 ");
    }
    {
        // "all" over z 3 and t 4 from (1, 2): z fastest with wrap-around, back at (1, 2).
        chooseCodec(kAviUncompressed);
        CDialogSaveAs dialog(all);
        // Row 4 scrolls over all axes, as the view's scroll axis confirms after the save.
        dialog.ScrollInCombo()->setCurrentIndex(4);
        dialog.PositionEdit(0)->setText("1");
        dialog.PositionEdit(1)->setText("2");
        EXPECT_EQ(dialog.OnFileNameOK(QString::fromStdString(file("all.avi"))), 1);
        EXPECT_EQ(all->view->m_scrollAxis, CMdiView::kScrollAll);
        EXPECT_EQ(all->view->m_position[0], 1u);
        EXPECT_EQ(all->view->m_position[1], 2u);
        std::vector<std::pair<int, int>> frames;
        for (int i = 0; i < 12; ++i) {
            // Position (z, t) is numbered z + 3t, so (1, 2) is 7. At i = 0 this gives k = 7, frame
            // (1, 2); at i = 5 it gives 12 % 12 = 0, frame (0, 0); at i = 11 it ends on 6, frame
            // (0, 2).
            const int k = (1 + 3 * 2 + i) % 12;
            frames.push_back({ k % 3, k / 3 });
        }
        writeFrames(file("all.bgr"), frames);
    }
    // The z, presentation and "all" movies each accepted a codec; the cancelled one did not count.
    EXPECT_EQ(codecDialogs, 3);
    EXPECT_FALSE(std::filesystem::exists(dir / "cancel.avi")); // a cancelled movie leaves nothing
    // Packets of size zero are left out to count the real frames. With presentation timing the
    // rate is 2 x 4 = 8 and the 12 frames sit on every second position, so the last one has time
    // stamp 22, against 11 in the plain movies.
    const PeerResult r = runPython(R"(
import json, subprocess, sys
folder = sys.argv[1]
for movie, reference in [('z.avi', 'z.bgr'), ('ppt.avi', ''), ('all.avi', 'all.bgr')]:
    path = folder + '/' + movie
    info = json.loads(subprocess.run(['ffprobe', '-v', 'error', '-of', 'json', '-show_streams',
        '-show_packets', path], capture_output=True, check=True).stdout)
    s = info['streams'][0]
    filled = [int(p['pts']) for p in info['packets'] if int(p['size']) > 0]
    line = [movie, s['codec_name'], str(s['width']), str(s['height']), s['r_frame_rate'],
            s['nb_frames'], str(len(filled)), str(filled[-1])]
    if reference:
        raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-f', 'rawvideo', '-pix_fmt',
            'bgr24', '-vsync', 'passthrough', '-'], capture_output=True, check=True).stdout
        line.append('same' if raw == open(folder + '/' + reference, 'rb').read() else 'differs')
    print(' '.join(line))
)",
        { dir.path().string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The headers' length counts frames, not positions (23 with the presentation timing).
    EXPECT_EQ(r.out, "z.avi rawvideo 7 5 4/1 12 12 11 same\n"
                     "ppt.avi rawvideo 7 5 8/1 12 12 22\n"
                     "all.avi rawvideo 7 5 4/1 12 12 11 same\n");
}

// The file dialogs share one pin: the save dialog's, loose and clicked in, shows the
// pictures of the open dialog's pin.
TEST_F(SaveDialog, PinLooksAsTheOpenDialogsPin)
{
    // The open dialog gets options of its own while the save dialog uses the global ones, so both
    // pins have to be clicked to stay in step.
    COpen openOptions;
    CDialogOpen open(nullptr, openOptions);
    CDialogSaveAs save(nullptr);
    auto* openPin = open.findChild<QToolButton*>("pin");
    auto* savePin = save.findChild<QToolButton*>("pin");
    ASSERT_NE(openPin, nullptr);
    ASSERT_NE(savePin, nullptr);
    // The first pass sees both pins loose and clicks them in, and the second checks the pressed
    // look, so the order of the values matters.
    for (const int stay : { 0, 1 }) {
        EXPECT_EQ(openOptions.stay, stay);
        EXPECT_EQ(saveOptions().stay, stay);
        const QImage shown = savePin->icon().pixmap(16, 16).toImage();
        // Without this check two missing icons would compare as equal.
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(shown, openPin->icon().pixmap(16, 16).toImage()) << "stay " << stay;
        QTest::mouseClick(openPin, Qt::LeftButton);
        QTest::mouseClick(savePin, Qt::LeftButton);
    }
}

} // namespace
} // namespace qv::test
