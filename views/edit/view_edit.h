#pragma once
// The edit grid: the kind record CMdiEdit (opening windows), the document CDocEdit, the
// fixed-size frame CFrameEdit and the view CViewEdit, which shows 4 x 16 cells of one plane
// of an array, with sliders over larger planes, and writes what is typed into the edit box
// back into the array when the cursor moves on. The cursor's order, cell texts and the
// reading of typed text are in edit_grid.h.

#include "views/base/kind_record.h"
#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_base.h"
#include "views/edit/edit_grid.h"

#include <span>
#include <string>

class CEditForm;
class QSlider;
class QToolBar;
class QAction;
class QLabel;
class CViewEdit;
class CFrameEdit;
class COstrelApp;

class CDocEdit : public CMdiDoc {
public:
    CDocEdit()
        : CMdiDoc(CMdiView::kKindEdit)
    {
    }
    // Names the entry after the array and titles the window with the bare name.
    void AttachData(CFrameEdit* frame, WindowItem* item, COstData* array, std::unique_ptr<CLook> look);
    int m_layoutPending = 1;
};

class CFrameEdit : public CMdiFrame {
    Q_OBJECT
public:
    CFrameEdit();
};

class CMdiEdit {
public:
    // Opens an edit window on an array; the frame, or null when a step failed (then nothing
    // is shown and what was made is given back).
    static CFrameEdit* DisplayWindow(COstData* array);
};

namespace qv::views {
// The Enter direction chosen last (0 down, 1 right); new grids start with it.
int& LastEnterDirection();
// Registers the edit kind's template with the application and makes "edit data" of the
// other views open grids.
void RegisterEditKind(COstrelApp& app);
} // namespace qv::views

class CViewEdit : public CViewBase {
    Q_OBJECT
public:
    explicit CViewEdit(QWidget* parent = nullptr);
    ~CViewEdit() override;

    void OnInitialUpdate(CMdiDoc& document) override;
    // Writes the edit box into the edit cell, then the current cell becomes the edit cell.
    void CommitCell();
    void PlaceEditBox();
    void SizeGrid();
    void DrawNow();
    void ShowPosition() override;
    // Steps along the scroll axis: the grid's own size on that axis under its orientation
    // (for "all" the product of its z, t, u and v sizes).
    std::uint64_t AxisLength() override;

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    bool runs(int id) const override;
    int MenuResource() const override { return 118; }
    QSize sizeHint() const override { return m_client; }

    // For the widgets of the view and for tests.
    const qv::views::EditGrid& Grid() const { return m_grid; }
    int CellMode() const { return m_mode; }
    char ColumnLetter() const { return m_colLetter; }
    char RowLetter() const { return m_rowLetter; }
    CEditForm* EditBox() const { return m_edit; }
    QSlider* ColumnSlider() const { return m_colSlider; }
    QSlider* RowSlider() const { return m_rowSlider; }
    QWidget* GridArea() const { return m_gridArea; }
    int CellWidth() const { return m_cellW; }
    int CellHeight() const { return m_cellH; }
    // The labels of the visible columns and rows as drawn.
    std::vector<std::string> ColumnLabels() const;
    std::vector<std::string> RowLabels() const;
    // The texts the visible cells show, row by row: the drawn values, and the edit box's text
    // at the current cell.
    std::vector<std::vector<std::string>> ShownCells() const;
    QString StatusLine() const;
    // A click at a point of the grid area.
    void ClickGrid(const QPoint& point);

    void PaintGrid(class QPainter& painter);
    void PaintColumnLabels(QPainter& painter);
    void PaintRowLabels(QPainter& painter);

protected:
    void ResizeDrawKind() override;
    void DrawKind(bool newValues) override;
    void Redraw(bool relayout, bool rescale) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The kind's command table (view_edit_command_table.cpp).
    static std::span<const qv::CommandRow<CViewEdit>> CommandRows();
    bool Run(int id);
    std::optional<qv::CommandState> StateRule(int id) const;

    qv::views::CellAddress address() const;
    void setLettersAndSliders();
    void moved(bool any);
    void sliderReleased();
    void setEnterDirection(int right);
    void popupMenu(const QPoint& global);

    qv::views::EditGrid m_grid;
    char m_colLetter = 'x';
    char m_rowLetter = 'y';
    std::uint64_t m_editX = 0, m_editY = 0;
    int m_mode = 0;
    int m_originX = -1, m_originY = -1;
    int m_cellW = 40, m_cellH = 20;
    bool m_committing = false;
    QSize m_client { 200, 200 };
    CEditForm* m_edit = nullptr;
    QWidget* m_gridArea = nullptr;
    QWidget* m_colStrip = nullptr;
    QWidget* m_rowStrip = nullptr;
    QSlider* m_colSlider = nullptr;
    QSlider* m_rowSlider = nullptr;
    QLabel* m_gridStatus = nullptr;
    QToolBar* m_toolbar = nullptr;
    QAction* m_down = nullptr;
    QAction* m_right = nullptr;
};
