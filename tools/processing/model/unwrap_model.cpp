/*
 * Unwraps phase images plane by plane, or a z stack as one volume, and returns them in the phase's
 * own units. For each block RunUnwrap reads phase and magnitude as floats, builds the mask, scales
 * the phase range to length 1, runs the chosen unwrapper and scales back. The stages share scratch
 * buffers, and the magnitudes are overwritten by the quality on the way, so their order matters.
 * Exceptions raised during the work become a status text, with the result emptied.
 */
#include "tools/processing/model/unwrap_model.h"

#include "arrayops/unwrap/cycle_shift.h"
#include "arrayops/unwrap/graph_cut_2d.h"
#include "arrayops/unwrap/graph_cut_3d.h"
#include "arrayops/unwrap/mask_smooth.h"
#include "arrayops/unwrap/min_discontinuity.h"
#include "arrayops/unwrap/quality_guided.h"
#include "arrayops/unwrap/unwrap_error.h"
#include "core/option_reader.h"
#include "core/type_convert.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

namespace qv::proc {

namespace {

struct Preset {
    const char* text;
    float minimum, maximum;
};
// The last entry carries only a text: UnwrapRangePreset refuses its index and leaves the caller's
// limits as they are.
const Preset kPresets[kUnwrapRangeCount] = {
    { "-3141 ... +3141", -3141.5f, 3141.5f },
    { "0 ... 255", 0, 255 },
    { "0 ... 4095", 0, 4095 },
    { "-pi/2 ... +pi/2", float(-M_PI / 2), float(M_PI / 2) },
    { "-pi ... +pi", float(-M_PI), float(M_PI) },
    { "other", 0, 0 },
};

// Thrown to leave RunUnwrap's four nested loops at once and caught in the same function, where it
// gets its own status text.
class Cancelled {};

// nx * ny * planes values of one component of the array's plane block at index first (in
// planes), as floats.
void ReadPlanes(const COstData& a, std::uint64_t first, std::uint64_t planes, int channel,
    float* out)
{
    // first counts planes and is turned into bytes by the array's own plane size, so it works for
    // every element type. The caller keeps first + planes inside the array and provides n floats
    // in out.
    const std::uint64_t n = a.GetResXy() * planes;
    ComponentExtractor x;
    x.Init(kTypeR4, a.GetType(), channel);
    x.Apply(out, static_cast<const char*>(a.GetBuffer()) + first * a.GetBytesXy(), n);
}

std::uint64_t PlaneIndex(const COstData& a, std::uint64_t z, std::uint64_t t, std::uint64_t u,
    std::uint64_t v)
{
    const std::uint64_t nz = a.GetRes(2), nt = a.GetRes(3), nu = a.GetRes(4), nv = a.GetRes(5);
    // A size of 0 would make the remainders below divide by zero.
    if (nz == 0 || nt == 0 || nu == 0 || nv == 0)
        return 0;
    // Coordinates wrap at each size, so an array with fewer planes is reused: with nz = 1 every z
    // reads plane 0. With nz = 4 and nt = 3, z = 5 and t = 2 give 1 + 4 * 2 = 9.
    return (z % nz) + nz * ((t % nt) + nt * ((u % nu) + nu * (v % nv)));
}

// Unwraps one plane by the method; a run that ended before its unwrapper settled gives the
// line that says so (the unwrapper has shown it on the status line and in the history).
std::string Unwrap2d(int method, std::uint64_t nx, std::uint64_t ny, const float* norm,
    const float* quality, const std::uint8_t* mask, float* dest)
{
    // The methods use different inputs: 0 takes quality and mask, 2 the phase alone, and the
    // remaining one the quality without the mask, which reaches it only as quality 0 on masked-out
    // pixels.
    switch (method) {
    case 0: {
        UnwrapQualityGuided q;
        q.Init(nx, ny);
        q.Run(norm, quality, mask, dest);
        q.Free();
        return {};
    }
    case 2: {
        UnwrapGraphCut g;
        g.Init(nx, ny, 1.0f);
        g.Run(norm, dest);
        return g.Unfinished();
    }
    default: {
        UnwrapMinDiscontinuity m;
        m.Init(nx, ny);
        m.Run(norm, quality, dest);
        return m.Unfinished();
    }
    }
}

} // namespace

bool UnwrapRangePreset(int index, float& minimum, float& maximum)
{
    if (index < 0 || index >= kUnwrapRangeCount - 1)
        return false;
    minimum = kPresets[index].minimum;
    maximum = kPresets[index].maximum;
    return true;
}

const char* UnwrapRangeText(int index)
{
    return index >= 0 && index < kUnwrapRangeCount ? kPresets[index].text : "";
}

void PrintfUnwrapOptions(std::FILE* file, const UnwrapSettings& s)
{
    // The keys must stay the same as those ScanfUnwrapOption asks for, or saved settings are not
    // read back.
    std::fprintf(file, "\n// unwrap options\n");
    std::fprintf(file, "unwrap_thresh= %d\n", s.threshold);
    std::fprintf(file, "unwrap_stack= %d\n", s.allPlanes);
    std::fprintf(file, "unwrap_do_3d= %d\n", s.do3d);
    std::fprintf(file, "unwrap_method= %d\n", s.method);
    std::fprintf(file, "unwrap_smooth= %d\n", s.smooth);
}

void ScanfUnwrapOption(OptionReader& reader, UnwrapSettings& s)
{
    int v = 0;
    // The chain stops at the first key that matches, so one call changes at most one setting.
    if (reader.ScanInt("unwrap_thresh=", v))
        s.threshold = v;
    else if (reader.ScanInt("unwrap_stack=", v))
        s.allPlanes = v != 0;
    else if (reader.ScanInt("unwrap_method=", v)) {
        // A number outside 0 to 2 is dropped and the earlier method stays; Unwrap2d would
        // otherwise run its default method for it.
        if (v >= 0 && v <= 2)
            s.method = v;
    } else if (reader.ScanInt("unwrap_smooth=", v))
        s.smooth = v != 0;
    else if (reader.ScanInt("unwrap_do_3d=", v))
        s.do3d = v != 0;
}

void BuildUnwrapMask(std::uint8_t* mask, const float* magnitude, const std::uint8_t* roi,
    std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, bool testCounts, float threshold,
    bool smooth)
{
    const std::uint64_t n = nx * ny * nz;
    for (std::uint64_t i = 0; i < n; ++i) {
        // A magnitude equal to the threshold passes. Without testCounts the magnitudes are not
        // read at all.
        const bool passes = !testCounts || magnitude[i] >= threshold;
        // A null roi admits every pixel; a given one is indexed over all nz planes, not just the
        // first.
        mask[i] = (roi ? roi[i] != 0 : true) && passes ? 1 : 0;
    }
    // With neither a roi nor a count test the mask is 1 everywhere, so there is no edge to smooth.
    if (smooth && (roi || testCounts)) {
        BoxSum9(mask, nx, ny, nz);
        BoxSum9(mask, nx, ny, nz);
    }
}

// quality may be the magnitude buffer itself, as RunUnwrap passes it: the first loop finds the
// extremes, and the second reads each magnitude before overwriting it. Magnitudes 10, 30 and 50
// inside the mask become 0, 0.5 and 1.
void NormalisePhase(const float* phase, const float* magnitude, const std::uint8_t* mask,
    std::uint64_t n, float minimum, float maximum, float* normalised, float* quality)
{
    // One full phase range becomes length 1, so a wrap is a jump of 1: in -pi to +pi a phase of 0
    // becomes 0.5. The limits must differ, which RunUnwrap checks.
    const float d = maximum - minimum;
    float m0 = FLT_MAX, m1 = FLT_MIN;
    for (std::uint64_t i = 0; i < n; ++i) {
        normalised[i] = (phase[i] - minimum) / d;
        if (mask[i]) {
            m0 = std::min(m0, magnitude[i]);
            m1 = std::max(m1, magnitude[i]);
        }
    }
    // Equal magnitudes over the mask (uniform quality) give every mask pixel quality 1: with 0
    // the minimum-discontinuity unwrapper would weigh its inner edges like its border and
    // leave the wraps where they are.
    for (std::uint64_t i = 0; i < n; ++i)
        quality[i] = !mask[i] ? 0.0f : m1 != m0 ? (magnitude[i] - m0) / (m1 - m0) : 1.0f;
}

void RestorePhase(const float* phase, const float* unwrapped, const std::uint8_t* mask,
    const std::uint8_t* roi, std::uint64_t n, float minimum, float maximum, int outside,
    float* out)
{
    const float d = maximum - minimum, mid = (minimum + maximum) / 2;
    // One k is found for the whole block, so all its pixels are shifted alike. With a roi no shift
    // is applied.
    const double k = roi ? 0.0 : unwrap::WholeCycleShift(unwrapped, mask, n);
    for (std::uint64_t i = 0; i < n; ++i) {
        // The roi is tested before the mask, so a pixel outside it keeps its phase whatever
        // smoothing did to the mask there. Inside, masked-out pixels take the phase when outside
        // is 1 and otherwise the middle of the range, 127.5 for 0 to 255.
        if (roi && !roi[i])
            out[i] = phase[i];
        else if (mask[i])
            out[i] = minimum + d * float(unwrap::ShiftedValue(unwrapped[i], k));
        else
            out[i] = outside == 1 ? phase[i] : mid;
    }
}

std::string RunUnwrap(const UnwrapInput& in, const UnwrapSettings& s, bool intoOutput,
    COstData& result, const std::function<void(const std::string&)>& step,
    const std::function<bool()>& cancelled, std::string* unfinished)
{
    // Cleared before the first return, so a text from an earlier run cannot be taken for this
    // one's.
    if (unfinished)
        unfinished->clear();
    if (!in.phase)
        return "unknown error";
    // An array with a size of 0 (or no buffer) is refused by its name before any step.
    if (in.phase->GetCount() == 0 || !in.phase->GetBuffer()) {
        const char* name = in.phase->GetName();
        return std::string(name && *name ? name : "the phase array")
            + " has no elements: nothing to unwrap";
    }
    // The difference is the divisor in NormalisePhase. The second test refuses NaN limits and a
    // difference that overflows float.
    if (!(s.phaseMax != s.phaseMin) || !std::isfinite(s.phaseMax - s.phaseMin))
        return "invalid phase range";
    const COstData& a = *in.phase;
    const std::uint64_t nx = a.GetRes(0), ny = a.GetRes(1), nz = a.GetRes(2);
    const std::uint64_t np = nx * ny;
    // do3d has an effect only with method 2; the other methods go plane by plane even when it is
    // set.
    const bool volume = s.do3d && s.method == 2;
    // A magnitude array counts only with the phase's x and y sizes.
    const COstData* mag = in.magnitude && in.magnitude->GetRes(0) == nx
            && in.magnitude->GetRes(1) == ny && in.magnitude->GetBuffer()
        ? in.magnitude
        : nullptr;
    // Without a usable magnitude there is nothing to compare with the threshold; readMagnitude
    // then supplies ones, which give every pixel of the mask quality 1.
    const bool testCounts = mag && s.applyMask;
    const std::uint8_t* roi = volume ? nullptr : in.roi;
    try {
        // When only the shown position is unwrapped all counts are 1 and the loops below run once.
        const std::uint64_t counts[4] = { s.allPlanes ? nz : 1, s.allPlanes ? a.GetRes(3) : 1,
            s.allPlanes ? a.GetRes(4) : 1, s.allPlanes ? a.GetRes(5) : 1 };
        result.FreeData();
        if (intoOutput) {
            result.SetTypeRes(kTypeR4, nx, ny, volume ? nz : counts[0], counts[1], counts[2],
                counts[3]);
            result.AllocateOrThrow();
        } else {
            result.SetTypeRes(kTypeR4, nx, ny, nz, a.GetRes(3), a.GetRes(4), a.GetRes(5));
            result.AllocateOrThrow();
            // This result has the phase's full shape, but the loop will write just the shown plane
            // or volume, so the others receive their original phase now. With allPlanes the loop
            // writes every plane itself.
            if (!s.allPlanes && result.GetCount() > 0)
                ReadPlanes(a, 0, a.GetPlaneCount(), s.phaseChannel,
                    static_cast<float*>(result.GetBuffer()));
        }
        // The scratch buffers hold one plane, or nz planes for a volume, and are reused for each
        // block.
        const std::uint64_t block = volume ? np * nz : np;
        std::vector<float> phase(block), norm(block), magv(block), dest(block), restored(block);
        std::vector<std::uint8_t> mask(block);
        float* r = static_cast<float*>(result.GetBuffer());
        auto readMagnitude = [&](std::uint64_t z, std::uint64_t t, std::uint64_t u,
                                 std::uint64_t v, std::uint64_t planes) {
            if (!mag) {
                std::fill(magv.begin(), magv.end(), 1.0f);
                return;
            }
            // Planes are fetched one at a time because PlaneIndex may wrap in z: a magnitude with
            // a single plane then serves all nz phase planes.
            for (std::uint64_t k = 0; k < planes; ++k)
                ReadPlanes(*mag, PlaneIndex(*mag, z + k, t, u, v), 1, s.magnitudeChannel,
                    magv.data() + k * np);
        };
        const auto& sh = in.shown;
        // A volume block already spans z, so its z loop runs once.
        const std::uint64_t zCount = volume ? 1 : counts[0];
        for (std::uint64_t v = 0; v < counts[3]; ++v)
            for (std::uint64_t u = 0; u < counts[2]; ++u)
                for (std::uint64_t t = 0; t < counts[1]; ++t)
                    for (std::uint64_t z = 0; z < zCount; ++z) {
                        if (step)
                            step(".");
                        // Source and destination planes.
                        const std::uint64_t sz = s.allPlanes ? z : sh[0], st = s.allPlanes ? t : sh[1],
                                            su = s.allPlanes ? u : sh[2], sv = s.allPlanes ? v : sh[3];
                        if (volume) {
                            ReadPlanes(a, PlaneIndex(a, 0, st, su, sv), nz, s.phaseChannel,
                                phase.data());
                            readMagnitude(0, st, su, sv, nz);
                            BuildUnwrapMask(mask.data(), magv.data(), nullptr, nx, ny, nz,
                                testCounts, float(s.threshold), s.smooth != 0);
                            // From here on magv holds the quality and no longer the magnitudes, so
                            // the mask has to be built before this call.
                            NormalisePhase(phase.data(), magv.data(), mask.data(), block,
                                s.phaseMin, s.phaseMax, norm.data(), magv.data());
                            UnwrapGraphCut3d g;
                            g.Init(nx, ny, nz, 1.0f);
                            if (step)
                                g.SetProgress([&](const std::string& text) { step(text); });
                            g.Run(norm.data(), dest.data());
                            // The first text is kept; later blocks do not replace it.
                            if (unfinished && unfinished->empty())
                                *unfinished = g.Unfinished();
                        } else {
                            ReadPlanes(a, PlaneIndex(a, sz, st, su, sv), 1, s.phaseChannel,
                                phase.data());
                            readMagnitude(sz, st, su, sv, 1);
                            BuildUnwrapMask(mask.data(), magv.data(), roi, nx, ny, 1,
                                testCounts, float(s.threshold), s.smooth != 0);
                            NormalisePhase(phase.data(), magv.data(), mask.data(), block,
                                s.phaseMin, s.phaseMax, norm.data(), magv.data());
                            const std::string stop = Unwrap2d(s.method, nx, ny, norm.data(),
                                magv.data(), mask.data(), dest.data());
                            if (!stop.empty() && unfinished && unfinished->empty())
                                *unfinished = stop;
                        }
                        RestorePhase(phase.data(), dest.data(), mask.data(), roi, block,
                            s.phaseMin, s.phaseMax, s.outside, restored.data());
                        // The index is taken in the result's own shape. A one-plane output has
                        // sizes of 1, so the shown position wraps to plane 0, while a full-shape
                        // result receives the block at the position it was read from.
                        std::uint64_t at = 0;
                        if (s.allPlanes)
                            at = PlaneIndex(result, volume ? 0 : z, t, u, v);
                        else
                            at = PlaneIndex(result, volume ? 0 : sh[0], sh[1], sh[2], sh[3]);
                        if (np > 0)
                            std::copy(restored.begin(), restored.end(), r + at * np);
                        // Asked once per block, after its copy, so a running unwrapper is not
                        // interrupted here and a cancel after the last block still empties the
                        // result.
                        if (cancelled && cancelled())
                            throw Cancelled();
                    }
        return {};
    } catch (const Cancelled&) {
        result.FreeData();
        return "user interupt";
    } catch (const std::bad_alloc&) {
        result.FreeData();
        return "memory error";
    } catch (const char* text) {
        result.FreeData();
        // A std::string must not be built from a null pointer, so a null text gets the general
        // message.
        const std::string t = text ? text : "unknown error";
        return t == "out of memory" ? "memory error" : t;
    } catch (const UnwrapError& e) {
        result.FreeData();
        return e.what();
    } catch (...) {
        result.FreeData();
        return "unknown error";
    }
}

} // namespace qv::proc
