/*
 * Opens, draws and drives windows that show one plane of an array as an indexed-colour image.
 * C2d::DisplayWindow creates frame, document and view together, and the view then sets its display
 * limits, frame size and status text. Draw raises m_redraw and asks for a paint; paintImage
 * carries out a pending fit, rebuilds m_image if m_redraw is set, stretches the visible part and
 * paints the overlay on top. The overlay mode and the options in twoD() are shared between
 * windows, while the look and the plane position belong to the view.
 */
#include "views/twod/view2d.h"

#include "resources/command_ids.h"
#include "views/model/twod_states.h"

#include "arrayops/roi/roi_model.h"
#include "core/cursors.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/color_ref.h"
#include "shell/main_frame.h"
#include "shell/paint_scope.h"
#include "views/base/palette_menu.h"
#include "views/base/view_strip.h"
#include "views/imaging/bitmap_info.h"
#include "views/model/pixel_map.h"
#include "views/model/twod_model.h"
#include "views/tool_hooks.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using qv::views::twoD;

// ---------------------------------------------------------------------------------------
// Kind record, document, opening windows

C2d::C2d()
    : CMdi("C2d", 117, "Quilvar", "quilvar 2d image")
{
}

// Built on the first call and shared by the 2-D windows. Its m_activeView is set by focusInEvent,
// cleared by ~CView2d and used by C2d::SetOverlay to pick the view to redraw.
C2d& C2dRecord()
{
    static C2d record;
    return record;
}

void CDoc2d::AttachData(CFrame2d* frame, WindowItem* item, COstData* array,
    std::unique_ptr<CLook> look, const std::string& suffix, int stackFlag)
{
    // An entry without a name takes the array's, and this has to happen before the title is put
    // together below. Entry "scan" with suffix "copy" gives the title "scan copy".
    if (item && !item->name[0] && array)
        qv::CopyName(item->name, array->GetName());
    Attach(frame, item, array, std::move(look), std::string(item ? item->name : "") + " " + suffix);
    m_suffix = suffix;
    // Read by OnInitialUpdate to choose between levelling the whole stack and the current plane.
    m_stackFlag = stackFlag;
}

// Builds a look with one component and the same zoom, in percent, in both directions, then calls
// the overload below. The empty entry name makes AttachData fall back to the array's name.
CFrame2d* C2d::DisplayWindow(COstData* array, int component, float zoom, int stackFlag)
{
    return qv::Guarded("C2d::DisplayWindow", static_cast<CFrame2d*>(nullptr), [&]() -> CFrame2d* {
        auto look = std::make_unique<CLook>(CMdiView::kKind2d);
        look->PalPlane().component = component;
        look->PalPlane().zoomX = look->PalPlane().zoomY = zoom;
        return DisplayWindow(array, std::move(look), std::string(), std::string(), stackFlag);
    });
}

CFrame2d* C2d::DisplayWindow(COstData* array, std::unique_ptr<CLook> look,
    const std::string& entryName, const std::string& suffix, int stackFlag)
{
    return qv::Guarded("C2d::DisplayWindow", static_cast<CFrame2d*>(nullptr), [&]() -> CFrame2d* {
        if (!array)
            return nullptr;
        auto [frame, view] = qv::views::OpenDataWindow<CFrame2d, CDoc2d, CView2d>(C2dRecord(), array,
            [&](WindowItem* item, CFrame2d& f, CDoc2d& d) {
                qv::CopyName(item->name, entryName.c_str());
                // The look is moved out of the enclosing call, so this callback can run only once.
                d.AttachData(&f, item, array, std::move(look), suffix, stackFlag);
            });
        if (view)
            view->SizeFrame();
        return frame;
    });
}

// Sets the mode for the 2-D windows, but redraws the active view alone; another window shows the
// new mode at its next paint.
void C2d::SetOverlay(int mode)
{
    qv::Guarded("C2d::SetOverlay", [&] {
        qv::views::SetOverlayMode2d(mode);
        if (CMainFrame* frame = CMainFrame::Instance())
            if (QAction* a = frame->Action(qv::views::OverlayButton(mode))) {
                a->setCheckable(true);
                a->setChecked(true);
            }
        if (CView2d* v = C2dRecord().m_activeView)
            v->Draw();
    });
}

bool C2d::SelectRoiColor(QWidget* parent)
{
    return qv::views::ChooseKindColor("C2d::SelectRoiColor", twoD().roiColor, parent);
}

int C2d::GetOverlay(bool check)
{
    return qv::views::GetOverlay2d(check);
}

int C2d::RoiDefined()
{
    return qv::views::RoiDefined2dView();
}

void C2d::PrintfOptions(std::FILE* file)
{
    qv::Guarded("C2d::PrintfOptions", [&] { twoD().PrintfOptions(file); });
}

void C2d::ScanfOptions(OptionReader& reader)
{
    qv::GuardedScan("C2d::ScanfOptions", [&] { twoD().ScanfOptions(reader); });
}

void qv::views::RegisterViewKinds(COstrelApp& app)
{
    RegisterKind(app, C2dRecord(), qv::PrefComponent::Kind2d, &C2d::ScanfOptions, &C2d::PrintfOptions);
}

// ---------------------------------------------------------------------------------------
// The view

CView2d::CView2d(QWidget* parent)
    : CViewImage(kKind2d, parent)
{
}

CView2d::~CView2d()
{
    qv::Guarded("CView2d::~CView2d", [&] {
        // Focus may already have moved to another view, which must stay registered. Clearing its
        // own pointer keeps SetOverlay from drawing a destroyed view.
        if (C2dRecord().m_activeView == this)
            C2dRecord().m_activeView = nullptr;
    });
}

// Sets a view up on its document: the base class runs first, then the entry takes the clamped
// array size and the array's name. The limits must be computed before showMinMax, which prints
// them.
void CView2d::OnInitialUpdate(CMdiDoc& document)
{
    qv::Guarded("CView2d::OnInitialUpdate", [&] {
        CViewBase::OnInitialUpdate(document);
        COstData* a = m_data[0];
        if (!a || !m_item)
            return;
        ResClamped r;
        a->GetResClamped(r);
        m_item->width = r.x;
        m_item->height = r.y;
        TakeStackExtent(*a);
        qv::CopyName(m_item->name, a->GetName());
        auto* d = static_cast<CDoc2d*>(m_document);
        autoWindowLevel(d->m_stackFlag != 0);
        SizeFrame();
        showMinMax();
    });
}

// Computes the display limits from a whole stack or one plane. For a 256 x 256 array of 20 planes
// and 5 stacks, wholeStack covers the first 20 planes; otherwise a single plane is used. The look
// must exist; missing data or a negative type returns with the limits unchanged.
void CView2d::autoWindowLevel(bool wholeStack)
{
    COstData* a = m_data[0];
    if (!a || !a->GetBuffer() || a->GetType() < 0)
        return;
    // A temporary array sharing the buffer: the first z-stack or the current plane.
    COstData view;
    if (wholeStack) {
        view.SetTypeResBuffer(a->GetType(), a->GetRes(0), a->GetRes(1), a->GetRes(2), 1, 1, 1,
            a->GetBuffer());
    } else {
        // Brings the position back into range before CurrentPlane turns it into a place in the
        // buffer.
        qv::views::WrapPosition(*this);
        view.SetTypeResBuffer(a->GetType(), a->GetRes(0), a->GetRes(1), 1, 1, 1, 1, CurrentPlane(a));
    }
    m_look->PalPlane().AutoWindowLevel(view);
}

void CView2d::showMinMax()
{
    const COstData* a = m_data[0];
    if (!a)
        return;
    std::string lo, hi;
    a->FormatValue(lo, m_look->PalPlane().wl.datamin);
    a->FormatValue(hi, m_look->PalPlane().wl.datamax);
    SetStatus(" min,max= " + lo + ", " + hi);
}

void CView2d::SizeFrame()
{
    qv::Guarded("CView2d::SizeFrame", [&] {
        COstData* a = m_data[0];
        CMdiFrame* frame = Frame();
        auto* d = static_cast<CDoc2d*>(m_document);
        if (!a || !m_item || !frame || !d)
            return;
        const std::uint64_t nx = a->GetRes(0), ny = a->GetRes(1);
        // The callback receives the strip height with the client and border sizes and answers with
        // the frame that suits the zoomed image. With the full-title option the minimum width
        // grows by the drawn width of the array's name, which leaves room for it in the caption.
        FitFrameAround(*frame, d->m_fitMode, m_look->PalPlane(), nx, ny,
            [&](int strip, int clientW, int clientH, int borderW, int borderH) {
                int minWidth = MinClientWidth(*frame, borderW);
                if (twoD().fullTitle)
                    minWidth += QFontMetrics(frame->font()).horizontalAdvance(QString::fromUtf8(a->GetName()));
                const CLookPlane& p = m_look->PalPlane();
                return qv::views::FitFrame(
                    nx, ny, p.zoomX, p.zoomY, strip, minWidth, clientW, clientH, borderW, borderH);
            });
    });
}

void CView2d::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Set outside the guard and before the other steps, so this view counts as active even if one
    // of them fails.
    C2dRecord().m_activeView = this;
    qv::Guarded("CView2d::OnSetFocus", [&] {
        // The mode's button is pressed (pointer for a mode without a button).
        if (CMainFrame* frame = CMainFrame::Instance())
            if (QAction* a = frame->Action(qv::views::GetOverlay2d(true) == 12
                        ? qv::CmdPointer
                        : qv::views::OverlayButton(qv::views::GetOverlay2d(true)))) {
                a->setCheckable(true);
                a->setChecked(true);
            }
        // The displayed tools recompute their selection on the window's array.
        if (m_data[0])
            qv::views::toolLink().SetToolData(m_data[0], 1);
        DrawUpdate();
    });
    UpdateScrollStatus();
}

void CView2d::ResizeDraw2d()
{
    qv::Guarded("CView2d::ResizeDraw", [&] {
        COstData* a = m_data[0];
        if (a && a->IsRescaleRequested())
            m_look->PalPlane().AutoWindowLevel(*a);
        qv::views::WrapPosition(*this);
        // The pan is reset before SizeFrame, which works from the same plane, and Draw comes last.
        m_look->PalPlane().panX = m_look->PalPlane().panY = 0;
        SizeFrame();
        Draw();
    });
}

// Raises m_redraw itself rather than calling Draw, so the limits are not recomputed while paging
// through a stack.
void CView2d::ShowPosition()
{
    qv::views::WrapPosition(*this);
    m_redraw = 1;
    update();
    SetStatus(qv::views::PositionText(*this, false));
}

// Asks for a fresh image. The limits are recomputed first if the values are new or the array
// carries a rescale request, over the stack or the plane as the shared option says. The pixels are
// mapped later in paintImage, so several calls before one paint cost one mapping.
void CView2d::Draw(bool newValues)
{
    qv::Guarded("CView2d::Draw", [&] {
        COstData* a = m_data[0];
        if (a && (newValues || a->IsRescaleRequested())) {
            autoWindowLevel(twoD().stackWindowLevel != 0);
            showMinMax();
        }
        // The wave-direction tool's point shows for the redraw asked in mode 15, though the
        // tool puts its previous mode back before the paint comes.
        if (qv::views::GetOverlay2d(false) == 15)
            m_wavePointPending = true;
        m_redraw = 1;
        update();
    });
}

void CView2d::DrawUpdate()
{
    // Leaves m_redraw alone, so the overlay is repainted over the image already mapped.
    update();
}

// Maps the current plane to 8-bit palette indices. False means no usable data, a size beyond int,
// which QImage cannot take, or a failed allocation; only the last of these warns. The fill counter
// goes up on failing calls too.
bool CView2d::ImageBits(const CLookPlane& plane, QImage& image)
{
    ++m_fills;
    return qv::Guarded("CView2d::ImageBits", false, [&] {
        const COstData* a = m_data[0];
        if (!a || !a->GetBuffer() || a->GetType() < 0)
            return false;
        const std::uint64_t nx = a->GetRes(0), ny = a->GetRes(1);
        if (nx == 0 || ny == 0 || nx > INT_MAX || ny > INT_MAX)
            return false;
        // An image of the right size and format is reused, so redraws do not allocate.
        if (image.width() != int(nx) || image.height() != int(ny) || image.format() != QImage::Format_Indexed8)
            image = QImage(int(nx), int(ny), QImage::Format_Indexed8);
        if (image.isNull()) {
            qv::host().warning("sorry, can not allocate bitmap!");
            return false;
        }
        CPal grey;
        // Set on every call, since the palette can change while the size stays; a plane without a
        // palette gets the default CPal.
        image.setColorTable(qv::views::ColorTable(plane.palette ? *plane.palette : grey));
        qv::views::MapCompanions companions = Companions();
        companions.z = m_position[0];
        // The line length is passed apart from nx because QImage pads scan lines to four bytes: a
        // row of 5 pixels takes 8.
        qv::views::MapPlane(CurrentPlane(a), a->GetType(), plane.component, nx, ny, plane.wl,
            image.bits(), static_cast<std::size_t>(image.bytesPerLine()), companions);
        return true;
    });
}

void CView2d::paintEvent(QPaintEvent*)
{
    // Declared before the painter, so it is destroyed after it and covers the painter's whole
    // life.
    const qv::PaintScope painting;
    QPainter painter(this);
    qv::Guarded("CView2d::OnDraw", [&] { paintImage(painter); });
}

void CView2d::paintImage(QPainter& painter)
{
    const COstData* a = m_data[0];
    const QColor workspace = palette().color(QPalette::Dark);
    if (!a || !m_item || !m_look) {
        painter.fillRect(rect(), workspace);
        return;
    }
    auto* d = static_cast<CDoc2d*>(m_document);
    // A fit left by CFrame2d is carried out before any geometry is read, because it can change the
    // zoom used below.
    if (d && d->m_fitMode != 0)
        SizeFrame();
    CLookPlane& p = m_look->PalPlane();
    const std::uint64_t nx = a->GetRes(0), ny = a->GetRes(1);
    const std::int64_t dw = qv::views::DisplayedSize(nx, p.zoomX), dh = qv::views::DisplayedSize(ny, p.zoomY);
    const int W = m_item->width, H = m_item->height;
    // Centres the image; the origin turns negative when the image is larger than the area. With W
    // = 500 a 300-pixel image starts at 100 and a 900-pixel one at -200.
    m_originX = qv::views::ClampInt((W - dw) / 2);
    m_originY = qv::views::ClampInt((H - dh) / 2);
    const std::int64_t ex = std::int64_t(m_originX) - p.panX, ey = std::int64_t(m_originY) - p.panY;
    // Limits of the visible part. For the 900-pixel image without pan, ex = -200, so l = 0 and r =
    // 700 cut to 500. An image panned out of sight gives r = l and is not drawn.
    const std::int64_t r = std::clamp<std::int64_t>(ex + dw, 0, W), b = std::clamp<std::int64_t>(ey + dh, 0, H);
    const std::int64_t l = std::clamp<std::int64_t>(ex, 0, W), t = std::clamp<std::int64_t>(ey, 0, H);
    // The area the image does not cover, and the strip's background.
    painter.fillRect(QRect(0, 0, width(), height()), workspace);
    // A failed mapping returns with m_redraw still set, so the next paint tries again; the overlay
    // is skipped as well.
    if (m_redraw) {
        if (!ImageBits(p, m_image))
            return;
        m_redraw = 0;
    }
    if (!m_image.isNull() && r > l && b > t && dw > 0 && dh > 0) {
        // Nearest-neighbour stretch of the visible part only: pixel X shows image column
        // floor((X - ex + 0.5) * nx / dw).
        const int vw = int(r - l), vh = int(b - t);
        QImage visible(vw, vh, QImage::Format_Indexed8);
        visible.setColorTable(m_image.colorTable());
        // Source columns are worked out once and reused for each row. With 4 columns shown 8
        // pixels wide, pixel 3 gives 3.5 * 4 / 8 = 1.75, so column 1. The upper limit catches a
        // rounded result past the last column.
        std::vector<int> column(static_cast<std::size_t>(vw));
        const int iw = m_image.width(), ih = m_image.height();
        for (int X = 0; X < vw; ++X)
            column[std::size_t(X)] = std::min<std::int64_t>(iw - 1,
                static_cast<std::int64_t>((double(l + X - ex) + 0.5) * double(iw) / double(dw)));
        for (int Y = 0; Y < vh; ++Y) {
            const int row = int(std::min<std::int64_t>(ih - 1,
                static_cast<std::int64_t>((double(t + Y - ey) + 0.5) * double(ih) / double(dh))));
            const uchar* src = m_image.constScanLine(row);
            uchar* dst = visible.scanLine(Y);
            for (int X = 0; X < vw; ++X)
                dst[X] = src[column[std::size_t(X)]];
        }
        painter.drawImage(QPoint(int(l), int(t)), visible);
    }
    // Keeps the overlay inside the image area and off the strip.
    painter.setClipRect(QRect(0, 0, W, H));
    paintOverlay(painter, qv::views::ClampInt(ex), qv::views::ClampInt(ey), p.zoomX / 100.0f, p.zoomY / 100.0f);
    const int mode = qv::views::GetOverlay2d(true);
    if (mode != 0)
        OverlayInfo(mode, false);
}

void CView2d::paintOverlay(QPainter& painter, int ex, int ey, float sx, float sy)
{
    qv::Guarded("CView2d::DrawOverlay", [&] {
        const COstData* a = m_data[0];
        if (!a)
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(qv::ColorOf(m_look->roiColor));
        pen.setWidth(std::clamp(twoD().profileWidth, 1, 10));
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.translate(ex, ey);
        using Shape = qv::views::OverlayShape;
        std::vector<Shape> shapes = qv::views::OverlayShapes(a->GetRes(0), a->GetRes(1), sx, sy);
        // Added only once the mode has moved on from 15; the flag is dropped after this one
        // painting.
        if (m_wavePointPending && qv::views::GetOverlay2d(false) != 15)
            for (Shape& s : qv::views::OverlayShapesOf(15, 0, 0, a->GetRes(0), a->GetRes(1), sx, sy))
                shapes.push_back(std::move(s));
        m_wavePointPending = false;
        PaintShapes(painter, shapes, pen.color());
        if (qv::views::GetOverlay2d(false) == 14)
            qv::views::toolLink().WaveDirOverlay(painter, a, sx, sy);
        // One request paints the composite once, so code that wants it again has to raise the flag
        // before the next paint.
        if (m_compositePending) {
            m_compositePending = false;
            const Shape c = qv::views::CompositeShape(a->GetRes(0), a->GetRes(1), sx, sy);
            PaintShapes(painter, { &c, 1 }, pen.color());
        }
        painter.restore();
    });
}

void CView2d::DrawInto(QPainter& painter, int width, int height, const CLookPlane& plane,
    std::uint64_t z, std::uint64_t t)
{
    qv::Guarded("CView2d::Draw", [&] {
        // ImageBits reads the plane from m_position, so z and t are put there for this call and
        // the view's own position is restored afterwards. The local image leaves m_image, the
        // window's cache, untouched.
        SavePosition();
        m_position[0] = z;
        m_position[1] = t;
        QImage image;
        if (ImageBits(plane, image)) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRect(0, 0, width, height), image);
            painter.restore();
        }
        RestorePosition();
    });
}

// Copies the last mapped image, not the array, so nothing is written while m_image is null. Pixels
// go out as blue, green, red, with the top row first.
void CView2d::CopyPalToRgb(unsigned char* buffer) const
{
    qv::Guarded("CView2d::CopyPalToRgb", [&] {
        if (m_image.isNull() || !buffer || !m_look)
            return;
        CPal grey;
        const CPal& pal = m_look->PalPlane().palette ? *m_look->PalPlane().palette : grey;
        const int nx = m_image.width(), ny = m_image.height();
        // Rows are padded to a multiple of four bytes: 5 pixels need 15 bytes, and (15 + 3) / 4 *
        // 4 gives 16. The caller's buffer must hold row * ny bytes.
        const std::size_t row = (std::size_t(nx) * 3 + 3) / 4 * 4;
        for (int y = 0; y < ny; ++y) {
            const uchar* src = m_image.constScanLine(y);
            unsigned char* dst = buffer + std::size_t(y) * row;
            for (int x = 0; x < nx; ++x) {
                const PaletteEntry& e = pal.Entries()[src[x]];
                *dst++ = e.blue;
                *dst++ = e.green;
                *dst++ = e.red;
            }
            for (std::size_t pad = std::size_t(nx) * 3; pad < row; ++pad)
                *dst++ = 0;
        }
    });
}

bool CView2d::InitBitmap(QImage& bitmap)
{
    return qv::Guarded("CView2d::InitBitmap", false, [&] {
        // Emptied first, so that a refused size leaves a null bitmap, which is the sign tested
        // below.
        bitmap = QImage();
        const COstData* a = m_data[0];
        const std::uint64_t nx = a ? a->GetRes(0) : 0, ny = a ? a->GetRes(1) : 0;
        if (nx > 0 && ny > 0 && nx <= INT_MAX && ny <= INT_MAX && NewBitmapInfo24(int(nx), int(ny)))
            bitmap = QImage(int(nx), int(ny), QImage::Format_RGB888);
        if (bitmap.isNull()) {
            qv::host().warning("sorry, can not allocate bitmap!");
            return false;
        }
        return true;
    });
}

void CView2d::DrawBitmap(QImage& bitmap)
{
    qv::Guarded("CView2d::DrawBitmap", [&] {
        if (bitmap.isNull() || !m_look)
            return;
        QImage indexed;
        // Mapped into a local image, so this works before the window has been painted. The bitmap
        // must have the size InitBitmap gave it, one pixel per array element.
        if (!ImageBits(m_look->PalPlane(), indexed) || indexed.size() != bitmap.size())
            return;
        const QList<QRgb> table = indexed.colorTable();
        for (int y = 0; y < bitmap.height(); ++y) {
            const uchar* src = indexed.constScanLine(y);
            uchar* dst = bitmap.scanLine(y);
            for (int x = 0; x < bitmap.width(); ++x, dst += 3) {
                // An index beyond the colour table becomes black instead of reading past its end.
                const QRgb c = src[x] < table.size() ? table[src[x]] : 0;
                dst[0] = uchar(qRed(c));
                dst[1] = uchar(qGreen(c));
                dst[2] = uchar(qBlue(c));
            }
        }
        QPainter painter(&bitmap);
        // Scale 1 and no offset, as the bitmap holds the whole picture unzoomed.
        paintOverlay(painter, 0, 0, 1.0f, 1.0f);
    });
}

void CView2d::addToComposite(int mode)
{
    // Has to run before BeginRoi, so that the region drawn so far is kept before the next one
    // begins; the pending flag then has the next paint show the composite.
    qv::roiModel().KeepComposite();
    SetStatus(qv::views::BeginRoi(mode));
    m_compositePending = true;
    update();
    qv::views::toolLink().UpdateAll();
}

// True means taken, even when there was no array to work on; ids not listed here go to
// HandleCommand2d, whose answer is passed on.
bool CView2d::Run(int id)
{
    switch (id) {
    case qv::CmdEditData:
        if (m_data[0])
            qv::views::toolLink().EditData(m_data[0]);
        return true;
    case qv::CmdAddDraw:
        qv::Guarded("CView2d::OnAddDraw", [&] { addToComposite(6); });
        return true;
    case qv::CmdAddEllipse:
        qv::Guarded("CView2d::OnAddEllipse", [&] { addToComposite(5); });
        return true;
    case qv::CmdAddRect:
        qv::Guarded("CView2d::OnAddSquare", [&] { addToComposite(4); });
        return true;
    case qv::CmdAddX:
        qv::Guarded("CView2d::OnAddX", [&] { addToComposite(2); });
        return true;
    case qv::CmdAddY:
        qv::Guarded("CView2d::OnAddY", [&] { addToComposite(3); });
        return true;
    case qv::CmdMeanStdPlane:
        CalcRoi();
        return true;
    case qv::CmdMeanStdVolume:
        CalcRoiAll();
        return true;
    case qv::CmdMeanStdPerSlice:
        CalcRoiZAll();
        return true;
    case qv::CmdPlotAllZ:
        OnAltEnter();
        return true;
    case qv::CmdPlotProfile:
        PlotProfile();
        return true;
    case qv::CmdUndoAdd:
        qv::Guarded("CView2d::OnAddSquare", [&] {
            qv::roiModel().Undo();
            // The definition and the mode end with the undo, so the next press does not go on with
            // the region just taken back.
            twoD().defineKind = 0;
            C2d::SetOverlay(0);
            m_compositePending = true;
            update();
        });
        return true;
    default:
        return HandleCommand2d(id);
    }
}

// Gathers the few values the shared rules need, with 0 in place of a missing look, and asks
// CommandState2d first. An id without a rule gets the default state.
std::optional<qv::CommandState> CView2d::StateRule(int id) const
{
    qv::views::StateInputs2d in;
    in.component = m_look ? m_look->PalPlane().component : 0;
    in.radians = m_look ? m_look->radians : 0;
    in.units = m_look ? m_look->units : 0;
    in.hasUndo = m_data[0] && m_data[0]->HasUndo();
    if (qv::views::State2d s; qv::views::CommandState2d(id, in, s))
        return qv::CommandState { s.enabled, s.checked, s.checkable };
    // Paste without "binary_copy": the state stays the main frame's.
    if (id == qv::CmdEditPaste || id == qv::CmdPasteBinary)
        return std::nullopt;
    if (id == qv::CmdLockWindowLevel || id == qv::CmdStackWindowLevel) {
        qv::CommandState s;
        s.checkable = true;
        s.checked = id == qv::CmdLockWindowLevel ? twoD().lockWindowLevel != 0
                                                 : twoD().stackWindowLevel != 0;
        return s;
    }
    return qv::CommandState {};
}

// Rebuilds the parts of the popup that depend on the arrays and plots existing now. The two
// submenus are found by their title text, so a changed title leaves that part out without a
// message.
void CView2d::UpdateMenu(QMenu* popup)
{
    qv::Guarded("CView2d::UpdateMenu", [&] {
        const COstData* v = m_data[0];
        if (!popup || !v)
            return;
        QMenu* concatenate = nullptr;
        QMenu* profile = nullptr;
        for (QAction* a : popup->actions())
            if (QMenu* m = a->menu()) {
                if (a->text() == QStringLiteral("concatenate"))
                    concatenate = m;
                else if (a->text() == QStringLiteral("profile"))
                    profile = m;
            }
        // Running number for the item ids, shared by the six lists and carried on into the plot
        // ids below.
        int n = 0;
        CDataSpace& space = qv::globalDataSpace();
        if (concatenate) {
            static const char* const kNames[6] = { "right", "left", "top", "bottom", "front", "back" };
            const QList<QAction*> items = concatenate->actions();
            // Entries of an earlier opening are removed, or they would pile up. The loop runs over
            // a copy of the action list, so removing from the menu does not disturb it.
            for (auto it = items.rbegin(); it != items.rend(); ++it)
                for (const char* name : kNames)
                    if ((*it)->text() == QLatin1String(name)) {
                        concatenate->removeAction(*it);
                        delete *it;
                        break;
                    }
            QMenu* menus[6];
            for (int i = 0; i < 6; ++i)
                menus[i] = new QMenu(QString::fromLatin1(kNames[i]), concatenate);
            static const int kBase[6] = { 13859, 16427, 8725, 6159, 3591, 11293 };
            auto add = [&](int which, const COstData* a) {
                QAction* act = menus[which]->addAction(QString::fromUtf8(a->GetName()));
                act->setData(kBase[which] + n);
                // The item carries the array's name: the id alone is not unique.
                const std::string other = a->GetName();
                connect(act, &QAction::triggered, this, [this, which, other] { OnCat(which, other); });
            };
            for (int i = 0; i < space.GetCount(); ++i) {
                const COstData* a = space.GetData(i);
                if (!a)
                    continue;
                const bool sameType = a->GetType() == v->GetType();
                // Joining along one dimension needs the same type and equal sizes in the others.
                // Against a 64 x 32 view, a 64 x 48 array differs in dimension 1 alone and is
                // offered for top and bottom; one of the same size and type appears in all six
                // lists.
                if (sameType && a->GetRes(1) == v->GetRes(1) && a->GetRes(2) == v->GetRes(2)
                    && a->GetRes(3) == v->GetRes(3)) {
                    add(0, a);
                    add(1, a);
                    n += 2;
                }
                if (a->GetRes(0) == v->GetRes(0)) {
                    if (sameType && a->GetRes(2) == v->GetRes(2) && a->GetRes(3) == v->GetRes(3)) {
                        add(2, a);
                        add(3, a);
                        n += 2;
                    }
                    if (sameType && a->GetRes(1) == v->GetRes(1) && a->GetRes(3) == v->GetRes(3)) {
                        add(4, a);
                        add(5, a);
                        n += 2;
                    }
                }
            }
            for (QMenu* m : menus)
                concatenate->addMenu(m);
        }
        if (profile) {
            for (QAction* a : profile->actions())
                if (a->text() == QStringLiteral("append to...")) {
                    profile->removeAction(a);
                    delete a;
                }
            // Number of points a plot must have to be offered. In mode 10 it is the profile's
            // length in whole pixels plus one: from (0,0) to (3,4) the distance is 5, so 6 points.
            // In mode 0 it is the size of dimension 2. Other modes leave 0, and then no submenu is
            // added.
            std::uint64_t length = 0;
            const int checked = qv::views::GetOverlay2d(true);
            if (checked == 10) {
                if (const COstData* pr = space.FindData("ost_profile"); pr && pr->GetRes(0) == 2) {
                    FloatCursor c;
                    c.Bind(pr);
                    c.SeekIndex(0);
                    float p0[2] = {}, p1[2] = {};
                    c.ReadComplexAt(p0, 0);
                    c.ReadComplexAt(p1, 1);
                    const double dx = double(p1[0]) - p0[0], dy = double(p1[1]) - p0[1];
                    length = static_cast<std::uint64_t>(std::sqrt(dx * dx + dy * dy)) + 1;
                }
            } else if (checked == 0) {
                length = v->GetRes(2);
            }
            if (length >= 2) {
                auto* append = new QMenu(QStringLiteral("append to..."), profile);
                CWindowSpace& windows = qv::globalWindowSpace();
                int id = 1024 + n;
                for (int i = 0; i < windows.GetCount(); ++i) {
                    WindowItem* w = windows.GetData(i);
                    if (!w || w->kind != kKind1d || !w->view || !w->view->m_data[0])
                        continue;
                    const COstData* a = w->view->m_data[0];
                    // The plot's first dimension must match the length exactly, so that the
                    // appended values line up with the present ones.
                    if (a->GetRes(0) == length && a->GetRes(3) == 1 && a->GetRes(4) == 1
                        && a->GetRes(5) == 1 && a->GetType() == 18)
                    {
                        QAction* act = append->addAction(QString::fromUtf8(a->GetName()));
                        act->setData(id++);
                        // The connection keeps the plot's name, not its pointer, because the array
                        // may be gone by the time the item is chosen.
                        const std::string plot = a->GetName();
                        connect(act, &QAction::triggered, this, [this, plot] { OnAppend1d(plot); });
                    }
                }
                profile->addMenu(append);
            }
        }
    });
}
