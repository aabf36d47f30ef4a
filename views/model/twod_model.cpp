/*
 * Keeps the options, state and arithmetic that the 2-D views share and turns ROI arrays into lists
 * of window coordinates; it draws nothing itself. BeginRoi looks up the starter for a mode,
 * records mode and define kind, and StartRoiArray gives the named array a fresh buffer whose
 * capacity is remembered by array serial. From then on the count axis tells how many points are
 * defined and RoiReadable how many the buffer holds, so a point following the pointer can sit just
 * past the count. OverlayShapesOf reads the arrays back on that basis. The zoom functions work in
 * percent.
 */
#include "views/model/twod_model.h"

#include "arrayops/roi/roi_model.h"
#include "core/cursors.h"
#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "resources/command_ids.h"
#include "arrayops/roi/roi_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

namespace qv::views {

TwoDState& twoD()
{
    static TwoDState state;
    return state;
}

// The text before each number has to stay the same as the keys in ScanfOptions, or a saved value
// is not found again.
void TwoDState::PrintfOptions(std::FILE* f) const
{
    std::fprintf(f, "\n//2d options\n");
    std::fprintf(f, "lock_window/level= %d\n", lockWindowLevel);
    std::fprintf(f, "stack_window/level= %d\n", stackWindowLevel);
    std::fprintf(f, "profile_width= %d\n", profileWidth);
    std::fprintf(f, "2d_full_title= %d\n", fullTitle);
}

int TwoDState::ScanfOptions(OptionReader& r)
{
    struct Key {
        const char* key;
        int* field;
        int lo, hi;
    } keys[] = { { "lock_window/level=", &lockWindowLevel, 0, 1 },
        { "stack_window/level=", &stackWindowLevel, 0, 1 },
        { "profile_width=", &profileWidth, 1, 10 }, { "2d_full_title=", &fullTitle, 0, 1 } };
    for (const Key& k : keys) {
        int v = *k.field;
        if (r.ScanInt(k.key, v)) {
            // A matched key answers 1 even when its value is refused: profile_width= 12 leaves the
            // old width in place and still counts as handled.
            if (v >= k.lo && v <= k.hi)
                *k.field = v;
            return 1;
        }
    }
    return 0;
}

namespace {

// Tells a finished mark from one still being placed by the point count on axis 0: an angle with
// two of its three points is not valid, a polyline is from its second point on.
bool roiMarkValid(int mode)
{
    switch (mode) {
    case 10: {
        const COstData* a = FindRoiArray("ost_profile");
        return a && a->GetRes(0) == 2;
    }
    case 11: {
        const COstData* a = FindRoiArray("ost_angle");
        return a && a->GetRes(0) == 3;
    }
    case 12: {
        const COstData* a = FindRoiArray("ost_line");
        return a && a->GetRes(0) > 1;
    }
    default:
        return false;
    }
}

// Starter buffers: array serial and buffer -> capacity in elements.
struct Capacity {
    // Compared with the array's current buffer, not read through: once the array has taken another
    // buffer, the recorded capacity no longer applies.
    const void* buffer;
    std::uint64_t elements;
};
std::map<std::uint64_t, Capacity>& capacities()
{
    static std::map<std::uint64_t, Capacity> map;
    return map;
}

} // namespace

int GetOverlay2d(bool check)
{
    const int mode = CMdiView::MouseMode(CMdiView::kKind2d);
    // The whole or-expression is the condition of the ?:, so mode 9 and anything outside 1 to 15
    // gives 0.
    if (!check)
        return (mode >= 1 && mode <= 8) || (mode >= 10 && mode <= 15) ? mode : 0;
    if (mode == 1 || mode == 13 || mode == 14 || mode == 15)
        return mode;
    if (mode >= 2 && mode <= 8)
        return qv::Overlay2d(CMdiView::kKind2d, true);
    if (mode >= 10 && mode <= 12)
        return roiMarkValid(mode) ? mode : 0;
    return 0;
}

void SetOverlayMode2d(int mode)
{
    CMdiView::SetMouseMode(CMdiView::kKind2d, mode);
}

int RoiDefined2dView()
{
    return qv::RoiDefined2d();
}

int OverlayButton(int mode)
{
    switch (mode) {
    case 1:
        return CmdToolWindow;
    case 2:
        return CmdDefineX;
    case 3:
        return CmdDefineY;
    case 4:
        return CmdDefineRect;
    case 5:
        return CmdDefineEllipse;
    case 6:
        return CmdDrawRoi;
    case 10:
        return CmdDefineProfile;
    case 11:
        return CmdDefineAngle;
    case 12:
        return CmdToolLines;
    case 13:
        return CmdModePan;
    default:
        return CmdPointer;
    }
}

// nx times ny is the capacity in elements, and countAxis is the axis whose extent serves as the
// count (1 for roi_y, whose values lie along y). s is left untouched when the answer is false.
bool RoiStarterOf(int mode, RoiStarter& s)
{
    static const char* const kDrag = " drag left button to define roi";
    switch (mode) {
    case 2:
        s = { "roi_x", kTypeI4, 2, 1, 0, "roi", kDrag };
        return true;
    case 3:
        s = { "roi_y", kTypeI4, 1, 2, 1, "roi", kDrag };
        return true;
    case 4:
        s = { "roi_rect", 12, 2, 1, 0, "roi", kDrag };
        return true;
    case 5:
        s = { "roi_ellip", 12, 2, 1, 0, "roi", kDrag };
        return true;
    case 6:
        // The capacity bounds the drawing: points go in at index 0 to 1499 and a further one is
        // refused by the write check.
        s = { "roi_draw", 12, 1500, 1, 0, "roi", " drag left button to draw roi" };
        return true;
    case 10:
        s = { "ost_profile", 12, 2, 1, 0, "ost_profile", kDrag };
        return true;
    case 11:
        s = { "ost_angle", 12, 3, 1, 0, "ost_angle", " click left button 3 times to define angle" };
        return true;
    case 12:
        s = { "ost_line", 12, 1500, 1, 0, "line segment",
            " click left button define lines; double click to end" };
        return true;
    default:
        return false;
    }
}

std::string StartRoiArray(const RoiStarter& s, const char* label)
{
    COstData* a = qv::globalDataSpace().FindOrNewData(s.name);
    if (!a)
        return std::string();
    // The new buffer is made aside and handed over only once it exists, so a failed allocation
    // leaves the array's data and undo as they were.
    COstData fresh;
    fresh.SetTypeRes(s.type, s.nx, s.ny, 1, 1, 1, 1);
    if (!fresh.Allocate())
        return " alloc failed";
    std::memset(fresh.GetBuffer(), 0, static_cast<std::size_t>(fresh.GetBytes()));
    a->NewUndo(label, &fresh);
    std::uint64_t r[6];
    for (int i = 0; i < 6; ++i)
        r[i] = a->GetRes(i);
    // Only the count axis goes to 0 while the buffer keeps its full size: roi_rect goes from 2 x 1
    // to 0 x 1 with room for two points.
    r[s.countAxis] = 0;
    a->SetRes(r[0], r[1], r[2], r[3], r[4], r[5]);
    // Has to follow NewUndo, because the record holds the pointer of the buffer the array has now.
    // The size comes from the starter, as the array's own count is 0 by this point.
    RememberRoiCapacity(*a, s.nx * s.ny);
    return s.prompt;
}

std::string BeginRoi(int mode)
{
    RoiStarter s {};
    if (!RoiStarterOf(mode, s))
        return std::string();
    twoD().defineKind = mode;
    SetOverlayMode2d(mode);
    return StartRoiArray(s, s.label);
}

void RememberRoiCapacity(const COstData& a, std::uint64_t elements)
{
    capacities()[a.GetSerial()] = { a.GetBuffer(), elements };
}

std::uint64_t RoiReadable(const COstData& a)
{
    const auto it = capacities().find(a.GetSerial());
    // The record counts only for the very buffer it was made for. A fresh roi_rect has count 0 but
    // answers 2 here; after its buffer is replaced, the count alone is the limit.
    if (it != capacities().end() && it->second.buffer == a.GetBuffer() && a.GetBuffer())
        return std::max(it->second.elements, a.GetCount());
    return a.GetCount();
}

namespace {

struct Points {
    std::vector<std::int64_t> x, y;
    std::uint64_t count = 0; // the element count; x/y may hold one more (follow point)
};

// Up to `want` points of a complex ROI array, never past what the buffer holds.
template <class Cursor> Points readPoints(const COstData& a, std::uint64_t want)
{
    Points p;
    p.count = a.GetCount();
    // want may exceed the count to fetch the follow point, so the limit is the buffer's capacity
    // and the result can be shorter than asked.
    const std::uint64_t n = std::min(want, RoiReadable(a));
    Cursor c;
    c.Bind(&a);
    c.SeekIndex(0);
    for (std::uint64_t i = 0; i < n; ++i) {
        typename std::remove_reference_t<decltype(c.GetAt(0))> v[2] = {};
        c.ReadComplexAt(v, i);
        p.x.push_back(static_cast<std::int64_t>(v[0]));
        p.y.push_back(static_cast<std::int64_t>(v[1]));
    }
    return p;
}

// Scales an image coordinate to a window one, cutting toward zero: 3 at scale 0.5 gives 1. The
// clamp comes before the cast because converting an out-of-range double to int is undefined; half
// the range leaves room for adding an offset.
int px(double v, float s)
{
    const double r = std::trunc(static_cast<double>(static_cast<float>(v) * s));
    return static_cast<int>(std::clamp(r, double(INT_MIN / 2), double(INT_MAX / 2)));
}

void addLine(std::vector<OverlayShape>& out, int x0, int y0, int x1, int y1)
{
    OverlayShape s;
    s.kind = OverlayShape::Line;
    s.xy = { x0, y0, x1, y1 };
    out.push_back(std::move(s));
}

} // namespace

std::vector<OverlayShape> OverlayShapes(std::uint64_t nx, std::uint64_t ny, float sx, float sy)
{
    return OverlayShapesOf(GetOverlay2d(false), twoD().lockBits, twoD().defineKind, nx, ny, sx, sy);
}

// Each block draws when its mode is active or its lock bit is set, so several ROIs can show at
// once; modes 8, 12 and 15 have no bit. The shapes come out in the order of the blocks.
std::vector<OverlayShape> OverlayShapesOf(int m, int lock, int defining, std::uint64_t nx,
    std::uint64_t ny, float sx, float sy)
{
    std::vector<OverlayShape> out;
    // 1. profile
    if (m == 10 || (lock & 0x40))
        if (const COstData* a = FindRoiArray("ost_profile"); a && a->GetRes(0) == 2) {
            FloatCursor c;
            c.Bind(a);
            c.SeekIndex(0);
            float v0[2] = {}, v1[2] = {};
            c.ReadComplexAt(v0, 0);
            c.ReadComplexAt(v1, 1);
            addLine(out, px(v0[0], sx), px(v0[1], sy), px(v1[0], sx), px(v1[1], sy));
        }
    // 2. x ROI
    if (m == 2 || (lock & 0x01))
        if (const COstData* a = FindRoiArray("roi_x")) {
            Int32Cursor c;
            c.Bind(a);
            c.SeekIndex(0);
            const std::uint64_t n = std::min<std::uint64_t>({ 2, a->GetRes(0), RoiReadable(*a) });
            for (std::uint64_t i = 0; i < n; ++i) {
                const int x = px(c.GetAt(i), sx);
                addLine(out, x, 0, x, px(double(ny) - 1.0, sy));
            }
        }
    // 3. y ROI
    if (m == 3 || (lock & 0x02))
        if (const COstData* a = FindRoiArray("roi_y")) {
            Int32Cursor c;
            c.Bind(a);
            c.SeekIndex(0);
            const std::uint64_t n = std::min<std::uint64_t>({ 2, a->GetRes(1), RoiReadable(*a) });
            for (std::uint64_t i = 0; i < n; ++i) {
                const int y = px(c.GetAt(i), sy);
                addLine(out, 0, y, px(double(nx) - 1.0, sx), y);
            }
        }
    // 4, 5. rectangle and ellipse: GDI boxes (right and bottom exclusive, normalised)
    for (int k = 0; k < 2; ++k) {
        const int mode = 4 + k;
        const int bit = k == 0 ? 0x04 : 0x08;
        if (!(m == mode || (lock & bit)))
            continue;
        const COstData* a = FindRoiArray(k == 0 ? "roi_rect" : "roi_ellip");
        if (!a || a->GetRes(0) != 2)
            continue;
        Points p = readPoints<Int32Cursor>(*a, 2);
        if (p.x.size() < 2)
            continue;
        int l = px(double(p.x[0]), sx), t = px(double(p.y[0]), sy);
        // The far edge is one past the scaled coordinate: corners 10 and 20 at scale 2 give 20 and
        // 41, so the last column inside is 40. The corners may be stored in either order, which
        // min and max below sort out.
        int r = static_cast<int>(std::trunc(float(p.x[1]) * sx + 1.0f));
        int b = static_cast<int>(std::trunc(float(p.y[1]) * sy + 1.0f));
        OverlayShape s;
        s.kind = k == 0 ? OverlayShape::Rect : OverlayShape::Ellipse;
        s.xy = { std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b) };
        out.push_back(std::move(s));
    }
    // 6. drawn ROI: closed polygon
    if (m == 6 || (lock & 0x10))
        if (const COstData* a = FindRoiArray("roi_draw"); a && a->GetRes(0) > 1) {
            Points p = readPoints<UInt64Cursor>(*a, a->GetRes(0));
            OverlayShape s;
            s.kind = OverlayShape::Polyline;
            s.closed = true;
            for (std::size_t i = 0; i < p.x.size(); ++i) {
                s.xy.push_back(px(double(p.x[i]), sx));
                s.xy.push_back(px(double(p.y[i]), sy));
            }
            out.push_back(std::move(s));
        }
    // 7. angle: P0-P1 and P1-P2, the point past the count following the pointer
    if (m == 11 || (lock & 0x80))
        if (const COstData* a = FindRoiArray("ost_angle")) {
            const std::uint64_t n = a->GetRes(0);
            // One point more than the count, at most three. With n = 1 the first arm runs to the
            // follow point, with n = 2 the second arm does, and with n = 3 nothing follows.
            Points p = readPoints<UInt64Cursor>(*a, std::min<std::uint64_t>(n + 1, 3));
            auto seg = [&](std::size_t i, std::size_t j) {
                if (j < p.x.size())
                    addLine(out, px(double(p.x[i]), sx), px(double(p.y[i]), sy),
                        px(double(p.x[j]), sx), px(double(p.y[j]), sy));
            };
            if (n >= 1)
                seg(0, 1);
            if (n >= 2)
                seg(1, 2);
        }
    // 8. line segments (mode 12 only), continued to the follow point while defining
    if (m == 12)
        if (const COstData* a = FindRoiArray("ost_line"); a && a->GetRes(0) >= 1) {
            const std::uint64_t n = a->GetRes(0);
            // Once the definition has ended, the slot after the count may hold an old pointer
            // position and is left out.
            Points p = readPoints<UInt64Cursor>(*a, defining == 12 ? n + 1 : n);
            OverlayShape s;
            s.kind = OverlayShape::Polyline;
            for (std::size_t i = 0; i < p.x.size(); ++i) {
                s.xy.push_back(px(double(p.x[i]), sx));
                s.xy.push_back(px(double(p.y[i]), sy));
            }
            out.push_back(std::move(s));
        }
    // 10. binary mask: its first plane, clipped to the view's array
    if (m == 8)
        if (const COstData* a = FindRoiArray("roi_binary")) {
            UInt64Cursor c;
            c.Bind(a);
            c.SeekIndex(0);
            const std::uint64_t bx = a->GetRes(0);
            const std::uint64_t rows = std::min(ny, a->GetRes(1)), cols = std::min(nx, bx);
            OverlayShape s;
            s.kind = OverlayShape::Pixels;
            for (std::uint64_t i = 0; i < rows; ++i)
                for (std::uint64_t j = 0; j < cols; ++j)
                    if (c.GetAt(j + i * bx) != 0) {
                        s.xy.push_back(px(double(j), sx));
                        s.xy.push_back(px(double(i), sy));
                    }
            out.push_back(std::move(s));
        }
    // 12. the wave-direction tool's point
    if (m == 15) {
        // A cross reaching 4 window pixels each way; the offset is added after scaling, so its
        // size does not change with the zoom.
        const float wx = twoD().wavePoint[0], wy = twoD().wavePoint[1];
        addLine(out, int(std::trunc(wx * sx - 4)), int(std::trunc(wy * sy)), int(std::trunc(wx * sx + 4)),
            int(std::trunc(wy * sy)));
        addLine(out, int(std::trunc(wx * sx)), int(std::trunc(wy * sy - 4)), int(std::trunc(wx * sx)),
            int(std::trunc(wy * sy + 4)));
    }
    return out;
}

OverlayShape CompositeShape(std::uint64_t nx, std::uint64_t ny, float sx, float sy)
{
    OverlayShape s;
    s.kind = OverlayShape::Pixels;
    const COstData* mask = qv::roiModel().GetComposite();
    if (!mask || !mask->GetBuffer())
        return s;
    const std::uint64_t mx = mask->GetRes(0);
    const std::uint64_t rows = std::min(ny, mask->GetRes(1)), cols = std::min(nx, mx);
    // Read as plain bytes without a cursor, which needs a composite with one-byte elements and
    // rows of mx.
    const auto* bytes = static_cast<const std::uint8_t*>(mask->GetBuffer());
    for (std::uint64_t i = 0; i < rows; ++i)
        for (std::uint64_t j = 0; j < cols; ++j)
            if (bytes[j + i * mx]) {
                s.xy.push_back(px(double(j), sx));
                s.xy.push_back(px(double(i), sy));
            }
    return s;
}

void FitZoom(int fitMode, int areaW, int areaH, std::uint64_t nx, std::uint64_t ny, float& zx, float& zy)
{
    if (!nx || !ny)
        return;
    const float fx = std::max(1.0f, 100.0f * static_cast<float>(areaW) / static_cast<float>(nx));
    const float fy = std::max(1.0f, 100.0f * static_cast<float>(areaH) / static_cast<float>(ny));
    switch (fitMode) {
    case 1:
        zx = fx;
        break;
    case 2:
        zy = fy;
        break;
    case 3:
        zx = fx;
        zy = fy;
        break;
    case 4: {
        // One factor for both axes keeps their ratio, and the smaller one makes both fit. With
        // zooms 100 and 200 and fits 50 and 150 it is 0.5, giving 50 and 100. Both zooms must be
        // nonzero on entry.
        const float f = std::min(fx / zx, fy / zy);
        zx *= f;
        zy *= f;
        break;
    }
    default:
        break;
    }
}

int ClampInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}

std::int64_t DisplayedSize(std::uint64_t n, float zoom)
{
    // Half a pixel rounds up: 3 pixels at 50 percent show as 2, while 1 pixel at 40 percent shows
    // as 0.
    const double v = std::trunc(static_cast<double>(n) * static_cast<double>(zoom) / 100.0 + 0.5);
    return v > 9.0e18 ? INT64_MAX : v < 0 ? 0 : static_cast<std::int64_t>(v);
}

float AtLeastOnePixel(std::uint64_t n, float zoom)
{
    if (n == 0 || DisplayedSize(n, zoom) >= 1)
        return zoom;
    // At 100 / n percent the n pixels scale to just one: 1000 pixels at 0.04 percent would show as
    // 0 and get 0.1 percent.
    return static_cast<float>(100.0 / static_cast<double>(n));
}

FrameFit FitFrame(std::uint64_t nx, std::uint64_t ny, float zx, float zy, int strip, int minWidth,
    int mdiW, int mdiH, int borderW, int borderH)
{
    FrameFit f;
    f.zx = zx;
    f.zy = zy;
    f.clientW = std::max<std::int64_t>(minWidth, DisplayedSize(nx, zx) + 4);
    f.clientH = strip + DisplayedSize(ny, zy) + 4;
    if (nx && ny && (f.clientW + borderW > mdiW || f.clientH + borderH > mdiH)) {
        const float aw = static_cast<float>(mdiW - 4 - borderW);
        const float ah = static_cast<float>(mdiH - 4 - borderH - strip);
        // The room relative to the image's size at the present zoom; below 1 the image is too
        // large on that axis. 500 pixels of room for 1000 at 100 percent gives 0.5.
        const float ax = (100.0f * aw / static_cast<float>(nx)) / zx;
        const float ay = (100.0f * ah / static_cast<float>(ny)) / zy;
        const float s = std::min(ax, ay);
        f.zx = std::max(100.0f, zx * s);
        f.zy = AtLeastOnePixel(ny, zy * s);
        f.clientW = DisplayedSize(nx, f.zx) + 4;
        f.clientH = strip + DisplayedSize(ny, f.zy) + 4;
    }
    return f;
}

} // namespace qv::views
