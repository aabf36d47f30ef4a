#pragma once
// CMdiFrame: the MDI child frame of a data window. Data windows cannot be maximised;
// activating one selects it in the window space (Shift adds it, Ctrl toggles it, a plain
// activation selects it alone); frames stay over the MDI area while moved.

#include <QMdiSubWindow>

#include <cstdint>
#include <memory>

namespace qv::views {
struct FrameSizing;
}

class CMdiDoc;
class CViewBase;
class COstData;
struct WindowItem;

class CMdiFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CMdiFrame();
    ~CMdiFrame() override;

    // Stores the window entry, the first array and the document (owned by the frame).
    void AttachData(WindowItem* item, COstData* data, std::unique_ptr<CMdiDoc> document);
    CMdiDoc* Document() const { return m_document.get(); }
    // The frame's view (null once it is gone).
    CViewBase* GetView() const;
    // Places the frame from stored values (nothing when top equals bottom).
    void PlaceFrame(int top, int left, int bottom, int right, bool minimized);
    // Sets the view's stack position and shows it.
    void SetPosition(std::uint64_t z, std::uint64_t t, std::uint64_t u, std::uint64_t v);
    // The selection on activation with the given keys.
    void SetMDISelection(Qt::KeyboardModifiers modifiers);
    // The edges (qv::views::SizingEdge bits) a press at a point of the frame sizes; 0 inside
    // the view, on the caption or with no border.
    int SizingEdgesAt(const QPoint& at) const;
    // The frame being sized by the given edges around a view with a status strip under its
    // image: the proposed rectangle, the smallest frame and the border around the view.
    qv::views::FrameSizing Sizing(int edges, const QWidget& view, int strip) const;

    WindowItem* m_item = nullptr;
    COstData* m_data[3] = { nullptr, nullptr, nullptr };
    int m_width = 0;
    int m_height = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CMdiDoc> m_document;
    Qt::KeyboardModifiers m_pressModifiers;
    bool m_pressing = false;
    bool m_clamping = false;
};
