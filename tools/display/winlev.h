#pragma once
// The window/level tool (GWinLev) and its form (CFormWL): window, level, inverse palette,
// cycles, look-up table with its exponent, spatial ramp, mouse sensitivity, copy and paste,
// and a plot of the ramp, the look-up table or a colour bar.

#include "core/kept_ref.h"
#include "shell/mfi_window.h"
#include "tools/display/model/winlev_tool.h"

#include <QImage>

#include <array>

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
class CStaticPlot;
struct CLookAxis;

class GWinLev : public CMfiTool {
public:
    GWinLev();

    void UpdateSelection() override;
    void DisplayMfi() override;
    // The view's drag while the 2-D and RGB mouse mode is window/level.
    void MouseWindowLevel(WindowItem* item, float dx, float dy)
    {
        state.MouseWindowLevel(item, dx, dy);
    }

    qv::display::WinLevTool state;
    // Which edits the form's next refresh writes: an edit's own text is skipped by the refresh
    // that the edit causes.
    struct EditRefresh {
        bool window = true;
        bool level = true;
        bool exponent = true;
    } editRefresh;

protected:
    CMfiForm* CreateForm() override;
};

GWinLev& winLevTool();

class CFormWL : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormWL(GWinLev* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    // Also 25520, the refresh a plot control sends after its axis or background changed:
    // the plot is laid out and drawn again.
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

    // The plot as last drawn, the bitmap of the plot control in use (empty without one).
    const QImage& PlotImage() const;
    // Where the last colour bar went, in bitmap pixels: the axis runs from its min at first
    // to its max at last (x for the horizontal bar, y for the vertical one) along the line
    // axisLine; the bar's lines span from..to across it.
    struct BarGeometry {
        int first = 0, last = 0;
        int axisLine = 0;
        int from = 0, to = 0;
    };
    const BarGeometry& ColorBarGeometry() const { return m_bar; }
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
    // The end labels of the three sliders: [0] left, [1] right.
    std::array<QLabel*, 2> windowEnds {};
    std::array<QLabel*, 2> levelEnds {};
    std::array<QLabel*, 2> exponentEnds {};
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
    CStaticPlot* plotArea = nullptr; // horizontal plots (bottom axis)
    CStaticPlot* plotAreaV = nullptr; // the vertical colour bar (right axis)
    QLabel* exponentLabel = nullptr;
    CButtonMenu* paletteButton = nullptr;
    QLabel* paletteLabel = nullptr;
    QPushButton* channelButtons[3] = {};

private:
    GWinLev& owner() { return *static_cast<GWinLev*>(tool); }
    qv::display::WinLevTool& st() { return owner().state; }
    void apply();
    void refresh();
    void setStatus(const char* text);
    void relayout();
    void drawPlot();
    void drawLutPlot(CStaticPlot& plot);
    // The horizontal colour bar (bottom axis) or the vertical one (right axis).
    void drawColorBar(bool vertical);
    void drawRampPlot(CStaticPlot& plot);
    // The colour bar's axis (bottom of the horizontal control, right of the vertical one).
    CLookAxis* barAxis(bool vertical) const;
    // The palette colour lines of a bar along positions first..last of its axis.
    void drawBarLines(QPainter& p, const CLookAxis& axis, bool vertical);
    void applyPalette();
    void setEditText(QLineEdit* edit, float value, bool& refreshFlag);

    qv::WindowRef m_lastLoaded;
    bool m_dirty = true;
    bool m_inRefresh = false;
    CStaticPlot* m_plotShown = nullptr; // the control the last plot went into
    BarGeometry m_bar;
    int m_frameWidth = 3; // the dialog-frame sizes the plots inset by
    int m_frameHeight = 3;
    int m_templateWidth = 300;
    int m_templateHeight = 0;
};

namespace qv {
// The tool's slot, template, preferences block and the views' drag hook.
void RegisterWinLevTool(COstrelApp& app);
} // namespace qv
