#pragma once
// The x-y plot views: the kind record CXy (opening windows), the document CDocXy, the frame
// CFrameXy and the view CViewXy, which plots row r of the y array's current plane against
// row r of the x array's into a back-buffer image (a shorter array repeats its rows and
// columns).

#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_base.h"

#include <QImage>

#include <memory>
#include <string>

class COstrelApp;
class CFrameXy;

class CDocXy : public CMdiDoc {
public:
    CDocXy()
        : CMdiDoc(CMdiView::kKindXy)
    {
    }
    void AttachData(CFrameXy* frame, WindowItem* item, COstData* x, COstData* y,
        std::unique_ptr<CLook> look, const std::string& name);
};

class CFrameXy : public CMdiFrame {
    Q_OBJECT
public:
    CFrameXy() = default;
};

namespace CXy {
// A look of the x-y kind for the two arrays: one line per row of the larger y size when
// "xy_ncolor" is 2, else one; null when the lines cannot be made.
std::unique_ptr<CLook> NewLook(const COstData& x, const COstData& y);
// Opens an x-y window with a new look showing component of both arrays; the frame or null.
CFrameXy* DisplayWindow(COstData* x, COstData* y, int component, const std::string& name);
// The same with a prepared look (owned by the view from then on).
CFrameXy* DisplayWindow(COstData* x, COstData* y, std::unique_ptr<CLook> look, const std::string& name);
} // namespace CXy

class CViewXy : public CViewBase {
    Q_OBJECT
public:
    explicit CViewXy(QWidget* parent = nullptr);

    void OnInitialUpdate(CMdiDoc& document) override;
    void RenderPlot();
    const QImage& Image() const { return m_image; }
    // Snapshots: the plot size (negative sizes: the window's plot size times scale), a 24-bit
    // bitmap of that size (left empty when none can be made) and the plot drawn into it.
    void SetPlotSize(int width, int height, float scale);
    void InitBitmap(QImage& bitmap);
    void DrawBitmap(QImage& bitmap);
    float PlotScale() const { return m_plotScale; }
    int MenuResource() const override { return 120; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void DrawKind(bool newValues) override;

private:
    void repaintPlot(QImage& image);

    QImage m_image;
    int m_plotW = 0, m_plotH = 0;
    float m_plotScale = 1;
};

namespace qv::views {
// Registers the x-y kind's template and the histogram display with the application.
void RegisterXyKind(COstrelApp& app);
} // namespace qv::views
