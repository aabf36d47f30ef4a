#pragma once
// The script list: an MDI window over the script files of the current script folder. It
// lists them with sizes and first lines, makes, duplicates, renames and deletes them, opens
// them in the script editor, and chooses the folder among the default script folder and up
// to five remembered ones. Scripts selected in it are the tools' source 0x4000. The
// settings and file commands are the model's (tools/processing/model/script_list.h).

#include "shell/command_target.h"
#include "shell/doc_templates.h"
#include "shell/form_frame.h"
#include "tools/processing/model/script_list.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <string>

class CListBoxCtrl;
class CFormScript;
class OptionReader;
class QComboBox;
class QLabel;
class QToolBar;

class CFrameScript : public CFormFrame {
    Q_OBJECT
public:
    CFrameScript();
    CFormScript* Form() const;
};

class CFormScript : public QWidget, public qv::CommandTarget {
    Q_OBJECT
public:
    explicit CFormScript(QWidget* parent = nullptr);
    ~CFormScript() override;

    void OnInitialUpdate();
    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;

    void OnAllocate();
    void OnDuplicate();
    void OnRename();
    void OnFree();
    void OnEdit();
    void OnDoubleClick();
    void OnDetails(bool report);
    void OnRefresh();
    void OnClick();
    void MoveSelection(int direction);
    void OnRightclick(const QPoint& pos);
    void OnChooseEditor();
    void OnFolderChanged(int k);
    void FillFolderCombo();
    void UpdateDesktop();
    void Reread();

    QLabel* statusLabel = nullptr;
    CListBoxCtrl* list = nullptr;
    QToolBar* toolbar = nullptr;
    QComboBox* folderCombo = nullptr;
    QLabel* folderLabel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void move2fit();
    void enableFileCommands();
    void startEditor(const std::string& name);
    bool filling_ = false;
};

class CScript {
public:
    CScript();
    qv::DocTemplate* NewTemplate() { return &template_; }
    // Opens the window (once) or brings it forward.
    void DisplayWindow();
    // At start-up: opens the window when "view_script=" asked for it.
    void InitWindow();
    bool IsActive() const;
    void SaveLocation();
    void PrintfOptions(std::FILE* file);
    void ScanfOptions(OptionReader& reader);
    CFrameScript* Frame() const { return frame_.data(); }
    CFormScript* Form() const { return frame_ ? frame_->Form() : nullptr; }

    // The current script folder (the application's); empty for none.
    static std::string CurrentFolder();
    static void SetCurrentFolder(const std::string& folder);
    static std::string DefaultFolder();

    qv::proc::ScriptSettings settings;

private:
    qv::DocTemplate template_;
    QPointer<CFrameScript> frame_;
};

CScript& scriptList();
