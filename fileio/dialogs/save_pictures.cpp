// The save dialog's writers of data windows: pictures of a view (one, or one per plane of its
// scroll axis) and movies along the "scroll in" axis.

#include "core/host.h"
#include "core/number_read.h"
#include "core/mdi_view.h"
#include "core/plain_file.h"
#include "core/window_space.h"
#include "fileio/dialogs/codec_dialog.h"
#include "fileio/dialogs/save_dialog.h"
#include "fileio/dialogs/view_picture.h"
#include "fileio/formats/save_avi.h"
#include "fileio/formats/save_writers.h"
#include "views/base/view_base.h"
#include "views/imaging/image_file.h"
#include "views/model/stack_scroll.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// The view redrawn where it stands now (Qt views only).
void showPosition(CMdiView& view)
{
    // A view that is not a CViewBase fails the cast and is silently left as it is, so callers need
    // no type test of their own.
    if (auto* v = dynamic_cast<CViewBase*>(&view))
        v->ShowPosition();
}

std::string hex(std::uint32_t code)
{
    // Eight digits and the terminator are the most a 32-bit code needs; the text is lower case
    // without a prefix, so 255 gives "ff".
    char text[16];
    std::snprintf(text, sizeof text, "%x", code);
    return text;
}

} // namespace

// Returns 1 when every picture asked for was written and 0 otherwise. A single picture shows the
// view where it stands, while a volume moves the view along its scroll axis.
int CDialogSaveAs::WriteBitmap(const std::string& path, const std::string& name)
{
    WindowItem* w = qv::globalWindowSpace().FindData(name.c_str());
    if (!w || !w->view) {
        qv::host().warning("can not find image");
        return 0;
    }
    if ((w->kind & qv::kKindWindows) == 0) {
        status_ = "display data as 1d/2d/xy/rgb before saving as bmp";
        return 0;
    }
    CMdiView& view = *w->view;
    std::unique_ptr<qv::ViewPicture> picture = qv::MakeViewPicture(&view, bitmap_);
    if (!picture || !picture->InitBitmap() || !picture->GetBitmap()) {
        status_ = "can not make bitmap";
        return 0;
    }
    if (!saveVolume_) {
        ShowViewPosition(view);
        picture->Draw();
        QString file = QString::fromStdString(path);
        return SaveImageFile(file, *picture->GetBitmap());
    }
    // One picture per plane of the view's own scroll axis, named by the path as a template.
    if (!qv::VolumeFileName(path, 0)) {
        status_ = "invalid format";
        return 0;
    }
    // A view without a scroll axis still has the plane it shows.
    const std::uint64_t n = std::max<std::uint64_t>(view.AxisLength(), 1);
    // Starting from the reset position ties file number i to the i-th step of the axis.
    qv::views::ResetScrollPosition(view);
    for (std::uint64_t i = 0; i < n; ++i) {
        QString file = QString::fromStdString(*qv::VolumeFileName(path, static_cast<std::int64_t>(i)));
        ShowViewPosition(view);
        picture->Draw();
        // Only this exception is reworded, and any other passes through unchanged. If plane 3 is
        // refused, the message ends with "planes 0 to 2 written".
        try {
            if (!SaveImageFile(file, *picture->GetBitmap()))
                return 0;
        } catch (const qv::NotPlainFileError& e) {
            // The planes before this one stay written: the user is told how far the volume came.
            const std::string written = i == 0 ? std::string("no plane written")
                                                : "planes 0 to " + std::to_string(i - 1) + " written";
            throw qv::NotPlainFileError(e.why(), e.why() + ": not saved (" + written + ")");
        }
        // The step comes after Draw because the picture is taken at the view's current position;
        // stepping earlier would lose the first plane.
        qv::views::StepForward(view);
    }
    showPosition(view);
    return 1;
}

// The scroll axis, rate and start position come from the dialog's controls. Once the file is open,
// each failure return calls Discard first.
int CDialogSaveAs::WriteAvi(const std::string& path, const std::string& name)
{
    qv::CSaveAvi avi;
    WindowItem* w = qv::globalWindowSpace().FindData(name.c_str());
    if (!w || !w->view) {
        status_ = "can not find image";
        return 0;
    }
    CMdiView& view = *w->view;
    static const int axes[5] = { CMdiView::kScrollZ, CMdiView::kScrollT, CMdiView::kScrollU,
        CMdiView::kScrollV, CMdiView::kScrollAll };
    // A combo box without a selection gives -1, which becomes 0 and so the first axis of the
    // table. The axis is set before AxisLength is asked for below.
    const int choice = std::clamp(scrollIn_->currentIndex(), 0, 4);
    view.m_scrollAxis = axes[choice];
    if ((w->kind & qv::kKindWindows) == 0) {
        status_ = "display data as 1d/2d/xy/rgb before saving as avi";
        return 0;
    }
    std::string file = path;
    if (!avi.Open(file)) {
        status_ = "open avi file error: " + hex(avi.LastError());
        return 0;
    }
    // The rate as an unsigned 16-bit number, at least 1.
    int fps = 0;
    if (!qv::ScanInt(fps_->text().toStdString(), fps))
        fps = options_.fps;
    // The result is written back to both the options and the field, so the user sees the rate
    // really used: 0 becomes 1.
    options_.fps = std::clamp(fps, 1, 65535);
    fps_->setText(QString::number(options_.fps));

    std::unique_ptr<qv::ViewPicture> picture = qv::MakeViewPicture(&view, bitmap_);
    if (!picture || !picture->InitBitmap() || !picture->GetBitmap()) {
        avi.Discard();
        status_ = "can not make bitmap";
        return 0;
    }
    // Negative entries count as 0; WrapPosition then adjusts the four values to the view before
    // they are saved.
    for (int a = 0; a < 4; ++a) {
        int p = 0;
        qv::ScanInt(position_[a]->text().toStdString(), p);
        view.m_position[a] = static_cast<std::uint64_t>(std::max(p, 0));
    }
    qv::views::WrapPosition(view);
    const std::uint64_t n = view.AxisLength();
    // Copied after the dialog's entries are applied and before the reset, so the view finally
    // returns to the position entered, not to the one it had earlier.
    std::uint64_t saved[4];
    std::copy(std::begin(view.m_position), std::end(view.m_position), saved);
    qv::views::ResetScrollPosition(view);

    // A movie that failed or was cancelled leaves no file behind.
    auto failed = [&] {
        std::string text;
        avi.GetErrorText(text);
        avi.Discard();
        status_ = "avi file error: " + hex(avi.LastError()) + " " + text;
        pushControls();
        return 0;
    };
    // The bitmap already has its size although nothing has been drawn yet, and the stream needs
    // that size before its first frame.
    const QImage* first = picture->GetBitmap();
    if (!avi.CreateStream(first->width(), first->height(), options_.fps, options_.ppt,
            static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT64_MAX)),
            [this] { return CDialogCodec::Ask(this); }))
        return failed();
    for (std::uint64_t i = 0; i < n; ++i) {
        status_ = qv::views::PositionText(view, false);
        pushControls();
        picture->Draw();
        // The converted copy is kept in a named variable so that its pixels outlive the WriteFrame
        // call. The row length is passed separately because QImage pads rows to 4 bytes: 5 pixels
        // take 15 bytes but occupy 16.
        const QImage frame = picture->GetBitmap()->convertToFormat(QImage::Format_BGR888);
        if (!avi.WriteFrame({ frame.width(), frame.height(), frame.bytesPerLine(), frame.constBits() }))
            return failed();
        qv::views::StepForward(view);
    }
    std::copy(saved, saved + 4, view.m_position);
    showPosition(view);
    status_.clear();
    return 1;
}
