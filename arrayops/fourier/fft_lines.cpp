#include "arrayops/fourier/fft_lines.h"

#include "core/ost_data.h"
#include "core/parallel.h"

#include <fftw3.h>

#include <algorithm>
#include <vector>

namespace qv::ft {
namespace {

// Work below this many points stays on the calling thread; pieces hold at least this many.
constexpr std::uint64_t kPiecePoints = std::uint64_t(1) << 16;
constexpr std::uint64_t kMaxPieces = 64;

// How the lines are cut: along the blocks (m) or along the slab (s).
struct Cut {
    bool alongBlocks = true;
    std::uint64_t per = 0; // blocks or slab values per piece
    std::uint64_t pieces = 1;
};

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
    const std::uint64_t limit = std::uint64_t(PTRDIFF_MAX) / 2; // in complex values
    std::uint64_t points = 0;
    return MultiplyChecked(L.n, L.s, &points) && MultiplyChecked(points, L.m, &points)
        && points <= limit;
}

} // namespace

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
    step_ = 2 * (c.alongBlocks ? L.s * L.n * c.per : c.per);
    struct Key {
        std::uint64_t count;
        int alignment;
    };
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
        fftwf_execute_dft(pieces_[k], p, p);
    };
    // Each piece is 64 elements of the pool's loop, so its splits hold whole pieces.
    constexpr std::uint64_t kUnit = 64;
    ParallelFor(pieces * kUnit, kUnit, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t k = begin / kUnit; k < (end + kUnit - 1) / kUnit; ++k)
            run(k);
    });
}

void TransformLines(float* data, bool inverse, const LineSet& lines)
{
    LineTransform(data, inverse, lines).Run();
}

void ScaleValues(float* data, std::uint64_t count, float f)
{
    const std::uint64_t values = 2 * count;
    for (std::uint64_t i = 0; i < values; ++i)
        data[i] *= f;
}

} // namespace qv::ft
