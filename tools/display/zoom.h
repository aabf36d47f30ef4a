#pragma once
// The zoom tool (CZoom) and its form (CFormZoom): one zoom for both directions or separate x
// and y zooms of the selected 2-D and RGB windows, presets, and "window to fit".

#include "shell/mfi_window.h"
#include "tools/display/model/zoom_model.h"

#include <QIcon>

#include <array>

class COstrelApp;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CButtonMenu;

class CZoom : public CMfiTool {
public:
    CZoom();
    qv::display::ZoomOptions options;

protected:
    CMfiForm* CreateForm() override;
};

CZoom& zoomTool();

class CFormZoom : public CMfiForm {
    Q_OBJECT
public:
    explicit CFormZoom(CZoom* tool, QWidget* parent = nullptr);

    void OnDraw() override;
    // The form is fitted, the label and the check set, the link pictures loaded (the results
    // go to the history) and the link button given its picture.
    void OnInitialUpdate() override;
    // "zoom it", the presets (1024..1032 x, 1033..1041 y) and the link button.
    void OnZoomIt();
    void OnPreset(int id);
    void OnLink();
    // Writes the form's zooms into one window's look and re-zooms its view.
    void ApplyZoom(WindowItem* item);

    float zoomX = 100.0f;
    float zoomY = 100.0f;
    QLabel* nameLabel = nullptr;
    QLabel* zoomLabel = nullptr;
    QLineEdit* xEdit = nullptr;
    QLineEdit* yEdit = nullptr;
    CButtonMenu* xPresets = nullptr;
    CButtonMenu* yPresets = nullptr;
    QCheckBox* fit = nullptr;
    QPushButton* link = nullptr;
    QPushButton* zoomIt = nullptr;

private:
    CZoom& zt() { return *static_cast<CZoom*>(tool); }
    // The link button's picture: [0] x and y linked, [1] separate; made on first use.
    const QIcon& linkPicture(bool separate);
    std::array<QIcon, 2> linkPictures_;
    void readControls();
    void applyAll();
};

namespace qv {
void RegisterZoomTool(COstrelApp& app);
} // namespace qv
