#include "mrelib/bad_samples.h"

#include "mrelib/clones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace qv {

namespace {

int64_t g_runLeftOut = 0;
std::vector<std::string> g_runNotes;
std::vector<unsigned char> g_runPixels;
// The run's decisions on its wave arrays, by name.
std::map<std::string, KeptWaveDecision> g_runDecisions;

inline double valueAt(const float* data, const SampleLayout& l, int64_t g, int64_t i, int c)
{
    return double(data[g * l.group_stride + i * l.pixel_stride + c * l.part_stride]);
}

bool finiteSample(const float* data, const SampleLayout& l, int64_t g, int64_t i)
{
    for (int c = 0; c < l.parts; ++c)
        if (!std::isfinite(valueAt(data, l, g, i, c)))
            return false;
    return true;
}

// Whether the layout's pixels are planes of row x rows samples.
bool onGrid(const SampleLayout& l)
{
    return l.row > 0 && l.rows > 0 && l.pixels % (l.row * l.rows) == 0;
}

bool layoutValid(const float* data, const SampleLayout& l)
{
    return data && l.pixels > 0 && l.groups > 0 && l.parts > 0;
}

// The sums of one line of n values v[0], v[stride], ... from position `at` on.
QV_MRE_CLONES void lineSums(
    const float* v, int64_t n, int64_t stride, uint64_t at, uint64_t& sum, uint64_t& weighted)
{
    uint64_t s = 0, w = 0;
    for (int64_t i = 0; i < n; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, v + i * stride, sizeof bits);
        s += bits;
        w += uint64_t(bits) * (at + uint64_t(i) + 1);
    }
    sum += s;
    weighted += w;
}

} // namespace

SampleLayout SampleLayout::images(int64_t pixels, int64_t count)
{
    return SampleLayout { pixels, count, 1, pixels, 1, 0 };
}

SampleLayout SampleLayout::split_pair(int64_t pixels)
{
    return SampleLayout { pixels, 1, 2, 2 * pixels, 1, pixels };
}

SampleLayout SampleLayout::interleaved(int64_t pixels)
{
    return SampleLayout { pixels, 1, 2, 2 * pixels, 2, 1 };
}

SampleLayout SampleLayout::on_grid(int64_t nx, int64_t ny) const
{
    SampleLayout l = *this;
    l.row = nx;
    l.rows = ny;
    return l;
}

namespace {

// Calls fn(v) for every finite value of the layout.
template <class Fn> void forEachFinite(const float* data, const SampleLayout& l, Fn&& fn)
{
    for (int64_t g = 0; g < l.groups; ++g)
        for (int64_t i = 0; i < l.pixels; ++i)
            for (int c = 0; c < l.parts; ++c) {
                const float v = data[g * l.group_stride + i * l.pixel_stride + c * l.part_stride];
                if (std::isfinite(v))
                    fn(v);
            }
}

inline float& valueRef(float* data, const SampleLayout& l, int64_t g, int64_t i, int c)
{
    return data[g * l.group_stride + i * l.pixel_stride + c * l.part_stride];
}

// d brought within half a cycle of 0 (cycle > 0), else d.
inline double cycled(double d, double cycle)
{
    return cycle > 0.0 ? d - cycle * std::nearbyint(d / cycle) : d;
}

// The planes of a layout: row x rows pixels each (one row of all pixels without a grid).
struct Planes {
    int64_t nx = 0, ny = 0;
    explicit Planes(const SampleLayout& l)
        : nx(onGrid(l) ? l.row : l.pixels)
        , ny(onGrid(l) ? l.rows : 1)
    {
    }
    int64_t x(int64_t i) const { return i % nx; }
    int64_t y(int64_t i) const { return i / nx % ny; }
    // Calls fn(j) for every pixel j of i's plane within `reach` of it along x and y, i
    // itself left out.
    template <class Fn> void around(int64_t i, int reach, Fn&& fn) const
    {
        const int64_t x0 = x(i), y0 = y(i);
        for (int64_t dy = -reach; dy <= reach; ++dy) {
            const int64_t yy = y0 + dy;
            if (yy < 0 || yy >= ny)
                continue;
            for (int64_t dx = -reach; dx <= reach; ++dx) {
                const int64_t xx = x0 + dx;
                if ((dx == 0 && dy == 0) || xx < 0 || xx >= nx)
                    continue;
                fn(i + dy * nx + dx);
            }
        }
    }
};

// The value of rank floor(q (n - 1)) of v (reordered); NaN when empty.
double rankOf(std::vector<double>& v, double q)
{
    if (v.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const auto at = v.begin() + std::ptrdiff_t(std::floor(q * double(v.size() - 1)));
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

// The median of v (reordered; the mean of the two middle values of an even count).
double medianOf(std::vector<double>& v)
{
    if (v.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const size_t h = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(h), v.end());
    if (v.size() % 2)
        return v[h];
    return 0.5 * (v[h] + *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(h)));
}

// What the in-plane neighbours of value (g, i, c) predict it to be: the median of the means
// of the opposite pairs of its 8 neighbours that are finite (along x, y and both diagonals:
// exact for a wave that changes linearly), at an edge also the line through the two
// neighbours on the side that has them, or with fewer than two such estimates the median
// of its finite neighbours; NaN with none. When cycle > 0 the neighbours are unwrapped
// along the ring they form (each within half a cycle of the one before it, one pixel
// away), never against the value judged.
double predictInPlane(const float* data, const SampleLayout& l, const Planes& planes, int64_t g,
    int64_t i, int c, double cycle, std::vector<double>& scratch,
    const unsigned char* skip = nullptr)
{
    const int64_t x = planes.x(i), y = planes.y(i);
    const auto at = [&](int64_t dx, int64_t dy, double& u) {
        const int64_t xx = x + dx, yy = y + dy;
        if (xx < 0 || xx >= planes.nx || yy < 0 || yy >= planes.ny)
            return false;
        const int64_t j = i + dy * planes.nx + dx;
        if (skip && skip[j])
            return false;
        u = valueAt(data, l, g, j, c);
        return std::isfinite(u);
    };
        // The ring of neighbours in order; k and k + 4 are opposite.
    static constexpr int64_t kRing[8][2]
        = { { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 }, { -1, 0 }, { -1, -1 }, { 0, -1 }, { 1, -1 } };
    double ring[8] = {};
    bool present[8] = {};
    bool anchored = false;
    double last = 0.0;
    for (int k = 0; k < 8; ++k) {
        double u = 0.0;
        if (!at(kRing[k][0], kRing[k][1], u))
            continue;
        if (anchored)
            u = last + cycled(u - last, cycle);
        ring[k] = last = u;
        present[k] = anchored = true;
    }
    scratch.clear();
    for (int k = 0; k < 4; ++k) {
        if (present[k] && present[k + 4]) {
            scratch.push_back(0.5 * (ring[k] + ring[k + 4]));
            continue;
        }
        for (const int side : { k, k + 4 }) {
            double far = 0.0;
            if (present[side] && at(2 * kRing[side][0], 2 * kRing[side][1], far))
                scratch.push_back(ring[side] - cycled(far - ring[side], cycle));
        }
    }
    if (scratch.size() < 2) {
        scratch.clear();
        for (int k = 0; k < 8; ++k)
            if (present[k])
                scratch.push_back(ring[k]);
    }
    return medianOf(scratch);
}

// Whether the layout's groups are the offset images of a time series whose samples can be
// judged through the offsets: real values, at least 5 offsets, not wrapped.
bool throughOffsets(const SampleLayout& l, double cycle)
{
    return l.parts == 1 && l.groups >= 5 && !(cycle > 0.0);
}

// For every finite sample of one pixel's offsets v[0 .. G-1] (non-finite ones skipped), how
// far it lies from what the others predict: a constant and the harmonic of one period over
// the G offsets, fitted to the other finite offsets by least squares. The leave-one-out
// residual of offset g is e_g / (1 - h_gg) of the fit to all finite offsets (e the residual,
// h the hat matrix); with fewer than 5 finite offsets (or a singular fit) every residual is
// infinite, so that nothing is judged here.
void offsetResiduals(const double* v, int64_t G, double* out)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x(size_t(3 * G));
    double a[3][3] = {}, rhs[3] = {};
    int64_t n = 0;
    for (int64_t g = 0; g < G; ++g) {
        const double t = 2.0 * M_PI * double(g) / double(G);
        double* r = &x[size_t(3 * g)];
        r[0] = 1.0;
        r[1] = std::cos(t);
        r[2] = std::sin(t);
        out[g] = inf;
        if (!std::isfinite(v[g]))
            continue;
        ++n;
        for (int p = 0; p < 3; ++p) {
            rhs[p] += r[p] * v[g];
            for (int q = 0; q < 3; ++q)
                a[p][q] += r[p] * r[q];
        }
    }
    if (n < 5)
        return;
    // The inverse of the 3 x 3 normal matrix by cofactors.
    const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (!(std::fabs(det) > 1e-9 * double(n * n * n)))
        return;
    double inv[3][3];
    inv[0][0] = c00 / det;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    inv[1][0] = c01 / det;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    inv[2][0] = c02 / det;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    double beta[3] = {};
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
            beta[p] += inv[p][q] * rhs[q];
    for (int64_t g = 0; g < G; ++g) {
        if (!std::isfinite(v[g]))
            continue;
        const double* r = &x[size_t(3 * g)];
        double fit = 0.0, h = 0.0;
        for (int p = 0; p < 3; ++p) {
            fit += beta[p] * r[p];
            for (int q = 0; q < 3; ++q)
                h += r[p] * inv[p][q] * r[q];
        }
        out[g] = 1.0 - h > 1e-9 ? std::fabs(v[g] - fit) / (1.0 - h) : inf;
    }
}

} // namespace

// Why this rule. A wave changes smoothly from one pixel to the next (many pixels to a
// wavelength) and moves each pixel harmonically through the offsets; a glitch stands out
// from both, a sharp source only in the plane. The local amplitude makes the rule free of
// scale and offset and keeps it to the wave about the sample. Measured on waves of 1 to 1000,
// over noise backgrounds and on point sources (the table of tests/mrelib/test_bad_samples.cpp):
// a good sample's residual in the plane stays within about 4 times it (a source whose peak
// is 4.5 times its neighbours, a 1/r^2 source), through the offsets within 1 (a second drive
// harmonic of 20 %), noise within about 5; a glitch of 20 rad in a 1.2 rad wave lies about
// 25 times out, sharp sources of 0.5 to 2 pixels far out in the plane but on the harmonic
// through the offsets. kBadSampleReach = 10 sits between.
// Wrapped phase can lie at most half a cycle from its prediction, and its local measure
// is the prediction's own error (a linear change is predicted exactly), so it is judged
// more closely: more than 5 times that error and more than a quarter of a cycle. A 2 to 3
// pi wave stays within about 2.5 times; a sample a quarter cycle off or less leaves the
// unwrap's steps within half a cycle.
constexpr double kWrappedReach = 5.0;
constexpr double kFarReach = 1000.0;

std::vector<unsigned char> find_bad_samples(const float* data, const SampleLayout& l, double cycle)
{
    if (!layoutValid(data, l))
        return {};
    const int64_t N = l.pixels, G = l.groups;
    const Planes planes(l);
    const size_t samples = size_t(G * N);
    std::vector<unsigned char> bad(samples, 0);
    // The residual in the plane of every sample (the larger over its parts).
    std::vector<double> inPlane(samples, 0.0);
    std::vector<double> near;
    near.reserve(8);
    for (int64_t g = 0; g < G; ++g)
        for (int64_t i = 0; i < N; ++i) {
            double worst = 0.0;
            for (int c = 0; c < l.parts; ++c) {
                const double v = valueAt(data, l, g, i, c);
                if (!std::isfinite(v)) {
                    bad[size_t(g * N + i)] = 1;
                    continue;
                }
                const double predicted = predictInPlane(data, l, planes, g, i, c, cycle, near);
                if (std::isfinite(predicted))
                    worst = std::max(worst, std::fabs(cycled(v - predicted, cycle)));
            }
            inPlane[size_t(g * N + i)] = worst;
        }
    // The amplitude of every pixel (time series) or sample.
    const bool offsets = throughOffsets(l, cycle);
    std::vector<double> amplitude(offsets ? size_t(N) : samples, 0.0);
    std::vector<double> through;
    if (offsets) {
        through.assign(samples, 0.0);
        std::vector<double> v(static_cast<size_t>(G)), r(static_cast<size_t>(G)), spread;
        for (int64_t i = 0; i < N; ++i) {
            spread.clear();
            for (int64_t g = 0; g < G; ++g) {
                v[size_t(g)] = valueAt(data, l, g, i, 0);
                if (std::isfinite(v[size_t(g)]))
                    spread.push_back(v[size_t(g)]);
            }
            offsetResiduals(v.data(), G, r.data());
            for (int64_t g = 0; g < G; ++g)
                through[size_t(g * N + i)] = r[size_t(g)];
            const double m = rankOf(spread, 0.5);
            for (double& s : spread)
                s = std::fabs(s - m);
            const double a = rankOf(spread, 0.5);
            amplitude[size_t(i)] = std::isfinite(a) ? a : 0.0;
        }
    } else if (cycle > 0.0) {
        amplitude = inPlane;
    } else {
        std::vector<double> part;
        for (int64_t g = 0; g < G; ++g) {
            double m[2] = { 0.0, 0.0 };
            for (int c = 0; c < l.parts && c < 2; ++c) {
                part.clear();
                for (int64_t i = 0; i < N; ++i) {
                    const double v = valueAt(data, l, g, i, c);
                    if (std::isfinite(v))
                        part.push_back(v);
                }
                const double q = rankOf(part, 0.5);
                m[c] = std::isfinite(q) ? q : 0.0;
            }
            for (int64_t i = 0; i < N; ++i) {
                double s = 0.0;
                for (int c = 0; c < l.parts; ++c) {
                    const double d = valueAt(data, l, g, i, c) - m[std::min(c, 1)];
                    s += d * d;
                }
                amplitude[size_t(g * N + i)] = std::isfinite(s) ? std::sqrt(s) : 0.0;
            }
        }
    }
    // Wrapped phase hides how far a finite value lies: a backstop over the whole array
    // leaves out what lies more than kFarReach times the spread of the bulk from its median
    // (1e6 among phases of a few cycles; codes of 0 ... 4095 spread as far as they lie).
    if (cycle > 0.0) {
        std::vector<double> values;
        values.reserve(samples * size_t(l.parts));
        forEachFinite(data, l, [&](float v) { values.push_back(double(v)); });
        const double m = rankOf(values, 0.5);
        std::vector<double> spread;
        spread.reserve(values.size());
        for (const double v : values)
            if (v != m)
                spread.push_back(std::fabs(v - m));
        const double d = rankOf(spread, 0.99);
        if (std::isfinite(m) && d > 0.0)
            for (int64_t g = 0; g < G; ++g)
                for (int64_t i = 0; i < N; ++i)
                    for (int c = 0; c < l.parts; ++c)
                        if (std::fabs(valueAt(data, l, g, i, c) - m) > kFarReach * d)
                            bad[size_t(g * N + i)] = 1;
    }
    // A floor far below the data's own amplitudes, so that a sample in a region of exact
    // zeros is judged against the wave rather than against nothing.
    std::vector<double> all(amplitude);
    const double floor = 1e-3 * std::max(rankOf(all, 0.99), 0.0);
    std::vector<double> window;
    window.reserve(25);
    const int64_t amplitudeGroups = offsets ? 1 : G;
    std::vector<std::pair<size_t, double>> flagged;
    for (int64_t ag = 0; ag < amplitudeGroups; ++ag)
        for (int64_t i = 0; i < N; ++i) {
            const double* a = amplitude.data() + ag * N;
            window.assign(1, a[i]);
            planes.around(i, 2, [&](int64_t j) { window.push_back(a[j]); });
            const double local = std::max(rankOf(window, 0.75), floor);
            const double reach = cycle > 0.0
                ? std::max(kWrappedReach * local, 0.25 * cycle)
                : kBadSampleReach * local;
            for (int64_t g = offsets ? 0 : ag; g < (offsets ? G : ag + 1); ++g) {
                const size_t k = size_t(g * N + i);
                if (bad[k])
                    continue;
                if (inPlane[k] > reach && (!offsets || through[k] > reach)) {
                    bad[k] = 1;
                    flagged.emplace_back(k, reach);
                }
            }
        }
    // A sample beside a bad one may have been misjudged through it: each finite sample found
    // bad is judged again with the bad samples about it left out.
    std::vector<unsigned char> keep;
    for (const auto& [k, reach] : flagged) {
        const int64_t g = int64_t(k) / N, i = int64_t(k) % N;
        double worst = 0.0;
        for (int c = 0; c < l.parts; ++c) {
            const double predicted = predictInPlane(
                data, l, planes, g, i, c, cycle, near, bad.data() + g * N);
            if (std::isfinite(predicted))
                worst = std::max(worst,
                    std::fabs(cycled(valueAt(data, l, g, i, c) - predicted, cycle)));
        }
        if (worst <= reach)
            keep.push_back(1);
        else
            keep.push_back(0);
    }
    for (size_t n = 0; n < flagged.size(); ++n)
        if (keep[n])
            bad[flagged[n].first] = 0;
    return bad;
}

LeftOut leave_out_samples(float* data, const SampleLayout& l,
    const std::vector<unsigned char>& bad, unsigned char* mask, double cycle)
{
    LeftOut out;
    if (!layoutValid(data, l) || bad.size() != size_t(l.groups * l.pixels))
        return out;
    if (std::find(bad.begin(), bad.end(), 1) == bad.end())
        return out;
    const int64_t N = l.pixels;
    const Planes planes(l);
    const bool grid = onGrid(l);
    for (int64_t g = 0; g < l.groups; ++g) {
        const unsigned char* left = bad.data() + g * N;
        for (int64_t i = 0; i < N; ++i)
            if (left[i]) {
                if (finiteSample(data, l, g, i))
                    ++out.far;
                else
                    ++out.not_finite;
                if (mask)
                    mask[i] = 0;
            }
        for (int c = 0; c < l.parts; ++c) {
            double sum = 0.0;
            int64_t good = 0;
            for (int64_t i = 0; i < N; ++i)
                if (!left[i]) {
                    sum += valueAt(data, l, g, i, c);
                    ++good;
                }
            const float mean = good > 0 ? static_cast<float>(sum / double(good)) : 0.0f;
            // The fills are worked out first, from good values only, then written: each the
            // mean of the good neighbours along x and y, taken about the first of them.
            // Without a grid the neighbours are unknown: the mean stands in.
            std::vector<std::pair<int64_t, float>> fills;
            for (int64_t i = 0; i < N; ++i) {
                if (!left[i])
                    continue;
                if (!grid) {
                    fills.emplace_back(i, mean);
                    continue;
                }
                const int64_t x = planes.x(i), y = planes.y(i);
                double first = 0.0, sumNear = 0.0;
                int count = 0;
                const auto add = [&](bool inside, int64_t j) {
                    if (!inside || left[j])
                        return;
                    const double u = valueAt(data, l, g, j, c);
                    if (count == 0)
                        first = u;
                    sumNear += first + cycled(u - first, cycle);
                    ++count;
                };
                add(x > 0, i - 1);
                add(x + 1 < planes.nx, i + 1);
                add(y > 0, i - planes.nx);
                add(y + 1 < planes.ny, i + planes.nx);
                fills.emplace_back(i, count > 0 ? static_cast<float>(sumNear / count) : mean);
            }
            for (const auto& [i, v] : fills)
                valueRef(data, l, g, i, c) = v;
        }
    }
    return out;
}

LeftOut leave_out_bad_samples(float* data, const SampleLayout& layout, unsigned char* mask)
{
    return leave_out_samples(data, layout, find_bad_samples(data, layout), mask);
}

bool WaveDecision::fits(const SampleLayout& l) const
{
    return l.pixels == layout.pixels && l.groups == layout.groups && l.parts == layout.parts
        && bad.size() == size_t(l.pixels * l.groups);
}

WaveDecision decide_wave_samples(const float* data, const SampleLayout& layout, double cycle,
    const char* name, const float* phase_range, const char* range_text)
{
    WaveDecision d;
    d.name = name && *name ? name : "";
    d.layout = layout;
    if (!layoutValid(data, layout))
        return d;
    if (phase_range && lies_outside_phase_range(data, layout, phase_range))
        d.hint = phase_range_hint(name, phase_range, range_text);
    d.bad = find_bad_samples(data, layout, cycle);
    d.pixels.assign(size_t(layout.pixels), 0);
    for (int64_t g = 0; g < layout.groups; ++g)
        for (int64_t i = 0; i < layout.pixels; ++i)
            if (d.bad[size_t(g * layout.pixels + i)]) {
                d.pixels[size_t(i)] = 1;
                if (finiteSample(data, layout, g, i))
                    ++d.left.far;
                else
                    ++d.left.not_finite;
            }
    return d;
}

std::string left_out_text(int64_t count)
{
    return std::to_string(count) + (count == 1 ? " sample left out" : " samples left out");
}

std::string left_out_text(const LeftOut& left, const char* name)
{
    const char* why = left.far == 0 ? "not finite"
        : left.not_finite == 0      ? "far from its neighbours"
                                    : "not finite or far from its neighbours";
    return left_out_text(left.total()) + " of " + (name && *name ? name : "the wave") + ": " + why;
}

bool lies_outside_phase_range(const float* data, const SampleLayout& l, const float phase_range[2])
{
    if (!phase_range || !layoutValid(data, l))
        return false;
    const double lo = phase_range[0], hi = phase_range[1];
    const double w = hi - lo;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(w > 0.0))
        return false;
    const double from = lo - 4.0 * w, to = hi + 4.0 * w;
    int64_t finite = 0, outside = 0;
    forEachFinite(data, l, [&](float v) {
        ++finite;
        outside += int64_t(double(v) < from || double(v) > to);
    });
    return 2 * outside > finite;
}

std::string phase_range_hint(const char* name, const float phase_range[2], const char* range_text)
{
    std::string range;
    if (range_text && *range_text) {
        range = range_text;
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "%g ... %g", double(phase_range ? phase_range[0] : 0.0f),
            double(phase_range ? phase_range[1] : 0.0f));
        range = text;
    }
    return std::string("the phase of ") + (name && *name ? name : "the wave") + " lies outside "
        + range + ": check the phase range";
}

void start_wave_notes(const inversion_params* p)
{
    if (!p || p->step != 0 || p->component != 0)
        return;
    g_runLeftOut = 0;
    g_runNotes.clear();
    g_runPixels.clear();
    g_runDecisions.clear();
}

const WaveDecision& KeptWaveDecision::decide(const float* data, const SampleLayout& layout,
    double cycle, const char* name, const float* phase_range, const char* range_text)
{
    MadeOn on;
    if (layoutValid(data, layout))
        for (int64_t g = 0; g < layout.groups; ++g)
            for (int c = 0; c < layout.parts; ++c) {
                lineSums(data + g * layout.group_stride + c * layout.part_stride, layout.pixels,
                    layout.pixel_stride, on.count, on.sum, on.weighted);
                on.count += uint64_t(layout.pixels);
            }
    on.layout = layout;
    on.cycle = cycle;
    on.ranged = phase_range != nullptr;
    if (phase_range) {
        on.range[0] = phase_range[0];
        on.range[1] = phase_range[1];
    }
    on.name = name ? name : "";
    on.range_text = range_text ? range_text : "";
    if (made_ && on == on_)
        return decision_;
    made_ = false;
    decision_ = decide_wave_samples(data, layout, cycle, name, phase_range, range_text);
    on_ = std::move(on);
    made_ = true;
    return decision_;
}

const WaveDecision& run_wave_decision(const char* name, const float* data,
    const SampleLayout& layout, const float* phase_range, const char* range_text)
{
    return g_runDecisions[name ? name : ""].decide(
        data, layout, 0.0, name, phase_range, range_text);
}

void note_left_out_pixels(const inversion_params* p, const unsigned char* kept, int64_t pixels)
{
    if (!p || p->step != 0 || !kept || pixels <= 0)
        return;
    if (g_runPixels.size() != size_t(pixels))
        g_runPixels.assign(size_t(pixels), 0);
    for (int64_t i = 0; i < pixels; ++i)
        if (!kept[i])
            g_runPixels[size_t(i)] = 1;
}

const std::vector<unsigned char>& run_left_out_pixels()
{
    return g_runPixels;
}

void note_samples_left_out(const inversion_params* p, int64_t count)
{
    if (p && p->step == 0)
        g_runLeftOut += count;
}

void note_wave_line(const inversion_params* p, const std::string& line)
{
    if (p && p->step == 0)
        g_runNotes.push_back(line);
}

int64_t run_samples_left_out()
{
    return g_runLeftOut;
}

std::string run_wave_notes()
{
    std::string all;
    for (const std::string& line : g_runNotes) {
        if (!all.empty())
            all += "; ";
        all += line;
    }
    return all;
}

} // namespace qv
