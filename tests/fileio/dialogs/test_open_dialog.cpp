// The open dialog offscreen: the panel groups of each type, the preview plane and its
// pixels, the info and status lines, the pin, and loads through the load dialog.

#include "fileio/dialogs/load_dialog.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/dialogs/preview_frame.h"
#include "fileio/formats/open_types.h"
#include "tests/fileio/dialogs/dialog_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>

namespace qv::test {
namespace {

class OpenDialogTest : public DialogTest {
protected:
    void setSizes(const char* x, const char* y, const char* z = "1")
    {
        openOptions().res = { x, y, z, "1", "1", "1" };
    }
    // Clicks a button of the load dialog when it comes.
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
};

TEST_F(OpenDialogTest, PanelGroupsFollowTheType)
{
    CDialogOpen dialog;
    dialog.show();
    const char* names[] = { "resolution", "byte_skip", "per_line", "data_type", "byte_offset",
        "byte_swap", "xy_swap", "dicom_scale", "preview", "preview_frame", "info", "baselines",
        "pin", "status", "open_chooser" };
    // One row per type, one letter per name above: 1 shown, 0 hidden.
    const char* shown[] = {
        "000000011110111", // dicom
        "000000011110111", // nifti
        "110111001110111", // binary
        "111110001110111", // text
        "000000100000111", // matlab
        "000000000000111", // workspace
    };
    for (int t = 1; t <= 6; ++t) {
        dialog.SelectType(t);
        EXPECT_EQ(dialog.OpenType(), t);
        for (std::size_t i = 0; i < std::size(names); ++i) {
            QWidget* w = dialog.findChild<QWidget*>(names[i]);
            ASSERT_NE(w, nullptr) << names[i];
            EXPECT_EQ(w->isVisibleTo(&dialog), shown[t - 1][i] == '1')
                << "type " << t << " " << names[i] << " " << w->metaObject()->className();
        }
    }
}

TEST_F(OpenDialogTest, StoredTypesAreLimitedToTheFilters)
{
    struct Case {
        int stored, type;
    } cases[] = { { 9, 9 }, { 12, 12 }, { 11, 6 }, { 4, 4 }, { 0, 3 }, { -1, 3 } };
    for (const Case& c : cases) {
        openOptions().filetype = c.stored;
        CDialogOpen dialog;
        EXPECT_EQ(dialog.OpenType(), c.type) << c.stored;
        const auto* types = dialog.Chooser()->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->currentText(), FindOpenType(c.type)->filter);
        EXPECT_EQ(types->currentIndex(), FilterIndexOfType(c.type));
    }
}

TEST_F(OpenDialogTest, GreyPreviewOfAWideFileWithNaN)
{
    // 5000 x 300 r4 values x + y, NaN at (7, 2): the preview is the first 4096 columns.
    const std::string path = floats("wide.bin", 5000 * 300, [](int i) {
        return i == 2 * 5000 + 7 ? std::numeric_limits<float>::quiet_NaN() : float(i % 5000 + i / 5000);
    });
    setSizes("5000", "300");
    openOptions().preview = 1;
    CDialogOpen dialog;
    dialog.resize(900, 700);
    dialog.show();
    dialog.SelectFile(QString::fromStdString(path));
    const QImage& image = dialog.Preview()->Image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(image.width(), 4096);
    EXPECT_EQ(image.height(), 300);
    EXPECT_EQ(image.colorTable(), PreviewFrame::GreyTable());
    EXPECT_EQ(image.pixelIndex(7, 2), 255);
    // The finite range 0 .. 4394 spreads over the palette: the top row starts dark, the
    // bottom right is bright.
    EXPECT_EQ(image.pixelIndex(0, 0), 0);
    EXPECT_EQ(image.pixelIndex(4095, 299), 255);
    EXPECT_LT(image.pixelIndex(1000, 0), image.pixelIndex(1000, 299));
    EXPECT_EQ(dialog.InfoText(), "r4 (5000,300,1,1)");
    EXPECT_TRUE(dialog.StatusText().startsWith("file size:6000000  data size:6000000\n"))
        << dialog.StatusText().toStdString();

    // The frame draws the plane stretched inside its border: bright at the bottom right.
    const QImage shot = dialog.Preview()->grab().toImage();
    const QColor bottomRight = shot.pixelColor(shot.width() - 4, shot.height() - 4);
    const QColor topLeft = shot.pixelColor(3, 3);
    EXPECT_GT(bottomRight.red(), 200);
    EXPECT_LT(topLeft.red(), 40);
    EXPECT_EQ(bottomRight.red(), bottomRight.blue());
}

TEST_F(OpenDialogTest, ComplexPreviewByMagnitude)
{
    // complex r4 3 x 2: magnitudes 5, 0, 10 / 10, 5, 0.
    const float pairs[12] = { 3, 4, 0, 0, 6, 8, -8, 6, 0, -5, 0, 0 };
    writeFileBytes(file("complex.bin"), pairs, sizeof pairs);
    openOptions().datatype = 18;
    openOptions().preview = 1;
    setSizes("3", "2");
    CDialogOpen dialog;
    dialog.show();
    dialog.SelectFile(QString::fromStdString(file("complex.bin")));
    const QImage& image = dialog.Preview()->Image();
    ASSERT_EQ(image.width(), 3);
    const int expected[2][3] = { { 128, 0, 255 }, { 255, 128, 0 } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixelIndex(x, y), expected[y][x]) << x << "," << y;
}

TEST_F(OpenDialogTest, UnusableSizesShowNoValidFile)
{
    floats("small.bin", 16, [](int i) { return float(i); });
    openOptions().preview = 1;
    setSizes("abc", "4");
    CDialogOpen dialog;
    dialog.show();
    dialog.SelectFile(QString::fromStdString(file("small.bin")));
    EXPECT_TRUE(dialog.Preview()->IsCleared());
    EXPECT_EQ(dialog.Preview()->Text(), "no valid file");
    EXPECT_EQ(dialog.StatusText(), "resolutions don't make sense");
    EXPECT_EQ(dialog.InfoText(), "r4 (0,4,1,1)");
    // Typing a size refreshes the preview.
    auto* x = dialog.findChild<QLineEdit*>("resolution_x");
    ASSERT_NE(x, nullptr);
    x->setText("4");
    EXPECT_FALSE(dialog.Preview()->IsCleared());
    EXPECT_EQ(dialog.InfoText(), "r4 (4,4,1,1)");
}

TEST_F(OpenDialogTest, PinDecidesWhetherTheDialogClosesAfterALoad)
{
    const std::string path = floats("one.bin", 12, [](int i) { return float(i) * 0.5f; });
    setSizes("4", "3");
    loadOptions().display[0] = 0;
    loadOptions().display[2] = 1;
    openOptions().preview = 1;
    answerLoad("load_one");
    {
        CDialogOpen dialog;
        dialog.show();
        auto* pin = dialog.findChild<QToolButton*>("pin");
        QTest::mouseClick(pin, Qt::LeftButton);
        EXPECT_EQ(openOptions().stay, 1);
        EXPECT_TRUE(pin->property("pushed").toBool());
        dialog.SelectFile(QString::fromStdString(path));
        EXPECT_FALSE(dialog.Preview()->IsCleared());
        dialog.OnFileNameOK({ QString::fromStdString(path) });
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.StatusText(), "read success");
        EXPECT_TRUE(dialog.Preview()->IsCleared());
        // The same file named again after the load shows again.
        dialog.SelectFile(QString::fromStdString(path));
        EXPECT_FALSE(dialog.Preview()->IsCleared());
        QTest::mouseClick(pin, Qt::LeftButton);
        EXPECT_EQ(openOptions().stay, 0);
        EXPECT_FALSE(pin->property("pushed").toBool());
        dialog.OnFileNameOK({ QString::fromStdString(path) });
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(space.GetCount(), 2);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].kind, 2);
    COstData* a = space.FindData("one.bin");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetRes(0), 4u);
    EXPECT_EQ(static_cast<const float*>(a->GetBuffer())[11], 5.5f);
}

TEST_F(OpenDialogTest, TheChoosersOpenButtonLoadsTheSelectedFile)
{
    const std::string path = floats("chosen.bin", 6, [](int i) { return float(i) - 2.5f; });
    setSizes("3", "2");
    answerLoad("load_one");
    CDialogOpen dialog;
    dialog.show();
    dialog.SelectFile(QString::fromStdString(path));
    dialog.Chooser()->accept();
    COstData* a = space.FindData("chosen.bin");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<const float*>(a->GetBuffer())[5], 2.5f);
    EXPECT_EQ(dialog.StatusText(), "read success");
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(OpenDialogTest, QuitShowsReadExitAndAFailedLoadStaysOpen)
{
    const std::string path = floats("one.bin", 12, [](int i) { return float(i); });
    setSizes("4", "3");
    answerLoad("quit");
    CDialogOpen dialog;
    dialog.show();
    dialog.OnFileNameOK({ QString::fromStdString(path) });
    EXPECT_EQ(dialog.StatusText(), "read exit");
    EXPECT_FALSE(dialog.isVisible()); // the pin is loose

    setSizes("4", "4"); // longer than the file
    answerLoad("load_one");
    CDialogOpen again;
    again.show();
    again.OnFileNameOK({ QString::fromStdString(path) });
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.StatusText(), "read failed");
    EXPECT_EQ(space.GetCount(), 0);

    // Closing the load dialog without loading counts as success.
    onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    CDialogOpen third;
    third.show();
    openOptions().stay = 1;
    third.OnFileNameOK({ QString::fromStdString(path) });
    EXPECT_EQ(third.StatusText(), "read success");
}

TEST_F(OpenDialogTest, ThreeFilesInStackMakeOneArrayAndOneView)
{
    QStringList paths;
    for (int k = 0; k < 3; ++k)
        paths << QString::fromStdString(floats("s" + std::to_string(k) + ".bin", 64 * 64,
            [k](int i) { return float(k * 10000 + i); }));
    setSizes("64", "64");
    loadOptions().display[0] = 0;
    loadOptions().display[1] = 1;
    answerLoad("load_in_stack");
    CDialogOpen dialog;
    dialog.show();
    dialog.OnFileNameOK(paths);
    EXPECT_EQ(dialogs, std::vector<std::string>({ "CDialogLoad" }));
    ASSERT_EQ(space.GetCount(), 1);
    COstData* a = space.GetData(0);
    EXPECT_EQ(a->GetRes(0), 64u);
    EXPECT_EQ(a->GetRes(1), 64u);
    EXPECT_EQ(a->GetRes(2), 3u);
    const float* v = static_cast<const float*>(a->GetBuffer());
    EXPECT_EQ(v[2 * 4096 + 65], 20065.0f);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].kind, 1);
    EXPECT_EQ(views[0].data, a);
    EXPECT_EQ(dialog.StatusText(), "read success");
}

TEST_F(OpenDialogTest, AStackWithAShortFileSaysWhichFileFailedAndMakesNoArray)
{
    QStringList paths;
    for (int k = 0; k < 3; ++k)
        paths << QString::fromStdString(floats("s" + std::to_string(k) + ".bin",
            k == 1 ? 64 * 63 : 64 * 64, [](int i) { return float(i); }));
    setSizes("64", "64");
    loadOptions().display[0] = 0;
    loadOptions().display[2] = 1;
    answerLoad("load_in_stack");
    CDialogOpen dialog;
    dialog.show();
    dialog.OnFileNameOK(paths);
    EXPECT_EQ(dialog.StatusText(), "read failed: s1.bin");
    EXPECT_TRUE(dialog.isVisible()); // a failed load keeps the dialog open
    ASSERT_FALSE(host->status.empty());
    EXPECT_EQ(host->status.back(), "read failed: s1.bin");
    EXPECT_TRUE(host->historyContains("read failed: s1.bin\r\n"));
    EXPECT_EQ(space.GetCount(), 0);
    EXPECT_TRUE(views.empty());
}

// Thirty files named in the chooser's name box, a keystroke at a time, and the file list
// sorted anew (by a click on its name column, descending) half-way: the list then orders its
// selection as it shows it, the last name at the top. The first name typed stays the current
// file whatever the list's order: its header step runs once, when the box first names it
// (n00.bin is rewritten on disk after that, and a step run again would show its new size),
// and no other file is read on the way. Open loads the files in the order typed.
TEST_F(OpenDialogTest, TheFirstNameTypedIsTheCurrentFileAndTheLoadKeepsTheTypedOrder)
{
    constexpr int kFiles = 30;
    // nK.bin: a 3 x 2 plane of 100 K + i, then K spare values, so that its size names it.
    auto name = [](int k) {
        char text[16];
        std::snprintf(text, sizeof text, "n%02d.bin", k);
        return std::string(text);
    };
    std::string all;
    for (int k = 0; k < kFiles; ++k) {
        floats(name(k), 6 + k, [k](int i) { return float(100 * k + i); });
        all += (k ? "|" : "") + name(k);
    }
    setSizes("3", "2");
    loadOptions().display[0] = 0;
    answerLoad("load_in_stack");
    CDialogOpen dialog;
    dialog.resize(900, 700);
    dialog.show();
    dialog.activateWindow();
    QFileDialog* chooser = dialog.Chooser();
    showFolder(*chooser);
    ASSERT_TRUE(waitForNames(*chooser, all)) << listedNames(*chooser);

    // The detail view, whose name column's heading sorts the list; the chooser is put back
    // to the view it showed, sorted ascending, at the end (it keeps its view in the settings).
    auto* details = chooser->findChild<QAbstractButton*>("detailModeButton");
    auto* listMode = chooser->findChild<QAbstractButton*>("listModeButton");
    auto* tree = chooser->findChild<QTreeView*>("treeView");
    ASSERT_TRUE(details && listMode && tree);
    const bool showedDetails = tree->isVisible();
    QTest::mouseClick(details, Qt::LeftButton);
    QHeaderView* heading = tree->header();
    ASSERT_EQ(heading->sortIndicatorOrder(), Qt::AscendingOrder);
    auto sortBy = [&](Qt::SortOrder order) {
        const QPoint nameColumn(heading->sectionViewportPosition(0) + 10, heading->height() / 2);
        for (int click = 0; click < 2 && heading->sortIndicatorOrder() != order; ++click)
            QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, nameColumn);
        const std::string top = name(order == Qt::DescendingOrder ? kFiles - 1 : 0);
        return QTest::qWaitFor([&] {
            return tree->model()->index(0, 0, tree->rootIndex()).data().toString().toStdString() == top;
        }, 5000);
    };
    struct Restore {
        std::function<void()> run;
        ~Restore() { run(); }
    } restore { [&] {
        sortBy(Qt::AscendingOrder);
        if (!showedDetails)
            QTest::mouseClick(listMode, Qt::LeftButton);
    } };

    QLineEdit* box = focusNameBox(*chooser);
    ASSERT_NE(box, nullptr);
    // The size the status line shows ("file size:N ...").
    auto shownSize = [&] {
        std::smatch m;
        const std::string status = dialog.StatusText().toStdString();
        return std::regex_search(status, m, std::regex("^file size:(\\d+)")) ? std::stoi(m[1]) : -1;
    };
    const int firstSize = 6 * 4;
    bool rewritten = false;
    std::vector<int> sizesShown;
    for (int k = 0; k < kFiles; ++k) {
        if (k == kFiles / 2) {
            ASSERT_TRUE(sortBy(Qt::DescendingOrder));
            focusNameBox(*chooser);
        }
        const std::string quoted = (k ? " \"" : "\"") + name(k) + "\"";
        for (char c : quoted) {
            QTest::keyClicks(box, QString(c));
            const int size = shownSize();
            if (size >= 0 && (sizesShown.empty() || sizesShown.back() != size))
                sizesShown.push_back(size);
            if (size == firstSize && !rewritten) {
                floats(name(0), 6 + 100, [](int i) { return float(i); });
                rewritten = true;
            }
        }
    }
    EXPECT_EQ(sizesShown, std::vector<int> { firstSize });
    EXPECT_EQ(dialog.InfoText(), "r4 (3,2,1,1)");

    floats(name(0), 6, [](int i) { return float(i); });
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(dialog.StatusText(), "read success");
    ASSERT_EQ(space.GetCount(), 1);
    const COstData* stack = space.GetData(0);
    ASSERT_EQ(stack->GetRes(2), std::uint64_t(kFiles));
    const float* v = static_cast<const float*>(stack->GetBuffer());
    std::ostringstream planes, typed;
    for (int k = 0; k < kFiles; ++k) {
        planes << v[6 * k + 5] << " ";
        typed << 100 * k + 5 << " ";
    }
    EXPECT_EQ(planes.str(), typed.str());
}

// "other" with the name box emptied: each way of loading reads nothing and says why, in the
// load dialog and then in the open dialog, which stays open for another try.
TEST_F(OpenDialogTest, AnEmptyOtherNameLoadsNothingAndSaysSo)
{
    const QStringList paths
        = { QString::fromStdString(floats("a.bin", 4, [](int i) { return float(i); })),
              QString::fromStdString(floats("b.bin", 4, [](int i) { return float(i); })) };
    setSizes("2", "2");
    for (const char* button : { "load_one", "load_all", "load_in_stack" }) {
        SCOPED_TRACE(button);
        std::string loadStatus;
        onDialog = [&](QDialog& d) {
            auto* load = dynamic_cast<CDialogLoad*>(&d);
            EXPECT_NE(load, nullptr);
            if (!load)
                return int(QDialog::Rejected);
            QTest::mouseClick(load->findChild<QRadioButton*>("name_other"), Qt::LeftButton);
            auto* name = load->findChild<QLineEdit*>("data_name");
            name->selectAll();
            QTest::keyClick(name, Qt::Key_Delete);
            EXPECT_EQ(load->NameText(), "");
            QTest::mouseClick(load->Button(button), Qt::LeftButton);
            loadStatus = load->StatusText().toStdString();
            return int(QDialog::Rejected);
        };
        CDialogOpen dialog;
        dialog.show();
        dialog.OnFileNameOK(paths);
        EXPECT_EQ(loadStatus, "no data name given");
        EXPECT_EQ(dialog.StatusText(), "no data name given");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(space.GetCount(), 0);
    }
}

TEST_F(OpenDialogTest, LoadDialogNamesAndButtons)
{
    std::vector<OpenFileInfo> records(2);
    records[0].path = "/d/first.bin";
    records[0].name = "first.bin";
    records[1].path = "/d/second.bin";
    records[1].name = "second.bin";
    loadOptions().nameIsFile = 2;
    CDialogLoad text(nullptr, 4, records.data(), 2);
    EXPECT_FALSE(text.Button("load_in_stack")->isEnabled());
    EXPECT_EQ(text.NameText(), "first.bin"); // exam/s/i falls back for these files
    EXPECT_EQ(loadOptions().nameIsFile, 1);
    QTest::mouseClick(text.findChild<QRadioButton*>("name_format"), Qt::LeftButton);
    EXPECT_EQ(text.NameText(), "d00");
    text.findChild<QLineEdit*>("count")->setText("7");
    EXPECT_EQ(text.NameText(), "d07");
    // The count as an unsigned number at its edges: beyond the range it stays at the largest
    // count, a minus sign or no digit is 0, trailing text is ignored.
    for (const auto& [typed, name] : { std::pair { "99999999999", "d4294967295" },
             std::pair { "4294967296", "d4294967295" }, std::pair { "-3", "d00" },
             std::pair { "12abc", "d12" }, std::pair { "x", "d00" } }) {
        text.findChild<QLineEdit*>("count")->setText(typed);
        EXPECT_EQ(text.NameText(), QString(name)) << typed;
    }
    text.findChild<QLineEdit*>("format")->setText("%s");
    EXPECT_EQ(text.NameText(), "%s");
    QTest::mouseClick(text.findChild<QRadioButton*>("name_other"), Qt::LeftButton);
    EXPECT_TRUE(text.findChild<QLineEdit*>("data_name")->isEnabled());
    text.findChild<QLineEdit*>("data_name")->setText("mine");
    EXPECT_EQ(text.Session().data_name, "mine");
    QTest::mouseClick(text.Button("skip"), Qt::LeftButton);
    EXPECT_EQ(text.Session().Current(), 1);
    CDialogLoad binary(nullptr, 3, records.data(), 2);
    EXPECT_TRUE(binary.Button("load_in_stack")->isEnabled());
}

} // namespace
} // namespace qv::test
