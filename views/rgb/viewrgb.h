#pragma once
// The RGB composite views: the kind record CRgb (shared mouse mode, define kind, cursor and
// options; opening windows), the document CDocRgb, the frame CFrameRgb and the view CViewRgb,
// which shows the current x-y plane of three arrays as the red, green and blue channels of one
// 24-bit picture, each through its own plane of the look (component, window, level, scaling,
// inversion), at the red plane's zoom and pan, with the current ROI on top.

#include "views/base/kind_record.h"
#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_image.h"
#include "views/model/rgb_model.h"
#include "views/model/twod_mouse.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class COstrelApp;
class QPainter;
class QToolBar;
class CViewRgb;
class CFrameRgb;
struct BitmapInfoHeader;

class CDocRgb : public CMdiDoc {
public:
    CDocRgb()
        : CMdiDoc(CMdiView::kKindRgb)
    {
    }
    // Names the window entry and the document; stores the frame, the arrays and the look.
    void AttachData(CFrameRgb* frame, WindowItem* item, COstData* red, COstData* green,
        COstData* blue, std::unique_ptr<CLook> look, const std::string& name);

    int m_fitMode = 0; // 0 none, 1 x, 2 y, 3 both, 4 keep aspect, 5 resized by hand
};

class CFrameRgb : public CMdiFrame {
    Q_OBJECT
public:
    CFrameRgb() = default;

protected:
    // A resize asks the view for a refit at its next paint: keeping the aspect while the main
    // frame cascades or tiles, none (the zoom stays) when sized by hand.
    void resizeEvent(QResizeEvent* event) override;
    // Sizing by hand: the left edge refits the zoom along x, the top and bottom edges along y;
    // a corner keeps the composite's aspect.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_sizingEdges = 0;
};

namespace CRgb {
// Opens an RGB window on three arrays (any may be null, not all) with a new look showing
// component 0 of each; the frame or null.
CFrameRgb* DisplayWindow(COstData* red, COstData* green, COstData* blue, const std::string& name);
// The same with a prepared look (owned by the view from then on).
CFrameRgb* DisplayWindow(COstData* red, COstData* green, COstData* blue,
    std::unique_ptr<CLook> look, const std::string& name);
int GetOverlay(bool check);
// Stores the shared mode, checks its toolbar button and redraws the active view.
void SetOverlay(int mode);
bool SelectRoiColor(QWidget* parent);
void ScanfOptions(OptionReader& reader);
void PrintfOptions(std::FILE* file);
CViewRgb*& ActiveView();
} // namespace CRgb

class CViewRgb : public CViewImage {
    Q_OBJECT
public:
    explicit CViewRgb(QWidget* parent = nullptr);
    ~CViewRgb() override;

    void OnInitialUpdate(CMdiDoc& document) override;
    void SizeFrame() override;
    void ShowPosition() override;
    int MenuResource() const override { return 119; }

    // The picture's size: the largest x and y sizes of the arrays present.
    std::uint64_t SizeX() const;
    std::uint64_t SizeY() const;
    CLookPlane& Plane(int channel) { return m_look->planes[std::size_t(channel + 1)]; }
    const CLookPlane& Plane(int channel) const { return m_look->planes[std::size_t(channel + 1)]; }

    // Composition: a zeroed 24-bit picture of SizeX x SizeY (false, with a warning, when none
    // can be made) and one channel (0 red, 1 green, 2 blue) of an array written into it.
    bool InitBitmap(QImage& bitmap);
    void ImageBits(const COstData* array, int channel, const CLookPlane& plane, QImage& bitmap);
    // Every present channel at the view's position.
    void ComposeAll(QImage& bitmap);
    std::unique_ptr<BitmapInfoHeader> BitmapHeader() const;
    // Redraw with automatic window/level of the arrays marked as new.
    void Draw();
    void DrawUpdate() override;
    void DrawOverlay(QPainter& painter, float sx, float sy);
    void OverlayComposite(QPainter& painter, float sx, float sy);
    // The read-out of a kind (0 the pixel under the cursor) into the status texts; repeat:
    // the kind of the last read-out.
    void OverlayInfo(int kind, bool repeat) override;
    // Snapshots and copies: the composite with its overlay at scale 1.
    void DrawBitmap(QImage& bitmap);
    // The composite with its overlay for the clipboard (built first when not yet painted);
    // null picture on failure.
    QImage CopyImage();
    void Bitmap24ToClipboard();
    // Prints the composite at stack position z, t into (0, 0, width, height).
    void DrawInto(QPainter& painter, int width, int height, std::uint64_t z, std::uint64_t t);
    // The same with other red, green and blue planes (the print composer's copies).
    void DrawInto(QPainter& painter, int width, int height,
        const std::array<const CLookPlane*, 3>& planes, std::uint64_t z, std::uint64_t t);
    void ResizeDrawRgb();

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    bool runs(int id) const override;
    void OnCtrlArrow(int dx, int dy) override;
    // Duplicates the window on copies of its arrays; false (with a warning) when a copy fails.
    bool OnDuplicate();

protected:
    const char* KindName() const override { return "CViewRgb"; }
    const CLookPlane* ZoomPlane() const override;
    using CViewImage::ZoomPlane;
    std::vector<CLookPlane*> ZoomedPlanes() override;
    bool PictureSize(std::uint64_t& nx, std::uint64_t& ny) const override;
    int MouseMode(bool check) const override;
    void SetMouseMode(int mode) override;
    int& DefineKind() const override;
    std::uint64_t* SharedCursor() const override;
    bool DragEdits(int mode) const override;
    void leftDown(const QPoint& client) override;
    void leftUp() override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void ResizeDrawKind() override { ResizeDrawRgb(); }
    void DrawKind(bool newValues) override;

private:
    void autoWindowLevel(int channel, bool wholeStack);
    void beginRoi(int mode);
    void reselect(int mode, const char* text);
    void setComponent(int channel, int component);
    void zoomAll(float zoom);
    void editData(int channel);
    bool commandRgb(int id);
    // The kind's command table (viewrgb_command_table.cpp).
    static std::span<const qv::CommandRow<CViewRgb>> CommandRows();
    std::optional<qv::CommandState> StateRule(int id) const;
    std::optional<qv::CommandState> ModeState(int id) const;

};

namespace qv::views {
// The step that copies one array for the duplicate command (replaceable to test failures).
using RgbCopyStep = COstData* (*)(const COstData&);
RgbCopyStep& RgbDuplicateStep();
// Registers the RGB kind's template and preference block with the application.
void RegisterRgbKind(COstrelApp& app);
} // namespace qv::views
