// The 2-D view's read-out texts and ROI statistics.

#include "views/model/twod_readout.h"

#include "arrayops/roi/roi_model.h"
#include "arrayops/statistics/roi_statistics.h"
#include "core/cursors.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "views/model/stack_scroll.h"
#include "views/model/twod_model.h"
#include "views/model/twod_mouse.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace qv::views {

const char* UnitSuffix(int units)
{
    static const char* const kSuffix[] = { " pixels", " um", " mm", " m", " us", " ms", " s",
        " Hz", " KHz", " MHz" };
    return units >= 0 && units < 10 ? kSuffix[units] : "";
}

int& LastReadoutMode()
{
    static int mode = -1;
    return mode;
}

namespace {

std::string fmt(const COstData& a, double v)
{
    std::string s;
    a.FormatValue(s, static_cast<float>(v));
    return s;
}

std::string fmtCount(const COstData& a, std::int64_t v)
{
    std::string s;
    a.FormatCount(s, v);
    return s;
}

std::string printf3(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

// Points read as int32 (the ROI arrays' own coordinates).
bool intPoints(int mode, std::uint64_t want, std::vector<double>& xs, std::vector<double>& ys)
{
    const COstData* a = RoiArrayOf(mode);
    if (!a)
        return false;
    ReadRoiPoints(*a, want, xs, ys);
    for (double& v : xs)
        v = static_cast<double>(static_cast<std::int32_t>(v));
    for (double& v : ys)
        v = static_cast<double>(static_cast<std::int32_t>(v));
    return xs.size() >= want;
}

void pointer(Readout& r, const ReadoutInput& in, bool pipe)
{
    const COstData& a = *in.array;
    static const char* const kComp[] = { "i", "q", "mag", "phase" };
    const std::uint64_t nx = a.GetRes(0), ny = a.GetRes(1);
    const std::uint64_t x = std::min(in.cursorX, nx ? nx - 1 : 0);
    const std::uint64_t y = std::min(in.cursorY, ny ? ny - 1 : 0);
    const float v = in.valueAt ? in.valueAt(x, y) : 0.0f;
    char head[96];
    std::snprintf(head, sizeof head, " %s[%" PRIu64 "][%" PRIu64 "]",
        kComp[in.component >= 0 && in.component < 4 ? in.component : 0], x, y);
    r.text = head + in.position + " = " + fmt(a, v);
    r.x = x;
    r.y = y;
    std::vector<double> xs, ys;
    const COstData* prof = RoiArrayOf(10);
    if (GetOverlay2d(true) == 10 && prof && prof->GetRes(0) == 2 && intPoints(10, 2, xs, ys)) {
        const double dx = in.units ? a.GetSpacingOf(0) : 1.0, dy = in.units ? a.GetSpacingOf(1) : 1.0;
        const double X0 = xs[0] * dx, Y0 = ys[0] * dy, X1 = xs[1] * dx, Y1 = ys[1] * dy;
        const double X = double(x) * dx, Y = double(y) * dy;
        const double len = std::hypot(X1 - X0, Y1 - Y0);
        const double d = len > 0 ? std::fabs((Y1 - Y0) * X - (X1 - X0) * Y + X1 * Y0 - Y1 * X0) / len
                                  : std::hypot(X - X0, Y - Y0);
        r.text += ", |d|= " + fmt(a, d) + UnitSuffix(in.units);
        if (pipe)
            r.pipe.push_back({ "Pipe2dPointsProfile", { double(x), double(y), v, d } });
        return;
    }
    if (pipe)
        r.pipe.push_back({ "Pipe2dPoints", { double(x), double(y), v } });
    r.waveCursor = true;
}

} // namespace

Readout OverlayInfoText(int m, bool pipe, const ReadoutInput& in)
{
    Readout r;
    if (pipe) {
        m = LastReadoutMode();
        if (m < 0) {
            r.changed = false;
            return r;
        }
    }
    if (!in.array || in.array->GetType() < 0) {
        r.changed = false;
        return r;
    }
    const COstData& a = *in.array;
    const bool pixels = in.units == 0;
    const double dx = pixels ? 1.0 : a.GetSpacingOf(0);
    const double dy = pixels ? 1.0 : a.GetSpacingOf(1);
    const std::string M = fmtCount(a, in.units);
    const char* unit = UnitSuffix(in.units);
    const auto extent = [&](double v0, double v1, double d) {
        return pixels ? std::fabs(v0 - v1) + 1 : std::fabs(v0 - v1) * d;
    };
    std::vector<double> xs, ys;
    switch (m) {
    case 0:
        if (twoD().defineKind == 11) {
            r.changed = false;
            return r;
        }
        pointer(r, in, pipe);
        break;
    case 2:
    case 3: {
        const COstData* roi = RoiArrayOf(m);
        if (!roi || RoiCount(m, *roi) != 2)
            break;
        const std::vector<double> v = ReadRoiValues(*roi, 2);
        if (v.size() != 2)
            break;
        const double v0 = static_cast<std::int32_t>(v[0]), v1 = static_cast<std::int32_t>(v[1]);
        const double d = m == 2 ? dx : dy;
        const double w = extent(v0, v1, d);
        if (m == 2)
            r.text = " [" + fmt(a, v0 * d) + "]..[" + fmt(a, v1 * d) + "][*]" + M + " = " + fmt(a, w) + unit;
        else
            r.text = " [*][" + fmt(a, v0 * d) + "]..[*][" + fmt(a, v1 * d) + "]" + M + " = " + fmt(a, w) + unit;
        if (pipe)
            r.pipe.push_back({ m == 2 ? "Pipe2dRoiX" : "Pipe2dRoiY", { v0 * d, v1 * d, w } });
        break;
    }
    case 4:
    case 5: {
        const COstData* roi = RoiArrayOf(m);
        if (!roi || roi->GetRes(0) != 2 || !intPoints(m, 2, xs, ys))
            break;
        const double w = extent(xs[0], xs[1], dx), h = extent(ys[0], ys[1], dy);
        r.text = " [" + fmt(a, xs[0] * dx) + "][" + fmt(a, ys[0] * dy) + "]..[" + fmt(a, xs[1] * dx)
            + "][" + fmt(a, ys[1] * dy) + "]" + M + (m == 4 ? " = " : "= ") + fmt(a, w) + "x"
            + fmt(a, h) + unit;
        if (pipe)
            r.pipe.push_back({ m == 4 ? "Pipe2dRoiRect" : "Pipe2dRoiEllipse",
                { xs[0] * dx, ys[0] * dy, xs[1] * dx, ys[1] * dy, w, h } });
        break;
    }
    case 6: {
        if (!RoiArrayOf(6))
            break;
        const std::uint64_t c = qv::roiModel().CountMaskPixels(CMdiView::kKind2d, a);
        char b[96];
        if (pixels)
            std::snprintf(b, sizeof b, " %" PRIu64 " points", c);
        else
            std::snprintf(b, sizeof b, " %s square %s", fmt(a, double(c) * dx * dy).c_str(), unit);
        r.text = b;
        break;
    }
    case 10: {
        const COstData* roi = RoiArrayOf(10);
        if (!roi || roi->GetRes(0) != 2 || !intPoints(10, 2, xs, ys))
            break;
        const double X0 = xs[0] * dx, Y0 = ys[0] * dy, X1 = xs[1] * dx, Y1 = ys[1] * dy;
        const double len = std::hypot(X0 - X1, Y0 - Y1) + (pixels ? 1 : 0);
        r.text = " [" + fmt(a, X0) + "][" + fmt(a, Y0) + "]..[" + fmt(a, X1) + "][" + fmt(a, Y1)
            + "]" + M + " = " + fmt(a, len) + unit;
        if (pipe)
            r.pipe.push_back({ "Pipe2dProfile", { X0, Y0, X1, Y1, len } });
        break;
    }
    case 11: {
        const COstData* roi = RoiArrayOf(11);
        if (!roi)
            break;
        const std::uint64_t n = roi->GetRes(0);
        intPoints(11, 3, xs, ys);
        xs.resize(3, 0.0);
        ys.resize(3, 0.0);
        for (int i = 0; i < 3; ++i)
            xs[i] *= dx, ys[i] *= dy;
        double angle = 0;
        if (n >= 1)
            r.text = " [" + fmt(a, xs[0]) + "][" + fmt(a, ys[0]) + "]..[" + fmt(a, xs[1]) + ","
                + fmt(a, ys[1]) + "]";
        if (n >= 2) {
            double t = std::fabs(std::atan2(ys[0] - ys[1], xs[0] - xs[1])
                - std::atan2(ys[2] - ys[1], xs[2] - xs[1]));
            if (t > std::numbers::pi)
                t = 2 * std::numbers::pi - t;
            angle = in.radians ? t : t * 180.0 / std::numbers::pi;
            r.text += "..[" + fmt(a, xs[2]) + "," + fmt(a, ys[2]) + "]" + M + "= " + printf3(angle)
                + (in.radians ? " radians" : " degrees");
        }
        if (pipe)
            r.pipe.push_back({ "Pipe2dAngles", { xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], angle } });
        break;
    }
    case 12: {
        const COstData* roi = RoiArrayOf(12);
        if (!roi)
            break;
        char b[64];
        std::snprintf(b, sizeof b, " %" PRIu64 " points", roi->GetRes(0));
        r.text = b;
        break;
    }
    default:
        break;
    }
    LastReadoutMode() = m;
    return r;
}

namespace {

std::string statusOf(const COstData& a, float mean, float sd, float snr, std::int64_t n)
{
    return " mean=" + fmt(a, mean) + "; sd=" + fmt(a, sd) + "; snr=" + fmt(a, snr) + "; n="
        + fmtCount(a, n);
}

std::string historyLine(const COstData& a, const std::string& head, float mean, float sd,
    float snr, std::int64_t n)
{
    char b[32];
    std::snprintf(b, sizeof b, "%" PRId64, n);
    return head + fmt(a, mean) + ", " + fmt(a, sd) + ", " + fmt(a, snr) + ", " + b + "\r\n";
}

// One mean/sd read-out: its history line (after head), its pipe record and the status text.
void addMeanSd(RoiStatsResult& out, const COstData& a, const std::string& head, const char* pipe,
    float mean, float sd, std::int64_t n)
{
    const float snr = std::fabs(mean / sd);
    out.history.push_back(historyLine(a, head, mean, sd, snr, n));
    out.pipe.push_back({ pipe, { mean, sd, snr, double(n) } });
    out.status = statusOf(a, mean, sd, snr, n);
}

// A ROI its reader refuses gives no statistics: the status says why.
bool refused(const CMdiView& view, RoiStatsResult& out)
{
    const char* refusal = qv::Roi2dRefusal(view.m_kind);
    if (!refusal)
        return false;
    out.status = refusal;
    return true;
}

bool bind(CMdiView& view, ViewCursor& c)
{
    const COstData* a = view.m_data[0];
    if (!a || a->GetType() < 0 || !a->GetBuffer())
        return false;
    c.Bind(a, &view);
    c.SetIqmpFromView(0);
    return true;
}

} // namespace

bool CalcRoiPlane(CMdiView& view, RoiStatsResult& out)
{
    ViewCursor c;
    if (!bind(view, c))
        return false;
    if (refused(view, out))
        return true;
    const COstData& a = *view.m_data[0];
    float mean = 0, sd = 0;
    const std::int64_t n = MeanSdXy(c, mean, sd);
    // The line names the plane shown.
    addMeanSd(out, a, "[][]" + PositionText(view, false) + " ", "Pipe2dMeanSdSlice", mean, sd, n);
    return true;
}

bool CalcRoiVolume(CMdiView& view, RoiStatsResult& out)
{
    ViewCursor c;
    if (!bind(view, c))
        return false;
    if (refused(view, out))
        return true;
    const COstData& a = *view.m_data[0];
    float mean = 0, sd = 0;
    const std::int64_t n = MeanSdXyz(c, mean, sd);
    addMeanSd(out, a, "", "Pipe2dMeanSdVolume", mean, sd, n);
    return true;
}

bool CalcRoiPerPlane(CMdiView& view, RoiStatsResult& out)
{
    ViewCursor c;
    if (!bind(view, c))
        return false;
    if (refused(view, out))
        return true;
    const COstData& a = *view.m_data[0];
    const std::uint64_t m = std::max<std::uint64_t>(1, view.AxisLength());
    for (std::uint64_t i = 0; i < m; ++i) {
        c.SeekStep(i);
        float mean = 0, sd = 0;
        const std::int64_t n = MeanSdXy(c, mean, sd);
        addMeanSd(out, a, "[][]" + StepPositionText(view, i) + " ", "Pipe2dMeanSdSlice", mean, sd, n);
    }
    return true;
}

namespace {

std::string int64Text(std::int64_t n)
{
    char b[32];
    std::snprintf(b, sizeof b, "%" PRId64, n);
    return b;
}

std::string minMaxStatus(const COstData& a, float lo, float hi, std::int64_t n)
{
    return "min=" + fmt(a, lo) + "; max=" + fmt(a, hi) + "; n=" + int64Text(n);
}

} // namespace

bool CalcMinMaxPlane(CMdiView& view, RoiStatsResult& out)
{
    ViewCursor c;
    if (!bind(view, c))
        return false;
    if (refused(view, out))
        return true;
    const COstData& a = *view.m_data[0];
    float lo = 0, hi = 0;
    const std::int64_t n = MinMaxXy(c, lo, hi);
    out.history.push_back("[][]" + PositionText(view, false) + " " + fmt(a, lo) + ", " + fmt(a, hi)
        + ", " + int64Text(n) + "\r\n");
    out.pipe.push_back({ "Pipe2dMinMaxSlice", { lo, hi, double(n) } });
    out.status = std::string(1, ' ').append(minMaxStatus(a, lo, hi, n));
    return true;
}

bool CalcMinMaxVolume(CMdiView& view, RoiStatsResult& out)
{
    ViewCursor c;
    if (!bind(view, c))
        return false;
    if (refused(view, out))
        return true;
    const COstData& a = *view.m_data[0];
    float lo = 0, hi = 0;
    const std::int64_t n = MinMaxXyz(c, lo, hi);
    out.history.push_back(fmt(a, lo) + ", " + fmt(a, hi) + ", " + int64Text(n) + "\r\n");
    out.pipe.push_back({ "Pipe2dMinMaxVolume", { lo, hi, double(n) } });
    out.status = minMaxStatus(a, lo, hi, n);
    return true;
}

bool CalcMinMaxPerPlane(CMdiView& view, RoiStatsResult& out)
{
    ViewCursor c;
    if (!bind(view, c))
        return false;
    if (refused(view, out))
        return true;
    const COstData& a = *view.m_data[0];
    const std::uint64_t m = std::max<std::uint64_t>(1, view.AxisLength());
    float lo = 0, hi = 0;
    std::int64_t n = 0;
    for (std::uint64_t i = 0; i < m; ++i) {
        c.SeekStep(i);
        n = MinMaxXy(c, lo, hi);
        out.history.push_back("[][]" + StepPositionText(view, i) + ", " + fmt(a, lo) + ", "
            + fmt(a, hi) + ", " + int64Text(n) + "\r\n");
        out.pipe.push_back({ "Pipe2dMinMaxSlice", { lo, hi, double(n) } });
    }
    out.status = int64Text(std::int64_t(m)) + " " + minMaxStatus(a, lo, hi, n);
    return true;
}

} // namespace qv::views
