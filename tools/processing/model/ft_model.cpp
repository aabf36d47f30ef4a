/*
 * Turns an options page's values into a transform record and runs the enabled transforms on one
 * array. Sizes and padding are settled from the options first, the steps then work in place on a
 * zero-padded copy, and the array takes that copy only after the last step succeeded. An error
 * return therefore leaves the array's data as it was.
 */
#include "tools/processing/model/ft_model.h"

#include "arrayops/frame/shift_ramp_pad.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace qv::proc {

void FillFtOptions(const PageFtValues& page, CFtOptions& out)
{
    out.chopBefore = page.chopBefore;
    out.enabled = page.ftOn;
    out.inverse = page.inverse;
    out.chopAfter = page.chopAfter;
    out.scale = page.scale;
    out.zeroFill = page.zipBox != 0;
    // Capped at 2^31 - 1 so that the cast cannot turn a large unsigned length negative: 3000000000
    // becomes 2147483647.
    out.minimumLength = static_cast<std::int32_t>(std::min<unsigned>(page.zipLength, 0x7fffffffu));
    out.kspaceCentre = page.ftOn && page.echoBox ? std::int64_t(page.echoCentre) : 0;
    out.filterType = 3;
    // A typed centre of 0 gives the same record as a cleared echo box, so the page's chopAfter
    // stays.
    if (out.kspaceCentre != 0)
        out.chopAfter = 0;
}

bool ApplyFt(COstData& array, std::array<CFtOptions, 6> options, CFt& engine, std::string& status,
    std::string& failure)
{
    static const char* const kSuffix[6] = { ".x", ".y", ".z", ".t", ".u", ".v" };
    using Step = int (CFt::*)(COstData&, const CFtOptions&);
    static const Step kFull[6]
        = { &CFt::FtX, &CFt::FtY, &CFt::FtZ, &CFt::FtT, &CFt::FtU, &CFt::FtV };
    static const Step kHomodyne[6] = { &CFt::HomodyneX, &CFt::HomodyneY, &CFt::HomodyneZ,
        &CFt::HomodyneT, &CFt::HomodyneU, &CFt::HomodyneV };
    COstData result;
    try {
        AxisSpanLayout layout;
        for (int a = 0; a < 4; ++a)
            std::snprintf(layout.axisName[a], sizeof layout.axisName[a], "%s", kSuffix[a] + 1);
        GetAxisSpans(array, layout);
        ElementType type = array.GetType();
        std::uint64_t sizes[6];
        for (int a = 0; a < 6; ++a)
            sizes[a] = array.GetRes(a);
        for (int a = 0; a < 6; ++a) {
            CFtOptions& o = options[std::size_t(a)];
            if (!o.IsEnabled())
                continue;
            // One enabled axis is enough to make the result complex; with none enabled it keeps
            // the array's type and sizes.
            type = qv::kTypeComplexR4;
            const std::uint64_t n = array.GetRes(a);
            // u and v keep their sizes: an echo centre there works at the array's own length.
            o.SetLength(n);
            if (a >= 4)
                continue;
            o.GetPadding(n, &layout.zerosBefore[a], &layout.zerosAfter[a]);
            sizes[a] = o.GetFtLength(n);
        }
        result.SetTypeRes(type, sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5]);
        if (!result.Allocate()) {
            failure = "oops, allocation failed";
            return false;
        }
        CopyVolumePadded(result, array, layout);
    } catch (const char* text) {
        failure = text ? text : "ft error";
        return false;
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
    status = array.GetName();
    // Pass 0 runs the full transforms, pass 1 the partial-Fourier ones: x partial and y full gives
    // the order y, x and a status ending in ".y.x".
    for (int pass = 0; pass < 2; ++pass)
        for (int a = 0; a < 6; ++a) {
            const CFtOptions& o = options[std::size_t(a)];
            if (!o.IsEnabled() || o.IsPartialFourier() != (pass == 1))
                continue;
            // Added before the step runs, so after a failure the last suffix names the axis that
            // failed.
            status += kSuffix[a];
            const Step step = pass == 0 ? kFull[a] : kHomodyne[a];
            if ((engine.*step)(result, o) != 0) {
                // A failed step: the array keeps what it had.
                failure = "ft error";
                return false;
            }
        }
    array.NewUndo("ft", &result);
    return true;
}

} // namespace qv::proc
