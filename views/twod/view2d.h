#pragma once
// The 2-D image views: the kind record C2d (template, shared mouse mode and options, opening
// windows), the document CDoc2d, the frame CFrame2d and the view CView2d, which maps one x-y
// plane through the palette plane's window/level into an 8-bit image in the palette's
// colours, shows it at the plane's zoom and pan and draws the ROI overlays on top.

#include "views/base/kind_record.h"
#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_base.h"

#include <QImage>

#include <cstdint>
#include <string>

class COstrelApp;
class QMenu;
class QPainter;
class QToolBar;
class CView2d;
class CFrame2d;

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

class CFrame2d : public CMdiFrame {
    Q_OBJECT
public:
    CFrame2d() = default;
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

class CView2d : public CViewBase {
    Q_OBJECT
public:
    explicit CView2d(QWidget* parent = nullptr);
    ~CView2d() override;

    void OnInitialUpdate(CMdiDoc& document) override;

    // Fits the frame around the zoomed image (or refits the zoom to the image area when a fit
    // is pending) and places the strip.
    void SizeFrame();
    void SizeTools();
    void ResizeDraw2d();
    void ImageZoom(bool resetPan);
    // Redraw now: automatic window/level when the data changed, then paint.
    void Draw(bool newValues = false);
    // Repaint from the kept image (mode, ROI and cursor changes).
    void DrawUpdate();
    // Fills an 8-bit image of the palette plane (or another plane of the look) from the data at
    // the view's position.
    bool ImageBits(const CLookPlane& plane, QImage& image);
    // Draws plane at stack position z, t stretched into (0, 0, width, height) of a painter.
    void DrawInto(QPainter& painter, int width, int height, const CLookPlane& plane,
        std::uint64_t z, std::uint64_t t);
    // The kept 8-bit image as 24-bit rows (blue, green, red) padded to 4 bytes.
    void CopyPalToRgb(unsigned char* buffer) const;
    // Rebuilds the "concatenate" and "append to..." submenus of the "&2d functions" popup.
    void UpdateMenu(QMenu* popup);
    void ShowPosition() override;
    // The pointer's shape for the current mouse mode.
    void ShowCursor();

    const QImage& Image() const { return m_image; }
    int StripHeight() const;
    int ImageOriginX() const { return m_originX; }
    int ImageOriginY() const { return m_originY; }
    // The composite mask is shown by the next paint (after an add command).
    bool CompositePending() const { return m_compositePending; }

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    void MouseModeChanged() override
    {
        ShowCursor();
        DrawUpdate();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void ResizeDrawKind() override { ResizeDraw2d(); }
    void DrawKind(bool newValues) override { Draw(newValues); }

private:
    void autoWindowLevel(bool wholeStack);
    void showMinMax();
    void paintImage(QPainter& painter);
    void paintOverlay(QPainter& painter, int ex, int ey, float sx, float sy);
    void addToComposite(int mode);

    QImage m_image;
    QToolBar* m_toolbar = nullptr;
    int m_originX = 0;
    int m_originY = 0;
    bool m_compositePending = false;
};

namespace qv::views {
// Registers the view kinds' templates and preference blocks with the application.
void RegisterViewKinds(COstrelApp& app);
} // namespace qv::views
