// The plot views' shared part: strip, plot size, mapping, painting, snapshots, prints and the
// print, copy, save and refresh commands.

#include "views/oned/view_plot.h"

#include "resources/command_ids.h"

#include "core/diagnostics.h"
#include "core/window_space.h"
#include "shell/model/print_state.h"
#include "shell/paint_scope.h"
#include "views/base/view_strip.h"
#include "views/oned/plot_axes.h"
#include "views/oned/plot_frame.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

CViewPlot::CViewPlot(int kind, QWidget* parent)
    : CViewBase(kind, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before a paint, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive without a button held, or the read-out could not follow the pointer.
    setMouseTracking(true);
    // The strip's commands reach the kind's handler (the view is whole by the time they come).
    m_toolbar = qv::views::MakeCloseToolBar(this, [this](int id) { handle(id); });
    m_statusLabel = new QLabel(this);
}

int CViewPlot::StripHeight() const
{
    return qv::views::StripHeight(m_toolbar, m_statusLabel);
}

// Works from the entry's plot size outwards to the frame; resizeEvent goes the other way, from the
// client size to the plot size. Without a window entry there is no size to fit.
void CViewPlot::SizeFrame()
{
    qv::Guarded(Location("SizeFrame").c_str(), [&] {
        if (!m_item)
            return;
        qv::views::FitFrame(this, Frame(), m_item->width, m_item->height, StripHeight());
        SizeTools();
        m_redraw = 1;
        update();
    });
}

void CViewPlot::SizeTools()
{
    if (m_item)
        qv::views::PlaceStrip(m_toolbar, m_statusLabel, m_item->width, m_item->height);
}

void CViewPlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_item)
        return;
    qv::views::PlotSizeOfClient(width(), height(), StripHeight(), m_item->width, m_item->height);
    SizeTools();
    // The image is only marked stale here; the next paint renders it at the new size.
    m_redraw = 1;
}

void CViewPlot::SetPlotSize(int width, int height, float scale)
{
    // One negative value is enough to select the entry's size. A 400 x 300 entry at scale 2 gives
    // 800 x 600, and a view without an entry counts as 1 x 1. Explicit sizes are taken as they
    // are, not multiplied by scale.
    if (width < 0 || height < 0) {
        const int w = m_item ? m_item->width : 1, h = m_item ? m_item->height : 1;
        m_W = qv::views::PixelRound(float(w) * scale);
        m_H = qv::views::PixelRound(float(h) * scale);
    } else {
        m_W = width;
        m_H = height;
    }
    m_scale = scale;
}

// Uses the size and scale that SetPlotSize left, so it must run after it. Margins and the plot
// area's pixel size are also written back to the look.
void CViewPlot::SetMapping()
{
    const qv::views::Margins m = qv::views::SizeBorder(*m_look, m_scale, qv::views::AxisTextMeasure());
    m_look->screen.marginLeft = m.left;
    m_look->screen.marginRight = m.right;
    m_look->screen.marginTop = m.top;
    m_look->screen.marginBottom = m.bottom;
    m_map.Set(*m_look, m_W, m_H, m, OverlayMax());
    // The clip spans the whole plot, margins included.
    m_clip[0] = 0;
    m_clip[1] = m_W;
    m_clip[2] = 0;
    m_clip[3] = m_H;
    m_look->screen.pixWidth = m_map.AW;
    m_look->screen.pixHeight = m_map.AH;
}

void CViewPlot::RepaintPlot(QPainter& p)
{
    qv::Guarded(Location("RepaintPlot").c_str(), [&] {
        if (!m_look)
            return;
        p.save();
        SetMapping();
        // A print cell: everything drawn moves to the cell's origin on the page.
        int ox = 0, oy = 0;
        qv::printState().ToCellPoint(ox, oy);
        // The fill comes before the translation so that it covers the margins too. With a cell at
        // (100, 50) and margins of 40 left and 10 top, the kind's drawing then starts at (140,
        // 60).
        p.fillRect(QRect(ox, oy, m_W, m_H), qv::ColorOf(m_look->screen.background));
        p.translate(m_map.L + ox, m_map.T + oy);
        PaintPlot(p);
        p.restore();
    });
}

void CViewPlot::paintEvent(QPaintEvent*)
{
    const qv::PaintScope painting;
    QPainter painter(this);
    qv::Guarded(Location("OnDraw").c_str(), [&] {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        if (!m_item || !m_look)
            return;
        // The plot is rendered only when marked stale or when the image does not match the entry's
        // size. Other paints copy the image and draw the overlay afresh, which is why an overlay
        // change needs no more than update().
        if (m_redraw || m_image.isNull() || m_image.width() != m_item->width
            || m_image.height() != m_item->height)
            RenderPlot();
        painter.drawImage(QPoint(0, 0), m_image);
        PaintOverlay(painter);
    });
}

void CViewPlot::DrawNow()
{
    m_redraw = 1;
    RenderPlot();
    update();
}

// Draws at the current plot size and does not set it, so the caller has to match the bitmap with
// SetPlotSize first. A null bitmap or a view without a look draws nothing.
void CViewPlot::DrawBitmap(QImage& bitmap)
{
    qv::Guarded(Location("DrawBitmap").c_str(), [&] {
        if (bitmap.isNull() || !m_look)
            return;
        QPainter p(&bitmap);
        RepaintPlot(p);
        OutputOverlay(p);
    });
}

void CViewPlot::PrintPlot(QPainter& p, int width, int height, float scale)
{
    qv::Guarded(Location("PrintPlot").c_str(), [&] {
        if (!m_look)
            return;
        SetPlotSize(width, height, scale);
        RepaintPlot(p);
        OutputOverlay(p);
    });
    // The window paints its own plot at its own size again (after the page: the cell origin
    // still holds while the page is drawn).
    if (m_item)
        SetPlotSize(m_item->width, m_item->height, 1.0f);
    m_redraw = 1;
    update();
}

// ---------------------------------------------------------------------------------------
// Commands

std::span<const qv::CommandRow<CViewPlot>> CViewPlot::CommandRows()
{
    using Row = qv::CommandRow<CViewPlot>;
    static constexpr Row kRows[] = {
        { qv::CmdEditCopy, 0, &CViewPlot::Run, &CViewPlot::StateRule },
        { qv::CmdFileSave, 0, &CViewPlot::Run, &CViewPlot::StateRule },
        { qv::CmdFilePrint, 0, &CViewPlot::Run, &CViewPlot::StateRule },
        { qv::CmdWindowRefresh, 0, &CViewPlot::Run, nullptr },
    };
    return kRows;
}

// The rows are tried first and the base class answers the rest. state and runs use the same table,
// so the three agree on which ids belong here.
bool CViewPlot::handle(int id)
{
    return qv::HandleByRows(CommandRows(), *this, id, [&] { return CViewBase::handle(id); });
}

std::optional<qv::CommandState> CViewPlot::state(int id) const
{
    return qv::StateByRows(CommandRows(), *this, id, [&] { return CViewBase::state(id); });
}

bool CViewPlot::runs(int id) const
{
    return qv::RunsByRows(CommandRows(), id, [&] { return CViewBase::runs(id); });
}

bool CViewPlot::Run(int id)
{
    if (id != qv::CmdWindowRefresh)
        return RunToolOutput(id);
    qv::Guarded(Location("OnRefresh").c_str(), [&] {
        m_redraw = 1;
        // SizeFrame marks the plot stale and asks for a repaint; DrawNow then renders at once.
        SizeFrame();
        DrawNow();
    });
    return true;
}

std::optional<qv::CommandState> CViewPlot::StateRule(int id) const
{
    return ToolOutputState(id);
}
