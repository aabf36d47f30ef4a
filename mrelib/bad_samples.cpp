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
// The values of a layout in two sums of their bits, one weighted by position: any change
// of the data a user makes changes them.
struct Fingerprint {
    uint64_t count = 0, sum = 0, weighted = 0;
    bool operator==(const Fingerprint&) const = default;
};

// The bounds of the run's wave arrays by name, with the fingerprint of the data each was
// taken from.
struct KeptBound {
    Fingerprint fingerprint;
    SampleBound bound;
};
std::map<std::string, KeptBound> g_runBounds;

inline double valueAt(const float* data, const SampleLayout& l, int64_t g, int64_t i, int c)
{
    return double(data[g * l.group_stride + i * l.pixel_stride + c * l.part_stride]);
}

inline bool goodValue(double v, const SampleBound& b)
{
    return std::isfinite(v) && v >= b.lo && v <= b.hi;
}

bool goodSample(
    const float* data, const SampleLayout& l, const SampleBound& b, int64_t g, int64_t i)
{
    for (int c = 0; c < l.parts; ++c)
        if (!goodValue(valueAt(data, l, g, i, c), b))
            return false;
    return true;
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

// What takes the place of left-out sample i of one part of one group: on a grid the mean of
// its good neighbours along x and y in its plane, so that a smooth wave is disturbed as
// little as possible, else (or when none is good) `mean`, the mean of the group's good
// values.
float fillValue(const float* part, const SampleLayout& l, const std::vector<unsigned char>& left,
    int64_t i, float mean)
{
    if (!onGrid(l))
        return mean;
    const int64_t x = i % l.row, y = i / l.row % l.rows;
    double sum = 0.0;
    int count = 0;
    const auto add = [&](bool inside, int64_t j) {
        if (inside && !left[size_t(j)]) {
            sum += double(part[j * l.pixel_stride]);
            ++count;
        }
    };
    add(x > 0, i - 1);
    add(x + 1 < l.row, i + 1);
    add(y > 0, i - l.row);
    add(y + 1 < l.rows, i + l.row);
    return count > 0 ? static_cast<float>(sum / count) : mean;
}

bool layoutValid(const float* data, const SampleLayout& l)
{
    return data && l.pixels > 0 && l.groups > 0 && l.parts > 0;
}

// Whether the n values v[0], v[stride], ... are finite and within [lo, hi]; x - x is 0
// for a finite x only.
QV_MRE_CLONES bool lineGood(const float* v, int64_t n, int64_t stride, float lo, float hi)
{
    int good = 1;
    if (stride == 1) {
        for (int64_t i = 0; i < n; ++i) {
            const float x = v[i];
            good &= int(x >= lo) & int(x <= hi) & int(x - x == 0.0f);
        }
    } else {
        for (int64_t i = 0; i < n; ++i) {
            const float x = v[i * stride];
            good &= int(x >= lo) & int(x <= hi) & int(x - x == 0.0f);
        }
    }
    return good != 0;
}

// Every value of the layout good: the bound as the floats within it, then the lines of
// each group and part.
bool allGood(const float* data, const SampleLayout& l, const SampleBound& b)
{
    const float inf = std::numeric_limits<float>::infinity();
    float lo = static_cast<float>(b.lo), hi = static_cast<float>(b.hi);
    if (double(lo) < b.lo)
        lo = std::nextafter(lo, inf);
    if (double(hi) > b.hi)
        hi = std::nextafter(hi, -inf);
    for (int64_t g = 0; g < l.groups; ++g)
        for (int c = 0; c < l.parts; ++c)
            if (!lineGood(data + g * l.group_stride + c * l.part_stride, l.pixels, l.pixel_stride,
                    lo, hi))
                return false;
    return true;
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

Fingerprint fingerprintOf(const float* data, const SampleLayout& l)
{
    Fingerprint f;
    for (int64_t g = 0; g < l.groups; ++g)
        for (int c = 0; c < l.parts; ++c) {
            lineSums(data + g * l.group_stride + c * l.part_stride, l.pixels, l.pixel_stride,
                f.count, f.sum, f.weighted);
            f.count += uint64_t(l.pixels);
        }
    return f;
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

// A key of a float whose unsigned order is the order of the values (negative values
// reversed below the positive ones), so that a histogram of its top bits has bins of a
// fixed fraction of an octave whatever the scale of the data.
inline uint32_t orderedKey(float v)
{
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

constexpr int kKeyShift = 16;
constexpr size_t kKeyBins = size_t(1) << (32 - kKeyShift);

// The value of rank floor(q (n - 1)) among the n values that each(fn) hands to fn, exactly
// as sorting gives it: a histogram of their keys finds the bin of the rank, and a selection
// among the values of that bin alone gives the value. NaN when there are none.
template <class Each> float quantileOf(double q, Each&& each)
{
    std::vector<int64_t> count(kKeyBins, 0);
    int64_t n = 0;
    each([&](float v) {
        ++count[orderedKey(v) >> kKeyShift];
        ++n;
    });
    if (n == 0)
        return std::numeric_limits<float>::quiet_NaN();
    const int64_t rank = std::clamp<int64_t>(int64_t(std::floor(q * double(n - 1))), 0, n - 1);
    int64_t below = 0;
    size_t bin = 0;
    while (below + count[bin] <= rank)
        below += count[bin++];
    std::vector<float> in;
    in.reserve(size_t(count[bin]));
    each([&](float v) {
        if ((orderedKey(v) >> kKeyShift) == bin)
            in.push_back(v);
    });
    const auto at = in.begin() + std::ptrdiff_t(rank - below);
    std::nth_element(in.begin(), at, in.end());
    return *at;
}

} // namespace

// Why this bound. A good wave's values form the bulk of its data: whatever their scale
// (radians, codes of 0 ... 4095, a harmonic of any amplitude) or offset (a static phase,
// a ramp of many radians, offset-coded data), the median m sits in that bulk and D, the
// distance from m within which 99 % of the values that differ from m lie, measures its
// spread. Both are scale- and offset-invariant, and fewer than 1 % of bad samples move
// neither. Values equal to m are left out of D so that a constant background (zeros outside
// the object) does not shrink it to nothing. A plain wave's extremes lie within about 1 D
// of m, a ramp's or an unwrapped wave's within a few D. Only a source whose peak covers
// less than 1 % of the pixels reaches further: a Gaussian packet over a background wave of
// 2 % of its peak about 50 D, a 1/r source sampled half a pixel from its centre about 17 D
// in a 128 x 96 image and 150 D in a million-pixel one. kBadSampleReach = 1000 leaves room
// of six times and more above these, while a 1e6 among wave values of order 1 to 25 (D of
// order 1 to 25), and anything of the order of 1e30, lies far beyond it.
SampleBound data_sample_bound(const float* data, const SampleLayout& l)
{
    SampleBound b;
    if (!layoutValid(data, l))
        return b;
    const float m = quantileOf(0.5, [&](auto&& fn) { forEachFinite(data, l, fn); });
    if (!std::isfinite(m))
        return b;
    const float d = quantileOf(0.99, [&](auto&& fn) {
        forEachFinite(data, l, [&](float v) {
            const float dev = std::fabs(v - m);
            if (dev > 0.0f)
                fn(dev);
        });
    });
    if (!(d > 0.0f) || !std::isfinite(d))
        return b;
    b.lo = double(m) - kBadSampleReach * double(d);
    b.hi = double(m) + kBadSampleReach * double(d);
    return b;
}

LeftOut leave_out_samples_outside(
    float* data, const SampleLayout& l, const SampleBound& bound, unsigned char* mask)
{
    LeftOut bad;
    if (!layoutValid(data, l))
        return bad;
    // Clean data, the usual case, are only read, line by line.
    if (allGood(data, l, bound))
        return bad;
    // Only the samples found bad are written, and their mask bytes cleared.
    std::vector<unsigned char> left(size_t(l.pixels));
    std::vector<double> sum(size_t(l.parts));
    for (int64_t g = 0; g < l.groups; ++g) {
        std::fill(left.begin(), left.end(), 0);
        std::fill(sum.begin(), sum.end(), 0.0);
        int64_t good = 0;
        for (int64_t i = 0; i < l.pixels; ++i) {
            if (!goodSample(data, l, bound, g, i)) {
                left[size_t(i)] = 1;
                if (finiteSample(data, l, g, i))
                    ++bad.far;
                else
                    ++bad.not_finite;
                continue;
            }
            ++good;
            for (int c = 0; c < l.parts; ++c)
                sum[size_t(c)] += valueAt(data, l, g, i, c);
        }
        for (int c = 0; c < l.parts; ++c) {
            const float mean = good > 0 ? static_cast<float>(sum[size_t(c)] / double(good)) : 0.0f;
            float* part = data + g * l.group_stride + c * l.part_stride;
            // The fills are worked out first, from good values only, then written.
            std::vector<std::pair<int64_t, float>> fills;
            for (int64_t i = 0; i < l.pixels; ++i)
                if (left[size_t(i)])
                    fills.emplace_back(i, fillValue(part, l, left, i, mean));
            for (const auto& [i, v] : fills)
                part[i * l.pixel_stride] = v;
        }
        if (mask)
            for (int64_t i = 0; i < l.pixels; ++i)
                if (left[size_t(i)])
                    mask[i] = 0;
    }
    return bad;
}

LeftOut leave_out_bad_samples(float* data, const SampleLayout& layout, unsigned char* mask)
{
    return leave_out_samples_outside(data, layout, data_sample_bound(data, layout), mask);
}

std::string left_out_text(int64_t count)
{
    return std::to_string(count) + (count == 1 ? " sample left out" : " samples left out");
}

std::string left_out_text(const LeftOut& left, const char* name)
{
    const char* why = left.far == 0 ? "not finite"
        : left.not_finite == 0      ? "far from the rest of its values"
                                    : "not finite or far from the rest of its values";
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
    g_runBounds.clear();
}

SampleBound run_sample_bound(const char* name, const float* data, const SampleLayout& layout)
{
    if (!layoutValid(data, layout))
        return SampleBound {};
    const Fingerprint f = fingerprintOf(data, layout);
    const std::string key = name ? name : "";
    if (const auto found = g_runBounds.find(key);
        found != g_runBounds.end() && found->second.fingerprint == f)
        return found->second.bound;
    const SampleBound b = data_sample_bound(data, layout);
    g_runBounds[key] = KeptBound { f, b };
    return b;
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
