/*
 * Holds one shared, changeable record of display defaults per view kind, built on the first
 * Instance() call; later callers see any changes made to it.
 */
#include "views/model/display_options.h"

#include <cstring>

qv::FontRecord qv::views::DefaultFont()
{
    FontRecord f;
    f.height = -12;
    f.weight = 400;
    f.outPrecision = 3;
    f.clipPrecision = 2;
    f.quality = 1;
    f.pitchAndFamily = 0x22;
    std::strcpy(f.faceName, "arial");
    return f;
}

CNew1d& CNew1d::Instance()
{
    static CNew1d record;
    return record;
}

// The 1-D initialisers run first, so fields not assigned here keep those starting values.
CNewXy::CNewXy()
{
    std::strcpy(nameformat, "xy%02d");
    linecolor = linecolor2 = axiscolor = qv::views::kWindowTextColor;
    backcolor = qv::views::kWindowColor;
}

CNewXy& CNewXy::Instance()
{
    static CNewXy record;
    return record;
}

CNew2d& CNew2d::Instance()
{
    static CNew2d record;
    return record;
}

CNewRgb& CNewRgb::Instance()
{
    static CNewRgb record;
    return record;
}
