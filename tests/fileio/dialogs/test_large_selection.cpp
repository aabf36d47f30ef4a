// A DICOM series of 5,000 files through File > Open as the user loads it: the chooser shows the
// folder, the user clicks a name, selects the files (Ctrl+A, or a click and a shift-click on
// another name) and presses Open, and "load in stack" makes one array of every selected file,
// in the order of the images' numbers. The series is written by pydicom: small 7 x 5 images,
// the file names in another order than the image numbers, each plane's values telling its
// image.

#include "core/data_space.h"
#include "fileio/dialogs/load_dialog.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/formats/dicom_reader.h"
#include "resources/command_ids.h"
#include "shell/main_frame.h"
#include "tests/fileio/dialogs/shell_scope.h"
#include "tests/support/chooser_input.h"
#include "tests/support/peer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qv::test {
namespace {

constexpr int kFiles = 5000;
constexpr int kColumns = 7, kRows = 5;

// File k of the series is named "IM_%05d.dcm" with k; its image number is image[k] (1 to
// kFiles, a fixed shuffle); value j of its image is the image number * 3 + j.
struct Series {
    std::vector<int> image;
    std::string error;
};

std::string fileName(int k)
{
    char text[32];
    std::snprintf(text, sizeof text, "IM_%05d.dcm", k);
    return text;
}

Series makeSeries(const std::filesystem::path& folder)
{
    Series s;
    std::filesystem::create_directories(folder);
    s.image.resize(kFiles);
    for (int k = 0; k < kFiles; ++k)
        s.image[std::size_t(k)] = k + 1;
    std::mt19937 random(5000);
    std::shuffle(s.image.begin(), s.image.end(), random);
    std::ostringstream numbers;
    for (int n : s.image)
        numbers << n << " ";
    const PeerResult made = runPython(
        "import sys, numpy as np, pydicom\n"
        "from pydicom.dataset import Dataset, FileMetaDataset\n"
        "from pydicom.uid import ExplicitVRLittleEndian, generate_uid\n"
        "folder, images = sys.argv[1], [int(v) for v in sys.argv[2].split()]\n"
        "for k, number in enumerate(images):\n"
        "    ds = Dataset()\n"
        "    ds.file_meta = FileMetaDataset()\n"
        "    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "    ds.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.4'\n"
        "    ds.SOPClassUID = ds.file_meta.MediaStorageSOPClassUID\n"
        "    ds.SOPInstanceUID = generate_uid(entropy_srcs=[str(number)])\n"
        "    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID\n"
        "    ds.is_little_endian, ds.is_implicit_VR = True, False\n"
        "    ds.Modality = 'MR'\n"
        "    ds.SeriesDescription = 'large series'\n"
        "    ds.StudyID = '4'\n"
        "    ds.SeriesNumber = 2\n"
        "    ds.InstanceNumber = number\n"
        "    ds.Rows, ds.Columns = 5, 7\n"
        "    ds.SamplesPerPixel = 1\n"
        "    ds.PhotometricInterpretation = 'MONOCHROME2'\n"
        "    ds.BitsAllocated, ds.BitsStored, ds.HighBit = 16, 16, 15\n"
        "    ds.PixelRepresentation = 1\n"
        "    ds.PixelData = (number * 3 + np.arange(35, dtype='<i2')).tobytes()\n"
        "    ds.save_as('%s/IM_%05d.dcm' % (folder, k), write_like_original=False)\n",
        { folder.string(), numbers.str() });
    if (made.exitCode != 0)
        s.error = made.err;
    return s;
}

class LargeSelection : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempDir;
        series_ = new Series(makeSeries(folder_->path() / "series"));
    }
    static void TearDownTestSuite()
    {
        delete series_;
        delete folder_;
    }
    void SetUp() override { ASSERT_TRUE(series_->error.empty()) << series_->error; }

    // File > Open; in the open dialog the user picks "dicom file", goes to the series' folder,
    // selects files by select(list view) and presses Open; in the load dialog "load in stack".
    // The open dialog's status after the load and the names the chooser's box held.
    struct Outcome {
        std::string status;
        bool loadDialog = false;
    };
    Outcome fileOpen(const std::function<bool(QFileDialog&, QListView&)>& select)
    {
        Outcome out;
        ModalHooks hooks;
        hooks.dialog = [&](QDialog& d) {
            if (auto* load = dynamic_cast<CDialogLoad*>(&d)) {
                out.loadDialog = true;
                QTest::mouseClick(load->Button("load_in_stack"), Qt::LeftButton);
                return int(QDialog::Rejected);
            }
            auto* open = dynamic_cast<CDialogOpen*>(&d);
            if (!open)
                return int(QDialog::Rejected);
            open->resize(900, 700);
            open->show();
            open->activateWindow();
            QFileDialog& chooser = *open->Chooser();
            auto* types = chooser.findChild<QComboBox*>("fileTypeCombo");
            EXPECT_NE(types, nullptr);
            if (!types)
                return int(QDialog::Rejected);
            QTest::keyClick(types, Qt::Key_Home); // "dicom file (*.dcm)"
            chooser.setDirectory(QString::fromStdString((folder_->path() / "series").string()));
            auto* list = chooser.findChild<QListView*>("listView");
            // The list fills, then sorts itself by name, in the background.
            const bool listed = list && QTest::qWaitFor([&] {
                const QAbstractItemModel* m = list->model();
                if (m->rowCount(list->rootIndex()) != kFiles)
                    return false;
                for (int r = 0; r < kFiles; ++r)
                    if (m->index(r, 0, list->rootIndex()).data().toString().toStdString() != fileName(r))
                        return false;
                return true;
            }, 20000);
            EXPECT_TRUE(listed) << "the chooser does not list the series";
            if (!listed || !select(chooser, *list))
                return int(QDialog::Rejected);
            auto* buttons = chooser.findChild<QDialogButtonBox*>("buttonBox");
            QPushButton* button = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            EXPECT_TRUE(button && button->isEnabled());
            if (button && button->isEnabled())
                QTest::mouseClick(button, Qt::LeftButton);
            out.status = open->StatusText().toStdString();
            return int(QDialog::Rejected);
        };
        ShellScope scope(folder_->path() / "data", std::move(hooks));
        CMainFrame* frame = scope.Start();
        EXPECT_NE(frame, nullptr);
        if (!frame)
            return out;
        loadOptions().display[0] = 1; // no view for the stack
        CDataSpace& fresh = globalDataSpace();
        while (fresh.GetCount() > 0)
            fresh.DelData(0);
        EXPECT_TRUE(frame->RunCommand(CmdFileOpen));
        stack_.clear();
        CDataSpace& space = globalDataSpace();
        for (int i = 0; i < space.GetCount(); ++i) {
            const COstData* a = space.GetData(i);
            if (!a || a->GetRes(0) != std::uint64_t(kColumns) || a->GetRes(1) != std::uint64_t(kRows))
                continue;
            ++arrays_;
            const auto* v = static_cast<const std::int16_t*>(a->GetBuffer());
            for (std::uint64_t z = 0; z < a->GetRes(2); ++z)
                stack_.push_back(v[z * kColumns * kRows]);
            planesHold_ = true;
            for (std::uint64_t z = 0; z < a->GetRes(2); ++z)
                for (int j = 0; j < kColumns * kRows; ++j)
                    planesHold_ = planesHold_ && v[z * kColumns * kRows + std::uint64_t(j)] == v[z * kColumns * kRows] + j;
        }
        return out;
    }

    // The stack the files k make: their images in ascending number, each plane's first value.
    static std::vector<int> expectedStack(const std::vector<int>& files)
    {
        std::vector<int> numbers;
        for (int k : files)
            numbers.push_back(series_->image[std::size_t(k)]);
        std::sort(numbers.begin(), numbers.end());
        for (int& n : numbers)
            n *= 3;
        return numbers;
    }

    std::vector<int> stack_; // the first value of each plane of the loaded stack
    int arrays_ = 0;
    bool planesHold_ = false; // every plane holds its image's values
    static TempDir* folder_;
    static Series* series_;
};

TempDir* LargeSelection::folder_ = nullptr;
Series* LargeSelection::series_ = nullptr;

// Every file of the folder: a click on a name, then Ctrl+A in the list.
TEST_F(LargeSelection, AllFilesOfASeriesSelectedLoadInStack)
{
    const Outcome out = fileOpen([](QFileDialog& chooser, QListView& list) {
        if (!clickName(chooser, QString::fromStdString(fileName(0))))
            return false;
        QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
        return list.selectionModel()->selectedRows().size() == kFiles;
    });
    EXPECT_TRUE(out.loadDialog);
    EXPECT_EQ(out.status, "read success");
    EXPECT_EQ(arrays_, 1);
    EXPECT_EQ(stack_.size(), std::size_t(kFiles));
    std::vector<int> all(kFiles);
    for (int k = 0; k < kFiles; ++k)
        all[std::size_t(k)] = k;
    EXPECT_TRUE(stack_ == expectedStack(all));
    EXPECT_TRUE(planesHold_);
}

// A run of files: a click on one name and a shift-click on another. The runs of the issue's
// studies (2,400 and 4,800 files) and runs drawn at random (fixed seed) across the size where
// the names no longer fitted the name box.
TEST_F(LargeSelection, ARunOfFilesSelectedLoadsInStack)
{
    const unsigned seed = 116;
    std::mt19937 random(seed);
    std::vector<std::pair<int, int>> runs = { { 0, 2399 }, { 200, 4999 } };
    for (int i = 0; i < 2; ++i) {
        const int length = std::uniform_int_distribution<int>(1500, kFiles)(random);
        const int first = std::uniform_int_distribution<int>(0, kFiles - length)(random);
        runs.push_back({ first, first + length - 1 });
    }
    for (const auto& [first, last] : runs) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ": files " + std::to_string(first) + " to "
            + std::to_string(last));
        arrays_ = 0;
        // The files the list shows from the one clicked to the one shift-clicked, as it orders
        // them.
        std::vector<int> selected;
        const Outcome out = fileOpen([&, first = first, last = last](QFileDialog& chooser, QListView& list) {
            if (!clickName(chooser, QString::fromStdString(fileName(first))))
                return false;
            QModelIndex end;
            for (int r = 0; r < list.model()->rowCount(list.rootIndex()) && !end.isValid(); ++r) {
                const QModelIndex item = list.model()->index(r, 0, list.rootIndex());
                if (item.data().toString().toStdString() == fileName(last))
                    end = item;
            }
            if (!end.isValid())
                return false;
            list.scrollTo(end);
            if (!QTest::qWaitFor([&] { return list.viewport()->rect().contains(list.visualRect(end)); }, 5000))
                return false;
            QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, list.visualRect(end).center());
            for (const QModelIndex& row : list.selectionModel()->selectedRows())
                selected.push_back(std::stoi(row.data().toString().mid(3, 5).toStdString()));
            return !selected.empty();
        });
        EXPECT_EQ(selected.size(), std::size_t(last - first + 1));
        EXPECT_TRUE(out.loadDialog);
        EXPECT_EQ(out.status, "read success");
        EXPECT_EQ(arrays_, 1);
        EXPECT_EQ(stack_.size(), selected.size());
        EXPECT_TRUE(stack_ == expectedStack(selected));
        EXPECT_TRUE(planesHold_);
    }
}

} // namespace
} // namespace qv::test
