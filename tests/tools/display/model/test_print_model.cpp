// The multiple-print composer's plain part: its preferences block, moving the current cell,
// changing the grid, placing windows and the window list's kind filter.

#include "tools/display/model/print_model.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/option_reader.h"
#include "core/window_space.h"
#include "views/model/look.h"
#include "tests/views/model/model_fixture.h"
#include "views/model/palette.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace qv::display;

namespace {

// Captures what PrintfPrintOptions writes as a string, so the tests can compare the block byte for
// byte and also use it to compare two option sets without a field-by-field equality.
std::string optionsText(const PrintOptions& o)
{
    return qv::test::writeToText([&](std::FILE* f) { PrintfPrintOptions(f, o); });
}

// Options that the text does not name keep the values of the o passed in, which is how a one-line
// text can be tested against the defaults of 4 columns and 4 rows.
PrintOptions readOptions(const std::string& text, PrintOptions o = PrintOptions())
{
    std::FILE* f = qv::test::textFile(text);
    OptionReader r(f, 1);
    try {
        // Reading ends when NextToken returns zero or when an int is thrown. The handler swallows
        // the int, so fclose below runs on both ways out and the options read so far are returned.
        while (r.NextToken(0))
            ScanfPrintOption(r, o);
    } catch (int) {
    }
    std::fclose(f);
    return o;
}

// Row comes first here, while the grid tables in these tests list columns before rows.
struct Pos {
    int row, column;
};

} // namespace

TEST(PrintOptions, BlockIsWrittenByteForByteAndReadBack)
{
    EXPECT_EQ(optionsText(PrintOptions()),
        "\n// multiple print options\n"
        "mprint_x= 4\nmprint_y= 4\nmprint_show_wl= 0\nmprint_wl_color= ffffff\n"
        "mprint_caption= 0\nmprint_overwrite= 1\nmprint_date= 1\nmprint_details= 1\n"
        "mprint_use_scroll= 1\n"
        "mprint_font= -12 0 0 0 400 0 0 0 0 3 2 1 34 arial\n");

    // Each option set here differs from its default, so a key that was written but not read back
    // would fall back to the default and show up in the final comparison.
    PrintOptions o;
    o.columns = 3;
    o.rows = 7;
    o.showWindowLevel = 1;
    o.wlColor = 0x10a0ff;
    o.caption = 1;
    o.overwrite = 0;
    o.date = 0;
    o.details = 0;
    o.useScroll = 0;
    o.font.height = -17;
    o.font.weight = 700;
    o.font.italic = 1;
    std::snprintf(o.font.faceName, sizeof o.font.faceName, "%s", "courier");
    const std::string text = optionsText(o);
    // The colour is written as bare hexadecimal digits, so 0x10a0ff must appear without a prefix.
    EXPECT_NE(text.find("mprint_wl_color= 10a0ff\n"), std::string::npos);
    const PrintOptions back = readOptions(text);
    // Writing the options a second time must give the identical text, which checks the written
    // font fields along with the rest.
    EXPECT_EQ(optionsText(back), text);
}

TEST(PrintOptions, GridSizesFromTheFileAreBroughtIntoOneToEight)
{
    struct Case {
        const char* text;
        int columns, rows;
    };
    // Out-of-range sizes are moved to the nearest limit while the options are read: 100 becomes 8,
    // and both 0 and -3 become 1. The size that a text leaves out stays at 4.
    const Case cases[] = {
        { "mprint_x= 100\n", 8, 4 },
        { "mprint_y= 0\n", 4, 1 },
        { "mprint_x= -3 mprint_y= 9\n", 1, 8 },
        { "mprint_x= 2 mprint_y= 5\n", 2, 5 },
    };
    for (const Case& c : cases) {
        const PrintOptions o = readOptions(c.text);
        EXPECT_EQ(o.columns, c.columns) << c.text;
        EXPECT_EQ(o.rows, c.rows) << c.text;
    }
}

// Left and Right walk the cells in reading order, index = row x columns + column, and Enter moves
// like Right. With 4 columns, (1,3) is index 7, so Right gives 8, which is (2,0). The last cell,
// 11, goes on to 0. Up and Down stay in their column and wrap between the first and last row.
TEST(PrintComposer, MovesWrapOverTheWholeGrid)
{
    struct Case {
        Pos from;
        CellMove move;
        Pos to;
    };
    // 4 columns x 3 rows, so a swapped axis lands elsewhere.
    const Case cases[] = {
        { { 2, 3 }, CellMove::Right, { 0, 0 } },
        { { 0, 0 }, CellMove::Left, { 2, 3 } },
        { { 1, 3 }, CellMove::Right, { 2, 0 } },
        { { 2, 0 }, CellMove::Left, { 1, 3 } },
        { { 2, 1 }, CellMove::Down, { 0, 1 } },
        { { 0, 2 }, CellMove::Up, { 2, 2 } },
        { { 1, 2 }, CellMove::Enter, { 1, 3 } },
        { { 2, 3 }, CellMove::Enter, { 0, 0 } },
    };
    PrintOptions options;
    options.columns = 4;
    options.rows = 3;
    PrintComposer p(options);
    for (const Case& c : cases) {
        p.row = c.from.row;
        p.column = c.from.column;
        p.Move(c.move);
        EXPECT_EQ(p.row, c.to.row) << c.from.row << "," << c.from.column;
        EXPECT_EQ(p.column, c.to.column) << c.from.row << "," << c.from.column;
    }
}

TEST(PrintComposer, GridChangesKeepReadingOrderAndTheCurrentCellInside)
{
    PrintOptions options;
    // The composer works on the caller's options object and not on a copy: ChangeColumns and
    // ChangeRows below alter the options variable directly. The object must therefore outlive the
    // composer.
    PrintComposer p(options);
    CWindowSpace windows;
    qv::ScopedGlobalWindowSpace global(windows);
    WindowItem& item = *windows.NewData();
    p.PlaceWindow(&item, CMdiView::kKind1d, nullptr, "w", 4); // row 1, column 0 of 4 columns
    p.row = 3;
    p.column = 3;
    p.ChangeColumns(+1); // one fewer
    EXPECT_EQ(options.columns, 3);
    EXPECT_EQ(p.column, 2);
    // Row 3 still exists in the four-row grid, so only the column is pulled in.
    EXPECT_EQ(p.row, 3);
    // Index 4 in 3 columns: row 1, column 1.
    EXPECT_EQ(p.cells[1 * 3 + 1].window, &item);
    // SelectCell makes the cell current, and ShowCell then reports on the current cell. The
    // caption has to move together with the window when the cells are rearranged.
    ASSERT_TRUE(p.SelectCell(1, 1));
    EXPECT_EQ(p.ShowCell().caption, "w");

    // The sign runs the other way from ChangeColumns: here -1 removes a row, while there +1
    // removes a column.
    p.ChangeRows(-1); // one fewer
    EXPECT_EQ(options.rows, 3);
    p.row = 2;
    // Five more steps from 3 rows would go below zero. The count stops at 1, and the current row
    // follows from 2 to 0.
    for (int i = 0; i < 5; ++i)
        p.ChangeRows(-1);
    EXPECT_EQ(options.rows, 1);
    EXPECT_EQ(p.row, 0);
    for (int i = 0; i < 10; ++i)
        p.ChangeColumns(-1); // one more each time
    EXPECT_EQ(options.columns, 8);
    p.ChangeRows(+1);
    EXPECT_EQ(options.rows, 2);
    // The grid is now 8 columns by 2 rows, so row 2 and column 8 are each one past the end and are
    // refused.
    EXPECT_FALSE(p.SelectCell(2, 0));
    EXPECT_FALSE(p.SelectCell(0, 8));
}

TEST(PrintComposer, StuffingFillsSuccessivePlanesAroundTheGrid)
{
    CDataSpace data;
    CWindowSpace windows;
    qv::ScopedGlobalWindowSpace global(windows);
    // Five planes along z are fewer than the 16 cells of the default grid, so here the data ends
    // the stuffing and not the grid.
    COstData* a = data.NewData(8, 6, 4, 5, 1, 1, 1, "vol");
    ASSERT_NE(a, nullptr);
    WindowItem* item = windows.NewData();
    std::snprintf(item->name, sizeof item->name, "%s", "vol");
    CMdiView view(CMdiView::kKind2d);
    view.m_data[0] = a;
    view.m_scrollAxis = CMdiView::kScrollZ;
    item->view = &view;
    item->kind = CMdiView::kKind2d;
    CLook look(CMdiView::kKind2d);
    look.PalPlane().wl.window = 42.0f;
    look.PalPlane().zoomX = 250.0f;
    look.PalPlane().palette = std::make_unique<CPal>();

    PrintOptions options;
    options.showWindowLevel = 1;
    options.wlColor = 0x0000ff;
    PrintComposer p(options);
    // Starting two cells before the end makes the run wrap: 14, 15, 0, 1, 2.
    p.SetCurrent(14);
    int c = p.Current();
    // PlaceView returns how many cells it filled and leaves the next cell's index in c, here (14 +
    // 5) mod 16 = 3. The caller then makes that cell current through SetCurrent.
    EXPECT_EQ(p.PlaceView(item, view, &look, "my caption", c), 5);
    p.SetCurrent(c);
    EXPECT_EQ(p.Current(), 3);
    const int filled[] = { 14, 15, 0, 1, 2 };
    for (int i = 0; i < 5; ++i) {
        const PrintCell& cell = p.cells[static_cast<std::size_t>(filled[i])];
        EXPECT_EQ(cell.window, item) << filled[i];
        EXPECT_EQ(cell.z, static_cast<std::uint64_t>(i)) << filled[i];
        EXPECT_EQ(cell.caption, "my caption");
        EXPECT_EQ(cell.windowLevelFlag, 1);
        EXPECT_EQ(cell.wlColor, 0x0000ffu);
        EXPECT_EQ(cell.palettePlane.wl.window, 42.0f);
        EXPECT_EQ(cell.palettePlane.zoomX, 250.0f);
        ASSERT_NE(cell.palettePlane.palette, nullptr);
        // The cell must own a separate palette, so that later changes to the window's palette do
        // not reach a cell already placed.
        EXPECT_NE(cell.palettePlane.palette.get(), look.PalPlane().palette.get()); // a clone
    }
    EXPECT_EQ(p.cells[3].window, nullptr);
    EXPECT_EQ(view.m_position[0], 0u); // five steps of five planes: round again

    // Without stuffing: one cell, the view one step on; no caption taken without overwrite.
    p.stuff = 0;
    options.overwrite = 0;
    c = 7;
    EXPECT_EQ(p.PlaceView(item, view, &look, "other", c), 1);
    EXPECT_EQ(c, 8);
    EXPECT_EQ(p.cells[7].window, item);
    EXPECT_EQ(p.cells[7].caption, "");
    EXPECT_EQ(view.m_position[0], 1u);

    // A volume longer than the grid fills it once.
    options.columns = 2;
    options.rows = 2;
    // The view stands at plane 1 after the single placement, so the four cells take planes 1 to 4,
    // and c wraps from 4 back to 0.
    p.stuff = 1;
    c = 0;
    EXPECT_EQ(p.PlaceView(item, view, &look, "x", c), 4);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(p.cells[0].z, 1u);
    EXPECT_EQ(p.cells[3].z, 4u);

    // A closed window's cells read as empty.
    item->view = nullptr;
    // Several cells still refer to this item from the placements above. Once it is gone from the
    // window space, each must compare equal to null.
    windows.DelData(item);
    for (const PrintCell& cell : p.cells)
        EXPECT_EQ(cell.window, nullptr);
}

TEST(PrintComposer, RgbCellsCopyTheThreePlanesOtherKindsTakeNoLook)
{
    CLook look(CMdiView::kKindRgb);
    // The three colour planes sit at indices 1 to 3 of the look but at 0 to 2 of the cell, so the
    // copy shifts them by one.
    for (int i = 1; i <= 3; ++i)
        look.planes[static_cast<std::size_t>(i)].wl.level = float(10 * i);
    PrintOptions options;
    PrintComposer p(options);
    p.z = 3;
    WindowItem item;
    EXPECT_TRUE(p.PlaceWindow(&item, CMdiView::kKindRgb, &look, "rgb", 0));
    EXPECT_EQ(p.cells[0].rgb[0].wl.level, 10.0f);
    EXPECT_EQ(p.cells[0].rgb[1].wl.level, 20.0f);
    EXPECT_EQ(p.cells[0].rgb[2].wl.level, 30.0f);
    EXPECT_EQ(p.cells[0].z, 3u);
    // A refused kind leaves the cell untouched: its z stays 0 although the composer's z is 3, and
    // the caption is not taken either.
    EXPECT_FALSE(p.PlaceWindow(&item, CMdiView::kKindEdit, &look, "edit", 1));
    EXPECT_EQ(p.cells[1].z, 0u);
    EXPECT_EQ(p.cells[1].caption, "");
    // A caption over 127 bytes is cut before a character that does not fit whole.
    std::string longCaption(126, 'a');
    longCaption += "\xc3\xa9"; // two bytes: 126 + 2 > 127
    EXPECT_TRUE(p.PlaceWindow(&item, CMdiView::kKind1d, nullptr, longCaption, 2));
    EXPECT_EQ(p.cells[2].caption, std::string(126, 'a'));
}

TEST(PrintComposer, KindFilterListsTheCheckedKindsOrAllWhenNoneIsChecked)
{
    struct Case {
        int checked;
        int kind;
        bool listed;
    };
    // The checked kinds are bits combined with OR. Zero stands for no restriction, yet edit
    // windows stay out of the list even then.
    const Case cases[] = {
        { 0, CMdiView::kKind1d, true },
        { 0, CMdiView::kKindRgb, true },
        { 0, CMdiView::kKindEdit, false },
        { CMdiView::kKind2d, CMdiView::kKind2d, true },
        { CMdiView::kKind2d, CMdiView::kKind1d, false },
        { CMdiView::kKind2d, CMdiView::kKindXy, false },
        { CMdiView::kKindXy | CMdiView::kKindRgb, CMdiView::kKindRgb, true },
        { CMdiView::kKindXy | CMdiView::kKindRgb, CMdiView::kKind2d, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindListed(c.kind, KindFilter(c.checked)), c.listed)
            << c.checked << " " << c.kind;
    EXPECT_EQ(CMdiView::ListImage(CMdiView::kKind1d), 2);
    EXPECT_EQ(CMdiView::ListImage(CMdiView::kKind2d), 3);
    EXPECT_EQ(CMdiView::ListImage(CMdiView::kKindXy), 4);
    EXPECT_EQ(CMdiView::ListImage(CMdiView::kKindRgb), 7);
}

TEST(PrintComposer, ChecksAndMenusReachTheCellOrTheDefaults)
{
    PrintOptions options;
    PrintComposer p(options);
    CWindowSpace windows;
    qv::ScopedGlobalWindowSpace global(windows);

    // Empty cell: the checks and the colour set the defaults.
    p.SetCaptionFlag(1);
    p.SetWindowLevelFlag(1);
    p.SetCellColor(0x123456);
    EXPECT_EQ(options.caption, 1);
    EXPECT_EQ(options.showWindowLevel, 1);
    EXPECT_EQ(options.wlColor, 0x123456u);
    // For an empty cell ShowCell reports the defaults just set, so the controls show what the next
    // placed window will start with.
    CellDisplay d = p.ShowCell();
    EXPECT_EQ(d.status, "no display");
    EXPECT_EQ(d.captionFlag, 1);
    EXPECT_EQ(d.color, 0x123456u);

    // A held cell keeps its own settings.
    WindowItem* live = windows.NewData();
    std::snprintf(live->name, sizeof live->name, "%s", "img");
    // Placing copies the current defaults into the cell, which is why its window/level flag is
    // still 1 further down.
    p.PlaceWindow(live, CMdiView::kKind1d, nullptr, "cap", 0);
    p.SetCaptionFlag(0);
    p.SetCellColor(0xabcdef);
    EXPECT_EQ(options.caption, 1);
    EXPECT_EQ(options.wlColor, 0x123456u);
    d = p.ShowCell();
    EXPECT_EQ(d.status, "img");
    EXPECT_EQ(d.caption, "cap");
    EXPECT_EQ(d.captionFlag, 0);
    EXPECT_EQ(d.windowLevelFlag, 1);
    EXPECT_EQ(d.color, 0xabcdefu);
    // Typing a caption also turns the caption flag back on, which SetCaptionFlag(0) had cleared
    // for this cell.
    p.SetCaption("typed");
    EXPECT_EQ(p.cells[0].caption, "typed");
    EXPECT_EQ(p.cells[0].captionFlag, 1);

    struct Case {
        int id;
        const char* status;
    };
    const Case cases[] = {
        { 1025, "window/level display set off" },
        { 1027, "window/level default set off" },
        { 1029, "window/level color set" },
        { 1028, "window/level default color set" },
        { 1031, "caption display set off" },
        { 1033, "caption default set off" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.MenuCommand(c.id, 0x0000ff), c.status);
    EXPECT_EQ(options.showWindowLevel, 0);
    EXPECT_EQ(options.caption, 0);
    EXPECT_EQ(options.wlColor, 0x0000ffu);
    // The display commands reach all 64 cells, including those outside the 4 x 4 grid in use.
    for (const PrintCell& cell : p.cells) {
        EXPECT_EQ(cell.windowLevelFlag, 0);
        EXPECT_EQ(cell.captionFlag, 0);
        EXPECT_EQ(cell.wlColor, 0x0000ffu);
    }
    EXPECT_EQ(p.MenuCommand(1024), "window/level display set on");
    EXPECT_EQ(p.MenuCommand(1030), "caption display set on");
    EXPECT_EQ(p.cells[63].windowLevelFlag, 1);
    EXPECT_EQ(p.cells[63].captionFlag, 1);
    EXPECT_EQ(p.MenuCommand(1026), "window/level default set on");
    EXPECT_EQ(p.MenuCommand(1032), "caption default set on");
    EXPECT_EQ(options.showWindowLevel, 1);
    EXPECT_EQ(options.caption, 1);
    // An unknown command id gives an empty status text.
    EXPECT_EQ(p.MenuCommand(999), "");

    // Clearing gives every cell the defaults back.
    p.ClearAll();
    EXPECT_EQ(p.cells[0].window, nullptr);
    EXPECT_EQ(p.cells[0].caption, "");
    EXPECT_EQ(p.cells[5].wlColor, 0x0000ffu);
}
