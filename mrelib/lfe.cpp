#include "mrelib/lfe.h"

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/image_set.h"
#include "mrelib/lfe_bank.h"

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
    qv::LfeBank3d* bank3d = nullptr; // 3-D only: filters kept over the volumes of a call
};

const char* routine(const Context& c)
{
    return c.d3 ? "lfe_3d" : "lfe_2d";
}

void message(const Context& c, const char* text)
{
    std::string t = text;
    t += routine(c);
    t += "\n";
    host_print_line(t.c_str());
}

// One real image (volume), or with `combined` (2-D) one pair as a complex image: the 2-D
// entry, or the 3-D bank on a widened copy in work.
void estimateOne(const Context& c, const float* image, bool combined, float* work, float* f,
    float* k, int progressIndex, int progressCount)
{
    if (!c.d3) {
        lfe_image_2d(image, f, k, c.nx, c.ny, c.fov[0], c.fov[1], c.nb, c.f0, combined ? 1 : 0, c.r,
            progressIndex, progressCount);
        return;
    }
    // The volume as complex samples (value, 0) in work, widened by the bank.
    c.bank3d->estimate_real(image, work, f, k, progressIndex, progressCount);
}

int run(const Context& c, const float* images, float* amp2, const unsigned char* mask, int n,
    int pairs, int average, lfe_tick_fn tick, float** frequency, float** certainty, int indexBase,
    int count)
{
    if (!qv::image_set_arguments_valid(routine(c), n, pairs, average, amp2, true))
        return 0;
    if (!images || !frequency || !certainty)
        return 0;
    average = qv::image_set_average(n, average, mask);
    const int m = average > 0 ? 1 : n;
    const int64_t len = c.len;
    if (!*frequency)
        mem_allocate(frequency, len * m);
    if (!*certainty)
        mem_allocate(certainty, len * m);
    const int64_t step = pairs ? 2 * len : len;
    // The complex flag joins the two halves of a pair; a single image has no second half.
    const bool combined = !c.d3 && c.complexFlag && pairs;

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
                estimateOne(c, in, combined, work, f, q, n * indexBase + k, n * count);
            } else {
                run(c, in, nullptr, nullptr, 2, 0, 1, tick, &f, &q, 1, 0);
            }
        }
        mem_free(&work, 0);
        return m;
    }

    // Averages: each image alone into the outputs, then into the root-mean-square average
    // of the frequency and the average of the certainty.
    qv::RmsAverage avg(len, average, amp2, images, n, step);
    for (int k = 0; k < n; ++k) {
        const float* in = images + step * k;
        float* f = *frequency;
        float* q = *certainty;
        run(c, in, nullptr, nullptr, 1, pairs, 0, tick, &f, &q, 1, 0);
        avg.add(k, f, q, in, mask ? mask + len * k : nullptr);
    }
    avg.finish(frequency, certainty);
    return m;
}

int entry(Context& c, const float* images, float* amp2, const unsigned char* mask, int n, int pairs,
    int average, lfe_tick_fn tick, float** frequency, float** certainty, int indexBase, int count)
{
    if (!qv::image_set_size_valid(routine(c), c.nx, c.ny, c.nz))
        return 0;
    c.len = int64_t(c.nx) * c.ny * c.nz;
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
    qv::LfeBank3d bank(nx, ny, nz, fovx, fovy, fovz, nb, f0);
    Context c { true, nx, ny, nz, { fovx, fovy, fovz }, nb, f0, 0, 2.0f, 0, &bank };
    return entry(c, images, amp2_buf, mask, n, pairs_flag, average_flag, tick, frequency, certainty,
        index_base, count);
}
