#pragma once
// The wave-direction tool ("wave direction analysis"): the tool object (slot "CWaveDir", 2-D
// windows) with its options, the overlay and cursor the 2-D views call, and its form, which
// analyses a phase input into "quilvar.wave_dir" and draws direction glyphs in its plot.

#include "core/kept_ref.h"
#include "shell/mfi_window.h"
#include "tools/processing/model/read_stamps.h"
#include "tools/processing/model/wavedir_model.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CButtonMenu;
class CFormWaveDir;
class CIqmpTool;
class CMdiView;
class CStaticPlot;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

class CWaveDir : public CMfiTool {
public:
    CWaveDir();

    // The 2-D view's overlay (mouse mode 14): the glyph grid over the form's input.
    void DrawOverlay(QPainter& painter, const COstData* array, float sx, float sy);
    // The pixel under the mouse in a 2-D view.
    void SetCursorPoint(const COstData* array, std::uint64_t x, std::uint64_t y);

    qv::proc::WaveDirOptions options;
    std::uint64_t cursorX = 0, cursorY = 0;
    int maskChannel = 0;
    int phaseChannel = 0;
    QPointer<CFormWaveDir> form;

protected:
    CMfiForm* CreateForm() override;
};

CWaveDir& waveDirTool();

class CFormWaveDir : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormWaveDir(CMfi* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    void UpdateControls();
    void RedrawPlot();
    // "quilvar.wave_dir", computed afresh while the result is stale or its input or the kept
    // array changed since it was made; null when there is none.
    COstData* GetWaveDirections();
    // The mask (stored as "wave_mask"); false with the status text when it cannot be made.
    bool GetWaveMask(std::vector<std::uint8_t>& mask);
    void UpdateGlobalScale();
    void DrawGlyph(QPainter& painter, const COstData& result, std::uint64_t x, std::uint64_t y,
        double left, double top, double w, double h);
    void DrawGlyphGrid(QPainter& painter, const std::uint8_t* mask, float sx, float sy);
    void PublishCursor();

    // Handlers.
    void OnPhaseChoice(int id);
    void OnMagnitudeChoice(int id);
    void OnViewMode(int id);
    void OnAnalysisChange();
    void OnMaskChange();
    void OnGridChange();
    void OnCursorEdit();
    // axis 0 x (21095), 1 y (21096); up for the up arrow.
    void OnCursorStep(int axis, bool up);
    void OnCopy();

    void fromControls();
    void toControls();

    // The 2-D view whose first array is the input; the input holds only while that view is
    // open (a closed window leaves the form without input, inactive).
    qv::ViewRef inputView;
    qv::DataRef input;
    qv::DataRef magnitude;
    int dataType = 0;
    std::uint64_t cursorX = 0, cursorY = 0;
    int resultStale = 1;
    int scaleStale = 1;
    // The input and the result as the result was made, the result and the magnitude (with
    // the mask on) as the global scale was found: each stands only while these are unchanged.
    qv::proc::ReadStamps resultRead;
    qv::proc::ReadStamps scaleRead;
    float globalScaleValue = 0;
    int viewMode = 1;
    std::string status;
    // What the analysis of the result in use said of it ("1 sample left out"), or empty:
    // the views that draw its glyphs show it on the status line.
    std::string resultNote;

    QLabel* phaseLabel = nullptr;
    QLabel* magnitudeLabel = nullptr;
    QLabel* viewLabel = nullptr;
    QLabel* statusLabel = nullptr;
    CButtonMenu* phaseButton = nullptr;
    CButtonMenu* magnitudeButton = nullptr;
    CButtonMenu* viewButton = nullptr;
    CIqmpTool* phaseBar = nullptr;
    CIqmpTool* maskBar = nullptr;
    QComboBox* typeCombo = nullptr;
    QCheckBox* fullCircleBox = nullptr;
    QCheckBox* maskBox = nullptr;
    QCheckBox* smoothBox = nullptr;
    QCheckBox* globalBox = nullptr;
    QCheckBox* axisBox = nullptr;
    // ORDER: start, end, low, high, fov x, fov y, n(theta), threshold.
    std::array<QLineEdit*, 8> floatEdits {};
    QLineEdit* stepsEdit = nullptr;
    QLineEdit* orderEdit = nullptr;
    QLineEdit* gridXEdit = nullptr;
    QLineEdit* gridYEdit = nullptr;
    QLineEdit* cursorXEdit = nullptr;
    QLineEdit* cursorYEdit = nullptr;
    std::array<QPushButton*, 4> stepButtons {}; // x up, x down, y up, y down
    // ORDER: axis, background, line, fill.
    std::array<QPushButton*, 4> colourButtons {};
    QPushButton* copyButton = nullptr;
    CStaticPlot* plot = nullptr;

private:
    qv::proc::WaveDirOptions& options();
    CWaveDir& waveDir();
    void clearStatus();
    void showResultNote();
    // With an input, the cursor clamped to x <= nx - 1, y <= ny - 1 of its sizes now.
    void clampCursor();
    bool showFilter(int w, int h);
    bool showCursorGlyph(int w, int h);
    bool showOverlay(int w, int h);
    bool writing_ = false;
    // The edit whose typed text the form is reacting to: the controls it writes meanwhile
    // leave that edit's text as typed.
    QLineEdit* typing_ = nullptr;
    // Set while the analysis runs: a repaint it causes (the overlay's view) gets no result.
    bool analysing_ = false;
    // The number format the float edits were last written with (none: plain numbers).
    std::optional<std::string> editFormat_;
    // The texts the form last wrote into the float edits: such a text is not read back, so a
    // short number format does not round the value it shows.
    std::array<QString, 8> writtenText_;
};
