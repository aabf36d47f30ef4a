#pragma once
// The multiple-print composer's settings and cells, shared by the composer form (which fills
// the cells) and the page (which lays them out and draws them).

#include "core/kept_ref.h"
#include "core/option_reader.h"
#include "views/model/look.h"

#include <array>
#include <cstdint>
#include <string>

struct WindowItem;

namespace qv::display {

// Default print font: -12 high, weight 400, "arial".
qv::FontRecord DefaultPrintFont();

// "// multiple print options": global settings that outlive the composer window.
struct PrintOptions {
    int columns = 4;               // "mprint_x=", 1..8
    int rows = 4;                  // "mprint_y=", 1..8
    int showWindowLevel = 0;       // "mprint_show_wl=": default of a newly filled cell
    std::uint32_t wlColor = 0xffffff; // "mprint_wl_color=" (0x00bbggrr)
    int caption = 0;               // "mprint_caption=": default of a newly filled cell
    int overwrite = 1;             // "mprint_overwrite=": placing sets the caption
    int date = 1;                  // "mprint_date=": print the date line
    int details = 1;               // "mprint_details=": window list in report view
    int useScroll = 1;             // "mprint_use_scroll=": the z box is disabled when set
    qv::FontRecord font = DefaultPrintFont(); // "mprint_font=": height for 96 pixels per inch
};

constexpr int kMaxPrintGrid = 8;
constexpr int kPrintCells = kMaxPrintGrid * kMaxPrintGrid;

// One cell of the page: the window as it looked when it was placed. The index of a cell is
// row x columns + column with the current column count.
struct PrintCell {
    qv::WindowRef window;
    std::string caption;
    CLookPlane palettePlane;          // 2-D: copy of the view's palette plane
    std::array<CLookPlane, 3> rgb;    // RGB: copies of the red, green and blue planes
    std::uint64_t z = 0;
    std::uint64_t t = 0;
    int windowLevelFlag = 0;
    int captionFlag = 0;
    std::uint32_t wlColor = 0xffffff; // 0x00bbggrr

    // The empty values: no window, no caption, zeroed look copies, the option defaults.
    void Clear(const PrintOptions& options);
};

using PrintCells = std::array<PrintCell, kPrintCells>;

} // namespace qv::display
