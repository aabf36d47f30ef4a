#include "mrelib/bad_samples.h"

#include "mrelib/host.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace qv {

namespace {

int64_t g_runLeftOut = 0;
std::vector<std::string> g_runNotes;
std::vector<unsigned char> g_runPixels;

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
    // How many pixels apart i and j of one plane lie along x or y, whichever is more.
    int64_t apart(int64_t i, int64_t j) const
    {
        return std::max(std::abs(x(j) - x(i)), std::abs(y(j) - y(i)));
    }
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
    // Calls fn(j) for every stride-th pixel j along x and y of the side x side square about
    // i, moved inside the plane at its edges (so that an edge is judged from inside).
    template <class Fn> void square(int64_t i, int64_t side, int64_t stride, Fn&& fn) const
    {
        const int64_t x0 = std::max<int64_t>(0, std::min(x(i) - side / 2, nx - side));
        const int64_t y0 = std::max<int64_t>(0, std::min(y(i) - side / 2, ny - side));
        const int64_t corner = i - x(i) - y(i) * nx;
        for (int64_t yy = y0; yy < std::min(y0 + side, ny); yy += stride)
            for (int64_t xx = x0; xx < std::min(x0 + side, nx); xx += stride)
                fn(corner + yy * nx + xx);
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

// For every finite value of one pixel's departures v[0 .. G-1] (non-finite ones skipped), how
// far it lies from what the others predict: a constant and the harmonic of one period over
// the G offsets, fitted to the other finite values by least squares. The leave-one-out
// residual of offset g is e_g / (1 - h_gg) of the fit to all finite values (e the residual,
// h the hat matrix); with fewer than `least` finite values (or a singular fit) every
// residual is infinite. harmonic receives the amplitude of the fitted harmonic.
// The fit of a constant and the harmonic of one period over the G offsets to the finite
// values of v by least squares: its coefficients and the inverse of its normal matrix; false
// with fewer than `least` finite values or a singular fit.
struct OffsetFit {
    double beta[3] = {};
    double inv[3][3] = {};
    int64_t n = 0; // the finite values
    static void basis(int64_t g, int64_t G, double* r)
    {
        const double t = 2.0 * M_PI * double(g) / double(G);
        r[0] = 1.0;
        r[1] = std::cos(t);
        r[2] = std::sin(t);
    }
    double at(int64_t g, int64_t G) const
    {
        double r[3];
        basis(g, G, r);
        return beta[0] * r[0] + beta[1] * r[1] + beta[2] * r[2];
    }
    bool fit(const double* v, int64_t G, int64_t least)
    {
        double a[3][3] = {}, rhs[3] = {};
        n = 0;
        for (int64_t g = 0; g < G; ++g) {
            if (!std::isfinite(v[g]))
                continue;
            double r[3];
            basis(g, G, r);
            ++n;
            for (int p = 0; p < 3; ++p) {
                rhs[p] += r[p] * v[g];
                for (int q = 0; q < 3; ++q)
                    a[p][q] += r[p] * r[q];
            }
        }
        if (n < least)
            return false;
        // The inverse of the 3 x 3 normal matrix by cofactors.
        const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
        const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
        const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
        const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
        if (!(std::fabs(det) > 1e-9 * double(n * n * n)))
            return false;
        inv[0][0] = c00 / det;
        inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
        inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
        inv[1][0] = c01 / det;
        inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
        inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
        inv[2][0] = c02 / det;
        inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
        inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
        for (int p = 0; p < 3; ++p) {
            beta[p] = 0.0;
            for (int q = 0; q < 3; ++q)
                beta[p] += inv[p][q] * rhs[q];
        }
        return true;
    }
};

void offsetResiduals(const double* v, int64_t G, double* out, int64_t least, double* harmonic)
{
    const double inf = std::numeric_limits<double>::infinity();
    *harmonic = 0.0;
    for (int64_t g = 0; g < G; ++g)
        out[g] = inf;
    OffsetFit f;
    if (!f.fit(v, G, least))
        return;
    const double(&beta)[3] = f.beta;
    const double(&inv)[3][3] = f.inv;
    *harmonic = std::hypot(beta[1], beta[2]);
    for (int64_t g = 0; g < G; ++g) {
        if (!std::isfinite(v[g]))
            continue;
        double r[3];
        OffsetFit::basis(g, G, r);
        double fit = 0.0, h = 0.0;
        for (int p = 0; p < 3; ++p) {
            fit += beta[p] * r[p];
            for (int q = 0; q < 3; ++q)
                h += r[p] * inv[p][q] * r[q];
        }
        out[g] = 1.0 - h > 1e-9 ? std::fabs(v[g] - fit) / (1.0 - h) : inf;
    }
}

// The rule (find_bad_samples below). Each sample has a state; only good samples ever predict
// or measure another.
enum : unsigned char {
    kGood = 0,
    kSuspect = 1, // not explained by its good neighbours (yet)
    kVoid = 2, // every value exactly 0: a background of zeros, never judged, never used
    kCertain = 3, // not finite, or beyond any phase of wrapped data: bad, whatever else holds
};

// How far the neighbourhood reaches: past a patch of 5 x 5 samples from anywhere inside it.
constexpr int kReachPixels = 3;
// How far a prediction looks for good samples: across a patch of 5 x 5 from its corner.
constexpr int kSearchPixels = 5;
constexpr int kScreenPixels = 5;
// A window of fewer local amplitudes than this is too few to measure by (a thin object, or a
// neighbourhood most of which is suspect).
constexpr int64_t kWindowLeast = 6;
constexpr int kTypicalPixels = 13;
// Real values of one or two offsets: the rank of the amplitudes of the kTypicalPixels square
// that a tenth of its samples measuring the wave hold down, however many of the rest a bad
// line or patch raises (on a corner or a sliver of the object a few rows tall, its samples
// and the second differences across them are most of every neighbourhood about it).
constexpr double kLowRank = 0.1;
// An object with at most this many samples among the 48 about a sample is thin there.
constexpr int kThinSamples = 20;
constexpr int kThinPixels = 15;
// Where fewer than 5 good samples of a thin object are left in the kThinPixels square (a
// band's end that a patch covers, or its stretch between two patches), this wider one.
constexpr int kThinWiderPixels = 23;
constexpr double kTypicalShare = 1.5;
// A good sample lies within kGoodReach times the local amplitude of what its good neighbours
// predict; a bad one (20 times it or more off) beyond.
constexpr double kGoodReach = 8.0;
// Wrapped phase: within max(kWrappedFloor cycles, kWrappedSteps times the local steps).
constexpr double kWrappedFloor = 0.13;
constexpr double kWrappedSteps = 1.5;
// Wrapped phase on a thin object: the local steps the peel measures by are no more than
// kThinStepShare times the median steps along the object.
constexpr double kThinStepShare = 2.0;
// Through the offsets: a departure explained by the pixel's own harmonic and constant lies
// within kGoodReach local amplitudes or kHarmonicShare of that harmonic's amplitude of it.
constexpr double kHarmonicShare = 0.5;
// A departure that is a harmonic of the pixel's own within kCleanShare of its amplitude, on
// 5 offsets or more (on 4, any errors are a constant and a harmonic but for one number), is
// a sharp source or an object's edge over noise, however far it stands out.
constexpr double kCleanShare = 0.03;
// Wrapped, a clean harmonic of the pixel's own on this many finite offsets or more: errors
// of a fraction of the cycle in every offset, unwrapped through them, are values anywhere
// in the cycle, and on 5 offsets the two numbers that test the fit meet a clean harmonic
// once in a few thousand such pixels.
constexpr int64_t kCleanWrapped = 8;
constexpr double kFarReach = 1000.0;
// Wrapped phase: a group of joined samples within a patch's extent (5 x 5) is cut off from
// the wave where the wave is gentle, its steps within kGentleSteps of a cycle.
constexpr int64_t kCutOffPixels = 5;
constexpr double kGentleSteps = 0.1;

// The four directions of the plane; a direction's two sides are +d and -d.
constexpr int kDir[4][2] = { { 1, 0 }, { 0, 1 }, { 1, 1 }, { 1, -1 } };

// What the good samples about one sample predict, one value per part (at most 2 parts).
struct Estimate {
    double v[2];
};

// The estimates of one sample. kinds 0..3: along direction k, the line between the nearest
// good samples on its two sides (within kSearchPixels), else from the one side that has them;
// kinds 4..11: from one side alone (side 2k + s), the line through its two nearest samples
// when they are the first two, else the nearest one; kinds 12..19: each good neighbour.
constexpr int kKinds = 20;
struct Estimates {
    Estimate e[kKinds];
    bool have[kKinds];
    bool line[kKinds]; // through two good samples (else a neighbour's own value)
    int64_t from[kKinds][2]; // the samples it is made of (-1: none)
    // Between good samples on both sides, or from one side the line through the two next to
    // the sample: not a line carried over two pixels or more, which a short wave's bend moves
    // by as much as a wrapped sample's error.
    bool tight[kKinds];
    // Kinds 0..3: the line between good samples on the sample's two sides.
    bool across[kKinds];
};

class Rule {
public:
    enum class Scale { Series, Harmonic, Steps };

    Rule(const float* data, const SampleLayout& l, double cycle, std::vector<unsigned char>& state)
        : data_(data)
        , l_(l)
        , planes_(l)
        , N_(l.pixels)
        , G_(l.groups)
        , P_(std::min(l.parts, 2))
        , cycle_(cycle)
        , state_(state)
    {
        if (cycle > 0.0)
            scale_ = Scale::Steps;
        else if (l.parts == 1 && l.groups >= 3)
            scale_ = Scale::Series;
        else if (l.parts == 2)
            scale_ = Scale::Harmonic;
        else
            scale_ = Scale::Steps;
    }

    // The states of not finite and of zero samples; through the offsets also every pixel's
    // amplitude and whether it measures, in the same pass.
    void initialise();
    void run();

private:
    double value(int64_t g, int64_t i, int c) const { return valueAt(data_, l_, g, i, c); }
    bool good(int64_t g, int64_t j) const { return state_[size_t(g * N_ + j)] == kGood; }
    // Good or suspect: a sample the rule judges.
    bool judged(int64_t g, int64_t j) const { return state_[size_t(g * N_ + j)] <= kSuspect; }
    // Which samples predict: the good ones of the sample's group (0), or the pixels good
    // in every group (1), or good or suspect in every group (2), so that every offset of a
    // pixel is predicted by the same neighbours; with also >= 0, only those good in group
    // also too (the same neighbours as there).
    bool predictor(int64_t g, int64_t j, int by, int64_t also) const
    {
        if (also >= 0 && state_[size_t(also * N_ + j)] != kGood)
            return false;
        return by == 0 ? state_[size_t(g * N_ + j)] == kGood : pixelPredicts_[size_t(j)] >= 3 - by;
    }
    double diff(double a, double b) const { return cycled(a - b, cycle_); }

    // The pixel j at (x + dx, y + dy) of i's plane, or -1 outside it.
    int64_t step(int64_t i, int64_t x, int64_t y, int64_t dx, int64_t dy) const
    {
        const int64_t xx = x + dx, yy = y + dy;
        if (xx < 0 || xx >= planes_.nx || yy < 0 || yy >= planes_.ny)
            return -1;
        return i + dy * planes_.nx + dx;
    }

    void estimates(int64_t g, int64_t i, Estimates& out, int by = 0, int64_t also = -1) const;
    double residual(int64_t g, int64_t i, const Estimate& e) const
    {
        double s = 0.0;
        for (int c = 0; c < P_; ++c) {
            const double d = diff(value(g, i, c), e.v[c]);
            s += d * d;
        }
        return std::sqrt(s);
    }
    // The amplitude of every pixel (Series) or sample, from good samples only.
    void measureOwn();
    // (With suspects, through its suspect offsets too.)
    float seriesSpread(int64_t i, bool suspects = false) const;
    // Whether amplitudes are second differences: real values without a time axis.
    bool curved() const { return scale_ == Scale::Steps && cycle_ <= 0.0; }
    // The second largest of the second differences of sample i along the four directions
    // (the largest with one), from good samples only; -1 with none. directions receives how
    // many directions measured it.
    double curvatureOf(int64_t g, int64_t i, int64_t x, int64_t y, int* directions = nullptr) const
    {
        double top = -1.0, second = -1.0;
        int seen = 0;
        for (int k = 0; k < 4; ++k) {
            const int64_t dx = kDir[k][0], dy = kDir[k][1];
            const int64_t a = step(i, x, y, dx, dy), b = step(i, x, y, -dx, -dy);
            const bool ga = a >= 0 && good(g, a), gb = b >= 0 && good(g, b);
            double u = -1.0;
            if (ga && gb) {
                u = value(g, a, 0) - 2.0 * value(g, i, 0) + value(g, b, 0);
            } else {
                // From the sample to the side that has two good samples.
                for (int s = 0; s < 2 && u < 0.0; ++s) {
                    if (!(s ? gb : ga))
                        continue;
                    const int64_t far = step(i, x, y, (s ? -2 : 2) * dx, (s ? -2 : 2) * dy);
                    if (far >= 0 && good(g, far))
                        u = std::fabs(value(g, i, 0) - 2.0 * value(g, s ? b : a, 0) + value(g, far, 0));
                }
                if (u < 0.0)
                    continue;
            }
            u = std::fabs(u);
            ++seen;
            if (u > top) {
                second = top;
                top = u;
            } else if (u > second) {
                second = u;
            }
        }
        if (directions)
            *directions = seen;
        return second >= 0.0 ? second : top;
    }
    // Which pixels (Series) or samples measure the local amplitude.
    void markUsable();
    // The upper quartile of the amplitudes of the usable pixels (samples) within reach of i
    // (every stride-th along x and y).
    double localAmplitude(int64_t g, int64_t i, std::vector<double>& window,
        int reach = kReachPixels, int stride = 1) const;
    // kTypicalShare times the median amplitude of the usable pixels (samples) of the
    // kTypicalPixels x kTypicalPixels square about i, moved inside the plane at its edges
    // (every other pixel): what a patch of 5 x 5, at a corner too, cannot raise. (Wrapped
    // phase is judged against its floor, a share of the cycle, where the wave is gentle.)
    double typicalAmplitude(int64_t g, int64_t i, std::vector<double>& window) const;
    // curved(): kTypicalShare times the kLowRank rank of the amplitudes typicalAmplitude
    // takes the median of.
    double lowAmplitude(int64_t g, int64_t i, std::vector<double>& window) const;
    // The local amplitude over the kScreenPixels square about i, every other pixel, which
    // sees past a patch; for wrapped phase +inf where it holds fewer than kWindowLeast
    // pixels (a thin object: the upper quartile of a few pixels is their median, and a
    // wave's steps along a band change from pixel to pixel), which the 7 x 7 pixels judge.
    double screenAmplitude(int64_t g, int64_t i, std::vector<double>& window) const
    {
        const double a = localAmplitude(g, i, window, kScreenPixels, 2);
        if (cycle_ > 0.0 && int64_t(window.size()) < kWindowLeast)
            return std::numeric_limits<double>::infinity();
        return a;
    }
    // The local amplitude a suspect comes back by: of real values of one or two offsets, where
    // fewer than kWindowLeast good samples about it measure (the peel took most of them off
    // about a patch, and what is left reads the patch's edge), no more than the 13 x 13
    // backstop either. On a thin object, where no good pixel of the 7 x 7 measures at all (a
    // band's end beside a patch, whose pixels the peel took off in some offset), the 13 x 13
    // backstop does, as in the peel (where it has none either, nothing comes back; at a wide
    // object's corner a patch is most of that square too).
    double rescueAmplitude(int64_t g, int64_t i, std::vector<double>& window) const
    {
        const double a = localAmplitude(g, i, window);
        if (curved() && int64_t(window.size()) < kWindowLeast)
            return std::fmin(a, typicalAmplitude(g, i, window));
        if (window.empty() && thin(g, i, plainThin_)) {
            const double typical = typicalAmplitude(g, i, window);
            return std::isfinite(typical) ? typical : a;
        }
        return a;
    }
    double reach(double local) const
    {
        local = std::max(local, floor_);
        return cycle_ > 0.0 ? std::max(kWrappedFloor * cycle_, kWrappedSteps * local)
                            : kGoodReach * local;
    }
    // The median of the estimates of kinds 0..3 (all 20 with fewer than two of those),
    // part by part, of lines through two good samples alone with lines; false with none.
    bool predict(const Estimates& es, Estimate& out, bool lines = false) const;
    // The median of v[0 .. m-1] (reordered), m > 0; wrapped, each value first brought within
    // half a cycle of v[0].
    double centreOf(double* v, int m) const;
    // A value as the screen sees it: through the offsets, less its pixel's median over them
    // (a static phase or ramp goes), else as it is.
    double screened(int64_t g, int64_t i, int c) const
    {
        if (scale_ != Scale::Series)
            return value(g, i, c);
        double v[64];
        std::vector<double> many;
        double* at = v;
        if (G_ > 64) {
            many.resize(size_t(G_));
            at = many.data();
        }
        size_t n = 0;
        for (int64_t h = 0; h < G_; ++h)
            if (good(h, i))
                at[n++] = value(h, i, 0);
        if (n == 0)
            return value(g, i, 0);
        std::nth_element(at, at + n / 2, at + n);
        return value(g, i, 0) - at[n / 2];
    }
    // Whether the sample lies beyond limit from the median of the good samples of every
    // other pixel of the 11 x 11 about it (a patch of 5 x 5 is at most a quarter of them,
    // at a corner too), as screened.
    // Whether both the means of the neighbours along x and along y lie within a quarter of
    // the reach of the sample, the reach taken from the smallest amplitude of it and them:
    // the sample is no suspect, and nothing more needs to be measured (most samples).
    // least: the smallest amplitude of the sample and its four neighbours (leastOwn).
    double leastOwn(int64_t g, int64_t i) const
    {
        const int64_t x = planes_.x(i), y = planes_.y(i);
        if (x == 0 || y == 0 || x + 1 >= planes_.nx || y + 1 >= planes_.ny)
            return std::numeric_limits<double>::quiet_NaN();
        const int64_t nx = planes_.nx, base = scale_ == Scale::Series ? 0 : g * N_;
        return std::min({ double(own_[size_t(base + i)]), double(own_[size_t(base + i - 1)]),
            double(own_[size_t(base + i + 1)]), double(own_[size_t(base + i - nx)]),
            double(own_[size_t(base + i + nx)]) });
    }
    bool plainlyGood(int64_t g, int64_t i, double least) const
    {
        if (cycle_ > 0.0 || !std::isfinite(least))
            return false;
        const int64_t nx = planes_.nx;
        const int64_t near[4] = { i - 1, i + 1, i - nx, i + nx };
        for (const int64_t j : near)
            if (!good(g, j))
                return false;
        if (!std::isfinite(least))
            return false;
        const double limit = 0.25 * reach(least);
        for (int c = 0; c < P_; ++c) {
            const double v = value(g, i, c);
            if (std::fabs(v - 0.5 * (value(g, near[0], c) + value(g, near[1], c))) > limit
                || std::fabs(v - 0.5 * (value(g, near[2], c) + value(g, near[3], c))) > limit)
                return false;
        }
        return true;
    }
    // How far apart the estimates of kinds 0..3 lie (the largest over the parts).
    double disagree(const Estimates& es) const
    {
        double most = 0.0;
        for (int c = 0; c < P_; ++c) {
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (int k = 0; k < 4; ++k)
                if (es.have[k]) {
                    lo = std::min(lo, es.e[k].v[c]);
                    hi = std::max(hi, es.e[k].v[c]);
                }
            if (hi > lo)
                most = std::max(most, hi - lo);
        }
        return most;
    }
    bool farFromItsWindow(int64_t g, int64_t i, double limit, std::vector<double>& window) const;
    // Whether the object is thin about sample i: at most kThinSamples of the 48 samples about
    // it are object, or, where the plane cuts them off, that share of those inside it (with
    // plain, also where the count alone is at most kThinSamples: a band along the image's
    // edge).
    bool thin(int64_t g, int64_t i, bool plain) const
    {
        int object = 0, inside = 0;
        planes_.around(i, kReachPixels, [&](int64_t j) {
            object += state_[size_t(g * N_ + j)] != kVoid;
            ++inside;
        });
        return object * 48 <= kThinSamples * inside || (plain && object <= kThinSamples);
    }
    double thinAmplitude(
        int64_t g, int64_t i, int c, bool raw, double* centre, std::vector<double>& window) const;
    // Wrapped phase on a thin object: the median steps of the object's good samples of the
    // kThinPixels square about sample i (moved inside the plane), of which a patch is under
    // half; +inf on a wider object or with too few of them.
    double thinSteps(int64_t g, int64_t i, std::vector<double>& window) const
    {
        if (!thin(g, i, false))
            return std::numeric_limits<double>::infinity();
        window.clear();
        planes_.square(i, kThinPixels, 1, [&](int64_t j) {
            if (j != i && good(g, j) && std::isfinite(own_[size_t(g * N_ + j)]))
                window.push_back(own_[size_t(g * N_ + j)]);
        });
        return window.size() < 5 ? std::numeric_limits<double>::infinity() : medianOf(window);
    }
    // Real values of two offsets: the smallest spread through the offsets of the pixels next
    // to i that are good in every offset (0 with none). A static offset or ramp moves no
    // pixel through the offsets and the wave moves each by its amplitude there; one bad
    // sample raises its own pixel's spread alone.
    double spreadBeside(int64_t i) const
    {
        double least = std::numeric_limits<double>::infinity();
        planes_.around(i, 1, [&](int64_t j) {
            for (int64_t g = 0; g < G_; ++g)
                if (!good(g, j))
                    return;
            least = std::fmin(least, double(seriesSpread(j)));
        });
        return std::isfinite(least) ? least : 0.0;
    }
    // Wrapped phase on a thin object, for a sample that no line or neighbour predicts (inside
    // a patch on a staircase band, whose pixels meet at their corners, or between a patch and
    // the band's end): 1 where one of the nearest good samples within kThinPixels / 2 of it
    // (the wave beyond what is cut along the band), d pixels off, lies within the reach of
    // kThinStepShare times d times the median steps along the object (a gentle wave's
    // departure over d pixels), 0 where none does, 2 with none of them or too few good
    // samples along the object to measure its steps.
    unsigned char nearestAgree(int64_t g, int64_t i, std::vector<double>& window) const
    {
        const double steps = thinSteps(g, i, window);
        if (!std::isfinite(steps))
            return 2;
        const int64_t x = planes_.x(i), y = planes_.y(i);
        for (int64_t d = 1; d <= kThinPixels / 2; ++d) {
            bool any = false, agree = false;
            for (int64_t dy = -d; dy <= d; ++dy)
                for (int64_t dx = -d; dx <= d; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != d)
                        continue;
                    const int64_t j = step(i, x, y, dx, dy);
                    if (j < 0 || !good(g, j))
                        continue;
                    any = true;
                    double r = 0.0;
                    for (int c = 0; c < P_; ++c) {
                        const double e = diff(value(g, i, c), value(g, j, c));
                        r += e * e;
                    }
                    agree = agree || std::sqrt(r) <= reach(kThinStepShare * double(d) * steps);
                }
            if (any)
                return agree ? 1 : 0;
        }
        return 2;
    }
    // How far sample i lies from the centre of the thin object's good samples about it, in
    // reaches of their median amplitude (raw values, else as the screen sees them); NaN
    // where the object is not thin or too few good samples measure it.
    double alongThin(int64_t g, int64_t i, bool raw, std::vector<double>& window) const;
    bool farAlongThin(int64_t g, int64_t i, std::vector<double>& window) const
    {
        return alongThin(g, i, false, window) > 1.0;
    }
    // Whether the screen sees a pixel's own static part: through the offsets, only while more
    // than half of them are good (else its good ones are the median the screen takes off).
    bool ownPartKnown(int64_t i) const
    {
        return scale_ != Scale::Series || 2 * goodAndSuspect(i).first > G_;
    }
    // How many of pixel i's samples are good and how many suspect.
    std::pair<int64_t, int64_t> goodAndSuspect(int64_t i) const
    {
        int64_t good = 0, suspect = 0;
        for (int64_t g = 0; g < G_; ++g) {
            const unsigned char st = state_[size_t(g * N_ + i)];
            good += st == kGood;
            suspect += st == kSuspect;
        }
        return { good, suspect };
    }
    // Whether no good sample predicts sample i (no estimate of any kind).
    bool unjudged(const Estimates& es) const
    {
        return std::none_of(std::begin(es.have), std::end(es.have), [](bool h) { return h; });
    }
    void besideLeftOut();
    // Wrapped time series: the amplitude of the harmonic through the offsets of d (one value
    // an offset, those not finite left out), as a fit of a constant and a harmonic gives it.
    double swingOf(const double* d) const;
    // Whether the departures d of wrapped pixel i from its estimates of kind k (es, one an
    // offset) are a wave's: the same linear prediction in each offset's image makes them a
    // harmonic through the offsets without a constant (their sum within the reach), no
    // larger than the harmonics it is made of, swing times 1 plus the weights of the
    // prediction (1 between samples on both sides or from one neighbour, 2 dist + 1 for a
    // line carried dist pixels from one side). A sample a quarter cycle off in one offset
    // moves their sum by its error; errors in every offset fall on so small a harmonic only
    // by chance. With 3 offsets the harmonic without a constant leaves their sum alone to
    // test, and errors in every offset whose sum happens to cancel are a harmonic as large
    // as they are: where a departure passes the floor of the reach, the prediction is made
    // of the samples next to the pixel (not a
    // line carried over two pixels or more, which errs by a wave's bend as far as such
    // errors lie), and off a thin object the harmonic is no larger than the steps it is made
    // of, largest (the largest step about the pixel) times 1 plus the weights (a wave's
    // departure from a neighbour, or from the line through the two next to it, is its steps
    // or a difference of them; on a thin object its steps across are never measured, and a
    // staircase corner steps across). Nor larger than the harmonics of the wave's steps and
    // bends about it allow along the prediction's direction (step[u]: the largest harmonic
    // through the offsets of
    // the departures between two pixels next to each other along direction u; bend[u]: of
    // their second differences along it; of pixels good in every offset, -1 where none
    // measures; both taken to where the pixel lies): a neighbour's value departs by one
    // step, a line by the bends between its samples (the sum of the bends at each, weighted
    // as the line weights them). A wave of a large amplitude and small steps moves its
    // pixels far through the offsets, and errors in every offset would fall on the
    // harmonics it is made of; they do not fall on its steps and bends.
    bool wrappedWave(int64_t i, const double* d, const std::vector<Estimates>& es, int k,
        double limit, double swing, double largest, const double* step, const double* bend) const;
    // The median, part by part, of the nearest good samples (group g) along each side of
    // the four directions within kSearchPixels of i, as they are: how many pixels the
    // farthest of them lies from i, 0 where there is none.
    int64_t nearestGood(int64_t g, int64_t i, Estimate& out) const;
    void cutOff(bool again = false);
    void peel();
    // curved(): the samples `maybe` (g * N + i) beyond the reach of the lowest amplitudes
    // about them are taken out with this round's suspects (found) and judged again, by the
    // estimates and amplitudes measured without them; those still beyond the reach join
    // found.
    void judgeWithout(std::vector<int64_t>& found, const std::vector<int64_t>& maybe);
    // Of the suspects among `samples` (g * N + i; every suspect when empty).
    void rescue(std::vector<int64_t> samples = {});
    // The amplitude of the harmonic that, with a constant, fits pixel i's finite values (5 or
    // more) within kCleanShare of it; 0 where none does (d and r: room for one value an
    // offset).
    double cleanHarmonic(int64_t i, std::vector<double>& d, std::vector<double>& r) const;
    // Whether a line from a good neighbour of sample i through the nearest good sample
    // beyond it on that side, past suspect or not finite ones alone (within kSearchPixels),
    // predicts it within limit.
    bool lineOverSuspects(int64_t g, int64_t i, double limit) const;
    // Whether it brought a pixel back.
    bool throughOffsets(const std::vector<int64_t>& samples = {});
    bool screenAboutLeftOut();
    void byOwnOffsets();

    const float* data_;
    SampleLayout l_;
    Planes planes_;
    int64_t N_, G_;
    int P_;
    double cycle_;
    std::vector<unsigned char>& state_;
    Scale scale_ = Scale::Steps;
    std::vector<float> own_;
    std::vector<float> near_; // curved(): own_ or its neighbours' second largest, the larger
    // curved(): whether own_ is measured along 3 directions or more (with two, a plane wave
    // along one of them bends the other not at all, and their second largest misses it)
    std::vector<unsigned char> across_;
    // curved(): whether own_ is the steps to the neighbours, no second difference measuring
    // it, on a wide object (not thin about it)
    std::vector<unsigned char> stepped_;
    std::vector<unsigned char> pixelPredicts_; // per pixel: 2 good in every group, 1 or suspect
    std::vector<unsigned char> usable_;
    std::vector<unsigned char> cut_; // wrapped: the suspects cutOff found
    bool suspects_ = false; // whether the peel found any
    bool measured_ = false; // own_ and usable_ hold the states as initialise left them
    double floor_ = 0.0;
    bool plainThin_ = false; // thin() by the plain count too (the screen about left-out samples)
};

void Rule::estimates(int64_t g, int64_t i, Estimates& out, int by, int64_t also) const
{
    std::fill(std::begin(out.have), std::end(out.have), false);
    std::fill(std::begin(out.line), std::end(out.line), false);
    std::fill(std::begin(out.tight), std::end(out.tight), false);
    std::fill(std::begin(out.across), std::end(out.across), false);
    const int64_t x = planes_.x(i), y = planes_.y(i);
    for (int k = 0; k < 4; ++k) {
        // The nearest good samples on each side, and whether the second one is next to it.
        int64_t at[2] = { -1, -1 }, dist[2] = { 0, 0 }, next[2] = { -1, -1 };
        for (int s = 0; s < 2; ++s) {
            const int64_t dx = s ? -kDir[k][0] : kDir[k][0], dy = s ? -kDir[k][1] : kDir[k][1];
            for (int64_t d = 1; d <= kSearchPixels; ++d) {
                const int64_t j = step(i, x, y, d * dx, d * dy);
                if (j < 0)
                    break;
                if (predictor(g, j, by, also)) {
                    at[s] = j;
                    dist[s] = d;
                    const int64_t n = step(i, x, y, (d + 1) * dx, (d + 1) * dy);
                    if (n >= 0 && predictor(g, n, by, also))
                        next[s] = n;
                    break;
                }
            }
            if (at[s] < 0)
                continue;
            // From this side: the line through the two nearest, else the nearest when it is
            // the neighbour itself (a constant farther off misses a ramp).
            if (next[s] < 0 && dist[s] > 1)
                continue;
            Estimate& e = out.e[4 + 2 * k + s];
            out.have[4 + 2 * k + s] = true;
            out.line[4 + 2 * k + s] = next[s] >= 0;
            out.from[4 + 2 * k + s][0] = at[s];
            out.from[4 + 2 * k + s][1] = next[s];
            out.tight[4 + 2 * k + s] = next[s] >= 0 && dist[s] == 1;
            for (int c = 0; c < P_; ++c) {
                const double u = value(g, at[s], c);
                e.v[c] = next[s] >= 0 ? u + double(dist[s]) * diff(u, value(g, next[s], c)) : u;
            }
            if (dist[s] == 1) {
                // kinds 12..19: the neighbour itself.
                Estimate& n = out.e[12 + 2 * k + s];
                out.have[12 + 2 * k + s] = true;
                out.from[12 + 2 * k + s][0] = at[s];
                out.from[12 + 2 * k + s][1] = -1;
                for (int c = 0; c < P_; ++c)
                    n.v[c] = value(g, at[s], c);
            }
        }
        if (at[0] >= 0 && at[1] >= 0) {
            Estimate& e = out.e[k];
            out.have[k] = true;
            out.line[k] = true;
            out.from[k][0] = at[0];
            out.from[k][1] = at[1];
            out.tight[k] = true;
            out.across[k] = true;
            const double w = double(dist[1]) / double(dist[0] + dist[1]);
            for (int c = 0; c < P_; ++c) {
                const double lo = value(g, at[1], c);
                e.v[c] = lo + diff(value(g, at[0], c), lo) * w;
            }
        } else if (out.have[4 + 2 * k] || out.have[4 + 2 * k + 1]) {
            const int side = 4 + 2 * k + (out.have[4 + 2 * k] ? 0 : 1);
            out.e[k] = out.e[side];
            out.have[k] = true;
            out.line[k] = out.line[side];
            out.from[k][0] = out.from[side][0];
            out.from[k][1] = out.from[side][1];
            out.tight[k] = out.tight[side];
        }
    }
}

int64_t Rule::nearestGood(int64_t g, int64_t i, Estimate& out) const
{
    const int64_t x = planes_.x(i), y = planes_.y(i);
    int64_t at[8], farthest = 0;
    int m = 0;
    for (int side = 0; side < 8; ++side) {
        const int64_t dx = side % 2 ? -kDir[side / 2][0] : kDir[side / 2][0];
        const int64_t dy = side % 2 ? -kDir[side / 2][1] : kDir[side / 2][1];
        for (int64_t d = 1; d <= kSearchPixels; ++d) {
            const int64_t j = step(i, x, y, d * dx, d * dy);
            if (j < 0)
                break;
            if (good(g, j)) {
                at[m++] = j;
                farthest = std::max(farthest, d);
                break;
            }
        }
    }
    if (m == 0)
        return 0;
    for (int c = 0; c < P_; ++c) {
        double v[kKinds];
        for (int k = 0; k < m; ++k)
            v[k] = value(g, at[k], c);
        out.v[c] = centreOf(v, m);
    }
    return farthest;
}

bool Rule::predict(const Estimates& es, Estimate& out, bool lines) const
{
    int n = 0;
    for (int k = 0; k < 4; ++k)
        n += es.have[k] && (!lines || es.line[k]);
    const int kinds = n >= 2 ? 4 : kKinds;
    double v[kKinds];
    for (int c = 0; c < P_; ++c) {
        int m = 0;
        for (int k = 0; k < kinds; ++k)
            if (es.have[k] && !(lines && !es.line[k]))
                v[m++] = es.e[k].v[c];
        if (m == 0)
            return false;
        out.v[c] = centreOf(v, m);
    }
    return true;
}

double Rule::centreOf(double* v, int m) const
{
    for (int k = 1; k < m; ++k)
        v[k] = v[0] + diff(v[k], v[0]);
    std::sort(v, v + m);
    return m % 2 ? v[m / 2] : 0.5 * (v[m / 2 - 1] + v[m / 2]);
}

// The spread of pixel i through its good offsets: half the range between the second largest
// and second smallest (the largest and smallest with few offsets), so that one bad offset
// does not raise it; 0 with fewer than two.
float Rule::seriesSpread(int64_t i, bool suspects) const
{
    const double inf = std::numeric_limits<double>::infinity();
    double hi[2] = { -inf, -inf }, lo[2] = { inf, inf };
    int64_t n = 0;
    for (int64_t g = 0; g < G_; ++g) {
        if (!(suspects ? judged(g, i) : good(g, i)))
            continue;
        const double u = value(g, i, 0);
        ++n;
        if (u > hi[0]) {
            hi[1] = hi[0];
            hi[0] = u;
        } else if (u > hi[1]) {
            hi[1] = u;
        }
        if (u < lo[0]) {
            lo[1] = lo[0];
            lo[0] = u;
        } else if (u < lo[1]) {
            lo[1] = u;
        }
    }
    if (n < 2)
        return 0.0f;
    const int k = n >= 5 ? 1 : 0;
    return float(0.5 * (hi[k] - lo[k]));
}

void Rule::measureOwn()
{
    const bool series = scale_ == Scale::Series;
    own_.assign(size_t(series ? N_ : G_ * N_), 0.0f);
    if (curved()) {
        across_.assign(own_.size(), 0);
        stepped_.assign(own_.size(), 0);
    }
    mre_host().spread(N_, 4096, [&](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i) {
            if (series) {
                // The spread through the good offsets: half the range between the second
                // largest and second smallest (the largest and smallest with few offsets),
                // so that one bad offset does not raise it.
                own_[size_t(i)] = seriesSpread(i);
                continue;
            }
            const int64_t x = planes_.x(i), y = planes_.y(i);
            for (int64_t g = 0; g < G_; ++g) {
                if (!good(g, i))
                    continue;
                float& o = own_[size_t(g * N_ + i)];
                if (scale_ == Scale::Harmonic) {
                    const double re = value(g, i, 0), im = value(g, i, 1);
                    o = float(std::sqrt(re * re + im * im));
                    continue;
                }
                // Real values: the second differences along x, y and both diagonals (about
                // the sample, else from it to one side), the second largest (the largest with
                // one): a ramp, or an offset, has none, one bad neighbour raises one of them,
                // and they are what a line between two good neighbours misses by.
                if (curved()) {
                    int directions = 0;
                    const double curvature = curvatureOf(g, i, x, y, &directions);
                    across_[size_t(g * N_ + i)] = directions >= 3;
                    if (curvature >= 0.0) {
                        o = float(curvature);
                        continue;
                    }
                    stepped_[size_t(g * N_ + i)] = !thin(g, i, true);
                }
                // Wrapped phase: the steps to the good neighbours along x and along y, each
                // axis the smaller of its two sides (its one side at an edge), the larger axis
                // (the diagonals where neither has a good neighbour): a wave that runs along a
                // thin object steps along it, however small its steps across.
                if (cycle_ > 0.0) {
                    double most = -1.0;
                    for (int k = 0; k < 4; ++k) {
                        if (k == 2 && most >= 0.0)
                            break;
                        double side = -1.0;
                        for (int sgn = -1; sgn <= 1; sgn += 2) {
                            const int64_t j = step(i, x, y, sgn * kDir[k][0], sgn * kDir[k][1]);
                            if (j < 0 || !good(g, j))
                                continue;
                            const double u = std::fabs(diff(value(g, j, 0), value(g, i, 0)));
                            side = side < 0.0 ? u : std::min(side, u);
                        }
                        most = std::max(most, side);
                    }
                    o = most >= 0.0 ? float(most) : std::numeric_limits<float>::quiet_NaN();
                    continue;
                }
                // The steps to the good neighbours along x and y: the second largest (the
                // largest with one), so that one bad neighbour does not raise it.
                // (The diagonal neighbours only where none along x and y is good: a band
                // that runs as a staircase.)
                double top = -1.0, second = -1.0;
                int seen = 0;
                for (const auto& d : { std::pair { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 },
                         { 1, 1 }, { -1, -1 }, { 1, -1 }, { -1, 1 } }) {
                    if (++seen > 4 && top >= 0.0)
                        break;
                    const int64_t j = step(i, x, y, d.first, d.second);
                    if (j < 0 || !good(g, j))
                        continue;
                    const double u = std::fabs(diff(value(g, j, 0), value(g, i, 0)));
                    if (u > top) {
                        second = top;
                        top = u;
                    } else if (u > second) {
                        second = u;
                    }
                }
                o = top >= 0.0 ? float(second >= 0.0 ? second : top)
                               : std::numeric_limits<float>::quiet_NaN();
                // With two offsets, a pixel good in both that no second difference measures
                // on a wide object is measured no more than by its spread through them: its
                // steps are a ramp's too (between a patch the peel took off and the image's
                // edge they stand far above the wave), while a ramp moves no pixel through
                // the offsets. (On a thin object, a sliver, its neighbours' own values miss it
                // by the ramp's step, which its steps measure.)
                if (curved() && G_ >= 2 && std::isfinite(o) && stepped_[size_t(g * N_ + i)]) {
                    bool both = true;
                    for (int64_t h = 0; h < G_ && both; ++h)
                        both = good(h, i);
                    if (both)
                        o = std::fmin(o, seriesSpread(i));
                }
            }
        }
    });
    if (!curved())
        return;
    // A second difference stands out where the field bends at once (an envelope whose slope
    // changes, along a line); what the neighbourhood measures is the larger of a sample's own
    // and the second largest of its good neighbours' (one bad sample raises its own alone).
    // A neighbour's steps, where no second difference measures it, speak for its
    // neighbours only on a thin object, whose second differences along it miss a long
    // wave's amplitude: on a wide one such a pixel stands where a bad line or patch took
    // its neighbours off, its steps are a ramp's, and spread about it they would let the
    // patch's own samples back.
    near_.assign(own_.size(), 0.0f);
    mre_host().spread(N_, 4096, [&](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i) {
            const int64_t x = planes_.x(i), y = planes_.y(i);
            for (int64_t g = 0; g < G_; ++g) {
                const size_t at = size_t(g * N_ + i);
                if (!good(g, i) || !std::isfinite(own_[at])) {
                    near_[at] = own_[at];
                    continue;
                }
                float top = -1.0f, second = -1.0f;
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dx = -1; dx <= 1; ++dx) {
                        const int64_t j = (dx || dy) ? step(i, x, y, dx, dy) : -1;
                        if (j < 0 || !good(g, j) || !std::isfinite(own_[size_t(g * N_ + j)])
                            || stepped_[size_t(g * N_ + j)])
                            continue;
                        const float u = own_[size_t(g * N_ + j)];
                        if (u > top) {
                            second = top;
                            top = u;
                        } else if (u > second) {
                            second = u;
                        }
                    }
                near_[at] = std::max(own_[at], second);
            }
        }
    });
}

void Rule::markUsable()
{
    const bool series = scale_ == Scale::Series;
    usable_.assign(size_t(series ? N_ : G_ * N_), 0);
    mre_host().spread(N_, 8192, [&](int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) {
        if (series) {
            bool any = false, clean = true;
            for (int64_t g = 0; g < G_; ++g) {
                const unsigned char s = state_[size_t(g * N_ + i)];
                any = any || s == kGood;
                clean = clean && (s == kGood || s == kVoid);
            }
            usable_[size_t(i)] = any && clean;
            continue;
        }
        for (int64_t g = 0; g < G_; ++g)
            usable_[size_t(g * N_ + i)] = good(g, i);
    }
    });
}

double Rule::localAmplitude(
    int64_t g, int64_t i, std::vector<double>& window, int reach, int stride) const
{
    const int64_t base = scale_ == Scale::Series ? 0 : g * N_;
    const std::vector<float>& about = curved() ? near_ : own_;
    window.clear();
    const int64_t x = planes_.x(i), y = planes_.y(i);
    for (int64_t dy = -reach; dy <= reach; dy += stride)
        for (int64_t dx = -reach; dx <= reach; dx += stride) {
            const int64_t j = step(i, x, y, dx, dy);
            if (j >= 0 && usable_[size_t(base + j)] && std::isfinite(about[size_t(base + j)]))
                window.push_back(about[size_t(base + j)]);
        }
    return std::max(rankOf(window, 0.75), 0.0);
}

double Rule::typicalAmplitude(int64_t g, int64_t i, std::vector<double>& window) const
{
    // The spread through 5 offsets or more is a pixel's own, one bad offset does not
    // raise it (nor a sharp source lower the square's median below its peak).
    if (cycle_ > 0.0 || (scale_ == Scale::Series && G_ >= 5))
        return std::numeric_limits<double>::infinity();
    const int64_t base = scale_ == Scale::Series ? 0 : g * N_;
    window.clear();
    planes_.square(i, kTypicalPixels, 2, [&](int64_t j) {
        if (usable_[size_t(base + j)] && std::isfinite(own_[size_t(base + j)])
            && (!curved() || across_[size_t(base + j)]))
            window.push_back(own_[size_t(base + j)]);
    });
    return window.empty() ? std::numeric_limits<double>::infinity()
                          : kTypicalShare * medianOf(window);
}

double Rule::lowAmplitude(int64_t g, int64_t i, std::vector<double>& window) const
{
    window.clear();
    planes_.square(i, kTypicalPixels, 2, [&](int64_t j) {
        const size_t at = size_t(g * N_ + j);
        if (usable_[at] && std::isfinite(own_[at]) && across_[at])
            window.push_back(own_[at]);
    });
    return window.empty() ? std::numeric_limits<double>::infinity()
                          : kTypicalShare * rankOf(window, kLowRank);
}

bool Rule::farFromItsWindow(int64_t g, int64_t i, double limit, std::vector<double>& window) const
{
    if (cycle_ > 0.0 || (scale_ == Scale::Series ? G_ < 3 : scale_ != Scale::Harmonic))
        return false;
    const int64_t x = planes_.x(i), y = planes_.y(i);
    double s = 0.0;
    for (int c = 0; c < P_; ++c) {
        window.clear();
        for (int64_t dy = -kScreenPixels; dy <= kScreenPixels; dy += 2)
            for (int64_t dx = -kScreenPixels; dx <= kScreenPixels; dx += 2) {
                const int64_t j = step(i, x, y, dx, dy);
                if (j >= 0 && good(g, j))
                    window.push_back(screened(g, j, c));
            }
        if (window.size() < 4)
            return false;
        const double d = screened(g, i, c) - medianOf(window);
        s += d * d;
    }
    return std::sqrt(s) > limit;
}

// On a thin object (a band one or two pixels wide) a patch of 5 x 5 covers every direction
// of the samples inside it, which predict one another, and most of the neighbourhood that
// measures the amplitude. There the object's good samples of the kThinPixels square about
// the sample (moved inside the plane at its edges, so that a band's end is judged from
// inside), of which a patch is under half, measure it (where fewer than 5 of them are left,
// those of the kThinWiderPixels square): their median amplitude (+inf on a wider object, or
// with too few of them); centre receives the median of their values (raw,
// else as the screen sees them).
double Rule::thinAmplitude(
    int64_t g, int64_t i, int c, bool raw, double* centre, std::vector<double>& window) const
{
    const double none = std::numeric_limits<double>::infinity();
    if (scale_ == Scale::Steps)
        return none;
    if (!thin(g, i, plainThin_))
        return none;
    const int64_t base = scale_ == Scale::Series ? 0 : g * N_;
    int64_t side = kThinPixels;
    const auto each = [&](auto&& fn) {
        planes_.square(i, side, 1, [&](int64_t j) {
            if (j != i && good(g, j))
                fn(j);
        });
    };
    const auto gather = [&] {
        window.clear();
        each([&](int64_t j) {
            if (std::isfinite(own_[size_t(base + j)]))
                window.push_back(own_[size_t(base + j)]);
        });
    };
    gather();
    if (window.size() < 5) {
        side = kThinWiderPixels;
        gather();
    }
    if (window.size() < 5)
        return none;
    const double amplitude = medianOf(window);
    if (centre) {
        window.clear();
        each([&](int64_t j) { window.push_back(raw ? value(g, j, c) : screened(g, j, c)); });
        *centre = medianOf(window);
    }
    return amplitude;
}

double Rule::alongThin(int64_t g, int64_t i, bool raw, std::vector<double>& window) const
{
    double s = 0.0, limit = 0.0;
    for (int c = 0; c < P_; ++c) {
        double centre = 0.0;
        const double a = thinAmplitude(g, i, c, raw, &centre, window);
        if (!std::isfinite(a))
            return std::numeric_limits<double>::quiet_NaN();
        limit = reach(a);
        const double d = (raw ? value(g, i, c) : screened(g, i, c)) - centre;
        s += d * d;
    }
    return std::sqrt(s) / limit;
}

// Wrapped phase: the samples cut off from the wave. Two good neighbours along x or y are
// joined where their step lies within the reach of kTypicalShare times the median, over a
// 13 x 13 square moved inside the plane, of the samples' largest steps to their good
// neighbours (a patch of 5 x 5 and the ring about it, at a corner too, stay under half of the
// square; the share covers a wave that steepens toward a corner). A gentle wave's steps are
// all joined; a sample a quarter cycle or more off steps farther than that from each good
// neighbour, however its patch agrees with itself.
// Every sample of a group of joined samples that fits in a patch (kCutOffPixels square),
// other than the largest group of its plane, becomes suspect where the wave about it is
// gentle (the median of the largest steps within kGentleSteps of a cycle): no good sample
// leads to it. (A strip of the wave beyond a bad line is longer than a patch; where the wave
// is rougher, a background of noise beside an object falls into small groups as a patch
// does: the peel judges both. On a thin object, whose pixels a staircase band joins at their
// corners too, a short wave's step cuts it into pieces as well: there a group is cut off only
// where the object goes on beyond it at both sides, and only where the good samples beyond
// it predict it and miss it, or, predicted by none, lie far from it for the steps along the
// object; a band's end beyond it goes with it only where it lies far from the good samples
// beyond.)
void Rule::cutOff(bool again)
{
    const int64_t nx = planes_.nx, ny = planes_.ny, plane = nx * ny, planes = N_ / plane;
    std::vector<int64_t> found, ends;
    std::mutex finding;
    mre_host().spread(G_ * planes, 1, [&](int64_t from, int64_t to) {
        std::vector<int64_t> parent(static_cast<size_t>(plane)), count(static_cast<size_t>(plane)),
            mine, mineEnds;
        std::vector<double> big(static_cast<size_t>(plane)), typical(static_cast<size_t>(plane)),
            window;
        std::vector<unsigned char> slim(static_cast<size_t>(plane)),
            across(static_cast<size_t>(plane));
        std::vector<std::array<int64_t, 2>> beyond;
        std::vector<unsigned char> reached, alongStretch(static_cast<size_t>(plane));
        std::vector<int64_t> stretch(static_cast<size_t>(plane));
        std::vector<size_t> queue;
        std::vector<std::array<int64_t, 4>> extent(static_cast<size_t>(plane));
        const auto root = [&](int64_t j) {
            while (parent[size_t(j)] != j) {
                parent[size_t(j)] = parent[size_t(parent[size_t(j)])];
                j = parent[size_t(j)];
            }
            return j;
        };
        for (int64_t t = from; t < to; ++t) {
            const int64_t g = t / planes, base = t % planes * plane;
            const auto stepOf = [&](int64_t j, int64_t q) {
                double s = 0.0;
                for (int c = 0; c < P_; ++c) {
                    const double d = diff(value(g, base + j, c), value(g, base + q, c));
                    s += d * d;
                }
                return std::sqrt(s);
            };
            for (int64_t j = 0; j < plane; ++j) {
                parent[size_t(j)] = good(g, base + j) ? j : -1;
                typical[size_t(j)] = -1.0;
            }
            for (int64_t j = 0; j < plane; ++j)
                slim[size_t(j)] = parent[size_t(j)] >= 0 && thin(g, base + j, false);
            // Each sample's largest step to a good neighbour along x or y (a wave of four
            // pixels steps far and near in turn).
            for (int64_t j = 0; j < plane; ++j) {
                big[size_t(j)] = -1.0;
                if (parent[size_t(j)] < 0)
                    continue;
                const int64_t x = j % nx, y = j / nx;
                for (const int64_t q : { x + 1 < nx ? j + 1 : -1, x > 0 ? j - 1 : -1,
                         y + 1 < ny ? j + nx : -1, y > 0 ? j - nx : -1 })
                    if (q >= 0 && parent[size_t(q)] >= 0)
                        big[size_t(j)] = std::max(big[size_t(j)], stepOf(j, q));
                // On a thin object also to a good neighbour at a corner: a band one pixel wide
                // steps from row to row (or column to column) through its corners alone.
                if (slim[size_t(j)])
                    for (const int64_t q : { x + 1 < nx && y + 1 < ny ? j + nx + 1 : -1,
                             x > 0 && y + 1 < ny ? j + nx - 1 : -1,
                             x + 1 < nx && y > 0 ? j - nx + 1 : -1,
                             x > 0 && y > 0 ? j - nx - 1 : -1 })
                        if (q >= 0 && parent[size_t(q)] >= 0)
                            big[size_t(j)] = std::max(big[size_t(j)], stepOf(j, q));
            }
            // Their median over the square about a sample, moved inside the plane at its
            // edges (every other pixel): a patch of 5 x 5 and the ring about it stay under
            // half of it, at a corner too.
            const auto typicalAt = [&](int64_t j) {
                double& a = typical[size_t(j)];
                if (a >= 0.0)
                    return a;
                const int64_t half = kTypicalPixels / 2, x = j % nx, y = j / nx;
                const int64_t x0 = std::max<int64_t>(0, std::min(x - half, nx - kTypicalPixels));
                const int64_t y0 = std::max<int64_t>(0, std::min(y - half, ny - kTypicalPixels));
                window.clear();
                // (Every pixel on a thin object, of which every other one is too few.)
                const int64_t stride = slim[size_t(j)] ? 1 : 2;
                for (int64_t yy = y0; yy < std::min(y0 + kTypicalPixels, ny); yy += stride)
                    for (int64_t xx = x0; xx < std::min(x0 + kTypicalPixels, nx); xx += stride)
                        if (big[size_t(yy * nx + xx)] >= 0.0)
                            window.push_back(big[size_t(yy * nx + xx)]);
                a = window.empty() ? 0.0 : medianOf(window);
                return a;
            };
            for (int64_t j = 0; j < plane; ++j) {
                if (parent[size_t(j)] < 0)
                    continue;
                const int64_t x = j % nx, y = j / nx;
                // (On a thin object also at corners.)
                const bool diagonal = y + 1 < ny && slim[size_t(j)];
                for (const int64_t q : { x + 1 < nx ? j + 1 : -1, y + 1 < ny ? j + nx : -1,
                         diagonal && x + 1 < nx ? j + nx + 1 : -1,
                         diagonal && x > 0 ? j + nx - 1 : -1 }) {
                    if (q < 0 || parent[size_t(q)] < 0)
                        continue;
                    // (Within the floor of the reach, the medians need not be taken.)
                    const double s = stepOf(j, q);
                    if (s > kWrappedFloor * cycle_
                        && s > reach(kTypicalShare * std::max(typicalAt(j), typicalAt(q))))
                        continue;
                    const int64_t a = root(j), b = root(q);
                    if (a != b)
                        parent[size_t(std::max(a, b))] = std::min(a, b);
                }
            }
            // Each group's size and extent (the smallest and largest x and y).
            std::fill(count.begin(), count.end(), 0);
            int64_t largest = 0, wave = -1;
            for (int64_t j = 0; j < plane; ++j) {
                if (parent[size_t(j)] < 0)
                    continue;
                const int64_t r = root(j), n = ++count[size_t(r)], x = j % nx, y = j / nx;
                auto& e = extent[size_t(r)];
                e = n == 1 ? std::array<int64_t, 4> { x, x, y, y }
                           : std::array<int64_t, 4> { std::min(e[0], x), std::max(e[1], x),
                                 std::min(e[2], y), std::max(e[3], y) };
                if (n > largest) {
                    largest = n;
                    wave = r;
                }
            }
            const auto small = [&](int64_t r) {
                const auto& e = extent[size_t(r)];
                return r != wave && e[1] - e[0] < kCutOffPixels && e[3] - e[2] < kCutOffPixels;
            };
            // On a thin object, only a group the object goes on from at two places apart (a
            // stretch of the band, not its end): only there do samples beyond it on both
            // sides tell what the wave does across it; at a band's end, a wave that steepens
            // toward it parts its last pixels from the rest.
            // (Small groups next to one another also make one stretch, as a patch across a
            // band two pixels wide does whose columns part; a stretch that reaches the band's
            // end does not, but a group within it may.)
            const auto inStretch = [&](int64_t j) {
                return parent[size_t(j)] >= 0 && slim[size_t(j)] && small(root(j));
            };
            const auto stretchOf = [&](int64_t j) {
                while (stretch[size_t(j)] != j) {
                    stretch[size_t(j)] = stretch[size_t(stretch[size_t(j)])];
                    j = stretch[size_t(j)];
                }
                return j;
            };
            for (int64_t j = 0; j < plane; ++j)
                stretch[size_t(j)] = j;
            for (int64_t j = 0; j < plane; ++j) {
                if (!inStretch(j))
                    continue;
                const int64_t x = j % nx, y = j / nx;
                for (const int64_t q : { x + 1 < nx ? j + 1 : -1, y + 1 < ny ? j + nx : -1,
                         x + 1 < nx && y + 1 < ny ? j + nx + 1 : -1,
                         x > 0 && y + 1 < ny ? j + nx - 1 : -1 })
                    if (q >= 0 && inStretch(q)) {
                        const int64_t u = stretchOf(j), v = stretchOf(q);
                        if (u != v)
                            stretch[size_t(std::max(u, v))] = std::min(u, v);
                    }
            }
            // Whether the object goes on from each unit (key: its groups' root, or its
            // stretch's) at two places apart: two of the samples beside it, not next to each
            // other nor joined through the others (those the first one reaches, pixel by
            // pixel, are fewer than all).
            const auto acrossBy = [&](auto&& keyOf, std::vector<unsigned char>& out) {
                beyond.clear();
                for (int64_t j = 0; j < plane; ++j) {
                    if (!inStretch(j))
                        continue;
                    const int64_t r = keyOf(j), x = j % nx, y = j / nx;
                    for (int64_t dy = -1; dy <= 1; ++dy)
                        for (int64_t dx = -1; dx <= 1; ++dx) {
                            const int64_t xx = x + dx, yy = y + dy, q = j + dy * nx + dx;
                            if (xx >= 0 && xx < nx && yy >= 0 && yy < ny
                                && state_[size_t(g * N_ + base + q)] != kVoid
                                && !(inStretch(q) && keyOf(q) == r))
                                beyond.push_back({ r, q });
                        }
                }
                std::sort(beyond.begin(), beyond.end());
                beyond.erase(std::unique(beyond.begin(), beyond.end()), beyond.end());
                std::fill(out.begin(), out.end(), 0);
                for (size_t a = 0; a < beyond.size();) {
                    size_t b = a;
                    while (b < beyond.size() && beyond[b][0] == beyond[a][0])
                        ++b;
                    // (More samples beside it than a stretch of a band has: no band.)
                    if (b - a > size_t(4 * kThinPixels)) {
                        a = b;
                        continue;
                    }
                    reached.assign(b - a, 0);
                    reached[0] = 1;
                    queue.assign(1, a);
                    for (size_t h = 0; h < queue.size(); ++h)
                        for (size_t o = a; o < b; ++o) {
                            const int64_t q = beyond[queue[h]][1], p = beyond[o][1];
                            if (!reached[o - a] && std::abs(q % nx - p % nx) <= 1
                                && std::abs(q / nx - p / nx) <= 1) {
                                reached[o - a] = 1;
                                queue.push_back(o);
                            }
                        }
                    out[size_t(beyond[a][0])] = queue.size() < b - a;
                    a = b;
                }
            };
            acrossBy(stretchOf, alongStretch);
            acrossBy(root, across);
            for (int64_t j = 0; j < plane; ++j)
                if (inStretch(j) && alongStretch[size_t(stretchOf(j))])
                    across[size_t(root(j))] = 1;
            // (A band's end beyond such a group is judged once the group is: where samples
            // of the group are cut off beside it, nothing else predicts it.)
            for (size_t a = 0; a < beyond.size(); ++a) {
                const int64_t r = beyond[a][0], q = beyond[a][1];
                if (across[size_t(r)] == 0 && parent[size_t(q)] >= 0 && slim[size_t(q)]
                    && small(root(q)) && across[size_t(root(q))] == 1)
                    across[size_t(r)] = 2;
            }
            for (int64_t j = 0; j < plane; ++j) {
                if (parent[size_t(j)] < 0)
                    continue;
                const int64_t r = root(j);
                if (small(r) && typicalAt(j) <= kGentleSteps * cycle_
                    && (!slim[size_t(j)] || across[size_t(r)] == 1))
                    mine.push_back(g * N_ + base + j);
                else if (!again && small(r) && slim[size_t(j)] && across[size_t(r)] == 2
                    && typicalAt(j) <= kGentleSteps * cycle_)
                    mineEnds.push_back(g * N_ + base + j);
            }
        }
        if (!mine.empty() || !mineEnds.empty()) {
            const std::lock_guard<std::mutex> hold(finding);
            found.insert(found.end(), mine.begin(), mine.end());
            ends.insert(ends.end(), mineEnds.begin(), mineEnds.end());
        }
    });
    if (cut_.size() != size_t(G_ * N_))
        cut_.assign(size_t(G_ * N_), 0);
    for (const int64_t k : found)
        state_[size_t(k)] = kSuspect;
    // On a thin object, where a wave's step across a band one pixel wide, or a short wave's
    // along it, parts the wave into groups of a patch's size as well, a group is cut off as
    // below: where the good samples beyond it along the object predict it and miss it.
    std::vector<unsigned char> judge(found.size(), 1);
    bool anyJudged = again;
    if (!again)
        for (size_t n = 0; n < found.size(); ++n) {
            judge[n] = thin(found[n] / N_, found[n] % N_, false);
            anyJudged = anyJudged || judge[n];
        }
    if (anyJudged && !found.empty()) {
        // Once the peel has taken samples off, a group the suspects alone enclose may be
        // good samples between patches as well as what is left of a patch: each of its
        // samples is cut off only where the good samples beyond the group predict it and
        // miss it (the median of the estimates of the four directions, as the peel takes
        // it, or after the peel the nearest good samples about it); one none of them
        // predicts stays.
        // (On a thin object, one that nothing predicts is judged against the nearest good
        // samples about it; where there are none, again once those judged have stayed, so
        // that the wave reaches past the groups between patches.)
        std::vector<unsigned char> stays(found.size(), 0), open(found.size(), 1);
        for (int round = 0; round < kThinPixels / 2; ++round) {
            measureOwn();
            markUsable();
            std::vector<unsigned char> now(found.size(), 0);
            mre_host().spread(int64_t(found.size()), 256, [&](int64_t from, int64_t to) {
                std::vector<double> window;
                Estimates es;
                Estimate p;
                for (int64_t n = from; n < to; ++n) {
                    if (!judge[size_t(n)] || !open[size_t(n)])
                        continue;
                    const int64_t g = found[size_t(n)] / N_, i = found[size_t(n)] % N_;
                    estimates(g, i, es);
                    // Once the peel has taken samples off, where no line nor neighbour
                    // reaches it (what is left of a patch at an object's rim, the ring about
                    // it taken off and the zeros beyond), the nearest good sample of each
                    // direction within kSearchPixels predicts it as it is, within the wave's
                    // steps over as many pixels as the farthest of them lies; one that none
                    // of them reaches stays.
                    int64_t far = 1;
                    if (!predict(es, p)) {
                        if (!again) {
                            now[size_t(n)] = nearestAgree(g, i, window);
                            continue;
                        }
                        if (!(far = nearestGood(g, i, p))) {
                            now[size_t(n)] = 1;
                            continue;
                        }
                    }
                    // (Where nothing about it measures, the wave is the gentle one the group
                    // was cut from: the floor. On a thin object, as the peel measures it: no
                    // more than the steps along the object, which the group does not raise.)
                    const double local = std::fmin(
                        std::fmin(localAmplitude(g, i, window), screenAmplitude(g, i, window)),
                        kThinStepShare * thinSteps(g, i, window));
                    const double limit
                        = reach(std::isfinite(local) ? double(far) * local : 0.0);
                    now[size_t(n)] = residual(g, i, p) <= limit;
                }
            });
            bool decided = false;
            for (size_t n = 0; n < found.size(); ++n) {
                if (!judge[n] || !open[n] || now[n] == 2)
                    continue;
                open[n] = 0;
                stays[n] = now[n];
                decided = true;
                if (stays[n])
                    state_[size_t(found[n])] = kGood;
            }
            if (!decided
                || std::none_of(open.begin(), open.end(), [](unsigned char o) { return o; }))
                break;
        }
        // (Those still undecided stay.)
        std::vector<int64_t> cut;
        for (size_t n = 0; n < found.size(); ++n) {
            if (judge[n] && open[n]) {
                stays[n] = 1;
                state_[size_t(found[n])] = kGood;
            }
            if (!stays[n])
                cut.push_back(found[n]);
        }
        // A band's end beside samples cut off: against the nearest good samples about it.
        if (!again && !cut.empty() && !ends.empty()) {
            // (Judged together, so that the samples of one end do not vouch for each other.)
            std::vector<double> window;
            // (An end's samples beside those, pixel by pixel, with them.)
            std::vector<int64_t> judged;
            std::vector<unsigned char> taken(ends.size(), 0);
            for (int pass = 0, more = 1; more && pass < kThinPixels; ++pass) {
                more = 0;
                for (size_t n = 0; n < ends.size(); ++n) {
                    const int64_t g = ends[n] / N_, i = ends[n] % N_;
                    bool beside = false;
                    planes_.around(i, 1, [&](int64_t j) {
                        beside = beside || state_[size_t(g * N_ + j)] == kSuspect;
                    });
                    if (beside && !taken[n]) {
                        taken[n] = 1;
                        more = 1;
                        judged.push_back(ends[n]);
                        state_[size_t(ends[n])] = kSuspect;
                    }
                }
            }
            std::vector<unsigned char> off(judged.size(), 0);
            for (size_t n = 0; n < judged.size(); ++n)
                off[n] = nearestAgree(judged[n] / N_, judged[n] % N_, window) == 0;
            for (size_t n = 0; n < judged.size(); ++n) {
                if (off[n])
                    cut.push_back(judged[n]);
                else
                    state_[size_t(judged[n])] = kGood;
            }
        }
        found.swap(cut);
    }
    for (const int64_t k : found)
        cut_[size_t(k)] = 1;
    suspects_ = suspects_ || !found.empty();
}

// Suspects: every good sample that the median of its neighbours' estimates misses, judged
// again while new suspects appear near it (a patch is taken off ring by ring).
// (Wrapped phase: after the samples cut off from the wave.)
void Rule::peel()
{
    if (cycle_ > 0.0 && onGrid(l_)) {
        cutOff();
        measureOwn();
        markUsable();
    }
    std::vector<unsigned char> dirty(size_t(N_), 1);
    std::vector<int64_t> found; // the samples a round finds (few), g * N + i
    std::vector<int64_t> maybe; // curved(): those beyond the lowest amplitudes about them
    std::mutex finding;
    for (int round = 0; round < kSearchPixels; ++round) {
        if (round > 0) {
            measureOwn();
            markUsable();
        }
        found.clear();
        maybe.clear();
        mre_host().spread(N_, 2048, [&](int64_t from, int64_t to) {
            std::vector<double> window;
            window.reserve(64);
            Estimates es;
            Estimate p;
            const bool series = scale_ == Scale::Series;
            // Per pixel of the piece: the smallest amplitude about it (the fast path of a
            // series) and the local amplitude once measured (-1 before).
            std::vector<double> least(size_t(to - from), 0.0), local(size_t(to - from), -1.0);
            std::vector<int64_t> mine, mineMaybe;
            if (round == 0 && series)
                for (int64_t i = from; i < to; ++i)
                    least[size_t(i - from)] = leastOwn(0, i);
            // Group by group, so that each pass reads one image.
            for (int64_t g = 0; g < G_; ++g)
                for (int64_t i = from; i < to; ++i) {
                    if (!dirty[size_t(i)] || !good(g, i))
                        continue;
                    if (round == 0
                        && plainlyGood(g, i, series ? least[size_t(i - from)] : leastOwn(g, i)))
                        continue;
                    estimates(g, i, es);
                    if (!predict(es, p))
                        continue;
                    double r = residual(g, i, p);
                    // Real values without a time axis: a neighbour's own value misses a ramp
                    // by its step, which the median of lines through two good samples does
                    // not (across an object two pixels wide, the one line along it against
                    // the neighbours across); a line carried past a bend misses where a
                    // neighbour does not: either speaks. In the first round only, where the
                    // neighbours are as the data are: later, lines reach past the suspects
                    // from farther off, and a carried line meets a glitch as readily.
                    if (round == 0 && curved() && predict(es, p, true))
                        r = std::fmin(r, residual(g, i, p));
                    // Wrapped, the reach is never below its floor and the screen is off: a
                    // sample within the floor is no suspect, whatever the amplitudes about it.
                    if (cycle_ > 0.0 && r <= kWrappedFloor * cycle_)
                        continue;
                    double& l = local[size_t(i - from)];
                    // Real values without a time axis whose estimates are neighbours' own
                    // values alone (a sliver of an object, one or two pixels across at an
                    // edge) miss by a ramp's step, which second differences do not measure:
                    // the screen, which reads second differences farther off, does not judge
                    // them, and the neighbourhood's steps do.
                    bool screen = true;
                    if (curved()) {
                        screen = false;
                        for (int k = 0; k < kKinds && !screen; ++k)
                            screen = es.have[k] && es.line[k];
                    }
                    if (l < 0.0 || !series)
                        l = std::fmin(std::fmin(localAmplitude(g, i, window),
                                          screen ? screenAmplitude(g, i, window)
                                                 : std::numeric_limits<double>::infinity()),
                            typicalAmplitude(g, i, window));
                    // There, with two offsets, where fewer than kWindowLeast samples measure
                    // (a sliver of a few pixels), a neighbour's value also misses by the wave's
                    // step, which the sliver's own steps (a ramp's, or one axis's alone) need
                    // not measure: the wave's amplitude through the offsets beside it does.
                    if (curved() && !screen && G_ >= 2) {
                        localAmplitude(g, i, window);
                        if (int64_t(window.size()) < kWindowLeast)
                            l = std::fmax(l, spreadBeside(i));
                    }
                    // Wrapped, on a thin object the steps about a patch are mostly the patch's
                    // own: no more than those along the object.
                    if (cycle_ > 0.0 && !series)
                        l = std::fmin(l, kThinStepShare * thinSteps(g, i, window));
                    const double limit = reach(l);
                    // The screen, where the neighbours disagree (a patch's edge or corner)
                    // or the sample is some way off: elsewhere a patch is taken off from its
                    // edges in. On a thin object, also against the object's good samples
                    // farther along it (a patch there is most of the neighbourhood).
                    if (r > limit
                        || (round == 0 && (r > 0.25 * limit || disagree(es) > 0.5 * limit)
                            && farFromItsWindow(g, i, limit, window))
                        || (round == 0 && farAlongThin(g, i, window))) {
                        mine.push_back(g * N_ + i);
                    } else if (curved() && r > reach(lowAmplitude(g, i, window))) {
                        // Within a reach that a line or patch about it may have raised.
                        mineMaybe.push_back(g * N_ + i);
                    }
                }
            if (!mine.empty() || !mineMaybe.empty()) {
                const std::lock_guard<std::mutex> hold(finding);
                found.insert(found.end(), mine.begin(), mine.end());
                maybe.insert(maybe.end(), mineMaybe.begin(), mineMaybe.end());
            }
        });
        if (!maybe.empty())
            judgeWithout(found, maybe);
        if (found.empty())
            break;
        suspects_ = true;
        std::fill(dirty.begin(), dirty.end(), 0);
        for (const int64_t k : found) {
            const int64_t i = k % N_;
            {
                state_[size_t(k)] = kSuspect;
                const int64_t x = planes_.x(i), y = planes_.y(i);
                for (int64_t dy = -kSearchPixels; dy <= kSearchPixels; ++dy)
                    for (int64_t dx = -kSearchPixels; dx <= kSearchPixels; ++dx) {
                        const int64_t j = step(i, x, y, dx, dy);
                        if (j >= 0)
                            dirty[size_t(j)] = 1;
                    }
            }
        }
    }
    // Wrapped: what is left of a patch that agrees with itself at an object's rim, where
    // patches crowd the square that measures the typical steps, was joined to the wave
    // through its ring; with the ring taken off, it is cut off from the wave again.
    if (cycle_ > 0.0 && onGrid(l_) && suspects_) {
        cutOff(true);
    }
}

// Where bad samples are most of the neighbourhood, the second differences across them raise
// every measure about them (their upper quartile, the square's median) to their errors, while
// their estimates, made mostly of one another, miss by less than the reach. Taken out together
// with the suspects, they no longer measure: what is left of the object about them measures
// the wave, and the estimates come from it. A good sample of a steep part of the wave, which
// the lowest amplitudes about it do not reach, is judged so too, by the good samples left
// about it; the low rank keeps such samples few (by the square's lowest amplitude itself, a
// steep envelope's steep part would be taken out whole and its gentle part measure it).
void Rule::judgeWithout(std::vector<int64_t>& found, const std::vector<int64_t>& maybe)
{
    for (const int64_t k : found)
        state_[size_t(k)] = kSuspect;
    for (const int64_t k : maybe)
        state_[size_t(k)] = kSuspect;
    measureOwn();
    markUsable();
    std::vector<unsigned char> stays(maybe.size(), 0);
    mre_host().spread(int64_t(maybe.size()), 256, [&](int64_t from, int64_t to) {
        std::vector<double> window;
        Estimates es;
        Estimate p;
        for (int64_t n = from; n < to; ++n) {
            const int64_t g = maybe[size_t(n)] / N_, i = maybe[size_t(n)] % N_;
            estimates(g, i, es);
            if (!predict(es, p))
                continue;
            double r = residual(g, i, p);
            if (predict(es, p, true))
                r = std::fmin(r, residual(g, i, p));
            // As in the peel: the screen judges only where a line through two good samples
            // predicts (a sliver's neighbours miss a ramp by its step).
            bool screen = false;
            for (int k = 0; k < kKinds && !screen; ++k)
                screen = es.have[k] && es.line[k];
            const double l = std::fmin(std::fmin(localAmplitude(g, i, window),
                                           screen ? screenAmplitude(g, i, window)
                                                  : std::numeric_limits<double>::infinity()),
                typicalAmplitude(g, i, window));
            stays[size_t(n)] = r > reach(l);
        }
    });
    for (const int64_t k : found)
        state_[size_t(k)] = kGood;
    for (size_t n = 0; n < maybe.size(); ++n) {
        state_[size_t(maybe[n])] = kGood;
        if (stays[n])
            found.push_back(maybe[n]);
    }
    // As the peel found them: the next round measures again with its suspects taken out.
    if (found.empty()) {
        measureOwn();
        markUsable();
    }
}

// Every suspect that one estimate of its good neighbours explains is good again (through the
// offsets: one that explains the pixel's other offsets too, made there of the same samples),
// in turns while some come back (a good sample beside a patch, an edge, a thin object).
void Rule::rescue(std::vector<int64_t> samples)
{
    std::vector<int64_t> suspects;
    if (samples.empty()) {
        for (int64_t k = 0; k < G_ * N_; ++k)
            if (state_[size_t(k)] == kSuspect)
                suspects.push_back(k);
    } else {
        for (const int64_t k : samples)
            if (state_[size_t(k)] == kSuspect)
                suspects.push_back(k);
    }
    const bool series = scale_ == Scale::Series;
    // Along a thin object the suspects come back one after another from its good part (the
    // end of a band whose amplitude grows steeply toward it): as many turns as the square
    // that judges a thin object is wide.
    // (Wrapped, turns in which only lines across suspects bring samples back, below, count
    // apart, bounded as well.)
    for (int round = 0, acrossOnly = 0; round < kThinPixels && !suspects.empty(); ++round) {
        measureOwn();
        markUsable();
        std::vector<unsigned char> back(suspects.size(), 0), acrossBack(suspects.size(), 0);
        mre_host().spread(int64_t(suspects.size()), 256, [&](int64_t from, int64_t to) {
            std::vector<double> window;
            Estimates es;
            std::vector<Estimates> others(static_cast<size_t>(series ? G_ : 0));
            for (int64_t n = from; n < to; ++n) {
                const int64_t g = suspects[size_t(n)] / N_, i = suspects[size_t(n)] % N_;
                estimates(g, i, es);
                if (series)
                    for (int64_t h = 0; h < G_; ++h)
                        if (h != g && judged(h, i))
                            estimates(h, i, others[size_t(h)], 0, g);
                const double limit = reach(rescueAmplitude(g, i, window));
                // Through the offsets, an estimate speaks for the sample only when it also
                // explains the pixel's other offsets (good or suspect), made there from the
                // same neighbours: a neighbour's value misses a steep ramp by one step in
                // every offset, and a glitch about that step off would otherwise come back;
                // of a pixel bad in every offset, one offset or another would.
                const auto explainsTheOthers = [&](int k, double within) {
                    if (!series)
                        return true;
                    for (int64_t h = 0; h < G_; ++h)
                        if (h != g && judged(h, i)
                            && !(others[size_t(h)].have[k]
                                && others[size_t(h)].from[k][0] == es.from[k][0]
                                && others[size_t(h)].from[k][1] == es.from[k][1]
                                && residual(h, i, others[size_t(h)].e[k]) <= within))
                            return false;
                    return true;
                };
                // Wrapped, a neighbour alone is as far off as the steps are steep; real values
                // without a time axis are measured by their second differences, which a
                // ramp has none of, and a neighbour alone misses a ramp by its step: where
                // a line through two good samples exists, lines alone speak.
                bool lines = false;
                if (curved())
                    for (int k = 0; k < kKinds && !lines; ++k)
                        lines = es.have[k] && es.line[k];
                // A wrapped sample cut off from the wave comes back only by a tight line: one
                // carried farther errs by a short wave's bend, which a sample a quarter cycle
                // off may happen to meet.
                const bool cut = !cut_.empty() && cut_[size_t(suspects[size_t(n)])];
                // Nor, wrapped, does a line carried two pixels or more speak for any suspect
                // that a tight line predicts: it errs by a short wave's bend over the pixels
                // it is carried, which a sample a quarter cycle off may meet where every
                // tight line misses it (a neighbour's own value still speaks, as at a thin
                // object's end).
                // (Real values of one or two offsets likewise: a line carried d pixels errs
                // by d (d + 1) / 2 second differences, most of the reach, so that a sample of
                // a patch at an edge comes back by one carried over the patch's others.)
                bool tight = false;
                if (cycle_ > 0.0 || curved())
                    for (int k = 0; k < 12 && !tight; ++k)
                        tight = es.have[k] && es.tight[k];
                // Where fewer than kWindowLeast good samples about it measure (the steep end
                // of a band, whose growing part is all suspect), an estimate made of samples
                // within two pixels of it is also judged by their own amplitudes (a spread
                // through the offsets, a modulus): the wave grows from them by a factor e a
                // pixel at most, so that it departs from them by a few times their amplitude,
                // while a bad sample lies 20 times the largest amplitude about it off.
                const bool few = scale_ != Scale::Steps && int64_t(window.size()) < kWindowLeast;
                const auto within = [&](int k) {
                    double most = -1.0;
                    for (const int64_t j : es.from[k]) {
                        if (j < 0)
                            continue;
                        if (planes_.apart(i, j) > 2)
                            return limit;
                        most = std::fmax(most, double(own_[size_t(series ? j : g * N_ + j)]));
                    }
                    return most >= 0.0 ? std::fmax(limit, reach(most)) : limit;
                };
                // Wrapped, not a line across whose good samples both lie two pixels or more
                // from the sample: carried over suspects on both sides, it misses a good
                // sample by twice the bend or more.
                const auto wide = [&](int k) {
                    return cycle_ > 0.0 && es.across[k] && planes_.apart(i, es.from[k][0]) >= 2
                        && planes_.apart(i, es.from[k][1]) >= 2;
                };
                const auto speaks = [&](int k) {
                    const double at = few && es.have[k] ? within(k) : limit;
                    return es.have[k] && (es.line[k] || !lines) && (!cut || es.tight[k])
                        && !(tight && es.line[k] && !es.tight[k]) && !wide(k)
                        && residual(g, i, es.e[k]) <= at && explainsTheOthers(k, at);
                };
                if (cycle_ > 0.0)
                    for (int k = 0; k < 4 && !acrossBack[size_t(n)]; ++k)
                        acrossBack[size_t(n)] = es.across[k] && speaks(k);
                for (int k = 0; k < (cycle_ > 0.0 ? 12 : kKinds) && !back[size_t(n)]; ++k)
                    if (speaks(k))
                        back[size_t(n)] = 1;
                // Real values without a time axis: also the line from a good neighbour through
                // the next good sample beyond suspects on that side. Beyond a bad line a sliver
                // of the object has no good sample along it, its good neighbours make no line
                // (the bad line lies next to them), and their own values miss a ramp by its
                // step; such a line is made of good samples and misses by its span's second
                // differences, no farther off than the search reaches.
                if (!back[size_t(n)] && curved() && lineOverSuspects(g, i, limit))
                    back[size_t(n)] = 1;
                // On a thin object a suspect is also judged against the object's good samples
                // about it, as they are: beyond a patch, a band's end has no good sample
                // near it to speak for it, or one whose line misses it from afar.
                if (!back[size_t(n)] && alongThin(g, i, true, window) <= 1.0)
                    back[size_t(n)] = 1;
            }
        });
        // Wrapped: while lines across suspects bring some back (the ring the peel took off
        // about a bad line), those alone come back, and the rest are judged again beside
        // them: a line from one side, by a neighbour that is still a suspect, misses a good
        // sample by a short wave's whole bend, which a sample a quarter cycle off may meet,
        // and once back such a sample speaks for the rest of its line through the offsets.
        if (cycle_ > 0.0 && acrossOnly < kThinPixels
            && std::find(acrossBack.begin(), acrossBack.end(), 1) != acrossBack.end()
            && acrossBack != back) {
            back.swap(acrossBack);
            ++acrossOnly;
            --round;
        }
        std::vector<int64_t> still;
        for (size_t n = 0; n < suspects.size(); ++n) {
            if (back[n])
                state_[size_t(suspects[n])] = kGood;
            else
                still.push_back(suspects[n]);
        }
        if (still.size() == suspects.size())
            break;
        suspects.swap(still);
    }
}

bool Rule::lineOverSuspects(int64_t g, int64_t i, double limit) const
{
    const int64_t x = planes_.x(i), y = planes_.y(i);
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s < 2; ++s) {
            const int64_t dx = s ? -kDir[k][0] : kDir[k][0], dy = s ? -kDir[k][1] : kDir[k][1];
            const int64_t a = step(i, x, y, dx, dy);
            if (a < 0 || !good(g, a))
                continue;
            // (The sample next to the neighbour makes the line estimates() already has.)
            for (int64_t d = 2; d <= kSearchPixels; ++d) {
                const int64_t j = step(i, x, y, d * dx, d * dy);
                if (j < 0)
                    break;
                const unsigned char st = state_[size_t(g * N_ + j)];
                if (st == kVoid || (st == kGood && d == 2))
                    break;
                if (st != kGood)
                    continue;
                Estimate e;
                for (int c = 0; c < P_; ++c) {
                    const double u = value(g, a, c);
                    e.v[c] = u + diff(u, value(g, j, c)) / double(d - 1);
                }
                if (residual(g, i, e) <= limit)
                    return true;
                break;
            }
        }
    return false;
}

bool Rule::wrappedWave(int64_t i, const double* d, const std::vector<Estimates>& es, int k,
    double limit, double swing, double largest, const double* step, const double* bend) const
{
    double sum = 0.0;
    int64_t first = -1;
    for (int64_t g = 0; g < G_; ++g)
        if (std::isfinite(d[g])) {
            sum += d[g];
            if (first < 0)
                first = g;
        }
    if (first < 0 || std::fabs(sum) > limit)
        return false;
    if (swing <= 0.0 && G_ >= 4)
        return true;
    double weights = 1.0;
    const int64_t a = es[size_t(first)].from[k][0], b = es[size_t(first)].from[k][1];
    // What the wave's steps and bends along the prediction's direction allow its departure
    // (-1: not measured).
    const int u = k < 4 ? k : k < 12 ? (k - 4) / 2 : (k - 12) / 2;
    double allowed = -1.0;
    if (a >= 0 && b < 0)
        allowed = step[u]; // a neighbour's value
    if (a >= 0 && b >= 0) {
        const int64_t ax = planes_.x(a) - planes_.x(i), ay = planes_.y(a) - planes_.y(i);
        const int64_t bx = planes_.x(b) - planes_.x(i), by = planes_.y(b) - planes_.y(i);
        const double da = double(std::max(std::abs(ax), std::abs(ay)));
        const double db = double(std::max(std::abs(bx), std::abs(by)));
        if (ax * bx + ay * by > 0) {
            weights = 2.0 * da + 1.0;
            // Carried da pixels: the bends at the da pixels from a to the pixel, the m-th
            // weighted by m.
            if (bend[u] >= 0.0)
                allowed = 0.5 * da * (da + 1.0) * bend[u];
        } else if (bend[u] >= 0.0) {
            // Between them: a line misses a bending wave by da db / 2 bends at most.
            allowed = 0.5 * da * db * bend[u];
        }
    }
    const double own = swingOf(d);
    // (Departures all within the floor are no sample's error a quarter cycle or more: a
    // pocket of the object that only lines carried over a patch reach keeps its samples.)
    double farthest = 0.0;
    for (int64_t g = 0; g < G_; ++g)
        if (std::isfinite(d[g]))
            farthest = std::max(farthest, std::fabs(d[g]));
    if (G_ < 4 && farthest > kWrappedFloor * cycle_
        && (weights > 3.0 || (own > (1.0 + weights) * largest && !thin(first, i, false))))
        return false;
    if (allowed >= 0.0 && own > std::max(allowed, floor_))
        return false;
    return swing <= 0.0 || own <= (1.0 + weights) * swing;
}

double Rule::swingOf(const double* d) const
{
    double re = 0.0, im = 0.0;
    int64_t m = 0;
    for (int64_t g = 0; g < G_; ++g)
        if (std::isfinite(d[g])) {
            const double t = 2.0 * M_PI * double(g) / double(G_);
            re += d[g] * std::cos(t);
            im += d[g] * std::sin(t);
            ++m;
        }
    return m == 0 ? 0.0 : 2.0 * std::hypot(re, im) / double(m);
}

double Rule::cleanHarmonic(int64_t i, std::vector<double>& d, std::vector<double>& r) const
{
    // (Wrapped, each value is taken about the one before it, modulo the cycle.)
    int64_t finite = 0, last = -1;
    for (int64_t g = 0; g < G_; ++g) {
        const bool lost = state_[size_t(g * N_ + i)] == kCertain;
        d[size_t(g)] = lost ? std::numeric_limits<double>::quiet_NaN()
            : last < 0      ? value(g, i, 0)
                            : d[size_t(last)] + diff(value(g, i, 0), value(last, i, 0));
        if (!lost) {
            ++finite;
            last = g;
        }
    }
    if (finite < 5)
        return 0.0;
    double harmonic = 0.0, worst = 0.0;
    offsetResiduals(d.data(), G_, r.data(), 4, &harmonic);
    for (int64_t g = 0; g < G_; ++g)
        if (std::isfinite(d[size_t(g)]))
            worst = std::max(worst, r[size_t(g)]);
    return harmonic > 0.0 && worst <= kCleanShare * harmonic ? harmonic : 0.0;
}

// A pixel's suspects through its offsets: their departures from what the good neighbours
// predict, offset by offset, are fitted by the pixel's own constant and harmonic (with 3
// offsets a constant alone, wrapped phase a harmonic alone). A pixel the fit explains (a
// static phase of its own, a sharp source
// moving with the wave), or whose own values are a clean constant and harmonic, keeps them;
// any other leaves them out, and all its samples when most of them are out.
bool Rule::throughOffsets(const std::vector<int64_t>& samples)
{
    // Wrapped phase of a time series is judged so too, its departures taken modulo the cycle
    // (a wave's departures from its neighbours are far under half a cycle).
    const bool wrappedSeries = cycle_ > 0.0 && l_.parts == 1 && G_ >= 3;
    if (scale_ != Scale::Series && !wrappedSeries)
        return false;
    // The pixels with a suspect, and those with an offset not finite: a glitch's pixel,
    // whose other offsets may be bad too and never suspect (see the end). Where most of its
    // offsets are not finite, what is left of them, however well its neighbours predict it
    // along a bad line, is judged by the rest: too few to explain, it is left out below.
    std::vector<int64_t> pixels;
    if (samples.empty()) {
        for (int64_t i = 0; i < N_; ++i) {
            int64_t suspect = 0, certain = 0;
            for (int64_t g = 0; g < G_; ++g) {
                suspect += state_[size_t(g * N_ + i)] == kSuspect;
                certain += state_[size_t(g * N_ + i)] == kCertain;
            }
            if (suspect > 0 || certain > 0)
                pixels.push_back(i);
        }
    } else {
        for (const int64_t k : samples)
            if (state_[size_t(k)] == kSuspect)
                pixels.push_back(k % N_);
        std::sort(pixels.begin(), pixels.end());
        pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    }
    if (pixels.empty())
        return false;
    measureOwn();
    markUsable();
    // A pixel predicts when it is good in every offset, or (a thin object all suspect, a
    // vessel) suspect in every offset; one good in some offsets and suspect in others is a
    // glitch beside good offsets, which would explain a glitch like it next to it.
    pixelPredicts_.assign(size_t(N_), 0);
    for (int64_t i = 0; i < N_; ++i) {
        const auto [good, suspect] = goodAndSuspect(i);
        pixelPredicts_[size_t(i)] = good == G_ ? 2 : suspect == G_ ? 1 : 0;
    }
    std::vector<unsigned char> keep(pixels.size(), 0);
    // Per pixel: how many of its good offsets every kind of estimate misses by more than the
    // reach (of a pixel it does not keep).
    std::vector<int64_t> far(pixels.size(), 0);
    mre_host().spread(int64_t(pixels.size()), 64, [&](int64_t from, int64_t to) {
        std::vector<Estimates> es(static_cast<size_t>(G_));
        std::vector<double> d(static_cast<size_t>(G_)), r(static_cast<size_t>(G_)), window,
            other(static_cast<size_t>(G_)), spare(static_cast<size_t>(G_)),
            nearest(static_cast<size_t>(G_));
        for (int64_t n = from; n < to; ++n) {
            const int64_t i = pixels[size_t(n)];
            // The local amplitude and the largest amplitude of the good pixels about it: a
            // harmonic of the pixel's own far beyond it is no wave's (its amplitude changes
            // by a factor e a pixel at most), but errors that happen to fall on a harmonic.
            // (Wrapped, the steps of each offset's image, the largest of them.)
            double local = 0.0, largest = 0.0;
            for (int64_t g = 0; g < (wrappedSeries ? G_ : 1); ++g) {
                if (wrappedSeries && !judged(g, i))
                    continue;
                local = std::max(local, localAmplitude(g, i, window));
                if (!window.empty())
                    largest = std::max(largest, *std::max_element(window.begin(), window.end()));
            }
            // Where no usable pixel of the object measures, not even across the square that
            // judges a thin object (an object of a few pixels at a corner, all suspect), the
            // pixels that predict it through the offsets, suspect in every offset, measure it
            // by their spread through those offsets. (Beside a patch, good pixels of the
            // object lie in that square and measure it as ever.)
            bool alone = !wrappedSeries && !(local > 0.0);
            if (alone)
                planes_.square(i, kThinPixels, 1,
                    [&](int64_t j) { alone = alone && !usable_[size_t(j)]; });
            if (alone) {
                window.clear();
                planes_.around(i, kReachPixels, [&](int64_t j) {
                    if (pixelPredicts_[size_t(j)] == 1)
                        window.push_back(seriesSpread(j, true));
                });
                if (!window.empty()) {
                    largest = *std::max_element(window.begin(), window.end());
                    local = std::max(rankOf(window, 0.75), 0.0);
                }
            }
            const double limit = reach(local);
            // Wrapped, the largest harmonic through the offsets of the pixels about it that
            // are good in every offset (0: none).
            double swing = 0.0, grows = 1.0, steepens = 1.0;
            double stepped[4] = { -1.0, -1.0, -1.0, -1.0 }, bend[4] = { -1.0, -1.0, -1.0, -1.0 };
            if (wrappedSeries)
                planes_.around(i, kReachPixels, [&](int64_t j) {
                    if (pixelPredicts_[size_t(j)] != 2)
                        return;
                    for (int64_t g = 0; g < G_; ++g)
                        d[size_t(g)] = diff(value(g, j, 0), value(0, j, 0));
                    const double own = swingOf(d.data());
                    swing = std::max(swing, own);
                    // (Its departures from offset 0 fold about the cycle once the wave moves
                    // it by more than half a cycle; on kCleanWrapped offsets or more, values
                    // that, unwrapped from one offset to the next, are a clean harmonic are
                    // one as large as it is.)
                    if (G_ >= kCleanWrapped)
                        swing = std::max(swing, cleanHarmonic(j, other, spare));
                    // Its steps to the next pixels along each direction, and its bends; how
                    // much larger the harmonic of one pixel, and one of two steps in a row,
                    // is than the other's.
                    const int64_t x = planes_.x(j), y = planes_.y(j);
                    for (int u = 0; u < 4; ++u) {
                        const int64_t p = step(j, x, y, kDir[u][0], kDir[u][1]);
                        if (p < 0 || pixelPredicts_[size_t(p)] != 2)
                            continue;
                        for (int64_t g = 0; g < G_; ++g)
                            d[size_t(g)] = diff(value(g, p, 0), value(0, p, 0));
                        const double next = swingOf(d.data());
                        grows = std::max(grows, std::max(own, next) / std::min(own, next));
                        for (int64_t g = 0; g < G_; ++g)
                            d[size_t(g)] = diff(value(g, p, 0), value(g, j, 0));
                        const double ahead = swingOf(d.data());
                        stepped[u] = std::max(stepped[u], ahead);
                        const int64_t q = step(j, x, y, -kDir[u][0], -kDir[u][1]);
                        if (q < 0 || pixelPredicts_[size_t(q)] != 2)
                            continue;
                        for (int64_t g = 0; g < G_; ++g) {
                            r[size_t(g)] = diff(value(g, j, 0), value(g, q, 0));
                            d[size_t(g)] -= r[size_t(g)];
                        }
                        const double behind = swingOf(r.data());
                        steepens = std::max(
                            steepens, std::max(ahead, behind) / std::min(ahead, behind));
                        bend[u] = std::max(bend[u], swingOf(d.data()));
                    }
                });
            // What a harmonic of the pixel's own is measured by: wrapped, on a thin object,
            // the wave's harmonic about it too, for the steps measured there are those along
            // the object (none across it, and a staircase corner steps across).
            const double scale
                = wrappedSeries && thin(0, i, false) ? std::max(largest, swing) : largest;
            // The steps and bends where the pixel lies, up to a pixel beyond the farthest
            // that measures them: as many times larger as the wave grows pixel by pixel (an
            // envelope; the lesser of how its harmonics and its steps grow, as the cycle may
            // fold a large wave's departures through the offsets, and waves that cross make
            // their steps uneven), and kTypicalShare for a wave that steepens.
            const double growth = std::min(grows, steepens);
            const double margin = kTypicalShare * std::pow(growth, double(kReachPixels + 1));
            for (int u = 0; u < 4; ++u) {
                stepped[u] = std::isfinite(margin) && stepped[u] >= 0.0 ? margin * stepped[u] : -1.0;
                bend[u] = std::isfinite(margin) && bend[u] >= 0.0 ? margin * bend[u] : -1.0;
            }
            int64_t finite = 0;
            for (int64_t g = 0; g < G_; ++g)
                finite += state_[size_t(g * N_ + i)] != kCertain;
            if (finite < std::min<int64_t>(G_, 4))
                continue;
            // On 5 finite offsets or more (wrapped, kCleanWrapped), a pixel whose own values
            // are a constant and a
            // harmonic within kCleanShare of its amplitude moves as a wave does, whatever
            // its neighbours' predictions do (an object's edge beside a background of noise,
            // whose predictions carry the noise; an object of one pixel at the image's
            // corner), unless the wave about it moves so too with none of the pixels next to
            // it within kGoodReach of its harmonic: errors in every offset that happen to
            // fall on a clean harmonic stand far above the wave about them, while an object
            // goes on beside an edge or along a band. Wrapped, its values unwrapped through
            // the offsets (a wave's pixel steps by under half a cycle from one offset to the
            // next while its amplitude stays under half a cycle over 2 sin(pi / G)): at a
            // staircase corner of a steep wave what its neighbours predict misses it by more
            // than half a cycle in some offsets, but its own values stay a wave's.
            const auto cleanBeside = [&](double harmonic) {
                if (!(harmonic > 0.0))
                    return false;
                bool beside = false, wave = false;
                planes_.around(i, kReachPixels, [&](int64_t j) {
                    if (beside)
                        return;
                    const double h = cleanHarmonic(j, other, spare);
                    wave = wave || h > 0.0;
                    beside = planes_.apart(i, j) <= 1 && kGoodReach * h >= harmonic;
                });
                return beside || !wave;
            };
            if (wrappedSeries ? finite >= kCleanWrapped : scale_ == Scale::Series && finite >= 5) {
                if (cleanBeside(cleanHarmonic(i, d, r))) {
                    keep[size_t(n)] = 1;
                    continue;
                }
            }
            // Each kind of estimate that every finite offset has, so that each offset is
            // measured against the same neighbours: of good neighbours, else (a thin object
            // all suspect) of suspects too. The pixel is explained when one kind explains it
            // (along a vessel, its static phase is not seen; across it, it is a constant).
            bool any = false;
            std::fill(nearest.begin(), nearest.end(), std::numeric_limits<double>::infinity());
            for (int pass = 0; pass < 2 && !any && !keep[size_t(n)]; ++pass) {
                for (int64_t g = 0; g < G_; ++g)
                    estimates(g, i, es[size_t(g)], pass + 1);
                // Wrapped, as in the rescue: where a tight line predicts the pixel (the same
                // samples in every offset), a line carried two pixels or more does not speak
                // for it. Its weights and the bends it may miss by allow a harmonic as large
                // as errors in every offset that happen to fall on one.
                bool tight = false;
                if (wrappedSeries)
                    for (int k = 0; k < 12 && !tight; ++k)
                        tight = es[0].have[k] && es[0].tight[k];
                for (int k = 0; k < kKinds && !keep[size_t(n)]; ++k) {
                    if (tight && es[0].have[k] && es[0].line[k] && !es[0].tight[k])
                        continue;
                    bool all = true;
                    for (int64_t g = 0; g < G_ && all; ++g) {
                        d[size_t(g)] = std::numeric_limits<double>::quiet_NaN();
                        if (state_[size_t(g * N_ + i)] == kCertain)
                            continue;
                        all = es[size_t(g)].have[k];
                        if (all)
                            d[size_t(g)] = diff(value(g, i, 0), es[size_t(g)].e[k].v[0]);
                    }
                    if (!all)
                        continue;
                    any = true;
                    for (int64_t g = 0; g < G_; ++g)
                        if (std::isfinite(d[size_t(g)]))
                            nearest[size_t(g)]
                                = std::fmin(nearest[size_t(g)], std::fabs(d[size_t(g)]));
                    double worst = 0.0, harmonic = 0.0;
                    if (G_ >= 4) {
                        offsetResiduals(d.data(), G_, r.data(), 4, &harmonic);
                        for (int64_t g = 0; g < G_; ++g)
                            if (std::isfinite(d[size_t(g)]))
                                worst = std::max(worst, r[size_t(g)]);
                    } else if (wrappedSeries) {
                        // Wrapped phase carries no static phase of its own: a wave's
                        // departures from one linear prediction are a harmonic through the
                        // 3 offsets without a constant, and what the harmonic alone leaves
                        // is that constant, 3 times their mean left out one at a time.
                        harmonic = swingOf(d.data());
                        for (const double u : d)
                            worst += u;
                        worst = std::fabs(worst);
                    } else {
                        std::vector<double> m(d);
                        const double c = medianOf(m);
                        for (const double u : d)
                            worst = std::max(worst, std::fabs(u - c));
                    }
                    // (A clean harmonic of the departures is judged beside the wave about
                    // it as a clean one of the values is above.) Wrapped phase carries no
                    // static phase of its own and no source that the prediction misses in
                    // proportion to it: a wave's departures from a linear prediction are its
                    // harmonic alone, and what is left is within the reach, however large the
                    // harmonic (errors in every offset that lie near a harmonic leave more).
                    const double share = wrappedSeries ? 0.0 : kHarmonicShare * harmonic;
                    keep[size_t(n)]
                        = (finite >= 5 && worst <= kCleanShare * harmonic && cleanBeside(harmonic))
                        || (harmonic <= kGoodReach * scale && worst <= std::max(limit, share));
                    if (keep[size_t(n)] && wrappedSeries)
                        keep[size_t(n)]
                            = wrappedWave(i, d.data(), es, k, limit, swing, largest, stepped, bend);
                }
            }
            if (!keep[size_t(n)])
                for (int64_t g = 0; g < G_; ++g)
                    far[size_t(n)] += good(g, i) && std::isfinite(nearest[size_t(g)])
                        && nearest[size_t(g)] > limit;
        }
    });
    bool back = false;
    for (size_t n = 0; n < pixels.size(); ++n) {
        const int64_t i = pixels[n];
        if (keep[n]) {
            for (int64_t g = 0; g < G_; ++g)
                if (state_[size_t(g * N_ + i)] == kSuspect) {
                    state_[size_t(g * N_ + i)] = kGood;
                    back = true;
                }
            continue;
        }
        // A pixel most of whose offsets are bad, and that its own constant and harmonic do
        // not explain, is bad in every offset: the errors of the rest are no smaller, only
        // its neighbours' predictions happened to meet them. Its good offsets that no kind
        // of estimate from the pixels good in every offset comes within reach of count as
        // bad too: where a patch bad in every offset is most of a small object's corner, the
        // peel measured its samples against the patch's own spread, and only now do its
        // neighbours measure the wave.
        int64_t out = far[n];
        for (int64_t g = 0; g < G_; ++g)
            out += state_[size_t(g * N_ + i)] == kSuspect || state_[size_t(g * N_ + i)] == kCertain;
        if (2 * out > G_)
            for (int64_t g = 0; g < G_; ++g)
                if (state_[size_t(g * N_ + i)] == kGood)
                    state_[size_t(g * N_ + i)] = kSuspect;
    }
    return back;
}

// Once the suspects are settled, a thin object is screened again about the samples left out,
// against its good samples alone: where patches were most of the object about a sample, the
// first screen measured them as typical. Every new suspect goes through the rescue and the
// offsets as the first ones did; true when some remain.
bool Rule::screenAboutLeftOut()
{
    if (scale_ == Scale::Steps)
        return false;
    // The pixels whose square (moved inside the plane) may hold a left-out sample: within
    // kThinPixels - 1 of one along x and y.
    const int64_t nx = planes_.nx, ny = planes_.ny, planes = N_ / (nx * ny);
    const int64_t span = kThinPixels - 1;
    std::vector<unsigned char> out(size_t(N_), 0), rows(size_t(N_), 0), near(size_t(N_), 0);
    bool any = false;
    for (int64_t k = 0; k < G_ * N_; ++k)
        if (state_[size_t(k)] == kSuspect || state_[size_t(k)] == kCertain) {
            out[size_t(k % N_)] = 1;
            any = true;
        }
    if (!any)
        return false;
    // Separable: along each row, then along each column (counts in a sliding window).
    const auto spreadLine = [&](const std::vector<unsigned char>& from, std::vector<unsigned char>& to,
                                int64_t start, int64_t stride, int64_t length) {
        int64_t count = 0;
        for (int64_t a = 0; a < std::min(span, length); ++a)
            count += from[size_t(start + a * stride)];
        for (int64_t a = 0; a < length; ++a) {
            if (a + span < length)
                count += from[size_t(start + (a + span) * stride)];
            if (a - span - 1 >= 0)
                count -= from[size_t(start + (a - span - 1) * stride)];
            to[size_t(start + a * stride)] = count > 0;
        }
    };
    for (int64_t z = 0; z < planes; ++z) {
        for (int64_t y = 0; y < ny; ++y)
            spreadLine(out, rows, z * nx * ny + y * nx, 1, nx);
        for (int64_t x = 0; x < nx; ++x)
            spreadLine(rows, near, z * nx * ny + x, nx, ny);
    }
    // Of those, the pixels on a thin object (on a wide one nothing is measured again).
    std::vector<int64_t> pixels;
    std::mutex finding;
    mre_host().spread(N_, 4096, [&](int64_t from, int64_t to) {
        std::vector<int64_t> mine;
        for (int64_t i = from; i < to; ++i)
            if (near[size_t(i)] && thin(0, i, true))
                mine.push_back(i);
        if (!mine.empty()) {
            const std::lock_guard<std::mutex> hold(finding);
            pixels.insert(pixels.end(), mine.begin(), mine.end());
        }
    });
    if (pixels.empty())
        return false;
    measureOwn();
    markUsable();
    std::vector<int64_t> found;
    plainThin_ = true;
    mre_host().spread(int64_t(pixels.size()), 256, [&](int64_t from, int64_t to) {
        std::vector<double> window;
        std::vector<int64_t> mine;
        for (int64_t n = from; n < to; ++n) {
            const int64_t i = pixels[size_t(n)];
            for (int64_t g = 0; g < G_; ++g)
                if (good(g, i)
                    && (farAlongThin(g, i, window)
                        || (!ownPartKnown(i) && alongThin(g, i, true, window) > 1.0)))
                    mine.push_back(g * N_ + i);
        }
        if (!mine.empty()) {
            const std::lock_guard<std::mutex> hold(finding);
            found.insert(found.end(), mine.begin(), mine.end());
        }
    });
    plainThin_ = false;
    if (found.empty())
        return false;
    for (const int64_t k : found)
        state_[size_t(k)] = kSuspect;
    rescue(found);
    throughOffsets(found);
    return std::any_of(found.begin(), found.end(),
        [&](int64_t k) { return state_[size_t(k)] == kSuspect; });
}

// On a thin object between patches every sample about a pixel may be left out in the offsets
// it is suspect in, so that nothing along the object speaks for it; its own good offsets do:
// with 3 good offsets or more (of 4 or more), their constant and harmonic, which a wave's
// pixel follows exactly, predict its suspect offsets, and those within the reach of the
// amplitude about it (or of the good offsets' own spread) are good again.
void Rule::byOwnOffsets()
{
    if (scale_ != Scale::Series || G_ < 4)
        return;
    std::vector<int64_t> back;
    std::vector<double> window, v(static_cast<size_t>(G_));
    for (int64_t i = 0; i < N_; ++i) {
        const auto [good, suspect] = goodAndSuspect(i);
        if (suspect == 0 || good < 3)
            continue;
        if (!thin(0, i, true))
            continue;
        // The fit of a constant and a harmonic to the good offsets.
        for (int64_t g = 0; g < G_; ++g)
            v[size_t(g)] = this->good(g, i) ? value(g, i, 0) : std::numeric_limits<double>::quiet_NaN();
        OffsetFit f;
        if (!f.fit(v.data(), G_, 3))
            continue;
        const double limit = reach(std::fmax(localAmplitude(0, i, window), double(seriesSpread(i))));
        const auto fitted = [&](int64_t g) { return f.at(g, G_); };
        // The good offsets themselves must lie on it.
        bool on = true;
        for (int64_t g = 0; g < G_ && on; ++g)
            on = !this->good(g, i) || std::fabs(value(g, i, 0) - fitted(g)) <= limit;
        if (!on)
            continue;
        for (int64_t g = 0; g < G_; ++g)
            if (state_[size_t(g * N_ + i)] == kSuspect && std::fabs(value(g, i, 0) - fitted(g)) <= limit)
                back.push_back(g * N_ + i);
    }
    for (const int64_t k : back)
        state_[size_t(k)] = kGood;
}

// A good sample beside a left-out one that no good sample predicts (the end of a thin object
// beyond a glitch, a pixel bad in every offset whose neighbours are left out) was never
// judged: on a thin object it is left out when it lies beyond the reach of the object's good
// samples about it, as they are.
void Rule::besideLeftOut()
{
    const int64_t S = G_ * N_;
    std::vector<unsigned char> beside(size_t(N_), 0);
    bool any = false;
    for (int64_t k = 0; k < S; ++k) {
        const unsigned char st = state_[size_t(k)];
        if (st != kSuspect && st != kCertain)
            continue;
        const int64_t i = k % N_;
        beside[size_t(i)] = 1;
        planes_.around(i, 1, [&](int64_t j) { beside[size_t(j)] = 1; });
        any = true;
    }
    if (!any)
        return;
    std::vector<int64_t> out;
    std::vector<double> window;
    Estimates es;
    for (int64_t i = 0; i < N_; ++i) {
        if (!beside[size_t(i)])
            continue;
        for (int64_t g = 0; g < G_; ++g) {
            if (!good(g, i))
                continue;
            estimates(g, i, es);
            if (unjudged(es) && alongThin(g, i, true, window) > 1.0)
                out.push_back(g * N_ + i);
        }
    }
    for (const int64_t k : out)
        state_[size_t(k)] = kSuspect;
}

void Rule::initialise()
{
    const bool series = scale_ == Scale::Series;
    if (series) {
        own_.assign(size_t(N_), 0.0f);
        usable_.assign(size_t(N_), 0);
        measured_ = true;
    }
    mre_host().spread(N_, 8192, [&](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i) {
            bool any = false, clean = true;
            for (int64_t g = 0; g < G_; ++g) {
                bool zero = true;
                unsigned char& st = state_[size_t(g * N_ + i)];
                for (int c = 0; c < l_.parts; ++c) {
                    const double v = value(g, i, c);
                    if (!std::isfinite(v)) {
                        st = kCertain;
                        zero = false;
                        break;
                    }
                    zero = zero && v == 0.0;
                }
                if (zero)
                    st = kVoid;
                any = any || st == kGood;
                clean = clean && (st == kGood || st == kVoid);
            }
            if (series) {
                own_[size_t(i)] = seriesSpread(i);
                usable_[size_t(i)] = any && clean;
            }
        }
    });
}

void Rule::run()
{
    // A floor far below the data's own amplitudes and above the rounding of their values,
    // so that a region of one value is judged against the wave rather than against nothing.
    if (!measured_) {
        measureOwn();
        markUsable();
    }
    {
        // Every step-th amplitude and sample, gathered in pieces on the host's threads (a
        // rank does not depend on the order).
        std::vector<double> a, v;
        std::mutex gathering;
        const int64_t ownCount = int64_t(own_.size()), samples = G_ * N_;
        const int64_t ownStep = std::max<int64_t>(1, ownCount / 65536);
        const int64_t sampleStep = std::max<int64_t>(1, samples / 65536);
        const int64_t ownTaken = (ownCount + ownStep - 1) / ownStep;
        const int64_t samplesTaken = (samples + sampleStep - 1) / sampleStep;
        mre_host().spread(std::max(ownTaken, samplesTaken), 4096, [&](int64_t from, int64_t to) {
            std::vector<double> mine, values;
            for (int64_t m = from; m < std::min(to, ownTaken); ++m) {
                const size_t k = size_t(m * ownStep);
                if (usable_[k] && std::isfinite(own_[k]))
                    mine.push_back(own_[k]);
            }
            for (int64_t m = from; m < std::min(to, samplesTaken); ++m) {
                const int64_t k = m * sampleStep;
                if (state_[size_t(k)] == kGood)
                    for (int c = 0; c < P_; ++c)
                        values.push_back(std::fabs(value(k / N_, k % N_, c)));
            }
            const std::lock_guard<std::mutex> hold(gathering);
            a.insert(a.end(), mine.begin(), mine.end());
            v.insert(v.end(), values.begin(), values.end());
        });
        // (The upper quartiles: bad samples, a tenth of a small object, do not raise it.)
        floor_ = std::max({ 1e-3 * std::max(rankOf(a, 0.75), 0.0),
            4e-7 * std::max(rankOf(v, 0.75), 0.0), 1e-30 });
    }
    peel();
    if (suspects_) {
        rescue();
        // A suspect whose neighbours are suspects in other offsets (the end of a thin object)
        // has no neighbour good in every offset to predict it until they come back through
        // the offsets themselves: again while pixels come back (along a steep thin object
        // each of whose pixels is suspect in some offset, a run of them comes back from its
        // ends a pixel or two a pass; the passes are bounded, so the rule stays linear).
        for (int round = 0; round < 8 && throughOffsets(); ++round) {
        }
    }
    for (int round = 0; round < kSearchPixels && screenAboutLeftOut(); ++round) {
    }
    byOwnOffsets();
    besideLeftOut();
}

} // namespace

// The contract, for data of the class it is made for: wave images (offset images of a time
// series, or one complex harmonic), 2-D or stacks of planes, each plane judged in itself.
// 1. Never left out: any sample of a wave field the grid samples (wavelengths of 4 pixels
//    and more, an amplitude that changes by at most a factor e from one pixel to the next,
//    any amplitude, offset or ramp, 1 to 8 or more offsets or a harmonic, wrapped phase
//    with steps up to 0.8 pi a pixel), in an object of any shape (a disc, a band one or two
//    pixels wide, an object touching the image's edges) beside a background of zeros, and
//    with 3 offsets or more thin structures that carry a static phase of their own
//    (vessels); beside a noise background with 5 offsets or more. (With 4 offsets, any four
//    values are a constant, a harmonic and one alternating term, so the departures of an
//    edge pixel over noise and those of a pixel bad in every offset are the same kind of
//    vector, the edge's harmonic as far above its noise neighbours as a bad pixel's; and a
//    thin object over noise with a harmonic or 1-2 offsets is a bad line over a smooth
//    wave: no rule that sees one image holds both clauses there.)
// 2. Always left out, and no good sample farther than one pixel from them: values that are
//    not finite; finite samples whose error is 20 times the local amplitude of the good
//    field or more (the largest amplitude of the good samples within three pixels), alone
//    or in patches of up to 5 x 5 samples a pixel apart (blocks, lines, several patches),
//    in one offset or with different errors in different offsets (what lies 20 local
//    amplitudes or more from the part they share), at the edges and corners too; whole
//    rows or columns of such samples. For wrapped phase this holds where the wave is gentle
//    (steps under a tenth of a cycle) for samples more than a quarter cycle off modulo the
//    cycle, in one offset or in every offset. Beside any offset or ramp, with one or two
//    offsets too: there the local amplitude is measured by second differences, which a ramp
//    has none of.
// 3. Between (errors of 1 to 20 local amplitudes, larger patches, the same error added to
//    every offset of a pixel, a static band in one offset or a harmonic) it may keep or
//    leave out; it never leaves out a good neighbour in place of a bad sample.
// How. A wave changes smoothly from pixel to pixel and moves each pixel harmonically
// through the offsets; a glitch stands out from both. Each sample is predicted, in its
// plane and part, from good samples only, along four directions (the line between the
// nearest good samples on each side within five pixels, else from the one side, so that
// an image edge is judged from inside it), and measured against the local amplitude (the
// upper quartile, over the 7 x 7 pixels about it, of the amplitudes of good pixels: the
// spread through the offsets, the modulus of a harmonic, else for real values the second
// differences (the larger of a pixel's own and its neighbours' second largest), for wrapped
// phase the steps to the neighbours (along x and along y the smaller of each axis's two
// sides, the larger axis, as a wave along a thin object steps along it; on a thin object no
// more than kThinStepShare times the median steps of its good samples of the kThinPixels
// square, which a patch there, most of the 7 x 7 pixels, does not raise); where one bad
// sample raises its own amplitude, also 1.5 times the median over a 13 x 13 square moved
// inside the image, which a patch at a corner cannot raise; of second differences only
// those measured along three directions or more, as a plane wave along x bends a thin
// object's pixels measured along x and y alone along x only; with two offsets, on a sliver
// of a few pixels that no line reaches, no less than the spread through the offsets of the
// pixels next to it, which measures the wave where the sliver's steps are a ramp's; with two
// offsets a pixel of a wide object that no second difference measures, by its steps, no
// more than its own spread through the offsets, which a ramp does not move).
// Samples of zeros take no part. Wrapped phase is first split into groups of neighbours
// whose steps lie within reach (the floor, or 2.25 times the median of the largest steps over
// a 13 x 13 square): where that median is under a tenth of a cycle (a gentle wave), a group
// that fits in 5 x 5 pixels, other than its plane's largest, which no good sample leads to
// however its samples agree, is suspect (on a thin object, whose staircase pixels are joined
// at their corners too and which a short wave's step cuts into pieces as well, only a group
// the object goes on from at two places apart, where the good samples beyond it predict it
// and miss it, or, predicting it by no line or neighbour, the nearest of them lie farther
// from it than the reach of twice the steps along the object for each pixel between them;
// a band's end beside those cut, which nothing else predicts then, likewise), and comes
// back only by
// a line between good samples on both sides or through the two next to it on one side (a
// line carried farther errs by a short wave's bend; nor does such a line speak for any
// wrapped suspect that one of those predicts). Once the peel below has taken samples off,
// the groups are formed again (what is left of a patch at an object's rim, where patches
// crowd the 13 x 13 square, was joined to the wave through its ring), and a sample of a
// group cut off so is suspect where the good samples beyond the group predict it and miss
// (where no line nor neighbour reaches it, the nearest good sample of each direction within
// five pixels, within the wave's steps over as many pixels as the farthest lies: what is left
// of a patch at a rim, ring taken off, zeros beyond). Then the samples that the median of
// those predictions misses by more than kGoodReach local amplitudes (wrapped phase: by more
// than the reach) become suspects, again and again as the suspects about them change, which
// takes a patch off ring by ring (with one or two offsets of real values, where a line or
// patch and the second differences across it are most of every neighbourhood about it, on a
// corner or a sliver of the object a few rows tall, the samples the prediction misses by
// more than kGoodReach times 1.5 times the second difference that a tenth of the 13 x 13
// square's lie under are taken off with each round's suspects and judged again against the local
// amplitudes measured without them); then every suspect
// that one single prediction of its good neighbours explains is good again (along a thin
// object or an edge, beside a patch; through the offsets only when the same prediction,
// from the same neighbours, explains each other offset of the pixel too; with one or two
// offsets only a line through two good samples where there is one, as a neighbour's own
// value misses a ramp by its step, and not one carried two pixels or more where a line
// across it or through the two next to it exists, as it misses by most of the reach (a
// patch at an edge would come back sample by sample); also the line from a good neighbour
// through the next good sample beyond suspects, which reaches a sliver beyond a bad line;
// where fewer than 6 good samples about it measure, a prediction made of samples within
// two pixels of it also by their own amplitude, a spread or a modulus, as at a band's steep
// end; wrapped, not a line across carried over suspects on both sides; and while lines
// across suspects bring some back, those alone come back, so that the ring the peel took off
// about a bad line returns before the line is judged), and with 3
// offsets or more a pixel whose departures through the offsets its own constant and
// harmonic explain, from any one kind of prediction, keeps its samples (a harmonic far
// beyond its neighbours' amplitude only when it is clean, on 5 offsets or more; predicted
// by pixels good in every offset, or suspect in every offset, never by a glitch beside good
// offsets; wrapped phase too, its departures modulo the cycle: at the end or the corner of a
// thin object a short wave bends by more than its steps, yet departs through the offsets as
// a wave, a harmonic without a constant no larger than the harmonics of the pixels about it
// (on 8 offsets or more also those of their values unwrapped from one offset to the next,
// which the cycle does not fold) times the weights of the prediction, nor than the
// harmonics of their steps and bends along its direction allow (grown as their harmonics
// grow from pixel to pixel; not by a line carried two pixels or more where a tight line
// predicts it, as in the rescue), which a sample a quarter cycle off in one offset, or errors
// in every offset, are not; what the harmonic leaves is within the reach, not a share of the
// harmonic); so does, on 5 offsets or more, a pixel whose own values are a constant and a
// harmonic within 3 % of its amplitude, whatever its neighbours predict (an object's edge beside a
// background of noise, whose predictions carry the noise; wrapped phase on 8 offsets or more,
// its values unwrapped through them, a steep wave's staircase corner), unless the pixels about it move so
// too and none next to it with a harmonic within 8 times its own (errors in every offset
// that fall on a clean harmonic stand far above the wave about them). An estimate that explains each
// offset of a pixel is made of the same samples in each (beside noise, an estimate that
// reaches the noise in one offset and not in another meets a bad value by chance). A pixel
// most of whose offsets are left out, and that is not explained, is left out in every
// offset; so are its good offsets that no kind of prediction comes within reach of, and a
// pixel with an offset not finite is judged so too (about a patch bad in every offset at a
// small object's corner, the peel measured by the patch's own amplitudes, and stopped
// before it reached the last of its samples). On a thin object (a band; with 3 offsets or more, or a harmonic), where a patch
// is most of the 7 x 7 pixels about a sample, the object's good samples of the 15 x 15
// square moved inside the image (of a 23 x 23 one where fewer than 5 are left, as where
// patches cover a band's end or most of the band about a sample) also judge it: beyond 8 times their median amplitude from
// their median it is a suspect, within it (as the values are) a suspect is good again, and
// a sample beside a left-out one that no good sample predicts is left out beyond it. Once
// the suspects are settled, the thin object (also a band along the image's edge) is screened
// so again about the samples left out, by its good samples alone (patches that were most of
// the square took the first screen's median; as the values are where most of a pixel's
// offsets are left out, whose own median the screen would take off), and each new suspect
// is rescued as the first ones were; then, with 4 offsets or more, a pixel of a thin object
// with 3 good offsets or more keeps the suspect ones that their constant and harmonic
// explain (between patches nothing along the object may speak for it).
// Measured with tests/mrelib/test_bad_sample_contract.cpp on 3000 random cases of each of
// clauses 1 and 2: both hold on every case of the classes drawn; not drawn, because the
// rule does not yet hold them, are thin bands in clause 2 (drawn where a band crosses 24
// pixels or more of the plane, with patches on it and lines across it, about one band in
// thirty fails, all of them wrapped: errors a quarter cycle or more off, inside a patch
// that covers the band's end, or that with its ring is most of the square whose steps tell
// a gentle wave, lie within the floor of one another, so that the patch's samples predict
// one another and are never suspect, or come back one from the other);
// noise backgrounds are drawn with 5 offsets or more beside discs, bands and
// edge blocks, for the reason above.
std::vector<unsigned char> find_bad_samples(const float* data, const SampleLayout& l, double cycle)
{
    if (!layoutValid(data, l))
        return {};
    const int64_t N = l.pixels, G = l.groups;
    const size_t samples = size_t(G * N);
    std::vector<unsigned char> state(samples, kGood);
    Rule rule(data, l, cycle, state);
    rule.initialise();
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
                            state[size_t(g * N + i)] = kCertain;
    }
    rule.run();
    mre_host().spread(int64_t(samples), 65536, [&](int64_t from, int64_t to) {
        for (int64_t k = from; k < to; ++k)
            state[size_t(k)] = state[size_t(k)] == kSuspect || state[size_t(k)] == kCertain;
    });
    return state;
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
    std::atomic<int64_t> far { 0 }, notFinite { 0 };
    mre_host().spread(layout.pixels, 16384, [&](int64_t first, int64_t last) {
        int64_t f = 0, n = 0;
        for (int64_t g = 0; g < layout.groups; ++g)
            for (int64_t i = first; i < last; ++i)
                if (d.bad[size_t(g * layout.pixels + i)]) {
                    d.pixels[size_t(i)] = 1;
                    if (finiteSample(data, layout, g, i))
                        ++f;
                    else
                        ++n;
                }
        far += f;
        notFinite += n;
    });
    d.left.far = far.load();
    d.left.not_finite = notFinite.load();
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
    std::atomic<int64_t> finite { 0 }, outside { 0 };
    mre_host().spread(l.pixels, 16384, [&](int64_t first, int64_t last) {
        int64_t f = 0, o = 0;
        for (int64_t g = 0; g < l.groups; ++g)
            for (int64_t i = first; i < last; ++i)
                for (int c = 0; c < l.parts; ++c) {
                    const double v = valueAt(data, l, g, i, c);
                    if (std::isfinite(v)) {
                        ++f;
                        o += int64_t(v < from || v > to);
                    }
                }
        finite += f;
        outside += o;
    });
    return 2 * outside.load() > finite.load();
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
