/*
 * Computes where everything on a multiple-print page goes and builds its short texts. LayoutPage
 * must come first: it turns the page size and line height into a PageGrid, which FitPlot and
 * FitImage use to size and centre a drawing in its cell. The resulting CellFit then places the
 * caption and window/level boxes. The functions keep no state, so the same grid has to be passed
 * through all steps of one page.
 */
#include "tools/display/model/print_layout.h"

#include "core/number_text.h"
#include "core/ost_data.h"
#include "views/model/look.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace qv::display {

int PrintFontHeight(int height, int dpi)
{
    // The product is formed in 64 bits so a large height cannot overflow before the division. The
    // sign is kept: -12 at 600 dpi gives -7200 / 96 = -75.
    const std::int64_t h = std::int64_t(height) * dpi / 96;
    return int(std::clamp<std::int64_t>(h, INT32_MIN, INT32_MAX));
}

int AnyCaption(const PrintCells& cells, int columns, int rows)
{
    // Clamping keeps the largest index at 7 x 8 + 7 = 63, the last cell of the array.
    columns = std::clamp(columns, 1, kMaxPrintGrid);
    rows = std::clamp(rows, 1, kMaxPrintGrid);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            if (cells[std::size_t(i * columns + j)].captionFlag)
                return 1;
    return 0;
}

PageGrid LayoutPage(int width, int height, int line, int columns, int rows, bool date, int anyCaption)
{
    PageGrid g;
    g.columns = std::clamp(columns, 1, kMaxPrintGrid);
    g.rows = std::clamp(rows, 1, kMaxPrintGrid);
    g.anyCaption = anyCaption ? 1 : 0;
    g.line = std::max(line, 0);
    g.height = height;
    if (date) {
        g.height -= g.line;
        g.dateY = g.height;
    }
    const float L = float(g.line);
    g.cellWidth = (float(width) - L * float(g.columns - 1)) / float(g.columns);
    g.cellHeight = (float(g.height) - L * float(g.rows - 1) - 2.0f * L * float(g.anyCaption) * float(g.rows))
        / float(g.rows);
    return g;
}

namespace {

// The top-left corner of a drawing of w x h centred in cell (row, column).
void placeInCell(const PageGrid& g, int row, int column, CellFit& fit)
{
    const float CW = g.cellWidth, CH = g.cellHeight;
    fit.x = int(CW - float(fit.width)) / 2 + int(float(column) * CW) + g.line * column;
    fit.y = (2 * g.anyCaption + 1) * g.line * row + int(CH - float(fit.height)) / 2 + int(float(row) * CH);
}

bool usableCell(const PageGrid& g)
{
    // Many gaps on a small area can make a cell size zero or negative; such a grid gets no
    // drawing.
    return g.cellWidth >= 1.0f && g.cellHeight >= 1.0f;
}

} // namespace

std::optional<CellFit> FitPlot(const PageGrid& g, int row, int column, int plotWidth, int plotHeight)
{
    if (plotWidth <= 0 || plotHeight <= 0 || !usableCell(g))
        return std::nullopt;
    const float CW = g.cellWidth, CH = g.cellHeight;
    const float pw = float(plotWidth), ph = float(plotHeight);
    // f is the plot's height-to-width ratio over the cell's. Below 1 the width is the limit: a 400
    // x 200 plot in a 200 x 200 cell has f = 0.5 and becomes 200 x 100 at scale 0.5.
    const float f = (ph * CW) / (pw * CH);
    CellFit fit;
    if (f < 1.0f) {
        fit.width = int(CW);
        fit.height = int(CH * f);
        fit.scale = CW / pw;
    } else {
        fit.width = int(CW / f);
        fit.height = int(CH);
        fit.scale = CH / ph;
    }
    placeInCell(g, row, column, fit);
    return fit;
}

std::optional<CellFit> FitImage(const PageGrid& g, int row, int column, double imageWidth, double imageHeight)
{
    // Written as negated comparisons so that a NaN size is refused too.
    if (!(imageWidth > 0.0) || !(imageHeight > 0.0) || !usableCell(g))
        return std::nullopt;
    const double CW = g.cellWidth, CH = g.cellHeight;
    CellFit fit;
    if (CH / imageHeight > CW / imageWidth) {
        fit.width = int(CW);
        fit.height = int(CW * imageHeight / imageWidth);
    } else {
        fit.width = int(CH * imageWidth / imageHeight);
        fit.height = int(CH);
    }
    placeInCell(g, row, column, fit);
    return fit;
}

PrintRect PlotCaptionBox(const PageGrid& g, const CellFit& fit)
{
    // Starts half a line below the plot and is one line high, so it fits the two lines reserved
    // per row.
    return { fit.x, fit.y + fit.height + g.line / 2, fit.x + int(g.cellWidth), fit.y + fit.height + (3 * g.line) / 2 };
}

PrintRect ImageCaptionBox(const PageGrid& g, const CellFit& fit)
{
    return { fit.x, fit.y + fit.height + g.line / 2, fit.x + fit.width, fit.y + fit.height + (3 * g.line) / 2 };
}

PrintRect WindowLevelBox(const PageGrid& g, const CellFit& fit)
{
    return { fit.x, fit.y + fit.height - g.line, fit.x + fit.width, fit.y + fit.height };
}

std::string DateText(const std::tm& t)
{
    // Named here rather than by the C library, whose names follow the user's locale.
    static constexpr std::array<const char*, 7> kDays { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr std::array<const char*, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
        "Aug", "Sep", "Oct", "Nov", "Dec" };
    // Both values index the name tables, so out-of-range fields are brought to the nearest name.
    const int wday = std::clamp(t.tm_wday, 0, 6), mon = std::clamp(t.tm_mon, 0, 11);
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[std::size_t(wday)],
        kMonths[std::size_t(mon)], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    return text;
}

std::string WindowLevelText(const COstData* windowData, const COstData* levelData, const WindowLevel& wl)
{
    std::string window, level;
    if (windowData)
        window = windowData->GetName();
    else
        FormatFloat(window, "default", wl.window);
    if (levelData)
        level = levelData->GetName();
    else if (windowData)
        windowData->FormatValue(level, wl.level);
    else
        FormatFloat(level, "default", wl.level);
    return " w=" + window + " l=" + level;
}

} // namespace qv::display
