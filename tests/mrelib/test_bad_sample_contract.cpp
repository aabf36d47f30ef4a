// The bad-sample rule's contract on random cases (mrelib/bad_samples.cpp states it):
// 1. good wave fields of every kind keep every sample of their objects: waves of 4 pixels'
//    wavelength and more, amplitudes that change by up to a factor e a pixel, offsets and
//    ramps (with any number of offsets), 1 to 12 offsets or a harmonic, wrapped phase with steps
//    up to 0.8 pi a pixel, discs, bands of one or two pixels (3 offsets or more, or a
//    harmonic) and objects touching the edges over zeros (wrapped phase too) or beside a
//    noise background (5 offsets or more), vessels with a static phase of their own with 3
//    offsets or more;
// 2. bad samples (not finite, or off by 20 local amplitudes or more) alone, in patches of up to
//    5 x 5 a pixel apart, lines, several patches, whole rows and columns, at edges and
//    corners, in one offset or in every offset with errors that differ (by 20 local
//    amplitudes or more from what they share), in discs, edge blocks (over zeros, or with
//    5 offsets or more over noise) and whole images, beside offsets and ramps with any
//    number of offsets, and in wrapped phase where the wave is gentle (steps under a tenth
//    of a cycle) with errors of 0.27 to 0.73 cycle, are all left out, and no good sample
//    farther than one pixel from them is.
// Clause 2 does not draw thin bands, which the rule does not hold yet; neither clause draws
// noise with 4 offsets or fewer (see drawField).
// Every case is drawn from its own seed, printed when it fails; planes of 2-D and 3-D data.

#include "mrelib/bad_samples.h"
#include "tests/mrelib/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace bad_sample_contract {

constexpr double kPi = 3.14159265358979323846;

enum class Kind { Series, Split, Interleaved, Wrapped };
enum class Shape { Whole, Disc, Band, EdgeBlock };

// One drawn case: the grid, the layout, the good field and where it lies.
struct Case {
    uint64_t seed = 0;
    Kind kind = Kind::Series;
    Shape shape = Shape::Whole;
    int nx = 0, ny = 0, nz = 1, offsets = 1;
    bool noise = false; // a noise background instead of zeros
    std::vector<float> data;
    std::vector<unsigned char> object; // per pixel: 1 in the object (or a vessel)
    std::vector<double> amplitude; // per pixel: the good field's amplitude there
    std::string text;

    int64_t pixels() const { return int64_t(nx) * ny * nz; }
    int groups() const { return kind == Kind::Split || kind == Kind::Interleaved ? 1 : offsets; }
    qv::SampleLayout layout() const
    {
        const int64_t n = pixels();
        qv::SampleLayout l = kind == Kind::Split ? qv::SampleLayout::split_pair(n)
            : kind == Kind::Interleaved          ? qv::SampleLayout::interleaved(n)
                                                 : qv::SampleLayout::images(n, offsets);
        return l.on_grid(nx, ny);
    }
    int parts() const { return kind == Kind::Split || kind == Kind::Interleaved ? 2 : 1; }
    float& at(int g, int64_t i, int c)
    {
        const qv::SampleLayout l = layout();
        return data[size_t(g * l.group_stride + i * l.pixel_stride + c * l.part_stride)];
    }
    double cycle() const { return kind == Kind::Wrapped ? 2 * kPi : 0.0; }
};

double wrap(double v)
{
    return v - 2 * kPi * std::floor((v + kPi) / (2 * kPi));
}

// A good field drawn from gen; gentle: wrapped phase whose steps stay under a tenth of a
// cycle (for the bad cases), else up to 0.8 pi.
Case drawField(uint64_t seed, bool forBad)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const auto pick = [&](int n) { return int(gen() % uint64_t(n)); };
    Case c;
    c.seed = seed;
    c.kind = Kind(pick(4));
    c.nx = 20 + pick(41);
    c.ny = 20 + pick(37);
    c.nz = pick(4) == 0 ? 2 + pick(2) : 1;
    static const int kOffsets[] = { 1, 2, 3, 4, 5, 6, 8, 12 };
    c.offsets = c.kind == Kind::Wrapped ? kOffsets[2 + pick(6)] : kOffsets[pick(8)];
    c.shape = Shape(pick(4));
    // Bad samples are placed in objects wider than a patch: a patch that covers a thin
    // object across is not a case the rule decides yet.
    if (forBad && c.shape == Shape::Band)
        c.shape = Shape::Disc;
    const bool series = c.kind == Kind::Series || c.kind == Kind::Wrapped;
    // A thin band is drawn with 3 offsets or more (with fewer, the rule does not yet hold
    // it; over noise, see below).
    if (c.shape == Shape::Band && c.offsets < 3)
        c.shape = Shape::Disc;
    // A noise background beside a disc, a band or an edge block, in half the time series of 5
    // offsets or more: drawn from a stream of its own, so that every other case is the case
    // it was before. (With 4 offsets, the departures of an edge pixel over noise and those of
    // a pixel bad in every offset are the same kind of vector: any four values are a
    // constant, a harmonic and one alternating term, and the edge's harmonic stands far
    // above its noise neighbours as a bad pixel's does; a thin object over noise, with a
    // harmonic or 1-2 offsets, is a bad line over a smooth wave. No rule that sees one
    // image holds both clauses there.)
    if (c.kind == Kind::Series && c.offsets >= 5
        && c.shape != Shape::Whole) {
        std::mt19937_64 side(seed ^ 0x6a09e667f3bcc909ull);
        c.noise = side() % 2;
    }
    const int64_t N = c.pixels();
    std::ostringstream text;
    static const char* kKinds[] = { "time series", "harmonic (split)", "harmonic (interleaved)",
        "wrapped time series" };
    static const char* kShapes[] = { "whole image", "disc", "band", "block at an edge" };
    text << kKinds[int(c.kind)] << ", " << c.nx << " x " << c.ny << " x " << c.nz << ", "
         << c.groups() << (series ? " offsets" : " harmonic") << ", " << kShapes[int(c.shape)]
         << (c.shape == Shape::Whole ? "" : c.noise ? " over noise" : " over zeros");
    // The waves: 1 to 3, wavelength 4 to 40 pixels, any direction.
    const int waves = 1 + pick(3);
    struct Wave {
        double kx, ky, a, phase;
    };
    std::vector<Wave> w;
    double slope = 0.0, total = 0.0;
    for (int k = 0; k < waves; ++k) {
        const double lambda = 4.0 + 36.0 * std::pow(u(gen), 2.0);
        const double dir = 2 * kPi * u(gen);
        const double a = std::pow(10.0, 2.0 * u(gen) - 1.0);
        w.push_back({ 2 * kPi / lambda * std::cos(dir), 2 * kPi / lambda * std::sin(dir), a,
            2 * kPi * u(gen) });
        slope += a * 2 * kPi / lambda;
        total += a;
    }
    // The envelope: exp of a linear function, at most 1 a pixel, kept within e^-3 ... e^3.
    // (Steep envelopes for the bad cases are not yet decided: see the note of the rule.
    // Wrapped phase on whole images is drawn gentle as it always was, so that those cases
    // stay the cases they were; wrapped objects, drawn since, and noise take steep ones too.)
    const bool steepAllowed = !forBad && (c.kind != Kind::Wrapped || c.shape != Shape::Whole);
    const double es = pick(3) == 0 && steepAllowed ? u(gen) : 0.2 * u(gen), ed = 2 * kPi * u(gen);
    const double ex = es * std::cos(ed) / std::sqrt(2.0), ey = es * std::sin(ed) / std::sqrt(2.0);
    const double ecx = c.nx * u(gen), ecy = c.ny * u(gen);
    if (c.kind == Kind::Wrapped) {
        // Phase steps: under 0.8 pi a pixel, under 0.2 pi for the bad cases; the envelope
        // grows the steps, so the scale takes its largest value into account.
        const double cap = forBad ? 0.19 * kPi : 0.75 * kPi;
        const double grow = std::exp(3.0) * (1.0 + es);
        const double scale = std::min(1.0, cap / (slope * grow)) * (0.3 + 0.7 * u(gen));
        for (Wave& x : w)
            x.a *= scale;
        total *= scale;
    }
    // Offset and ramp (real data); a static phase the wrapped data start from.
    // (A harmonic carries neither: the time transform removes them.)
    // Ramps on a thin band are not decided yet.
    const bool real = c.kind == Kind::Series && c.shape != Shape::Band;
    const double offset = c.kind == Kind::Wrapped ? 2 * kPi * u(gen)
        : pick(2) && real                         ? total * (200.0 * u(gen) - 100.0)
                                                  : 0.0;
    const double rx = pick(2) && real ? total * (10.0 * u(gen) - 5.0) : 0.0;
    const double ry = pick(2) && real ? total * (10.0 * u(gen) - 5.0) : 0.0;
    text << ", " << waves << " waves of amplitude " << total << ", envelope slope " << es
         << ", offset " << offset << ", ramp " << rx << " " << ry;
    // The object.
    c.object.assign(size_t(N), 1);
    const double cx = c.nx * (1.2 * u(gen) - 0.1), cy = c.ny * (1.2 * u(gen) - 0.1);
    const double radius = (forBad ? 10.0 : 3.0) + 15.0 * u(gen);
    const int bandWidth = 1 + pick(2);
    const double bandDir = kPi * u(gen);
    const int edge = pick(4), depth = (forBad ? 8 : 3) + pick(10);
    for (int64_t i = 0; i < N; ++i) {
        const int x = int(i % c.nx), y = int(i / c.nx % c.ny);
        bool in = true;
        switch (c.shape) {
        case Shape::Whole:
            break;
        case Shape::Disc:
            in = std::hypot(x - cx, y - cy) <= radius;
            break;
        case Shape::Band: {
            // A straight band through (cx, cy), one or two pixels wide (by rows or columns).
            const double t = std::tan(bandDir);
            if (std::fabs(t) <= 1.0) {
                const int yy = int(std::floor(cy + (x - cx) * t));
                in = y >= yy && y < yy + bandWidth;
            } else {
                const int xx = int(std::floor(cx + (y - cy) / t));
                in = x >= xx && x < xx + bandWidth;
            }
            break;
        }
        case Shape::EdgeBlock:
            in = edge == 0 ? x < depth : edge == 1 ? y < depth : edge == 2 ? x >= c.nx - depth
                                                                          : y >= c.ny - depth;
            break;
        }
        c.object[size_t(i)] = in;
    }
    // A vessel: a one-pixel line of a static phase of its own (3 offsets or more).
    int vessel = -1;
    double vesselPhase = 0.0;
    if (series && c.offsets >= 3 && c.kind != Kind::Wrapped && pick(3) == 0 && !forBad) {
        vessel = pick(c.nx);
        vesselPhase = total * (2.0 + 30.0 * u(gen)) * (pick(2) ? 1 : -1);
        text << ", a vessel at x " << vessel << " of " << vesselPhase;
    }
    c.text = text.str();
    const int G = c.groups(), P = c.parts();
    c.data.assign(size_t(N) * size_t(G) * size_t(P), 0.0f);
    c.amplitude.assign(size_t(N), 0.0);
    std::normal_distribution<double> normal;
    const double noise = total * std::pow(10.0, -1.0 - 3.0 * u(gen));
    for (int64_t i = 0; i < N; ++i) {
        const int x = int(i % c.nx), y = int(i / c.nx % c.ny), z = int(i / (int64_t(c.nx) * c.ny));
        const double env = std::exp(std::clamp(ex * (x - ecx) + ey * (y - ecy), -3.0, 3.0));
        c.amplitude[size_t(i)] = c.object[size_t(i)] ? total * env : 0.0;
        for (int g = 0; g < G; ++g)
            for (int p = 0; p < P; ++p) {
                double v = 0.0;
                if (!c.object[size_t(i)]) {
                    if (c.noise)
                        v = noise * normal(gen);
                    c.at(g, i, p) = float(v);
                    continue;
                }
                for (const Wave& k : w) {
                    const double ph = k.kx * x + k.ky * y + 0.7 * z + k.phase;
                    if (series)
                        v += k.a * env * std::cos(ph - 2 * kPi * g / G);
                    else
                        v += k.a * env * (p == 0 ? std::cos(ph) : -std::sin(ph));
                }
                v += offset + rx * x + ry * y;
                if (x == vessel)
                    v += vesselPhase;
                if (c.kind == Kind::Wrapped)
                    v = wrap(v);
                c.at(g, i, p) = float(v);
            }
        if (x == vessel)
            c.object[size_t(i)] = 1;
    }
    return c;
}

// The largest amplitude of the good field within three pixels of pixel i in its plane.
double localAmplitude(const Case& c, int64_t i)
{
    const int x = int(i % c.nx), y = int(i / c.nx % c.ny);
    double a = 0.0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx >= 0 && xx < c.nx && yy >= 0 && yy < c.ny)
                a = std::max(a, c.amplitude[size_t(i + int64_t(dy) * c.nx + dx)]);
        }
    return a;
}

testing::AssertionResult keepsEverySample(uint64_t seed)
{
    Case c = drawField(seed, false);
    const std::vector<unsigned char> bad = qv::find_bad_samples(c.data.data(), c.layout(), c.cycle());
    const int64_t N = c.pixels();
    int64_t out = 0, first = -1;
    for (size_t k = 0; k < bad.size(); ++k)
        if (bad[k] && c.object[k % size_t(N)]) {
            ++out;
            if (first < 0)
                first = int64_t(k);
        }
    if (out == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << "seed " << seed << " (" << c.text << "): " << out << " good samples left out, the first "
        << "at x " << first % N % c.nx << " y " << first % N / c.nx % c.ny << " plane "
        << first % N / (int64_t(c.nx) * c.ny) << " group " << first / N;
}

testing::AssertionResult leavesOutEveryBadSample(uint64_t seed)
{
    Case c = drawField(seed, true);
    std::mt19937_64 gen(seed ^ 0x9e3779b97f4a7c15ull);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const auto pick = [&](int n) { return int(gen() % uint64_t(n)); };
    const int64_t N = c.pixels(), plane = int64_t(c.nx) * c.ny;
    const int G = c.groups(), P = c.parts();
    std::vector<unsigned char> spoilt(size_t(N) * size_t(G), 0), near(size_t(N), 0);
    // The patches: 1 to 3 of them, or a whole row or column, anywhere in the object.
    std::ostringstream text;
    const bool line = pick(5) == 0;
    const int patches = line ? 1 : 1 + pick(3);
    // In one offset, or in every offset with a different error in each.
    const bool everyOffset = G >= 2 && pick(3) == 0;
    const int z = pick(c.nz);
    text << (everyOffset ? "in every offset, " : "in one offset, ");
    // An error of 20.5 to 220 local amplitudes, of either sign.
    const auto drawError = [&](int64_t i) {
        const double err = localAmplitude(c, i) * (20.5 + 200.0 * std::pow(u(gen), 2.0));
        return pick(2) ? err : -err;
    };
    const auto spoil = [&](int64_t i, int g, double err, bool notFinite) {
        if (c.kind == Kind::Wrapped)
            err = 2 * kPi * (0.27 + 0.46 * u(gen));
        // A complex sample: its real part, its imaginary part or both.
        const int parts = P == 2 ? 1 + pick(3) : 1;
        for (int p = 0; p < P; ++p) {
            if (!(parts & (1 << p)))
                continue;
            float& v = c.at(g, i, p);
            if (notFinite)
                v = pick(2) ? std::numeric_limits<float>::quiet_NaN()
                            : std::numeric_limits<float>::infinity();
            else
                v = float(c.kind == Kind::Wrapped ? wrap(v + err) : v + err);
        }
        spoilt[size_t(g * N + i)] = 1;
    };
    // The object's pixels of plane z, to place patches on.
    std::vector<int64_t> inside;
    for (int64_t i = z * plane; i < (z + 1) * plane; ++i)
        if (c.object[size_t(i)])
            inside.push_back(i);
    if (inside.empty())
        return testing::AssertionSuccess();
    for (int n = 0; n < patches; ++n) {
        const int g0 = pick(G);
        const auto place = [&](int64_t i) {
            if (!c.object[size_t(i)])
                return;
            near[size_t(i)] = 1;
            // Not finite in a tenth of the samples (wrapped phase: always finite).
            const auto notFinite = [&] { return c.kind != Kind::Wrapped && pick(10) == 0; };
            if (!everyOffset) {
                spoil(i, g0, drawError(i), notFinite());
                return;
            }
            // Errors that differ: what the finite ones share in every offset (their median)
            // is the same error added to every offset, which the contract leaves to the
            // rule; what lies 20.5 local amplitudes or more from it in some offset is bad.
            std::vector<double> errors(static_cast<size_t>(G)), finite;
            std::vector<unsigned char> lost(static_cast<size_t>(G));
            for (int g = 0; g < G; ++g)
                lost[size_t(g)] = notFinite();
            for (int tries = 0; tries < 100; ++tries) {
                finite.clear();
                for (int g = 0; g < G; ++g) {
                    errors[size_t(g)] = drawError(i);
                    if (!lost[size_t(g)])
                        finite.push_back(errors[size_t(g)]);
                }
                if (finite.size() < 2)
                    break;
                std::vector<double> sorted = finite;
                const size_t h = sorted.size() / 2;
                std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(h), sorted.end());
                double most = 0.0;
                for (const double e : finite)
                    most = std::max(most, std::fabs(e - sorted[h]));
                if (most >= 20.5 * localAmplitude(c, i))
                    break;
            }
            for (int g = 0; g < G; ++g)
                spoil(i, g, errors[size_t(g)], lost[size_t(g)]);
        };
        if (line) {
            const bool row = pick(2);
            const int64_t at = inside[size_t(pick(int(inside.size())))];
            const int r = row ? int(at / c.nx % c.ny) : int(at % c.nx);
            text << (row ? "row " : "column ") << r;
            for (int k = 0; k < (row ? c.nx : c.ny); ++k)
                place(z * plane + (row ? int64_t(r) * c.nx + k : int64_t(k) * c.nx + r));
            continue;
        }
        // A block of up to 5 x 5 (a line of 2 to 5 when one side is 1), often at an edge,
        // at least a pixel apart from the others (patches that meet make one larger than
        // 5 x 5, which the contract leaves to the rule).
        const int w = 1 + pick(5), h = 1 + pick(5);
        int x0 = 0, y0 = 0;
        bool apart = false;
        for (int tries = 0; tries < 20 && !apart; ++tries) {
            const int64_t at = inside[size_t(pick(int(inside.size())))];
            x0 = int(at % c.nx);
            y0 = int(at / c.nx % c.ny);
            if (pick(3) == 0)
                x0 = pick(2) ? 0 : c.nx - w;
            if (pick(3) == 0)
                y0 = pick(2) ? 0 : c.ny - h;
            apart = true;
            for (int y = std::max(y0 - 1, 0); y < std::min(y0 + h + 1, c.ny) && apart; ++y)
                for (int x = std::max(x0 - 1, 0); x < std::min(x0 + w + 1, c.nx) && apart; ++x)
                    apart = !near[size_t(z * plane + int64_t(y) * c.nx + x)];
        }
        if (!apart)
            continue;
        text << w << " x " << h << " at " << x0 << "," << y0 << "; ";
        for (int y = std::max(y0, 0); y < std::min(y0 + h, c.ny); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, c.nx); ++x)
                place(z * plane + int64_t(y) * c.nx + x);
    }
    const std::vector<unsigned char> bad = qv::find_bad_samples(c.data.data(), c.layout(), c.cycle());
    int64_t missed = 0, wrong = 0, firstMissed = -1, firstWrong = -1;
    for (int64_t k = 0; k < int64_t(bad.size()); ++k) {
        const int64_t i = k % N;
        if (spoilt[size_t(k)] && !bad[size_t(k)]) {
            ++missed;
            if (firstMissed < 0)
                firstMissed = k;
        }
        if (!bad[size_t(k)] || spoilt[size_t(k)] || !c.object[size_t(i)])
            continue;
        // A good sample left out: allowed within one pixel of a bad one.
        const int x = int(i % c.nx), y = int(i / c.nx % c.ny);
        bool beside = false;
        for (int dy = -1; dy <= 1 && !beside; ++dy)
            for (int dx = -1; dx <= 1 && !beside; ++dx) {
                const int xx = x + dx, yy = y + dy;
                beside = xx >= 0 && xx < c.nx && yy >= 0 && yy < c.ny
                    && near[size_t(i + int64_t(dy) * c.nx + dx)];
            }
        if (!beside) {
            ++wrong;
            if (firstWrong < 0)
                firstWrong = k;
        }
    }
    if (missed == 0 && wrong == 0)
        return testing::AssertionSuccess();
    const auto where = [&](int64_t k) {
        std::ostringstream s;
        s << "x " << k % N % c.nx << " y " << k % N / c.nx % c.ny << " plane " << k % N / plane
          << " group " << k / N;
        return s.str();
    };
    return testing::AssertionFailure()
        << "seed " << seed << " (" << c.text << "; " << text.str() << "): " << missed
        << " bad samples kept" << (missed ? " (first " + where(firstMissed) + ")" : "") << ", "
        << wrong << " good samples left out"
        << (wrong ? " (first " + where(firstWrong) + ")" : "");
}

// The draws: each test runs its cases from consecutive seeds (QV_CONTRACT_SEED=n runs the
// one case of seed n, as a failure prints it).
constexpr uint64_t kCases = 3000;

template <class Check> void drawCases(uint64_t first, Check&& check)
{
    qv::test::MemoryHostScope scope;
    if (const char* one = std::getenv("QV_CONTRACT_SEED")) {
        const uint64_t s = std::strtoull(one, nullptr, 10);
        if (s >= first && s < first + kCases) {
            EXPECT_TRUE(check(s));
        }
        return;
    }
    int failed = 0;
    for (uint64_t s = first; s < first + kCases && failed < 10; ++s) {
        const auto r = check(s);
        EXPECT_TRUE(r);
        failed += !r;
    }
}

TEST(BadSampleContract, GoodFieldsKeepEverySample)
{
    drawCases(1, keepsEverySample);
}

TEST(BadSampleContract, BadSamplesAreAllLeftOutAndNoGoodOneFarFromThem)
{
    drawCases(1000001, leavesOutEveryBadSample);
}

} // namespace bad_sample_contract
