// Quality-guided unwrapping against a plain transcription of its queue rules (a sorted
// std::vector with insertion by shifting, halved when full): the outputs must be identical
// bit for bit, so the order of unwrapping, the halving of a full queue and the re-admission
// of postponed pixels are all as the rules say.

#include "arrayops/unwrap/quality_guided.h"
#include "tests/arrayops/unwrap/phase_fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace qv::test::unwrap;

// Each pixel has state bits: 0x20 outside the mask, 0x40 queued or finished, 0x80 postponed with
// an estimate already in out_. run() starts regions and drains the queue, visit() offers
// neighbours, and push() queues or postpones them.
class Reference {
public:
    // Keeps the pointers without copying, so the arrays must outlive run().
    Reference(std::size_t nx, std::size_t ny, const float* phase, const float* quality,
        const std::uint8_t* mask, float* out)
        : nx_(nx)
        , ny_(ny)
        , phase_(phase)
        , quality_(quality)
        , mask_(mask)
        , out_(out)
        , state_(nx * ny)
    {
    }

    int run()
    {
        const std::size_t n = nx_ * ny_;
        for (std::size_t i = 0; i < n; ++i) {
            state_[i] = mask_[i] ? 0 : 0x20;
            out_[i] = 0.0f;
        }
        threshold_ = -1.0e10f;
        int regions = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (state_[i] & 0x60)
                continue;
            // A pixel with no estimate starts a new region at its own phase; a postponed one would
            // continue from the estimate it has.
            if (!(state_[i] & 0x80)) {
                out_[i] = phase_[i];
                ++regions;
            }
            state_[i] = (state_[i] | 0x40) & ~0x80;
            visit(i);
            for (;;) {
                while (!queue_.empty()) {
                    // The back holds the highest quality, so the best pixel known so far is
                    // expanded first.
                    const std::size_t j = queue_.back();
                    queue_.pop_back();
                    state_[j] = (state_[j] | 0x40) & ~0x80;
                    visit(j);
                }
                // The threshold has to drop before the scan, or push() would postpone the same
                // pixels again. If the queue fills during the scan, the halving raises it again
                // and the rest wait for another round.
                threshold_ = -1.0e10f;
                for (std::size_t j = 0; j < n; ++j)
                    if ((state_[j] & 0xC0) == 0x80)
                        push(out_[j], j);
                if (queue_.empty())
                    break;
                // From here on, newly found pixels worse than the worst one re-admitted are
                // postponed.
                threshold_ = quality_[queue_.front()];
            }
        }
        return regions;
    }

private:
    std::size_t nx_, ny_;
    const float *phase_, *quality_;
    const std::uint8_t* mask_;
    float* out_;
    std::vector<int> state_;
    // Pixel indices in order of rising quality, worst at the front.
    std::vector<std::size_t> queue_;
    float threshold_ = 0.0f;

    static float wrapDiff(float a, float b)
    {
        // One correction is enough for samples within a cycle: 0.9 - 0.1 = 0.8 becomes -0.2. Exact
        // halves stay, as both tests are strict.
        float d = a - b;
        if (d > 0.5f)
            d = float(double(d) - 1.0);
        if (d < -0.5f)
            d = float(double(d) + 1.0);
        return d;
    }

    void push(float estimate, std::size_t i)
    {
        // Stored even when the pixel is then postponed. It stays open in that case, so a later
        // neighbour may replace the estimate.
        out_[i] = estimate;
        const float q = quality_[i];
        if (q < threshold_) {
            state_[i] |= 0x80;
            return;
        }
        std::size_t pos;
        if (queue_.empty() || q <= quality_[queue_.front()]) {
            pos = 0;
        } else if (q > quality_[queue_.back()]) {
            pos = queue_.size();
        } else {
            // Throughout the search the quality at lo is below q and the one at hi is at least q.
            // A new pixel therefore goes in front of its equals and leaves after them: 0.5 into
            // 0.2, 0.5, 0.5, 0.9 lands at position 1.
            std::size_t lo = 0, hi = queue_.size() - 1;
            while (hi > lo + 1) {
                const std::size_t mid = (lo + hi) / 2;
                if (quality_[queue_[mid]] >= q)
                    hi = mid;
                else
                    lo = mid;
            }
            pos = lo + 1;
        }
        queue_.insert(queue_.begin() + std::ptrdiff_t(pos), i);
        state_[i] = (state_[i] | 0x40) & ~0x80;
        // A 64 x 48 plane fills at 112 entries. The worse 56 become postponed but keep their
        // estimates, and the threshold rises to the worst one kept.
        if (queue_.size() == nx_ + ny_) {
            const std::size_t half = queue_.size() / 2;
            for (std::size_t k = 0; k < half; ++k)
                state_[queue_[k]] = (state_[queue_[k]] | 0x80) & ~0x40;
            queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(half));
            threshold_ = quality_[queue_.front()];
        }
    }

    void visit(std::size_t i)
    {
        const std::size_t x = i % nx_, y = i / nx_;
        const float v = out_[i];
        // Postponed pixels count as open; those outside the mask, queued or finished do not.
        auto open = [&](std::size_t j) { return !(state_[j] & 0x60); };
        // The order left, right, up, down matters when qualities are equal, because equals leave
        // the queue in the order they entered.
        if (x > 0 && open(i - 1))
            push(v + wrapDiff(phase_[i - 1], phase_[i]), i - 1);
        if (x + 1 < nx_ && open(i + 1))
            push(v - wrapDiff(phase_[i], phase_[i + 1]), i + 1);
        if (y > 0 && open(i - nx_))
            push(v + wrapDiff(phase_[i - nx_], phase_[i]), i - nx_);
        if (y + 1 < ny_ && open(i + nx_))
            push(v - wrapDiff(phase_[i], phase_[i + nx_]), i + nx_);
    }
};

struct Case {
    std::uint64_t nx, ny;
    int qualityLevels; // 0: continuous random, 1: all equal, k: k distinct values
    double holes;
};

TEST(QualityGuidedReference, SameOutputAsThePlainQueue)
{
    unsigned seed = 1;
    for (const Case c : { Case { 64, 48, 0, 0.0 }, Case { 64, 48, 1, 0.0 },
             Case { 50, 40, 3, 0.15 }, Case { 300, 4, 0, 0.05 }, Case { 3, 200, 5, 0.0 },
             Case { 1, 30, 0, 0.0 }, Case { 128, 128, 0, 0.3 } }) {
        const Grid g { c.nx, c.ny, 1 };
        const auto phase = noisyCycles(g, seed++);
        auto quality = noisyCycles(g, seed++);
        if (c.qualityLevels > 0)
            for (auto& q : quality)
                q = float(int(q * float(c.qualityLevels))) / float(c.qualityLevels);
        std::mt19937 rng(seed++);
        std::bernoulli_distribution hole(c.holes);
        std::vector<std::uint8_t> mask(g.size());
        for (auto& m : mask)
            m = hole(rng) ? 0 : 1;

        std::vector<float> want(g.size()), got(g.size());
        const int wantRegions
            = Reference(c.nx, c.ny, phase.data(), quality.data(), mask.data(), want.data()).run();
        UnwrapQualityGuided q;
        q.Init(c.nx, c.ny);
        const int gotRegions = q.Run(phase.data(), quality.data(), mask.data(), got.data());
        EXPECT_EQ(gotRegions, wantRegions) << c.nx << "x" << c.ny;
        // Compared without tolerance: a different path through the pixels can leave other whole
        // cycles or other rounding.
        EXPECT_EQ(got, want) << c.nx << "x" << c.ny << " levels " << c.qualityLevels;
    }
}

} // namespace
