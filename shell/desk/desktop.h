#pragma once
// The data desktop: the list window of the global data space. One row per array with its
// sizes, type, bytes and undo bytes and an icon for the views that show it; its selection
// (bit 1) is the tools' source 1. From its toolbar arrays are freed, opened as 1-D plots,
// 2-D images or edit grids, allocated, filtered by display kind and declared ("pi", "e").

#include "shell/command_target.h"
#include "shell/desk/model/desk_model.h"
#include "shell/doc_templates.h"
#include "shell/form_frame.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <functional>

class CListBoxCtrl;
class COstData;
class CMdiView;
class OptionReader;
class QAction;
class QIcon;
class QLabel;
class QMenu;
class QToolBar;

class CFormDesktop : public QWidget, public qv::CommandTarget {
    Q_OBJECT
public:
    // Directions of the selection keys.
    enum Direction { kUp, kDown, kLeft, kRight };
    explicit CFormDesktop(QWidget* parent = nullptr);
    ~CFormDesktop() override;

    // Rebuilds the list from the global data space; the status shows the space text.
    void UpdateDesktop();
    // The list's selected rows become the arrays carrying selection bit 1.
    void OnClick();
    void MoveSelection(Direction direction);
    void OnDblClick();
    void OnColumnClick(int column);
    void OnOpen(bool twoD);
    void OnEdit();
    void OnDuplicate();
    void Declare(const char* name, double value);
    void OnFreeUndo();
    // A bit chosen from the kind menu: replaces the kind mask in exclusive mode, else toggles.
    void ApplyKindChoice(unsigned bit);

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    int MenuResource() const override { return 115; }

    CListBoxCtrl* List() const { return list_; }
    QString StatusText() const;
    QToolBar* ToolBar() const { return toolbar_; }
    unsigned KindMask() const { return kindMask_; }
    static constexpr unsigned kFullMask = 0x1FF;
    // Answers the kind menu in place of running it (tests); the menu's actions carry the ids.
    static std::function<QAction*(QMenu&)>& KindMenuHook();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void setStatus(const std::string& text);
    void setDetails(bool details);
    void trackKindMenu();
    COstData* rowData(int row) const;
    void selectFromRows();

    QLabel* status_ = nullptr;
    CListBoxCtrl* list_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    unsigned kindMask_ = kFullMask;
    int exclusive_ = 0;
};

class CFrameDesktop : public CFormFrame {
    Q_OBJECT
public:
    CFrameDesktop();
    CFormDesktop* Form() const;
};

class CDesktop {
public:
    CDesktop();
    qv::DocTemplate* NewTemplate() { return &template_; }
    void InitWindow();
    void DisplayWindow();
    void ToggleWindow();
    void EnableWindow(bool enable);
    void UpdateViews();
    void SaveLocation();
    void PrintfOptions(std::FILE* file);
    void ScanfOptions(OptionReader& reader);
    CFrameDesktop* Frame() const { return frame_.data(); }
    CFormDesktop* Form() const { return frame_ ? frame_->Form() : nullptr; }
    bool IsActive() const;

    int displayed = 0;
    int updateFlag = 0;
    // Preferences and the saved placement.
    qv::desk::DesktopSettings settings;

private:
    qv::DocTemplate template_;
    QPointer<CFrameDesktop> frame_;
};

namespace qv::desk {
// The thirteen row icons of the desktop and the directory dialog (16 x 15, white clear).
const QIcon& RowIcon(int index);
} // namespace qv::desk

namespace qv {
CDesktop& desktop();
} // namespace qv
