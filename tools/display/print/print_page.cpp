/*
 * Prints the composer's grid of cells as one page, on a printer chosen in a dialog or into a
 * preview. PrintComposerPage gets the printer, PrintComposerPageOn begins a painter on it, and
 * DrawComposerPage lays out the grid and draws the date and the cells. For a cell, printCell picks
 * a routine by the window's kind; that routine fits the plot or image into the cell, has the view
 * draw itself and adds the caption. The shared PrintState is set up before the first cell and
 * ended after the last.
 */
#include "tools/display/print/print_page.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/color_ref.h"
#include "shell/controls/plot_controls.h"
#include "shell/modal.h"
#include "shell/model/print_state.h"
#include "tools/display/model/print_layout.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/twod/view2d.h"
#include "views/xy/viewxy.h"

#include <QDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace qv::display {

namespace {

// The right and bottom of a PrintRect lie just outside it, while a QRect made from two points
// includes both corners. Left 10 and right 20 therefore give the points 10 and 19, a width of 10.
QRect toQRect(const PrintRect& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void drawCaption(QPainter& p, const PrintRect& box, const std::string& caption)
{
    if (caption.empty())
        return;
    // The pen has to be set here: printPlot calls this straight after the view has painted with
    // the same painter and may have left another pen.
    p.setPen(Qt::black);
    p.drawText(toQRect(box), Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(caption));
}

// 1-D and x-y cells: the plot at the cell origin, drawn by the view itself.
template <class View>
void printPlot(QPainter& p, View& view, const PrintCell& cell, const PageGrid& g, int row, int column)
{
    const WindowItem& item = *cell.window;
    const auto fit = FitPlot(g, row, column, item.width, item.height);
    if (!fit)
        return;
    // The plot's origin goes through the shared state and not through a painter translation as in
    // print2d, so it has to be set before PrintPlot runs.
    PrintState& state = printState();
    state.cellX = fit->x;
    state.cellY = fit->y;
    // The view stays at the cell's position afterwards.
    view.m_position[0] = cell.z;
    view.m_position[1] = cell.t;
    view.PrintPlot(p, fit->width, fit->height, fit->scale);
    if (cell.captionFlag)
        drawCaption(p, PlotCaptionBox(g, *fit), cell.caption);
}

// The fit of an image of nx x ny pixels at the plane's zoom.
std::optional<CellFit> fitImage(const PageGrid& g, int row, int column, std::uint64_t nx, std::uint64_t ny,
    const CLookPlane& plane)
{
    // The zoom is in percent: 256 pixels at zoom 200 ask for 512, at zoom 50 for 128. Working in
    // double keeps the fraction of an odd size.
    const double iw = double(nx) * double(plane.zoomX) / 100.0;
    const double ih = double(ny) * double(plane.zoomY) / 100.0;
    return FitImage(g, row, column, iw, ih);
}

void print2d(QPainter& p, CView2d& view, const PrintCell& cell, const PageGrid& g, int row, int column)
{
    const COstData* a = view.m_data[0];
    if (!a)
        return;
    const auto fit = fitImage(g, row, column, a->GetRes(0), a->GetRes(1), cell.palettePlane);
    if (!fit)
        return;
    // The translation puts the image's corner at the origin for the view. It must be undone before
    // the caption and the window/level line, whose boxes are in page coordinates.
    p.save();
    p.translate(fit->x, fit->y);
    // The palette plane, z and t are those stored in the cell, so the page shows what was composed
    // even if the window has since moved to another slice or look.
    view.DrawInto(p, fit->width, fit->height, cell.palettePlane, cell.z, cell.t);
    p.restore();
    if (cell.captionFlag)
        drawCaption(p, ImageCaptionBox(g, *fit), cell.caption);
    if (cell.windowLevelFlag) {
        CDataSpace& space = qv::globalDataSpace();
        const std::string text = WindowLevelText(
            space.FindWindowData(cell.window), space.FindLevelData(cell.window), cell.palettePlane.wl);
        p.setBackgroundMode(Qt::TransparentMode);
        p.setPen(qv::ColorOf(cell.wlColor));
        p.drawText(toQRect(WindowLevelBox(g, *fit)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            QString::fromStdString(text));
    }
}

void printRgb(QPainter& p, CViewRgb& view, const PrintCell& cell, const PageGrid& g, int row, int column)
{
    // The zoom of the first plane sizes the picture for all three.
    const auto fit = fitImage(g, row, column, view.SizeX(), view.SizeY(), cell.rgb[0]);
    if (!fit)
        return;
    p.save();
    p.translate(fit->x, fit->y);
    view.DrawInto(p, fit->width, fit->height, { &cell.rgb[0], &cell.rgb[1], &cell.rgb[2] }, cell.z, cell.t);
    p.restore();
    if (cell.captionFlag)
        drawCaption(p, ImageCaptionBox(g, *fit), cell.caption);
}

// Tests the kind bits in the order 1-D, 2-D, x-y, RGB and takes the first that is set. The cast
// then checks that the view really is of that class; if not, the cell stays empty.
void printCell(QPainter& p, const PrintCell& cell, const PageGrid& g, int row, int column)
{
    // A window closed since it was placed prints nothing.
    const WindowItem* window = cell.window.get();
    if (!window || !window->view)
        return;
    CMdiView* view = window->view;
    const int kind = window->kind;
    if (kind & CMdiView::kKind1d) {
        if (auto* v = dynamic_cast<CView1d*>(view))
            printPlot(p, *v, cell, g, row, column);
    } else if (kind & CMdiView::kKind2d) {
        if (auto* v = dynamic_cast<CView2d*>(view))
            print2d(p, *v, cell, g, row, column);
    } else if (kind & CMdiView::kKindXy) {
        if (auto* v = dynamic_cast<CViewXy*>(view))
            printPlot(p, *v, cell, g, row, column);
    } else if (kind & CMdiView::kKindRgb) {
        if (auto* v = dynamic_cast<CViewRgb*>(view))
            printRgb(p, *v, cell, g, row, column);
    }
}

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    localtime_r(&now, &t);
    return t;
}

} // namespace

PageGrid DrawComposerPage(QPainter& painter, PrintCells& cells, const PrintOptions& options, bool preview,
    const std::tm& time)
{
    PrintState& state = printState();
    QPaintDevice* device = painter.device();
    PageGrid grid;
    qv::Guarded("CFormPrint::OnDraw", [&] {
        if (!device)
            return;
        // The preview device records page coordinates and scales them itself.
        state.preview = preview ? 1 : 0;
        state.previewX = state.previewY = 0;
        state.scaleX = state.scaleY = 1.0f;

        // Works on a copy, so the options keep the unscaled font height for the next page or
        // device.
        qv::FontRecord record = options.font;
        // A height read from the preferences is not checked there: no line taller than the page.
        const int tallest = std::max(1, device->height());
        // The height may be negative, so both signs are limited: on a device 3000 high, -5000
        // becomes -3000. The lower limit of 1 for tallest keeps the clamp's bounds in order for a
        // device without height.
        record.height = std::clamp(PrintFontHeight(record.height, device->logicalDpiX()), -tallest, tallest);
        painter.save();
        painter.setFont(qv::controls::FontFromRecord(record));
        painter.setPen(Qt::black);
        const QString date = QString::fromStdString(DateText(time));
        // Measured with the date off too: it separates the cells.
        const int line = painter.fontMetrics().height();
        // Both counts are forced into 1..kMaxPrintGrid before layout and indexing, so 0 columns
        // count as 1.
        const int columns = std::clamp(options.columns, 1, kMaxPrintGrid);
        const int rows = std::clamp(options.rows, 1, kMaxPrintGrid);
        grid = LayoutPage(device->width(), device->height(), line, columns, rows,
            options.date != 0, AnyCaption(cells, columns, rows));
        // A negative dateY means that the page has no date line.
        if (grid.dateY >= 0)
            painter.drawText(QRect(0, grid.dateY, device->width(), line), Qt::AlignLeft | Qt::AlignTop,
                date.left(24));
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) {
                // A cell that fails leaves the page to the next one.
                painter.save();
                // Cells are counted along the rows with the present column count: with 3 columns,
                // row 1 and column 2 is cell 5. Another column count thus moves the same cell
                // elsewhere on the page.
                qv::Guarded("CFormPrint::PrintCell",
                    [&] { printCell(painter, cells[std::size_t(i * columns + j)], grid, i, j); });
                // Drops whatever pen, clip or translation the cell left behind, so that it can't
                // shift the next one.
                painter.restore();
            }
        painter.restore();
    });
    // Stands outside the guarded block, so it is also reached when the block returned early
    // because there was no device.
    state.EndPage();
    return grid;
}

bool PrintComposerPageOn(QPrinter& printer, PrintCells& cells, const PrintOptions& options, bool preview)
{
    // Declared before the painter and so destroyed after it: the job covers the whole life of the
    // painter.
    const qv::PrintingJob job;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    DrawComposerPage(painter, cells, options, preview, localNow());
    return painter.end();
}

bool PrintComposerPage(QWidget* parent, PrintCells& cells, PrintOptions& options, bool preview)
{
    QPrinter printer(QPrinter::HighResolution);
    if (preview) {
        // The printing flag holds from the first page drawn until the preview closes.
        std::optional<qv::PrintingJob> job;
        bool drawn = false;
        QPrintPreviewDialog dialog(&printer, parent);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
            if (!job)
                job.emplace();
            // The preview asks for the page again whenever its settings change. The drawing call
            // stands before the "or" because drawn would otherwise short-circuit it after the
            // first success and leave later requests blank.
            if (target)
                drawn = PrintComposerPageOn(*target, cells, options, true) || drawn;
        });
        qv::execModal(dialog);
        return drawn;
    }
    QPrintDialog dialog(&printer, parent);
    // One page: no page range to choose.
    dialog.setMinMax(1, 1);
    if (qv::execModal(dialog) != QDialog::Accepted)
        return false;
    return PrintComposerPageOn(printer, cells, options, false);
}

} // namespace qv::display
