// The x-y plot views: the kind record, opening windows, the view's set-up and closing, and the
// drawing (margins and axes as in the 1-D plots, then the lines of the two arrays).
#include "views/xy/viewxy.h"

#include "core/cursors.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/model/print_state.h"
#include "shell/paint_scope.h"
#include "views/base/kind_record.h"
#include "views/imaging/bitmap_info.h"
#include "views/model/display_options.h"
#include "views/model/histogram.h"
#include "views/model/pixel_map.h"
#include "views/oned/plot_axes.h"
#include "views/oned/plot_frame.h"
#include "views/oned/plot_symbol.h"
#include "views/tool_hooks.h"
#include "views/xy/viewxy_format.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QResizeEvent>
#include <QToolBar>

#include <algorithm>
#include <cmath>

using qv::views::xyState;

namespace {

// The x-y kind's mouse-mode buttons: the mode's own one pressed, the others (all three for
// another mode) released.
void checkModeButtons(int mode)
{
    for (const int id : { qv::CmdModeZoom, qv::CmdModePan, qv::CmdPointer })
        qv::views::CheckToolButton(id, id == qv::views::PlotModeButton(mode));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Kind record, document, opening windows

CViewXy*& CXy::ActiveView()
{
    // Handed out as a reference so that the view can set it on focus and clear it in its
    // destructor. It is null until an x-y view has had the focus and again after the active one
    // has closed.
    static CViewXy* view = nullptr;
    return view;
}

void CDocXy::AttachData(CFrameXy* frame, WindowItem* item, COstData* x, COstData* y,
    std::unique_ptr<CLook> look, const std::string& name)
{
    if (item)
        qv::CopyName(item->name, name.c_str());
    if (item) {
        // A plot size of zero or less in the options becomes 1, so the window entry describes at
        // least one pixel.
        item->width = std::max(1, CNewXy::Instance().plotWidth);
        item->height = std::max(1, CNewXy::Instance().plotHeight);
    }
    Attach(frame, item, x, std::move(look), name);
    m_suffix = name;
    // Attach is given only the x array; the second array of the pair has to be entered here.
    m_data[1] = y;
}

std::unique_ptr<CLook> CXy::NewLook(const COstData& x, const COstData& y)
{
    const std::uint64_t rows = std::max(x.GetRes(1), y.GetRes(1));
    // With ncolor 2 each row gets a line style of its own, up to kMaxItems; otherwise one style
    // serves all rows. The larger row count decides: x with 1 row and y with 5 give 5 styles. Rows
    // beyond the last style start again at the first when drawn.
    const int n = CNewXy::Instance().ncolor == 2
        ? int(std::clamp<std::uint64_t>(rows, 1, CLook::kMaxItems))
        : 1;
    auto look = std::make_unique<CLook>(CMdiView::kKindXy);
    if (!look->NewLines(n))
        return nullptr;
    return look;
}

CFrameXy* CXy::DisplayWindow(COstData* x, COstData* y, int component, const std::string& name)
{
    return qv::Guarded("CXy::DisplayWindow", static_cast<CFrameXy*>(nullptr), [&]() -> CFrameXy* {
        if (!x || !y)
            return nullptr;
        std::unique_ptr<CLook> look = NewLook(*x, *y);
        if (!look)
            return nullptr;
        // The component is set for both arrays before the axes are fitted, so that the fit is made
        // for the values the lines will show.
        look->SetLineIqmp(component);
        look->SetLineIqmpY(component);
        look->FitAxesXy(*x, *y);
        return DisplayWindow(x, y, std::move(look), name);
    });
}

// Opens the window with the look as it is handed in: the axes are not fitted here, which keeps
// those read from a workspace. The look is used up by the call, also when no window comes of it.
CFrameXy* CXy::DisplayWindow(
    COstData* x, COstData* y, std::unique_ptr<CLook> look, const std::string& name)
{
    return qv::Guarded("CXy::DisplayWindow", static_cast<CFrameXy*>(nullptr), [&]() -> CFrameXy* {
        if (!x || !y || !look)
            return nullptr;
        // The callback connects document, window entry and arrays, and takes the look with it. The
        // y array is also passed on its own at the end, because the call otherwise names only x.
        auto [frame, view] = qv::views::OpenDataWindow<CFrameXy, CDocXy, CViewXy>(CXyRecord(), x,
            [&](WindowItem* item, CFrameXy& f, CDocXy& d) { d.AttachData(&f, item, x, y, std::move(look), name); },
            { y });
        if (view)
            view->SizeFrame();
        return frame;
    });
}

void CXy::SetActive(int mode)
{
    qv::Guarded("CXy::SetActive", [&] {
        // The mode is shared by all x-y views, so one change here sets the buttons and then the
        // pointer of every open x-y window, not just of the active one.
        xyState().mouseMode = mode;
        checkModeButtons(mode);
        // The pointer shape of every x-y view follows the mode.
        CWindowSpace& windows = qv::globalWindowSpace();
        for (int i = 0; i < windows.GetCount(); ++i)
            if (WindowItem* item = windows.GetData(i); item && item->kind == CMdiView::kKindXy)
                if (auto* v = dynamic_cast<CViewXy*>(item->view))
                    v->ShowCursor();
    });
}

bool CXy::SelectRoiColor(QWidget* parent)
{
    return qv::views::ChooseKindColor("CXy::SelectRoiColor", xyState().roiColor, parent);
}

void CXy::PrintfOptions(std::FILE* file)
{
    qv::Guarded("CXy::PrintfOptions", [&] { xyState().PrintfOptions(file); });
}

void CXy::ScanfOptions(OptionReader& reader)
{
    qv::GuardedScan("CXy::ScanfOptions", [&] { xyState().ScanfOptions(reader); });
}

void qv::views::RegisterXyKind(COstrelApp& app)
{
    RegisterKind(app, CXyRecord(), qv::PrefComponent::KindXy, &CXy::ScanfOptions, &CXy::PrintfOptions);
}

// ---------------------------------------------------------------------------------------
// The view: set-up, focus, closing

CViewXy::CViewXy(QWidget* parent)
    : CViewPlot(kKindXy, parent)
{
}

CViewXy::~CViewXy()
{
    qv::Guarded("CViewXy::~CViewXy", [&] {
        // Clears the pointer only if it still names this view, so closing a window in the
        // background does not take the active state from another one.
        if (CXy::ActiveView() == this)
            CXy::ActiveView() = nullptr;
    });
}

void CViewXy::OnInitialUpdate(CMdiDoc& document)
{
    qv::Guarded("CViewXy::OnInitialUpdate", [&] {
        // The base class goes first; the arrays and the window entry are read and tested only
        // after it.
        CViewBase::OnInitialUpdate(document);
        const COstData* x = m_data[0];
        const COstData* y = m_data[1];
        if (!x || !y || !m_item)
            return;
        ResClamped rx, ry;
        x->GetResClamped(rx);
        y->GetResClamped(ry);
        // The stack is as long as the longer of the two arrays in each direction: x with 1 plane
        // and y with 20 gives 20 positions.
        m_item->nz = std::max(rx.z, ry.z);
        m_item->nt = std::max(rx.t, ry.t);
        m_item->nu = std::max(rx.u, ry.u);
        m_item->nv = std::max(rx.v, ry.v);
        // The ranges have to be found before the status line below, which prints the smallest and
        // largest y value from m_dataY.
        FindXMaxmin();
        FindYMaxmin();
        SizeFrame();
        SetStatus(" min,max= " + qv::views::formatted(y, m_dataY[0]) + ", " + qv::views::formatted(y, m_dataY[1]));
    });
}

void CViewXy::SizeFrame()
{
    if (m_item) {
        // Keeps the remembered mouse position inside the plot after it has shrunk: at width 400
        // the range is 0 to 399. The inner max keeps the upper limit from going below the lower
        // one at width 0, which std::clamp does not allow.
        m_mouse.setX(std::clamp(m_mouse.x(), 0, std::max(0, m_item->width - 1)));
        m_mouse.setY(std::clamp(m_mouse.y(), 0, std::max(0, m_item->height - 1)));
    }
    CViewPlot::SizeFrame();
}

void CViewXy::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    qv::Guarded("CViewXy::OnSetFocus", [&] {
        CXy::ActiveView() = this;
        const int mode = xyState().mouseMode;
        checkModeButtons(mode);
        qv::views::CheckToolButton(qv::CmdLockAxis, xyState().lockAxis != 0);
        if (CMainFrame* frame = CMainFrame::Instance())
            if (m_data[0]) {
                // Gaining the focus makes this view's x array the one the tools work on, and the
                // undo text of the main window is taken from the same array.
                qv::views::toolLink().SetToolData(m_data[0], 1);
                frame->SetUndoText(m_data[0]->GetUndoText());
            }
        UpdateScrollStatus();
        update();
    });
}

// ---------------------------------------------------------------------------------------
// Drawing

void CViewXy::InitBitmap(QImage& bitmap)
{
    // The steps are kept for the crash report.
    g_InitBitmap = 1;
    try {
        // The old picture is released before the new one is made, so the two need not fit in
        // memory together. From here on each failure leaves a null image, which RenderPlot tests
        // before it paints.
        bitmap = QImage();
        g_InitBitmap = 7;
        if (!NewBitmapInfo24(m_W, m_H))
            return;
        g_InitBitmap = 9;
        QImage made(m_W, m_H, QImage::Format_RGB888);
        g_InitBitmap = 10;
        if (made.isNull()) {
            qv::host().warning("bad HBITMAP");
            return;
        }
        bitmap = std::move(made);
        g_InitBitmap = 16;
    } catch (...) {
        bitmap = QImage();
    }
}

void CViewXy::RenderPlot()
{
    qv::Guarded("CViewXy::OnDraw", [&] {
        if (!m_item || !m_look)
            return;
        SetPlotSize(m_item->width, m_item->height, 1.0f);
        const QSize before = m_image.size();
        // The picture is kept as long as its size matches and is painted over; it is made anew
        // only for a new size.
        if (m_image.width() != m_W || m_image.height() != m_H)
            InitBitmap(m_image);
        if (m_image.isNull())
            return;
        QPainter p(&m_image);
        RepaintPlot(p);
        // Cleared only after the painting is done, so a paint that is broken off leaves the view
        // marked for redrawing.
        m_redraw = 0;
        // A new size is shown (other paints keep the read-out).
        if (!before.isNull() && before != m_image.size())
            SetStatus(std::to_string(m_item->width) + " x " + std::to_string(m_item->height));
    });
}

std::unique_ptr<BitmapInfoHeader> CViewXy::GetBitmapInfo(bool scaled) const
{
    // Undoes the enlargement used for drawing: a width of 1200 at scale 3 is described as 400. A
    // scale below 1 truncates to 0 and is raised to 1 to keep the division valid.
    const int s = scaled ? std::max(1, int(m_scale)) : 1;
    return NewBitmapInfo24(m_W / s, m_H / s);
}

void CViewXy::PaintPlot(QPainter& p)
{
    // The axes have a guard of their own, so the lines are still drawn if the axes fail.
    qv::Guarded("CViewXy::RepaintAxis", [&] { qv::views::PaintAxes(p, *m_look, m_map, m_scale, m_clip); });
    repaintLines(p);
}

void CViewXy::lineValues(std::uint64_t row, std::vector<float>& xs, std::vector<float>& ys) const
{
    const COstData* xa = m_data[0];
    const COstData* ya = m_data[1];
    const std::uint64_t points = xs.size();
    // Both rows start as NAN, so each early return below leaves points that repaintLines skips and
    // not values from the row before. The caller sizes the two vectors, and they must be equally
    // long.
    std::fill(xs.begin(), xs.end(), NAN);
    std::fill(ys.begin(), ys.end(), NAN);
    const char* px = CurrentPlane(xa);
    const char* py = CurrentPlane(ya);
    if (!px || !py || xa->GetType() < 0 || ya->GetType() < 0 || m_look->lines.empty())
        return;
    const CLookLine& l = m_look->lines[row % m_look->lines.size()];
    const std::uint64_t nxX = xa->GetRes(0), nyX = xa->GetRes(1), nxY = ya->GetRes(0),
                        nyY = ya->GetRes(1);
    // Has to come before the remainders below, which would divide by zero for an empty array.
    if (!nxX || !nyX || !nxY || !nyY)
        return;
    // One row of each array, then the points repeat the shorter row.
    std::vector<float> rx(nxX), ry(nxY);
    // The row offset is in bytes, and an array with fewer rows starts over: with 1 row in x and 5
    // in y, row 4 pairs row 0 of x with row 4 of y.
    qv::views::GatherComponent(
        px + (row % nyX) * xa->GetBytesX(), xa->GetType(), l.iqmp, nxX, rx.data());
    qv::views::GatherComponent(
        py + (row % nyY) * ya->GetBytesX(), ya->GetType(), l.iqmpy, nxY, ry.data());
    for (std::uint64_t j = 0; j < points; ++j) {
        // The shorter row repeats along the points: with 4 x values and 8 y values, point 5 takes
        // x value 1 and y value 5.
        xs[j] = rx[j % nxX];
        ys[j] = ry[j % nxY];
    }
}

void CViewXy::repaintLines(QPainter& p)
{
    qv::Guarded("CViewXy::RepaintLines", [&] {
        const COstData* xa = m_data[0];
        const COstData* ya = m_data[1];
        if (!xa || !ya || m_look->lines.empty())
            return;
        const qv::views::XySizes sizes { xa->GetRes(0), xa->GetRes(1), ya->GetRes(0),
            ya->GetRes(1) };
        const std::uint64_t rows = sizes.Rows(), points = sizes.Points();
        if (points == 0)
            return;
        const qv::views::PlotMap& m = m_map;
        // The clip holds left, right, top and bottom in that order, while QRect wants a corner and
        // a size. It keeps points outside the axis range from being drawn over the margins.
        p.setClipRect(QRect(m_clip[0], m_clip[2], m_clip[1] - m_clip[0], m_clip[3] - m_clip[2]));
        std::vector<float> xs(points), ys(points);
        std::vector<QPoint> pts;
        // The reservation stops at 1048576 points, the length at which a run is drawn in pieces,
        // so a huge array does not claim room it would not use.
        pts.reserve(std::size_t(std::min<std::uint64_t>(points, 1u << 20)));
        for (std::uint64_t i = 0; i < rows; ++i) {
            const CLookLine& l = m_look->lines[i % m_look->lines.size()];
            lineValues(i, xs, ys);
            const QColor color = qv::ColorOf(l.color);
            QPen pen(color);
            pen.setWidth(qv::views::PixelTrunc(float(l.thick) * m_scale));
            const QBrush brush(color);
            p.setPen(pen);
            p.setBrush(brush);
            const PlotSymbol symbol(
                &p, l.symbol, qv::views::PixelTrunc(float(l.symsize) * m_scale), l.color, &brush);
            // Runs of finite points are joined; a value that is not finite breaks the line.
            pts.clear();
            auto flush = [&] {
                // A thickness of 0 means symbols without a line. It needs its own test, because Qt
                // draws a pen of width 0 as a line one pixel wide. A run of a single point gives
                // no line either, just its symbol.
                if (l.thick != 0 && pts.size() > 1)
                    p.drawPolyline(pts.data(), int(pts.size()));
                pts.clear();
            };
            for (std::uint64_t j = 0; j < points; ++j) {
                if (!std::isfinite(xs[j]) || !std::isfinite(ys[j])) {
                    flush();
                    continue;
                }
                const QPoint q(m.X(xs[j]), m.Y(ys[j]));
                // Symbols are drawn as the points come and the line only when its run is flushed,
                // so the line lies over the symbols of its run.
                if (l.symbol != 0)
                    symbol.Draw(q.x(), q.y());
                pts.push_back(q);
                if (pts.size() >= (1u << 20)) { // long lines go in pieces
                    // The last point of a piece is also the first of the next one; without it
                    // there would be a gap between the two.
                    const QPoint last = pts.back();
                    flush();
                    pts.push_back(last);
                }
            }
            // The last run of a row has no break after it and would otherwise not be drawn.
            flush();
        }
        // The painter belongs to the caller, so the clip and the brush set for the lines are taken
        // off again before it goes back.
        p.setClipping(false);
        p.setBrush(Qt::NoBrush);
    });
}

void CViewXy::PaintOverlay(QPainter& p)
{
    qv::Guarded("CViewXy::OverlayDraw", [&] {
        // The zoom rectangle is drawn only in mouse mode 9 and while m_zoomState is 2; otherwise
        // neither the picture nor the status line is touched.
        if (!m_look || xyState().mouseMode != 9 || m_zoomState != 2)
            return;
        p.save();
        p.setPen(QPen(qv::ColorOf(m_look->roiColor), 1));
        p.setBrush(Qt::NoBrush);
        const qv::views::PlotMap& m = m_map;
        // Maps a value to a pixel across the plot area: with xmin 0, xspan 10, AW 400 and L 50,
        // the value 2.5 gives 150. The y version counts upward from the bottom edge T + AH, since
        // pixel rows grow downward.
        auto xo = [&](float v) {
            return qv::views::PixelTrunc((v - m.xmin) * float(m.AW) / m.xspan + float(m.L));
        };
        auto yo = [&](float v) {
            return qv::views::PixelTrunc(float(m.T + m.AH) - (v - m.ymin) * float(m.AH) / m.yspan);
        };
        // The corners are in data units and the second may lie left of or above the first, so the
        // rectangle is normalized before drawing.
        p.drawRect(QRect(QPoint(xo(m_zoom[0]), yo(m_zoom[1])), QPoint(xo(m_zoom[2]), yo(m_zoom[3])))
                       .normalized());
        SetStatus(
            qv::views::XyZoomText(qv::views::formatted(m_data[0], m_zoom[0]), qv::views::formatted(m_data[1], m_zoom[1]),
                qv::views::formatted(m_data[0], m_zoom[2]), qv::views::formatted(m_data[1], m_zoom[3])));
        p.restore();
    });
}

void CViewXy::DrawKind(bool newValues)
{
    // New values go through ResizeDrawXy, which can refit the axes; a plain redraw keeps the axes
    // as they are.
    if (newValues)
        ResizeDrawXy();
    else
        DrawNow();
}

// ---------------------------------------------------------------------------------------
// Data ranges and fits

void CViewXy::FindXMaxmin()
{
    qv::Guarded("CViewXy::FindXMaxmin", [&] {
        // The range of the component the lines show (after a component command the axes
        // follow it), over all planes, widened when empty or relatively narrow.
        const int c = m_look && !m_look->lines.empty() ? m_look->lines[0].iqmp : 0;
        // FindRange takes the maximum before the minimum, whereas the member holds the minimum at
        // index 0. The same order applies to the y array.
        if (m_data[0])
            CLook::FindRange(*m_data[0], c, m_dataX[1], m_dataX[0]);
        // Written as a negated comparison so that a NAN in either limit also leads to the range -1
        // to 1; a plain "greater than" test would let it through.
        if (!(m_dataX[0] <= m_dataX[1])) { // no finite value
            m_dataX[0] = -1.0f;
            m_dataX[1] = 1.0f;
        }
    });
}

void CViewXy::FindYMaxmin()
{
    qv::Guarded("CViewXy::FindYMaxmin", [&] {
        // The y array has its own component in the line style, iqmpy, which may differ from the
        // one used for x. As with x, the first line decides for all rows.
        const int c = m_look && !m_look->lines.empty() ? m_look->lines[0].iqmpy : 0;
        if (m_data[1])
            CLook::FindRange(*m_data[1], c, m_dataY[1], m_dataY[0]);
        if (!(m_dataY[0] <= m_dataY[1])) {
            m_dataY[0] = -1.0f;
            m_dataY[1] = 1.0f;
        }
    });
}

void CViewXy::ResizeDrawXy()
{
    qv::Guarded("CViewXy::ResizeDraw", [&] {
        COstData* x = m_data[0];
        COstData* y = m_data[1];
        if (!x || !y || !m_look)
            return;
        qv::views::WrapPosition(*this);
        // The background colour is saved around the fit and put back after it, so refitting the
        // axes does not change it.
        const std::uint32_t bg = m_look->screen.background;
        // A request on either array refits both axes and both ranges. The request itself is not
        // cleared here.
        if (x->IsRescaleRequested() || y->IsRescaleRequested()) {
            m_look->FitAxesXy(*x, *y);
            FindXMaxmin();
            FindYMaxmin();
        }
        m_look->screen.background = bg;
        DrawNow();
    });
}

void CViewXy::ResizeXDraw()
{
    qv::Guarded("CViewXy::ResizeXDraw", [&] {
        if (m_data[0] && m_data[0]->IsRescaleRequested()) {
            // The order matters: the x range first, then the axis built from it, then the legend
            // and the crossings, which are placed by the axes. The y range is the one found
            // earlier, since only x is refitted.
            FindXMaxmin();
            qv::Guarded("CViewXy::UpdateXAxis",
                [&] { qv::views::UpdateAxis(*m_look, true, m_dataX[0], m_dataX[1]); });
            qv::views::PlaceLegendAndCrossings(*m_look, m_dataY[0], m_dataY[1], true);
        }
        DrawNow();
    });
}

void CViewXy::ResizeYDraw()
{
    qv::Guarded("CViewXy::ResizeYDraw", [&] {
        // The counterpart for y: the request is read from the second array and the x axis stays as
        // it is.
        if (m_data[1] && m_data[1]->IsRescaleRequested()) {
            FindYMaxmin();
            qv::Guarded("CViewXy::UpdateYAxis",
                [&] { qv::views::UpdateAxis(*m_look, false, m_dataY[0], m_dataY[1]); });
            qv::views::PlaceLegendAndCrossings(*m_look, m_dataY[0], m_dataY[1], true);
        }
        DrawNow();
    });
}

void CViewXy::DrawNewAxisXy()
{
    qv::Guarded("CViewXy::DrawNewAxis", [&] {
        // Finds both ranges and sets both axes without asking for a rescale request, unlike the
        // three methods above.
        FindXMaxmin();
        FindYMaxmin();
        qv::views::DrawNewAxis(*m_look, m_dataX, m_dataY);
        DrawNow();
    });
}
