#include "mrelib/lfe.h"

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/lfe_bank.h"
#include "mrelib/sequence.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// What stays the same through the recursion of one call.
struct Context {
    bool d3;
    int nx, ny, nz;
    float fov[3];
    int nb;
    float f0;
    int complexFlag; // 2-D only
    float r; // 2-D only
    int64_t len;
};

void message(const Context& c, const char* text)
{
    std::string t = text;
    t += c.d3 ? "lfe_3d\n" : "lfe_2d\n";
    host_print_line(t.c_str());
}

void zeroOutside(float* v, const unsigned char* mask, int64_t n)
{
    apply_mask(v, mask, n);
}

void squareInPlace(float* v, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        v[i] *= v[i];
}

void rootOfNonZero(float* v, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        if (v[i] != 0.0f)
            v[i] = std::sqrt(v[i]);
}

// One real image (volume): the 2-D entry, or the 3-D bank on a widened copy in work.
void estimateOne(const Context& c, const float* image, float* work, float* f, float* k,
    int progressIndex, int progressCount)
{
    if (!c.d3) {
        lfe_image_2d(image, f, k, c.nx, c.ny, c.fov[0], c.fov[1], c.nb, c.f0, c.complexFlag, c.r,
            progressIndex, progressCount);
        return;
    }
    std::memcpy(work, image, sizeof(float) * size_t(c.len));
    real_to_complex(work, c.len);
    lfe_bank_3d(work, f, k, c.nx, c.ny, c.nz, c.fov[0], c.fov[1], c.fov[2], c.nb, c.f0,
        progressIndex, progressCount);
}

int run(const Context& c, const float* images, float* amp2, const unsigned char* mask, int n,
    int pairs, int average, lfe_tick_fn tick, float** frequency, float** certainty, int indexBase,
    int count)
{
    if (n <= 0) {
        message(c, "\nInvalid number of input images in ");
        return 0;
    }
    if (unsigned(pairs) > 1u || unsigned(average) > 2u) {
        message(c, "\npairs_flag or average_flag invalid in ");
        return 0;
    }
    if (n >= 2 && pairs == 0 && average == 2 && !amp2) {
        message(c, "\nrequired amp2_buf is null in ");
        return 0;
    }
    if (!images || !frequency || !certainty)
        return 0;
    if (n == 1 && average > 0)
        average = mask ? 1 : 0;
    const int m = average > 0 ? 1 : n;
    const int64_t len = c.len;
    if (!*frequency)
        mem_allocate(frequency, len * m);
    if (!*certainty)
        mem_allocate(certainty, len * m);
    const int64_t step = pairs ? 2 * len : len;
    const bool combined = !c.d3 && c.complexFlag;

    if (average == 0) {
        float* work = nullptr;
        if (c.d3 && !pairs)
            mem_allocate(&work, 2 * len);
        for (int k = 0; k < n; ++k) {
            const float* in = images + step * k;
            float* f = *frequency + len * k;
            float* q = *certainty + len * k;
            if (!pairs || combined) {
                if (tick)
                    tick();
                estimateOne(c, in, work, f, q, n * indexBase + k, n * count);
            } else {
                run(c, in, nullptr, nullptr, 2, 0, 1, tick, &f, &q, 1, 0);
            }
        }
        mem_free(&work, 0);
        return m;
    }

    // Averages: each image alone into the outputs, masked, its frequency squared, then
    // summed; the sums are turned into averages in the outputs.
    qv::SequenceCells cells;
    int& fSeq = cells.number[0];
    int& kSeq = cells.number[1];
    int& wSeq = cells.number[2];
    float* computed = nullptr; // weights made from a pair
    if (average == 2 && !amp2)
        mem_allocate(&computed, len);
    const int ilen = int(len);
    for (int k = 0; k < n; ++k) {
        const float* in = images + step * k;
        float* f = *frequency;
        float* q = *certainty;
        run(c, in, nullptr, nullptr, 1, pairs, 0, tick, &f, &q, 1, 0);
        const unsigned char* mk = mask ? mask + len * k : nullptr;
        zeroOutside(f, mk, len);
        zeroOutside(q, mk, len);
        squareInPlace(f, len);
        if (average == 1) {
            ADD_weighted_sum(&fSeq, f, nullptr, ilen, 0, k == 0);
            ADD_weighted_sum(&kSeq, q, nullptr, ilen, 0, k == 0);
            continue;
        }
        float* w = amp2 ? amp2 + len * k : computed;
        if (!amp2)
            for (int64_t i = 0; i < len; ++i)
                w[i] = in[i] * in[i] + in[len + i] * in[len + i];
        zeroOutside(w, mk, len);
        ADD_weighted_sum(&fSeq, f, w, ilen, 0, k == 0);
        ADD_weighted_sum(&kSeq, q, w, ilen, 0, k == 0);
        ADD_weighted_sum(&wSeq, w, nullptr, ilen, 0, k == 0);
    }
    mem_free(&computed, 0);
    CALC_weighted_avg(&fSeq, wSeq, frequency, ilen, 0, 1);
    CALC_weighted_avg(&kSeq, wSeq, certainty, ilen, 0, 1);
    free_sequence(&wSeq);
    rootOfNonZero(*frequency, len);
    return m;
}

int entry(Context& c, const float* images, float* amp2, const unsigned char* mask, int n, int pairs,
    int average, lfe_tick_fn tick, float** frequency, float** certainty, int indexBase, int count)
{
    const int64_t len = int64_t(c.nx) * c.ny * c.nz;
    if (c.nx <= 0 || c.ny <= 0 || c.nz <= 0 || len > INT_MAX / 2) {
        message(c, "\nInvalid image size in ");
        return 0;
    }
    c.len = len;
    const int m = run(
        c, images, amp2, mask, n, pairs, average, tick, frequency, certainty, indexBase, count);
    if (m > 0 && !qv::lfe_setup_valid(c.nb, c.f0, c.d3 ? 2.0f : c.r))
        message(c,
            "\nFewer than 2 bands, a base frequency <= 0 or a band ratio <= 1: no frequency "
            "estimate (0) in ");
    return m;
}

} // namespace

int lfe_2d(const float* images, float* amp2_buf, const unsigned char* mask, int nx, int ny, int n,
    int pairs_flag, int average_flag, float fovx, float fovy, int nb, float f0, int complex_flag,
    float r, lfe_tick_fn tick, float** frequency, float** certainty, int index_base, int count)
{
    Context c { false, nx, ny, 1, { fovx, fovy, 1.0f }, nb, f0, complex_flag, r, 0 };
    return entry(c, images, amp2_buf, mask, n, pairs_flag, average_flag, tick, frequency, certainty,
        index_base, count);
}

int lfe_3d(const float* images, float* amp2_buf, const unsigned char* mask, int nx, int ny, int nz,
    int n, int pairs_flag, int average_flag, float fovx, float fovy, float fovz, int nb, float f0,
    lfe_tick_fn tick, float** frequency, float** certainty, int index_base, int count)
{
    Context c { true, nx, ny, nz, { fovx, fovy, fovz }, nb, f0, 0, 2.0f, 0 };
    return entry(c, images, amp2_buf, mask, n, pairs_flag, average_flag, tick, frequency, certainty,
        index_base, count);
}
