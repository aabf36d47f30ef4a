#include "mrelib/fft.h"

#include "mrelib/alloc.h"
#include "mrelib/host.h"

#include <fftw3.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {
// Block size in KiB of the transposed columns of the y and z transforms: 32 KiB keeps a
// block in the first-level cache (a 256 x 256 x 64 transform takes 30 ms with 32 KiB
// blocks, 52 ms with 64 KiB).
constexpr int64_t kFftBlockKiB = 32;
// Rows of a block lie this many complex values further apart than their length: rows of
// 128 or 256 values at a power-of-two pitch all fall into 2-4 sets of the cache, so the
// gathers and scatters evicted each other (a 128 x 128 x 32 LFE took 12 % longer).
constexpr int64_t kFftBlockPad = 8;
// Panels (lines side by side) are w lines wide, a multiple of four, and their rows this
// many values longer, so rows stay 32-byte aligned without a power-of-two pitch.
constexpr int64_t kPanelPad = 4;
int64_t panelWidth(int64_t n)
{
    return std::max<int64_t>(4, kFftBlockKiB * 1024 / (n * 8) / 4 * 4);
}
} // namespace

namespace {

// A cached plan: the transform's geometry, direction and the alignment of the data it was
// planned for (FFTW's new-array execution needs the same alignment).
struct PlanKey {
    int kind; // 0 complex, 1 real forward (r2c), 2 real backward (c2r), 3 packed real
    int sign;
    int alignment;
    std::array<int64_t, 12> dims; // rank, loops, (n, stride) of up to 3 axes and 2 loops

    auto operator<=>(const PlanKey&) const = default;
};

constexpr size_t kMaxPlans = 64;
std::map<PlanKey, fftwf_plan> g_complexPlans;
std::map<PlanKey, fftwf_plan> g_realPlans;
// The complex plans (and the panel decisions below) are found and run under a shared hold,
// made (which may destroy the others) under a sole one: FFTW runs a plan on several threads
// at once, but plans one at a time.
std::shared_mutex g_planLock;

float* g_work = nullptr; // gather buffer of the strided 1-D transforms
int64_t g_workCapacity = 0; // in complex values

void destroyAll(std::map<PlanKey, fftwf_plan>& plans)
{
    for (auto& [key, plan] : plans)
        fftwf_destroy_plan(plan);
    plans.clear();
}

void remember(std::map<PlanKey, fftwf_plan>& plans, const PlanKey& key, fftwf_plan plan)
{
    if (plans.size() >= kMaxPlans)
        destroyAll(plans);
    plans.emplace(key, plan);
}

void planError()
{
    host_print_line("\nfftw_create_plan error in cvfft\n");
}

float scaleOf(int64_t n)
{
    return static_cast<float>(1.0 / static_cast<double>(static_cast<float>(n)));
}

void scale(float* data, int64_t count, float s)
{
    for (int64_t i = 0; i < count; ++i)
        data[i] *= s;
}

// In-place complex transform over `rank` axes with one optional loop, dims given as
// (n, stride) in complex elements. Returns false when no plan could be made.
bool complexTransform(float* data, int rank, const fftwf_iodim64* dims, int loops,
    const fftwf_iodim64* loop, int sign)
{
    PlanKey key { 0, sign > 0 ? 1 : -1, fftwf_alignment_of(data), {} };
    key.dims[0] = rank;
    key.dims[1] = loops;
    for (int i = 0; i < rank; ++i) {
        key.dims[size_t(2 + 2 * i)] = dims[i].n;
        key.dims[size_t(3 + 2 * i)] = dims[i].is;
    }
    for (int i = 0; i < loops; ++i) {
        key.dims[size_t(8 + 2 * i)] = loop[i].n;
        key.dims[size_t(9 + 2 * i)] = loop[i].is;
    }
    auto* c = reinterpret_cast<fftwf_complex*>(data);
    {
        const std::shared_lock<std::shared_mutex> hold(g_planLock);
        if (auto it = g_complexPlans.find(key); it != g_complexPlans.end()) {
            fftwf_execute_dft(it->second, c, c);
            return true;
        }
    }
    const std::unique_lock<std::shared_mutex> hold(g_planLock);
    fftwf_plan plan = nullptr;
    auto it = g_complexPlans.find(key);
    if (it != g_complexPlans.end()) {
        plan = it->second;
    } else {
        // Planning by estimate does not touch the data.
        plan = fftwf_plan_guru64_dft(
            rank, dims, loops, loop, c, c, sign > 0 ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
        if (!plan) {
            planError();
            return false;
        }
        remember(g_complexPlans, key, plan);
    }
    fftwf_execute_dft(plan, c, c);
    return true;
}

void ensureWork(int64_t n)
{
    if (g_workCapacity >= n)
        return;
    qv::fft_free(g_work);
    g_work = nullptr;
    g_workCapacity = 0;
    g_work = static_cast<float*>(fft_malloc(n * 2 * static_cast<int64_t>(sizeof(float))));
    g_workCapacity = n;
}

int64_t extent(int n)
{
    return n < 0 ? -int64_t(n) : int64_t(n);
}

using Block = qv::FftScratch::Block;
// The transposed-column blocks of the y and z transforms of the calls without a scratch of
// their own.
Block g_block;

// The block, grown to n complex values at least.
float* ensureBlock(Block& b, int64_t n)
{
    if (b.capacity >= n)
        return b.data;
    qv::fft_free(b.data);
    b.data = nullptr;
    b.capacity = 0;
    b.data = static_cast<float*>(fft_malloc(n * 2 * static_cast<int64_t>(sizeof(float))));
    b.capacity = n;
    return b.data;
}

// dst[b * dstStride + k] = src[k * srcStride + b] (* s) for k < kn, b < bn, complex
// elements, one value at a time.
template <bool scaled>
void transposePlain(const float* src, int64_t srcStride, float* dst, int64_t dstStride, int64_t k0,
    int64_t kn, int64_t b0, int64_t bn, float s)
{
    for (int64_t k = k0; k < kn; ++k)
        for (int64_t b = b0; b < bn; ++b) {
            const float* from = src + 2 * (k * srcStride + b);
            float* to = dst + 2 * (b * dstStride + k);
            to[0] = scaled ? from[0] * s : from[0];
            to[1] = scaled ? from[1] * s : from[1];
        }
}

// The same in tiles of four by four values: a complex value moves as one 64-bit lane, and
// the scaling is the same single multiplication per float.
template <bool scaled>
__attribute__((target("avx2"))) void transposeTiles(const float* src, int64_t srcStride, float* dst,
    int64_t dstStride, int64_t kn, int64_t bn, float s)
{
    const __m256 sv = _mm256_set1_ps(s);
    int64_t k = 0;
    for (; k + 4 <= kn; k += 4) {
        const float* s0 = src + 2 * k * srcStride;
        const float* s1 = s0 + 2 * srcStride;
        const float* s2 = s1 + 2 * srcStride;
        const float* s3 = s2 + 2 * srcStride;
        int64_t b = 0;
        for (; b + 4 <= bn; b += 4) {
            const __m256d r0 = _mm256_loadu_pd(reinterpret_cast<const double*>(s0 + 2 * b));
            const __m256d r1 = _mm256_loadu_pd(reinterpret_cast<const double*>(s1 + 2 * b));
            const __m256d r2 = _mm256_loadu_pd(reinterpret_cast<const double*>(s2 + 2 * b));
            const __m256d r3 = _mm256_loadu_pd(reinterpret_cast<const double*>(s3 + 2 * b));
            const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
            const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
            const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
            const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
            __m256d o[4]
                = { _mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
                      _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31) };
            for (int i = 0; i < 4; ++i) {
                if constexpr (scaled)
                    o[i] = _mm256_castps_pd(_mm256_mul_ps(_mm256_castpd_ps(o[i]), sv));
                _mm256_storeu_pd(
                    reinterpret_cast<double*>(dst + 2 * ((b + i) * dstStride + k)), o[i]);
            }
        }
        transposePlain<scaled>(src, srcStride, dst, dstStride, k, k + 4, b, bn, s);
    }
    transposePlain<scaled>(src, srcStride, dst, dstStride, k, kn, 0, bn, s);
}

// dst[b * dstStride + k] = src[k * srcStride + b] for k < kn, b < bn (complex elements),
// multiplied by *post when given.
void transposeBlock(const float* src, int64_t srcStride, float* dst, int64_t dstStride, int64_t kn,
    int64_t bn, const float* post)
{
    static const bool tiles = __builtin_cpu_supports("avx2");
    if (tiles) {
        if (post)
            transposeTiles<true>(src, srcStride, dst, dstStride, kn, bn, *post);
        else
            transposeTiles<false>(src, srcStride, dst, dstStride, kn, bn, 1.0f);
    } else if (post) {
        transposePlain<true>(src, srcStride, dst, dstStride, 0, kn, 0, bn, *post);
    } else {
        transposePlain<false>(src, srcStride, dst, dstStride, 0, kn, 0, bn, 1.0f);
    }
}

// Contiguous lines: `lines` transforms of n values, one after the other.
void transformRows(float* data, int64_t n, int64_t lines, int sign)
{
    fftwf_iodim64 dim { n, 1, 1 };
    fftwf_iodim64 loop { lines, n, n };
    complexTransform(data, 1, &dim, lines > 1 ? 1 : 0, &loop, sign);
}

// Gathers wb lines of `filled` complex values (line b at src + 2 b, k-th value srcStride
// apart) into block, lines pitch apart and zero from filled to n, and transforms them.
void gatherAndTransform(const float* src, int64_t srcStride, float* block, int64_t pitch,
    int64_t filled, int64_t n, int64_t wb, int sign)
{
    transposeBlock(src, srcStride, block, pitch, filled, wb, nullptr);
    for (int64_t b = 0; b < wb && filled < n; ++b)
        std::memset(block + 2 * (b * pitch + filled), 0, sizeof(float) * size_t(2 * (n - filled)));
    fftwf_iodim64 dim { n, 1, 1 };
    fftwf_iodim64 loop { wb, pitch, pitch };
    complexTransform(block, 1, &dim, wb > 1 ? 1 : 0, &loop, sign);
}

// What decide() finds for key, found once under the planner's lock and kept in known.
template <class Key, class Decide>
bool decidedOnce(std::map<Key, bool>& known, const Key& key, Decide&& decide)
{
    {
        const std::shared_lock<std::shared_mutex> hold(g_planLock);
        if (auto it = known.find(key); it != known.end())
            return it->second;
    }
    const std::unique_lock<std::shared_mutex> hold(g_planLock);
    if (auto it = known.find(key); it != known.end())
        return it->second;
    const bool found = decide();
    known.emplace(key, found);
    return found;
}

// Lines of length n run as panels (below) where FFTW's plan for them is one vector
// codelet over neighbouring lines: as fast as over transposed rows or faster (25 points
// 1.6x), with no transposition, and the same results, as the codelet computes every line
// alike. Other lengths (80, 256: split and buffered plans, 2-3x slower as panels) keep the
// transposed rows. Decided once per length and direction from the plan FFTW makes.
bool panelsPay(int64_t n, int sign)
{
    static std::map<std::pair<int64_t, int>, bool> known;
    return decidedOnce(known, std::make_pair(n, sign > 0 ? 1 : -1), [&] {
        const int64_t w = panelWidth(n), pitch = w + kPanelPad;
        auto* scratch = static_cast<fftwf_complex*>(fft_malloc(n * pitch * 8));
        fftwf_iodim64 dim { n, pitch, pitch };
        fftwf_iodim64 loop { w, 1, 1 };
        // Planning by estimate does not touch the data.
        fftwf_plan plan = fftwf_plan_guru64_dft(1, &dim, 1, &loop, scratch, scratch,
            sign > 0 ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
        bool direct = false;
        if (plan) {
            char* text = fftwf_sprint_plan(plan);
            direct = text && std::strncmp(text, "(dft-direct-", 12) == 0;
            std::free(text);
            fftwf_destroy_plan(plan);
        }
        qv::fft_free(scratch);
        return direct;
    });
}

// Whether FFTW transforms contiguous lines of n values by the same plan, line for line, in
// loops of a and of b lines (at the alignment of data): the plans it makes by estimate
// print alike but for their loop counts, so every line takes the same codelets. Decided
// once per lengths, direction and alignment.
bool rowsAlike(int64_t n, int64_t a, int64_t b, float* data, int sign)
{
    static std::map<std::array<int64_t, 5>, bool> known;
    const std::array<int64_t, 5> key { n, a, b, sign > 0 ? 1 : -1, fftwf_alignment_of(data) };
    // The plan's text with every loop count ("x2000", "x200/1400") left out.
    const auto shape = [&](int64_t lines) {
        fftwf_iodim64 dim { n, 1, 1 };
        fftwf_iodim64 loop { lines, n, n };
        auto* c = reinterpret_cast<fftwf_complex*>(data);
        // Planning by estimate does not touch the data.
        fftwf_plan plan = fftwf_plan_guru64_dft(1, &dim, lines > 1 ? 1 : 0, &loop, c, c,
            sign > 0 ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
        std::string text;
        if (plan) {
            char* printed = fftwf_sprint_plan(plan);
            for (const char* p = printed; p && *p; ++p) {
                text += *p;
                if (*p == 'x' && std::isdigit(static_cast<unsigned char>(p[1]))) {
                    while (std::isdigit(static_cast<unsigned char>(p[1])) || p[1] == '/')
                        ++p;
                }
            }
            std::free(printed);
            fftwf_destroy_plan(plan);
        }
        return text;
    };
    return decidedOnce(known, key, [&] {
        const std::string sa = shape(a);
        return !sa.empty() && sa == shape(b);
    });
}

void scaleRowTo(const float* __restrict from, float* __restrict to, int64_t count, float s)
{
    for (int64_t i = 0; i < count; ++i)
        to[i] = from[i] * s;
}

// A sink's values go through kRuns runs of w values (transformStrided).
constexpr int64_t kRuns = 4;

// The complex values of block that transformStrided takes for lines of n values, `inner`
// of them side by side, with or without a sink.
int64_t blockNeed(int64_t n, int64_t inner, int sign, bool sink)
{
    if (n > 1 && inner >= 4 && panelsPay(n, sign))
        return n * (std::min(panelWidth(n), inner) + kPanelPad);
    const int64_t pitch = n + kFftBlockPad + (n & 1);
    const int64_t w
        = std::clamp<int64_t>(kFftBlockKiB * 1024 / (n * 8), 1, std::max<int64_t>(inner, 1));
    return w * pitch + (sink ? kRuns * w : 0);
}

// The strided transform over panels: w neighbouring lines copied row by row (element k
// of every line in row k, rows kPanelPad values longer than w) and transformed there by
// one plan that runs along the rows' neighbours.
void transformPanels(float* data, int64_t n, int64_t stride, int64_t inner, int64_t outer,
    int64_t outerStride, int sign, const float* post, qv::BackwardStream* sink, int64_t nonzero,
    Block& blocks)
{
    const int64_t w = std::min(panelWidth(n), inner);
    const int64_t pitch = w + kPanelPad;
    const int64_t filled = nonzero < 0 ? n : std::min(nonzero, n);
    float* panel = ensureBlock(blocks, blockNeed(n, inner, sign, sink != nullptr));
    for (int64_t o = 0; o < outer; ++o) {
        float* base = data + 2 * o * outerStride;
        for (int64_t x0 = 0; x0 < inner; x0 += w) {
            const int64_t wb = std::min(w, inner - x0);
            for (int64_t k = 0; k < filled; ++k)
                std::memcpy(panel + 2 * k * pitch, base + 2 * (k * stride + x0),
                    sizeof(float) * size_t(2 * wb));
            // The previous panel's transform wrote into the rows of zeros too.
            for (int64_t k = filled; k < n; ++k)
                std::memset(panel + 2 * k * pitch, 0, sizeof(float) * size_t(2 * wb));
            fftwf_iodim64 dim { n, pitch, pitch };
            fftwf_iodim64 loop { wb, 1, 1 };
            complexTransform(panel, 1, &dim, wb > 1 ? 1 : 0, &loop, sign);
            for (int64_t k = 0; k < n; ++k) {
                float* row = panel + 2 * k * pitch;
                const int64_t at = o * outerStride + k * stride + x0;
                if (sink) {
                    if (post)
                        sink->take_scaled(at, wb, row, *post);
                    else
                        sink->take(at, wb, row);
                } else if (post) {
                    scaleRowTo(row, data + 2 * at, 2 * wb, *post);
                } else {
                    std::memcpy(data + 2 * at, row, sizeof(float) * size_t(2 * wb));
                }
            }
        }
    }
}

// Transforms lines of n values at stride `stride` (complex elements). The lines start at
// the `inner` consecutive positions of each of `outer` blocks `outerStride` apart. Blocks
// of w lines are gathered into a buffer of rows kFftBlockPad apart (kFftBlockKiB),
// transformed there together and scattered back, so every transform reads contiguous
// memory instead of striding by a power of two through the cache. A non-null `post`
// multiplies every value by *post as it goes back (the backward scaling, without a pass
// of its own). With a `sink` the values go to the sink instead of back into the data,
// as runs of consecutive volume indexes. Only the first `nonzero` values of every line are
// read (the rest are zeros).
void transformStrided(float* data, int64_t n, int64_t stride, int64_t inner, int64_t outer,
    int64_t outerStride, int sign, const float* post = nullptr, qv::BackwardStream* sink = nullptr,
    int64_t nonzero = -1, Block& blocks = g_block)
{
    if (n > 1 && inner >= 4 && panelsPay(n, sign)) {
        transformPanels(
            data, n, stride, inner, outer, outerStride, sign, post, sink, nonzero, blocks);
        return;
    }
    // An even pitch keeps every line 16-byte aligned, which FFTW's vector code needs: a
    // 25-point loop at pitch 33 took 1.6x as long as at pitch 34, with the same results.
    const int64_t pitch = n + kFftBlockPad + (n & 1);
    const int64_t w
        = std::clamp<int64_t>(kFftBlockKiB * 1024 / (n * 8), 1, std::max<int64_t>(inner, 1));
    const int64_t filled = nonzero < 0 ? n : std::min(nonzero, n);
    float* const block = ensureBlock(blocks, blockNeed(n, inner, sign, sink != nullptr));
    float* runs = block + 2 * w * pitch;
    for (int64_t o = 0; o < outer; ++o) {
        float* base = data + 2 * o * outerStride;
        for (int64_t x0 = 0; x0 < inner; x0 += w) {
            const int64_t wb = std::min(w, inner - x0);
            gatherAndTransform(base + 2 * x0, stride, block, pitch, filled, n, wb, sign);
            if (!sink) {
                transposeBlock(block, pitch, base + 2 * x0, stride, wb, n, post);
                continue;
            }
            for (int64_t k0 = 0; k0 < n; k0 += kRuns) {
                const int64_t kb = std::min(kRuns, n - k0);
                transposeBlock(block + 2 * k0, pitch, runs, w, wb, kb, post);
                for (int64_t k = 0; k < kb; ++k)
                    sink->take(o * outerStride + (k0 + k) * stride + x0, wb, runs + 2 * k * w);
            }
        }
    }
}

// Whether transformStrided takes lines of n values, `inner` of them side by side, through
// panels (else through transposed blocks).
bool stridedOnPanels(int64_t n, int64_t inner, int sign)
{
    return n > 1 && inner >= 4 && panelsPay(n, sign);
}

// The complex values in front of the lines of a swapped work volume: one plane of rows and
// the one value that shifts it (below), rounded up to 64 bytes.
int64_t swappedRowsArea(int64_t planeSize)
{
    return (planeSize + 1 + 7) / 8 * 8;
}

// Fills rows [0, rows) of plane z of a backward spectrum from the stream and transforms
// them along x, a cache's worth at a time. A batch never holds a single row: one line
// takes another FFTW plan than a loop of lines, whose results differ in the last bits.
void fillAndTransformRows(float* plane, int64_t ex, int64_t rows, int64_t z, qv::BackwardStream& s)
{
    const int64_t batch = std::max<int64_t>(2, kFftBlockKiB * 1024 / (ex * 8));
    for (int64_t y0 = 0; y0 < rows;) {
        int64_t y1 = std::min(rows, y0 + batch);
        if (rows - y1 == 1)
            y1 = rows;
        for (int64_t y = y0; y < y1; ++y)
            s.fill(y, z, plane + 2 * y * ex);
        transformRows(plane + 2 * y0 * ex, ex, y1 - y0, -1);
        y0 = y1;
    }
}

// The streamed backward transform with the volume's x and y swapped on the way out
// (BackwardStream::swapped), for the volumes cvfft_3d_swapped_work offers it for. Each
// plane's rows are transformed along x in one plane of rows at the front of the work; its
// lines along y are gathered from there into transposed blocks, as transformStrided does,
// but the blocks lie in the work volume behind it, one line of y after the other, and stay
// there: the z transform takes its panels of neighbouring lines from them in the swapped
// order. That leaves out turning every block back into rows. Every transform sees what
// it sees in cvfft_3d_backward_streamed (the same values, plans and alignments, the same
// panel and block widths), so the values are the same.
void backwardSwapped(float* work, int64_t ex, int64_t ey, int64_t ez, int64_t rows, int64_t planes,
    float factor, qv::BackwardStream& s, Block& blocks)
{
    const int64_t planeSize = ex * ey;
    const int64_t pitch = ey + kFftBlockPad + (ey & 1);
    const int64_t w = std::clamp<int64_t>(kFftBlockKiB * 1024 / (ey * 8), 1, ex);
    float* const lines = work + 2 * swappedRowsArea(planeSize);
    const int64_t linePlane = ex * pitch;
    for (int64_t z = 0; z < planes; ++z) {
        // The rows at the alignment they have in plane z of a whole volume: FFTW keeps its
        // plans by the alignment of the data (16 bytes, so by the parity of the offset).
        float* plane = work + 2 * ((z * planeSize) & 1);
        fillAndTransformRows(plane, ex, rows, z, s);
        float* out = lines + 2 * z * linePlane;
        for (int64_t x0 = 0; x0 < ex; x0 += w) {
            const int64_t wb = std::min(w, ex - x0);
            float* block = out + 2 * x0 * pitch;
            gatherAndTransform(plane + 2 * x0, ex, block, pitch, rows, ey, wb, -1);
        }
    }
    // Along z through panels, as transformPanels does, line l of a plane being line l % ey
    // of x = l / ey.
    const int64_t pw = std::min(panelWidth(ez), planeSize);
    const int64_t panelPitch = pw + kPanelPad;
    float* panel = ensureBlock(blocks, blockNeed(ez, planeSize, -1, true));
    for (int64_t l0 = 0; l0 < planeSize; l0 += pw) {
        const int64_t wb = std::min(pw, planeSize - l0);
        // The panel's lines as runs along y, each copied from every plane.
        for (int64_t l = l0; l < l0 + wb;) {
            const int64_t x = l / ey, y = l % ey;
            const int64_t run = std::min(ey - y, l0 + wb - l);
            const float* from = lines + 2 * (x * pitch + y);
            float* to = panel + 2 * (l - l0);
            for (int64_t k = 0; k < planes; ++k)
                std::memcpy(to + 2 * k * panelPitch, from + 2 * k * linePlane,
                    sizeof(float) * size_t(2 * run));
            l += run;
        }
        for (int64_t k = planes; k < ez; ++k)
            std::memset(panel + 2 * k * panelPitch, 0, sizeof(float) * size_t(2 * wb));
        fftwf_iodim64 dim { ez, panelPitch, panelPitch };
        fftwf_iodim64 loop { wb, 1, 1 };
        complexTransform(panel, 1, &dim, wb > 1 ? 1 : 0, &loop, -1);
        for (int64_t k = 0; k < ez; ++k)
            s.take_scaled(k * planeSize + l0, wb, panel + 2 * k * panelPitch, factor);
    }
}

// The backward scaling of a transform over axes of these lengths (1: not transformed).
float backwardFactor(int64_t ex, int64_t ey, int64_t ez)
{
    double s = 1.0;
    for (int64_t n : { ex, ey, ez })
        if (n > 1)
            s *= scaleOf(n);
    return static_cast<float>(s);
}

// Transforms the listed axes of an (ex, ey, ez) volume: x as contiguous rows, y and z
// through transposed blocks (as rows too where the lines are contiguous). Backward scales
// by the product of the per-axis factors, as the last axis's blocks go back where they
// cover the whole volume. zeroAxis 1 (2) tells that every row y (plane z) above the
// middle, ey/2 (ez/2), holds zeros only: the transforms of the axes before it leave those
// lines out (the transform of zeros is zeros).
void transformAxes(float* data, int64_t ex, int64_t ey, int64_t ez, bool tx, bool ty, bool tz,
    int sign, int zeroAxis = -1, Block& blocks = g_block)
{
    if (!data || ex <= 0 || ey <= 0 || ez <= 0)
        return;
    const int64_t rows = zeroAxis == 1 ? ey / 2 + 1 : ey;
    const int64_t planes = zeroAxis == 2 ? ez / 2 + 1 : ez;
    const bool doX = tx && ex > 1, doY = ty && ey > 1, doZ = tz && ez > 1;
    const float factor = backwardFactor(doX ? ex : 1, doY ? ey : 1, doZ ? ez : 1);
    bool scaled = sign > 0 || factor == 1.0f;
    // The scaling rides on the last axis's scatter when that axis runs through blocks
    // over every line of the volume.
    const float* postZ = !scaled && doZ && ex * ey > 1 ? &factor : nullptr;
    const float* postY = !scaled && doY && !doZ && ex > 1 && planes == ez ? &factor : nullptr;
    if (doX) {
        if (rows == ey)
            transformRows(data, ex, ey * planes, sign);
        else
            for (int64_t z = 0; z < planes; ++z)
                transformRows(data + 2 * z * ex * ey, ex, rows, sign);
    }
    if (doY) {
        if (ex == 1)
            transformRows(data, ey, planes, sign);
        else
            transformStrided(data, ey, ex, ex, planes, ex * ey, sign, postY, nullptr, -1, blocks);
    }
    if (doZ) {
        if (ex * ey == 1)
            transformRows(data, ez, 1, sign);
        else
            transformStrided(data, ez, ex * ey, ex * ey, 1, 0, sign, postZ, nullptr, -1, blocks);
    }
    scaled = scaled || postY || postZ;
    if (!scaled)
        scale(data, 2 * ex * ey * ez, factor);
}

} // namespace

void* fft_malloc(int64_t bytes)
{
    return qv::mem_system_alloc(bytes, 1);
}

void qv::fft_free(void* block)
{
    mem_release(block);
}

void cvfft(float* data, int64_t stride, int n, int sign)
{
    if (!data || n <= 1)
        return;
    if (stride == 1) {
        fftwf_iodim64 dim { n, 1, 1 };
        if (complexTransform(data, 1, &dim, 0, nullptr, sign) && sign <= 0)
            scale(data, 2 * int64_t(n), scaleOf(n));
        return;
    }
    // Strided: gather into the work buffer, transform there, scatter back.
    ensureWork(n);
    for (int64_t k = 0; k < n; ++k) {
        g_work[2 * k] = data[2 * k * stride];
        g_work[2 * k + 1] = data[2 * k * stride + 1];
    }
    fftwf_iodim64 dim { n, 1, 1 };
    if (!complexTransform(g_work, 1, &dim, 0, nullptr, sign))
        return;
    const float s = sign > 0 ? 1.0f : scaleOf(n);
    for (int64_t k = 0; k < n; ++k) {
        data[2 * k * stride] = g_work[2 * k] * s;
        data[2 * k * stride + 1] = g_work[2 * k + 1] * s;
    }
}

void BASE_cvfft_3d(float* data, int nx, int ny, int nz, int sign)
{
    transformAxes(
        data, extent(nx), extent(ny), extent(nz), nx > 1, ny > 1, nz > 1, sign > 0 ? 1 : -1);
}

void GENERAL_cvfft_3d(float* data, int nx, int ny, int nz, int dir)
{
    // The axes commute; one plan transforms all of them.
    BASE_cvfft_3d(data, nx, ny, nz, dir > 0 ? 1 : -1);
}

qv::FftScratch::FftScratch(int nx, int ny, int nz)
{
    // What the y and z transforms of a streamed backward transform (or of the whole
    // transform it falls back on) take at most.
    const int64_t ex = extent(nx), ey = extent(ny), ez = extent(nz);
    int64_t need = 0;
    // Also what those of a forward transform on several threads take (blocks without a sink).
    if (ny > 1 && ex > 1)
        need = std::max({ need, blockNeed(ey, ex, -1, true), blockNeed(ey, ex, 1, false) });
    if (nz > 1 && ex * ey > 1)
        need = std::max(
            { need, blockNeed(ez, ex * ey, -1, true), blockNeed(ez, ex * ey, 1, false) });
    if (need > 0)
        ensureBlock(block_, need);
}

qv::FftScratch::~FftScratch()
{
    qv::fft_free(block_.data);
}

void cvfft_3d_backward_streamed(
    float* work, int nx, int ny, int nz, int axis, qv::BackwardStream& s, qv::FftScratch* scratch)
{
    const int64_t ex = extent(nx), ey = extent(ny), ez = extent(nz);
    if (!work || ex == 0 || ey == 0 || ez == 0)
        return;
    Block& blocks = scratch ? scratch->block() : g_block;
    const bool doX = nx > 1, doY = ny > 1, doZ = nz > 1;
    const int zeroAxis = axis == 1 || axis == 2 ? axis : -1;
    const int64_t rows = zeroAxis == 1 ? ey / 2 + 1 : ey;
    const int64_t planes = zeroAxis == 2 ? ez / 2 + 1 : ez;
    const int64_t planeSize = ex * ey;
    if (!doX || !doY) {
        // Lines along one axis only, or a transform without y: the whole spectrum, the
        // whole transform, then every value.
        for (int64_t z = 0; z < ez; ++z)
            for (int64_t y = 0; y < ey; ++y) {
                float* row = work + 2 * (z * planeSize + y * ex);
                if (y < rows && z < planes)
                    s.fill(y, z, row);
                else
                    std::memset(row, 0, sizeof(float) * size_t(2 * ex));
            }
        transformAxes(work, ex, ey, ez, doX, doY, doZ, -1, zeroAxis, blocks);
        s.take(0, ez * planeSize, work);
        return;
    }
    const float factor = backwardFactor(ex, ey, doZ ? ez : 1);
    if (s.swapped() && cvfft_3d_swapped_work(nx, ny, nz) > 0) {
        backwardSwapped(work, ex, ey, ez, rows, planes, factor, s, blocks);
        return;
    }
    // Rows are filled and transformed along x a cache's worth at a time, then the plane
    // along y.
    for (int64_t z = 0; z < planes; ++z) {
        float* plane = work + 2 * z * planeSize;
        fillAndTransformRows(plane, ex, rows, z, s);
        // The rows of zeros are not written: the y transform reads the first `rows` only.
        // Without z, the plane goes to the stream whole once transformed: the y blocks'
        // runs are too short to hand over one by one.
        transformStrided(
            plane, ey, ex, ex, 1, 0, -1, doZ ? nullptr : &factor, nullptr, rows, blocks);
        if (!doZ)
            s.take(z * planeSize, planeSize, plane);
    }
    if (doZ)
        transformStrided(work, ez, planeSize, planeSize, 1, 0, -1, &factor, &s, planes, blocks);
}

void cvfft_3d_forward_tasks(
    float* data, int nx, int ny, int nz, qv::FftScratch* const* scratch, int tasks)
{
    const int64_t ex = extent(nx), ey = extent(ny), ez = extent(nz);
    const int64_t planeSize = ex * ey;
    // Planes at the volume's alignment, whose rows FFTW transforms as in one loop over the
    // volume; else the whole transform here.
    if (!data || tasks < 2 || !scratch || nx <= 1 || ny <= 1 || nz <= 1 || (planeSize & 1)
        || !rowsAlike(ex, ey, ey * ez, data, 1)) {
        GENERAL_cvfft_3d(data, nx, ny, nz, 1);
        return;
    }
    // x and y plane by plane, as transformAxes takes them (its y loop runs plane by plane).
    qv::spread_tasks(tasks, [&](int t) {
        Block& blocks = scratch[t]->block();
        for (int64_t z = t; z < ez; z += tasks) {
            float* plane = data + 2 * z * planeSize;
            transformRows(plane, ex, ey, 1);
            transformStrided(plane, ey, ex, ex, 1, 0, 1, nullptr, nullptr, -1, blocks);
        }
    });
    // z over runs of whole blocks (or panels) of lines, each at least one block wide, so that
    // every block is the one transformStrided makes over the whole plane.
    const int64_t w = stridedOnPanels(ez, planeSize, 1)
        ? std::min(panelWidth(ez), planeSize)
        : std::clamp<int64_t>(kFftBlockKiB * 1024 / (ez * 8), 1, planeSize);
    const int64_t whole = planeSize / w; // the last run takes the part block
    const int64_t runs = std::min<int64_t>(tasks, whole);
    if (runs < 2) {
        transformStrided(
            data, ez, planeSize, planeSize, 1, 0, 1, nullptr, nullptr, -1, scratch[0]->block());
        return;
    }
    qv::spread_tasks(int(runs), [&](int t) {
        const int64_t first = whole * t / runs * w;
        const int64_t last = t + 1 == runs ? planeSize : whole * (t + 1) / runs * w;
        transformStrided(data + 2 * first, ez, planeSize, last - first, 1, 0, 1, nullptr, nullptr,
            -1, scratch[t]->block());
    });
}

int64_t cvfft_3d_swapped_work(int nx, int ny, int nz)
{
    if (nx <= 1 || ny <= 1 || nz <= 1)
        return 0;
    const int64_t ex = nx, ey = ny, ez = nz;
    if (stridedOnPanels(ey, ex, -1) || !stridedOnPanels(ez, ex * ey, -1))
        return 0;
    return swappedRowsArea(ex * ey) + ex * (ey + kFftBlockPad + (ey & 1)) * ez;
}

void cvfft_3d_yonly_flip(float* data, int nx, int ny, int nz, int sign)
{
    transformAxes(data, nx, ny, nz, false, true, false, sign > 0 ? 1 : -1);
}

void cvfft_3d_zonly_flip(float* data, int nx, int ny, int nz, int sign)
{
    transformAxes(data, nx, ny, nz, false, false, true, sign > 0 ? 1 : -1);
}

void rvfft(float* data, int n, int sign)
{
    if (!data || n <= 0)
        return;
    if (n % 2 != 0) {
        host_print_line("\nrvfft: the length must be even\n");
        return;
    }
    const int64_t h = n / 2;
    ensureWork(h + 1);
    auto* work = reinterpret_cast<fftwf_complex*>(g_work);
    const int kind = sign > 0 ? 1 : 2;
    PlanKey key { kind, kind == 1 ? 1 : -1, fftwf_alignment_of(data), {} };
    key.dims[0] = n;
    key.dims[1] = fftwf_alignment_of(g_work);
    fftwf_plan plan = nullptr;
    auto it = g_realPlans.find(key);
    if (it != g_realPlans.end()) {
        plan = it->second;
    } else {
        fftwf_iodim64 dim { n, 1, 1 };
        plan = kind == 1
            ? fftwf_plan_guru64_dft_r2c(1, &dim, 0, nullptr, data, work, FFTW_ESTIMATE)
            : fftwf_plan_guru64_dft_c2r(1, &dim, 0, nullptr, work, data, FFTW_ESTIMATE);
        if (!plan) {
            planError();
            return;
        }
        remember(g_realPlans, key, plan);
    }
    if (kind == 1) {
        fftwf_execute_dft_r2c(plan, data, work);
        data[0] = work[0][0];
        data[1] = work[h][0];
        for (int64_t k = 1; k < h; ++k) {
            data[2 * k] = work[k][0];
            data[2 * k + 1] = work[k][1];
        }
    } else {
        work[0][0] = data[0];
        work[0][1] = 0.0f;
        work[h][0] = data[1];
        work[h][1] = 0.0f;
        for (int64_t k = 1; k < h; ++k) {
            work[k][0] = data[2 * k];
            work[k][1] = data[2 * k + 1];
        }
        fftwf_execute_dft_c2r(plan, work, data);
        scale(data, n, scaleOf(n));
    }
}

void rvfft_3d(float* data, int nx, int ny, int nz, int dir)
{
    if (!data || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int64_t w = nx / 2 + 1; // complex values per row
    const int64_t pitch = 2 * w; // floats per spectrum row (nx + 2 for even nx)
    const int64_t rows = int64_t(ny) * nz;
    const int kind = dir > 0 ? 1 : 2;
    PlanKey key { kind, kind == 1 ? 1 : -1, fftwf_alignment_of(data), {} };
    key.dims[0] = nx;
    key.dims[1] = ny;
    key.dims[2] = nz;
    key.dims[3] = 3; // marks the 3-D layout apart from rvfft's keys
    fftwf_plan plan = nullptr;
    auto it = g_realPlans.find(key);
    auto* c = reinterpret_cast<fftwf_complex*>(data);
    if (it != g_realPlans.end()) {
        plan = it->second;
    } else {
        // Slowest first: planes, rows, then x. Real strides in floats, complex in pairs.
        fftwf_iodim64 dims[3];
        int rank = 0;
        if (nz > 1)
            dims[rank++] = kind == 1 ? fftwf_iodim64 { nz, ny * pitch, ny * w }
                                     : fftwf_iodim64 { nz, ny * w, ny * pitch };
        if (ny > 1)
            dims[rank++]
                = kind == 1 ? fftwf_iodim64 { ny, pitch, w } : fftwf_iodim64 { ny, w, pitch };
        dims[rank++] = fftwf_iodim64 { nx, 1, 1 };
        plan = kind == 1
            ? fftwf_plan_guru64_dft_r2c(rank, dims, 0, nullptr, data, c, FFTW_ESTIMATE)
            : fftwf_plan_guru64_dft_c2r(rank, dims, 0, nullptr, c, data, FFTW_ESTIMATE);
        if (!plan) {
            planError();
            return;
        }
        remember(g_realPlans, key, plan);
    }
    if (kind == 1) {
        // Rows move from pitch nx to a spectrum row pitch, last row first.
        for (int64_t r = rows - 1; r > 0; --r)
            std::memmove(data + r * pitch, data + r * nx, sizeof(float) * size_t(nx));
        fftwf_execute_dft_r2c(plan, data, c);
    } else {
        fftwf_execute_dft_c2r(plan, c, data);
        const float s = static_cast<float>(
            double(scaleOf(nx)) * (ny > 1 ? scaleOf(ny) : 1.0f) * (nz > 1 ? scaleOf(nz) : 1.0f));
        for (int64_t r = 0; r < rows; ++r) {
            float* dst = data + r * nx;
            const float* src = data + r * pitch;
            for (int64_t x = 0; x < nx; ++x)
                dst[x] = src[x] * s; // dst never runs ahead of src
        }
    }
}

void cvfft_free_buffers()
{
    destroyAll(g_complexPlans);
    qv::fft_free(g_block.data);
    g_block = {};
    qv::fft_free(g_work);
    g_work = nullptr;
    g_workCapacity = 0;
    qv::mem_release_kept();
}

void rvfft_free_table()
{
    destroyAll(g_realPlans);
}

void fft_reset()
{
    // Nothing beyond the plans and buffers above: FFTW's own process-wide state stays,
    // since other parts of the program plan with it too.
}

void interleave_complex(const float* re, const float* im, float* complex, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        complex[2 * i] = re[i];
        complex[2 * i + 1] = im[i];
    }
}

void deinterleave_complex(float* re, float* im, const float* complex, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        re[i] = complex[2 * i];
        im[i] = complex[2 * i + 1];
    }
}

float* shift_2d(float* image, int nx, int ny)
{
    if (!image || nx <= 0 || ny <= 0)
        return nullptr;
    if (nx < 2 && ny < 2)
        return image;
    const int64_t sx = nx / 2, sy = ny / 2;
    // Rows: out[x] = in[(x + sx) mod nx].
    for (int64_t y = 0; y < ny; ++y) {
        float* r = image + y * nx;
        std::rotate(r, r + sx, r + nx);
    }
    // Columns: whole rows rotate by sy.
    if (sy == 0)
        return image;
    float* tmp = nullptr;
    mem_allocate(&tmp, int64_t(nx) * ny);
    for (int64_t y = 0; y < ny; ++y)
        std::memcpy(tmp + y * nx, image + ((y + sy) % ny) * nx, sizeof(float) * size_t(nx));
    std::memcpy(image, tmp, sizeof(float) * size_t(int64_t(nx) * ny));
    mem_free(&tmp, 0);
    return image;
}
