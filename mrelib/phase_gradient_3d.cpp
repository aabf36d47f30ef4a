// The 3-D phase gradient: line fits from running sums along whole image lines and box sums
// over the window, with the windows that hold a sample the sums cannot carry (non-finite
// or huge) done by the window walk itself.

#include "mrelib/phase_gradient.h"

#include "mrelib/alloc.h"
#include "mrelib/clones.h"
#include "mrelib/phase_gradient_walk.h"
#include "mrelib/progress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using qv::phgrad::kTwoPi;
using qv::phgrad::rowPosition;
using qv::phgrad::unwrappable;

namespace {

// The walk's unwrapping of one row of lines from the row before: each difference brought
// into [-pi, pi] by at most one turn, chosen without a loop so that the row runs in vector
// lanes. True when some difference needed more than one turn (the row is then to be done
// again turn by turn); where it did not, the result is that of adding or taking away
// whole turns one at a time.
QV_MRE_CLONES bool unwrapRowByOneTurn(const float* __restrict cur, const float* __restrict prev,
    const double* __restrict uPrev, double* __restrict uCur, int64_t lines)
{
    // A flag as wide as a lane, so that the compiler need not narrow the comparisons.
    int64_t again = 0;
    for (int64_t i = 0; i < lines; ++i) {
        const double diff = double(cur[i]) - double(prev[i]);
        const double up = diff < -std::numbers::pi ? double(kTwoPi) : 0.0;
        const double down = diff > std::numbers::pi ? -double(kTwoPi) : 0.0;
        const double d = diff + (up + down);
        again |= int64_t(std::abs(d) > std::numbers::pi);
        uCur[i] = uPrev[i] + d;
    }
    return again != 0;
}

// Adds (sign 1) or takes away (sign -1) row x of a block of lines to the running sums of
// the samples inside the mask (a null mask: all inside).
QV_MRE_CLONES void addToSums(const unsigned char* __restrict mk, const double* __restrict u,
    double sign, double x, double* __restrict sc, double* __restrict si, double* __restrict sp,
    double* __restrict sii, double* __restrict sip, int64_t lines)
{
    const auto one = [&](int64_t i, double m) {
        sc[i] += m;
        si[i] += m * x;
        sp[i] += m * u[i];
        sii[i] += m * x * x;
        sip[i] += m * x * u[i];
    };
    if (!mk) {
        for (int64_t i = 0; i < lines; ++i)
            one(i, sign);
        return;
    }
    for (int64_t i = 0; i < lines; ++i)
        one(i, mk[i] ? sign : 0.0);
}

// One step of the running sums of a row of lines: row xAdd joins, the fit of every line is
// taken (slope * count and count; lines of fewer than two samples add nothing) and row
// xSub leaves. The same additions in the same order as adding, fitting and taking away in
// three passes, with the sums read and written once; branch-free, so that the row runs in
// vector lanes.
QV_MRE_CLONES void stepMasked(const unsigned char* __restrict mkAdd,
    const unsigned char* __restrict mkSub, const double* __restrict uAdd,
    const double* __restrict uSub, double xAdd, double xSub, double* __restrict sc,
    double* __restrict si, double* __restrict sp, double* __restrict sii, double* __restrict sip,
    double spacing, double* __restrict qk, double* __restrict ck, int64_t lines)
{
    for (int64_t i = 0; i < lines; ++i) {
        const double ma = mkAdd[i] ? 1.0 : 0.0;
        const double cnt = sc[i] + ma;
        const double s1 = si[i] + ma * xAdd;
        const double s2 = sp[i] + ma * uAdd[i];
        const double s3 = sii[i] + ma * xAdd * xAdd;
        const double s4 = sip[i] + ma * xAdd * uAdd[i];
        const bool fit = cnt >= 2.0;
        const double den = fit ? (cnt * s3 - s1 * s1) * spacing : 1.0;
        const double slope = (cnt * s4 - s1 * s2) / den;
        qk[i] = fit ? slope * cnt : 0.0;
        ck[i] = fit ? cnt : 0.0;
        const double ms = mkSub[i] ? -1.0 : 0.0;
        sc[i] = cnt + ms;
        si[i] = s1 + ms * xSub;
        sp[i] = s2 + ms * uSub[i];
        sii[i] = s3 + ms * xSub * xSub;
        sip[i] = s4 + ms * xSub * uSub[i];
    }
}

// The same step without a mask: the count, sum i and sum i^2 (after row xAdd joined) are
// those of every line, so only the phase sums are kept per line and the fit's denominator
// is formed once; no counts are written.
QV_MRE_CLONES void stepUnmasked(const double* __restrict uAdd, const double* __restrict uSub,
    double xAdd, double xSub, double cnt, double si, double sii, double* __restrict sp,
    double* __restrict sip, double spacing, double* __restrict qk, int64_t lines)
{
    const bool fit = cnt >= 2.0;
    const double den = fit ? (cnt * sii - si * si) * spacing : 1.0;
    for (int64_t i = 0; i < lines; ++i) {
        const double s2 = sp[i] + uAdd[i];
        const double s4 = sip[i] + xAdd * uAdd[i];
        const double slope = (cnt * s4 - si * s2) / den;
        qk[i] = fit ? slope * cnt : 0.0;
        sp[i] = s2 - uSub[i];
        sip[i] = s4 - xSub * uSub[i];
    }
}

// One step of a running window sum: the sample that joins is added, then the sample that
// leaves is taken away; a step without one leaves its operation out (a window sum never
// holds -0, so leaving out + 0 or - 0 changes no bit).
template <bool Add, bool Sub> inline double slide(double sum, double add, double sub)
{
    if constexpr (Add)
        sum += add;
    if constexpr (Sub)
        sum -= sub;
    return sum;
}

// row = prev + add - sub over a row of inner sums, add or sub null when no row joins or
// leaves; one loop per case so that each runs in vector lanes.
template <bool Add, bool Sub>
QV_MRE_CLONES void slideRow(const double* __restrict prev, const double* __restrict add,
    const double* __restrict sub, double* __restrict row, int64_t inner)
{
    for (int64_t i = 0; i < inner; ++i)
        row[i] = slide<Add, Sub>(prev[i], Add ? add[i] : 0.0, Sub ? sub[i] : 0.0);
}

void nextWindowRow(
    const double* prev, const double* add, const double* sub, double* row, int64_t inner)
{
    if (add && sub)
        slideRow<true, true>(prev, add, sub, row, inner);
    else if (add)
        slideRow<true, false>(prev, add, sub, row, inner);
    else if (sub)
        slideRow<false, true>(prev, add, sub, row, inner);
    else
        slideRow<false, false>(prev, add, sub, row, inner);
}

// g2 += (q / c)^2 in single precision where c > 2 (branch-free: the quotient is formed
// everywhere and kept where it counts).
QV_MRE_CLONES void addSquaredSlopes(
    const double* __restrict q, const double* __restrict c, float* __restrict g2, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        const float slope = static_cast<float>(q[i] / c[i]);
        const float g = c[i] > 2 ? slope : 0.0f;
        g2[i] += g * g;
    }
}

// sqrt(g2) / 2 pi of the samples inside the mask (a null mask: all inside), 0 elsewhere;
// branch-free, so that the row runs in vector lanes.
QV_MRE_CLONES void waveNumbers(const float* __restrict g2, const unsigned char* __restrict mk,
    float* __restrict out, int64_t count)
{
    if (!mk) {
        for (int64_t i = 0; i < count; ++i)
            out[i] = std::sqrt(g2[i]) / kTwoPi;
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        const float e = std::sqrt(g2[i]) / kTwoPi;
        out[i] = mk[i] ? e : 0.0f;
    }
}

// out[x * rows + y] = in[y * columns + x]: a rows x columns plane turned, in tiles that
// stay in the first-level cache; whole tiles with fixed bounds, so that the compiler can
// unroll them and build whole vectors of a tile's column.
template <class T>
void turnPlane(const T* __restrict in, T* __restrict out, int64_t columns, int64_t rows)
{
    constexpr int64_t kTile = 8;
    int64_t y0 = 0;
    for (; y0 + kTile <= rows; y0 += kTile) {
        int64_t x0 = 0;
        for (; x0 + kTile <= columns; x0 += kTile)
            for (int64_t x = 0; x < kTile; ++x)
                for (int64_t y = 0; y < kTile; ++y)
                    out[(x0 + x) * rows + y0 + y] = in[(y0 + y) * columns + x0 + x];
        for (int64_t y = y0; y < y0 + kTile; ++y)
            for (int64_t x = x0; x < columns; ++x)
                out[x * rows + y] = in[y * columns + x];
    }
    for (int64_t y = y0; y < rows; ++y)
        for (int64_t x = 0; x < columns; ++x)
            out[x * rows + y] = in[y * columns + x];
}

constexpr int64_t kLanes = 8;

// Zero-padded box sums of half width h along up to kLanes lines of len samples (in[l] to
// out[l]) at a time, each its own running sum in its own order: sample k is the sum so far,
// then sample k + h + 1 joins and sample k - h leaves. Lanes > 0 fixes the count.
template <int64_t Lanes>
void boxSumLanes(const double* const* in, double* const* out, int64_t len, int64_t lanes, int64_t h)
{
    const int64_t count = Lanes > 0 ? Lanes : lanes;
    double acc[kLanes] = {};
    for (int64_t k = 0; k <= std::min(h, len - 1); ++k)
        for (int64_t l = 0; l < count; ++l)
            acc[l] += in[l][k];
    // Samples before len - h - 1 gain one, those from h on lose one: the line in stretches
    // that each do the same step, without a test per sample (a window longer than the line
    // has a middle stretch that neither gains nor loses).
    const auto walk = [&]<bool Add, bool Sub>(int64_t k0, int64_t k1) {
        for (int64_t k = k0; k < k1; ++k)
            for (int64_t l = 0; l < count; ++l) {
                out[l][k] = acc[l];
                acc[l] = slide<Add, Sub>(
                    acc[l], Add ? in[l][k + h + 1] : 0.0, Sub ? in[l][k - h] : 0.0);
            }
    };
    const int64_t gainEnd = std::max<int64_t>(0, len - h - 1), loseStart = std::min(h, len);
    const int64_t middle = std::min(gainEnd, loseStart), last = std::max(gainEnd, loseStart);
    walk.template operator()<true, false>(0, middle);
    if (gainEnd < loseStart)
        walk.template operator()<false, false>(middle, last);
    else
        walk.template operator()<true, true>(middle, last);
    walk.template operator()<false, true>(last, len);
}

// The box sums along `lines` lines of len samples: line j from inLine(j) to outLine(j).
template <class In, class Out>
void boxSumLines(In inLine, Out outLine, int64_t len, int64_t lines, int64_t h)
{
    if (h <= 0) {
        for (int64_t j = 0; j < lines; ++j)
            std::memcpy(outLine(j), inLine(j), sizeof(double) * size_t(len));
        return;
    }
    constexpr int64_t kFixed = 4;
    const double* in[kLanes];
    double* out[kLanes];
    for (int64_t o = 0; o < lines; o += kLanes) {
        const int64_t lanes = std::min(kLanes, lines - o);
        for (int64_t l = 0; l < lanes; ++l) {
            in[l] = inLine(o + l);
            out[l] = outLine(o + l);
        }
        int64_t l = 0;
        for (; l + kFixed <= lanes; l += kFixed)
            boxSumLanes<kFixed>(in + l, out + l, len, kFixed, h);
        if (l < lanes)
            boxSumLanes<0>(in + l, out + l, len, lanes - l, h);
    }
}

// The box sums along `lines` lines of len contiguous samples.
void boxSumLines(const double* in, double* out, int64_t len, int64_t lines, int64_t h)
{
    boxSumLines([&](int64_t j) { return in + j * len; }, [&](int64_t j) { return out + j * len; },
        len, lines, h);
}

// Row k of the zero-padded box sums of half width h down the len rows of `inner` values of
// in: row 0 from its rows, every later row from the row before (prev), whole rows in vector
// lanes.
void boxSumRow(const double* __restrict in, const double* prev, double* row, int64_t len,
    int64_t inner, int64_t h, int64_t k)
{
    if (k == 0) {
        std::memset(row, 0, sizeof(double) * size_t(inner));
        for (int64_t j = 0; j <= std::min(h, len - 1); ++j)
            for (int64_t i = 0; i < inner; ++i)
                row[i] += in[j * inner + i];
        return;
    }
    const double* add = k + h < len ? in + (k + h) * inner : nullptr;
    const double* sub = k - h - 1 >= 0 ? in + (k - h - 1) * inner : nullptr;
    nextWindowRow(prev, add, sub, row, inner);
}

// The zero-padded box sums of half width h down all len rows of a block.
void boxSumRows(
    const double* __restrict in, double* __restrict out, int64_t len, int64_t inner, int64_t h)
{
    if (h <= 0) {
        std::memcpy(out, in, sizeof(double) * size_t(len * inner));
        return;
    }
    for (int64_t k = 0; k < len; ++k)
        boxSumRow(in, k > 0 ? out + (k - 1) * inner : nullptr, out + k * inner, len, inner, h, k);
}

// Row k of the walk's unwrapping from row k - 1 (see unwrapRowByOneTurn).
void unwrapRow(
    const float* cur, const float* prev, const double* uPrev, double* uCur, int64_t lines)
{
    if (!unwrapRowByOneTurn(cur, prev, uPrev, uCur, lines))
        return;
    // A row where one turn is not the whole answer is done again turn by turn.
    for (int64_t i = 0; i < lines; ++i) {
        const double diff = double(cur[i]) - double(prev[i]);
        double turns = 0.0;
        if (unwrappable(diff)) {
            while (diff + turns < -std::numbers::pi)
                turns += kTwoPi;
            while (diff + turns > std::numbers::pi)
                turns -= kTwoPi;
        }
        uCur[i] = uPrev[i] + (diff + turns);
    }
}

// The fits of a block of `lines` lines of la samples along one axis (h > 0): sample k of
// line i at k * pitch + i in ph and mk, its fit at k * outPitch + i in qo and co (the
// counts are written with a mask only). The rows within h of either end hold no fit.
// ring: 2h + 1 rows of the unwrapped lines; sums: 5 rows of running sums.
void fitLines(const float* ph, const unsigned char* mk, int64_t pitch, int64_t lines, int64_t la,
    int64_t h, double spacing, double* qo, double* co, int64_t outPitch, double* ring, double* sums)
{
    const int64_t w = 2 * h + 1;
    const auto u = [&](int64_t k) { return ring + (k % w) * lines; };
    double* sc = sums;
    double* si = sums + lines;
    double* sp = sums + 2 * lines;
    double* sii = sums + 3 * lines;
    double* sip = sums + 4 * lines;
    // The walk's unwrapping: each difference to the previous sample brought into [-pi, pi]
    // by whole turns (the line starts at 0), a row as it joins the window.
    std::memset(u(0), 0, sizeof(double) * size_t(lines));
    std::memset(sums, 0, sizeof(double) * size_t(5 * lines));
    for (int64_t k = 0; k < 2 * h; ++k) {
        if (k > 0)
            unwrapRow(ph + k * pitch, ph + (k - 1) * pitch, u(k - 1), u(k), lines);
        addToSums(mk ? mk + k * pitch : nullptr, u(k), 1.0, double(k), sc, si, sp, sii, sip, lines);
    }
    const auto clearRows = [&](int64_t k0, int64_t k1) {
        for (int64_t k = k0; k < k1; ++k) {
            std::memset(qo + k * outPitch, 0, sizeof(double) * size_t(lines));
            if (mk)
                std::memset(co + k * outPitch, 0, sizeof(double) * size_t(lines));
        }
    };
    clearRows(0, h);
    clearRows(la - h, la);
    // Without a mask the count and the sums of i are those of every line.
    double cnt = sc[0], sumI = si[0], sumII = sii[0];
    for (int64_t k = h; k < la - h; ++k) {
        const int64_t ka = k + h, ks = k - h;
        unwrapRow(ph + ka * pitch, ph + (ka - 1) * pitch, u(ka - 1), u(ka), lines);
        const double xa = double(ka), xs = double(ks);
        if (mk) {
            stepMasked(mk + ka * pitch, mk + ks * pitch, u(ka), u(ks), xa, xs, sc, si, sp, sii, sip,
                spacing, qo + k * outPitch, co + k * outPitch, lines);
            continue;
        }
        cnt += 1.0;
        sumI += xa;
        sumII += xa * xa;
        stepUnmasked(
            u(ka), u(ks), xa, xs, cnt, sumI, sumII, sp, sip, spacing, qo + k * outPitch, lines);
        cnt += -1.0;
        sumI += -1.0 * xs;
        sumII += -1.0 * xs * xs;
    }
}

// The number of samples the running sums cannot carry: non-finite or beyond the walk's
// unwrapping (branch-free, so that it runs in vector lanes).
int64_t countUnfit(const float* phase, int64_t len)
{
    int64_t count = 0;
    for (int64_t i = 0; i < len; ++i)
        count += std::abs(phase[i]) < float(qv::phgrad::kUnwrapLimit) ? 0 : 1;
    return count;
}

// out = 1 where in holds a 1 within h samples along the axis (a box of 2h + 1), else 0.
void spreadAlong(const unsigned char* in, unsigned char* out, const int64_t* n, int axis, int64_t h)
{
    const int64_t stride[3] = { 1, n[0], n[0] * n[1] };
    const int b = (axis + 1) % 3, c = (axis + 2) % 3;
    const int64_t len = n[axis], st = stride[axis];
    for (int64_t j = 0; j < n[c]; ++j)
        for (int64_t i = 0; i < n[b]; ++i) {
            const int64_t base = i * stride[b] + j * stride[c];
            int64_t last = -2 * h - 2; // the last marked sample so far
            for (int64_t k = 0; k < len + h; ++k) {
                if (k < len && in[base + k * st])
                    last = k;
                if (k >= h)
                    out[base + (k - h) * st] = last >= k - 2 * h ? 1 : 0;
            }
        }
}

// The estimate of voxel p as the window walk gives it: every window line along each axis
// fitted on its own (positions d * s), the slopes averaged by their counts, and the squared
// axis slopes summed in single precision as the fast path sums them.
float walkVoxel(const float* phase, const unsigned char* mask, const int64_t* stride,
    const int64_t* h, const float* s, int64_t p)
{
    float g2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (h[a] == 0)
            continue;
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        double w = 0, total = 0;
        for (int64_t db = -h[b]; db <= h[b]; ++db)
            for (int64_t dc = -h[c]; dc <= h[c]; ++dc) {
                qv::phgrad::LineFit fit;
                const int64_t line = p + db * stride[b] + dc * stride[c];
                for (int64_t da = -h[a]; da <= h[a]; ++da) {
                    const int64_t q = line + da * stride[a];
                    fit.add(phase[q], float(double(da) * s[a]), qv::phgrad::inside(mask, q));
                }
                if (fit.c >= 2) {
                    w += fit.slope() * fit.c;
                    total += fit.c;
                }
            }
        const float g = total > 2 ? static_cast<float>(w / total) : 0.0f;
        g2 += g * g;
    }
    return std::sqrt(g2) / kTwoPi;
}

// The windows of the interior voxels inside the mask that hold an unfit sample, done by the
// walk on the phase as given.
void walkUnfitWindows(const float* phase, const unsigned char* mask, float* estimate,
    const int64_t* n, const int64_t* h, const float* s)
{
    const int64_t stride[3] = { 1, n[0], n[0] * n[1] };
    const int64_t len = n[0] * n[1] * n[2];
    unsigned char* near = nullptr;
    unsigned char* spread = nullptr;
    qv::LevelScope level;
    mem_allocate(&near, len);
    mem_allocate(&spread, len);
    for (int64_t i = 0; i < len; ++i)
        near[i] = unwrappable(phase[i]) ? 0 : 1;
    for (int a = 0; a < 3; ++a) {
        spreadAlong(near, spread, n, a, h[a]);
        std::swap(near, spread);
    }
    for (int64_t z = h[2]; z < n[2] - h[2]; ++z)
        for (int64_t y = h[1]; y < n[1] - h[1]; ++y)
            for (int64_t x = h[0]; x < n[0] - h[0]; ++x) {
                const int64_t p = z * stride[2] + y * stride[1] + x;
                if (near[p] && qv::phgrad::inside(mask, p))
                    estimate[p] = walkVoxel(phase, mask, stride, h, s, p);
            }
}

} // namespace

// Every window line along an axis is a stretch of the same image line, and the walk's
// unwrapping differs from the unwrapping of the whole line by a multiple of 2 pi only,
// which leaves the slope alone. So each line fit comes from running sums along the image
// line (count, sum i, sum phi, sum i^2, sum i phi of the samples inside the mask), and the
// sums of slope * count and count over the window lines are box sums over the other two
// axes: the cost per voxel does not grow with the window. A sample that is non-finite or
// too large to unwrap would stay in those sums and spoil the fits of its whole image line
// and the box sums after it (a sample outside the mask entering as 0 x value): such
// samples enter the sums as 0, and the windows that hold one are done by the walk.
void phgrad_image_3d(const float* phase, float* estimate, const unsigned char* mask, int nx, int ny,
    int nz, float fovx, float fovy, float fovz, const int* window, int progress_index,
    int progress_count)
{
    if (!phase || !estimate || !window || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int64_t h[3]
        = { std::max(window[0], 0) / 2, std::max(window[1], 0) / 2, std::max(window[2], 0) / 2 };
    const int64_t n[3] = { nx, ny, nz };
    const int64_t stride[3] = { 1, nx, int64_t(nx) * ny };
    const float s[3] = { fovx / float(nx), fovy / float(ny), fovz / float(nz) };
    const int64_t len = n[0] * n[1] * n[2];
    std::memset(estimate, 0, sizeof(float) * size_t(len));
    if (2 * h[0] >= n[0] || 2 * h[1] >= n[1] || 2 * h[2] >= n[2])
        return;
    // Lines along z are fitted in blocks of whole x rows, about kBlock lines, so that a
    // block's rows of unwrapped phase and running sums stay in the first-level cache.
    constexpr int64_t kBlock = 256;
    const int64_t plane = n[0] * n[1];
    const int64_t blockRows = std::max<int64_t>(1, kBlock / n[0]);
    const int64_t lines = std::max({ n[0], n[1], std::min(n[1], blockRows) * n[0] });
    const int64_t hMax = std::max({ h[0], h[1], h[2] });
    float* cleaned = nullptr; // the phase with its unfit samples set to 0
    double* sums = nullptr;
    double* ring = nullptr;
    double* scratch = nullptr;
    double* q = nullptr; // slope * count of the line centred at each voxel
    double* c = nullptr; // its count (with a mask; without, see below)
    float* g2 = nullptr; // sum of the squared axis derivatives
    qv::LevelScope level;
    const int64_t unfit = countUnfit(phase, len);
    const float* ph = phase;
    if (unfit > 0) {
        mem_allocate(&cleaned, len);
        for (int64_t i = 0; i < len; ++i)
            cleaned[i] = unwrappable(phase[i]) ? phase[i] : 0.0f;
        ph = cleaned;
    }
    mem_allocate(&q, len);
    if (mask)
        mem_allocate(&c, len);
    mem_allocate(&g2, len);
    mem_allocate(&scratch, len);
    mem_allocate(&ring, (2 * hMax + 1) * lines);
    mem_allocate(&sums, 5 * lines);
    // The fits of one plane or block before their first box sum: along x on the plane
    // turned (x slowest) and turned back, along z as a block's rows.
    float* turnedPhase = nullptr;
    unsigned char* turnedMask = nullptr;
    double* fitQ = nullptr;
    double* fitC = nullptr;
    double* planeQ = nullptr; // a plane of fits turned back
    // Two planes of the box sums along the last axis.
    double* boxQ[2] = { nullptr, nullptr };
    double* boxC[2] = { nullptr, nullptr };
    const int64_t fitLen = std::max(plane, n[2] * lines);
    mem_allocate(&turnedPhase, plane);
    mem_allocate(&fitQ, fitLen);
    mem_allocate(&planeQ, plane);
    for (int k = 0; k < 2; ++k) {
        mem_allocate(&boxQ[k], plane);
        if (mask)
            mem_allocate(&boxC[k], plane);
    }
    if (mask) {
        mem_allocate(&turnedMask, plane);
        mem_allocate(&fitC, fitLen);
    }
    // Without a mask every line of an interior voxel's window box holds 2h + 1 samples
    // along its axis, so the box sum of the counts is the product of the window widths
    // there (an exact integer, as the box sums of the counts are).
    double* boxCount = nullptr;
    mem_allocate(&boxCount, n[0]);
    std::fill(boxCount, boxCount + n[0],
        double(2 * h[0] + 1) * double(2 * h[1] + 1) * double(2 * h[2] + 1));
    std::memset(g2, 0, sizeof(float) * size_t(len));
    // Interior rows per volume; one interior row counts as a single step of progress.
    const int64_t t = (n[1] - 2 * h[1]) * (n[2] - 2 * h[2]);
    for (int a = 0; a < 3; ++a) {
        // A window one sample long fits no line: the axis adds nothing.
        if (h[a] == 0)
            continue;
        // The window box spans axes a + 1 and a + 2 (mod 3), summed in that order; the
        // sums along the first follow the fits, those along the second (d) the squares.
        const int d = (a + 2) % 3;
        const double spacing = double(s[a]);
        if (a == 0) {
            // Lines along x one by one would leave the loops a single sample wide: each
            // plane is turned so that its x lines run down the middle index, fitted side by
            // side and turned back. Every line's sums are the same. The box sums along y
            // follow while the plane is in the cache.
            for (int64_t z = 0; z < n[2]; ++z) {
                const float* pz = ph + z * plane;
                const unsigned char* mk = mask ? mask + z * plane : nullptr;
                turnPlane(pz, turnedPhase, n[0], n[1]);
                if (mk)
                    turnPlane(mk, turnedMask, n[0], n[1]);
                fitLines(turnedPhase, mk ? turnedMask : nullptr, n[1], n[1], n[0], h[0], spacing,
                    fitQ, fitC, n[1], ring, sums);
                turnPlane(fitQ, planeQ, n[1], n[0]);
                boxSumRows(planeQ, q + z * plane, n[1], n[0], h[1]);
                if (mk) {
                    turnPlane(fitC, planeQ, n[1], n[0]);
                    boxSumRows(planeQ, c + z * plane, n[1], n[0], h[1]);
                }
            }
        } else if (a == 1) {
            for (int64_t z = 0; z < n[2]; ++z) {
                const int64_t base = z * plane;
                fitLines(ph + base, mask ? mask + base : nullptr, n[0], n[0], n[1], h[1], spacing,
                    q + base, mask ? c + base : nullptr, n[0], ring, sums);
            }
            if (h[2] > 0) {
                boxSumRows(q, scratch, n[2], plane, h[2]);
                std::swap(q, scratch);
                if (mask) {
                    boxSumRows(c, scratch, n[2], plane, h[2]);
                    std::swap(c, scratch);
                }
            }
        } else {
            // The box sums along x follow each block's fits.
            for (int64_t y0 = 0; y0 < n[1]; y0 += blockRows) {
                const int64_t rows = std::min(blockRows, n[1] - y0), block = rows * n[0];
                const int64_t i0 = y0 * n[0];
                fitLines(ph + i0, mask ? mask + i0 : nullptr, plane, block, n[2], h[2], spacing,
                    fitQ, fitC, block, ring, sums);
                // Line j of the block's fits is row j % rows of plane j / rows.
                const auto at = [&](double* v) {
                    return [=, &n](int64_t j) {
                        return v + (j / rows) * plane + i0 + (j % rows) * n[0];
                    };
                };
                const auto fitLine
                    = [&](const double* v) { return [=, &n](int64_t j) { return v + j * n[0]; }; };
                boxSumLines(fitLine(fitQ), at(q), n[0], n[2] * rows, h[0]);
                if (mask)
                    boxSumLines(fitLine(fitC), at(c), n[0], n[2] * rows, h[0]);
            }
        }
        // The box sums along d a plane at a time (along z each plane from the one before),
        // and the squared slopes of a plane's interior while it is in the cache.
        for (int64_t z = 0; z < n[2]; ++z) {
            const bool interior = z >= h[2] && z < n[2] - h[2];
            const double* qz = q + z * plane;
            const double* cz = mask ? c + z * plane : nullptr;
            double* bq = boxQ[z % 2];
            double* bc = boxC[z % 2];
            if (h[d] > 0 && d == 2) {
                boxSumRow(q, boxQ[(z + 1) % 2], bq, n[2], plane, h[2], z);
                if (mask)
                    boxSumRow(c, boxC[(z + 1) % 2], bc, n[2], plane, h[2], z);
            } else if (h[d] > 0 && interior && d == 1) {
                boxSumRows(qz, bq, n[1], n[0], h[1]);
                if (mask)
                    boxSumRows(cz, bc, n[1], n[0], h[1]);
            } else if (h[d] > 0 && interior) {
                // Along x only the interior rows of the plane are summed.
                const int64_t o = h[1] * n[0], rows = n[1] - 2 * h[1];
                boxSumLines(qz + o, bq + o, n[0], rows, h[0]);
                if (mask)
                    boxSumLines(cz + o, bc + o, n[0], rows, h[0]);
            }
            if (!interior)
                continue;
            if (h[d] > 0) {
                qz = bq;
                cz = bc;
            }
            for (int64_t y = h[1]; y < n[1] - h[1]; ++y) {
                const int64_t row = y * stride[1] + h[0];
                addSquaredSlopes(qz + row, mask ? cz + row : boxCount + h[0], g2 + z * plane + row,
                    n[0] - 2 * h[0]);
            }
        }
    }
    int64_t r = 0;
    for (int64_t z = h[2]; z < n[2] - h[2]; ++z)
        for (int64_t y = h[1]; y < n[1] - h[1]; ++y, ++r) {
            if (progress_count > 0)
                show_progress(2, int(progress_index * t) + rowPosition(t, r),
                    int(progress_count * t), 0, 0, 0, 0);
            const int64_t p = z * stride[2] + y * stride[1] + h[0];
            waveNumbers(g2 + p, mask ? mask + p : nullptr, estimate + p, n[0] - 2 * h[0]);
        }
    if (unfit > 0)
        walkUnfitWindows(phase, mask, estimate, n, h, s);
}
