#pragma once
// The axis tool (GAxis), its form (CFormAxis) and its four pages (CPageAxis, one per side):
// the axes of the selected 1-D and x-y windows, or of one plot control, edited field by
// field, copied and pasted one axis or all four at a time.

#include "core/kept_ref.h"
#include "shell/mfi_window.h"
#include "tools/display/model/axis_model.h"
#include "views/model/look.h"

#include <QPointer>

#include <array>
#include <vector>

class COstrelApp;
class CSift;
class CStaticPlot;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class GAxis : public CMfiTool {
public:
    GAxis();
    std::uint32_t* KindMaskField() { return &m_kindMask; }
    // The plot whose axes the pages edit when the tool was opened from a plot control.
    CStaticPlot* Plot() const;
    void SetPlot(CStaticPlot* plot);

    int keepConnected = 1;

protected:
    CMfiForm* CreateForm() override;

private:
    QPointer<CStaticPlot> plot_;
};

GAxis& axisTool();

// The clipboards of the axis tool; they outlive its form.
struct AxisClipboards {
    CLookAxis one;
    bool oneValid = false;
    std::array<CLookAxis, 4> all; // bottom, left, top, right
    bool allValid = false;
};
AxisClipboards& axisClipboards();

class CPageAxis : public QWidget {
    Q_OBJECT
public:
    explicit CPageAxis(QWidget* parent = nullptr);

    void SetWindowSource(int side, WindowItem* item);
    void SetPlotSource(int side, CStaticPlot* plot);
    void ClearSource();
    void Refresh();
    void EnableControls(bool on);
    bool HasSource() const { return sourceWindow.get() != nullptr || !sourcePlot.isNull(); }

    // Writes one field of the working record into every target.
    void ApplyChange(qv::display::AxisField field);
    // One spin step on every target.
    void ApplyStep(qv::display::AxisStep step, bool up);
    // Handlers of the edits (by field), check boxes, colour and font.
    void OnEdit(qv::display::AxisField field);
    void OnCheck(qv::display::AxisField field);
    void OnColor();
    void OnFont();
    bool CopyAxis();
    bool PasteAxis();

    CLookAxis working;
    // The source: the window (while it is open) or the plot (while it exists).
    qv::WindowRef sourceWindow;
    QPointer<CStaticPlot> sourcePlot;
    int side = qv::display::kSideBottom;

    QCheckBox* show = nullptr;
    QLineEdit* range = nullptr;
    QLineEdit* at = nullptr;
    QLineEdit* offset = nullptr;
    QLineEdit* scale = nullptr;
    QLineEdit* format = nullptr;
    QLineEdit* axThick = nullptr;
    QCheckBox* majorTick = nullptr;
    QLineEdit* majorSkip = nullptr;
    QLineEdit* majorThick = nullptr;
    QLineEdit* majorPlus = nullptr;
    QLineEdit* majorMinus = nullptr;
    QCheckBox* minorTick = nullptr;
    QLineEdit* minorSkip = nullptr;
    QLineEdit* minorThick = nullptr;
    QLineEdit* minorPlus = nullptr;
    QLineEdit* minorMinus = nullptr;
    QCheckBox* printLabels = nullptr;
    QCheckBox* labelInter = nullptr;
    QCheckBox* grid = nullptr;
    QCheckBox* clip = nullptr;
    QCheckBox* logScale = nullptr;
    QPushButton* font = nullptr;
    QPushButton* color = nullptr;
    // The up and down arrows of the spins, by step.
    struct Spin {
        qv::display::AxisStep step;
        QPushButton* up;
        QPushButton* down;
    };
    std::vector<Spin> spins;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A page shows its axis as it is now whenever it comes into view (another page may have
    // changed it, as the connected axes do).
    void showEvent(QShowEvent* event) override;

private:
    CLookAxis* sourceAxis() const;
    std::vector<QWidget*> controls_;
};

class CFormAxis : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormAxis(GAxis* tool, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void OnDraw() override;
    void OnAxisCopy1();
    void OnAxisCopyAll();
    void OnAxisPaste1();
    void OnAxisPasteAll();
    void AxisPasteAll(WindowItem* item);
    void OnConnect();
    CPageAxis* ActivePage() const;
    // The page of a side (0 bottom, 1 left, 2 top, 3 right).
    CPageAxis* Page(int side) const { return pages[static_cast<std::size_t>(side)]; }

    QLabel* applyLabel = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* status = nullptr;
    QCheckBox* connected = nullptr;
    QTabWidget* tabs = nullptr;
    std::array<CPageAxis*, 4> pages {}; // by side
    std::array<QPushButton*, 4> bars {}; // copy 1, paste 1, copy all, paste all
    CSift* sift = nullptr;

private:
    GAxis& at() { return *static_cast<GAxis*>(tool); }
    void showStatus(const char* text, bool mainToo);
};

// The view of a window draws its new axes (1-D and x-y views), or redraws.
void DrawNewAxisOf(WindowItem* item);

namespace qv {
void RegisterAxisTool(COstrelApp& app);
} // namespace qv
