#pragma once
// CViewImage: the base of the views that show one x-y picture at a plane's zoom and pan (the
// 2-D and the RGB views). It keeps the picture's placement, the keyboard cursor and the mouse
// edit, and does the input both kinds do alike: the pixel under a point, the press, drag and
// release glue (panning, window/level drags, ROI edits, the shared cursor), the pointer's
// shape, the arrow keys, the mouse-mode popup menu and the commands both kinds answer the same
// way; and the sizing both share (zoom limits, the strip, the frame's place). A kind says which
// plane zooms, how large its picture is, which shared state (define kind, cursor, mouse mode)
// is its own and what its press and release do.

#include "views/base/view_base.h"
#include "views/model/pixel_map.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class CMdiFrame;
class QKeyEvent;
class QPainter;
class QToolBar;

class CViewImage : public CViewBase {
    Q_OBJECT
public:
    // Takes the focus and the pointer's moves, paints every pixel itself; makes the strip.
    explicit CViewImage(int kind, QWidget* parent = nullptr);

    const QImage& Image() const { return m_image; }
    int ImageOriginX() const { return m_originX; }
    int ImageOriginY() const { return m_originY; }
    std::uint64_t KeyboardX() const { return m_keyX; }
    std::uint64_t KeyboardY() const { return m_keyY; }
    const qv::views::MouseEdit& Edit() const { return m_edit; }
    // The composite mask is shown by the next paint (after an add command).
    bool CompositePending() const { return m_compositePending; }

    // The pixel a client point shows (the zoom plane's zoom and pan, the picture's origin).
    qv::views::ImagePixel PixelAt(const QPoint& client) const;
    // The shared cursor becomes this view's keyboard cursor and the read-out shows it.
    void OnCursorSync();
    // The arrow keys: the keyboard cursor moves one pixel, the pointer follows it.
    void OnArrow(int dx, int dy);
    // Ctrl and an arrow key: the current ROI moves one pixel.
    virtual void OnCtrlArrow(int dx, int dy) = 0;

    // The pointer's shape for the current mouse mode.
    void ShowCursor();
    // Repaint from the kept picture (mode, ROI and cursor changes).
    virtual void DrawUpdate() = 0;
    // The read-out of a mode (0 the pixel under the cursor) in the status texts; pipe: the
    // numbers go to the pipe tool as well.
    virtual void OverlayInfo(int mode, bool pipe) = 0;
    // Keeps the zooms where the displayed picture fits an int and repaints from the data;
    // resetPan: the pan goes back to 0 and the frame is fitted again.
    void ImageZoom(bool resetPan);
    // Fits the frame around the zoomed picture and places the strip.
    virtual void SizeFrame() = 0;
    // Places the strip (close buttons and status text) under the picture.
    void SizeTools();
    int StripHeight() const;

    void MouseModeChanged() override
    {
        ShowCursor();
        DrawUpdate();
    }

protected:
    // The plane whose zoom and pan place the picture; null without a look.
    virtual const CLookPlane* ZoomPlane() const = 0;
    CLookPlane* ZoomPlane() { return const_cast<CLookPlane*>(std::as_const(*this).ZoomPlane()); }
    // Every plane that carries a zoom the kind changes together (the zoom limit holds on
    // each): the zoom plane, and the RGB kind's other planes.
    virtual std::vector<CLookPlane*> ZoomedPlanes();
    // The picture's size in pixels; false when there is nothing to point at.
    virtual bool PictureSize(std::uint64_t& nx, std::uint64_t& ny) const = 0;
    // The kind's shared mouse mode (check: ROI modes only while their ROI is valid), and the
    // call that sets it.
    virtual int MouseMode(bool check) const = 0;
    virtual void SetMouseMode(int mode) = 0;
    // The kind's shared define kind and cursor (x, y).
    virtual int& DefineKind() const = 0;
    virtual std::uint64_t* SharedCursor() const = 0;
    // The modes whose drag edits a ROI or mark.
    virtual bool DragEdits(int mode) const = 0;
    // A window/level drag step was passed on to the window/level tool.
    virtual void WindowLevelDragged() { }
    // The kind's left press (client point) and release.
    virtual void leftDown(const QPoint& client) = 0;
    virtual void leftUp() = 0;

    // The picture area follows the view's size; the strip is placed again.
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoved(const QPoint& client, bool leftHeld);

    // Every view redraws and the tools hear of the change.
    static void UpdateViewsAndTools();
    // The command an arrow key stands for (with Ctrl: the ROI nudges); 0 for other keys.
    static int ArrowKeyCommand(const QKeyEvent& event);
    // The commands both kinds answer alike: the cursor sync, the arrows, pan and window/level
    // modes, the reselects, units, fits, the pipe read-out and the save. True when id was one
    // of them; answer is then what handle() returns.
    bool HandleImageCommand(int id, bool& answer);
    // The state of a mouse-mode command: checkable, pressed when it is the command of the
    // current mode (modes without a command press the pointer).
    qv::CommandState ModeCommandState(int id) const;
    // The pointer mode: mouse mode 0, no definition, every window of the kind redrawn, the
    // status text cleared.
    void Deselect();

    // The popup of mouse modes; an item shows always (0), with a ROI mask (1) or with a
    // composite (2).
    struct ModeMenuItem {
        const char* text;
        int id;
        int when;
    };
    void PopupModeMenu(const QPoint& globalPos, std::span<const ModeMenuItem> items);

    // Sizing the frame: the MDI client's size (very large outside an area) and the frame's
    // borders around the view (0 while it is hidden); then the view at w x h with the frame
    // around it, moved up and left by what would pass the client's bottom and right, never
    // past its top or left edge.
    void FrameMetrics(const CMdiFrame& frame, QSize& client, int& borderW, int& borderH) const;
    void PlaceFrame(CMdiFrame& frame, int w, int h, int borderW, int borderH, const QSize& client);
    // The frame around the picture of nx x ny at plane p's zoom: with a fit mode pending
    // (fitMode not 0) the zoom is refitted to the image area instead; else fit(strip, MDI
    // client width and height, borders) answers the client size and zoom the frame takes.
    // Then the zoom tool hears of it and the strip is placed; fitMode ends at 0.
    using FrameFitter = std::function<qv::views::FrameFit(int, int, int, int, int)>;
    // The narrowest client a frame of an image gets (borderW: the frame's borders beside
    // it): room for the strip's buttons and some status, and the frame never narrower than
    // the platform's least frame (its title bar's buttons).
    static int MinClientWidth(const CMdiFrame& frame, int borderW);
    void FitFrameAround(CMdiFrame& frame, int& fitMode, CLookPlane& p, std::uint64_t nx,
        std::uint64_t ny, const FrameFitter& fit);
    // The window and level companions of the view's window entry for the pixel mapping.
    qv::views::MapCompanions Companions() const;
    // Draws overlay shapes with the painter's pen; the pixel shapes are filled in colour.
    static void PaintShapes(
        QPainter& painter, std::span<const qv::views::OverlayShape> shapes, const QColor& colour);

    QImage m_image;
    QToolBar* m_toolbar = nullptr;
    int m_originX = 0;
    int m_originY = 0;
    qv::views::MouseEdit m_edit;
    QPoint m_panAnchor;
    std::uint64_t m_keyX = 0;
    std::uint64_t m_keyY = 0;
    bool m_keyMoved = false;
    bool m_compositePending = false;
};
