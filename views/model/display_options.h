#pragma once
// The display defaults every new view of a kind takes (the new-display owners' option
// fields). Plain records here; the display tools add their forms and preference keys.

#include "core/option_reader.h"

#include <cstdint>

namespace qv::views {

// Colours are 0x00BBGGRR. The platform's window-text and window colours.
inline constexpr std::uint32_t kWindowTextColor = 0x000000;
inline constexpr std::uint32_t kWindowColor = 0xffffff;

// The default font of legends, axes and texts.
FontRecord DefaultFont();

} // namespace qv::views

struct CNew1d {
    char nameformat[128] = "p%02d";
    std::int32_t counter = 0;
    std::int32_t linesOverlayed = 1;
    std::int32_t iqmp = 2;
    std::int32_t iqmpY = 2; // x-y plots only
    std::int32_t plotWidth = 250;
    std::int32_t plotHeight = 130;
    std::int32_t scrollTime = 100;
    std::int32_t ncolor = 1;
    std::int32_t thick = 1;
    std::int32_t symbol = 0;
    std::int32_t symsize = 2;
    std::uint32_t linecolor = 0x00ff00;
    std::uint32_t linecolor2 = 0xffff00;
    std::uint32_t axiscolor = 0xffffff;
    std::uint32_t backcolor = 0x000000;
    std::uint32_t roicolor = 0x0000ff;
    std::int32_t units = 0;
    // ORDER: left, right, bottom, top.
    std::int32_t axisOn[4] = { 1, 1, 1, 1 };
    std::int32_t axisText[4] = { 1, 0, 1, 0 };
    qv::FontRecord axisfont = qv::views::DefaultFont();

    static CNew1d& Instance();
};

// The x-y plot defaults: the 1-D fields with their own colours and name.
struct CNewXy : CNew1d {
    CNewXy();
    static CNewXy& Instance();
};

struct CNew2d {
    char nameformat[128] = "i%02d";
    std::int32_t counter = 0;
    std::int32_t iqmp = 2;
    char palname[128] = "grey";
    std::uint32_t roicolor = 0x0000ff;
    std::int32_t scrollTime = 100;
    std::int32_t radians = 0;
    std::int32_t units = 0;

    static CNew2d& Instance();
};

struct CNewRgb {
    char nameformat[128] = "rgb%02d";
    std::int32_t counter = 0;
    std::int32_t iqmp[3] = { 2, 2, 2 };
    std::uint32_t roicolor = 0x0000ff;
    std::int32_t scrollTime = 100;
    std::int32_t radians = 0;
    std::int32_t units = 0;

    static CNewRgb& Instance();
};
