#pragma once
// The x-y plot views: the kind record CXy (opening windows, the shared mouse mode, colours and
// axis lock), the document CDocXy, the frame CFrameXy and the view CViewXy, which plots row r
// of the y array's current plane against row r of the x array's (a shorter array repeats its
// rows and columns) into a back-buffer image with the 1-D plots' margins and axes, reads out
// the nearest point, zooms and pans.

#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/model/oned_model.h"
#include "views/model/xy_model.h"
#include "views/oned/view_plot.h"

#include <QImage>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

class COstrelApp;
class CFrameXy;
class CViewXy;
class OptionReader;
class QPainter;
class QToolBar;
struct BitmapInfoHeader;

class CDocXy : public CMdiDoc {
public:
    CDocXy()
        : CMdiDoc(CMdiView::kKindXy)
    {
    }
    void AttachData(CFrameXy* frame, WindowItem* item, COstData* x, COstData* y,
        std::unique_ptr<CLook> look, const std::string& name);
};

class CFrameXy : public CMdiFrame {
    Q_OBJECT
public:
    CFrameXy() = default;
};

namespace CXy {
// A look of the x-y kind for the two arrays: one line per row of the larger y size when
// "xy_ncolor" is 2, else one; null when the lines cannot be made.
std::unique_ptr<CLook> NewLook(const COstData& x, const COstData& y);
// Opens an x-y window with a new look showing component of both arrays; the frame or null.
CFrameXy* DisplayWindow(COstData* x, COstData* y, int component, const std::string& name);
// The same with a prepared look (owned by the view from then on, also when no window opens).
CFrameXy* DisplayWindow(
    COstData* x, COstData* y, std::unique_ptr<CLook> look, const std::string& name);
// The shared mouse mode (0 pointer, 9 zoom, 13 pan); checks its toolbar button.
void SetActive(int mode);
bool SelectRoiColor(QWidget* parent);
void PrintfOptions(std::FILE* file);
void ScanfOptions(OptionReader& reader);
// The x-y view that last had the focus; null when none.
CViewXy*& ActiveView();
} // namespace CXy

class CViewXy : public CViewPlot {
    Q_OBJECT
public:
    explicit CViewXy(QWidget* parent = nullptr);
    ~CViewXy() override;

    void OnInitialUpdate(CMdiDoc& document) override;
    // The read-out point stays inside the plot; then the frame fits around it.
    void SizeFrame() override;

    // Snapshots and the back buffer: a 24-bit bitmap of the plot size (left empty when none
    // can be made).
    void InitBitmap(QImage& bitmap);
    // A 24-bit header of the plot size, divided by the plot scale when scaled; null when none.
    std::unique_ptr<BitmapInfoHeader> GetBitmapInfo(bool scaled) const;
    void RenderPlot() override;

    // Data ranges and fits.
    void FindXMaxmin();
    void FindYMaxmin();
    void FindScale();
    void ResizeDrawXy();
    void ResizeXDraw();
    void ResizeYDraw();
    void DrawNewAxisXy();

    // Read-out, zoom and the rubber band.
    void OverlayInfo();
    void ApplyZoom();
    void ShowCursor();

    const float* DataX() const { return m_dataX; }
    const float* DataY() const { return m_dataY; }
    const float* Cursor() const { return m_cursor; }
    const float* ZoomRect() const { return m_zoom; }
    QPoint MousePoint() const { return m_mouse; }
    // The items of the pop-up menu (command ids) in their order.
    std::vector<int> PopupItems() const;

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    bool runs(int id) const override;
    int MenuResource() const override { return 120; }

protected:
    const char* KindName() const override { return "CViewXy"; }
    void PaintPlot(QPainter& painter) override;
    void PaintOverlay(QPainter& painter) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void ResizeDrawKind() override { ResizeDrawXy(); }
    void DrawKind(bool newValues) override;

private:
    // The kind's command table (viewxy_command_table.cpp).
    static std::span<const qv::CommandRow<CViewXy>> CommandRows();
    bool Run(int id);
    std::optional<qv::CommandState> StateRule(int id) const;
    void repaintLines(QPainter& p);
    void lineValues(std::uint64_t row, std::vector<float>& xs, std::vector<float>& ys) const;
    void pointerAt(QPoint p, bool buttonDown, bool leftHeld);
    void arrowKey(int dx, int dy);
    void setComponent(int which, int iqmp);
    void duplicate();
    void editData(bool x, bool y);
    void deselect();
    void zoomOut();

    float m_cursor[2] = { 0, 0 };
    qv::views::XyScale m_axisScale;
};

namespace qv::views {
// Registers the x-y kind's template, its preference block and the histogram display with the
// application.
void RegisterXyKind(COstrelApp& app);
} // namespace qv::views
