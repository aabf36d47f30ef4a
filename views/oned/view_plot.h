#pragma once
// CViewPlot: the base of the views that plot lines into a back-buffer image (the 1-D and the
// x-y views). It keeps the strip under the plot, the plot size and scale, the data ranges, the
// mapping of data to plot pixels with its margins and clip, the zoom rectangle and the mouse
// state, and does what both kinds do alike: sizing the frame, the plot's frame (background,
// the print cell's origin, then the kind's drawing), painting from the back buffer, snapshots
// and prints, and the print, copy, save and refresh commands.

#include "views/base/view_base.h"
#include "views/model/oned_model.h"

#include <QImage>
#include <QPoint>

#include <optional>
#include <span>
#include <string>

class QPainter;
class QToolBar;

class CViewPlot : public CViewBase {
    Q_OBJECT
public:
    // Takes the focus and the pointer's moves, paints every pixel itself; makes the strip.
    explicit CViewPlot(int kind, QWidget* parent = nullptr);

    // Fits the frame around the plot, places the strip and draws the plot again.
    virtual void SizeFrame();
    // Places the strip (close buttons and status text) under the plot.
    void SizeTools();
    int StripHeight() const;

    // The plot size: width and height when not negative, else the window entry's plot size
    // times scale; pens, fonts and margins scale with it (snapshots, printing).
    void SetPlotSize(int width, int height, float scale);
    int PlotWidth() const { return m_W; }
    int PlotHeight() const { return m_H; }
    float PlotScale() const { return m_scale; }
    // The whole plot into a painter at the current plot size: the background, then the kind's
    // drawing inside the margins, all at the print state's cell origin.
    void RepaintPlot(QPainter& painter);
    // The back buffer at the entry's size.
    virtual void RenderPlot() = 0;
    // The back buffer now, then a repaint.
    void DrawNow();
    // Printing: the plot of width x height at plot scale s, placed at the print state's cell
    // origin; the window repaints its own plot at its next paint.
    void PrintPlot(QPainter& painter, int width, int height, float scale);
    // Snapshots: the plot drawn into a bitmap of the plot size.
    void DrawBitmap(QImage& bitmap);

    const QImage& Image() const { return m_image; }
    const qv::views::PlotMap& Map() const { return m_map; }
    int ZoomState() const { return m_zoomState; }
    int Zoomed() const { return m_zoomed; }

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    bool runs(int id) const override;

protected:
    // The kind's drawing, the painter's origin at the plot area's corner.
    virtual void PaintPlot(QPainter& painter) = 0;
    // The largest band offset of the overlaid rows (0: one band).
    virtual float OverlayMax() const { return 0.0f; }
    // The overlay over the shown plot (ROI, zoom rectangle).
    virtual void PaintOverlay(QPainter& painter) = 0;
    // The overlay snapshots and prints keep too (none by default).
    virtual void OutputOverlay(QPainter&) { }

    void paintEvent(QPaintEvent* event) override;
    // The plot size follows the view's size; the strip is placed again.
    void resizeEvent(QResizeEvent* event) override;
    // The margins from the look at the plot scale, and the mapping of the plot size.
    void SetMapping();

    QImage m_image;
    QToolBar* m_toolbar = nullptr;
    int m_W = 0, m_H = 0;
    float m_scale = 1.0f;
    float m_dataX[2] = { 0, 0 };
    float m_dataY[2] = { 0, 0 };
    int m_clip[4] = { 0, 0, 0, 0 }; // left, right, top, bottom
    qv::views::PlotMap m_map;
    QPoint m_mouse;
    int m_keyboardCursor = 0;
    int m_buttonDown = 0;
    QPoint m_anchor;
    float m_zoom[4] = { 0, 0, 0, 0 };
    int m_zoomState = 0;
    int m_zoomed = 0;

private:
    // The commands both kinds answer alike: print, copy, save and refresh.
    static std::span<const qv::CommandRow<CViewPlot>> CommandRows();
    bool Run(int id);
    std::optional<qv::CommandState> StateRule(int id) const;
};
