// Bad wave samples (not finite, or far from what their neighbours predict) are left out
// before every transform-based step: the data's own bound and the leaving-out itself, then one bad
// sample of each kind at a corner and in the middle of 2-D and 3-D data through the drivers' LFE,
// the direction filters in both modes, the frequency pre- and mid-filters and the Z-only filter
// against the clean run, and through the wave direction analysis.

#include "mrelib/alloc.h"
#include "mrelib/bad_samples.h"
#include "mrelib/direction.h"
#include "mrelib/fft.h"
#include "tests/mrelib/pipeline_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using qv::test::kPi;
using qv::test::PhantomGrid;
using qv::test::PipelineDrivers;
using qv::test::runDriver;
using qv::test::WaveField;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The rule on its own: a sample is judged against what its neighbours in the plane and
// through its pixel's offsets predict, relative to the wave's local amplitude. Oblique waves
// on non-square grids; every case names the samples it must find, and finds no other.
struct RuleCase {
    const char* name;
    int nx, ny, offsets; // offsets 0: one complex harmonic
    double cycle; // > 0: wrapped phase
    std::function<double(int, int, int, int)> value; // x, y, offset (or part), sample
    std::vector<std::array<int, 3>> bad; // x, y, offset of the glitches
    std::function<float(float)> glitch;
};

std::vector<float> ruleData(const RuleCase& c)
{
    const int groups = c.offsets > 0 ? c.offsets : 2;
    std::vector<float> v(size_t(c.nx) * size_t(c.ny) * size_t(groups));
    for (int g = 0; g < groups; ++g)
        for (int y = 0; y < c.ny; ++y)
            for (int x = 0; x < c.nx; ++x) {
                const size_t k = (size_t(g) * size_t(c.ny) + size_t(y)) * size_t(c.nx) + size_t(x);
                v[k] = float(c.value(x, y, g, int(k)));
            }
    for (const auto& b : c.bad) {
        const size_t k = (size_t(b[2]) * size_t(c.ny) + size_t(b[1])) * size_t(c.nx) + size_t(b[0]);
        v[k] = c.glitch(v[k]);
    }
    return v;
}

TEST(BadSampleRule, TheNeighboursJudge)
{
    const double kx = 2 * kPi * 3 / 96, ky = 2 * kPi / 80; // wavelength 30 pixels
    std::mt19937 gen(7);
    std::normal_distribution<double> noise;
    std::vector<double> draws(200000);
    for (double& d : draws)
        d = noise(gen);
    const auto wave = [=](double a) {
        return [=](int x, int y, int g, int) { return a * std::cos(kx * x + ky * y - kPi * g / 4); };
    };
    const auto harmonic = [=](double a) {
        return [=](int x, int y, int part, int) {
            const double p = kx * x + ky * y;
            return a * (part == 0 ? std::cos(p) : std::sin(p));
        };
    };
    const auto source = [](double cx, double cy, std::function<double(double)> f) {
        return [=](int x, int y, int g, int) {
            const double r = std::hypot(x - cx, y - cy);
            return f(r) * std::cos(2 * kPi * r / 30 - kPi * g / 4);
        };
    };
    // A staircase band a pixel wide over zeros, wrapped phase of `offsets` offsets: along x
    // a step down every 6 pixels (40 x 8), along y a step aside every 3 rows (12 x 30);
    // amplitude a, wavelength lambda along it, growing by `slope` every 10 pixels.
    const auto wrappedBand = [](double a, double lambda, double slope, int offsets, bool alongY) {
        return [=](int x, int y, int g, int) {
            if (alongY ? x != y / 3 : y != x / 6)
                return 0.0;
            const int t = alongY ? y : x;
            const double env = std::exp(slope * (t - (alongY ? 15 : 20)) / 10.0);
            const double p
                = a * env * std::cos(2 * kPi * t / lambda - 2 * kPi * g / offsets) + 2.0;
            return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
        };
    };
    const auto set = [](float to) { return [to](float) { return to; }; };
    const auto add = [](float d) { return [d](float v) { return v + d; }; };
    // Wrapped phase moved by a part of a cycle.
    const auto turn = [](double cycles) {
        return [cycles](float v) {
            const double p = v + 2 * kPi * cycles;
            return float(p - 2 * kPi * std::floor((p + kPi) / (2 * kPi)));
        };
    };
    // Row y of a plane nx wide, in offset g.
    const auto rowOf = [](int nx, int y, int g) {
        std::vector<std::array<int, 3>> row;
        for (int x = 0; x < nx; ++x)
            row.push_back({ x, y, g });
        return row;
    };
    // A disc cut by the image's top and right edges, a gentle wave on it, wrapped, and a
    // 4 x 5 patch in offset 2 at its rim: its inside `inside` cycle off, its ring `odd` and
    // `even` cycle off by turns (with x + y).
    const auto rimPatch = [](double inside, double odd, double even) {
        return [=](int x, int y, int g, int) {
            if (std::hypot(x - 9.5, y + 1.2) > 10.0)
                return 0.0;
            const double k = 2 * kPi / 12, dir = 158 * kPi / 180;
            const double phase = k * (std::cos(dir) * x + std::sin(dir) * y);
            double p = 0.15 * std::cos(phase - kPi * g / 2) + 1.0;
            if (g == 2 && x >= 3 && x <= 6 && y >= 3 && y <= 7) {
                const bool edge = x == 3 || x == 6 || y == 3 || y == 7;
                p += 2 * kPi * (!edge ? inside : (x + y) % 2 ? odd : even);
            }
            return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
        };
    };
    const std::vector<std::array<int, 3>> rimPatchSamples = [] {
        std::vector<std::array<int, 3>> patch;
        for (int y = 3; y <= 7; ++y)
            for (int x = 3; x <= 6; ++x)
                if (std::hypot(x - 9.5, y + 1.2) <= 10.0)
                    patch.push_back({ x, y, 2 });
        return patch;
    }();
    const std::vector<std::array<int, 3>> none;
    const std::vector<std::array<int, 3>> spots { { 48, 40, 1 }, { 0, 0, 1 }, { 95, 79, 6 },
        { 95, 0, 0 } };
    std::vector<RuleCase> cases {
        { "clean wave", 96, 80, 8, 0, wave(1.2), none, nullptr },
        { "a 20 % second drive harmonic", 96, 80, 8, 0,
            [=](int x, int y, int g, int) {
                const double p = kx * x + ky * y - kPi * g / 4;
                return 1.2 * std::cos(p) + 0.24 * std::cos(2 * p);
            },
            none, nullptr },
        { "a noisy wave", 96, 80, 8, 0,
            [&](int x, int y, int g, int k) {
                return 1.2 * std::cos(kx * x + ky * y - kPi * g / 4) + 0.3 * draws[size_t(k)];
            },
            none, nullptr },
        { "a wave on 37 pixels over noise of 1e-4", 96, 80, 8, 0,
            [&](int x, int y, int g, int k) {
                return std::hypot(x - 48.0, y - 40.0) < 3.5
                    ? std::cos(kx * x + ky * y - kPi * g / 4)
                    : 1e-4 * draws[size_t(k)];
            },
            none, nullptr },
        { "a peak 4.5 times its neighbours", 128, 96, 8, 0,
            source(64.3, 48.6, [](double r) { return std::exp(-1.5 * r); }), none, nullptr },
        { "a 1/r^2 source", 128, 96, 8, 0,
            source(64.5, 48.5, [](double r) { return 1 / (r * r); }), none, nullptr },
        { "a 20 rad glitch", 96, 80, 8, 0, wave(1.2), spots, set(20.0f) },
        { "a -50 rad glitch", 96, 80, 8, 0, wave(1.2), spots, set(-50.0f) },
        { "a 1e6 glitch on a 25 rad wave", 96, 80, 8, 0, wave(25), spots, set(1e6f) },
        { "harmonic of amplitude 1000", 96, 80, 0, 0, harmonic(1000), none, nullptr },
        { "harmonic, imaginary part 300", 96, 80, 0, 0, harmonic(1),
            { { 48, 40, 1 }, { 0, 79, 0 } }, set(300.0f) },
        { "harmonic, a 20 glitch", 96, 80, 0, 0, harmonic(1), { { 95, 40, 0 } }, set(20.0f) },
        { "harmonic 1/r^2 source", 128, 96, 0, 0,
            [](int x, int y, int part, int) {
                const double r = std::hypot(x - 64.5, y - 48.5), p = 2 * kPi * r / 30;
                return (part == 0 ? std::cos(p) : std::sin(p)) / (r * r);
            },
            none, nullptr },
        { "wrapped 3 pi wave", 96, 80, 8, 2 * kPi,
            [=](int x, int y, int g, int) {
                const double p = 3 * kPi * std::cos(kx * x + ky * y - kPi * g / 4) + 2.5;
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            none, nullptr },
        { "wrapped 2.5 pi wave, a glitch half a cycle off", 96, 80, 8, 2 * kPi,
            [=](int x, int y, int g, int) {
                const double p = 2.5 * kPi * std::cos(kx * x + ky * y - kPi * g / 4) + 2.5;
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            { { 48, 40, 1 }, { 20, 60, 3 } }, add(float(kPi)) },
        // Three offsets of wrapped phase: a wave's departures from what its neighbours
        // predict are a harmonic through them without a constant, however steep the wave
        // and wherever a thin object ends; errors in every offset that cancel in their sum
        // are no such harmonic of a gentle wave.
        { "wrapped 3 offsets, a band a pixel wide over zeros to the image's edges", 40, 8, 3,
            2 * kPi, wrappedBand(1.4, 5, 0.0, 3, false), none, nullptr },
        { "wrapped 3 offsets, a band whose amplitude grows along it", 40, 8, 3, 2 * kPi,
            wrappedBand(1.4, 7, 0.3, 3, false), none, nullptr },
        { "wrapped 4 offsets, a staircase band along y", 12, 30, 4, 2 * kPi,
            wrappedBand(1.4, 5, 0.0, 4, true), none, nullptr },
        { "wrapped 8 offsets, a band of a wave 2 rad high", 40, 8, 8, 2 * kPi,
            wrappedBand(2.0, 5, 0.0, 8, false), none, nullptr },
        { "wrapped 12 offsets, a staircase band along y of a wave 3 rad high", 12, 30, 12,
            2 * kPi, wrappedBand(3.0, 10, 0.0, 12, true), none, nullptr },
        { "wrapped 12 offsets, a band whose amplitude grows along it", 40, 8, 12, 2 * kPi,
            wrappedBand(1.4, 7, 0.3, 12, false), none, nullptr },
        // A wave running across a staircase band a pixel wide (two rows a column) steps
        // little along it, but at each corner the diagonal neighbour steps across the band:
        // the band's end at the image's top edge departs from what that neighbour predicts
        // by a harmonic through the offsets many times the steps along the band, and still
        // well within the wave's own harmonic about it.
        { "wrapped 4 offsets, a staircase band across a wave 4 rad high", 10, 7, 4, 2 * kPi,
            [](int x, int y, int g, int) {
                if (x != 3 - (y + 1) / 2)
                    return 0.0;
                const double p
                    = 4.0 * std::cos(2 * kPi * (x - 3) / 32 - 0.02 * y + 0.1 - kPi * g / 2) + 4.5;
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            none, nullptr },
        // A gentle wave of a short wavelength bends so much that a line carried two pixels
        // from one side misses by up to a fifth of a cycle: a sample of a bad row 0.3 cycle
        // off in one offset may meet such a line while every line between the good samples
        // about it, and through the two next to it, misses it. It must not come back so,
        // nor then speak for the rest of the row.
        { "wrapped 5 offsets, a row 0.3 cycle off beside a short wave's bend", 12, 9, 5,
            2 * kPi,
            [](int x, int y, int g, int) {
                const double k = 2 * kPi / 7.5, dir = -42 * kPi / 180;
                const double p = 0.4
                        * std::cos(k * (std::cos(dir) * (x - 6) + std::sin(dir) * (y - 4)) + 1.0
                            - 2 * kPi * g / 5)
                    + 3.9;
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            rowOf(12, 4, 1), turn(0.3) },
        // A row like it 0.27 cycle off, just past a short wave's crest: the peel takes the
        // row and part of its ring off. A row sample that a line across carried over
        // suspects on both sides meets, or a line from one side beside a ring suspect, while
        // lines across the ring would bring the ring back first, must not come back and then
        // speak for the rest of the row along it and through the offsets.
        { "wrapped 5 offsets, a row 0.27 cycle off past a short wave's crest", 16, 11, 5,
            2 * kPi,
            [](int x, int y, int g, int) {
                const double k = 2 * kPi / 5.5, dir = 30 * kPi / 180;
                const double p
                    = 0.45 * std::cos(k * (std::cos(dir) * x + std::sin(dir) * y) + 10 * kPi / 8
                          - 2 * kPi * g / 5)
                    - 2.2;
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            rowOf(16, 5, 0), turn(0.27) },
        // One offset of real values on a steep ramp, a gentle short wave across it, and a
        // 5 x 5 patch at the image's top edge, most of its errors far off and a few about 20
        // amplitudes: a line carried from one side over two of the patch's samples misses
        // by several second differences, most of the reach, so that one such sample would
        // come back where the lines across it and through the two next to it miss it, and
        // then speak for the others.
        { "a patch at the edge of a steep ramp, one offset", 16, 10, 1, 0.0,
            [](int x, int y, int, int) {
                static const double errors[5][5] = { { 2.55, -4.38, -4.86, -7.31, -8.49 },
                    { 5.02, 1.6, 5.0, 1.37, 2.49 }, { -2.59, 2.86, kNan, -7.85, 8.15 },
                    { 5.51, -7.72, 5.35, -0.87, kInf }, { 6.42, -7.72, -0.8, 1.15, 0.84 } };
                const double k = 2 * kPi / 4.5, dir = -10 * kPi / 180;
                const double v
                    = 0.05 * std::cos(k * (std::cos(dir) * x + std::sin(dir) * y) + kPi / 4)
                    + 1.3 * y + 0.85;
                return x >= 5 && x < 10 && y < 5 ? v + errors[y][x - 5] : v;
            },
            [] {
                std::vector<std::array<int, 3>> patch;
                for (int y = 0; y < 5; ++y)
                    for (int x = 5; x < 10; ++x)
                        patch.push_back({ x, y, 0 });
                return patch;
            }(),
            [](float v) { return v; } },
        // A disc cut by the image's top and right edges, and a 4 x 5 patch in one offset at
        // its rim, cut by it, which fills most of the square that measures the typical steps
        // there: its ring, a quarter cycle and more off either way by turns, looks like a
        // rough wave and keeps the patch joined to the wave; its inside agrees with itself.
        // Once the ring is taken off, what is left must be cut off from the wave rather
        // than predict itself, and its ring, back.
        { "wrapped 4 offsets, a patch at a disc's rim in the image's corner", 8, 12, 4,
            2 * kPi, rimPatch(0.3, -0.3, 0.3), rimPatchSamples, [](float v) { return v; } },
        // The same patch with its whole ring turned one way and its inside the other, so
        // that the ring agrees with itself: what the peel leaves of it, a sample of the ring
        // between the rest of the ring and the zeros, which no good sample reaches by a line
        // or as a neighbour, is still judged by the good samples beyond, or it brings the
        // ring and then the inside back.
        { "wrapped 4 offsets, a patch at a disc's rim in the image's corner, its ring alike",
            8, 12, 4, 2 * kPi, rimPatch(0.3, -0.3, -0.3), rimPatchSamples,
            [](float v) { return v; } },
        { "wrapped 4 offsets, a patch at a disc's rim in the image's corner, its ring alike "
          "the other way",
            8, 12, 4, 2 * kPi, rimPatch(-0.3, 0.3, 0.3), rimPatchSamples,
            [](float v) { return v; } },
        // A staircase band a pixel wide across the image, a gentle wave on it, and the two
        // samples either side of one of its corners 0.4 cycle off in one offset: the few
        // samples of the band about them are measured mostly by steps to them, so the local
        // steps there are their own error; the steps along the band measure them.
        { "wrapped 6 offsets, two samples 0.4 cycle off at a band's corner", 12, 8, 6, 2 * kPi,
            [](int x, int y, int g, int) {
                if (y != int(std::floor(2.1 + 0.45 * x)))
                    return 0.0;
                const double k = 2 * kPi / 20, dir = 18 * kPi / 180;
                const double phase = k * (std::cos(dir) * x + std::sin(dir) * y);
                const double p = 0.3 * std::cos(phase - 2 * kPi * g / 6) + 1.0;
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            { { 6, 4, 2 }, { 7, 5, 2 } }, turn(0.4) },
        // A wave 8 rad high at the corner where a staircase band ends, its one neighbour
        // there a diagonal one: the pixels' departures from offset 0 fold about the cycle,
        // while their values, unwrapped from one offset to the next, are the wave's harmonic
        // (a few pixels along, where it moves them by under half a cycle an offset).
        { "wrapped 12 offsets, a staircase band of a wave 8 rad high at its end", 40, 21, 12,
            2 * kPi,
            [](int x, int y, int g, int) {
                if (y != (x + 1) / 2)
                    return 0.0;
                const double a = 8.0 * std::exp(-0.1 * x);
                const double p = a * std::cos(2 * kPi * x / 24 - 2 * kPi * g / 12) + 2.0;
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            none, nullptr },
        // A patch that covers a staircase band a pixel wide across, its errors 0.38 to 0.51
        // cycle and within the floor of one another: its samples predict one another, and
        // only the wave beyond it at both sides tells them off. At the band's end, where the
        // errors part a patch, the part that only the other predicts goes with it.
        { "wrapped 5 offsets, a patch across a band whose samples agree", 40, 8, 5, 2 * kPi,
            wrappedBand(0.05, 20, 0.0, 5, false),
            { { 17, 2, 1 }, { 18, 3, 1 }, { 19, 3, 1 }, { 20, 3, 1 } },
            [n = 0](float v) mutable {
                const double errors[4] = { 3.2, 2.7, 2.4, 2.85 };
                const double p = v + errors[n++ % 4];
                return float(p - 2 * kPi * std::floor((p + kPi) / (2 * kPi)));
            } },
        { "wrapped 4 offsets, a patch on a staircase band's end", 12, 30, 4, 2 * kPi,
            wrappedBand(0.05, 20, 0.0, 4, true), { { 9, 28, 1 }, { 9, 29, 1 } },
            [n = 0](float v) mutable {
                const double errors[2] = { 3.7, 2.1 };
                const double p = v + errors[n++ % 2];
                return float(p - 2 * kPi * std::floor((p + kPi) / (2 * kPi)));
            } },
        // A band a pixel wide along the image's right edge, its end two pixels beyond a
        // patch in one offset of 3: the end's pixels, suspect in that offset at first (the
        // line along the band through the patch misses them), have no good pixel in the
        // 7 x 7 about them to measure by; the wave beyond the patch does.
        { "3 offsets, a patch on a band along the edge two pixels from its end", 13, 30, 3, 0,
            [](int x, int y, int g, int) {
                if (x != 12 || y < 6)
                    return 0.0;
                return 16.0 * std::cos(2 * kPi * y / 34 - 2 * kPi * g / 3);
            },
            { { 12, 8, 2 }, { 12, 9, 2 }, { 12, 10, 2 }, { 12, 11, 2 } },
            [n = 0](float v) mutable {
                const float errors[4] = { 3330.0f, 370.0f, -580.0f, -3010.0f };
                return v + errors[n++ % 4];
            } },
        // A staircase band a pixel wide that ends at the image's bottom edge, a patch in one
        // offset of 3 over its end, one sample of it not finite: the end's last sample has no
        // good sample along any direction to predict it, and the square that screens a thin
        // object, moved inside the image, holds too few of the band's good samples beyond
        // the patch; a wider one holds enough.
        { "3 offsets, a patch over a band's end at the edge", 41, 34, 3, 0,
            [](int x, int y, int g, int) {
                if (x < 17 || y != 33 - (x - 17) / 2)
                    return 0.0;
                return 4.0 * std::cos(2 * kPi * x / 16 - 2 * kPi * g / 3);
            },
            { { 17, 33, 0 }, { 18, 33, 0 }, { 19, 32, 0 }, { 20, 32, 0 } },
            [n = 0](float v) mutable {
                const float errors[4] = { -260.0f, kInf, -300.0f, 600.0f };
                return v + errors[n++ % 4];
            } },
        { "wrapped 3 offsets, errors in every offset that cancel", 96, 80, 3, 2 * kPi,
            [=](int x, int y, int g, int) {
                const double errors[3] = { 1.75, 1.75, -3.1 };
                double p = 2 * std::cos(kx * x + ky * y - 2 * kPi * g / 3) + 2.5;
                if (x == 48 && y == 40)
                    p += errors[g];
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            { { 48, 40, 0 }, { 48, 40, 1 }, { 48, 40, 2 } }, [](float v) { return v; } },
        // A wave of a large amplitude moves each pixel far through the offsets, while its
        // steps stay gentle; errors that differ from offset to offset by a harmonic without
        // a constant, as large as the wave's, are still no wave's (each 0.29 cycle off).
        { "wrapped 2 rad wave, a pixel off by a harmonic through its offsets", 96, 80, 4,
            2 * kPi,
            [=](int x, int y, int g, int) {
                const double p = 2.0 * std::cos(kx * x + ky * y - kPi * g / 2) + 1.0;
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            { { 48, 40, 0 }, { 48, 40, 1 }, { 48, 40, 2 }, { 48, 40, 3 }, { 20, 60, 0 },
                { 20, 60, 1 }, { 20, 60, 2 }, { 20, 60, 3 } },
            // (Applied in the order listed: offsets 0 to 3 of each pixel.)
            [n = 0](float v) mutable {
                const double p = v + 2.6 * std::cos(kPi / 4 + kPi * (n++ % 4) / 2);
                return float(p - 2 * kPi * std::floor((p + kPi) / (2 * kPi)));
            } },
    };
    // One or two offsets on an offset and a ramp, on a sliver of an object along the
    // image's edge: where no line through two samples reaches a sample, its neighbours' own
    // values miss it by the ramp's step, which the wave's second differences are far under;
    // across an object two pixels wide, the one line along it speaks against them.
    for (const int offsets : { 1, 2 }) {
        cases.push_back({ "a ramp on a sliver at the edge", 44, 26, offsets, 0,
            [=](int x, int y, int g, int) {
                const bool in
                    = (y == 25 && x >= 4 && x <= 25) || (y == 24 && (x == 14 || x == 15));
                const double wave = 1.8 * std::cos(2 * kPi * (0.05 * x + y) / 40 - kPi * g);
                return in ? 34.0 + 0.55 * x + wave : 0.0;
            },
            none, nullptr });
        cases.push_back({ "a ramp across an object two pixels wide", 54, 42, offsets, 0,
            [=](int x, int y, int g, int) {
                const bool in = (x == 0 && y >= 8 && y <= 13) || (x == 1 && y >= 9 && y <= 12);
                const double wave = 0.7 * std::cos(2 * kPi * (0.1 * x + y) / 40 - kPi * g);
                return in ? -34.7 - 1.98 * x + wave : 0.0;
            },
            none, nullptr });
    }
    // Two offsets on a steep ramp (7 a pixel) with a short wave, and a bad column two pixels
    // from the image's edge, one of its samples not finite: the first judgement takes
    // samples of the edge column off too, and an edge pixel between them, left with no
    // second difference, is measured by its steps, which are the ramp's. That measure is
    // the pixel's own: spread to its neighbours, it would raise the measure beside the
    // column and let a sample of it 27 local amplitudes off back.
    cases.push_back({ "a bad column beside the edge of a steep ramp", 10, 6, 2, 0,
        [](int x, int y, int g, int) {
            const double k = 2 * kPi / 5, dir = -4.3 * kPi / 180;
            const double errors[6] = { 100, 100, 30, -100, kInf, 100 };
            const double phase = k * (std::cos(dir) * x + std::sin(dir) * y) + 0.75;
            const double wave = 1.1 * std::cos(phase - kPi * g);
            return -7.0 * x + 6.0 * y + wave + (g == 0 && x == 7 ? errors[y] : 0.0);
        },
        { { 7, 0, 0 }, { 7, 1, 0 }, { 7, 2, 0 }, { 7, 3, 0 }, { 7, 4, 0 }, { 7, 5, 0 } },
        [](float v) { return v; } });
    // A harmonic on a band one pixel wide, a staircase that ends at the image's corner, its
    // amplitude growing by a factor e or so a pixel toward the end: the samples the first
    // judgement takes off its end come back one after another from the band's good part.
    cases.push_back({ "a steep harmonic on a staircase band to a corner", 33, 24, 0, 0,
        [](int x, int y, int part, int) {
            if (y != int(std::floor(12.12 - 0.456 * (x - 23.97))))
                return 0.0;
            const double e = -0.611 * (x - 3.23) + 0.228 * (y - 11.25);
            const double a = 5.4 * std::exp(std::clamp(e, -3.0, 3.0));
            const double p = 0.3188 * x - 0.073 * y + 5.787;
            return a * (part == 0 ? std::cos(p) : -std::sin(p));
        },
        none, nullptr });
    // A harmonic on a staircase band a pixel wide that ends at the image's top edge, its
    // amplitude growing by a factor of about 2 a pixel toward the end: the end's samples
    // come back only from the band's good part, where the few samples about them measure
    // an amplitude many times under theirs, by the amplitudes of the samples next to them.
    cases.push_back({ "a steep harmonic on a staircase band to the image's edge", 42, 23, 0, 0,
        [](int x, int y, int part, int) {
            if (x != int(std::floor(21.15 - (y + 1.7) / 1.376)))
                return 0.0;
            const double e = 0.359 * (x - 30.24) - 0.3135 * (y - 22.93);
            const double a = std::exp(std::clamp(e, -3.0, 3.0));
            const double p = -0.8703 * x + 0.5894 * y + 0.659,
                         q = -0.0366 * x + 0.2751 * y + 2.718;
            return a * (part == 0 ? 0.1531 * std::cos(p) + 0.1325 * std::cos(q)
                                  : -0.1531 * std::sin(p) - 0.1325 * std::sin(q));
        },
        none, nullptr });
    // An object of three pixels at a corner, on an offset and a steep ramp through 4 offsets:
    // no pixel about it but its own measures it, and each predicts the others.
    cases.push_back({ "three pixels on a ramp at a corner", 34, 32, 4, 0,
        [](int x, int y, int g, int) {
            const bool in = (y == 0 && x >= 32) || (y == 1 && x == 33);
            const double wave = 0.3 * std::cos(2 * kPi * (x + 0.4 * y) / 12 - kPi * g / 2);
            return in ? -257.7 - 12.4 * x + wave : 0.0;
        },
        none, nullptr });
    // The same with two offsets and a ramp steep along x: the sliver's steps are the ramp's
    // and those along one axis, and the far pixel's neighbours miss it by the wave's step
    // along x too, which only the wave's amplitude through the offsets measures.
    cases.push_back({ "three pixels on a ramp at a corner, two offsets", 28, 52, 2, 0,
        [](int x, int y, int g, int) {
            const bool in = (y == 50 && x == 27) || (y == 51 && x >= 26);
            const double wave
                = 0.9 * std::cos(2 * kPi * (x - 27) / 6.3 + 0.1 * (y - 51) - kPi * g);
            return in ? -32.7 - 0.92 * x - 0.067 * y + wave : 0.0;
        },
        none, nullptr });
    // Two offsets on a steep ramp (50 and 38 a pixel) and a 4 x 3 patch in one offset at
    // the image's left edge, near its bottom: once the peel has taken the patch and a few
    // good samples about it off, the good pixels between them and the bottom edge have no
    // second difference and are measured by their steps, the ramp's. Those steps are no
    // wave's amplitude (their spread through the two offsets is): in the window that brings
    // a suspect back they would let a sample of the patch at the edge back, 100 amplitudes
    // off the line along the edge between the good samples beyond it.
    cases.push_back({ "a patch at the image's edge on a steep ramp, two offsets", 42, 30, 2, 0,
        [](int x, int y, int g, int) {
            static const double errors[3][4] = { { 141.5, -550.4, 179.5, -208.1 },
                { -298.5, 194.8, -141.9, 441.5 }, { 285.5, 925.8, 175.6, -558.7 } };
            const double env = std::exp(0.0387 * (x - 38.1) + 0.117 * (y - 26.4));
            const double wave = 9.726 * std::cos(0.1576 * x - 0.2831 * y + 3.277)
                + 0.918 * std::cos(1.4068 * x + 0.3994 * y + 7.423)
                + 1.420 * std::cos(0.1458 * x - 0.1107 * y + 5.285);
            const bool in = g == 1 && x <= 3 && y >= 25 && y <= 27;
            return 207.4 - 49.79 * x - 38.12 * y + (g ? -1.0 : 1.0) * env * wave
                + (in ? errors[y - 25][x] : 0.0);
        },
        [] {
            std::vector<std::array<int, 3>> patch;
            for (int y = 25; y <= 27; ++y)
                for (int x = 0; x <= 3; ++x)
                    patch.push_back({ x, y, 1 });
            return patch;
        }(),
        [](float v) { return v; } });
    // A bad row on a steep ramp, one offset, and beyond the good row next to it a sliver of
    // the object three pixels long: none of its good neighbours makes a line with the next
    // sample (the bad row), their own values miss it by the ramp's step, and the lines over
    // the bad row reach it.
    {
        RuleCase c { "a sliver beyond a bad row on a steep ramp", 43, 34, 1, 0,
            [](int x, int y, int, int) {
                if (!((y <= 18 && x <= 20) || (y == 19 && x <= 2)))
                    return 0.0;
                const double wave = 12.0 * std::cos(2 * kPi * (0.8 * x + 0.6 * y) / 25 + 0.4)
                    + 8.0 * std::cos(2 * kPi * (-0.5 * x + 0.87 * y) / 14 + 1.9);
                return -28.4 * x - 96.9 * y + wave;
            },
            {},
            // (Errors of 900 to 2300, of either sign, in the order listed.)
            [n = 0](float v) mutable {
                const int k = n++;
                return v + float((k % 2 ? 1 : -1) * (900 + 350 * (k % 5)));
            } };
        for (int x = 0; x <= 20; ++x)
            c.bad.push_back({ x, 17, 0 });
        cases.push_back(c);
    }
    // Wrapped phase through 3 offsets on a disc cut by the image's edge, its amplitude
    // growing steeply toward the cut: at the corner the wave bends by more than the floor
    // of the reach, by a harmonic through the offsets.
    cases.push_back({ "wrapped, 3 offsets, a steep disc at the edge", 25, 26, 3, 2 * kPi,
        [](int x, int y, int g, int) {
            if (std::hypot(x - 3.74, y - 16.13) > 9.4)
                return 0.0;
            const double e
                = std::exp(std::clamp(0.338 * (x - 0.34) + 0.345 * (y - 0.25), -3.0, 3.0));
            const double p
                = 0.2362 * e * std::cos(0.1377 * x - 0.135 * y + 0.1268 - 2 * kPi * g / 3) + 6.037;
            return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
        },
        none, nullptr });
    // Errors in every offset of a pixel that fall on a constant and a harmonic of its own,
    // far above the wave about it: the wave never moves one pixel so (its amplitude changes
    // by a factor e a pixel at most), on a wide object or beside a background of noise.
    const auto cleanGlitch
        = [](std::function<double(int, int, int, int)> f, std::vector<std::array<int, 2>> at) {
              return [f, at](int x, int y, int g, int k) {
                  const bool here = std::any_of(at.begin(), at.end(),
                      [&](const std::array<int, 2>& p) { return p[0] == x && p[1] == y; });
                  return f(x, y, g, k) + (here ? 40.0 + 60.0 * std::cos(kPi * g / 4 - 1.0) : 0.0);
              };
          };
    const auto everyOffset = [](std::vector<std::array<int, 2>> at) {
        std::vector<std::array<int, 3>> spots;
        for (const auto& p : at)
            for (int g = 0; g < 8; ++g)
                spots.push_back({ p[0], p[1], g });
        return spots;
    };
    const auto keep = [](float v) { return v; };
    const std::vector<std::array<int, 2>> wide { { 30, 20 }, { 49, 40 }, { 0, 79 } },
        small { { 49, 40 } };
    cases.push_back({ "a clean harmonic 50 times the wave's", 96, 80, 8, 0,
        cleanGlitch(wave(1.2), wide), everyOffset(wide), keep });
    cases.push_back({ "a clean harmonic 60 times the wave's, beside noise", 96, 80, 8, 0,
        cleanGlitch(
            [&](int x, int y, int g, int k) {
                return std::hypot(x - 48.0, y - 40.0) < 6.5
                    ? std::cos(kx * x + ky * y - kPi * g / 4)
                    : 1e-4 * draws[size_t(k)];
            },
            small),
        everyOffset(small), keep });
    // A clean harmonic of its own with nothing clean about it: an object of one pixel, where
    // a disc just touches the image's corner, over noise.
    cases.push_back({ "a wave on one pixel at a corner over noise of 1e-4", 96, 80, 8, 0,
        [&](int x, int y, int g, int k) {
            return x == 95 && y == 79 ? 0.3 * std::cos(kx * x + ky * y - kPi * g / 4)
                                      : 1e-4 * draws[size_t(k)];
        },
        none, nullptr });
    // A bad row across a cap of a disc seven rows tall at the image's edge, real values of
    // one offset beside a ramp: the row and the second differences across it are most of
    // every neighbourhood that measures the amplitude about it.
    const auto cap = [](int x, int y, int, int) {
        if (std::hypot(x - 20.0, y - 52.0) > 29.0)
            return 0.0;
        return 400.0 + 3.1 * x + 9.9 * y + 2.1 * std::cos(0.9 * x + 0.4 * y);
    };
    std::vector<std::array<int, 3>> capRow;
    for (int x = 0; x < 40; ++x)
        if (std::hypot(x - 20.0, 26 - 52.0) <= 29.0)
            capRow.push_back({ x, 26, 0 });
    cases.push_back({ "a bad row across a cap seven rows tall", 40, 30, 1, 0, cap, capRow,
        [](float v) { return v + (int(v) % 2 ? 150.0f : -230.0f); } });
    // Patches bad in every offset, each sample off by its own error: a share u in [0, 1)
    // and a sign drawn from a hash of where the sample lies (and of `draw`).
    const auto hashed = [](int x, int y, int g, unsigned draw) {
        const unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u
            ^ unsigned(g) * 83492791u ^ draw * 2654435761u;
        return std::pair { double((h >> 8) % 10000) / 10000.0, h };
    };
    const auto patchSamples = [](int nx, int ny, int offsets, std::function<bool(int, int)> in) {
        std::vector<std::array<int, 3>> spots;
        for (int g = 0; g < offsets; ++g)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (in(x, y))
                        spots.push_back({ x, y, g });
        return spots;
    };
    // Wrapped, 4 offsets, a gentle wave (steps of 0.06 cycle) and a 4 x 4 patch at the
    // image's edge, 0.27 to 0.73 cycle off in every offset: at the image's edge the lines
    // along x and the diagonals are carried over the patch, and a line carried two pixels or
    // more, whose weights and bends allow a large harmonic, would take a pixel whose errors
    // happen to lie near a harmonic for a wave's, where the line across the patch between
    // its two sides does not.
    {
        const auto in = [](int x, int y) { return x >= 26 && y >= 9 && y <= 12; };
        cases.push_back({ "wrapped 4 offsets, a patch at the edge bad in every offset", 30, 24, 4,
            2 * kPi,
            [=](int x, int y, int g, int) {
                const double k = 2 * kPi / 10;
                double p = 0.6 * std::cos(0.8 * k * x + 0.6 * k * y - kPi * g / 2) + 1.0;
                if (in(x, y)) {
                    const auto [u, h] = hashed(x, y, g, 6);
                    p += (h & 1 ? 1 : -1) * 2 * kPi * (0.27 + 0.46 * u);
                }
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            patchSamples(30, 24, 4, in), keep });
    }
    // Wrapped, 4 offsets, a gentle wave along a diagonal (steps of 0.06 cycle) and a 3 x 2
    // patch in the image's corner, 0.27 to 0.73 cycle off in every offset: only lines carried
    // over the patch reach the corner's pixel. A wave's departures from any of them are a
    // harmonic through the offsets and nothing else, while errors in every offset leave more
    // than the reach besides the harmonic they happen to lie near.
    {
        const auto in = [](int x, int y) { return x >= 21 && y <= 1; };
        cases.push_back({ "wrapped 4 offsets, a patch in the corner bad in every offset", 24, 20,
            4, 2 * kPi,
            [=](int x, int y, int g, int) {
                const double k = 2 * kPi / 8;
                double p = 0.5 * std::cos(k * std::cos(-0.785) * x + k * std::sin(-0.785) * y
                               - kPi * g / 2)
                    + 1.0;
                if (in(x, y)) {
                    const auto [u, h] = hashed(x, y, g, 164);
                    p += (h & 1 ? 1 : -1) * 2 * kPi * (0.27 + 0.46 * u);
                }
                return p - 2 * kPi * std::floor((p + kPi) / (2 * kPi));
            },
            patchSamples(24, 20, 4, in), keep });
    }
    // 6 offsets on a ramp, an object of 11 rows along the image's edge with a 5 x 4 patch in
    // its corner and a 5 x 5 patch below it, bad in every offset by 20 to 220 amplitudes (a
    // tenth not finite): about the corner the patches are most of every window that
    // measures the amplitude, and the peel stops before it reaches the last of the corner's
    // samples, which the pixels good in every offset then miss by far.
    for (const unsigned draw : { 56u, 24u }) {
        const auto in = [](int x, int y) {
            return (x >= 20 && y <= 3) || (x >= 18 && x <= 22 && y >= 5 && y <= 9);
        };
        cases.push_back({ "6 offsets, patches in the corner of an object at the edge", 25, 30, 6,
            0,
            [=](int x, int y, int g, int) {
                if (y >= 11)
                    return 0.0;
                double v = 48.5 + 3.65 * x - 0.77 * y
                    + 0.8 * std::cos(2 * kPi * (0.07 * x + 0.05 * y) - kPi * g / 3);
                if (in(x, y)) {
                    const auto [u, h] = hashed(x, y, g, draw);
                    if ((h >> 4) % 10 == 0)
                        return std::numeric_limits<double>::quiet_NaN();
                    v += (h & 1 ? 1 : -1) * 0.8 * (20.5 + 200.0 * u * u);
                }
                return v;
            },
            patchSamples(25, 30, 6, in), keep });
    }
    for (const double decay : { 0.5, 1.0, 2.0 })
        cases.push_back({ "a sharp source on a 0.0005 background", 256, 256, 8, 0,
            source(128.3, 128.6,
                [decay](double r) { return std::exp(-r * r / (2 * decay * decay)) + 0.0005; }),
            none, nullptr });
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> v = ruleData(c);
        const int64_t n = int64_t(c.nx) * c.ny;
        const qv::SampleLayout layout
            = (c.offsets > 0 ? qv::SampleLayout::images(n, c.offsets)
                             : qv::SampleLayout::split_pair(n))
                  .on_grid(c.nx, c.ny);
        const std::vector<unsigned char> bad = qv::find_bad_samples(v.data(), layout, c.cycle);
        std::vector<unsigned char> want(size_t(n) * size_t(std::max(c.offsets, 1)), 0);
        for (const auto& b : c.bad)
            want[size_t(c.offsets > 0 ? b[2] : 0) * size_t(n) + size_t(b[1]) * size_t(c.nx)
                + size_t(b[0])]
                = 1;
        int64_t wrong = 0;
        for (size_t k = 0; k < want.size(); ++k)
            wrong += bad[k] != want[k];
        EXPECT_EQ(wrong, 0);
    }
    // Not finite is always bad, wherever it lies.
    RuleCase row { "a NaN row", 96, 80, 8, 0, wave(1.2), {}, set(kNan) };
    for (int x = 0; x < 96; ++x)
        row.bad.push_back({ x, 79, 2 });
    const std::vector<float> v = ruleData(row);
    const std::vector<unsigned char> bad
        = qv::find_bad_samples(v.data(), qv::SampleLayout::images(96 * 80, 8).on_grid(96, 80));
    EXPECT_EQ(std::count(bad.begin(), bad.end(), 1), 96);
    EXPECT_EQ(std::count(bad.begin() + 2 * 96 * 80 + 79 * 96, bad.begin() + 3 * 96 * 80, 1), 96);
}

// Which samples go, what takes their place and which mask bytes are cleared: phase images
// (a sample is one value), a split and an interleaved complex image (a sample is a pair).
TEST(BadSampleRule, LeavingOut)
{
    // The samples marked bad (one byte per sample of each group).
    const auto marks = [](size_t n, std::initializer_list<size_t> at) {
        std::vector<unsigned char> m(n, 0);
        for (size_t k : at)
            m[k] = 1;
        return m;
    };
    struct Case {
        float value;
        bool out;
    };
    const Case cases[] = { { kNan, true }, { kInf, true }, { -kInf, true }, { 1e30f, true },
        { 13.001f, true }, { 0.0f, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Two images of six pixels; the value goes to pixel 4 of image 1.
        std::vector<float> data { 1, 2, 3, 4, 5, 6, -1, -2, -3, -4, 0, -6 };
        data[10] = c.value;
        std::vector<unsigned char> mask { 1, 1, 0, 1, 1, 1 };
        const auto before = data;
        const qv::LeftOut n = qv::leave_out_samples(data.data(), qv::SampleLayout::images(6, 2),
            c.out ? marks(12, { 10 }) : marks(12, {}), mask.data());
        EXPECT_EQ(n.total(), c.out ? 1 : 0);
        EXPECT_EQ(n.not_finite, c.out && !std::isfinite(c.value) ? 1 : 0);
        std::vector<float> want = before;
        if (c.out)
            want[10] = (-1 - 2 - 3 - 4 - 6) / 5.0f; // the mean of its image's good samples
        EXPECT_EQ(std::memcmp(data.data(), want.data(), sizeof(float) * want.size()), 0);
        EXPECT_EQ(
            mask, (std::vector<unsigned char> { 1, 1, 0, 1, (unsigned char)(c.out ? 0 : 1), 1 }));
    }
    // Complex: the pair of pixel 1 has one bad part; both parts take their means.
    std::vector<float> split { 1, kNan, 3, 10, 20, 30 };
    EXPECT_EQ(qv::leave_out_samples(
                  split.data(), qv::SampleLayout::split_pair(3), marks(3, { 1 }), nullptr)
                  .not_finite,
        1);
    EXPECT_EQ(split, (std::vector<float> { 1, 2, 3, 10, 20, 30 }));
    std::vector<float> inter { 1, 10, 2, 1e30f, 3, 30 };
    std::vector<unsigned char> m3(3, 1);
    EXPECT_EQ(qv::leave_out_samples(
                  inter.data(), qv::SampleLayout::interleaved(3), marks(3, { 1 }), m3.data())
                  .far,
        1);
    EXPECT_EQ(inter, (std::vector<float> { 1, 10, 2, 20, 3, 30 }));
    EXPECT_EQ(m3, (std::vector<unsigned char> { 1, 0, 1 }));
    // On a grid (planes of 4 x 3, x fastest), a left-out sample takes the mean of its good
    // neighbours along x and y in its plane; with none good, the image's mean.
    {
        std::vector<float> grid { 1, 2, 3, 4, 5, kNan, 7, 8, 9, 10, 11, 12, // plane 0
            kNan, kInf, 15, 16, 17, 18, 19, 20, 21, 22, 1e30f, 24 }; // plane 1
        const qv::LeftOut n = qv::leave_out_samples(grid.data(),
            qv::SampleLayout::images(24, 1).on_grid(4, 3), marks(24, { 5, 12, 13, 22 }), nullptr);
        EXPECT_EQ(n.not_finite, 3);
        EXPECT_EQ(n.far, 1);
        EXPECT_EQ(grid[5], (2 + 5 + 7 + 10) / 4.0f); // inside
        EXPECT_EQ(grid[12], 17.0f); // a corner whose other neighbour is bad too
        EXPECT_EQ(grid[13], (15 + 18) / 2.0f); // an edge
        EXPECT_EQ(grid[22], (22 + 24 + 19) / 3.0f); // the last row
        // Alone in its plane: the mean of the group's good values.
        std::vector<float> lone { 1, 2, kNan, 4, 5, 6 };
        qv::leave_out_samples(
            lone.data(), qv::SampleLayout::images(6, 1).on_grid(1, 1), marks(6, { 2 }), nullptr);
        EXPECT_EQ(lone[2], (1 + 2 + 4 + 5 + 6) / 5.0f);
    }
    // Every sample bad: 0 stands in.
    std::vector<float> all { kNan, kInf };
    EXPECT_EQ(qv::leave_out_samples(
                  all.data(), qv::SampleLayout::images(2, 1), marks(2, { 0, 1 }), nullptr)
                  .total(),
        2);
    EXPECT_EQ(all, (std::vector<float> { 0, 0 }));
    EXPECT_EQ(qv::left_out_text(1), "1 sample left out");
    EXPECT_EQ(qv::left_out_text(12), "12 samples left out");
    EXPECT_EQ(qv::left_out_text(qv::LeftOut { 0, 1 }, "w"),
        "1 sample left out of w: far from its neighbours");
    EXPECT_EQ(qv::left_out_text(qv::LeftOut { 3, 0 }, "w"), "3 samples left out of w: not finite");
    EXPECT_EQ(qv::left_out_text(qv::LeftOut { 1, 1 }, nullptr),
        "2 samples left out of the wave: not finite or far from its neighbours");
}

// The transform-based steps of a pass, each with the output it is judged by and the
// distance from the bad sample (pixels, the largest over the axes) beyond which the output
// keeps the clean run's value within 3 %: the LFE's estimate is local within a wavelength
// (14 pixels here), the filters' within a few times the shortest wavelength they pass.
enum class Step { Lfe, DirfSeries, DirfHarmonic, PreFilter, MidFilter, ZOnly };
struct StepCase {
    const char* name;
    Step step;
    bool d3;
    const char* output;
    int reach;
};
const StepCase kSteps[] = {
    { "2-D LFE", Step::Lfe, false, "lfe_stiff", 14 },
    { "3-D LFE", Step::Lfe, true, "lfe_stiff", 14 },
    { "2-D direction filter, offsets", Step::DirfSeries, false, "dirf", 6 },
    { "3-D direction filter, offsets", Step::DirfSeries, true, "dirf", 6 },
    { "2-D direction filter, harmonic", Step::DirfHarmonic, false, "harmonic", 6 },
    { "3-D direction filter, harmonic", Step::DirfHarmonic, true, "harmonic", 6 },
    { "2-D pre-filter", Step::PreFilter, false, "pre", 6 },
    { "3-D pre-filter", Step::PreFilter, true, "pre", 6 },
    { "2-D mid-filter", Step::MidFilter, false, "harmonic", 6 },
    { "3-D mid-filter", Step::MidFilter, true, "harmonic", 6 },
    { "Z-only filter", Step::ZOnly, true, "zdir", 6 },
};

// An oblique shear wave of 14 pixels along x travelling along (0.8, 0.5, 0.3), with a
// phase offset so that no offset image is 0 at the corner: U = exp(-i (k . r + 0.7)).
WaveField obliqueWave(const PhantomGrid& g)
{
    WaveField w = qv::test::dampedWave(g, 14 * g.pixel(0), 0.8, 0.5, g.nz > 1 ? 0.3 : 0.0, 0.0);
    const float c = float(std::cos(0.7)), s = float(std::sin(0.7));
    for (size_t i = 0; i < w.re.size(); ++i) {
        const float re = w.re[i], im = w.im[i];
        w.re[i] = re * c + im * s;
        w.im[i] = im * c - re * s;
    }
    return w;
}

class BadSamples : public PipelineDrivers {
protected:
    // Non-square pixels: 1.5 x 2 mm, and 2.5 mm slices.
    static PhantomGrid grid(bool d3)
    {
        return d3 ? PhantomGrid { 64, 48, 8, { 0.096f, 0.096f, 0.02f } }
                  : PhantomGrid { 96, 64, 1, { 0.144f, 0.128f, 1.0f } };
    }

    inversion_params record(const PhantomGrid& g, Step step, bool xyz)
    {
        inversion_params p = baseRecord(g, kOffsets, xyz);
        p.phase_range[0] = -3.14159f;
        p.phase_range[1] = 3.14159f;
        p.mask_out = target("mask");
        p.dirf_axes[0] = p.dirf_axes[1] = p.dirf_axes[2] = 1;
        p.dirf_cut[0] = 1.0f;
        p.dirf_cut[1] = 30.0f;
        p.dirf_order = 4;
        p.dirf_ntheta = 2.0f;
        p.dirf_angle = -32.0f; // about the wave's direction of travel, y up
        p.direction[0] = 0.8f;
        p.direction[1] = -0.5f;
        p.direction[2] = 0.3f;
        filter_params lowPass;
        lowPass.type = 5;
        lowPass.cut[0] = 20.0f;
        lowPass.order = 4;
        switch (step) {
        case Step::Lfe:
            p.lfe_on = 1;
            p.lfe_nbands = 6;
            p.lfe_base_freq = 4.0f / g.fov[0];
            p.lfe_octave = 2.0f;
            p.lfe_stiff_out = target("lfe_stiff");
            break;
        case Step::DirfSeries:
        case Step::DirfHarmonic:
            p.dirf_on = 1;
            p.dirf_all = step == Step::DirfSeries;
            p.dirf_out = target("dirf");
            p.harmonic_out = target("harmonic");
            break;
        case Step::PreFilter:
            p.prefilter_on = 1;
            p.prefilter = lowPass;
            p.pre_out = target("pre");
            break;
        case Step::MidFilter:
            p.midfilter_on = 1;
            p.midfilter = lowPass;
            p.harmonic_out = target("harmonic");
            break;
        case Step::ZOnly:
            p.zdir_on = 1;
            p.zdir_cut[0] = 0.5f;
            p.zdir_cut[1] = 4.0f;
            p.zdir_order = 4;
            p.zdir_out = target("zdir");
            break;
        }
        return p;
    }

    // One pass with sample `at` of offset image 1 of `input` set to `bad` (at < 0: clean);
    // the outputs and the history after it.
    std::map<std::string, qv::test::MemArray> pass(const PhantomGrid& g, Step step, bool xyz,
        const std::string& input, int64_t at, float bad, bool harmonic = false)
    {
        host->outputs.clear();
        host->history.clear();
        targets.clear();
        const WaveField w = obliqueWave(g);
        inversion_params p = record(g, step, xyz);
        if (harmonic) {
            for (const char* name : { "wave", "wave_y", "wave_z" })
                host->inputs[name] = qv::test::MemInput { w.re, w.im };
            host->inputs["mag"].re.assign(size_t(g.size()), 100.0f);
            p.harmonic_input = 1;
            p.wave_complex = 1;
            p.n_offsets = 3;
            if (at >= 0)
                host->inputs[input].re[size_t(at)] = bad;
        } else {
            setInputs(g, { w }, kOffsets);
            if (at >= 0)
                host->inputs[input].re[size_t(g.size() + at)] = bad;
        }
        runDriver(&p, g.nz > 1, xyz);
        leftOut = qv::run_samples_left_out();
        qv::test::endOfRunCleanUp();
        return host->outputs;
    }

    static constexpr int kOffsets = 4;
    int64_t leftOut = 0;
};

struct Bad {
    const char* name;
    float value;
};
// Not finite, and finite but far from the wave's values about it (of order 1).
struct BadKind {
    const char* name;
    float value;
    const char* why;
};
const BadKind kBad[] = { { "NaN", kNan, "not finite" }, { "inf", kInf, "not finite" },
    { "1e30", 1e30f, "far from its neighbours" },
    { "-1e6", -1e6f, "far from its neighbours" } };

// The output against the clean run beyond the step's reach (within 3 % of the wave's
// amplitude, of the local value for the LFE stiffness), no value that is not finite
// anywhere, and the bad sample's own pixel masked.
void expectCleanBeyondReach(const PhantomGrid& g, const qv::test::MemArray& got,
    const qv::test::MemArray& want, const qv::test::MemArray& mask, int bx, int by, int bz,
    int reach, bool relative)
{
    ASSERT_EQ(got.values.size(), want.values.size());
    double amplitude = 0.0;
    for (float v : want.values)
        amplitude = std::max(amplitude, double(std::fabs(v)));
    const int64_t N = g.size();
    int64_t compared = 0;
    for (size_t i = 0; i < got.values.size(); ++i) {
        ASSERT_TRUE(std::isfinite(got.values[i])) << i;
        const int64_t v = int64_t(i) % N;
        const int x = int(v % g.nx), y = int(v / g.nx % g.ny), z = int(v / (int64_t(g.nx) * g.ny));
        // The transforms are circular: distances wrap around the image.
        const auto wrap
            = [](int a, int b, int n) { return std::min(std::abs(a - b), n - std::abs(a - b)); };
        const int d = std::max({ wrap(x, bx, g.nx), wrap(y, by, g.ny), wrap(z, bz, g.nz) });
        if (d <= reach)
            continue;
        const double scale = relative ? std::fabs(want.values[i]) : amplitude;
        ASSERT_NEAR(got.values[i], want.values[i], 0.03 * scale) << x << "," << y << "," << z;
        ++compared;
    }
    EXPECT_GT(compared, N / 4);
    const int64_t at = (int64_t(bz) * g.ny + by) * g.nx + bx;
    for (int64_t i = 0; i < N; ++i)
        ASSERT_EQ(mask.bytes[size_t(i)], i == at ? 0 : 1) << i;
}

TEST_F(BadSamples, OneBadSampleIsLeftOutOfEveryTransformStep)
{
    for (const StepCase& st : kSteps) {
        SCOPED_TRACE(st.name);
        const PhantomGrid g = grid(st.d3);
        const auto clean = pass(g, st.step, false, "wave", -1, 0.0f);
        EXPECT_EQ(leftOut, 0);
        EXPECT_TRUE(host->history.empty()) << host->historyLog();
        for (const BadKind& bad : kBad)
            for (const bool middle : { false, true }) {
                SCOPED_TRACE(
                    std::string(bad.name) + (middle ? " in the middle" : " at the corner"));
                const int bx = middle ? g.nx / 2 : 0, by = middle ? g.ny / 2 : 0,
                          bz = middle ? g.nz / 2 : 0;
                const int64_t at = (int64_t(bz) * g.ny + by) * g.nx + bx;
                const auto got = pass(g, st.step, false, "wave", at, bad.value);
                EXPECT_EQ(leftOut, 1);
                EXPECT_NE(
                    host->historyLog().find(std::string("1 sample left out of wave: ") + bad.why),
                    std::string::npos)
                    << host->historyLog();
                EXPECT_EQ(
                    qv::run_wave_notes(), std::string("1 sample left out of wave: ") + bad.why);
                expectCleanBeyondReach(g, got.at(st.output), clean.at(st.output), got.at("mask"),
                    bx, by, bz, st.reach, st.step == Step::Lfe);
                if (st.step == Step::Lfe) {
                    EXPECT_EQ(got.at(st.output).values[size_t(at)], 0.0f);
                }
                // The stored direction-filter, pre-filter and Z-only images read 0 there in
                // every image.
                for (const char* stored : { "dirf", "pre", "zdir" }) {
                    const auto found = got.find(stored);
                    if (found == got.end())
                        continue;
                    const std::vector<float>& v = found->second.values;
                    for (size_t k = size_t(at); k < v.size(); k += size_t(g.size()))
                        EXPECT_EQ(v[k], 0.0f) << stored << " image " << k / size_t(g.size());
                }
            }
    }
}

// A value of the wave's own order about it is data, even outside the phase range (the
// wave's amplitude here is 1): kept, no count, no line.
TEST_F(BadSamples, AValueOfTheDataOwnOrderIsKept)
{
    const PhantomGrid g = grid(false);
    for (const float value : { 2.5f, -3.0f, 4.0f }) {
        SCOPED_TRACE(value);
        pass(g, Step::Lfe, false, "wave", 100, value);
        EXPECT_EQ(leftOut, 0);
        EXPECT_TRUE(host->history.empty()) << host->historyLog();
        const auto& mask = out("mask");
        EXPECT_EQ(std::count(mask.bytes.begin(), mask.bytes.end(), 0), 0);
    }
}

// The three-component pass: a bad sample of the y component leaves the pass's mask, and
// the LFE of the components keeps the clean estimate beyond its reach. Harmonic input: a
// bad part of a complex sample (beyond three cycles of the range) likewise.
TEST_F(BadSamples, ThreeComponentsAndHarmonicInput)
{
    const PhantomGrid g = grid(false);
    const int bx = g.nx / 2, by = g.ny / 3;
    const int64_t at = int64_t(by) * g.nx + bx;
    for (const bool harmonic : { false, true }) {
        SCOPED_TRACE(harmonic ? "harmonic input" : "three components");
        const bool xyz = !harmonic;
        const std::string input = harmonic ? "wave" : "wave_y";
        const auto clean = pass(g, Step::Lfe, xyz, input, -1, 0.0f, harmonic);
        for (const BadKind& bad : kBad) {
            SCOPED_TRACE(bad.name);
            const auto got = pass(g, Step::Lfe, xyz, input, at, bad.value, harmonic);
            EXPECT_EQ(leftOut, 1);
            const std::string line = "1 sample left out of " + input + ": " + bad.why;
            EXPECT_NE(host->historyLog().find(line), std::string::npos) << host->historyLog();
            // The mask of the pass: the z component's in a three-component pass.
            qv::test::MemArray mask = got.at("mask");
            if (xyz)
                mask.bytes.erase(mask.bytes.begin(), mask.bytes.begin() + 2 * g.size());
            expectCleanBeyondReach(
                g, got.at("lfe_stiff"), clean.at("lfe_stiff"), mask, bx, by, 0, 14, true);
            EXPECT_EQ(got.at("lfe_stiff").values[size_t(at)], 0.0f);
        }
    }
}

// The wave direction analysis of a time series and of a complex image: the bad sample's
// pixel gives 0 at every angle, the rest of the image the clean analysis, and the count
// comes back (and, with the status flag, goes to the status line).
TEST_F(BadSamples, WaveDirectionAnalysisLeavesThemOut)
{
    const int nx = 48, ny = 40, nt = 8, angles = 12;
    const int64_t n = int64_t(nx) * ny;
    const float fx = 0.072f, fy = 0.08f;
    std::vector<float> series(size_t(n * nt)), complex(size_t(2 * n));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int64_t i = int64_t(y) * nx + x;
            const double kr = 2 * kPi * (5.0 * x / nx - 3.0 * y / ny) + 0.7;
            complex[size_t(2 * i)] = float(std::cos(kr));
            complex[size_t(2 * i + 1)] = float(-std::sin(kr));
            for (int t = 0; t < nt; ++t)
                series[size_t(t * n + i)] = float(2.0 + std::cos(2 * kPi * t / nt - kr));
        }
    auto analyse = [&](const std::vector<float>& data, int kind, qv::LeftOut* left, int status) {
        float* out = wave_direction_analysis(data.data(), kind, nx, ny, nt, 1, fx, fy, 0.0f, 330.0f,
            0.0f, angles, 2.0f, 1.0f, 20.0f, 4, 0, status, nullptr, 1, nullptr, left);
        std::vector<float> v(out, out + n * angles);
        qv::mem_release(out);
        return v;
    };
    for (const int kind : { 1, 3 }) {
        const std::vector<float>& input = kind == 1 ? series : complex;
        qv::LeftOut left { -1, -1 };
        const auto clean = analyse(input, kind, &left, 0);
        EXPECT_EQ(left.total(), 0);
        double top = 0.0;
        for (float v : clean)
            top = std::max(top, double(v));
        for (const Bad& bad : { Bad { "NaN", kNan }, Bad { "inf", -kInf }, Bad { "1e30", 1e30f },
                 Bad { "far", 1e6f } })
            for (const bool middle : { false, true }) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " " << bad.name
                                                << (middle ? " in the middle" : " at the corner"));
                const int bx = middle ? nx / 2 : 0, by = middle ? ny / 2 : 0;
                const int64_t at = int64_t(by) * nx + bx;
                std::vector<float> data = input;
                data[size_t(kind == 1 ? n + at : 2 * at + 1)] = bad.value;
                host->status.clear();
                const auto got = analyse(data, kind, &left, 1);
                EXPECT_EQ(left.total(), 1);
                EXPECT_EQ(left.far, bad.value == 1e6f || bad.value == 1e30f ? 1 : 0);
                EXPECT_NE(host->status.find(bad.value == 1e6f || bad.value == 1e30f
                                  ? "1 sample left out of the wave: far from its neighbours"
                                  : "1 sample left out of the wave: not finite"),
                    std::string::npos)
                    << host->status;
                for (int k = 0; k < angles; ++k)
                    for (int64_t i = 0; i < n; ++i) {
                        const float v = got[size_t(k * n + i)];
                        ASSERT_TRUE(std::isfinite(v));
                        const int x = int(i % nx), y = int(i / nx);
                        if (i == at) {
                            ASSERT_EQ(v, 0.0f) << "angle " << k;
                        } else if (std::max(std::min(std::abs(x - bx), nx - std::abs(x - bx)),
                                       std::min(std::abs(y - by), ny - std::abs(y - by)))
                            > 6) {
                            ASSERT_NEAR(v, clean[size_t(k * n + i)], 0.03 * top)
                                << "angle " << k << " at " << x << "," << y;
                        }
                    }
            }
    }
    cvfft_free_buffers();
}

} // namespace

// Wrapped phase of three offsets, a gentle wave of a small amplitude on a disc cut by the
// image's top edge: a patch of 3 x 5 samples a quarter to three quarters of a cycle off in
// one offset, beside the rim, leaves a pocket of the disc between it and the zeros whose
// corner sample two pixels from the patch only lines carried over the patch predict in
// every offset. Its departures from them are a small part of a cycle: it stays, as does
// every sample farther than a pixel from the patch.
TEST(BadSampleRule, APocketBesideAWrappedPatchOfThreeOffsetsStays)
{
    constexpr int nx = 44, ny = 50, offsets = 3;
    const double cycle = 2 * kPi;
    std::vector<float> v(size_t(nx) * ny * offsets);
    const auto inDisc = [](int x, int y) { return std::hypot(x - 20.0, y + 12.0) <= 26.1; };
    const auto inPatch
        = [&](int x, int y) { return x >= 39 && x <= 41 && y >= 0 && y <= 4 && inDisc(x, y); };
    for (int g = 0; g < offsets; ++g)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!inDisc(x, y))
                    continue;
                double p = 0.44
                    + 0.025 * std::cos(2 * kPi * (0.07 * x - 0.045 * y) - 2 * kPi * g / offsets);
                if (g == 2 && inPatch(x, y))
                    p += cycle * (0.27 + 0.46 * ((7 * x + 3 * y) % 5) / 4.0);
                v[(size_t(g) * ny + size_t(y)) * nx + size_t(x)]
                    = float(p - cycle * std::floor((p + kPi) / cycle));
            }
    const std::vector<unsigned char> bad = qv::find_bad_samples(
        v.data(), qv::SampleLayout::images(int64_t(nx) * ny, offsets).on_grid(nx, ny), cycle);
    ASSERT_EQ(bad.size(), v.size());
    int kept = 0, far = 0;
    for (int g = 0; g < offsets; ++g)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const bool out = bad[(size_t(g) * ny + size_t(y)) * nx + size_t(x)] != 0;
                if (g == 2 && inPatch(x, y)) {
                    kept += !out;
                    continue;
                }
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near = near || (g == 2 && inPatch(x + dx, y + dy));
                far += out && !near;
            }
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(far, 0);
}
