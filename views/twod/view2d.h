#pragma once
// The 2-D image views: the kind record C2d (template, shared mouse mode and options, opening
// windows), the document CDoc2d, the frame CFrame2d and the view CView2d, which maps one x-y
// plane through the palette plane's window/level into an 8-bit image in the palette's
// colours, shows it at the plane's zoom and pan and draws the ROI overlays on top.

#include "views/base/kind_record.h"
#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_image.h"
#include "views/model/profile.h"
#include "views/model/twod_mouse.h"
#include "views/model/twod_readout.h"
#include "shell/command_rows.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class COstrelApp;
class QMenu;
class QPainter;
class QToolBar;
class CView2d;
class CFrame2d;
class CView2d;

class CDoc2d : public CMdiDoc {
public:
    CDoc2d()
        : CMdiDoc(CMdiView::kKind2d)
    {
    }
    // Gives a new document its data; the look goes to the view at its initial update.
    void AttachData(CFrame2d* frame, WindowItem* item, COstData* array, std::unique_ptr<CLook> look,
        const std::string& suffix, int stackFlag);

    int m_fitMode = 0; // 0 none, 1 x, 2 y, 3 both, 4 keep aspect
    int m_stackFlag = 0;
};

// The 2-D frame: clicks on its caption and border reach the view after the frame's own
// handling (a definition in progress takes them), and sizing by an edge refits the zoom along
// that axis while a corner keeps the image's aspect.
class CFrame2d : public CMdiFrame {
    Q_OBJECT
public:
    CFrame2d() = default;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CView2d* view2d() const;
    CDoc2d* doc2d() const;
    int m_sizingEdges = 0;
};

class C2d : public CMdi {
public:
    C2d();

    // Opens a 2-D window on an array with a new look (component, zoom in percent); the frame
    // or null. The file dialogs, the desktop and the tools call this.
    static CFrame2d* DisplayWindow(COstData* array, int component, float zoom, int stackFlag);
    // The same with a prepared look (owned by the view from then on).
    static CFrame2d* DisplayWindow(COstData* array, std::unique_ptr<CLook> look,
        const std::string& entryName, const std::string& suffix, int stackFlag);

    static void SetOverlay(int mode);
    // The colour dialog on the kind's ROI colour; true when a colour was chosen.
    static bool SelectRoiColor(QWidget* parent);
    static int GetOverlay(bool check);
    static int RoiDefined();
    static void PrintfOptions(std::FILE* file);
    static void ScanfOptions(OptionReader& reader);

    CView2d* m_activeView = nullptr;
};
C2d& C2dRecord();

class CView2d : public CViewImage {
    Q_OBJECT
public:
    explicit CView2d(QWidget* parent = nullptr);
    ~CView2d() override;

    void OnInitialUpdate(CMdiDoc& document) override;

    // Fits the frame around the zoomed image (or refits the zoom to the image area when a fit
    // is pending) and places the strip.
    void SizeFrame() override;
    void ResizeDraw2d();
    // Redraw now: automatic window/level when the data changed, then paint.
    void Draw(bool newValues = false);
    void DrawUpdate() override;
    // Fills an 8-bit image of the palette plane (or another plane of the look) from the data at
    // the view's position.
    bool ImageBits(const CLookPlane& plane, QImage& image);
    // Draws plane at stack position z, t stretched into (0, 0, width, height) of a painter.
    void DrawInto(QPainter& painter, int width, int height, const CLookPlane& plane,
        std::uint64_t z, std::uint64_t t);
    // The kept 8-bit image as 24-bit rows (blue, green, red) padded to 4 bytes.
    void CopyPalToRgb(unsigned char* buffer) const;
    // Snapshots: a 24-bit bitmap of the array's x-y size (false, with a warning, when none can
    // be made), and the palette plane at the view's position with its overlay at scale 1 drawn
    // into it.
    bool InitBitmap(QImage& bitmap);
    void DrawBitmap(QImage& bitmap);
    // Rebuilds the "concatenate" and "append to..." submenus of the "&2d functions" popup.
    void UpdateMenu(QMenu* popup);
    // The main frame asks before a top-level menu shows: the kind's functions menu has its
    // "concatenate" lists rebuilt.
    void PrepareMenu(const char* title, QMenu* popup) override
    {
        if (std::string_view(title) == "&2d functions")
            UpdateMenu(popup);
    }
    void ShowPosition() override;

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    bool runs(int id) const override;
    int MenuResource() const override { return 117; }

    void OverlayInfo(int mode, bool pipe) override;
    void OnEndLineSegment();
    void CalcRoi();
    void CalcRoiAll();
    void CalcRoiZAll();
    void OnAltEnter();
    void PlotProfile();
    void PlotProfileThruZ();
    void PlotThruZ();
    void AppendLastProfile();
    void AppendLastThruZ();
    // The "concatenate" submenus (which: 0 right .. 5 back) and "append to..." items, by the
    // name of the other array.
    void OnCat(int which, const std::string& other);
    void OnAppend1d(const std::string& plot);
    // Commands of the 2-D view other than the mouse's: true when the id is one of them.
    bool HandleCommand2d(int id);
    void OnCtrlArrow(int dx, int dy) override;
    // A left press or release on the frame's caption or border, at a point in the view's
    // coordinates (outside the view).
    void FrameLeftDown(const QPoint& client);
    void FrameLeftUp();

    // How often the 8-bit image was filled from the data.
    int ImageFills() const { return m_fills; }

protected:
    const char* KindName() const override { return "CView2d"; }
    const CLookPlane* ZoomPlane() const override;
    using CViewImage::ZoomPlane;
    bool PictureSize(std::uint64_t& nx, std::uint64_t& ny) const override;
    int MouseMode(bool check) const override;
    void SetMouseMode(int mode) override;
    int& DefineKind() const override;
    std::uint64_t* SharedCursor() const override;
    bool DragEdits(int mode) const override;
    void WindowLevelDragged() override;
    void leftDown(const QPoint& client) override;
    void leftUp() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void ResizeDrawKind() override { ResizeDraw2d(); }
    void DrawKind(bool newValues) override { Draw(newValues); }

private:
    // The kind's command table (view2d_command_table.cpp): the rows, the runner of the rows
    // and their state rules.
    static std::span<const qv::CommandRow<CView2d>> CommandRows();
    bool Run(int id);
    bool RunEditRoi(int id);
    std::optional<qv::CommandState> StateRule(int id) const;
    std::optional<qv::CommandState> ModeState(int id) const;
    std::optional<qv::CommandState> HookState(int id) const;

    void autoWindowLevel(bool wholeStack);
    void showMinMax();
    void paintImage(QPainter& painter);
    void paintOverlay(QPainter& painter, int ex, int ey, float sx, float sy);
    void addToComposite(int mode);

    void showStats(const qv::views::RoiStatsResult& r);
    void showPlot(const qv::views::PlotOutcome& r);
    int m_plotCounter = 0;
    int m_fills = 0;
    bool m_wavePointPending = false; // the next paint shows the wave-direction point (mode 15)
};

namespace qv::views {
// Registers the view kinds' templates and preference blocks with the application.
void RegisterViewKinds(COstrelApp& app);
} // namespace qv::views
