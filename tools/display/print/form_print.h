#pragma once
// CFormPrint: the multiple-print composer's form. A list of the open windows (filtered by
// kind), a grid of up to 8 x 8 cell buttons with the current cell, and the settings of the
// current cell (caption, window/level line and its colour) and of the page (date, font).
// Accepting places the selected windows into the cells from the current one on; "print" and
// "print preview" hand the cells to the page. The work is done by the plain composer
// (tools/display/model/print_model.h); the form binds the controls to it.

#include "shell/mfi_window.h"
#include "tools/display/model/print_model.h"

#include <QAbstractButton>

#include <array>

class CButtonMenu;
class CEditForm;
class CListBoxCtrl;
class CPrint;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolBar;
class QToolButton;

namespace qv::display {

// One owner-drawn cell button of the grid: its picture follows the kind of the window in the
// cell and whether the cell is current.
class PrintCellButton : public QAbstractButton {
    Q_OBJECT
public:
    PrintCellButton(int id, QWidget* parent);
    // Kind bits of the cell's window (0 for an empty cell) and the current mark.
    void SetPicture(int kind, bool current);
    int Kind() const { return kind_; }
    bool IsCurrent() const { return current_; }
    QSize sizeHint() const override { return QSize(18, 18); }
    const int id;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int kind_ = 0;
    bool current_ = false;
};

// The colour box of the current cell's window/level colour.
class PrintColorBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit PrintColorBox(QWidget* parent);
    void SetColor(std::uint32_t color);
    std::uint32_t Color() const { return color_; }
    QSize sizeHint() const override { return QSize(40, 20); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t color_ = 0xffffff;
};

// The picture of a cell button (18 x 18): by kind, current or not.
QPixmap CellPicture(int kind, bool current);

} // namespace qv::display

class CFormPrint : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormPrint(CPrint& owner, QWidget* parent = nullptr);

    // Screen draw: places a pending window, rebuilds the list after a refresh, shows the
    // current cell.
    void OnDraw() override;
    void OnInitialUpdate() override;
    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;

    void OnAccept();
    void FillWindowList();
    void LayoutGrid();
    void UpdateCellImages();
    void ShowCell();
    qv::display::PrintCellButton* CellButton(int row, int column) const;
    QAction* ToolButton(int id) const;

    CPrint& owner;
    qv::display::PrintComposer composer;
    QToolBar* toolbar = nullptr;
    CListBoxCtrl* list = nullptr;
    QCheckBox* stuffCheck = nullptr;
    QCheckBox* overwriteCheck = nullptr;
    QCheckBox* dateCheck = nullptr;
    QCheckBox* windowLevelCheck = nullptr;
    QCheckBox* captionCheck = nullptr;
    QCheckBox* useZCheck = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* fontButton = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* closeButton = nullptr;
    CButtonMenu* windowLevelMenu = nullptr;
    CButtonMenu* captionMenu = nullptr;
    qv::display::PrintColorBox* colorBox = nullptr;
    CEditForm* captionEdit = nullptr;
    CEditForm* zEdit = nullptr;
    QToolButton* columnsMore = nullptr;
    QToolButton* columnsFewer = nullptr;
    QToolButton* rowsMore = nullptr;
    QToolButton* rowsFewer = nullptr;
    QLabel* status = nullptr;
    QWidget* grid = nullptr;
    std::array<qv::display::PrintCellButton*, qv::display::kPrintCells> cellButtons {};
    int checkedKinds = 0; // the kind buttons checked (bits 0xf0000)

private:
    void readControls();
    void refreshControls();
    void placePending();
    int placeWindow(WindowItem* window, int& c);
    void moveCurrent(qv::display::CellMove move);
    void changeGrid(bool columns, int delta);
    void setDetails(bool report);
    void chooseFont();
    void chooseCellColor();
    void menuCommand(int id);
    void print(bool preview);
    bool showing_ = false; // the controls are being filled from the fields
};
