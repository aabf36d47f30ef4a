#include "mrelib/bad_samples.h"

#include "mrelib/clones.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qv {

namespace {

int64_t g_runLeftOut = 0;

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

SampleBound phase_sample_bound(const float phase_range[2], bool harmonic)
{
    SampleBound b;
    if (!phase_range)
        return b;
    const double lo = phase_range[0], hi = phase_range[1];
    const double w = hi - lo;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(w > 0.0))
        return b;
    if (harmonic) {
        b.lo = -3.0 * w;
        b.hi = 3.0 * w;
    } else {
        b.lo = lo - w;
        b.hi = hi + w;
    }
    return b;
}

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

SampleBound data_sample_bound(const float* data, const SampleLayout& l)
{
    SampleBound b;
    if (!layoutValid(data, l))
        return b;
    int64_t finite = 0;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    forEachFinite(data, l, [&](float v) {
        ++finite;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    });
    if (finite == 0 || !(hi > lo))
        return b;
    // The values of ranks low and high (0-based): a histogram over [lo, hi] finds the bin
    // of each rank, and a selection among the values of that bin alone gives the value.
    const int64_t last = finite - 1;
    const int64_t ranks[2]
        = { int64_t(std::floor(0.005 * double(last))), int64_t(std::ceil(0.995 * double(last))) };
    constexpr int kBins = 4096;
    const double scale = kBins / (double(hi) - double(lo));
    const auto binOf
        = [&](float v) { return std::min(kBins - 1, int((double(v) - double(lo)) * scale)); };
    std::vector<int64_t> count(kBins, 0);
    forEachFinite(data, l, [&](float v) { ++count[size_t(binOf(v))]; });
    int bin[2] = { 0, 0 };
    int64_t before[2] = { 0, 0 }; // values in the bins below the rank's bin
    for (int r = 0; r < 2; ++r) {
        int64_t below = 0;
        int k = 0;
        while (below + count[size_t(k)] <= ranks[r])
            below += count[size_t(k++)];
        bin[r] = k;
        before[r] = below;
    }
    std::vector<float> in[2];
    for (int r = 0; r < 2; ++r)
        in[r].reserve(size_t(count[size_t(bin[r])]));
    forEachFinite(data, l, [&](float v) {
        const int k = binOf(v);
        if (k == bin[0])
            in[0].push_back(v);
        if (k == bin[1])
            in[1].push_back(v);
    });
    double q[2];
    for (int r = 0; r < 2; ++r) {
        const auto at = in[r].begin() + std::ptrdiff_t(ranks[r] - before[r]);
        std::nth_element(in[r].begin(), at, in[r].end());
        q[r] = *at;
    }
    const double w = q[1] - q[0];
    if (!(w > 0.0))
        return b;
    b.lo = q[0] - w;
    b.hi = q[1] + w;
    return b;
}

int64_t leave_out_bad_samples(
    float* data, const SampleLayout& l, const SampleBound& bound, unsigned char* mask)
{
    if (!layoutValid(data, l))
        return 0;
    // Clean data, the usual case, are only read, line by line.
    if (allGood(data, l, bound))
        return 0;
    // Only the samples found bad are written, and their mask bytes cleared.
    int64_t bad = 0;
    std::vector<unsigned char> left(size_t(l.pixels));
    std::vector<double> sum(size_t(l.parts));
    for (int64_t g = 0; g < l.groups; ++g) {
        std::fill(left.begin(), left.end(), 0);
        std::fill(sum.begin(), sum.end(), 0.0);
        int64_t good = 0;
        for (int64_t i = 0; i < l.pixels; ++i) {
            if (!goodSample(data, l, bound, g, i)) {
                left[size_t(i)] = 1;
                ++bad;
                continue;
            }
            ++good;
            for (int c = 0; c < l.parts; ++c)
                sum[size_t(c)] += valueAt(data, l, g, i, c);
        }
        for (int c = 0; c < l.parts; ++c) {
            const float mean = good > 0 ? static_cast<float>(sum[size_t(c)] / double(good)) : 0.0f;
            for (int64_t i = 0; i < l.pixels; ++i)
                if (left[size_t(i)])
                    data[g * l.group_stride + i * l.pixel_stride + c * l.part_stride] = mean;
        }
        if (mask)
            for (int64_t i = 0; i < l.pixels; ++i)
                if (left[size_t(i)])
                    mask[i] = 0;
    }
    return bad;
}

std::string left_out_text(int64_t count)
{
    return std::to_string(count) + (count == 1 ? " sample left out" : " samples left out");
}

void note_samples_left_out(const inversion_params* p, int64_t count)
{
    if (!p || p->step != 0)
        return;
    if (p->component == 0)
        g_runLeftOut = 0;
    g_runLeftOut += count;
}

int64_t run_samples_left_out()
{
    return g_runLeftOut;
}

} // namespace qv
