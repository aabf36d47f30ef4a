#pragma once
// The window/level tool (GWinLev) and its form (CFormWL): window, level, inverse palette,
// cycles, look-up table with its exponent, spatial ramp, mouse sensitivity, copy and paste,
// and a plot of the ramp, the look-up table or a colour bar.

#include "shell/mfi_window.h"
#include "tools/display/model/winlev_tool.h"

#include <QImage>

class COstrelApp;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class CButtonMenu;

class GWinLev : public CMfiTool {
public:
    GWinLev();

    void UpdateSelection() override;
    void DisplayMfi() override;
    // The view's drag while the 2-D and RGB mouse mode is window/level.
    void MouseWindowLevel(WindowItem* item, float dx, float dy) { state.MouseWindowLevel(item, dx, dy); }

    qv::display::WinLevTool state;

protected:
    CMfiForm* CreateForm() override;
};

GWinLev& winLevTool();

class CFormWL : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormWL(GWinLev* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    bool handle(int id) override;

    // Handlers, also reached by the tests.
    void OnWindowEdit();
    void OnLevelEdit();
    void OnExponentEdit();
    void OnCyclesEdit();
    void OnWindowSlider();
    void OnLevelSlider();
    void OnExponentSlider();
    void OnInverse();
    void OnLookUpTable(int index);
    void OnMouseSensitivity(int index);
    void OnStartEnd(int mode);
    void OnRampAxis(int axis);
    void OnRampMenu(int id);
    void OnPlotMenu(int id);
    void OnPaletteMenu(int id);
    void OnChannel(int bit);
    void OnCopyWindowLevel();
    void OnPasteWindowLevel();

    // The plot as last drawn (empty without one).
    const QImage& PlotImage() const { return m_plot; }
    QString Status() const;

    // The copy and paste buttons (commands 25521, 25523) in front of the name.
    QPushButton* copyButton = nullptr;
    QPushButton* pasteButton = nullptr;
    QLineEdit* windowEdit = nullptr;
    QLineEdit* levelEdit = nullptr;
    QLineEdit* exponentEdit = nullptr;
    QLineEdit* cyclesEdit = nullptr;
    QSlider* windowSlider = nullptr;
    QSlider* levelSlider = nullptr;
    QSlider* exponentSlider = nullptr;
    QCheckBox* inverse = nullptr;
    QComboBox* lutCombo = nullptr;
    QComboBox* mouseCombo = nullptr;
    QRadioButton* startButton = nullptr;
    QRadioButton* endButton = nullptr;
    QPushButton* axisButtons[4] = {};
    CButtonMenu* rampButton = nullptr;
    CButtonMenu* plotButton = nullptr;
    QLabel* rampLabel = nullptr;
    QLabel* plotLabel = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* plotArea = nullptr;     // horizontal plots
    QLabel* plotAreaV = nullptr;    // the vertical colour bar
    QLabel* exponentLabel = nullptr;
    CButtonMenu* paletteButton = nullptr;
    QLabel* paletteLabel = nullptr;
    QPushButton* channelButtons[3] = {};

private:
    qv::display::WinLevTool& st() { return static_cast<GWinLev*>(tool)->state; }
    void apply();
    void refresh();
    void setStatus(const char* text);
    void relayout();
    void drawPlot();
    void drawLutPlot(QImage& image);
    void drawColorBar(QImage& image);
    void drawRampPlot(QImage& image);
    void applyPalette();
    void setEditText(QLineEdit* edit, float value, bool& refreshFlag);

    WindowItem* m_lastLoaded = nullptr;
    bool m_dirty = true;
    bool m_inRefresh = false;
    QImage m_plot;
    int m_templateWidth = 300;
    int m_templateHeight = 0;
};

namespace qv {
// The tool's slot, template, preferences block and the views' drag hook.
void RegisterWinLevTool(COstrelApp& app);
} // namespace qv
