/*
 * Runs FFTs over many strided lines with FFTW, and changes the length of real lines through their
 * spectra. cutLines divides a geometry into pieces, planPiece turns a piece into a guru64 plan,
 * and LineTransform keeps those plans with the data pointer until Run hands the pieces to
 * ParallelFor. SharedLinePlan holds one plan for the whole geometry and takes the buffer at Run
 * instead. Planning happens first, on the calling thread; workers just execute finished plans
 * through the new-array calls, which FFTW allows from several threads at once.
 */
#include "arrayops/fourier/fft_lines.h"

#include "core/ost_data.h"
#include "core/parallel.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace qv::ft {
namespace {

// Work below this many points stays on the calling thread; pieces hold at least this many.
constexpr std::uint64_t kPiecePoints = std::uint64_t(1) << 16;
// With kPiecePoints this fixes the cut from the geometry alone: 262144 points aim at 4 pieces, and
// from 4194304 points on the target stays at 64 and the pieces grow.
constexpr std::uint64_t kMaxPieces = 64;

// How the lines are cut: along the blocks (m) or along the slab (s).
struct Cut {
    bool alongBlocks = true;
    std::uint64_t per = 0; // blocks or slab values per piece
    std::uint64_t pieces = 1;
};

// Needs s and m above zero, which the callers check first: m = 0 would make per 0, and the piece
// count divides by it. Rounding per up can leave fewer pieces than wanted: m = 100 and want = 16
// give per = 7 and 15 pieces, the last holding 2 blocks.
Cut cutLines(const LineSet& L)
{
    Cut c;
    std::uint64_t points = 0;
    if (!MultiplyChecked(L.n, L.s, &points) || !MultiplyChecked(points, L.m, &points))
        throw "size too large";
    std::uint64_t want = std::min(kMaxPieces, std::max<std::uint64_t>(1, points / kPiecePoints));
    if (want <= 1 || L.m >= want) {
        c.alongBlocks = true;
        c.per = (L.m + want - 1) / want;
        c.pieces = (L.m + c.per - 1) / c.per;
        return c;
    }
    // Too few blocks to share out, so the slab is cut if per comes to at least 2. For s = 100 and
    // want = 16, per is 7, rounded up to 8, which makes 13 pieces.
    if (L.s >= 2 * want) {
        c.alongBlocks = false;
        c.per = (L.s + want - 1) / want;
        c.per += c.per & 1; // pieces keep the buffer's alignment
        c.pieces = (L.s + c.per - 1) / c.per;
        return c;
    }
    c.alongBlocks = true;
    c.per = 1;
    c.pieces = L.m;
    return c;
}

// The plan of `count` blocks (alongBlocks) or `count` slab values, made on data.
fftwf_plan planPiece(float* data, bool inverse, const LineSet& L, bool alongBlocks,
    std::uint64_t count, unsigned extraFlags)
{
    fftw_iodim64 dim;
    dim.n = std::ptrdiff_t(L.n);
    dim.is = dim.os = std::ptrdiff_t(L.s);
    fftw_iodim64 loops[2];
    int rank = 0;
    const std::uint64_t inner = alongBlocks ? L.s : count;
    const std::uint64_t outer = alongBlocks ? count : L.m;
    // A loop of count 1 is left out, so a single line is planned with rank 0.
    if (inner > 1) {
        loops[rank].n = std::ptrdiff_t(inner);
        loops[rank].is = loops[rank].os = 1;
        ++rank;
    }
    if (outer > 1) {
        loops[rank].n = std::ptrdiff_t(outer);
        loops[rank].is = loops[rank].os = std::ptrdiff_t(L.s * L.n);
        ++rank;
    }
    auto* p = reinterpret_cast<fftwf_complex*>(data);
    return fftwf_plan_guru64_dft(1, &dim, rank, loops, p, p, inverse ? FFTW_BACKWARD : FFTW_FORWARD,
        FFTW_ESTIMATE | extraFlags);
}

bool fitsPtrdiff(const LineSet& L)
{
    // Halved because a complex value is two floats, so float offsets up to 2 * points still fit a
    // ptrdiff_t.
    const std::uint64_t limit = std::uint64_t(PTRDIFF_MAX) / 2; // in complex values
    std::uint64_t points = 0;
    return MultiplyChecked(L.n, L.s, &points) && MultiplyChecked(points, L.m, &points)
        && points <= limit;
}

} // namespace

// Sizes before the axis multiply into the stride, those after it into the blocks: 4, 5, 6, 1, 1, 1
// with axis 1 gives s = 4, n = 5 and m = 6.
LineSet LinesOfAxis(const std::uint64_t sizes[6], int axis)
{
    LineSet L;
    L.n = sizes[axis];
    for (int k = 0; k < axis; ++k)
        L.s *= sizes[k];
    for (int k = axis + 1; k < 6; ++k)
        L.m *= sizes[k];
    return L;
}

bool CanPlanLines(float* data, bool inverse, const LineSet& L)
{
    if (!fitsPtrdiff(L))
        return false;
    if (L.n <= 1 || L.s == 0 || L.m == 0)
        return true;
    const Cut c = cutLines(L);
    fftwf_plan p = planPiece(data, inverse, L, c.alongBlocks, c.per, 0);
    if (!p)
        return false;
    fftwf_destroy_plan(p);
    return true;
}

LineTransform::LineTransform(float* data, bool inverse, const LineSet& L)
    : data_(data)
{
    if (!fitsPtrdiff(L))
        throw "size too large";
    if (L.n <= 1 || L.s == 0 || L.m == 0)
        return; // no line, or every line is its own transform
    const Cut c = cutLines(L);
    const std::uint64_t total = c.alongBlocks ? L.m : L.s;
    // In floats, hence the 2: a block piece advances by per whole blocks of s * n values, a slab
    // piece by just per values inside the same slab.
    step_ = 2 * (c.alongBlocks ? L.s * L.n * c.per : c.per);
    struct Key {
        std::uint64_t count;
        int alignment;
    };
    // keys[j] describes owned_[j], so the two must grow together. With equal alignments there are
    // at most two plans, one for full pieces and one for a shorter last piece.
    std::vector<Key> keys;
    pieces_.reserve(c.pieces);
    try {
        for (std::uint64_t k = 0; k < c.pieces; ++k) {
            float* p = data + k * step_;
            const std::uint64_t count = std::min(c.per, total - k * c.per);
            const int alignment = fftwf_alignment_of(p);
            fftwf_plan plan = nullptr;
            for (std::size_t j = 0; j < keys.size(); ++j)
                if (keys[j].count == count && keys[j].alignment == alignment)
                    plan = owned_[j];
            if (!plan) {
                plan = planPiece(p, inverse, L, c.alongBlocks, count, 0);
                if (!plan)
                    throw "ft plan failed";
                owned_.push_back(plan);
                keys.push_back({ count, alignment });
            }
            pieces_.push_back(plan);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the plans made so
        // far are released here.
        for (fftwf_plan p : owned_)
            fftwf_destroy_plan(p);
        throw;
    }
}

LineTransform::~LineTransform()
{
    for (fftwf_plan p : owned_)
        fftwf_destroy_plan(p);
}

void LineTransform::Run() const
{
    const std::uint64_t pieces = pieces_.size();
    auto run = [&](std::uint64_t k) {
        auto* p = reinterpret_cast<fftwf_complex*>(data_ + k * step_);
        // The new-array call needs the alignment the plan was made for; pieces_[k] was chosen by
        // the alignment of this very address.
        fftwf_execute_dft(pieces_[k], p, p);
    };
    // Each piece is 64 elements of the pool's loop, so its splits hold whole pieces.
    constexpr std::uint64_t kUnit = 64;
    ParallelFor(pieces * kUnit, kUnit, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t k = begin / kUnit; k < (end + kUnit - 1) / kUnit; ++k)
            run(k);
    });
}

SharedLinePlan::SharedLinePlan(bool inverse, const LineSet& L)
{
    if (!fitsPtrdiff(L))
        throw "size too large";
    if (L.n <= 1 || L.s == 0 || L.m == 0)
        return;
    // Estimated plans never touch the data: one complex value stands in for the buffer.
    float probe[2] = { 0, 0 };
    // All m blocks go into one plan, without a cut, and FFTW_UNALIGNED lets it run on buffers
    // aligned differently from the probe.
    plan_ = planPiece(probe, inverse, L, true, L.m, FFTW_UNALIGNED);
    if (!plan_)
        throw "ft plan failed";
}

SharedLinePlan::~SharedLinePlan()
{
    if (plan_)
        fftwf_destroy_plan(plan_);
}

void SharedLinePlan::Run(float* data) const
{
    if (!plan_)
        return;
    auto* p = reinterpret_cast<fftwf_complex*>(data);
    fftwf_execute_dft(plan_, p, p);
}

void TransformLines(float* data, bool inverse, const LineSet& lines)
{
    LineTransform(data, inverse, lines).Run();
}

namespace {

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
using FftwBuffer = std::unique_ptr<float, FftwFree>;

FftwBuffer fftwFloats(std::uint64_t count)
{
    return FftwBuffer(static_cast<float*>(fftwf_malloc(sizeof(float) * count)));
}

struct PlanPair {
    fftwf_plan forward = nullptr;
    fftwf_plan backward = nullptr;
    ~PlanPair()
    {
        if (forward)
            fftwf_destroy_plan(forward);
        if (backward)
            fftwf_destroy_plan(backward);
    }
};

} // namespace

void ResampleRealLines(const float* src, float* dst, const LineSet& L, std::uint64_t to)
{
    const std::uint64_t n = L.n, lines = L.s * L.m;
    if (lines == 0)
        return;
    if (n < 1 || to < 1 || n > INT32_MAX || to > INT32_MAX)
        throw "ft plan failed";
    // A real line of n points has n / 2 + 1 independent bins. Growing 8 points to 12 gives hn = 5,
    // hm = 7 and half = 4: bins 0 to 3 are copied with the plain scale, bin 4 is the edge, and
    // bins 5 and 6 become zero.
    const std::uint64_t hn = n / 2 + 1, hm = to / 2 + 1, half = std::min(n, to) / 2;
    // Lines per batch: one plan pair of this many transforms serves every batch.
    constexpr std::uint64_t kBatch = 16;
    const std::uint64_t batch = std::min<std::uint64_t>(kBatch, lines);
    const std::uint64_t batches = (lines + batch - 1) / batch;
    // Both plans are made on buffers from fftwf_malloc, whose alignment every worker's
    // buffers share, so they run on those with the new-array calls.
    const std::uint64_t realFloats = batch * std::max(n, to),
                        specFloats = 2 * batch * hm + 2 * batch * hn;
    PlanPair plans;
    {
        FftwBuffer re = fftwFloats(realFloats), sp = fftwFloats(specFloats);
        if (!re || !sp)
            throw "memory error";
        const int ni = int(n), mi = int(to), b = int(batch);
        auto* x = reinterpret_cast<fftwf_complex*>(sp.get());
        // The workers place y at this same offset in their own buffers, which keeps its alignment
        // equal to the planned one.
        auto* y = reinterpret_cast<fftwf_complex*>(sp.get() + 2 * batch * hn);
        plans.forward = fftwf_plan_many_dft_r2c(
            1, &ni, b, re.get(), nullptr, 1, ni, x, nullptr, 1, int(hn), FFTW_ESTIMATE);
        plans.backward = fftwf_plan_many_dft_c2r(
            1, &mi, b, y, nullptr, 1, int(hm), re.get(), nullptr, 1, mi, FFTW_ESTIMATE);
        if (!plans.forward || !plans.backward)
            throw "ft plan failed";
    }
    const float scale = float(1.0 / double(n));
    // The top bin of an even band: growing, it is split over +-n/2, both within the new
    // band; shrinking, it takes the component at -to/2 as well (twice the real part).
    const bool evenBand = std::min(n, to) % 2 == 0;
    const float edge = !evenBand ? scale : to > n ? 0.5f * scale : 2.0f * scale;
    std::atomic<bool> failed { false };
    constexpr std::uint64_t kUnit = 64;
    ParallelFor(batches * kUnit, 2 * kUnit, [&](std::uint64_t begin, std::uint64_t end) {
        FftwBuffer re = fftwFloats(realFloats), sp = fftwFloats(specFloats);
        if (!re || !sp) {
            // The flag carries the failure out of the worker, and the calling thread throws once
            // the loop has returned; other ranges may go on writing dst meanwhile.
            failed = true;
            return;
        }
        // A short last batch still transforms all batch rows, so rows that were never loaded need
        // defined values; their results are not copied out.
        std::fill(re.get(), re.get() + realFloats, 0.0f);
        float* x = sp.get();
        float* y = sp.get() + 2 * batch * hn;
        std::uint64_t base[kBatch];
        for (std::uint64_t k = begin / kUnit; k < (end + kUnit - 1) / kUnit; ++k) {
            const std::uint64_t first = k * batch, count = std::min(batch, lines - first);
            for (std::uint64_t b = 0; b < count; ++b) {
                const std::uint64_t l = first + b, o = l / L.s, i = l % L.s;
                base[b] = o * L.s * n + i;
            }
            float* r = re.get();
            for (std::uint64_t j = 0; j < n; ++j)
                for (std::uint64_t b = 0; b < count; ++b)
                    r[b * n + j] = src[base[b] + j * L.s];
            fftwf_execute_dft_r2c(plans.forward, r, reinterpret_cast<fftwf_complex*>(x));
            for (std::uint64_t b = 0; b < batch; ++b) {
                const float* xs = x + 2 * b * hn;
                float* ys = y + 2 * b * hm;
                for (std::uint64_t f = 0; f < half; ++f) {
                    ys[2 * f] = xs[2 * f] * scale;
                    ys[2 * f + 1] = xs[2 * f + 1] * scale;
                }
                ys[2 * half] = xs[2 * half] * edge;
                ys[2 * half + 1] = xs[2 * half + 1] * edge;
                std::fill(ys + 2 * half + 2, ys + 2 * hm, 0.0f);
            }
            // A c2r transform may overwrite its input, so y has to be rebuilt for each batch, as
            // the loop above does.
            fftwf_execute_dft_c2r(plans.backward, reinterpret_cast<fftwf_complex*>(y), r);
            for (std::uint64_t b = 0; b < count; ++b)
                base[b] = (base[b] / (L.s * n)) * L.s * to + base[b] % L.s;
            for (std::uint64_t j = 0; j < to; ++j)
                for (std::uint64_t b = 0; b < count; ++b)
                    dst[base[b] + j * L.s] = r[b * to + j];
        }
    });
    if (failed)
        throw "memory error";
}

void ScaleValues(float* data, std::uint64_t count, float f)
{
    const std::uint64_t values = 2 * count;
    for (std::uint64_t i = 0; i < values; ++i)
        data[i] *= f;
}

} // namespace qv::ft
