// The multiple-print page on real windows (offscreen): a page of 2-D windows printed to PDF
// and rasterised, the plots and RGB composites of a page drawn into an image, and the print
// and preview dialogs answered by the modal hooks.

#include "tests/views/views_fixture.h"
#include "tools/display/print/print_page.h"

#include "shell/modal.h"
#include "shell/model/print_state.h"
#include "tests/support/peer.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/xy/viewxy.h"

#include <QFile>
#include <QPainter>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <optional>

using namespace qv::display;

namespace {

// Pixel bounds found in an image (inclusive).
struct Box {
    // The start values are such that the first matching pixel replaces all four. A pixel's x is
    // never negative, so right stays at -1 only when nothing matched, which is what empty() tests.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// Tests the brightest channel, so black and the mid grey of about 128 count, but pure red does
// not, its red channel being 255.
bool dark(QRgb c)
{
    return std::max({ qRed(c), qGreen(c), qBlue(c) }) < 200;
}

// Tests the darkest channel, so any clear tint counts as ink: pure red passes because its green
// and blue are 0.
bool nonWhite(QRgb c)
{
    return std::min({ qRed(c), qGreen(c), qBlue(c) }) < 230;
}

// Scans the region pixel by pixel and grows the box around each match. An empty result means that
// no pixel matched, or that the region lies wholly outside the image.
template <class Pred>
Box boundsWhere(const QImage& image, QRect region, Pred pred)
{
    Box b;
    // Clipping keeps pixel() inside the image, since a cell region at the page's edge starts at
    // negative coordinates.
    region = region.intersected(image.rect());
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (pred(image.pixel(x, y))) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// The whole cell (row, column) of the grid, a few pixels wider on every side.
QRect cellRegion(const PageGrid& g, int row, int column, int extra = 3)
{
    // Mirrors the page's layout: each column is preceded by one line height of gap per column to
    // its left, and the fractional cell size is cut to whole pixels only after multiplying.
    const int x = int(float(column) * g.cellWidth) + g.line * column;
    const int y = (2 * g.anyCaption + 1) * g.line * row + int(float(row) * g.cellHeight);
    // The extra pixels let an image that spills slightly over its cell show up in the measured box
    // instead of being cut off.
    return QRect(x - extra, y - extra, int(g.cellWidth) + 2 * extra, int(g.cellHeight) + 2 * extra);
}

// Compares a measured box with the layout's rectangle. The box's right and bottom are inclusive,
// hence the -1. The offset moves page coordinates to those of the raster image.
void expectBoxNear(const Box& b, const CellFit& fit, int tolerance, QPoint offset = {})
{
    // A fatal assertion leaves only this helper, so the calling test goes on to its next check.
    ASSERT_FALSE(b.empty());
    EXPECT_NEAR(b.left, offset.x() + fit.x, tolerance);
    EXPECT_NEAR(b.top, offset.y() + fit.y, tolerance);
    EXPECT_NEAR(b.right, offset.x() + fit.x + fit.width - 1, tolerance);
    EXPECT_NEAR(b.bottom, offset.y() + fit.y + fit.height - 1, tolerance);
}

// Holds the cells and options that a test fills in and hands to the page drawing. Tests either
// draw into a QImage directly or go through a PDF file, which costs an external program but checks
// the printer path too.
class PrintPage : public qv::test::ViewsWidgetTest {
protected:
    PrintCells cells;
    PrintOptions options;

    void SetUp() override
    {
        ViewsWidgetTest::SetUp();
        for (PrintCell& c : cells)
            c.Clear(options);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the cells refer to window items, so they are cleared before the
        // base fixture takes its own state down.
        for (PrintCell& c : cells)
            c.Clear(options);
        ViewsWidgetTest::TearDown();
    }
    // A checkerboard of 0 and 1 in blocks of two pixels.
    CView2d* openChecker(const char* name, std::uint64_t nx, std::uint64_t ny)
    {
        // The index runs along x first, so i % nx is the column and i / nx the row. With nx 8,
        // index 10 is column 2 of row 1: (1 + 0) % 2 gives 1.
        COstData* a = floats(name, nx, ny, 1, [nx](std::uint64_t i) {
            return float(((i % nx) / 2 + (i / nx) / 2) % 2);
        });
        CView2d* v = viewOf(C2d::DisplayWindow(a, 0, 100.0f, 0));
        flush();
        return v;
    }
    // The cell holds the view as it looks, with 0 black and 1 mid grey (never white).
    void place(PrintCell& cell, CView2d* v)
    {
        // The look is copied first because the lines after it change the copy. Window 2 at level 1
        // spans 0 to 2, so value 1 falls in the middle, near 128, and every image pixel passes
        // dark().
        cell.window = v->m_item;
        CLookPlane::Copy(cell.palettePlane, v->Look()->PalPlane());
        cell.palettePlane.palette->SelectByName("grey");
        cell.palettePlane.wl.window = 2.0f;
        cell.palettePlane.wl.level = 1.0f;
    }
    // A PDF printer of 3 x 2.5 inches at 600 dots per inch, without margins.
    static void setUpPdf(QPrinter& printer, const std::string& file)
    {
        // At 600 dots per inch the page is 3 x 600 = 1800 by 2.5 x 600 = 1500 pixels, the numbers
        // the tests use.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QSizeF(3.0, 2.5), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    // The page drawn on the PDF printer and rasterised at 600 dots per inch; a null image when
    // that fails.
    QImage printAndRasterise(const qv::test::TempDir& dir, PageGrid& grid, QPoint& origin)
    {
        // Printer and raster use the same resolution, so one layout pixel is one image pixel and
        // results compare without scaling. Grid and origin are handed back for the caller's own
        // fits.
        const std::string pdf = (dir / "page.pdf").string();
        QPrinter printer(QPrinter::HighResolution);
        setUpPdf(printer, pdf);
        // Where the paint area starts on the page. The layout counts from there, the raster image
        // from the page's corner.
        origin = printer.pageLayout().paintRectPixels(600).topLeft();
        {
            // The inner block ends both painting and print job before the converter opens the
            // file.
            const qv::PrintingJob job;
            QPainter painter;
            // Fails when the output file cannot be opened; the null image then stops the test at
            // its assertion.
            if (!painter.begin(&printer))
                return {};
            std::tm now {};
            // A fixed time keeps the date line the same on every run. The day is set because
            // tm_mday counts from 1, so a zeroed structure would hold no valid day.
            now.tm_year = 126;
            now.tm_mday = 1;
            grid = DrawComposerPage(painter, cells, options, false, now);
            painter.end();
        }
        // The prefix has no extension: with -singlefile the converter adds .png itself and leaves
        // out the page number.
        const std::string prefix = (dir / "page").string();
        QProcess run;
        run.start(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), QString::fromStdString(pdf), QString::fromStdString(prefix) });
        // waitForFinished is false both when the program does not start and when it takes over 30
        // seconds.
        if (!run.waitForFinished(30000) || run.exitCode() != 0)
            return {};
        // A file that cannot be loaded gives a null image, which stays null through the
        // conversion.
        return QImage(QString::fromStdString(prefix + ".png")).convertToFormat(QImage::Format_RGB32);
    }
    static bool havePdftoppm() { return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(); }
};

} // namespace

TEST_F(PrintPage, GridOfImagesOnAPdfPageSitsWhereTheLayoutPutsIt)
{
    if (!havePdftoppm())
        GTEST_SKIP() << "pdftoppm is not installed";
    // Four aspects (one zoomed in x only), so a wrong axis or fit shows.
    CView2d* views[4] = { openChecker("p01", 8, 6), openChecker("p02", 6, 10), openChecker("p03", 12, 4),
        openChecker("p04", 5, 5) };
    options.columns = 2;
    options.rows = 2;
    options.date = 1;
    for (int k = 0; k < 4; ++k)
        place(cells[std::size_t(k)], views[k]);
    // Three times as wide in x only: the 5 x 5 array has to be laid out as 15 x 5.
    cells[3].palettePlane.zoomX = 300.0f;
    qv::test::TempDir dir;
    PageGrid grid;
    QPoint origin;
    const QImage page = printAndRasterise(dir, grid, origin);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 1800);
    EXPECT_EQ(page.height(), 1500);
    // The font of height -12 at 600 dots per inch.
    EXPECT_GE(grid.line, 75);
    EXPECT_LT(grid.line, 120);
    // The date takes the lowest line height of the 1500 pixels.
    EXPECT_EQ(grid.dateY, 1500 - grid.line);
    const int nx[4] = { 8, 6, 12, 5 }, ny[4] = { 6, 10, 4, 5 }, zoomX[4] = { 1, 1, 1, 3 };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Cells are numbered along the rows, so with two columns cell 2 is row 1, column 0.
        const int row = k / 2, column = k % 2;
        const auto fit = FitImage(grid, row, column, nx[k] * zoomX[k], ny[k]);
        ASSERT_TRUE(fit);
        const Box b = boundsWhere(page, cellRegion(grid, row, column).translated(origin), dark);
        expectBoxNear(b, *fit, 2, origin);
        // Checkered: the first block is black, the one right of it grey.
        const int block = fit->width * 2 / nx[k];
        // A block is two data columns wide, so half a block lies in the middle of the first one
        // and one and a half in the middle of the second. Two pixels down keeps clear of the
        // softened top edge.
        EXPECT_LT(qRed(page.pixel(origin.x() + fit->x + block / 2, origin.y() + fit->y + 2)), 40);
        EXPECT_NEAR(qRed(page.pixel(origin.x() + fit->x + block * 3 / 2, origin.y() + fit->y + 2)), 128, 20);
    }
    // The date line at the bottom left, nothing at its right end.
    const Box date = boundsWhere(page, QRect(0, grid.dateY, 1800, grid.line).translated(origin), dark);
    ASSERT_FALSE(date.empty());
    EXPECT_LT(date.left, origin.x() + 20);
    EXPECT_LT(date.right, 1200);
    EXPECT_GE(date.top, origin.y() + grid.dateY);
}

TEST_F(PrintPage, CaptionsAndWindowLevelLineOnAPdfPage)
{
    if (!havePdftoppm())
        GTEST_SKIP() << "pdftoppm is not installed";
    CView2d* a = openChecker("p01", 8, 6);
    CView2d* b = openChecker("p02", 6, 10);
    options.columns = 2;
    options.rows = 1;
    options.date = 0;
    place(cells[0], a);
    place(cells[1], b);
    // One caption is enough to reserve the caption lines for the whole grid, so the second image
    // is shortened as well.
    cells[0].captionFlag = 1;
    cells[0].caption = "first";
    cells[1].windowLevelFlag = 1;
    // Colours keep red in the lowest byte.
    cells[1].wlColor = 0x0000ff; // red
    qv::test::TempDir dir;
    PageGrid grid;
    QPoint origin;
    const QImage page = printAndRasterise(dir, grid, origin);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(grid.anyCaption, 1);
    // -1 marks a page without a date line.
    EXPECT_EQ(grid.dateY, -1);
    const auto fitA = FitImage(grid, 0, 0, 8, 6);
    const auto fitB = FitImage(grid, 0, 1, 6, 10);
    ASSERT_TRUE(fitA && fitB);
    // Both fill the cell's height left after the two caption lines.
    EXPECT_EQ(fitB->height, int(float(1500 - 2 * grid.line)));
    // A PrintRect excludes its right and bottom edge, while a QRect built from two corners
    // includes them.
    auto toPage = [&](const qv::PrintRect& r) {
        return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).translated(origin);
    };
    // The caption below the first image, none below the second.
    const QRect captionA = toPage(ImageCaptionBox(grid, *fitA));
    const Box textA = boundsWhere(page, captionA, dark);
    ASSERT_FALSE(textA.empty());
    EXPECT_NEAR((textA.left + textA.right) / 2, captionA.center().x(), 20);
    // nonWhite is the stricter test here: even a faint tint below the second image would count.
    EXPECT_TRUE(boundsWhere(page, toPage(ImageCaptionBox(grid, *fitB)), nonWhite).empty());
    // The images where the layout puts them (the first one above its caption).
    QRect regionA = cellRegion(grid, 0, 0).translated(origin);
    // The region reaches a few pixels past the cell, where dark caption text would stretch the
    // measured box.
    regionA.setBottom(captionA.top() - 1);
    expectBoxNear(boundsWhere(page, regionA, dark), *fitA, 2, origin);
    // nonWhite is used because this image has red text over its bottom line, and dark() would not
    // see red pixels at its edge.
    expectBoxNear(boundsWhere(page, cellRegion(grid, 0, 1).translated(origin), nonWhite), *fitB, 2, origin);
    // The window/level line in red in the second image's bottom line, starting at its left.
    auto red = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; };
    const Box line = boundsWhere(page, toPage(WindowLevelBox(grid, *fitB)), red);
    ASSERT_FALSE(line.empty());
    EXPECT_LT(line.left, origin.x() + fitB->x + grid.line);
    EXPECT_TRUE(boundsWhere(page, toPage(WindowLevelBox(grid, *fitA)), red).empty());
}

TEST_F(PrintPage, PlotsAndCompositesDrawInTheirCells)
{
    // Each z plane is a ramp with its own slope; at z 2 the values are three times those at z 0.
    COstData* y = floats("wave", 40, 1, 3, [](std::uint64_t i) { return float(i % 40) * float(1 + i / 40); });
    auto* v1 = static_cast<CView1d*>(C1d::DisplayWindow(y, -1, -1)->widget());
    COstData* px = floats("px", 5, 1, 1, [](std::uint64_t i) { return float(i); });
    COstData* py = floats("py", 5, 1, 1, [](std::uint64_t i) { return float(i * i); });
    auto* vxy = static_cast<CViewXy*>(CXy::DisplayWindow(px, py, 0, "plot")->widget());
    COstData* r = floats("r", 6, 4, 1, [](std::uint64_t i) { return float(i); });
    COstData* g = floats("g", 6, 4, 1, [](std::uint64_t) { return 0.0f; });
    auto* vrgb = static_cast<CViewRgb*>(CRgb::DisplayWindow(r, g, nullptr, "rgb")->widget());
    flush();
    ASSERT_TRUE(v1 && vxy && vrgb);
    // Coloured backgrounds make the whole plot area differ from the white page, so its box can be
    // measured. The darkest channel is 0x40 in both.
    v1->Look()->screen.background = 0xc08040;
    vxy->Look()->screen.background = 0x40c080;
    options.columns = 3;
    options.rows = 2;
    options.date = 0;
    // Row 1: the 1-D plot at z 2, the x-y plot; row 0, column 2: the composite with all red.
    cells[3].window = v1->m_item;
    cells[3].z = 2;
    cells[4].window = vxy->m_item;
    cells[2].window = vrgb->m_item;
    // All three planes are copied although the window has no blue array.
    for (int c = 0; c < 3; ++c)
        CLookPlane::Copy(cells[2].rgb[std::size_t(c)], vrgb->Plane(c));
    // The window ends just above -10, below every red value (0 to 23), so the whole red channel
    // saturates at 255.
    cells[2].rgb[0].wl.window = 0.001f;
    cells[2].rgb[0].wl.level = -10.0f;
    // Doubles the rows, which is why the fit below asks for 6 x 8 and not 6 x 4.
    cells[2].rgb[0].zoomY = 200.0f;

    QImage page(1500, 1000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    const PageGrid grid = DrawComposerPage(painter, cells, options, false, std::tm {});
    painter.end();
    // Drawing a page must leave nothing behind in the shared print state, or later painting on
    // screen would start from it.
    EXPECT_EQ(qv::printState().cellX, 0);
    EXPECT_EQ(qv::printState().cellY, 0);

    const auto fit1 = FitPlot(grid, 1, 0, v1->m_item->width, v1->m_item->height);
    const auto fitXy = FitPlot(grid, 1, 1, vxy->m_item->width, vxy->m_item->height);
    const auto fitRgb = FitImage(grid, 0, 2, 6, 8);
    ASSERT_TRUE(fit1 && fitXy && fitRgb);
    {
        SCOPED_TRACE("1-D");
        // Without a PDF and its rasterising in between, one pixel of tolerance is enough.
        expectBoxNear(boundsWhere(page, cellRegion(grid, 1, 0), nonWhite), *fit1, 1);
    }
    {
        SCOPED_TRACE("x-y");
        expectBoxNear(boundsWhere(page, cellRegion(grid, 1, 1), nonWhite), *fitXy, 1);
    }
    {
        SCOPED_TRACE("rgb");
        expectBoxNear(boundsWhere(page, cellRegion(grid, 0, 2), nonWhite), *fitRgb, 1);
        // The cell's red plane (every value above its window), not the view's own.
        const QRgb c = page.pixel(fitRgb->x + 1, fitRgb->y + 1);
        EXPECT_EQ(qRed(c), 255);
        EXPECT_EQ(qBlue(c), 0);
    }
    // A cell without a window leaves its place white.
    EXPECT_TRUE(boundsWhere(page, cellRegion(grid, 0, 0), nonWhite).empty());
    // The 1-D view stays at the cell's position; the plots paint at their own size again.
    EXPECT_EQ(v1->m_position[0], 2u);
    EXPECT_EQ(vxy->PlotWidth(), vxy->m_item->width);
    EXPECT_EQ(vxy->PlotHeight(), vxy->m_item->height);
}

TEST_F(PrintPage, ClosedWindowPrintsNothing)
{
    CView2d* v = openChecker("p01", 8, 6);
    options.columns = 1;
    options.rows = 1;
    options.date = 0;
    place(cells[0], v);
    // The cell still holds the item it was given before the close, so the drawing has to cope with
    // a window that is gone.
    v->parentWidget()->close();
    flush();
    QImage page(300, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    DrawComposerPage(painter, cells, options, false, std::tm {});
    painter.end();
    EXPECT_TRUE(boundsWhere(page, page.rect(), nonWhite).empty());
}

TEST_F(PrintPage, FontHeightFromThePreferencesIsBoundByThePage)
{
    CView2d* v = openChecker("p01", 8, 6);
    options.columns = 1;
    options.rows = 1;
    place(cells[0], v);
    // INT32_MIN has no positive counterpart in 32 bits, so simply negating it would overflow. The
    // other two are valid numbers far beyond a page 200 pixels high.
    for (const int height : { INT32_MIN, INT32_MAX, -100000 }) {
        SCOPED_TRACE(height);
        options.font.height = height;
        QImage page(300, 200, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        const PageGrid grid = DrawComposerPage(painter, cells, options, false, std::tm {});
        painter.end();
        EXPECT_GT(grid.line, 0);
        EXPECT_LT(grid.line, 400);
    }
}

TEST_F(PrintPage, PrintAndPreviewGoThroughTheModalHooks)
{
    CView2d* v = openChecker("p01", 8, 6);
    options.columns = 1;
    options.rows = 1;
    place(cells[0], v);
    qv::test::TempDir dir;
    const std::string pdf = (dir / "hooked.pdf").string();
    struct Seen {
        int dialogs = 0;
        // -1 tells a hook that never ran from one that saw no printing.
        int printingInside = -1;
        bool preview = false;
    } seen;
    // Builds hooks that record what they see and answer every dialog with the result. The result
    // is captured by value because the parameter is gone when the hook runs; seen and pdf are
    // references and live until the test ends.
    auto answer = [&](int result) {
        return qv::ModalHooks { [&, result](QDialog& d) {
                                   ++seen.dialogs;
                                   seen.printingInside = qv::printState().printing;
                                   // Stands in for the user choosing a PDF file in the print
                                   // dialog. A preview dialog is no QPrintDialog and keeps its own
                                   // printer.
                                   if (auto* p = qobject_cast<QPrintDialog*>(&d))
                                       setUpPdf(*p->printer(), pdf);
                                   seen.preview = qobject_cast<QPrintPreviewDialog*>(&d) != nullptr;
                                   return result;
                               },
            {}, {} };
    };
    const qv::ModalHooks previous = qv::setModalHooks(answer(QDialog::Rejected));
    EXPECT_FALSE(PrintComposerPage(&area, cells, options, false));
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // The print dialog comes before the job, so a rejected one has no job to undo.
    EXPECT_EQ(seen.printingInside, 0);

    qv::setModalHooks(answer(QDialog::Accepted));
    EXPECT_TRUE(PrintComposerPage(&area, cells, options, false));
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);
    EXPECT_EQ(qv::printState().printing, 0);

    // The preview draws the page when it shows; the job lasts while it is open.
    qv::setModalHooks(answer(QDialog::Rejected));
    // True although the dialog is rejected: closing a preview is its normal end, not a cancelled
    // print.
    EXPECT_TRUE(PrintComposerPage(&area, cells, options, true));
    EXPECT_TRUE(seen.preview);
    EXPECT_EQ(seen.printingInside, 1);
    EXPECT_EQ(qv::printState().printing, 0);
    EXPECT_EQ(qv::printState().preview, 0);
    // One dialog for each of the three calls.
    EXPECT_EQ(seen.dialogs, 3);
    // The hooks refer to this test's locals, so they must not outlive it.
    qv::setModalHooks(previous);
}
