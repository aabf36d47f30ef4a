// The copy and save dialogs with a real 2-D view and the views' snapshot: the clipboard holds
// the snapshot's pixels, and a movie's frames are the snapshots of the planes.

#include "fileio/dialogs/codec_dialog.h"
#include "fileio/dialogs/copy_dialog.h"
#include "fileio/dialogs/fileio_install.h"
#include "fileio/dialogs/save_dialog.h"
#include "fileio/dialogs/view_picture.h"
#include "fileio/formats/save_avi.h"
#include "shell/modal.h"
#include "tests/support/peer.h"
#include "tests/views/views_fixture.h"
#include "views/base/view_snapshot.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>

namespace qv::test {
namespace {

// Checks that the copy dialog and the movie save give the same pixels as a snapshot of a real 2-D
// view. The test takes a snapshot of each z plane as reference, copies one plane to the clipboard,
// saves all planes as a movie and has ffmpeg decode it for a byte comparison. Options, hooks and
// the picture maker are global, so SetUp and TearDown save and reset them around the test.
class RealViewPictures : public ViewsWidgetTest {
protected:
    void SetUp() override
    {
        ViewsWidgetTest::SetUp();
        savedCopy_ = copyOptions();
        savedSave_ = saveOptions();
        copyOptions() = CCopy {};
        saveOptions() = CSaveAs {};
        InstallViewPictures();
    }
    void TearDown() override
    {
        setModalHooks({});
        viewPictureMaker() = nullptr;
        copyOptions() = savedCopy_;
        saveOptions() = savedSave_;
        ViewsWidgetTest::TearDown();
    }
    // The snapshot of the view where it stands.
    static QImage snapshot(CMdiView* view)
    {
        // Declared before the snapshot object that is given its address, so it is destroyed after
        // it.
        QComboBox box;
        ViewSnapshot s(view, &box);
        s.FillFormats();
        // The null image has no size, so the caller's size check fails on it.
        if (!s.InitBitmap())
            return QImage();
        s.Draw();
        // One common format makes the images comparable, and its byte order is that of ffmpeg's
        // bgr24.
        return s.GetBitmap()->convertToFormat(QImage::Format_BGR888);
    }

    TempDir dir;

private:
    CCopy savedCopy_;
    CSaveAs savedSave_;
};

TEST_F(RealViewPictures, ClipboardAndMovieHoldTheSnapshots)
{
    // The values make the planes differ: element 0 is 0, and element 54, one plane of 9 x 6
    // further on, is 1998 % 23 = 20.
    COstData* a = floats("img", 9, 6, 4, [](std::uint64_t i) { return float((i * 37) % 23); });
    CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 300.0f, 0));
    ASSERT_NE(v, nullptr);
    v->m_scrollAxis = CMdiView::kScrollZ;
    std::vector<QImage> planes;
    for (std::uint64_t z = 0; z < 4; ++z) {
        v->m_position[0] = z;
        planes.push_back(snapshot(v));
        ASSERT_EQ(planes.back().size(), QSize(9, 6));
    }
    // A plane other than the first or last, so that the copy must follow the position and the save
    // must put it back afterwards.
    v->m_position[0] = 2;
    {
        CDialogCopy copy(v);
        EXPECT_EQ(copy.FormatCombo()->currentText(), "24 bit bitmap");
        copy.accept();
    }
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_BGR888), planes[2]);

    ModalHooks hooks;
    hooks.dialog = [](QDialog& d) {
        auto* chooser = dynamic_cast<CDialogCodec*>(&d);
        if (!chooser)
            return int(QDialog::Rejected);
        // FFV1 is lossless, which the exact comparison of the decoded frames needs.
        chooser->Select(kAviFfv1);
        return int(QDialog::Accepted);
    };
    setModalHooks(std::move(hooks));
    saveOptions().ftype = 3;
    CDialogSaveAs save(v->m_item);
    EXPECT_EQ(save.PositionEdit(0)->text(), "2");
    EXPECT_EQ(save.OnFileNameOK(QString::fromStdString((dir / "m").string())), 0);
    EXPECT_EQ(v->m_position[0], 2u);
    std::vector<char> frames;
    // Only 3 * 9 = 27 bytes of each line are taken, because QImage pads its lines to a multiple of
    // four and the decoded stream has no padding.
    for (const QImage& p : planes)
        for (int y = 0; y < p.height(); ++y)
            frames.insert(frames.end(), reinterpret_cast<const char*>(p.constScanLine(y)),
                reinterpret_cast<const char*>(p.constScanLine(y)) + 3 * p.width());
    writeFileBytes(dir / "m.bgr", frames.data(), frames.size());
    const PeerResult r = runPython(R"(
import json, subprocess, sys
movie = sys.argv[1] + '/m.avi'
s = json.loads(subprocess.run(['ffprobe', '-v', 'error', '-of', 'json', '-show_streams', movie],
    capture_output=True, check=True).stdout)['streams'][0]
raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', movie, '-f', 'rawvideo', '-pix_fmt', 'bgr24', '-'],
    capture_output=True, check=True).stdout
print(s['codec_name'], s['width'], s['height'], s['r_frame_rate'], raw == open(sys.argv[1] + '/m.bgr', 'rb').read())
)",
        { dir.path().string() });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Codec, width, height, frame rate, and whether all decoded bytes equal the snapshots.
    EXPECT_EQ(r.out, "ffv1 9 6 4/1 True\n");
}

} // namespace
} // namespace qv::test
