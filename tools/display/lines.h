#pragma once
// The lines tool (CLines) and its form (CFormLines): colour, thickness, symbol, size, offset,
// name and display channels of the plot lines of the selected 1-D and x-y windows, one line
// or all at once (lock), copy and paste of the line records, "delete line" of a 1-D plot and
// a preview of the line styles.

#include "shell/mfi_window.h"
#include "tools/display/model/lines_model.h"

#include <array>
#include <cstdint>
#include <vector>

class COstrelApp;
class CIqmpTool;
class CStaticBitmap;
class CViewBase;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class CLines : public CMfiTool {
public:
    CLines();
    int previewLimit = 10;
    // The copied line records (process-wide, replaced by the next copy).
    std::vector<CLookLine> copied;

protected:
    CMfiForm* CreateForm() override;
};

CLines& linesTool();

class CFormLines : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormLines(CLines* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void ApplyLineProperty(qv::display::LineProperty property);
    void DeleteLine(WindowItem* item);
    void OnLock();
    void OnColor();
    void OnCopy();
    void OnPaste();
    void OnDelete();
    void OnThickChanged();
    void OnSizeChanged();
    void OnPositionChanged();
    void OnNameChanged();
    void OnLineChanged();
    void OnSymbol(int index);
    void OnChannel(int bar);
    // Up-downs: delta -1 is the up arrow.
    void OnThickStep(int delta);
    void OnSizeStep(int delta);
    void OnLineStep(int delta);
    void SetColumns(int columns);
    void ChangePreviewLimit(int by);
    // The preview strip into its image (the look's background, each line's sample and name).
    void DrawPreview();

    std::uint64_t currentLine = 0;
    bool locked = true;
    int columns = 1;
    qv::display::LineWorking working;
    std::uint32_t background = 0xFFFFFF;

    QLabel* countLabel = nullptr;
    QLabel* xName = nullptr;
    QLabel* yLabel = nullptr;
    QLabel* yName = nullptr;
    QLineEdit* lineEdit = nullptr;
    QPushButton* colorButton = nullptr;
    QLineEdit* thickEdit = nullptr;
    QLabel* positionLabel = nullptr;
    QLineEdit* positionEdit = nullptr;
    QComboBox* symbolList = nullptr;
    QLineEdit* sizeEdit = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLabel* status = nullptr;
    CStaticBitmap* preview = nullptr;
    // The strip that shows the preview; it scrolls when the whole preview would make the
    // window taller than the main window's area.
    QScrollArea* previewArea = nullptr;
    QPushButton* lockButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* pasteButton = nullptr;
    CIqmpTool* xChannel = nullptr;
    CIqmpTool* yChannel = nullptr;
    std::vector<QWidget*> editing;
    std::array<QPushButton*, 6> arrows {}; // line up/down, thick up/down, size up/down

private:
    CLines& lt() { return *static_cast<CLines*>(tool); }
    CViewBase* currentView() const;
    CLook* currentLook() const;
    std::uint64_t viewLines() const;
    void setStatus(const std::string& text);
    // The most height the preview's strip may take with the window inside the area.
    int previewRoom() const;
    bool drawing_ = false;
};

namespace qv {
void RegisterLinesTool(COstrelApp& app);
} // namespace qv
