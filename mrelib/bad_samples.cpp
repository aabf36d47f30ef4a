#include "mrelib/bad_samples.h"

#include <algorithm>
#include <cmath>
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

SampleBound data_sample_bound(const float* data, const SampleLayout& l)
{
    SampleBound b;
    if (!layoutValid(data, l))
        return b;
    std::vector<float> finite;
    finite.reserve(size_t(l.pixels * l.groups * l.parts));
    for (int64_t g = 0; g < l.groups; ++g)
        for (int64_t i = 0; i < l.pixels; ++i)
            for (int c = 0; c < l.parts; ++c) {
                const float v = data[g * l.group_stride + i * l.pixel_stride + c * l.part_stride];
                if (std::isfinite(v))
                    finite.push_back(v);
            }
    if (finite.empty())
        return b;
    const size_t last = finite.size() - 1;
    const size_t low = size_t(std::floor(0.005 * double(last)));
    const size_t high = size_t(std::ceil(0.995 * double(last)));
    std::nth_element(finite.begin(), finite.begin() + std::ptrdiff_t(low), finite.end());
    const double qlo = finite[low];
    std::nth_element(finite.begin(), finite.begin() + std::ptrdiff_t(high), finite.end());
    const double qhi = finite[high];
    const double w = qhi - qlo;
    if (!(w > 0.0))
        return b;
    b.lo = qlo - w;
    b.hi = qhi + w;
    return b;
}

int64_t leave_out_bad_samples(
    float* data, const SampleLayout& l, const SampleBound& bound, unsigned char* mask)
{
    if (!layoutValid(data, l))
        return 0;
    // Clean data, the usual case, are only read.
    int64_t bad = 0;
    for (int64_t g = 0; g < l.groups; ++g)
        for (int64_t i = 0; i < l.pixels; ++i)
            if (!goodSample(data, l, bound, g, i))
                ++bad;
    if (bad == 0)
        return 0;
    std::vector<unsigned char> left(size_t(l.pixels));
    std::vector<double> sum(size_t(l.parts));
    for (int64_t g = 0; g < l.groups; ++g) {
        std::fill(left.begin(), left.end(), 0);
        std::fill(sum.begin(), sum.end(), 0.0);
        int64_t good = 0;
        for (int64_t i = 0; i < l.pixels; ++i) {
            if (!goodSample(data, l, bound, g, i)) {
                left[size_t(i)] = 1;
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
