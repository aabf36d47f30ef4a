// The kept decision on the bad samples is made again whenever the data may differ. Property:
// for wave data with a glitch, decided once, and any edit of its values (edits made to keep
// the sum of the values' bits and its position-weighted sum, as a user's repair of a
// glitch beside two new ones does; two values swapped; bits flipped), the kept decision
// asked again is the decision on the edited data; asked on the data as they were first, it
// is the first decision again. Drawn at random from fixed seeds. Then every other thing the
// decision was made on (the grid, the cycle, the phase range, its text, the name) makes it
// again too, and the run's decisions are kept by name.

#include "mrelib/kept_decision.h"
#include "mrelib/params.h"
#include "tests/mrelib/memory_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float ofBits(uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

void expectSameDecision(const qv::WaveDecision& got, const qv::WaveDecision& want)
{
    EXPECT_EQ(got.bad, want.bad);
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(got.left.far, want.left.far);
    EXPECT_EQ(got.left.not_finite, want.left.not_finite);
    EXPECT_EQ(got.hint, want.hint);
    EXPECT_EQ(got.name, want.name);
}

TEST(KeptDecision, AnyEditOfTheValuesDecidesAgain)
{
    const int nx = 24, ny = 20, n = 6;
    const int64_t plane = int64_t(nx) * ny;
    const qv::SampleLayout layout = qv::SampleLayout::images(plane, n).on_grid(nx, ny);
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto uniform = [&](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(rng);
        };
        const auto pick
            = [&](int64_t k) { return std::uniform_int_distribution<int64_t>(0, k - 1)(rng); };
        const double kx = uniform(0.2, 0.8), ky = uniform(-0.8, 0.8), a = uniform(0.5, 3.0);
        std::vector<float> v(size_t(plane * n));
        for (int t = 0; t < n; ++t)
            for (int64_t i = 0; i < plane; ++i)
                v[size_t(t * plane + i)] = float(
                    a * std::cos(kx * double(i % nx) + ky * double(i / nx) - 2 * M_PI * t / n));
        // A glitch of 500 amplitudes away from the edges.
        const int64_t at = (1 + pick(n - 1)) * plane + (2 + pick(ny - 4)) * nx + 2 + pick(nx - 4);
        const float clean = v[size_t(at)];
        v[size_t(at)] = float(500 * a);
        qv::KeptDecision kept;
        const qv::WaveDecision first = kept.decide(v.data(), layout, 0.0, "g");
        ASSERT_EQ(first.left.far, 1);

        std::vector<float> edited = v;
        const int kind = int(pick(3));
        if (kind == 0) {
            // The glitch repaired and its neighbours along x moved by half the bits it lost,
            // each: both sums stay.
            const int64_t c = int64_t(bitsOf(clean)) - int64_t(bitsOf(edited[size_t(at)]));
            edited[size_t(at)] = clean;
            for (const int64_t j : { at - 1, at + 1 })
                edited[size_t(j)] = ofBits(uint32_t(int64_t(bitsOf(edited[size_t(j)])) - c / 2));
            if (c % 2 != 0)
                edited[size_t(at)] = ofBits(bitsOf(clean) - 1);
        } else if (kind == 1) {
            // The glitch swapped with another value: the plain sum stays.
            const int64_t j = pick(int64_t(v.size()));
            std::swap(edited[size_t(at)], edited[size_t(j)]);
        } else {
            // A low bit of one to three values flipped.
            for (int64_t k = 0, m = 1 + pick(3); k < m; ++k)
                edited[size_t(pick(int64_t(v.size())))]
                    = ofBits(bitsOf(edited[size_t(pick(int64_t(v.size())))]) ^ (1u << pick(8)));
        }
        SCOPED_TRACE("edit " + std::to_string(kind));
        expectSameDecision(kept.decide(edited.data(), layout, 0.0, "g"),
            qv::decide_wave_samples(edited.data(), layout, 0.0, "g"));
        expectSameDecision(kept.decide(v.data(), layout, 0.0, "g"), first);
    }
}

TEST(KeptDecision, EverythingItWasMadeOnDecidesAgain)
{
    std::vector<float> v(7 * 5 * 6);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(
            3.0 * std::cos(0.37 * double(i % 7) + 0.19 * double(i / 7 % 5) - 1.1 * double(i / 35)));
    const qv::SampleLayout grid = qv::SampleLayout::images(35, 6).on_grid(7, 5);
    const float range[2] = { 4000.0f, 4100.0f };
    qv::KeptDecision kept;
    const qv::WaveDecision* first = &kept.decide(v.data(), grid, 0.0, "w");
    EXPECT_EQ(first->left.total(), 0);
    EXPECT_TRUE(first->hint.empty());
    EXPECT_EQ(kept.decide(v.data(), grid, 0.0, "w", range, "4e3 ... 4.1e3").hint,
        "the phase of w lies outside 4e3 ... 4.1e3: check the phase range");
    const float around[2] = { -3.5f, 3.5f };
    EXPECT_TRUE(kept.decide(v.data(), grid, 0.0, "w", around, "4e3 ... 4.1e3").hint.empty());
    EXPECT_EQ(kept.decide(v.data(), grid, 0.0, "u", range, "4e3 ... 4.1e3").hint,
        "the phase of u lies outside 4e3 ... 4.1e3: check the phase range");
    EXPECT_EQ(kept.decide(v.data(), grid, 0.0, "u", range, nullptr).hint,
        "the phase of u lies outside 4000 ... 4100: check the phase range");
    EXPECT_EQ(
        kept.decide(v.data(), qv::SampleLayout::images(35, 6), 0.0, "u", range, nullptr).layout.row,
        0);
    // Twenty cycles away: far from its neighbours, yet the same phase modulo the cycle.
    std::vector<float> turned = v;
    turned[4 * 35 + 2 * 7 + 1] += float(40.0 * M_PI);
    EXPECT_EQ(kept.decide(turned.data(), grid, 0.0, "w").left.far, 1);
    EXPECT_EQ(kept.decide(turned.data(), grid, 2.0 * M_PI, "w").left.total(), 0);
}

// The run keeps one decision per array name; its first pass forgets those of earlier runs.
TEST(KeptDecision, TheRunKeepsADecisionPerName)
{
    std::vector<float> v(600);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(std::cos(0.21 * double(i % 100) - 0.8 * double(i / 100)));
    const qv::SampleLayout l = qv::SampleLayout::images(100, 6).on_grid(10, 10);
    inversion_params p;
    qv::start_run_decisions(&p);
    EXPECT_EQ(qv::kept_run_decision("w", v.data(), l, nullptr, nullptr).left.total(), 0);
    std::vector<float> glitched = v;
    glitched[155] = 1e6f;
    EXPECT_EQ(qv::kept_run_decision("u", glitched.data(), l, nullptr, nullptr).left.far, 1);
    EXPECT_EQ(qv::kept_run_decision("w", v.data(), l, nullptr, nullptr).left.total(), 0);
    const qv::WaveDecision& d = qv::kept_run_decision("w", glitched.data(), l, nullptr, nullptr);
    EXPECT_EQ(d.left.far, 1);
    EXPECT_EQ(d.pixels[55], 1);
    EXPECT_EQ(d.name, "w");
    qv::start_run_decisions(&p);
}

// The digest of a layout's values is the same whether its images are digested one after the
// other or on the threads of a host, for every layout kind; it tells apart values that are
// the same bytes in another order of images.
TEST(KeptDecision, TheDigestDoesNotDependOnTheThreads)
{
    std::vector<float> v(2 * 300 * 7);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(std::sin(0.37 * double(i)) * 100.0);
    const qv::SampleLayout layouts[] = {
        qv::SampleLayout::images(300, 7),
        qv::SampleLayout::images(300, 14),
        qv::SampleLayout::split_pair(300),
        qv::SampleLayout::interleaved(300),
    };
    for (const qv::SampleLayout& l : layouts) {
        const uint64_t alone = qv::values_digest(v.data(), l);
        qv::test::MemoryHostScope host;
        EXPECT_EQ(qv::values_digest(v.data(), l), alone);
    }
    qv::test::MemoryHostScope host;
    std::vector<float> swapped(v.begin() + 300, v.begin() + 600);
    swapped.insert(swapped.end(), v.begin(), v.begin() + 300);
    EXPECT_NE(qv::values_digest(swapped.data(), qv::SampleLayout::images(300, 2)),
        qv::values_digest(v.data(), qv::SampleLayout::images(300, 2)));
}

} // namespace
