// The RGB kind record, document and frame, opening windows, the view's set-up, sizing and
// closing, and the composition: channels into the 24-bit composite, paint, overlay, read-out,
// snapshot, print and clipboard copies.

#include "views/rgb/viewrgb.h"

#include "arrayops/roi/roi_model.h"
#include "core/cursors.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/color_ref.h"
#include "shell/main_frame.h"
#include "shell/paint_scope.h"
#include "views/base/view_strip.h"
#include "views/imaging/bitmap_info.h"
#include "views/model/stack_scroll.h"
#include "views/model/twod_mouse.h"
#include "views/model/twod_model.h"
#include "views/tool_hooks.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using qv::views::rgbState;

namespace {

// Byte of a channel in a Format_RGB888 pixel.
constexpr int kByteOf[3] = { 0, 1, 2 };

} // namespace

// ---------------------------------------------------------------------------------------
// Kind record, document, frame, opening windows

void CDocRgb::AttachData(CFrameRgb* frame, WindowItem* item, COstData* red, COstData* green,
    COstData* blue, std::unique_ptr<CLook> look, const std::string& name)
{
    // The name goes through the window entry and is read back from it below, so the document's
    // title matches what the entry really holds; without an entry the given name is used as it is.
    if (item)
        qv::CopyName(item->name, name.c_str());
    Attach(frame, item, red, std::move(look), item ? std::string(item->name) : name);
    m_suffix = m_title;
    // Attach takes only the red array, so green and blue are stored here, in the order red, green,
    // blue that the view's channel loops rely on. Either may be null.
    m_data[1] = green;
    m_data[2] = blue;
}

void CFrameRgb::resizeEvent(QResizeEvent* event)
{
    CMdiFrame::resizeEvent(event);
    qv::Guarded("CFrameRgb::OnSize", [&] {
        auto* d = static_cast<CDocRgb*>(Document());
        const CMainFrame* main = CMainFrame::Instance();
        // A fit mode that is already set stays: a drag that chose 1 for x must not be turned into
        // 4 by the resize it causes.
        if (!d || !m_item || isMinimized() || d->m_fitMode != 0 || !main || !main->arranging)
            return;
        // Cascading or tiling: the next drawing refits the zoom to the new image area, keeping
        // the image's aspect. Any other resize (the frame's first one, before its borders are
        // known, included) leaves the frame to be sized around the image.
        d->m_fitMode = 4;
    });
}

void CFrameRgb::mousePressEvent(QMouseEvent* event)
{
    // The edges are noted before the base class handles the press. A press with another button
    // stores 0, so later moves are not taken for sizing.
    m_sizingEdges =
        event->button() == Qt::LeftButton ? SizingEdgesAt(event->position().toPoint()) : 0;
    CMdiFrame::mousePressEvent(event);
}

void CFrameRgb::mouseMoveEvent(QMouseEvent* event)
{
    const bool sizing = m_sizingEdges != 0 && (event->buttons() & Qt::LeftButton);
    CMdiFrame::mouseMoveEvent(event);
    if (!sizing)
        return;
    qv::Guarded("CFrameRgb::OnSizing", [&] {
        auto* d = dynamic_cast<CDocRgb*>(Document());
        auto* view = dynamic_cast<CViewRgb*>(GetView());
        if (!d || !view || !view->SizeX() || !view->SizeY())
            return;
        // Sizing supplies the rectangle and border measures for the dragged edges. The picture
        // size is filled in here, because it comes from three arrays and not one.
        qv::views::FrameSizing s = Sizing(m_sizingEdges, *view, view->StripHeight());
        s.nx = view->SizeX();
        s.ny = view->SizeY();
        // All three planes pass their zooms, although painting uses only the red one.
        std::vector<qv::views::PlaneZoom> planes;
        for (int c = 0; c < 3; ++c)
            planes.push_back({ view->Plane(c).zoomX, view->Plane(c).zoomY });
        // The result doubles as the fit mode for the document, and the rectangle to apply is read
        // from s afterwards. Zero means there is nothing to refit and the frame stays as it is.
        const int fit = qv::views::SizeRgbFrameRect(s, planes);
        if (!fit)
            return;
        // The next drawing refits the zoom to the new image area (after the size handler).
        d->m_fitMode = fit;
        const QRect next(s.left, s.top, s.right - s.left, s.bottom - s.top);
        // An unchanged or empty rectangle is not applied. The fit mode is set before this call, so
        // the resizeEvent it can trigger finds a nonzero mode and leaves it alone.
        if (next != geometry() && next.width() > 0 && next.height() > 0)
            setGeometry(next);
    });
}

void CFrameRgb::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_sizingEdges = 0;
    CMdiFrame::mouseReleaseEvent(event);
}

CViewRgb*& CRgb::ActiveView()
{
    // One pointer serves the whole kind and is returned by reference so that callers can assign
    // it: focusInEvent sets it and the view's destructor clears it. It is null until a view gets
    // the focus.
    static CViewRgb* view = nullptr;
    return view;
}

CFrameRgb* CRgb::DisplayWindow(
    COstData* red, COstData* green, COstData* blue, const std::string& name)
{
    return qv::Guarded(
        "CRgb::DisplayWindow", static_cast<CFrameRgb*>(nullptr), [&]() -> CFrameRgb* {
            auto look = std::make_unique<CLook>(CMdiView::kKindRgb);
            // Channel planes sit at 1 to 3 of the look, matching Plane(channel), which adds 1;
            // index 0 is left as CLook made it.
            for (int c = 1; c <= 3; ++c)
                look->planes[std::size_t(c)].component = 0;
            return DisplayWindow(red, green, blue, std::move(look), name);
        });
}

CFrameRgb* CRgb::DisplayWindow(COstData* red, COstData* green, COstData* blue,
    std::unique_ptr<CLook> look, const std::string& name)
{
    return qv::Guarded(
        "CRgb::DisplayWindow", static_cast<CFrameRgb*>(nullptr), [&]() -> CFrameRgb* {
            // One array is enough to open a window, and a missing one leaves its channel black.
            // With no array at all the picture would have no size.
            if ((!red && !green && !blue) || !look)
                return nullptr;
            // The callback moves the look into the document, so it can run only once. The frame
            // gets its own green and blue pointers before the document is attached.
            auto [frame, view] = qv::views::OpenDataWindow<CFrameRgb, CDocRgb, CViewRgb>(CRgbRecord(), red,
                [&](WindowItem* item, CFrameRgb& f, CDocRgb& d) {
                    f.m_data[1] = green;
                    f.m_data[2] = blue;
                    d.AttachData(&f, item, red, green, blue, std::move(look), name);
                },
                { green, blue });
            if (view)
                view->SizeFrame();
            return frame;
        });
}

int CRgb::GetOverlay(bool check)
{
    return qv::views::GetOverlayRgb(check);
}

void CRgb::SetOverlay(int mode)
{
    qv::Guarded("CRgb::SetOverlay", [&] {
        // The mode is stored before the redraw is asked for, since painting reads it back through
        // GetOverlay to choose the shapes.
        qv::views::SetRgbMode(mode);
        if (CMainFrame* frame = CMainFrame::Instance())
            if (QAction* a = frame->Action(qv::views::RgbModeButton(mode))) {
                // Only a checkable action can be checked, so this comes first.
                a->setCheckable(true);
                a->setChecked(true);
            }
        if (CViewRgb* v = ActiveView())
            v->Draw();
    });
}

bool CRgb::SelectRoiColor(QWidget* parent)
{
    return qv::views::ChooseKindColor("CRgb::SelectRoiColor", rgbState().roiColor, parent);
}

void CRgb::ScanfOptions(OptionReader& reader)
{
    qv::GuardedScan("CRgb::ScanfOptions", [&] { rgbState().ScanfOptions(reader); });
}

void CRgb::PrintfOptions(std::FILE*)
{
    // The two options are read from the preferences but never written back.
}

void qv::views::RegisterRgbKind(COstrelApp& app)
{
    RegisterKind(app, CRgbRecord(), qv::PrefComponent::KindRgb, &CRgb::ScanfOptions, &CRgb::PrintfOptions);
}

// ---------------------------------------------------------------------------------------
// The view: set-up, sizing, closing

CViewRgb::CViewRgb(QWidget* parent)
    : CViewImage(kKindRgb, parent)
{
}

CViewRgb::~CViewRgb()
{
    qv::Guarded("CViewRgb::~CViewRgb", [&] {
        // The pointer is cleared only if it still names this view; another view may have taken the
        // focus since. Left set, it would make SetOverlay call Draw on a destroyed object.
        if (CRgb::ActiveView() == this)
            CRgb::ActiveView() = nullptr;
    });
}

std::uint64_t CViewRgb::SizeX() const
{
    // Missing arrays are skipped. With red 256 wide, green 512 wide and no blue the result is 512;
    // it is 0 when no array is present. An array can therefore be smaller than the picture, and
    // code that indexes one must check its own size.
    std::uint64_t n = 0;
    for (const COstData* a : m_data)
        if (a)
            n = std::max(n, a->GetRes(0));
    return n;
}

std::uint64_t CViewRgb::SizeY() const
{
    std::uint64_t n = 0;
    for (const COstData* a : m_data)
        if (a)
            n = std::max(n, a->GetRes(1));
    return n;
}

void CViewRgb::OnInitialUpdate(CMdiDoc& document)
{
    qv::Guarded("CViewRgb::OnInitialUpdate", [&] {
        CViewBase::OnInitialUpdate(document);
        if (!m_item)
            return;
        // The unsigned size is limited to INT_MAX before the cast, so a huge value can't turn
        // negative on its way to the clamp.
        m_item->width = qv::views::ClampInt(std::int64_t(std::min<std::uint64_t>(SizeX(), INT_MAX)));
        m_item->height = qv::views::ClampInt(std::int64_t(std::min<std::uint64_t>(SizeY(), INT_MAX)));
        // The first levels come from the whole stack, whatever the stack window/level option says;
        // that option is consulted in Draw.
        for (int c = 0; c < 3; ++c)
            autoWindowLevel(c, true);
        SizeFrame();
        SetStatus("");
    });
}

void CViewRgb::autoWindowLevel(int channel, bool wholeStack)
{
    COstData* a = m_data[channel];
    // Missing channels end here, so callers may loop over all three without checking.
    if (!a || !a->GetBuffer() || a->GetType() < 0 || !m_look)
        return;
    // A temporary array sharing the buffer: the whole array or the plane shown.
    COstData view;
    if (wholeStack) {
        view.SetTypeResBuffer(a->GetType(), a->GetRes(0), a->GetRes(1), a->GetRes(2), a->GetRes(3),
            a->GetRes(4), a->GetRes(5), a->GetBuffer());
    } else {
        // The position is wrapped before CurrentPlane turns it into a pointer, and the temporary
        // array is then exactly one x-y plane.
        qv::views::WrapPosition(*this);
        view.SetTypeResBuffer(
            a->GetType(), a->GetRes(0), a->GetRes(1), 1, 1, 1, 1, CurrentPlane(a));
    }
    // Only this channel's plane of the look changes, so the three channels keep separate windows
    // and levels.
    Plane(channel).AutoWindowLevel(view);
}

void CViewRgb::SizeFrame()
{
    qv::Guarded("CViewRgb::SizeFrame", [&] {
        CMdiFrame* frame = Frame();
        auto* d = static_cast<CDocRgb*>(m_document);
        const std::uint64_t nx = SizeX(), ny = SizeY();
        if (!m_item || !frame || !d || !m_look || !nx || !ny)
            return;
        // The frame follows the red plane's zoom even when there is no red array, because the
        // plane belongs to the look and not to the array.
        FitFrameAround(*frame, d->m_fitMode, Plane(0), nx, ny,
            [&](int strip, int clientW, int clientH, int borderW, int borderH) {
                return qv::views::FitFrameRgb(nx, ny, Plane(0).zoomX, Plane(0).zoomY, strip,
                    MinClientWidth(*frame, borderW), clientW, clientH, borderW, borderH);
            });
    });
}

void CViewRgb::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    CRgb::ActiveView() = this;
    qv::Guarded("CViewRgb::OnSetFocus", [&] {
        if (CMainFrame* frame = CMainFrame::Instance()) {
            // Mode and options are shared by all RGB views, so the toolbar is brought back to the
            // RGB state whenever one of them gets the focus.
            if (QAction* a = frame->Action(qv::views::RgbModeButton(CRgb::GetOverlay(true)))) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            for (const auto& [id, on] : { std::pair { qv::CmdLockWindowLevel, rgbState().lockWindowLevel != 0 },
                     std::pair { qv::CmdStackWindowLevel, rgbState().stackWindowLevel != 0 } })
                if (QAction* a = frame->Action(id)) {
                    a->setCheckable(true);
                    a->setChecked(on);
                }
            // The displayed tools recompute their selection on the red array.
            if (m_data[0])
                qv::views::toolLink().SetToolData(m_data[0], 1);
            // The first array present gives the undo text: red, then green, then blue.
            for (COstData* a : m_data)
                if (a) {
                    frame->SetUndoText(a->GetUndoText());
                    break;
                }
        }
        // A change of focus alters no pixel values, so the kept composite is repainted and not
        // rebuilt.
        DrawUpdate();
    });
    UpdateScrollStatus();
}

void CViewRgb::ResizeDrawRgb()
{
    qv::Guarded("CViewRgb::ResizeDraw", [&] {
        // An array marked as new starts again without pan and with fresh levels; unmarked channels
        // keep theirs.
        for (int c = 0; c < 3; ++c)
            if (COstData* a = m_data[c]; a && a->IsRescaleRequested()) {
                Plane(c).panX = Plane(c).panY = 0;
                Plane(c).AutoWindowLevel(*a);
            }
        // The position is wrapped before SizeFrame and Draw, as the arrays may have changed their
        // sizes since it was set.
        qv::views::WrapPosition(*this);
        SizeFrame();
        Draw();
    });
}

void CViewRgb::ShowPosition()
{
    // The order matters: Draw clears the status text, so the position text has to be written after
    // it.
    qv::views::WrapPosition(*this);
    Draw();
    SetStatus(qv::views::PositionText(*this, false));
}

// ---------------------------------------------------------------------------------------
// Composition and painting

bool CViewRgb::InitBitmap(QImage& bitmap)
{
    return qv::Guarded("CViewRgb::InitBitmap", false, [&] {
        // The old picture is dropped first, so after a failure the caller holds a null image and
        // not one of an outdated size.
        bitmap = QImage();
        const std::uint64_t nx = SizeX(), ny = SizeY();
        // QImage takes int sizes, hence the limits. The header made here is thrown away at once;
        // it only tests whether a 24-bit bitmap of this size can be described.
        if (nx > 0 && ny > 0 && nx <= INT_MAX && ny <= INT_MAX && NewBitmapInfo24(int(nx), int(ny)))
            bitmap = QImage(int(nx), int(ny), QImage::Format_RGB888);
        if (bitmap.isNull()) {
            qv::host().warning("sorry, can not allocate bitmap!");
            return false;
        }
        // A new QImage has undefined contents. Zeroing it makes missing channels, and the parts
        // beyond a smaller array, black.
        bitmap.fill(0);
        return true;
    });
}

std::unique_ptr<BitmapInfoHeader> CViewRgb::BitmapHeader() const
{
    const std::uint64_t nx = SizeX(), ny = SizeY();
    if (nx > INT_MAX || ny > INT_MAX)
        return nullptr;
    return NewBitmapInfo24(int(nx), int(ny));
}

void CViewRgb::ImageBits(const COstData* a, int channel, const CLookPlane& plane, QImage& bitmap)
{
    qv::Guarded("CViewRgb::ImageBits", [&] {
        if (!a || !a->GetBuffer() || a->GetType() < 0 || bitmap.isNull() || channel < 0
            || channel > 2)
            return;
        // Each call writes one byte of every pixel it covers, so channels don't disturb each
        // other. The row step is passed separately because QImage pads rows to 4 bytes: 5 pixels
        // take 15 bytes but the step is 16.
        qv::views::ComposeChannel(CurrentPlane(a), a->GetType(), plane.component, a->GetRes(0),
            a->GetRes(1), plane.wl, bitmap.bits(), static_cast<std::size_t>(bitmap.bytesPerLine()),
            std::uint64_t(bitmap.width()), std::uint64_t(bitmap.height()), kByteOf[channel],
            Companions());
    });
}

void CViewRgb::ComposeAll(QImage& bitmap)
{
    for (int c = 0; c < 3; ++c)
        if (m_data[c])
            ImageBits(m_data[c], c, Plane(c), bitmap);
}

void CViewRgb::Draw()
{
    qv::Guarded("CViewRgb::Draw", [&] {
        // Levels are renewed before the composite is rebuilt, from the whole stack or from the
        // plane shown, as the shared option says.
        for (int c = 0; c < 3; ++c)
            if (m_data[c] && m_data[c]->IsRescaleRequested())
                autoWindowLevel(c, rgbState().stackWindowLevel != 0);
        SetStatus("");
        // The flag makes the next paintEvent rebuild the composite. update() only schedules that
        // paint, so several Draw calls in a row can end in one rebuild.
        m_redraw = 1;
        update();
    });
}

void CViewRgb::DrawKind(bool newValues)
{
    // Draw reads these marks at once, while only the painting is deferred, so they can be cleared
    // straight after it. Clearing them earlier would skip the automatic levels.
    if (newValues)
        for (COstData* a : m_data)
            if (a)
                a->SetRescaleRequest(1);
    Draw();
    if (newValues)
        for (COstData* a : m_data)
            if (a)
                a->SetRescaleRequest(0);
}

void CViewRgb::DrawUpdate()
{
    // m_redraw is left alone, so the paint reuses m_image unless a rebuild is already due.
    update();
}

void CViewRgb::paintEvent(QPaintEvent*)
{
    const qv::PaintScope painting;
    QPainter painter(this);
    qv::Guarded("CViewRgb::OnDraw", [&] {
        const QColor workspace = palette().color(QPalette::Dark);
        painter.fillRect(rect(), workspace);
        auto* d = static_cast<CDocRgb*>(m_document);
        if (!m_item || !m_look)
            return;
        // A pending fit is carried out before the sizes below are worked out, because it can
        // change both the zoom and the image area.
        if (d && d->m_fitMode != 0)
            SizeFrame();
        const CLookPlane& p = Plane(0);
        const std::uint64_t nx = SizeX(), ny = SizeY();
        const std::int64_t iw = qv::views::DisplayedSize(nx, p.zoomX),
                           ih = qv::views::DisplayedSize(ny, p.zoomY);
        const int W = m_item->width, H = m_item->height;
        // The picture is centred and then shifted by the pan. With W 600, iw 512 and panX 10 the
        // origin is 44 and ex is 34; with W 400 the origin is -56 and both sides are cut off.
        m_originX = qv::views::ClampInt((W - iw) / 2);
        m_originY = qv::views::ClampInt((H - ih) / 2);
        const int ex = qv::views::ClampInt(std::int64_t(m_originX) - p.panX),
                  ey = qv::views::ClampInt(std::int64_t(m_originY) - p.panY);
        // The flag is cleared only after the channels are composed. If the bitmap can't be made it
        // stays set, and the next paint tries again.
        if (m_redraw) {
            if (!InitBitmap(m_image))
                return;
            ComposeAll(m_image);
            m_redraw = 0;
        }
        // Picture and overlay are kept inside the image area; the rest of the widget shows only
        // the workspace colour.
        painter.setClipRect(QRect(0, 0, W, H));
        if (!m_image.isNull() && iw > 0 && ih > 0) {
            painter.save();
            // Without smoothing, enlarged pixels stay sharp blocks instead of blending into their
            // neighbours.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRect(ex, ey, qv::views::ClampInt(iw), qv::views::ClampInt(ih)), m_image);
            painter.restore();
        }
        // The origin moves to the picture's corner, but the zoom goes to the overlay as factors
        // (200 becomes 2.0) and not to the painter, so the one-pixel pen isn't thickened.
        painter.translate(ex, ey);
        DrawOverlay(painter, p.zoomX / 100.0f, p.zoomY / 100.0f);
        // The request holds for one paint only.
        if (m_compositePending) {
            m_compositePending = false;
            OverlayComposite(painter, p.zoomX / 100.0f, p.zoomY / 100.0f);
        }
        // The read-out reaches the status bar after the paint.
        OverlayInfo(CRgb::GetOverlay(true), false);
    });
}

void CViewRgb::DrawOverlay(QPainter& painter, float sx, float sy)
{
    qv::Guarded("CViewRgb::DrawOverlay", [&] {
        if (!m_look)
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(qv::ColorOf(m_look->roiColor));
        pen.setWidth(1);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const int mode = CRgb::GetOverlay(false);
        using Shape = qv::views::OverlayShape;
        std::vector<Shape> shapes;
        // Mode 7 outlines the composite itself, the other modes from 2 to 11 take their shapes
        // from the current ROI, and the remaining modes draw nothing.
        if (mode == 7)
            shapes.push_back(qv::views::CompositeShape(SizeX(), SizeY(), sx, sy));
        else if (mode >= 2 && mode <= 11)
            shapes = qv::views::OverlayShapesOf(
                mode, 0, rgbState().defineKind, SizeX(), SizeY(), sx, sy);
        PaintShapes(painter, shapes, pen.color());
        painter.restore();
    });
}

void CViewRgb::OverlayComposite(QPainter& painter, float sx, float sy)
{
    qv::Guarded("CViewRgb::OverlayComposite", [&] {
        if (!m_look)
            return;
        // Coordinates start at the picture's corner, so the painter must already be translated
        // there, as paintEvent does.
        const qv::views::OverlayShape s = qv::views::CompositeShape(SizeX(), SizeY(), sx, sy);
        PaintShapes(painter, { &s, 1 }, qv::ColorOf(m_look->roiColor));
    });
}

void CViewRgb::OverlayInfo(int kind, bool repeat)
{
    qv::Guarded("CViewRgb::OverlayInfo", [&] {
        // The last kind is shared by all RGB views, so a repeat can follow a read-out made in
        // another window. An early return below leaves it unchanged.
        int& last = rgbState().lastReadout;
        if (repeat)
            kind = last;
        const std::string position = qv::views::PositionText(*this, false);
        std::string text;
        if (kind == 0) {
            const std::uint64_t nx = SizeX(), ny = SizeY();
            // The displayed bytes come from m_image, which can be missing or older than the arrays
            // until the next paint. With another size the pixel address below could lie outside
            // it.
            if (m_image.isNull() || !nx || !ny || std::uint64_t(m_image.width()) != nx
                || std::uint64_t(m_image.height()) != ny)
                return;
            // The cursor is held inside the picture: at width 256, a position of 300 reads pixel
            // 255.
            const std::uint64_t x = std::min(m_keyX, nx - 1), y = std::min(m_keyY, ny - 1);
            const uchar* px = m_image.constScanLine(int(y)) + 3 * x;
            const int bytes[3] = { px[kByteOf[0]], px[kByteOf[1]], px[kByteOf[2]] };
            // A channel that is missing, or too small to reach this pixel, reports 0.
            float values[3] = { 0, 0, 0 };
            for (int c = 0; c < 3; ++c) {
                const COstData* a = m_data[c];
                if (!a || !a->GetBuffer() || a->GetType() < 0 || x >= a->GetRes(0)
                    || y >= a->GetRes(1))
                    continue;
                ViewCursor cursor;
                cursor.Bind(a, this);
                cursor.SetComponent(Plane(c).component);
                // The index uses the array's own width and not the picture's: in an array 128
                // wide, x 5 and y 2 give 261.
                values[c] = cursor.GetAt(x + y * a->GetRes(0));
            }
            text = qv::views::RgbPixelText(x, y, position, values, bytes);
        } else {
            // Without a look the text falls back to units 0 and no radians.
            text = qv::views::RgbRoiText(
                kind, position, m_look ? m_look->units : 0, m_look && m_look->radians);
        }
        ShowReadout(text);
        last = kind;
    });
}

void CViewRgb::DrawBitmap(QImage& bitmap)
{
    qv::Guarded("CViewRgb::DrawBitmap", [&] {
        if (bitmap.isNull())
            return;
        // The caller's bitmap may hold old contents, and ComposeAll doesn't touch channels that
        // have no array. m_image and m_redraw are not involved.
        bitmap.fill(0);
        ComposeAll(bitmap);
        QPainter painter(&bitmap);
        DrawOverlay(painter, 1.0f, 1.0f);
    });
}

QImage CViewRgb::CopyImage()
{
    return qv::Guarded("CViewRgb::Bitmap24ToClipboard", QImage(), [&] {
        // A copy before the first paint builds the composite first.
        if (m_redraw || m_image.isNull()) {
            if (!InitBitmap(m_image))
                return QImage();
            ComposeAll(m_image);
            // The composite is now current, so the next paint can use it without composing again.
            m_redraw = 0;
        }
        if (!BitmapHeader())
            return QImage();
        // The overlay goes onto a deep copy; drawn into m_image, it would stay in the picture that
        // later paints reuse.
        QImage copy = m_image.copy();
        if (copy.isNull())
            return QImage();
        QPainter painter(&copy);
        DrawOverlay(painter, 1.0f, 1.0f);
        return copy;
    });
}

void CViewRgb::Bitmap24ToClipboard()
{
    const QImage copy = CopyImage();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A failed composition and a missing clipboard end in the same message, and the clipboard
    // keeps its contents.
    if (copy.isNull() || !clipboard) {
        SetStatus("copy failed");
        return;
    }
    clipboard->setImage(copy);
    SetStatus("24 bit copy complete");
}

void CViewRgb::DrawInto(QPainter& painter, int width, int height, std::uint64_t z, std::uint64_t t)
{
    // The look's own planes are used here, so the print has the windows and levels of the screen.
    DrawInto(painter, width, height, { &Plane(0), &Plane(1), &Plane(2) }, z, t);
}

void CViewRgb::DrawInto(QPainter& painter, int width, int height,
    const std::array<const CLookPlane*, 3>& planes, std::uint64_t z, std::uint64_t t)
{
    qv::Guarded("CViewRgb::Draw", [&] {
        // A separate picture is composed, so the one kept for the screen and its redraw flag stay
        // as they are.
        QImage image;
        if (!InitBitmap(image))
            return;
        // ImageBits finds its plane through the view's position, so z and t are put there for the
        // loop and the old position is restored right after it.
        SavePosition();
        m_position[0] = z;
        m_position[1] = t;
        // A null array or a null plane leaves its channel at zero.
        for (int c = 0; c < 3; ++c)
            if (m_data[c] && planes[std::size_t(c)])
                ImageBits(m_data[c], c, *planes[std::size_t(c)], image);
        RestorePosition();
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The picture is stretched to the given size, so the caller must choose width and height
        // that keep the aspect. No overlay is drawn here.
        painter.drawImage(QRect(0, 0, width, height), image);
        painter.restore();
    });
}
