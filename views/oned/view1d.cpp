/*
 * Implements the 1-D plot windows, from opening a window and its look to drawing, read-out and
 * mouse work. C1d opens windows and registers the kind, CDoc1d ties an array and look to a window
 * entry, and CView1d draws and edits. Painting sets up m_map, which the mouse handlers use to turn
 * pixels into columns and values. The mouse mode and the state from oneD are shared by all views
 * of the kind, while anchors, zoom corners and the cursor belong to one view. Range changes go
 * through FindMaxmin and an axis update before the redraw.
 */
#include "views/oned/view1d.h"

#include "arrayops/roi/roi_model.h"
#include "arrayops/statistics/roi_statistics.h"
#include "core/cursors.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/element_type.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/roi_shift.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/app.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "shell/paint_scope.h"
#include "shell/model/mfi.h"
#include "shell/model/print_state.h"
#include "shell/model/tool_slots.h"
#include "views/imaging/bitmap_info.h"
#include "views/model/display_options.h"
#include "views/model/pixel_map.h"
#include "views/model/stack_scroll.h"
#include "views/model/twod_model.h"
#include "views/model/xy_model.h"
#include "views/oned/plot_axes.h"
#include "views/oned/plot_frame.h"
#include "views/oned/plot_symbol.h"
#include "views/tool_hooks.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

using qv::views::oneD;

namespace {

// "roi_x" through the one ROI lookup of the views and the ROI model.
COstData* findRoiX()
{
    return qv::FindRoiArray("roi_x");
}

// "roi_x" with a buffer of at least two i4 values (what the view writes).
std::int32_t* roiValues(COstData* a)
{
    // Requiring two readable values up front lets the mouse handlers write both edges without a
    // further size test. A null array is accepted and gives null.
    if (!a || a->GetType() != qv::kTypeI4 || !a->GetBuffer() || qv::views::RoiReadable(*a) < 2)
        return nullptr;
    return static_cast<std::int32_t*>(a->GetBuffer());
}

// Changes the first dimension and keeps the other five. The handlers use a count of 1 for a range
// with its first edge set and 2 for a complete one.
void setRoiCount(COstData* a, std::uint64_t n)
{
    a->SetRes(n, a->GetRes(1), a->GetRes(2), a->GetRes(3), a->GetRes(4), a->GetRes(5));
}

void updateViews()
{
    qv::host().updateViews();
}

std::string formatted(const COstData& a, float v)
{
    std::string t;
    a.FormatValue(t, v);
    return t;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Kind record, document, opening windows

CView1d*& C1d::ActiveView()
{
    // Handed out by reference so that focus can set it and the destructor can clear it. It is null
    // until a view has had the focus, so callers must test it.
    static CView1d* view = nullptr;
    return view;
}

void CDoc1d::AttachData(CFrame1d* frame, WindowItem* item, COstData* array,
    std::unique_ptr<CLook> look, const std::string& suffix)
{
    // The name is copied before Attach because the title passed there is built from item->name.
    // Without an entry the title is a blank and the suffix.
    if (item && array)
        qv::CopyName(item->name, array->GetName());
    if (item) {
        // A stored plot size of 0 or less becomes 1, so the entry starts with a usable size.
        item->width = std::max(1, CNew1d::Instance().plotWidth);
        item->height = std::max(1, CNew1d::Instance().plotHeight);
    }
    Attach(frame, item, array, std::move(look), std::string(item ? item->name : "") + " " + suffix);
    m_suffix = suffix;
}

// A negative component leaves the line records as NewLines made them. An overlay of -1 leaves the
// step alone as well, and lets the linesOverlayed option decide how many records are made.
std::unique_ptr<CLook> C1d::NewLook(const COstData& array, int component, int overlay)
{
    const CNew1d& o = CNew1d::Instance();
    // One line record per row at most as many as a look may hold; further rows reuse them.
    const int rows = int(std::clamp<std::uint64_t>(array.GetRes(1), 1, CLook::kMaxItems));
    int n = 1;
    // Rows get records of their own when ncolor is 2 or the lines are not overlaid; otherwise one
    // record serves them all. Five rows with overlay 1 and another ncolor give one record, while
    // overlay 0 gives five.
    if (o.ncolor == 2 || overlay == 0 || (overlay == -1 && o.linesOverlayed == 0))
        n = rows;
    auto look = std::make_unique<CLook>(CMdiView::kKind1d);
    if (!look->NewLines(n))
        return nullptr;
    if (component >= 0)
        look->SetLineIqmp(component);
    if (overlay >= 0)
        look->SetLineOverlayStep(overlay);
    return look;
}

CFrame1d* C1d::DisplayWindow(COstData* array, int component, int overlay)
{
    return qv::Guarded("C1d::DisplayWindow", static_cast<CFrame1d*>(nullptr), [&]() -> CFrame1d* {
        if (!array)
            return nullptr;
        std::unique_ptr<CLook> look = NewLook(*array, component, overlay);
        if (!look)
            return nullptr;
        // The axes are fitted to the array before the look is handed over, since the other
        // overload opens the window with the look as it receives it.
        look->FitAxes1d(*array);
        return DisplayWindow(array, std::move(look), std::string());
    });
}

// Takes ownership of the look. The setup callback moves it into the document, so that callback can
// be run only once for a window.
CFrame1d* C1d::DisplayWindow(COstData* array, std::unique_ptr<CLook> look, const std::string& suffix)
{
    return qv::Guarded("C1d::DisplayWindow", static_cast<CFrame1d*>(nullptr), [&]() -> CFrame1d* {
        if (!array)
            return nullptr;
        auto [frame, view] = qv::views::OpenDataWindow<CFrame1d, CDoc1d, CView1d>(C1dRecord(), array,
            [&](WindowItem* item, CFrame1d& f, CDoc1d& d) { d.AttachData(&f, item, array, std::move(look), suffix); });
        if (view)
            view->SizeFrame();
        return frame;
    });
}

int C1d::GetOverlay()
{
    return qv::Overlay1d();
}

void C1d::SetActive(int mode)
{
    qv::Guarded("C1d::SetActive", [&] {
        // The mode is stored first, because the redraw at the end reads it to choose the overlay.
        // A mode without a button leaves the toolbar as it is, and just the active view is redrawn
        // here.
        CMdiView::SetMouseMode(CMdiView::kKind1d, mode);
        const int button = qv::views::PlotModeButton(mode);
        if (button)
            qv::views::CheckToolButton(button, true);
        if (CView1d* v = ActiveView())
            v->DrawNow();
    });
}

bool C1d::SelectBgColor(QWidget* parent)
{
    return qv::views::ChooseKindColor("C1d::SelectBgColor", oneD().bgColor, parent);
}

bool C1d::SelectRoiColor(QWidget* parent)
{
    return qv::views::ChooseKindColor("C1d::SelectRoiColor", oneD().roiColor, parent);
}

void C1d::PrintfOptions(std::FILE* file)
{
    qv::Guarded("C1d::PrintfOptions", [&] { oneD().PrintfOptions(file); });
}

void C1d::ScanfOptions(OptionReader& reader)
{
    qv::GuardedScan("C1d::ScanfOptions", [&] { oneD().ScanfOptions(reader); });
}

void qv::views::Register1dKind(COstrelApp& app)
{
    // The colour steps are installed when this provider runs; with no main frame at that moment
    // they are left out and the template is still made.
    app.templates.provide("C1d", [] {
        // The main frame's colour entries choose the 1-D kind's colours; the x-y kind takes
        // the background, the 2-D and x-y kinds the ROI colour.
        if (CMainFrame* frame = CMainFrame::Instance()) {
            frame->steps.selectBackgroundColor = [frame] {
                // A false result returns before the copy, so the other kinds keep their colours.
                if (!C1d::SelectBgColor(frame))
                    return false;
                qv::views::xyState().bgColor = oneD().bgColor;
                return true;
            };
            frame->steps.selectRoiColor = [frame] {
                if (!C1d::SelectRoiColor(frame))
                    return false;
                qv::views::twoD().roiColor = oneD().roiColor;
                qv::views::xyState().roiColor = oneD().roiColor;
                return true;
            };
        }
        return C1dRecord().NewTemplate();
    });
    app.preferences.set(
        qv::PrefComponent::Kind1d, [](OptionReader& r) { C1d::ScanfOptions(r); },
        [](std::FILE* f) { C1d::PrintfOptions(f); });
}

// ---------------------------------------------------------------------------------------
// The view

CView1d::CView1d(QWidget* parent)
    : CViewPlot(kKind1d, parent)
{
}

CView1d::~CView1d()
{
    qv::Guarded("CView1d::~CView1d", [&] {
        // Clears the shared pointer only if it still names this view. Otherwise another view has
        // taken the focus since and must stay active, while a pointer left behind would make
        // SetActive draw a destroyed view.
        if (C1d::ActiveView() == this)
            C1d::ActiveView() = nullptr;
    });
}

void CView1d::OnInitialUpdate(CMdiDoc& document)
{
    qv::Guarded("CView1d::OnInitialUpdate", [&] {
        // The base call comes first, since the array and window entry are read right after it.
        // Without either of them the rest is skipped.
        CViewBase::OnInitialUpdate(document);
        COstData* a = m_data[0];
        if (!a || !m_item)
            return;
        TakeStackExtent(*a);
        // Fills m_dataY, which the status text below reports.
        FindMaxmin();
        SizeFrame();
        SetStatus(" min,max= " + formatted(*a, m_dataY[0]) + ", " + formatted(*a, m_dataY[1]));
    });
}

void CView1d::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    qv::Guarded("CView1d::OnSetFocus", [&] {
        // From here on C1d::SetActive redraws this view.
        C1d::ActiveView() = this;
        static const int kGroup[4] = { qv::CmdSelectXRange, qv::CmdModeZoom, qv::CmdModePan, qv::CmdPointer };
        const int mode = CMdiView::MouseMode(CMdiView::kKind1d);
        // The mode belongs to the kind, so all four buttons are set again on focus: the one
        // matching the mode is checked and the others are cleared. A mode without a button clears
        // all four.
        for (int id : kGroup)
            qv::views::CheckToolButton(id, id == qv::views::PlotModeButton(mode));
        qv::views::CheckToolButton(qv::CmdLockAxis, oneD().lockAxis != 0);
        if (CMainFrame* frame = CMainFrame::Instance()) {
            if (m_data[0]) {
                qv::views::toolLink().SetToolData(m_data[0], 1);
                frame->SetUndoText(m_data[0]->GetUndoText());
            }
        }
        UpdateScrollStatus();
        update();
    });
}

void CView1d::MouseModeChanged()
{
    ShowCursor();
    update();
}

// ---------------------------------------------------------------------------------------
// Drawing

void CView1d::RenderPlot()
{
    qv::Guarded("CView1d::OnDraw", [&] {
        if (!m_item || !m_look)
            return;
        SetPlotSize(m_item->width, m_item->height, 1.0f);
        // The image is kept between draws and replaced when its size no longer matches the plot.
        // The limit of 1 avoids asking Qt for an empty image.
        if (m_image.width() != m_W || m_image.height() != m_H)
            m_image = QImage(std::max(1, m_W), std::max(1, m_H), QImage::Format_RGB32);
        if (m_image.isNull())
            return;
        QPainter p(&m_image);
        RepaintPlot(p);
        // Reached only after painting, so an early return leaves the redraw request standing.
        m_redraw = 0;
    });
}

// Reads m_look without a test, so the look must be present. Without an array one row is assumed.
float CView1d::OverlayMax() const
{
    return qv::views::OverlayMax(*m_look, m_data[0] ? m_data[0]->GetRes(1) : 1);
}

void CView1d::PaintPlot(QPainter& p)
{
    // The order matters twice: the grid lies under the axes and lines, and it reads m_clip before
    // repaintAxis narrows it. The lines come last because they are clipped to the narrowed limits.
    repaintGrid(p);
    repaintAxis(p);
    repaintLines(p);
}

void CView1d::repaintGrid(QPainter& p)
{
    qv::Guarded("CView1d::RepaintGrid", [&] {
        const qv::views::PlotMap& m = m_map;
        // The limits start crossed over so that the first axis sets them. With a clip of 0 to 300
        // in height, top starts at 300 and bottom at 0; an x axis at 280 makes both 280, and a y
        // axis from 280 to 20 then moves top to 20. The grid lines thus span the area the shown
        // axes enclose.
        int top = m_clip[3], bottom = m_clip[2], left = m_clip[1], right = m_clip[0];
        for (const auto& slot : m_look->axes) {
            if (!slot || !slot->show)
                continue;
            const CLookAxis& a = *slot;
            if (a.IsX()) {
                const int y = a.xyz == 1 ? m.Y(a.crossat) : m.YTop(a.crossat);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                const int x0 = m.XAxisValue(a.range[0], a), x1 = m.XAxisValue(a.range[1], a);
                left = std::min({ left, x0, x1 });
                right = std::max({ right, x0, x1 });
            } else {
                const int x = m.X(a.crossat);
                left = std::min(left, x);
                right = std::max(right, x);
                const int y0 = m.YAxisValue(a.range[0], a), y1 = m.YAxisValue(a.range[1], a);
                top = std::min({ top, y0, y1 });
                bottom = std::max({ bottom, y0, y1 });
            }
        }
        for (const auto& slot : m_look->axes) {
            if (!slot || !slot->show || !slot->grid)
                continue;
            const CLookAxis& a = *slot;
            QPen pen(qv::ColorOf(qv::views::GridColor(a.color, m_look->screen.background)));
            pen.setWidth(qv::views::PixelTrunc(float(a.axThick) * m_scale));
            p.setPen(pen);
            // Written as a negated comparison so that a NaN step is skipped along with 0 and
            // negative ones.
            if (!(a.tick > 0.0f))
                continue;
            // The first grid line is the first multiple of the step inside the range, the same
            // start as the major ticks have in PaintAxes.
            const float first = std::ceil(a.range[0] / a.tick) * a.tick;
            if (a.IsX()) {
                qv::views::ForSteps(first, a.range[1], a.tick, a.tick, [&](float v) {
                    const int x = m.XAxisValue(v, a);
                    p.drawLine(x, top, x, bottom);
                    return x;
                });
            } else {
                qv::views::ForSteps(first, a.range[1], a.minortick, a.tick, [&](float v) {
                    const int y = m.YAxisValue(v, a);
                    p.drawLine(left, y, right, y);
                    return y;
                });
            }
        }
    });
}

void CView1d::repaintAxis(QPainter& p)
{
    // Passes m_clip to be narrowed by axes with their clip flag; repaintLines picks up the result.
    qv::Guarded("CView1d::RepaintAxis", [&] { qv::views::PaintAxes(p, *m_look, m_map, m_scale, m_clip); });
}

void CView1d::repaintLines(QPainter& p)
{
    qv::Guarded("CView1d::RepaintLines", [&] {
        const COstData* a = m_data[0];
        if (!a || !a->GetBuffer() || a->GetType() < 0 || m_look->lines.empty())
            return;
        const std::uint64_t nx = a->GetRes(0), ny = a->GetRes(1);
        if (nx == 0)
            return;
        // Works on a copy, so the band height found here stays out of m_map. With AH = 300 and
        // omax = 2 each band is 100 pixels high.
        qv::views::PlotMap m = m_map;
        m.omax = qv::views::OverlayMax(*m_look, 0);
        m.B = float(m.AH) / (m.omax + 1.0f);
        // A clip rectangle is set only if some axis has narrowed the limits from the whole image.
        const bool clipping = m_clip[0] != 0 || m_clip[1] != m_W || m_clip[2] != 0 || m_clip[3] != m_H;
        const char* plane = CurrentPlane(a);
        if (!plane)
            return;
        const std::uint64_t rowBytes = a->GetBytesX();
        std::vector<float> values(nx);
        // QPolygon is sized with an int here, so longer rows are cut at INT_MAX points.
        QPolygon points(int(std::min<std::uint64_t>(nx, INT_MAX)));
        const std::size_t count = m_look->lines.size();
        for (std::uint64_t r = 0; r < ny; ++r) {
            // Rows beyond the records start again at the first: with three records, row 4 uses
            // record 1.
            const CLookLine& l = m_look->lines[r % count];
            qv::views::GatherComponent(plane + r * rowBytes, a->GetType(), l.iqmp, nx, values.data());
            if (clipping) {
                // The clip window moves down with the row's band and keeps its size. A top of 20
                // with overlay 1 and B = 100 becomes 120.
                const float o = l.overlay;
                p.setClipRect(QRect(m_clip[0], qv::views::PixelRound(float(m_clip[2]) + o * m.B),
                    m_clip[1] - m_clip[0], m_clip[3] - m_clip[2]));
            }
            const QColor color = qv::ColorOf(l.color);
            QPen pen(color);
            pen.setWidth(qv::views::PixelTrunc(float(l.thick) * m_scale));
            const QBrush brush(color);
            p.setPen(pen);
            // Set on the painter as well as passed to PlotSymbol, because the filled circle and
            // square use the painter's brush while the filled polygons use the one passed.
            p.setBrush(brush);
            for (int k = 0; k < points.size(); ++k)
                points[k] = QPoint(m.X(float(k)), m.YRow(values[std::size_t(k)], l.overlay));
            // A Qt pen of width 0 still draws a thin line, so a thickness of 0 has to skip the
            // call. Symbols are drawn regardless of it.
            if (l.thick != 0)
                p.drawPolyline(points);
            if (l.symbol != 0) {
                const PlotSymbol symbol(&p, l.symbol, qv::views::PixelTrunc(float(l.symsize) * m_scale), l.color, &brush);
                for (const QPoint& q : points)
                    symbol.Draw(q.x(), q.y());
            }
        }
        // The painter belongs to the caller, so the last row's clip must not limit what is drawn
        // next.
        p.setClipping(false);
        p.setBrush(Qt::NoBrush);
    });
}

// Draws the marks of the mouse mode over the finished plot instead of into m_image, so a drag can
// show them without painting the lines again. It also refreshes the read-out, without sending pipe
// records.
void CView1d::DrawOverlay(QPainter& p, int mode)
{
    qv::Guarded("CView1d::DrawOverlay", [&] {
        if (!m_look)
            return;
        p.save();
        int ox = 0, oy = 0;
        // Shifts the drawing by the offset the print state gives; the surrounding save and restore
        // undo this for the caller.
        qv::printState().ToCellPoint(ox, oy);
        p.translate(ox, oy);
        p.setPen(QPen(qv::ColorOf(m_look->roiColor), 1));
        p.setBrush(Qt::NoBrush);
        const qv::views::PlotMap& m = m_map;
        if (mode == 2) {
            std::int32_t a = 0, b = 0;
            if (qv::roiModel().Get1dRoiRange(a, b) && a <= b) {
                for (std::int32_t i : { a, b }) {
                    // Maps a column index to a pixel: index 10 with xmin 0, AW 200, xspan 100 and
                    // L 40 gives 60.5 before PixelTrunc.
                    const int x = qv::views::PixelTrunc((float(i) - m.xmin) * float(m.AW) / m.xspan + float(m.L) + 0.5f);
                    p.drawLine(x, 0, x, m_H);
                }
                OverlayInfo(2, false);
            }
        } else if (mode == 9 && m_zoomState == 2) {
            auto xo = [&](float v) { return qv::views::PixelTrunc((v - m.xmin) * float(m.AW) / m.xspan + float(m.L)); };
            // The value ymin falls on T + B, the lower edge of the first band, and ymin + yspan on
            // T.
            auto yo = [&](float v) { return qv::views::PixelTrunc((m.ymin - v) * m.B / m.yspan + float(m.T) + m.B); };
            // Normalized because the drag may run up or to the left, which would give a negative
            // size.
            p.drawRect(QRect(QPoint(xo(m_zoom[0]), yo(m_zoom[1])), QPoint(xo(m_zoom[2]), yo(m_zoom[3]))).normalized());
            OverlayInfo(9, false);
        }
        p.restore();
    });
}

void CView1d::PaintOverlay(QPainter& painter)
{
    DrawOverlay(painter, CMdiView::MouseMode(CMdiView::kKind1d));
}

void CView1d::OutputOverlay(QPainter& painter)
{
    DrawOverlay(painter, CMdiView::MouseMode(CMdiView::kKind1d));
}

void CView1d::InitBitmap(QImage& bitmap)
{
    qv::Guarded("CView1d::InitBitmap", [&] {
        // Emptied first, so a refused bitmap header leaves a null image for the caller to test. A
        // new QImage has undefined pixels, so it must be painted in full.
        bitmap = QImage();
        if (!NewBitmapInfo24(m_W, m_H))
            return;
        bitmap = QImage(m_W, m_H, QImage::Format_RGB888);
    });
}

void CView1d::DrawKind(bool newValues)
{
    // New values need a new y range before drawing; otherwise the present axes are kept.
    if (newValues)
        ResizeYDraw();
    else
        DrawNow();
}

// ---------------------------------------------------------------------------------------
// Data ranges and axis fitting

void CView1d::FindMaxmin()
{
    qv::Guarded("CView1d::FindMaxmin", [&] {
        COstData* a = m_data[0];
        if (!a)
            return;
        ViewCursor cursor;
        cursor.Bind(a, this);
        float mn = 0, mx = 0;
        // With no usable values, or limits in the wrong order, the range falls back to 0 to 0
        // before WidenRange, which takes the maximum first.
        if (MinMaxXyz(cursor, mn, mx) <= 0 || mn > mx) {
            mn = 0;
            mx = 0;
        }
        qv::views::WidenRange(mx, mn);
        m_dataY[0] = mn;
        m_dataY[1] = mx;
        m_dataX[0] = 0;
        // The x extent is the last column index, so 100 columns give 0 to 99. The test for 0 keeps
        // the unsigned subtraction from wrapping round.
        m_dataX[1] = a->GetRes(0) ? float(a->GetRes(0) - 1) : 0.0f;
    });
}

void CView1d::FindScale()
{
    qv::Guarded("CView1d::FindScale", [&] {
        // Offset 0 and scale 1 leave values unchanged, which is what the read-out gets when no
        // axis is shown.
        m_xOffset = m_yOffset = 0;
        m_xScale = m_yScale = 1;
        for (const auto& slot : m_look->axes) {
            if (!slot || !slot->show)
                continue;
            if (slot->IsX()) {
                m_xOffset = slot->tickoff;
                m_xScale = slot->tickscale;
            } else {
                m_yOffset = slot->tickoff;
                m_yScale = slot->tickscale;
            }
            break;
        }
    });
}

void CView1d::updateAxis(bool x)
{
    qv::Guarded(x ? "CView1d::UpdateXAxis" : "CView1d::UpdateYAxis", [&] {
        // Relies on the extents being current, so the callers refresh m_dataX or run FindMaxmin
        // first.
        const float* d = x ? m_dataX : m_dataY;
        qv::views::UpdateAxis(*m_look, x, d[0], d[1]);
    });
}

void CView1d::placeLegend()
{
    qv::views::PlaceLegendAndCrossings(*m_look, m_dataY[0], m_dataY[1], true);
}

void CView1d::ResizeDraw1d()
{
    qv::Guarded("CView1d::ResizeDraw", [&] {
        COstData* a = m_data[0];
        if (!a)
            return;
        m_dataX[0] = 0;
        m_dataX[1] = a->GetRes(0) ? float(a->GetRes(0) - 1) : 0.0f;
        updateAxis(true);
        // The x axis follows the array's new length in any case, but the y range is searched and
        // refitted only if the array asks for it. Otherwise the y scale holds still across
        // updates.
        if (a->IsRescaleRequested()) {
            FindMaxmin();
            updateAxis(false);
        }
        placeLegend();
        // Done before the redraw, so that the drawing uses the corrected position.
        qv::views::WrapPosition(*this);
        DrawNow();
    });
}

void CView1d::ResizeYDraw()
{
    qv::Guarded("CView1d::ResizeYDraw", [&] {
        FindMaxmin();
        // Only the y axis is updated, which leaves an x range the user has zoomed into as it is.
        updateAxis(false);
        qv::views::PlaceLegendAndCrossings(*m_look, m_dataY[0], m_dataY[1], false);
        DrawNow();
    });
}

void CView1d::DrawNewAxis1d()
{
    qv::Guarded("CView1d::DrawNewAxis", [&] {
        FindMaxmin();
        // One x value is enough, since the data's x extent starts at 0.
        qv::views::DrawNewAxis(*m_look, m_dataX[1], m_dataY[0], m_dataY[1]);
        DrawNow();
    });
}

void CView1d::ShowPosition()
{
    qv::views::WrapPosition(*this);
    DrawNow();
    SetStatus(qv::views::PositionText(*this, false));
}

void CView1d::ShowCursor()
{
    qv::Guarded("CView1d::ShowCursor", [&] {
        Qt::CursorShape shape = Qt::ArrowCursor;
        // The ROI mode is tested first. The cross depends on defineKind and so shows from the zoom
        // command to the end of its drag, while the hand depends on the mouse mode.
        if (CMdiView::MouseMode(CMdiView::kKind1d) == 2)
            shape = Qt::SplitHCursor;
        else if (oneD().defineKind == 9)
            shape = Qt::CrossCursor;
        else if (CMdiView::MouseMode(CMdiView::kKind1d) == 13)
            shape = Qt::OpenHandCursor;
        setCursor(shape);
    });
}

// ---------------------------------------------------------------------------------------
// Read-out

void CView1d::OverlayInfo(int mode, bool withPipe)
{
    qv::Guarded("CView1d::OverlayInfo", [&] {
        const COstData* a = m_data[0];
        if (!a || !m_look)
            return;
        // Starts from the current status text, which is shown again when the mode has nothing to
        // report, as with a missing range or an empty array.
        std::string text = StatusText();
        const std::uint64_t nx = a->GetRes(0), ny = a->GetRes(1);
        if (mode == 0 && nx > 0 && a->GetBuffer() && a->GetType() >= 0 && !m_look->lines.empty()) {
            // The stored cursor may lie beyond an array that has since become shorter, so it is
            // held at the last column; nx is above 0 here.
            const std::uint64_t k = std::min(m_cursor, nx - 1);
            // Turns the column into the axis label value: column 4 with scale 0.5 and offset 10
            // reads 12. FindScale must have run for the current look.
            const float xvalue = float(k) * m_xScale + m_xOffset;
            const std::string xv = formatted(*a, xvalue);
            const char* plane = CurrentPlane(a);
            std::vector<int> comps;
            std::vector<std::string> values;
            const std::size_t count = m_look->lines.size();
            for (std::uint64_t r = 0; r < ny && plane; ++r) {
                const int c = m_look->lines[r % count].iqmp;
                float v = 0;
                // Reads a single element from each row. The element size is the row's bytes
                // divided by its columns: 800 bytes for 100 columns are 8 each, so column 7 starts
                // at byte 56.
                qv::views::GatherComponent(plane + r * a->GetBytesX() + k * (a->GetBytesX() / nx), a->GetType(), c, 1, &v);
                comps.push_back(c);
                values.push_back(formatted(*a, v));
                if (withPipe)
                    qv::views::pipeRecord("Pipe1dPoints", { xvalue, double(r) * m_yScale, v });
            }
            text = qv::views::ReadoutPoint(xv, ny, qv::views::PositionText(*this, false), comps, values);
        } else if (mode == 2) {
            std::int32_t ra = 0, rb = 0;
            if (qv::roiModel().Get1dRoiRange(ra, rb) && ra <= rb) {
                float w = 0;
                text = qv::views::ReadoutRoi(ra, rb, m_look->units, a->GetSpacingOf(0),
                    qv::views::PositionText(*this, m_look->units != 0), &w);
                if (withPipe) {
                    // With units on, the edges are multiplied by the spacing: edge 3 at a spacing
                    // of 0.5 is sent as 1.5. The third value, w, was filled in by ReadoutRoi.
                    const float f = m_look->units ? a->GetSpacingOf(0) : 1.0f;
                    qv::views::pipeRecord("Pipe1dXRange", { ra * f, rb * f, w });
                }
            }
        } else if (mode == 9) {
            text = qv::views::ReadoutZoom(formatted(*a, m_zoom[0]), formatted(*a, m_zoom[1]),
                formatted(*a, m_zoom[2]), formatted(*a, m_zoom[3]));
        }
        ShowReadout(text);
    });
}

// ---------------------------------------------------------------------------------------
// Mouse

void CView1d::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    qv::Guarded("CView1d::OnLButtonDown", [&] {
        const COstData* a = m_data[0];
        if (!a)
            return;
        // The pixel is converted through m_map next, so a view that has no image yet is rendered
        // first.
        if (m_image.isNull())
            RenderPlot();
        const QPoint pt = event->position().toPoint();
        const std::uint64_t i = m_map.IndexAt(pt.x(), a->GetRes(0));
        const int mode = CMdiView::MouseMode(CMdiView::kKind1d);
        qv::views::OneDState& st = oneD();
        // With defineKind 0 a press takes hold of something that exists, such as a range or the
        // plot. Any other value means that a command has started a new definition, and the press
        // sets its first point.
        if (st.defineKind == 0) {
            if (mode == 13) {
                m_anchor = pt;
            } else if (mode == 2) {
                COstData* r = findRoiX();
                // A range can be grabbed only when it is complete and its buffer passes roiValues.
                if (r && r->GetRes(0) == 2 && roiValues(r)) {
                    const std::int32_t* v = roiValues(r);
                    // Remembers which part of the range the press took; moveRoi hands it to
                    // DragRoi on every move.
                    m_grabbed = qv::views::GrabEdge(float(v[0]), float(v[1]), float(i));
                    m_anchor = pt;
                }
            }
        } else {
            if (mode == 13) {
                m_anchor = pt;
            } else if (mode == 2) {
                COstData* r = findRoiX();
                if (std::int32_t* v = roiValues(r)) {
                    // Columns are 64-bit while the ROI holds i4 values, so the index is limited
                    // before the cast. The count of 1 then marks the range as unfinished until the
                    // first move sets the second edge.
                    v[0] = std::int32_t(std::min<std::uint64_t>(i, INT32_MAX));
                    setRoiCount(r, 1);
                }
            } else if (mode == 9) {
                m_zoom[0] = float(i);
                m_zoom[1] = m_map.ValueAt(pt.y());
                // State 1 has a first corner only, and DrawOverlay draws no rectangle for it yet.
                m_zoomState = 1;
            } else {
                m_anchor = pt;
            }
        }
        m_buttonDown = 1;
    });
}

void CView1d::moveRoi(int dx)
{
    COstData* r = findRoiX();
    std::int32_t* v = roiValues(r);
    // Testing v first also covers a missing array, since roiValues returns null for it, and so
    // protects the GetRes call after it.
    if (!v || r->GetRes(0) != 2 || !m_data[0])
        return;
    // The edges are moved as 64-bit copies, with the column count as the limit, and are stored
    // back as i4 afterwards.
    std::int64_t a = v[0], b = v[1];
    qv::views::DragRoi(a, b, m_grabbed, dx, std::min<std::uint64_t>(m_data[0]->GetRes(0), INT32_MAX));
    v[0] = std::int32_t(a);
    v[1] = std::int32_t(b);
}

void CView1d::mouseMoveEvent(QMouseEvent* event)
{
    qv::Guarded("CView1d::OnMouseMove", [&] {
        const COstData* a = m_data[0];
        if (!a)
            return;
        if (m_image.isNull())
            RenderPlot();
        // Refreshes the offset and scale that OverlayInfo applies below.
        FindScale();
        ShowCursor();
        const QPoint pt = event->position().toPoint();
        // While the keyboard flag is set, the stored column wins over the pointer. The flag is
        // cleared after one read-out, so the next move follows the mouse again.
        const std::uint64_t i = m_keyboardCursor ? m_cursor : m_map.IndexAt(pt.x(), a->GetRes(0));
        m_mouse = pt;
        m_cursor = i;
        qv::views::OneDState& st = oneD();
        if (!m_buttonDown) {
            // The shared column is stored before the command goes out, so the selected windows
            // that receive it can read the new position.
            st.sharedCursor = i;
            OverlayInfo(0, false);
            if (CMainFrame* frame = CMainFrame::Instance())
                frame->ForwardToSelected(qv::CmdPlotCursor);
            m_keyboardCursor = 0;
            return;
        }
        // The button can come up without this view getting the release. The drag is then ended
        // here, and an unfinished range definition is closed so that later moves do not change it.
        if (!(event->buttons() & Qt::LeftButton)) {
            m_buttonDown = 0;
            if (st.defineKind == 2) {
                CMdiView::SetMouseMode(kKind1d, 2);
                st.defineKind = 0;
            }
            ShowCursor();
            return;
        }
        if (st.defineKind == 2) {
            COstData* r = findRoiX();
            if (std::int32_t* v = roiValues(r)) {
                // The moving edge is stored in the second slot and the count becomes 2, so the
                // range counts as complete from the first move on.
                v[1] = std::int32_t(std::min<std::uint64_t>(i, INT32_MAX));
                setRoiCount(r, 2);
            }
            update();
        } else if (st.defineKind == 9) {
            // State 2 lets DrawOverlay show the rectangle from the fixed corner to the pointer;
            // the axes do not change until the button is released.
            m_zoomState = 2;
            m_zoomed = 1;
            m_zoom[2] = float(i);
            m_zoom[3] = m_map.ValueAt(pt.y());
            update();
        } else if (CMdiView::MouseMode(CMdiView::kKind1d) == 13) {
            // Passes the step since the last event, anchor minus pointer, so 5 pixels to the right
            // give -5. The anchor must then follow the pointer, or earlier steps would be applied
            // again.
            qv::views::PanZoom(m_zoom, m_anchor.x() - pt.x(), m_anchor.y() - pt.y());
            m_anchor = pt;
            ApplyZoom();
        } else if (CMdiView::MouseMode(CMdiView::kKind1d) == 2) {
            COstData* r = findRoiX();
            if (r && r->GetRes(0) == 2) {
                // Also works in steps, so the anchor is moved after each call here too.
                moveRoi(pt.x() - m_anchor.x());
                m_anchor = pt;
                update();
            }
        }
    });
}

void CView1d::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    qv::Guarded("CView1d::OnLButtonUp", [&] {
        m_buttonDown = 0;
        // Read once at the start, because the zoom branch ends by switching the mode back to the
        // pointer.
        const int mode = CMdiView::MouseMode(CMdiView::kKind1d);
        if (mode == 2) {
            if (COstData* r = findRoiX()) {
                // Marked as modified before the views update and the mask is fetched, so both work
                // on the finished range.
                r->SetModified(1);
                updateViews();
                if (m_data[0])
                    qv::roiModel().GetMaskForKind(kKind1d, *m_data[0]);
            }
            oneD().defineKind = 0;
        } else if (mode == 9) {
            oneD().defineKind = 0;
            // The zoom is applied before the return to pointer mode, which redraws the active
            // view.
            ApplyZoom();
            C1d::SetActive(0);
        }
        update();
    });
}

void CView1d::contextMenuEvent(QContextMenuEvent* event)
{
    qv::Guarded("CView1d::OnRButtonUp", [&] {
        QMenu menu(this);
        auto add = [&](const char* text, int id) {
            menu.addAction(QString::fromLatin1(text))->setData(id);
        };
        add("pointer", qv::CmdPointer);
        add("x roi", qv::CmdSelectXRange);
        add("zoom", qv::CmdModeZoom);
        // Panning and zooming out are offered only while zoomed. Once the zoom is off, a rectangle
        // drawn earlier can be applied again through "rezoom".
        if (m_zoomed) {
            add("pan", qv::CmdModePan);
            add("zoom out", qv::CmdZoomOut);
        }
        if (m_zoomState == 2 && !m_zoomed)
            add("rezoom", qv::CmdRezoom);
        add("refresh", qv::CmdWindowRefresh);
        // The command id travels in the action's data; an id of 0 runs nothing.
        if (const int id = qv::controls::ActionId(qv::controls::RunPopup(menu, event->globalPos())))
            RunPopupCommand(id);
    });
}

void CView1d::ApplyZoom()
{
    qv::Guarded("CView1d::ApplyZoom", [&] {
        // On refusal the plot is not redrawn and m_zoomed is cleared, which takes "pan" and "zoom
        // out" off the menu. Both the end of a zoom drag and every pan step come through here.
        if (!qv::views::ApplyZoom(*m_look, m_zoom[0], m_zoom[1], m_zoom[2], m_zoom[3])) {
            // A rectangle without width or height (or with no finite corner) is refused.
            SetStatus(qv::views::kZoomTooSmall);
            m_zoomed = 0;
            return;
        }
        m_zoomed = 1;
        DrawNow();
    });
}
