#pragma once
// The Fourier-transform tool ("ft"): the options page CPageFt (also used by the new-display
// forms), the tool object (the slot "CFt", holding the FFT engine) and its form CFormFt.

#include "shell/mfi_window.h"
#include "tools/processing/model/ft_model.h"

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class CSift;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// F1 of a property page: the shell's help command.
void ShowFrameworkHelp();

class CPageFt : public QWidget {
    Q_OBJECT
public:
    explicit CPageFt(QWidget* parent = nullptr);

    // Reads the controls into the values, then fills out from them.
    void GetOptions(CFtOptions& out);
    void EnableControls(bool on);
    // The command 25381 to the owner ("ft" clicked), after the values are read.
    std::function<void(int)> sendToOwner;

    qv::proc::PageFtValues values;
    QCheckBox* ftBox = nullptr;
    QCheckBox* chopBeforeBox = nullptr;
    QCheckBox* chopAfterBox = nullptr;
    QCheckBox* inverseBox = nullptr;
    QCheckBox* scaleBox = nullptr;
    QCheckBox* echoBox = nullptr;
    QLineEdit* echoEdit = nullptr;
    QCheckBox* zipBox = nullptr;
    QLineEdit* zipEdit = nullptr;

    // The values read from the controls through the exchange: quietly while the user works on
    // the page; when they are used, a refused field gets the message and the focus (false).
    bool fromControls(bool quiet = true);
    bool UseValues() { return fromControls(false); }
    void toControls();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class CFtTool : public CMfiTool {
public:
    CFtTool();
    CFt engine;
    // The kind mask the display-type bar edits.
    std::uint32_t* KindMaskField() { return &m_kindMask; }

protected:
    CMfiForm* CreateForm() override;
};

CFtTool& ftTool();

class CFormFt : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormFt(CMfi* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void OnInitialUpdate() override;
    void OnApply();
    void OnUndo();
    void UpdatePageTabs();
    void Apply(COstData& array);
    bool handle(int id) override;

    int activePages = 0;
    int updateRange = 0;
    std::string status;
    std::array<CPageFt*, 6> pages {};
    QTabWidget* sheet = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QCheckBox* rangeBox = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* undoButton = nullptr;
    QLabel* applyLabel = nullptr;
    CSift* sift = nullptr;
};
