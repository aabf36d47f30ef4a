/*
 * Composes one colour channel at a time into a 24-bit picture, and supplies the read-outs, frame
 * sizes and zoom steps of the RGB views. ComposeChannel gathers a data row as floats, asks
 * MapRgbValue for a byte from the pixel's window and level, and stores it at the channel's offset,
 * so a full picture takes one call per channel. The mouse mode is kept in CMdiView and the rest in
 * the single rgbState. BeginRoiRgb sets both before it starts the shared ROI array, which
 * roiComplete and RgbRoiText later read back.
 */
#include "views/model/rgb_model.h"

#include "core/cursors.h"
#include "core/mdi_view.h"
#include "core/number_text.h"
#include "core/ost_data.h"
#include "resources/command_ids.h"
#include "arrayops/roi/roi_model.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace qv::views {

RgbState& rgbState()
{
    // Built on the first call, so no initialisation order between source files matters.
    static RgbState state;
    return state;
}

int RgbState::ScanfOptions(OptionReader& r)
{
    struct Key {
        const char* key;
        int* field;
    } keys[] = { { "rgb_lock_window/level=", &lockWindowLevel },
        { "rgb_stack_window/level=", &stackWindowLevel } };
    for (const Key& k : keys) {
        int v = *k.field;
        // A matched key returns 1 even when its value is refused: a 2 leaves the field alone but
        // still counts as handled.
        if (r.ScanInt(k.key, v)) {
            if (v == 0 || v == 1)
                *k.field = v;
            return 1;
        }
    }
    return 0;
}

int RgbMode()
{
    return CMdiView::MouseMode(CMdiView::kKindRgb);
}

void SetRgbMode(int mode)
{
    CMdiView::SetMouseMode(CMdiView::kKindRgb, mode);
}

namespace {

// A kind is complete by the length of its array: two entries for a range or box, three points for
// an angle, at least two for a drawn outline, while the binary mask only has to exist.
bool roiComplete(int mode)
{
    const COstData* a = nullptr;
    switch (mode) {
    case 2:
        return (a = FindRoiArray("roi_x")) && a->GetRes(0) == 2;
    case 3:
        // The y range keeps its two values along axis 1, unlike the others, which count along axis
        // 0.
        return (a = FindRoiArray("roi_y")) && a->GetRes(1) == 2;
    case 4:
        return (a = FindRoiArray("roi_rect")) && a->GetRes(0) == 2;
    case 5:
        return (a = FindRoiArray("roi_ellip")) && a->GetRes(0) == 2;
    case 6:
        return (a = FindRoiArray("roi_draw")) && a->GetRes(0) >= 2;
    case 8:
        return FindRoiArray("roi_binary") != nullptr;
    case 11:
        return (a = FindRoiArray("ost_angle")) && a->GetRes(0) == 3;
    default:
        return false;
    }
}

} // namespace

int GetOverlayRgb(bool check)
{
    const int m = RgbMode();
    // These two modes have no ROI to complete, so they pass with or without the check.
    if (m == 1 || m == 13)
        return m;
    if (!check)
        return (m >= 2 && m <= 8) || m == 11 ? m : 0;
    return roiComplete(m) ? m : 0;
}

int RgbModeButton(int mode)
{
    // The 2-D kind's buttons, without its profile and line-segment modes.
    return mode == 10 || mode == 12 ? CmdPointer : OverlayButton(mode);
}

bool MapRgbValue(float v, float window, float level, const WindowLevel& wl, std::uint8_t& out)
{
    switch (wl.wscale) {
    case 0: {
        // The level lands on 128 and the window spans the 256 steps: with window 100 and level 50,
        // a value of 75 gives (0.25 + 0.5) * 256 = 192.
        const double q = (static_cast<double>((v - level) / window) + 0.5) * 256.0;
        // Clamped before the cast, because converting an out-of-range double to int is undefined.
        // A zero window therefore gives 0 below the level and 255 above it.
        const double c = q < 255.0 ? (q < 0.0 ? 0.0 : q) : 255.0; // NaN: 255
        out = static_cast<std::uint8_t>(static_cast<int>(c));
        return true;
    }
    case 1: {
        const float n = wl.nonlin;
        // Maps the window onto 1..n, so the logarithm runs from 0 to log(n). With n = 9 a value at
        // the level gives u = 5 and the byte 187.
        float u = (v - level) * (n - 1.0f) / window + (0.5f * n + 0.5f);
        u = u < n ? (u < 1.0f ? 1.0f : u) : n;
        const double b
            = std::log(static_cast<double>(u)) * 255.999 / std::log(static_cast<double>(n));
        out = static_cast<std::uint8_t>(std::clamp(static_cast<long long>(b), 0LL, 255LL));
        return true;
    }
    case 2: {
        const float n = wl.nonlin;
        // Maps the window onto 0..n, so exp(u) - 1 starts at 0. With n = 2 a value at the level
        // gives u = 1 and the byte 68, darker than the linear 128.
        float u = (v - level) * n / window + 0.5f * n;
        u = u < n ? (u < 0.0f ? 0.0f : u) : n;
        const double b = static_cast<double>(std::exp(u) - 1.0f) * 255.999
            / static_cast<double>(std::exp(n) - 1.0f);
        out = static_cast<std::uint8_t>(std::clamp(static_cast<long long>(b), 0LL, 255LL));
        return true;
    }
    default:
        return false;
    }
}

void ComposeChannel(const void* plane, ElementType type, int component, std::uint64_t nx,
    std::uint64_t ny, const WindowLevel& wl, std::uint8_t* bits, std::size_t stride,
    std::uint64_t width, std::uint64_t height, int byteOffset, const MapCompanions& c)
{
    if (!plane || !bits || nx == 0 || ny == 0 || type < 0 || type >= kTypeCount || byteOffset < 0
        || byteOffset > 2)
        return;
    const std::uint64_t cols = std::min(nx, width);
    const std::uint64_t rows = std::min(ny, height);
    const std::size_t elementBytes = static_cast<std::size_t>(TypeElementSize[type]);
    CompanionLevels levels(c, wl);
    // Holds the full nx values because GatherComponent is asked for the whole row, even when the
    // picture shows fewer columns.
    std::vector<float> row(static_cast<std::size_t>(nx));
    // Data row j lands on picture row height - ny + j; rows above the picture are clipped.
    for (std::uint64_t j = ny - rows; j < ny; ++j) {
        GatherComponent(static_cast<const char*>(plane) + j * nx * elementBytes, type, component,
            nx, row.data());
        // The row index relies on unsigned wrap-around: for height 6 and ny 10, j starts at 4 and
        // 6 - 10 + 4 comes back to 0. With ny 4 the first data row goes to picture row 2.
        std::uint8_t* dst = bits + (height - ny + j) * stride + byteOffset;
        for (std::uint64_t i = 0; i < cols; ++i, dst += 3) {
            // Window and level are looked up by data row j, not by picture row, so they stay
            // aligned with the values when rows are clipped.
            const float w = levels.Window(i, j, 0);
            const float l = levels.Level(i, j, 0);
            std::uint8_t b = 0;
            if (MapRgbValue(row[std::size_t(i)], w, l, wl, b))
                *dst = b;
            // The flip reads the byte back from the picture, so if the scaling wrote nothing the
            // byte already there is inverted, and the caller must have set it beforehand.
            if (wl.inv)
                *dst = static_cast<std::uint8_t>(255 - *dst);
        }
    }
}

std::string RgbPixelText(std::uint64_t x, std::uint64_t y, const std::string& position,
    const float values[3], const int bytes[3])
{
    // Large enough for three floats of the greatest magnitude, about 44 characters each with %.3f;
    // the position text is appended outside it because its length is not bounded.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, " [%llu][%llu]", static_cast<unsigned long long>(x),
        static_cast<unsigned long long>(y));
    std::string text = buffer;
    text += position;
    std::snprintf(buffer, sizeof buffer, " = [%.3f][%.3f][%.3f] = rgb[%d][%d][%d]",
        double(values[0]), double(values[1]), double(values[2]), bytes[0], bytes[1], bytes[2]);
    return text + buffer;
}

namespace {

std::string F(double v)
{
    std::string t;
    FormatFloatDefault(t, static_cast<float>(v));
    return t;
}

std::string G(double v)
{
    std::string t;
    // Drops the fraction, and goes through the signed type because converting a negative double
    // straight to unsigned is undefined.
    FormatUInt64(t, "default", static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
    return t;
}

} // namespace

std::string RgbRoiText(int kind, const std::string& P, int units, bool radians)
{
    // An extent counts its end pixels; in physical units it is the plain difference.
    const double one = units != 0 ? 0.0 : 1.0;
    switch (kind) {
    case 2:
    case 3: {
        const COstData* a = RoiArrayOf(kind);
        if (!a || RoiCount(kind, *a) != 2)
            return std::string();
        const std::vector<double> v = ReadRoiValues(*a, 2);
        if (v.size() != 2)
            return std::string();
        std::string t(kind == 2 ? " [" : " [*][");
        t += F(v[0]);
        t += kind == 2 ? "]..[" : "]..[*][";
        t += F(v[1]);
        t += kind == 2 ? "][*]" : "]";
        t += P;
        t += "= ";
        // The ends may come in either order: 20 and 10 give 11 pixels, or 10 in physical units.
        t += F(std::fabs(v[0] - v[1]) + one);
        return t;
    }
    case 4:
    case 5: {
        const COstData* a = RoiArrayOf(kind);
        if (!a || a->GetRes(0) != 2)
            return std::string();
        std::vector<double> xs, ys;
        ReadRoiPoints(*a, 2, xs, ys);
        if (xs.size() != 2)
            return std::string();
        std::string t(" [");
        for (const std::string& part : { G(xs[0]), std::string("]["), G(ys[0]), std::string("]..["),
                 G(xs[1]), std::string("]["), G(ys[1]), std::string("]"), P, std::string("= "),
                 F(std::fabs(xs[0] - xs[1]) + one), std::string("x"),
                 F(std::fabs(ys[0] - ys[1]) + one) })
            t += part;
        return t;
    }
    case 6: {
        const COstData* a = FindRoiArray("roi_draw");
        if (!a)
            return std::string();
        char buffer[48];
        std::snprintf(
            buffer, sizeof buffer, " %llu points", static_cast<unsigned long long>(a->GetRes(0)));
        return buffer;
    }
    case 11: {
        const COstData* a = RoiArrayOf(11);
        if (!a)
            return std::string();
        const std::uint64_t n = a->GetRes(0);
        if (n < 1)
            return std::string();
        std::vector<double> xs, ys;
        // One point more than the count is asked for, up to three, so a count of 1 can already
        // show the first leg.
        ReadRoiPoints(*a, std::min<std::uint64_t>(n + 1, 3), xs, ys);
        if (xs.size() < 2)
            return std::string();
        std::string t(" [");
        for (const std::string& part : { G(xs[0]), std::string("]["), G(ys[0]), std::string("]..["),
                 G(xs[1]), std::string(","), G(ys[1]), std::string("]") })
            t += part;
        if (n >= 2 && xs.size() >= 3) {
            for (const std::string& part :
                { std::string("..["), G(xs[2]), std::string("]["), G(ys[2]), std::string("]"), P })
                t += part;
            // Both directions are taken from the middle point, which is the vertex.
            const float a0 = std::atan2(float(ys[0] - ys[1]), float(xs[0] - xs[1]));
            const float b0 = std::atan2(float(ys[2] - ys[1]), float(xs[2] - xs[1]));
            float theta = std::fabs(a0 - b0);
            // The two directions can differ by more than half a turn; 170 and -170 degrees differ
            // by 340, which folds to the 20 degrees between the legs.
            if (theta > std::numbers::pi_v<float>)
                theta = 2.0f * std::numbers::pi_v<float> - theta;
            char buffer[64];
            if (radians)
                std::snprintf(buffer, sizeof buffer, " = %.3f radians", double(theta));
            else
                std::snprintf(buffer, sizeof buffer, " = %.3f degrees",
                    double(theta) * 180.0 / std::numbers::pi);
            t += buffer;
        }
        return t;
    }
    default:
        return std::string();
    }
}

std::string BeginRoiRgb(int mode)
{
    RoiStarter s {};
    // Refused before any state changes, so a mode without an ROI here leaves the current
    // definition and mouse mode alone.
    if (mode == 10 || mode == 12 || !RoiStarterOf(mode, s))
        return std::string();
    rgbState().defineKind = mode;
    SetRgbMode(mode);
    return StartRoiArray(s, "roi");
}

FrameFit FitFrameRgb(std::uint64_t nx, std::uint64_t ny, float zx, float zy, int strip, int minWidth,
    int mdiW, int mdiH, int borderW, int borderH)
{
    FrameFit f;
    f.zx = zx;
    f.zy = zy;
    f.clientW = DisplayedSize(nx, zx) + 4;
    f.clientH = DisplayedSize(ny, zy) + strip + 4;
    if (nx && ny && zx > 0.0f && zy > 0.0f
        && (f.clientW + borderW > mdiW || f.clientH + borderH > mdiH)) {
        // Factor at which the picture just fills the height left over: 500 free pixels, 1000 rows
        // and a zoom of 100 give 0.5.
        const float kh = float(mdiH - borderH - strip - 4) * 100.0f / float(ny) / zy;
        const float kw = float(mdiW - borderW - 4) * 100.0f / float(nx) / zx;
        const float k = std::min(kh, kw);
        // Borders and strip can use up the whole area, making the factor zero or negative; the
        // zooms then stay as they were.
        if (k > 0.0f && std::isfinite(k)) {
            f.zx = AtLeastOnePixel(nx, zx * k);
            f.zy = AtLeastOnePixel(ny, zy * k);
        }
        f.clientW = DisplayedSize(nx, f.zx) + 4;
        f.clientH = DisplayedSize(ny, f.zy) + strip + 4;
    }
    // Applied after the fit test, so the minimum width alone does not shrink the zooms.
    f.clientW = std::max<std::int64_t>(minWidth, f.clientW);
    return f;
}

void ZoomInPlane(CLookPlane& p)
{
    p.zoomX *= 2.0f;
    p.zoomY *= 2.0f;
    p.panX *= 2;
    p.panY *= 2;
}

// The pan is halved even when the zoom is held at 1, so 1.5 stops at 1 while a pan of 10 still
// goes to 5.
void ZoomOutPlane(CLookPlane& p)
{
    p.zoomX = std::max(1.0f, p.zoomX * 0.5f);
    p.zoomY = std::max(1.0f, p.zoomY * 0.5f);
    p.panX /= 2;
    p.panY /= 2;
}

} // namespace qv::views
