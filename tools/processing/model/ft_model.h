#pragma once
// The Fourier-transform tool's arithmetic without widgets: an options page's values read into
// a CFtOptions record, and one array transformed in place along the enabled axes.

#include "arrayops/fourier/ft_engine.h"
#include "arrayops/fourier/ft_options.h"
#include "core/ost_data.h"

#include <array>
#include <string>

namespace qv::proc {

// The values of one axis's options page, with the page's defaults.
struct PageFtValues {
    int ftOn = 0;
    int chopBefore = 0;
    int chopAfter = 1;
    int inverse = 0;
    int scale = 1;
    int echoBox = 0;
    unsigned echoCentre = 0;
    int zipBox = 0;
    unsigned zipLength = 0;
};

// The record the page's values give: the echo centre only with "ft" and its box set, the
// Hamming-shaped transition, and no chop after a partial-Fourier transform.
void FillFtOptions(const PageFtValues& page, CFtOptions& out);

// Transforms the array along every enabled axis (zero fill on x, y, z, t; full transforms
// first, then the partial-Fourier passes) into a complex r4 result that the array takes with
// the undo step "ft". status gets the array's name and the axis suffixes as they start. On a
// failure the array keeps its contents and no undo step: failure gets the text and false is
// returned.
bool ApplyFt(COstData& array, std::array<CFtOptions, 6> options, CFt& engine,
    std::string& status, std::string& failure);

} // namespace qv::proc
