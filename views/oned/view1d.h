#pragma once
// The 1-D plot views: the kind record C1d (template, shared mouse mode, colours, axis lock,
// opening windows), the document CDoc1d, the frame CFrame1d and the view CView1d, which plots
// the rows of the current plane as lines into a back-buffer image (margins, bands, grid,
// axes, labels, lines, symbols) and draws the x-ROI and zoom overlays over it.

#include "views/base/kind_record.h"
#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/model/oned_model.h"
#include "views/oned/view_plot.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class COstrelApp;
class QMenu;
class QPainter;
class QToolBar;
class CView1d;
class CFrame1d;

class CDoc1d : public CMdiDoc {
public:
    CDoc1d()
        : CMdiDoc(CMdiView::kKind1d)
    {
    }
    void AttachData(CFrame1d* frame, WindowItem* item, COstData* array, std::unique_ptr<CLook> look,
        const std::string& suffix);
};

class CFrame1d : public CMdiFrame {
    Q_OBJECT
public:
    CFrame1d() = default;
};

namespace C1d {
// Opens a 1-D window on an array with a new look (component -1 the defaults, 0..3 for every
// line; overlay -1 the default, 1 one band, 0 a band per row); the frame or null.
CFrame1d* DisplayWindow(COstData* array, int component, int overlay);
// The same with a prepared look (owned by the view from then on).
CFrame1d* DisplayWindow(COstData* array, std::unique_ptr<CLook> look, const std::string& suffix);
std::unique_ptr<CLook> NewLook(const COstData& array, int component, int overlay);
// 2 when the mode is the x ROI and "roi_x" holds both values, else 0.
int GetOverlay();
// The shared mouse mode; checks its toolbar button and redraws the active view.
void SetActive(int mode);
bool SelectBgColor(QWidget* parent);
bool SelectRoiColor(QWidget* parent);
void PrintfOptions(std::FILE* file);
void ScanfOptions(OptionReader& reader);
CView1d*& ActiveView();
} // namespace C1d

class CView1d : public CViewPlot {
    Q_OBJECT
public:
    explicit CView1d(QWidget* parent = nullptr);
    ~CView1d() override;

    void OnInitialUpdate(CMdiDoc& document) override;

    // Drawing: the back buffer at the entry's size; the overlay of a mode (snapshots and prints
    // keep the overlay).
    void RenderPlot() override;
    void DrawOverlay(QPainter& painter, int mode);
    // Snapshots: a 24-bit bitmap of the current plot size (left empty when no bitmap of that
    // size can be made).
    void InitBitmap(QImage& bitmap);
    // Data ranges and axis fitting.
    void FindMaxmin();
    void FindScale();
    void ResizeDraw1d();
    void ResizeYDraw();
    void DrawNewAxis1d();
    void ShowPosition() override;
    void ShowCursor();
    // The read-out of a mode into the status texts (pipe: also to the pipe tool).
    void OverlayInfo(int mode, bool pipe);
    void ApplyZoom();
    // Rebuilds the "concatenate" submenu of the "&1d functions" popup.
    void UpdateMenu(QMenu* popup);
    // The main frame asks before a top-level menu shows: the kind's functions menu has its
    // "concatenate" lists rebuilt.
    void PrepareMenu(const char* title, QMenu* popup) override
    {
        if (std::string_view(title) == "&1d functions")
            UpdateMenu(popup);
    }

    float DataYMin() const { return m_dataY[0]; }
    float DataYMax() const { return m_dataY[1]; }
    std::uint64_t CursorIndex() const { return m_cursor; }
    int GrabbedEdge() const { return m_grabbed; }

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    bool runs(int id) const override;
    int MenuResource() const override { return 116; }
    void MouseModeChanged() override;

protected:
    const char* KindName() const override { return "CView1d"; }
    void PaintPlot(QPainter& painter) override;
    float OverlayMax() const override;
    void PaintOverlay(QPainter& painter) override;
    void OutputOverlay(QPainter& painter) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void ResizeDrawKind() override { ResizeDraw1d(); }
    void DrawKind(bool newValues) override;

private:
    // The kind's command table (view1d_command_table.cpp).
    static std::span<const qv::CommandRow<CView1d>> CommandRows();
    bool Run(int id);
    std::optional<qv::CommandState> StateRule(int id) const;
    std::optional<qv::CommandState> ModeState(int id) const;

    void repaintGrid(QPainter& p);
    void repaintAxis(QPainter& p);
    void repaintLines(QPainter& p);
    void updateAxis(bool x);
    void moveRoi(int dx);
    void shiftRoi(int step);
    void arrowKey(int step);
    void statistics(int id);
    // True (the status saying why) when the x ROI in force is one its reader refuses.
    bool refusedRoi();
    void concatenate(int id, const QString& name);
    void setComponent(int iqmp);
    void duplicate();
    void startRoi();
    void selectAllRoi();
    void placeLegend();

    std::uint64_t m_cursor = 0;
    float m_xOffset = 0, m_yOffset = 0, m_xScale = 1, m_yScale = 1;
    int m_grabbed = -1;
};

namespace qv::views {
// Registers the 1-D kind's template and preference block with the application.
void Register1dKind(COstrelApp& app);
} // namespace qv::views
