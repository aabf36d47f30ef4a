/*
 * Supplies the starting values of the print composer: the default font and the empty state of a
 * cell. Clearing a cell resets its look copies through one helper and takes its display flags and
 * colour from the current options.
 */
#include "tools/display/model/print_cell.h"

#include <cstring>

namespace qv::display {

qv::FontRecord DefaultPrintFont()
{
    qv::FontRecord font;
    font.height = -12;
    font.weight = 400;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 1;
    font.pitchAndFamily = 34;
    std::strcpy(font.faceName, "arial");
    return font;
}

namespace {

void ClearPlane(CLookPlane& plane)
{
    plane.component = 0;
    plane.wl = WindowLevel{};
    plane.wl.window = 0.0f;
    plane.wl.level = 0.0f;
    plane.wl.inv = 0;
    plane.wl.wscale = 0;
    plane.wl.nonlin = 0.0f;
    plane.zoomX = 100.0f;
    plane.zoomY = 100.0f;
    plane.panX = 0;
    plane.panY = 0;
    plane.palette.reset();
}

} // namespace

void PrintCell::Clear(const PrintOptions& options)
{
    window = nullptr;
    caption.clear();
    ClearPlane(palettePlane);
    for (CLookPlane& plane : rgb)
        ClearPlane(plane);
    z = 0;
    t = 0;
    // Taken at the moment of clearing; a later change of the options does not reach cells already
    // cleared.
    windowLevelFlag = options.showWindowLevel;
    captionFlag = options.caption;
    wlColor = options.wlColor;
}

} // namespace qv::display
