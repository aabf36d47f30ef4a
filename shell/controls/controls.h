#pragma once
// The input controls of the tool forms, dialogs and views: a button that drops down a menu
// (CButtonMenu), a flat one-letter toggle (CButtonRgb), a name field that offers arrays,
// windows or scripts on a right click (CEditData), a field with its own editing keys
// (CEditForm), the channel bar of complex data (CIqmpTool), the data-kind sifter (CSift), a
// list with columns whose texts are shortened to fit (CListBoxCtrl) and a popup menu of
// command items (PopupMenu). The rules live in control_model.h.
//
// Commands a control passes on go to its nearest ancestor that takes commands
// (qv::CommandTarget), and out through the control's commandSent signal.

#include "shell/controls/control_model.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QActionGroup;

namespace qv::controls {

// Runs a popup menu at a screen point and answers the chosen action (null: none). Tests
// install a runner so that no menu loop blocks; without one the menu runs for real.
using MenuRunner = std::function<QAction*(QMenu&, const QPoint&)>;
MenuRunner SetMenuRunner(MenuRunner runner);
QAction* RunPopup(QMenu& menu, const QPoint& globalPos);
// The command id an item carries (0 for none).
int ActionId(const QAction* action);
// Passes a command to the nearest ancestor of from that takes commands; false when none did.
bool SendToAncestor(QWidget* from, int id);

} // namespace qv::controls

class CButtonMenu : public QPushButton {
    Q_OBJECT
public:
    explicit CButtonMenu(QWidget* parent = nullptr);
    ~CButtonMenu() override;

    void ResetMenu();
    bool AppendMenu(int id, const QString& text);
    bool GetMenuString(int id, QString& text) const;
    // Drops the menu at the button's top-left corner; a chosen id from 1024 to 19000 is
    // passed on.
    void ShowMenu();
    QMenu* Menu() const { return m_menu.get(); }

signals:
    void commandSent(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QMenu> m_menu;
};

class CButtonRgb : public QAbstractButton {
    Q_OBJECT
public:
    explicit CButtonRgb(QWidget* parent = nullptr);
    void SetLabel(const QString& text);
    void SetColor(int pressed);
    QChar Label() const { return m_label; }
    int Pressed() const { return m_pressed; }
    QSize sizeHint() const override { return QSize(18, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QChar m_label;
    int m_pressed = 0;
};

class CEditData : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditData(QWidget* parent = nullptr);
    void SetKindMask(std::uint32_t mask) { m_kindMask = mask; }
    std::uint32_t KindMask() const { return m_kindMask; }
    // Puts the name of pick item id (1024 + k) in, by the replace flag; false for no name.
    bool Pick(int id);

    int m_replace = 1;
    int m_scriptPick = 0;

signals:
    void commandSent(int id);

protected:
    // Return and Enter belong to the field while it has the focus: the windows' key tables
    // bind them as shortcuts, which would otherwise take them before the field sees them.
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::uint32_t m_kindMask = 0x1FF;
};

class CEditForm : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditForm(QWidget* parent = nullptr);
    int HasFocus() const { return m_hasFocus; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_hasFocus = 0;
};

class CIqmpTool : public QToolBar {
    Q_OBJECT
public:
    explicit CIqmpTool(QWidget* parent = nullptr);
    // The four-button bar on a form, with the channel's button checked.
    bool Create(QWidget* form, int channel);
    // The six-button bar of the save dialog (types 4 and 5 check i/q and mag/phase).
    bool CreateSave(QWidget* dialog, int type);
    int GetChannel();
    void SetChannel(int channel);
    void PlaceRight(QWidget* label);
    void PlaceBetween(QWidget* control, QWidget* label);
    QAction* Button(int id) const;
    int Clicked() const { return m_clicked; }

signals:
    void commandSent(int id);

private:
    void build(QWidget* parent, int buttons);
    void clickedButton();

    QWidget* m_parent = nullptr;
    int m_channel = 0;
    int m_sixButtons = 0;
    int m_clicked = 0;
    QActionGroup* m_group = nullptr;
};

class CSift : public QToolBar {
    Q_OBJECT
public:
    explicit CSift(QWidget* parent = nullptr);
    // The bar on a form, editing the tool's kind mask; the mask now is the full mask.
    bool Create(QWidget* form, std::uint32_t* kindMask);
    void AddToolTips();
    void Place(QWidget* first, QWidget* second);
    // What a click on one of the three buttons does.
    void ButtonClicked(int id);
    std::uint32_t FullMask() const { return m_fullMask; }
    QAction* Button(int id) const;

private:
    QWidget* m_parent = nullptr;
    std::uint32_t m_fullMask = 0;
    std::uint32_t* m_kindMask = nullptr;
    int m_exclusive = 0;
};

class CListBoxCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CListBoxCtrl(QWidget* parent = nullptr);
    // The text drawn in a cell: shortened to the column's text width in the list's font.
    QString DrawnText(int row, int column) const;
    // Each selected row's first column names an array; freed arrays are logged.
    void FreeSelected();
    QColor m_background;
};

class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent = nullptr);
    // Appends an item; bitmapId names a picture of the program's own (none yet: the item
    // shows its text). Non-zero when the item was appended.
    int AppendItem(int id, int bitmapId, const QString& text);
    int ItemCount() const { return m_count; }

private:
    int m_count = 0;
};
