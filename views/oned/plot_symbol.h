#pragma once
// PlotSymbol: draws one of the fifteen plot symbols of the 1-D and x-y plots centred on a
// pixel. Line symbols use the painter's pen; filled shapes use the brush given (none: no mark
// for the filled polygons).

#include <QBrush>
#include <QColor>

#include <cstdint>

class QPainter;

class PlotSymbol {
public:
    // colour is 0x00BBGGRR (the dot's colour); brush may be null.
    PlotSymbol(QPainter* painter, int symbol, int size, std::uint32_t color, const QBrush* brush);

    void Draw(int x, int y) const;
    static constexpr int Count() { return 15; }

private:
    int m_symbol;
    int m_size;
    QColor m_color;
    QPainter* m_painter;
    const QBrush* m_brush;
};
