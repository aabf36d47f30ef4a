// The copy dialog offscreen: the first copy of a 2-D view puts its picture on the clipboard;
// the choice is remembered per view kind and restored; a rectangle ROI of a 2-D view gives a
// binary copy of its box; a 1-D view's text lands on the clipboard byte for byte; an x-y view
// copies pictures only.

#include "core/mdi_view.h"
#include "fileio/dialogs/copy_dialog.h"
#include "tests/fileio/dialogs/dialog_fixture.h"
#include "tests/fileio/dialogs/fake_picture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QRadioButton>

namespace qv::test {
namespace {

// Runs the copy dialog on views built by hand and checks what lands on the clipboard or in the
// data space, along with the options it stores. A test fills a view with arrays whose values
// encode their coordinates, opens a dialog on it, sets its controls and calls accept(); a second
// dialog on the same view can then show what was remembered. Options, clipboard and mouse mode
// outlive a dialog, so the fixture clears the first two before a test and puts back the options
// and the 2-D mouse mode after it.
class CopyDialog : public DialogTest {
protected:
    CopyDialog()
    {
        saved_ = copyOptions();
        copyOptions() = CCopy {};
        QGuiApplication::clipboard()->clear();
    }
    ~CopyDialog() override
    {
        copyOptions() = saved_;
        CMdiView::SetMouseMode(CMdiView::kKind2d, 0);
    }
    // An r4 array whose element (x, y, z) is x - 100 y + 10000 z.
    COstData* array(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        COstData* a = space.NewData(kTypeR4, nx, ny, nz, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        // The values are whole numbers small enough for a float to hold exactly, so the tests can
        // compare them with EXPECT_EQ.
        for (std::uint64_t z = 0; z < nz; ++z)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t x = 0; x < nx; ++x)
                    p[(z * ny + y) * nx + x] = static_cast<float>(x) - 100.0f * static_cast<float>(y)
                        + 10000.0f * static_cast<float>(z);
        return a;
    }
    static std::string clipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

    FakePictureScope pictures;

private:
    CCopy saved_;
};

TEST_F(CopyDialog, FirstCopyOfA2dViewIsItsPicture)
{
    CMdiView view(CMdiView::kKind2d);
    view.m_data[0] = array("img", 8, 6, 3);
    view.m_position[0] = 2;
    CDialogCopy dialog(&view);
    EXPECT_TRUE(dialog.FormButton(2)->isChecked());
    EXPECT_EQ(dialog.FormatCombo()->currentText(), "24 bit bitmap");
    EXPECT_TRUE(dialog.FormatCombo()->isEnabled());
    EXPECT_FALSE(dialog.AllZCheck()->isEnabled());
    dialog.accept();
    // QImage equality depends on the pixel format, and the clipboard may hand back another one, so
    // the image is converted first.
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(copied, FakePicture::Expected(2, 0, 0));
    // The stored format counts from 1: combo index 0 is kept as 1, which leaves 0 for a kind that
    // was not chosen.
    EXPECT_EQ(copyOptions().bitmap2d, 1);
    EXPECT_EQ(host->status.back(), "copy successful");
}

TEST_F(CopyDialog, RectangleRoiBinaryCopyAndTheRestoredChoice)
{
    CMdiView view(CMdiView::kKind2d);
    COstData* a = array("img", 40, 42, 3);
    view.m_data[0] = a;
    view.m_position[0] = 1;
    // A 10 x 5 rectangle at (20, 30).
    COstData* rect = space.NewData(kTypeComplexI4, 2, 1, 1, 1, 1, 1, "roi_rect");
    // The high corner (29, 34) comes before the low corner (20, 30), both inclusive: 29 - 20 + 1 =
    // 10 columns and 34 - 30 + 1 = 5 rows.
    const std::int32_t corners[4] = { 29, 34, 20, 30 };
    std::memcpy(rect->GetBuffer(), corners, sizeof corners);
    // The dialog is given only the view, so the rectangle has to reach it through the data space
    // and this mode, which is set for the view kind.
    CMdiView::SetMouseMode(CMdiView::kKind2d, 4);
    {
        CDialogCopy dialog(&view);
        dialog.FormButton(0)->click();
        EXPECT_TRUE(dialog.AllZCheck()->isEnabled());
        EXPECT_FALSE(dialog.TransposedCheck()->isEnabled());
        EXPECT_FALSE(dialog.FormatCombo()->isEnabled());
        dialog.accept();
    }
    COstData* copy = space.FindData("binary_copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), kTypeR4);
    EXPECT_EQ(copy->GetRes(0), 10u);
    EXPECT_EQ(copy->GetRes(1), 5u);
    EXPECT_EQ(copy->GetRes(2), 1u);
    const auto* v = static_cast<const float*>(copy->GetBuffer());
    EXPECT_EQ(v[0], 20.0f - 3000.0f + 10000.0f);
    // The last element of the box, row 4 and column 9, is (29, 34) in plane 1: 29 - 3400 + 10000 =
    // 6629.
    EXPECT_EQ(v[4 * 10 + 9], 29.0f - 3400.0f + 10000.0f);
    EXPECT_EQ(copyOptions().binary2d, 1);
    EXPECT_EQ(copyOptions().bitmap2d, 0);
    EXPECT_EQ(host->status.back(), "binary copy complete");
    // complex and all z: 13, restored by the next dialog; every plane of z copied.
    view.m_scrollAxis = CMdiView::kScrollZ;
    {
        CDialogCopy dialog(&view);
        EXPECT_TRUE(dialog.FormButton(0)->isChecked());
        dialog.ComplexCheck()->setChecked(true);
        dialog.AllZCheck()->setChecked(true);
        dialog.accept();
    }
    // 13 is 1 for the chosen button plus 12 for the two boxes checked together.
    EXPECT_EQ(copyOptions().binary2d, 13);
    // The pointer from the first lookup still serves, so the second copy must refill the same data
    // set; its buffer is fetched again because the size has grown.
    EXPECT_EQ(copy->GetRes(2), 3u);
    // A plane of the copy has 10 * 5 = 50 elements, so index 100 starts plane 2.
    EXPECT_EQ(static_cast<const float*>(copy->GetBuffer())[2 * 50], 20.0f - 3000.0f + 20000.0f);
    CDialogCopy again(&view);
    EXPECT_TRUE(again.FormButton(0)->isChecked());
    EXPECT_TRUE(again.ComplexCheck()->isChecked());
    EXPECT_TRUE(again.AllZCheck()->isChecked());
    EXPECT_FALSE(again.To1dCheck()->isChecked());
}

TEST_F(CopyDialog, TextOfA1dViewTransposedOnTheClipboard)
{
    CMdiView view(CMdiView::kKind1d);
    view.m_data[0] = array("line", 3, 2, 1);
    {
        CDialogCopy dialog(&view);
        EXPECT_TRUE(dialog.FormButton(2)->isChecked());
        EXPECT_EQ(dialog.FormatCombo()->count(), 5);
        dialog.FormButton(1)->click();
        EXPECT_TRUE(dialog.TransposedCheck()->isEnabled());
        EXPECT_FALSE(dialog.ComplexCheck()->isEnabled());
        dialog.TransposedCheck()->setChecked(true);
        dialog.accept();
    }
    // Transposed, each line holds one x and each column one y: x = 1 gives 1 and 1 - 100 = -99.
    EXPECT_EQ(clipboardText(), "0.000000\t-100.000000\r\n1.000000\t-99.000000\r\n2.000000\t-98.000000\r\n");
    // 1 for the chosen button plus 16 for the transposed box.
    EXPECT_EQ(copyOptions().text1d, 17);
    EXPECT_EQ(copyOptions().binary1d, 0);
    EXPECT_EQ(copyOptions().bitmap1d, 0);
    CDialogCopy again(&view);
    EXPECT_TRUE(again.FormButton(1)->isChecked());
    EXPECT_TRUE(again.TransposedCheck()->isChecked());
    EXPECT_TRUE(again.TransposedCheck()->isEnabled());
    again.TransposedCheck()->setChecked(false);
    again.accept();
    EXPECT_EQ(clipboardText(), "0.000000\t1.000000\t2.000000\r\n-100.000000\t-99.000000\t-98.000000\r\n");
}

TEST_F(CopyDialog, XyViewCopiesItsPictureInTheChosenFormat)
{
    CMdiView view(CMdiView::kKindXy);
    view.m_data[0] = array("x", 4, 1, 1);
    view.m_data[1] = array("y", 4, 1, 1);
    // A stored 3 must come back as combo index 2, and index 3 chosen below must be stored as 4.
    copyOptions().bitmapXy = 3;
    CDialogCopy dialog(&view);
    EXPECT_TRUE(dialog.FormButton(2)->isChecked());
    EXPECT_EQ(dialog.FormatCombo()->currentIndex(), 2);
    for (QCheckBox* c : { dialog.ComplexCheck(), dialog.AllZCheck(), dialog.To1dCheck(), dialog.TransposedCheck() })
        EXPECT_FALSE(c->isEnabled());
    dialog.FormatCombo()->setCurrentIndex(3);
    dialog.accept();
    EXPECT_EQ(copyOptions().bitmapXy, 4);
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888),
        FakePicture::Expected(0, 0, 3));
}

} // namespace
} // namespace qv::test
