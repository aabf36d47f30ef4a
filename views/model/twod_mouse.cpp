// The 2-D view's mouse arithmetic and ROI editing steps.

#include "views/model/twod_mouse.h"

#include "core/cursors.h"
#include "core/ost_data.h"
#include "core/roi_shift.h"
#include "arrayops/roi/roi_model.h"
#include "views/model/twod_model.h"

#include <algorithm>
#include <cmath>

namespace qv::views {

ImagePixel WindowToPixel(const PixelMapping& m, int px, int py)
{
    const std::int64_t wx = std::int64_t(m.panX) + px - m.originX;
    const std::int64_t wy = std::int64_t(m.panY) + py - m.originY;
    const float fx = static_cast<float>(100 * wx) / m.zoomX;
    const float fy = static_cast<float>(100 * wy) / m.zoomY;
    const auto toPixel = [](float f) {
        // Rounds to the nearest pixel by cutting toward zero, so a slightly negative position
        // still gives pixel 0: -1.4 becomes -0.9 and then 0. At zoom 200, window position 50 gives
        // pixel 25.
        const double t = std::trunc(static_cast<double>(f) + 0.5);
        return static_cast<std::int64_t>(std::clamp(t, -2147483648.0, 2147483647.0));
    };
    return { toPixel(fx), toPixel(fy) };
}

void PixelToWindow(const PixelMapping& m, std::uint64_t ix, std::uint64_t iy, int& wx, int& wy)
{
    const auto place = [](std::uint64_t i, float zoom) {
        // Inverse of WindowToPixel up to rounding: pixel 25 at zoom 200 lies 50 from the origin.
        // The clamp leaves room in an int for the origin and pan added below.
        const double t = std::trunc(static_cast<double>(i) * zoom / 100.0 + 0.5);
        return static_cast<std::int64_t>(std::clamp(t, -1.0e9, 1.0e9));
    };
    wx = static_cast<int>(place(ix, m.zoomX) + m.originX - m.panX);
    wy = static_cast<int>(place(iy, m.zoomY) + m.originY - m.panY);
}

bool PixelInside(const ImagePixel& p, std::uint64_t nx, std::uint64_t ny)
{
    // A negative coordinate turns into a huge unsigned number, so one comparison per axis rejects
    // both sides.
    return static_cast<std::uint64_t>(p.x) < nx && static_cast<std::uint64_t>(p.y) < ny;
}

int GrabValue(float v0, float v1, std::int64_t v)
{
    const float f = static_cast<float>(v);
    const float dc = std::fabs((v0 + v1) * 0.5f - f);
    const float d0 = std::fabs(v0 - f);
    const float d1 = std::fabs(v1 - f);
    // -1 stands for both values moving together. Ties go to the centre first, then to the first
    // value: with 10 and 20, a press at 15 gives -1 and one at 11 gives 0.
    if (dc <= d0 && dc <= d1)
        return -1;
    if (d0 <= dc && d0 <= d1)
        return 0;
    return 1;
}

namespace {

// Of candidate points tested in order, the last one whose distance is not larger than every
// other's decides.
Grab nearest(const double* cx, const double* cy, const Grab* handles, int n, ImagePixel p)
{
    double d[5];
    double least = HUGE_VAL;
    for (int i = 0; i < n; ++i) {
        d[i] = std::hypot(cx[i] - double(p.x), cy[i] - double(p.y));
        least = std::min(least, d[i]);
    }
    Grab g;
    // Later handles overwrite earlier ones at the same distance, so the order of the candidates
    // matters: when all points coincide, the last one wins over the centre, which is listed first.
    for (int i = 0; i < n; ++i)
        if (d[i] <= least)
            g = handles[i];
    return g;
}

} // namespace

// The handle says which stored point gives the corner's x and which its y. For (10,10) to (50,30),
// a press at (48,12) is nearest (50,10), so the grab is {1, 0} and EditMove changes the second x
// and the first y.
Grab GrabCorners(double x0, double y0, double x1, double y1, ImagePixel p)
{
    const double cx[] = { (x0 + x1) / 2, x0, x0, x1, x1 };
    const double cy[] = { (y0 + y1) / 2, y0, y1, y0, y1 };
    const Grab h[] = { { -1, -1 }, { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } };
    return nearest(cx, cy, h, 5, p);
}

Grab GrabProfile(double x0, double y0, double x1, double y1, ImagePixel p)
{
    const double cx[] = { (x0 + x1) / 2, x0, x1 };
    const double cy[] = { (y0 + y1) / 2, y0, y1 };
    const Grab h[] = { { -1, -1 }, { 0, 0 }, { 1, 1 } };
    return nearest(cx, cy, h, 3, p);
}

// The middle of either arm moves the whole angle, which is why two candidates share the -1 handle;
// the points carry their own index in both halves.
Grab GrabAngle(const double* xs, const double* ys, ImagePixel p)
{
    const double cx[] = { (xs[0] + xs[1]) / 2, (xs[1] + xs[2]) / 2, xs[0], xs[1], xs[2] };
    const double cy[] = { (ys[0] + ys[1]) / 2, (ys[1] + ys[2]) / 2, ys[0], ys[1], ys[2] };
    const Grab h[] = { { -1, -1 }, { -1, -1 }, { 0, 0 }, { 1, 1 }, { 2, 2 } };
    return nearest(cx, cy, h, 5, p);
}

namespace {

const char* roiName(int mode)
{
    RoiStarter s {};
    if (mode == 12)
        return "ost_line";
    return RoiStarterOf(mode, s) ? s.name : nullptr;
}

int countAxis(int mode) { return mode == 3 ? 1 : 0; }

// Changes the extent alone, so callers write the element first and raise the count only when the
// write was accepted.
void setCount(COstData& a, int axis, std::uint64_t n)
{
    std::uint64_t r[6];
    for (int i = 0; i < 6; ++i)
        r[i] = a.GetRes(i);
    r[axis] = n;
    a.SetRes(r[0], r[1], r[2], r[3], r[4], r[5]);
}

// Writes point i (x, y) when the buffer holds it.
bool writePoint(COstData& a, std::uint64_t i, std::int64_t x, std::int64_t y)
{
    // The limit is the buffer's capacity, not the count, which lets a caller write the next point
    // before counting it.
    if (i >= RoiReadable(a))
        return false;
    Int64Cursor c;
    c.Bind(&a);
    c.SeekIndex(0);
    const std::int64_t pair[2] = { x, y };
    c.WriteComplexAt(pair, i);
    return true;
}

bool writeValue(COstData& a, std::uint64_t i, std::int64_t v)
{
    if (i >= RoiReadable(a))
        return false;
    Int64Cursor c;
    c.Bind(&a);
    c.SeekIndex(0);
    c.PutAt(v, i);
    return true;
}

std::int64_t clampShift(std::int64_t d, const std::int64_t* moved, int n, std::uint64_t size)
{
    // The largest part of d that keeps every moved coordinate in [0, size - 1].
    const std::int64_t hi = static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX)) - 1;
    // With size 100 and coordinates 10 and 60, a shift of 50 is cut to 39 by the second and -20 to
    // -10 by the first. A coordinate already outside is not pulled back: the inner min and max
    // stop at 0, so it only blocks movement further out.
    for (int i = 0; i < n; ++i) {
        if (d < 0)
            d = std::max(d, std::min<std::int64_t>(0, -moved[i]));
        else
            d = std::min(d, std::max<std::int64_t>(0, hi - moved[i]));
    }
    return d;
}

} // namespace

COstData* RoiArrayOf(int mode)
{
    const char* name = roiName(mode);
    if (!name)
        return nullptr;
    return FindRoiArray(name);
}

std::uint64_t RoiCount(int mode, const COstData& a) { return a.GetRes(countAxis(mode)); }

void ReadRoiPoints(
    const COstData& a, std::uint64_t want, std::vector<double>& xs, std::vector<double>& ys)
{
    xs.clear();
    ys.clear();
    const std::uint64_t n = std::min(want, RoiReadable(a));
    FloatCursor c;
    c.Bind(&a);
    c.SeekIndex(0);
    for (std::uint64_t i = 0; i < n; ++i) {
        float v[2] = {};
        c.ReadComplexAt(v, i);
        xs.push_back(v[0]);
        ys.push_back(v[1]);
    }
}

std::vector<double> ReadRoiValues(const COstData& a, std::uint64_t want)
{
    std::vector<double> out;
    const std::uint64_t n = std::min(want, RoiReadable(a));
    FloatCursor c;
    c.Bind(&a);
    c.SeekIndex(0);
    for (std::uint64_t i = 0; i < n; ++i)
        out.push_back(c.GetAt(i));
    return out;
}

// The answer tells whether the mode's array took charge of the press, even if a write was refused;
// false means that only the anchor was set.
bool DefinePress(int mode, ImagePixel p, MouseEdit& edit, bool& angleDone)
{
    angleDone = false;
    COstData* a = RoiArrayOf(mode);
    if (!a) {
        edit.anchor = p;
        return false;
    }
    switch (mode) {
    case 2:
    case 3:
        if (writeValue(*a, 0, mode == 2 ? p.x : p.y))
            setCount(*a, countAxis(mode), 1);
        return true;
    case 4:
    case 5:
    case 6:
        if (writePoint(*a, 0, p.x, p.y))
            setCount(*a, 0, 1);
        return true;
    case 10:
        if (writePoint(*a, 0, p.x, p.y))
            setCount(*a, 0, 2);
        return true;
    case 11: {
        // The count is the index of the next point, so clicks go to 0, 1 and 2. A fourth finds the
        // starter's three-point buffer full and changes nothing.
        const std::uint64_t c = a->GetRes(0);
        if (!writePoint(*a, c, p.x, p.y))
            return true;
        if (c == 2) {
            twoD().defineKind = 0;
            edit.anchor = p;
            // -2 is no handle EditMove acts on, so dragging on after the third click leaves the
            // finished angle alone.
            edit.grab = { -2, -2 };
            a->SetModified(0);
            setCount(*a, 0, 3);
            angleDone = true;
        } else {
            setCount(*a, 0, c + 1);
            // The next slot starts as a copy of this point, uncounted, so the arm drawn to it has
            // no length until the pointer moves.
            writePoint(*a, c + 1, p.x, p.y);
        }
        return true;
    }
    default:
        edit.anchor = p;
        return false;
    }
}

// Chooses the handle that EditMove then drags. An incomplete range, box or profile keeps the
// earlier grab, but the anchor is still set for the modes listed; others leave edit untouched.
void EditPress(int mode, ImagePixel p, MouseEdit& edit)
{
    COstData* a = RoiArrayOf(mode);
    std::vector<double> xs, ys;
    switch (mode) {
    case 2:
    case 3:
        if (a && RoiCount(mode, *a) == 2) {
            const std::vector<double> v = ReadRoiValues(*a, 2);
            if (v.size() == 2) {
                const int h = GrabValue(float(v[0]), float(v[1]), mode == 2 ? p.x : p.y);
                (mode == 2 ? edit.grab.x : edit.grab.y) = h;
            }
        }
        break;
    case 4:
    case 5:
    case 10:
        if (a && a->GetRes(0) == 2) {
            ReadRoiPoints(*a, 2, xs, ys);
            if (xs.size() == 2)
                edit.grab = mode == 10 ? GrabProfile(xs[0], ys[0], xs[1], ys[1], p)
                                       : GrabCorners(xs[0], ys[0], xs[1], ys[1], p);
        }
        break;
    case 11:
        if (a) {
            ReadRoiPoints(*a, 3, xs, ys);
            if (xs.size() == 3)
                edit.grab = GrabAngle(xs.data(), ys.data(), p);
        }
        break;
    case 1:
    case 6:
    case 12:
        break;
    default:
        return;
    }
    edit.anchor = p;
}

bool DefineMove(int defineKind, ImagePixel p)
{
    COstData* a = RoiArrayOf(defineKind);
    if (!a)
        return false;
    switch (defineKind) {
    case 11:
        // Written past the count on purpose: it is the follow point that OverlayShapesOf draws to,
        // and the next click puts a counted point in its place.
        writePoint(*a, a->GetRes(0), p.x, p.y);
        return true;
    case 6: {
        const std::uint64_t c = a->GetRes(0);
        if (writePoint(*a, c, p.x, p.y))
            setCount(*a, 0, c + 1);
        return true;
    }
    case 10:
        writePoint(*a, 1, p.x, p.y);
        return true;
    case 2:
    case 3:
        if (writeValue(*a, 1, defineKind == 2 ? p.x : p.y))
            setCount(*a, countAxis(defineKind), 2);
        return true;
    case 4:
    case 5:
        if (writePoint(*a, 1, p.x, p.y))
            setCount(*a, 0, 2);
        return true;
    default:
        return false;
    }
}

bool EditMove(int mode, ImagePixel p, MouseEdit& edit, std::uint64_t nx, std::uint64_t ny)
{
    COstData* a = RoiArrayOf(mode);
    if (!a)
        return false;
    const std::int64_t dx = p.x - edit.anchor.x;
    const std::int64_t dy = p.y - edit.anchor.y;
    std::vector<double> xs, ys;
    switch (mode) {
    case 2:
    case 3: {
        if (RoiCount(mode, *a) != 2)
            return false;
        const std::vector<double> v = ReadRoiValues(*a, 2);
        if (v.size() != 2)
            return false;
        const int h = mode == 2 ? edit.grab.x : edit.grab.y;
        std::int64_t iv[2] = { std::int64_t(v[0]), std::int64_t(v[1]) };
        if (h == -1) {
            // One shift for both values keeps their distance; cutting each on its own would
            // squeeze the range at the border.
            const std::int64_t d = clampShift(mode == 2 ? dx : dy, iv, 2, mode == 2 ? nx : ny);
            iv[0] += d;
            iv[1] += d;
        } else if (h == 0 || h == 1) {
            iv[h] += clampShift(mode == 2 ? dx : dy, &iv[h], 1, mode == 2 ? nx : ny);
        }
        writeValue(*a, 0, iv[0]);
        writeValue(*a, 1, iv[1]);
        a->SetModified(1);
        break;
    }
    case 4:
    case 5:
    case 10: {
        if (a->GetRes(0) != 2)
            return false;
        ReadRoiPoints(*a, 2, xs, ys);
        if (xs.size() != 2)
            return false;
        std::int64_t x[2] = { std::int64_t(xs[0]), std::int64_t(xs[1]) };
        std::int64_t y[2] = { std::int64_t(ys[0]), std::int64_t(ys[1]) };
        if (edit.grab.x == -1) {
            // The axes are cut separately, so a ROI held at one border can still slide along it.
            const std::int64_t sx = clampShift(dx, x, 2, nx);
            const std::int64_t sy = clampShift(dy, y, 2, ny);
            x[0] += sx, x[1] += sx, y[0] += sy, y[1] += sy;
        } else {
            // x and y pick their points independently, so a {1, 0} grab moves the x of the second
            // point and the y of the first while the opposite corner stays.
            if (edit.grab.x == 0 || edit.grab.x == 1)
                x[edit.grab.x] += clampShift(dx, &x[edit.grab.x], 1, nx);
            if (edit.grab.y == 0 || edit.grab.y == 1)
                y[edit.grab.y] += clampShift(dy, &y[edit.grab.y], 1, ny);
        }
        writePoint(*a, 0, x[0], y[0]);
        writePoint(*a, 1, x[1], y[1]);
        a->SetModified(1);
        break;
    }
    case 6:
    case 12:
        if (a->GetRes(0) < 2)
            return false;
        ShiftRoiPoints(a, dx, dy, nx, ny);
        break;
    case 11: {
        const int h = edit.grab.x;
        if (h == -1) {
            ShiftRoiPoints(a, dx, dy, nx, ny);
        } else if (h >= 0 && h <= 2) {
            ReadRoiPoints(*a, 3, xs, ys);
            if (std::size_t(h) < xs.size()) {
                std::int64_t x = std::int64_t(xs[h]), y = std::int64_t(ys[h]);
                x += clampShift(dx, &x, 1, nx);
                y += clampShift(dy, &y, 1, ny);
                writePoint(*a, std::uint64_t(h), x, y);
                a->SetModified(1);
            }
        }
        break;
    }
    default:
        return false;
    }
    // The next move is measured from here, not from the press. This holds even when the border cut
    // the shift, so the ROI moves back as soon as the pointer turns round. The early returns leave
    // the anchor alone.
    edit.anchor = p;
    return true;
}

bool AngleFollow(ImagePixel p)
{
    COstData* a = RoiArrayOf(11);
    if (!a)
        return false;
    writePoint(*a, a->GetRes(0), p.x, p.y);
    return true;
}

bool NudgeRoi(int mode, int dx, int dy, std::uint64_t nx, std::uint64_t ny)
{
    COstData* a = RoiArrayOf(mode);
    if (!a)
        return false;
    if (mode == 3) {
        if (dy == 0 || RoiCount(3, *a) != 2)
            return false;
        const std::vector<double> v = ReadRoiValues(*a, 2);
        if (v.size() != 2)
            return false;
        const std::int64_t r0 = std::int64_t(v[0]) + dy, r1 = std::int64_t(v[1]) + dy;
        const std::int64_t hi = static_cast<std::int64_t>(std::min<std::uint64_t>(ny, INT64_MAX));
        // A step leaving the image is refused whole, not cut as in EditMove: with ny = 100 and
        // values 20 and 99, dy = 1 would reach 100, so neither is written. hi is exclusive here.
        if (r0 < 0 || r1 < 0 || r0 >= hi || r1 >= hi)
            return false;
        writeValue(*a, 0, r0);
        writeValue(*a, 1, r1);
        a->SetModified(1);
        return true;
    }
    const bool horizontalOk = mode == 2 || mode == 4 || mode == 5 || mode == 6 || mode == 10
        || mode == 11 || mode == 12;
    if (!horizontalOk || (mode == 2 && dy != 0))
        return false;
    if (mode == 2) {
        // One row of values: shift them as points whose y is 0.
        if (RoiCount(2, *a) != 2)
            return false;
        const std::vector<double> v = ReadRoiValues(*a, 2);
        if (v.size() != 2)
            return false;
        const std::int64_t x0 = std::int64_t(v[0]) + dx, x1 = std::int64_t(v[1]) + dx;
        const std::int64_t hi = static_cast<std::int64_t>(std::min<std::uint64_t>(nx, INT64_MAX));
        if (x0 < 0 || x1 < 0 || x0 >= hi || x1 >= hi)
            return false;
        writeValue(*a, 0, x0);
        writeValue(*a, 1, x1);
        a->SetModified(1);
        return true;
    }
    ShiftRoiPoints(a, dx, dy, nx, ny);
    return true;
}

} // namespace qv::views

namespace qv::views {

void CornerImageSize(std::uint64_t nx, std::uint64_t ny, float zx, float zy, int w, int& width,
    int& height)
{
    width = std::max(1, w);
    const double shownX = double(nx) * zx / 100.0, shownY = double(ny) * zy / 100.0;
    // The height follows the displayed shape: 200 x 100 pixels at equal zooms and w = 300 give
    // 150. A negative w yields a negative height, which the clamp lifts to 1; an image with no
    // shown width gets 1 as well.
    const double h = shownX > 0 ? std::round(shownY * double(w) / shownX) : 1.0;
    height = static_cast<int>(std::clamp(h, 1.0, 1.0e9));
}

// The answers 1, 2 and 3 name the axes resized, numbered like the fit modes of FitZoom. With a
// single edge only that edge moves; the opposite one is the fixed side from which the minimum is
// measured.
int SizeFrameRect(FrameSizing& s)
{
    const int minW = std::max(s.minWidth, s.borderW + 5);
    const int minH = std::max(s.minHeight, s.borderH + s.strip + 5);
    switch (s.edges) {
    case kSizeLeft:
        s.left = std::min(s.left, s.right - minW);
        return 1;
    case kSizeRight:
        s.right = std::max(s.right, s.left + minW);
        return 1;
    case kSizeTop:
        s.top = std::min(s.top, s.bottom - minH);
        return 2;
    case kSizeBottom:
        s.bottom = std::max(s.bottom, s.top + minH);
        return 2;
    case kSizeLeft | kSizeTop:
    case kSizeRight | kSizeTop:
    case kSizeLeft | kSizeBottom:
    case kSizeRight | kSizeBottom: {
        int width = 0, height = 0;
        // A corner drag follows the width alone. An outer width of 420 with borderW 16 leaves w =
        // 400; a 2:1 image is then 200 high, to which borderH, 4 and the strip are added. The
        // corner opposite the dragged one stays put.
        const int w = std::max(s.right - s.left, s.minWidth) - (s.borderW + 4);
        CornerImageSize(s.nx, s.ny, s.zx, s.zy, w, width, height);
        const int outW = width + s.borderW + 4, outH = height + s.borderH + 4 + s.strip;
        if (s.edges & kSizeLeft)
            s.left = s.right - outW;
        else
            s.right = s.left + outW;
        if (s.edges & kSizeTop)
            s.top = s.bottom - outH;
        else
            s.bottom = s.top + outH;
        return 3;
    }
    default:
        return 0;
    }
}

int SizeRgbFrameRect(FrameSizing& s, const std::vector<PlaneZoom>& planes)
{
    int fit = 0;
    for (const PlaneZoom& plane : planes) {
        // The planes work on the same rectangle in turn. A corner drag keeps the width of the
        // first pass, so the height for the last plane's zooms is the one that stands. With no
        // planes the answer is 0 and nothing changes.
        s.zx = plane.zx;
        s.zy = plane.zy;
        fit = s.edges == kSizeRight ? 3 : SizeFrameRect(s);
        if (fit == 0)
            fit = 3;
    }
    return fit;
}

} // namespace qv::views
