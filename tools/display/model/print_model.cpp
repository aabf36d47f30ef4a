/*
 * Runs the multiple-print composer: it saves and reads its options, moves the current cell, and
 * records windows into a fixed array of cells. A cell is addressed by row x columns + column, so
 * the grid size in the options decides which cells are on the page. PlaceView takes the positions
 * from a view, has PlaceWindow fill one cell, then steps the view and repeats. The options are
 * held by reference and serve both as defaults for filled cells and as the values shown for empty
 * ones.
 */
#include "tools/display/model/print_model.h"

#include "core/mdi_view.h"
#include "core/option_reader.h"
#include "core/window_space.h"
#include "tools/display/model/caption_model.h"
#include "views/model/look.h"
#include "views/model/stack_scroll.h"

#include <algorithm>

namespace qv::display {

void PrintfPrintOptions(std::FILE* file, const PrintOptions& o)
{
    std::fprintf(file, "\n// multiple print options\n");
    std::fprintf(file, "mprint_x= %d\n", o.columns);
    std::fprintf(file, "mprint_y= %d\n", o.rows);
    std::fprintf(file, "mprint_show_wl= %d\n", o.showWindowLevel);
    std::fprintf(file, "mprint_wl_color= %x\n", static_cast<unsigned>(o.wlColor));
    std::fprintf(file, "mprint_caption= %d\n", o.caption);
    std::fprintf(file, "mprint_overwrite= %d\n", o.overwrite);
    std::fprintf(file, "mprint_date= %d\n", o.date);
    std::fprintf(file, "mprint_details= %d\n", o.details);
    std::fprintf(file, "mprint_use_scroll= %d\n", o.useScroll);
    PrintfFont(file, "mprint_font=", o.font);
}

int ClampGridSize(int size)
{
    return std::clamp(size, 1, kMaxPrintGrid);
}

bool ScanfPrintOption(OptionReader& reader, PrintOptions& o)
{
    // The grid sizes index the 64 cells: out-of-range values from the file are brought back.
    if (reader.ScanInt("mprint_x=", o.columns)) {
        o.columns = ClampGridSize(o.columns);
        return true;
    }
    if (reader.ScanInt("mprint_y=", o.rows)) {
        o.rows = ClampGridSize(o.rows);
        return true;
    }
    // ScanHex fills an unsigned, so the colour passes through a local and is stored only when its
    // key matched.
    unsigned color = o.wlColor;
    if (reader.ScanInt("mprint_show_wl=", o.showWindowLevel))
        return true;
    if (reader.ScanHex("mprint_wl_color=", color)) {
        o.wlColor = color;
        return true;
    }
    // The chain stops at the first match, so one token sets at most one field; false means the
    // token is not one of these keys.
    return reader.ScanInt("mprint_caption=", o.caption)
        || reader.ScanInt("mprint_overwrite=", o.overwrite)
        || reader.ScanInt("mprint_date=", o.date) || reader.ScanFont("mprint_font=", o.font)
        || reader.ScanInt("mprint_details=", o.details)
        || reader.ScanInt("mprint_use_scroll=", o.useScroll);
}

int KindFilter(int checkedKinds)
{
    // Bits outside the four kinds are dropped first, so a value holding only foreign bits counts
    // as nothing checked and gives every kind.
    const int kinds = checkedKinds & kPrintKinds;
    return kinds ? kinds : kPrintKinds;
}

bool KindListed(int kind, int filter)
{
    return CMdiView::ListImage(kind) >= 0 && (kind & filter) != 0;
}

PrintComposer::PrintComposer(PrintOptions& o)
    : options(o)
{
    // ClearAll reads the options, which are bound by then; the referenced object must outlive the
    // composer.
    ClearAll();
}

void PrintComposer::SetCurrent(int c)
{
    const int n = CellCount();
    // The second modulo brings negative indices into range: with 16 cells, -1 becomes 15 and 16
    // becomes 0.
    c = ((c % n) + n) % n;
    column = c % Columns();
    row = c / Columns();
}

bool PrintComposer::SelectCell(int r, int c)
{
    if (r < 0 || c < 0 || r >= Rows() || c >= Columns())
        return false;
    row = r;
    column = c;
    return true;
}

void PrintComposer::ClearAll()
{
    // Covers all 64 cells, not just the current grid, so cells that appear when the grid grows are
    // empty too.
    for (PrintCell& cell : cells)
        cell.Clear(options);
}

void PrintComposer::Move(CellMove move)
{
    const int x = Columns();
    const int y = Rows();
    int k = 0;
    switch (move) {
    case CellMove::Left:
        // Adding y whole rows keeps k from going negative, and the modulo below removes them: in a
        // 4 x 4 grid, Left from cell 0 gives k = 15, which is row 3, column 3.
        k = (row + y) * x + column - 1;
        break;
    case CellMove::Right:
    case CellMove::Enter:
        // From the last cell of a 4 x 4 grid k is 16, so column becomes 0 and row 4 % 4 = 0.
        k = row * x + column + 1;
        break;
    case CellMove::Up:
        k = (row + y - 1) * x + column;
        break;
    case CellMove::Down:
        k = (row + 1) * x + column;
        break;
    }
    column = k % x;
    row = (k / x) % y;
}

void PrintComposer::ChangeColumns(int delta)
{
    // Cells are not moved in the array, so a new column count shows them elsewhere: cell 4 is row
    // 1, column 0 with 4 columns, but row 0, column 4 with 5.
    options.columns = ClampGridSize(Columns() + (delta == -1 ? 1 : -1));
    column = std::min(column, Columns() - 1);
    row = std::min(row, Rows() - 1);
}

void PrintComposer::ChangeRows(int delta)
{
    options.rows = ClampGridSize(Rows() + (delta == -1 ? -1 : 1));
    column = std::min(column, Columns() - 1);
    row = std::min(row, Rows() - 1);
}

bool PrintComposer::PlaceWindow(
    WindowItem* window, int kind, const CLook* look, const std::string& caption, int c)
{
    // The bound is the whole array, not the visible grid; a caller who wants the cell on the page
    // keeps c below CellCount().
    if (c < 0 || c >= kPrintCells)
        return false;
    PrintCell& cell = cells[static_cast<std::size_t>(c)];
    cell.window = window;
    cell.captionFlag = options.caption;
    cell.windowLevelFlag = options.showWindowLevel;
    cell.wlColor = options.wlColor;
    if (kind & CMdiView::kKind2d) {
        if (look)
            CLookPlane::Copy(cell.palettePlane, look->PalPlane());
    } else if (kind & CMdiView::kKindRgb) {
        // The look's planes 1 to 3 go into rgb slots 0 to 2.
        if (look)
            for (std::size_t p = 0; p < cell.rgb.size(); ++p)
                CLookPlane::Copy(cell.rgb[p], look->planes[p + 1]);
    } else if (!(kind & (CMdiView::kKind1d | CMdiView::kKindXy))) {
        return false;
    }
    // These are the composer's own positions, so they must be set before the call, as PlaceView
    // does.
    cell.z = z;
    cell.t = t;
    // With overwrite off the cell keeps the caption it already had, even when it now holds another
    // window.
    if (options.overwrite)
        cell.caption = CutAtCharacter(caption);
    return true;
}

int PrintComposer::PlaceView(
    WindowItem* window, CMdiView& view, const CLook* look, const std::string& caption, int& c)
{
    const std::uint64_t cellCount = static_cast<std::uint64_t>(CellCount());
    // Limiting the count to the grid keeps a long stack from overwriting its own first cells: 20
    // planes on a 4 x 4 grid fill 16.
    const std::uint64_t n = stuff ? std::min(cellCount, view.AxisLength()) : 1;
    const int kind = window ? window->kind : view.m_kind;
    for (std::uint64_t i = 0; i < n; ++i) {
        // Read before the step, so the first cell gets the plane the view shows now. The step also
        // follows the last cell, which lets a further call continue with the next plane.
        z = view.m_position[0];
        t = view.m_position[1];
        PlaceWindow(window, kind, look, caption, c);
        c = (c + 1) % static_cast<int>(cellCount);
        qv::views::StepForward(view);
    }
    return static_cast<int>(n);
}

CellDisplay PrintComposer::ShowCell() const
{
    const PrintCell& cell = cells[static_cast<std::size_t>(Current())];
    CellDisplay d;
    d.caption = cell.caption;
    // The window reference decides whether the cell counts as held; the caption is shown in either
    // case.
    if (const WindowItem* window = cell.window.get()) {
        d.status = window->name;
        d.captionFlag = cell.captionFlag;
        d.windowLevelFlag = cell.windowLevelFlag;
        d.color = cell.wlColor;
    } else {
        d.status = "no display";
        d.captionFlag = options.caption;
        d.windowLevelFlag = options.showWindowLevel;
        d.color = options.wlColor;
    }
    return d;
}

std::string PrintComposer::MenuCommand(int id, std::uint32_t color)
{
    switch (id) {
    case 1024:
    case 1025:
        // The cell commands change all 64 cells, on the page or not, while the default commands
        // change only the options and leave existing cells alone.
        for (PrintCell& cell : cells)
            cell.windowLevelFlag = id == 1024 ? 1 : 0;
        return id == 1024 ? "window/level display set on" : "window/level display set off";
    case 1026:
    case 1027:
        options.showWindowLevel = id == 1026 ? 1 : 0;
        return id == 1026 ? "window/level default set on" : "window/level default set off";
    case 1028:
        options.wlColor = color;
        return "window/level default color set";
    case 1029:
        for (PrintCell& cell : cells)
            cell.wlColor = color;
        return "window/level color set";
    case 1030:
    case 1031:
        for (PrintCell& cell : cells)
            cell.captionFlag = id == 1030 ? 1 : 0;
        return id == 1030 ? "caption display set on" : "caption display set off";
    case 1032:
    case 1033:
        options.caption = id == 1032 ? 1 : 0;
        return id == 1032 ? "caption default set on" : "caption default set off";
    default:
        return {};
    }
}

void PrintComposer::SetCaptionFlag(int on)
{
    PrintCell& cell = CurrentCell();
    // For an empty cell the check edits the default, which is also what ShowCell displays there.
    if (cell.window)
        cell.captionFlag = on;
    else
        options.caption = on;
}

void PrintComposer::SetWindowLevelFlag(int on)
{
    PrintCell& cell = CurrentCell();
    if (cell.window)
        cell.windowLevelFlag = on;
    else
        options.showWindowLevel = on;
}

void PrintComposer::SetCaption(const std::string& text)
{
    PrintCell& cell = CurrentCell();
    cell.caption = CutAtCharacter(text);
    // Typing a caption turns its display on, even in a cell without a window.
    cell.captionFlag = 1;
}

void PrintComposer::SetCellColor(std::uint32_t color)
{
    PrintCell& cell = CurrentCell();
    cell.wlColor = color;
    if (!cell.window)
        options.wlColor = color;
}

} // namespace qv::display
