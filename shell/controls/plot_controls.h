#pragma once
// Drawing surfaces of the tool forms: CStaticPlot, a small plot with a look, axis drawing, a
// right-click menu and a copy to the clipboard; CStaticBitmap, a plainer picture with its own
// menu. Both draw into an off-screen 24-bit image that the owner paints into
// (GetMemDC) and that the control shows at (1, 1), stretched or not.

#include "core/option_reader.h"
#include "views/model/look.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class CStaticPlot;
class QPainter;

namespace qv::controls {
// A font record as a Qt font.
QFont FontFromRecord(const FontRecord& record);
// The font dialog (through the modal hooks) on a record with underline and strike-out
// cleared; on OK the choice's face, height (pixels at 96 per inch), weight and italic go
// into the record. False when cancelled (the record is then only cleared of the two).
bool ChooseFontRecord(QWidget* parent, FontRecord& record);
} // namespace qv::controls

class CStaticPlot : public QWidget {
    Q_OBJECT
public:
    explicit CStaticPlot(QWidget* parent = nullptr);
    ~CStaticPlot() override;

    void InitPlot(int kind, const std::string& title);
    // A new back buffer of width by |height| pixels; 0 (old image kept) for a width of 0
    // or below, a height of 0, or a size that cannot be allocated.
    int CreateBitmap(int width, int height);
    QImage& GetMemDC() { return m_image; }
    void FillBackground(const QRect& rect);
    void StretchBitmap(int width, int height);
    void ShowBitmap();
    int CopyBitmap();
    void UpdateColors();
    // What a right click offers for this plot's kind (command ids, in order).
    std::vector<int> MenuIds() const;
    // The commands of the right-click menu.
    void RunCommand(int id);

    void DrawXAxis(QPainter& painter, int x0, int x1, int y, float min, float max, float step);
    void DrawYAxis(QPainter& painter, int x, int y0, int y1, float min, float max, float step);
    // An axis drawn from its record (nothing when it is not shown): range, major and minor
    // steps, tick lengths, thicknesses, colour, font and number format. The x axis runs from
    // min at x0 to max at x1 with its labels centred under the ticks; the y axis from min at
    // y0 to max at y1 with its labels left-aligned to the right of the ticks.
    void DrawXAxisFormat(QPainter& painter, const CLookAxis& axis, int x0, int x1, int y);
    void DrawYAxisFormat(QPainter& painter, const CLookAxis& axis, int x, int y0, int y1);

    int Kind() const { return m_kind; }
    CLook* Look() const { return m_look.get(); }
    const std::string& Title() const { return m_title; }
    int BitmapWidth() const { return m_width; }
    int BitmapHeight() const { return m_height; }

    std::uint32_t m_background = 0;
    std::uint32_t m_axisColor = 0;
    std::uint32_t m_lineColor = 0;
    std::uint32_t m_fourthColor = 0x0000FF;
    qv::FontRecord m_axisFont;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_kind = 0;
    std::unique_ptr<CLook> m_look;
    QImage m_image;
    int m_width = 0;
    int m_height = 0;
    QSize m_stretch; // empty: shown unstretched
    std::string m_title;
};

class CStaticBitmap : public QWidget {
    Q_OBJECT
public:
    explicit CStaticBitmap(QWidget* parent = nullptr);
    void CreateMemDC() { }
    int CreateBitmap(int width, int height);
    QImage& GetMemDC() { return m_image; }
    void StretchBitmap(int width, int height);
    void FillSolid(const QRect& rect, std::uint32_t color);
    int CopyBitmap();
    void RunCommand(int id);

    qv::FontRecord m_font;

signals:
    void commandSent(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_image;
    int m_width = 0;
    int m_height = 0;
    QSize m_stretch;
};
