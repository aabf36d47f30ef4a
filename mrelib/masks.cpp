/*
 * Builds and cleans byte masks, smooths phase images through them and generates one directional
 * frequency filter. Mask cleaning goes from limit_mask_regions to limitBlock, which pads a slice
 * or volume, labels its connected components, ranks them by size and writes the kept or filled
 * result back over the mask. The labels live in the mask bytes themselves, so label_components
 * merges and renumbers them through resolveLabels when they run out and once more at its end. Both
 * phase filters rest on masked_box_mean, one slice at a time. The wedge filter stands apart and
 * shares nothing with the masks.
 */
#include "mrelib/masks.h"

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "mrelib/host.h"
#include "mrelib/window_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// During labelling a byte is 0 for background, 1 for foreground still waiting for a label, and 2
// or more for a label. New labels must therefore start at 2, or a labelled sample would look
// unvisited.
constexpr int kFirstLabel = 2;
constexpr int kLastLabel = 254;

// Union-find over the 256 byte labels; the root of a set is its smallest label.
struct LabelSets {
    unsigned char parent[256];
    LabelSets()
    {
        for (int i = 0; i < 256; ++i)
            parent[i] = static_cast<unsigned char>(i);
    }
    int find(int a) const
    {
        // Terminates because a parent is never larger than its child: the constructor makes them
        // equal and unite hangs the larger root below the smaller one.
        while (parent[a] != a)
            a = parent[a];
        return a;
    }
    void unite(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return;
        if (a < b)
            parent[b] = static_cast<unsigned char>(a);
        else
            parent[a] = static_cast<unsigned char>(b);
    }
};

// Merges the labels of touching samples (each component keeps its smallest label) and
// renumbers the labels in use contiguously from 2 upward, keeping their order. Returns
// the number of distinct labels.
int resolveLabels(unsigned char* v, int X, int Y, int Z)
{
    // The scans skip the outer layer, so the reads at x - 1, x - sy and x - sz stay inside the
    // buffer without border tests.
    const int64_t sy = X, sz = int64_t(X) * Y;
    LabelSets sets;
    for (int64_t z = 1; z < Z - 1; ++z)
        for (int64_t y = 1; y < Y - 1; ++y) {
            const unsigned char* row = v + z * sz + y * sy;
            for (int64_t x = 1; x < X - 1; ++x) {
                const int c = row[x];
                if (c < kFirstLabel)
                    continue;
                // Each pair of face neighbours is met once, from the later sample.
                const int back[3] = { row[x - 1], row[x - sy], row[x - sz] };
                for (int d : back)
                    if (d >= kFirstLabel && d != c)
                        sets.unite(c, d);
            }
        }
    // Only roots are marked, so labels merged into a smaller one free their number for reuse.
    bool used[256] = {};
    for (int64_t z = 1; z < Z - 1; ++z)
        for (int64_t y = 1; y < Y - 1; ++y) {
            const unsigned char* row = v + z * sz + y * sy;
            for (int64_t x = 1; x < X - 1; ++x)
                if (row[x] >= kFirstLabel)
                    used[sets.find(row[x])] = true;
        }
    unsigned char map[256];
    int next = kFirstLabel;
    // Starting from the identity keeps 0 and 1 unchanged, which lets label_components call this
    // halfway through its scan without losing the samples still to be labelled.
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<unsigned char>(i);
    // With roots 2, 5 and 9 in use, the new numbers are 2, 3 and 4.
    for (int i = kFirstLabel; i < 256; ++i)
        if (used[i])
            map[i] = static_cast<unsigned char>(next++);
    // Works in place because a root is never larger than its members: going upward, map[root]
    // already holds its final number when a member reads it.
    for (int i = kFirstLabel; i < 256; ++i)
        map[i] = map[sets.find(i)];
    for (int64_t z = 1; z < Z - 1; ++z)
        for (int64_t y = 1; y < Y - 1; ++y) {
            unsigned char* row = v + z * sz + y * sy;
            for (int64_t x = 1; x < X - 1; ++x)
                row[x] = map[row[x]];
        }
    return next - kFirstLabel;
}

// Window [lo, hi] of position x on an axis of n samples for a window of w (1 <= w <= n).
void windowRange(int64_t x, int64_t n, int64_t w, int64_t& lo, int64_t& hi)
{
    // Odd w = 5 at x = 10 gives 8..12. Even w = 4 at x = 10 gives 9..12, one more sample after x
    // than before it, and at x = 1 gives 0..2.
    if (w % 2) {
        const int64_t h = w / 2;
        lo = std::max<int64_t>(0, x - h);
        hi = std::min<int64_t>(n - 1, x + h);
    } else {
        const int64_t k = w / 2;
        if (x < k) {
            lo = 0;
            // Needs no clamp to n - 1: x < k makes hi at most 2k - 2 = w - 2, and w <= n is a
            // precondition.
            hi = x + k - 1;
        } else {
            lo = x - k + 1;
            hi = std::min<int64_t>(n - 1, x + k);
        }
    }
}

inline bool inside(const unsigned char* mask, int64_t i)
{
    // Without a mask every sample counts as inside.
    return !mask || mask[i] != 0;
}

// Runs the regions step (keep the k largest regions) or the voids step (fill the voids but
// the k largest) on one block of nz slices (nz = 1 per slice).
void limitBlock(unsigned char* block, int nx, int ny, int nz, int k, bool regions)
{
    const int64_t n = int64_t(nx) * ny * nz;
    unsigned char* source = nullptr;
    mem_allocate(&source, n);
    // Labelling treats 1 as unlabelled and larger bytes as labels, so any non-zero input byte must
    // first become exactly 1. Working on a copy also leaves the block untouched until labelling
    // has succeeded.
    for (int64_t i = 0; i < n; ++i)
        source[i] = block[i] != 0 ? 1 : 0;
    // For voids the background becomes the foreground to be labelled.
    if (!regions)
        invert_mask(source, n);
    // label_components does not scan the outer layer, so one layer of padding on each side brings
    // every real sample into its range. A single slice becomes three planes, of which the middle
    // one is scanned.
    unsigned char* padded = pad_mask_3d(source, nx, ny, nz, 1, 1, 1, 0);
    mem_free(&source, 0);
    if (label_components(padded, nx + 2, ny + 2, nz + 2) != 0) {
        mem_free(&padded, 0);
        return;
    }
    unsigned char* labels = crop_mask_3d(padded, nx, ny, nz, 1, 1, 1);
    mem_free(&padded, 0);
    if (regions) {
        // Ranking turns labels into size order, 1 being the largest, which is what makes the
        // comparison with k in keep_largest_labels mean "the k largest". If there are fewer than k
        // regions, all stay.
        rank_components(labels, n);
        keep_largest_labels(labels, n, k);
        std::memcpy(block, labels, size_t(n));
        mem_free(&labels, 0);
        return;
    }
    // Background components that reach the frame of a counted slice are outside.
    const int d = nz > 2 ? 1 : 0;
    bool outside[256] = {};
    const int64_t plane = int64_t(nx) * ny;
    for (int64_t z = d; z < nz - d; ++z) {
        const unsigned char* s = labels + z * plane;
        for (int64_t x = 0; x < nx; ++x) {
            outside[s[x]] = true;
            outside[s[(ny - 1) * int64_t(nx) + x]] = true;
        }
        for (int64_t y = 0; y < ny; ++y) {
            outside[s[y * nx]] = true;
            outside[s[y * nx + nx - 1]] = true;
        }
    }
    outside[0] = true;
    // Outside background has to be removed before ranking, otherwise it would usually take rank 1
    // and use up one of the k places meant for enclosed voids.
    for (int64_t i = 0; i < n; ++i)
        if (outside[labels[i]])
            labels[i] = 0;
    rank_components(labels, n);
    // Every enclosed void is filled first; the k largest are then reopened below from the same
    // ranks.
    for (int64_t i = 0; i < n; ++i)
        if (labels[i])
            block[i] = 1;
    if (k > 0) { // the k largest voids stay open
        keep_largest_labels(labels, n, k);
        for (int64_t i = 0; i < n; ++i)
            if (labels[i])
                block[i] = 0;
    }
    mem_free(&labels, 0);
}

} // namespace

void threshold_mask(
    const float* magnitude, unsigned char* mask, int nx, int ny, int nz, int threshold, int smooth)
{
    if (!magnitude || !mask || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int64_t plane = int64_t(nx) * ny, n = plane * nz;
    const float t = static_cast<float>(threshold);
    for (int64_t i = 0; i < n; ++i)
        mask[i] = magnitude[i] >= t ? 1 : 0;
    if (smooth)
        for (int64_t z = 0; z < nz; ++z) {
            smooth_mask_slice(mask + z * plane, nx, ny);
            smooth_mask_slice(mask + z * plane, nx, ny);
        }
}

void smooth_mask_slice(unsigned char* mask, int nx, int ny)
{
    if (!mask || nx <= 0 || ny <= 0)
        return;
    const int64_t n = int64_t(nx) * ny;
    // Every sample of a slice narrower or shorter than the window lies in the cleared frame.
    if (nx < 9 || ny < 9) {
        std::memset(mask, 0, size_t(n));
        return;
    }
    unsigned char* tmp = nullptr;
    // One block holds the horizontal sums of the slice followed by one row of vertical sums, so
    // acc is released together with tmp.
    mem_allocate(&tmp, n + nx);
    unsigned char* acc = tmp + n;
    // Horizontal running sums of 9 set samples (at most 9).
    for (int64_t y = 0; y < ny; ++y) {
        const unsigned char* r = mask + y * nx;
        unsigned char* t = tmp + y * nx;
        unsigned s = 0;
        for (int64_t x = 0; x < 9; ++x)
            s += r[x] != 0;
        std::memset(t, 0, 4);
        t[4] = static_cast<unsigned char>(s);
        // Moving the window by one adds sample x + 4 and drops x - 5; the bound nx - 5 keeps x + 4
        // within the row.
        for (int64_t x = 5; x <= nx - 5; ++x) {
            s = s + (r[x + 4] != 0) - (r[x - 5] != 0);
            t[x] = static_cast<unsigned char>(s);
        }
        // The zero sums at both ends of the row keep the vertical totals of these columns at 0,
        // which clears them in the result.
        std::memset(t + nx - 4, 0, 4);
    }
    // Vertical running sums of those (at most 81), thresholded back into the slice.
    std::memset(acc, 0, size_t(nx));
    for (int64_t y = 0; y < 9; ++y)
        for (int64_t x = 0; x < nx; ++x)
            acc[x] = static_cast<unsigned char>(acc[x] + tmp[y * nx + x]);
    // The slice can be overwritten from here on, since the vertical pass reads the sums in tmp and
    // no longer the mask.
    std::memset(mask, 0, size_t(4 * nx));
    for (int64_t y = 4; y <= ny - 5; ++y) {
        if (y > 4) {
            const unsigned char* add = tmp + (y + 4) * nx;
            const unsigned char* sub = tmp + (y - 5) * nx;
            for (int64_t x = 0; x < nx; ++x)
                acc[x] = static_cast<unsigned char>(acc[x] + add[x] - sub[x]);
        }
        unsigned char* r = mask + y * nx;
        // 41 of 81 is the smallest majority.
        for (int64_t x = 0; x < nx; ++x)
            r[x] = acc[x] > 40 ? 1 : 0;
    }
    std::memset(mask + (ny - 4) * int64_t(nx), 0, size_t(4 * nx));
    mem_free(&tmp, 0);
}

int label_components(unsigned char* v, int X, int Y, int Z)
{
    if (!v || X < 3 || Y < 3 || Z < 3)
        return 0;
    const int64_t sy = X, sz = int64_t(X) * Y;
    // The first labelled neighbour in this order wins, even if another one carries a different
    // label; resolveLabels joins such pairs later.
    const int64_t offsets[6] = { -sz, -sy, -1, 1, sy, sz };
    int counter = kFirstLabel - 1;
    for (int64_t z = 1; z < Z - 1; ++z)
        for (int64_t y = 1; y < Y - 1; ++y) {
            unsigned char* row = v + z * sz + y * sy;
            for (int64_t x = 1; x < X - 1; ++x) {
                if (row[x] != 1)
                    continue;
                // A run of several samples takes the first label found above it.
                int64_t end = x;
                while (end + 1 < X - 1 && row[end + 1] == 1)
                    ++end;
                // If nothing above the run is labelled, the code falls through and labels its
                // first sample alone. The next sample then starts a shorter run and can take its
                // label from the left neighbour. In a U shape the arms may get 2 and 3, and the
                // bottom row takes 2 while touching 3; the final merge removes the 3.
                if (end > x) {
                    int above = 0;
                    for (int64_t i = x; i <= end && !above; ++i)
                        if (row[i - sy] > 1)
                            above = row[i - sy];
                    if (above) {
                        std::memset(row + x, above, size_t(end - x + 1));
                        x = end;
                        continue;
                    }
                }
                int label = 0;
                for (int64_t o : offsets)
                    if (row[x + o] > 1) {
                        label = row[x + o];
                        break;
                    }
                if (!label) {
                    if (counter == kLastLabel) {
                        // Out of labels: merge what touches and renumber; the current
                        // sample is still unlabelled (1).
                        const int distinct = resolveLabels(v, X, Y, Z);
                        // With 252 distinct labels after merging, 2..253 are taken and 254 can
                        // still be given. With 253 the range is full and labelling stops.
                        if (kFirstLabel + distinct > kLastLabel)
                            return 1;
                        counter = kFirstLabel + distinct - 1;
                    }
                    // No neighbour carried a label, so the renumbering above cannot have made this
                    // choice stale.
                    label = ++counter;
                }
                row[x] = static_cast<unsigned char>(label);
            }
        }
    // Needed even when labels never ran out: touching samples may still differ, and the callers'
    // size counts require one label per component.
    resolveLabels(v, X, Y, Z);
    return 0;
}

int rank_components(unsigned char* labels, int64_t n)
{
    if (!labels || n <= 0)
        return 0;
    int64_t count[256] = {};
    for (int64_t i = 0; i < n; ++i)
        ++count[labels[i]];
    int order[255];
    int k = 0;
    for (int l = 1; l < 256; ++l)
        if (count[l] > 0)
            order[k++] = l;
    // order starts in increasing label value and the sort is stable, which settles ties. Counts of
    // 10, 40 and 10 for labels 2, 3 and 4 give ranks 2, 1 and 3.
    std::stable_sort(order, order + k, [&](int a, int b) { return count[a] > count[b]; });
    unsigned char map[256] = {};
    for (int i = 0; i < k; ++i)
        map[order[i]] = static_cast<unsigned char>(i + 1);
    for (int64_t i = 0; i < n; ++i)
        labels[i] = map[labels[i]];
    return k;
}

void keep_largest_labels(unsigned char* labels, int64_t n, int k)
{
    if (!labels)
        return;
    // Expects the ranks made by rank_components; on raw labels k would select by scan order
    // instead of size.
    for (int64_t i = 0; i < n; ++i)
        labels[i] = (labels[i] != 0 && labels[i] <= k) ? 1 : 0;
}

void invert_mask(unsigned char* mask, int64_t n)
{
    if (!mask)
        return;
    for (int64_t i = 0; i < n; ++i)
        mask[i] = mask[i] == 0 ? 1 : 0;
}

void limit_mask_regions(
    unsigned char* mask, int nx, int ny, int nz, int nregions, int nvoids, int per_slice)
{
    if (!mask || nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const bool slices = per_slice != 0 || nz == 1;
    const int64_t plane = int64_t(nx) * ny, n = plane * nz;
    // Regions go before voids, so that holes in dropped regions are gone and cannot take a place
    // among the nvoids largest. The tests differ because 0 means "skip" for regions but "fill all"
    // for voids.
    for (int pass = 0; pass < 2; ++pass) {
        const bool regions = pass == 0;
        if (regions ? nregions <= 0 : nvoids < 0)
            continue;
        const int k = regions ? nregions : nvoids;
        // In slice mode k applies to each slice separately, not to the whole volume.
        if (slices)
            for (int64_t z = 0; z < nz; ++z)
                limitBlock(mask + z * plane, nx, ny, 1, k, regions);
        else
            limitBlock(mask, nx, ny, nz, k, regions);
    }
    // Both steps may be skipped or give up for lack of labels, so the 0/1 form is enforced here.
    for (int64_t i = 0; i < n; ++i)
        mask[i] = mask[i] != 0 ? 1 : 0;
}

void masked_box_mean(
    const float* image, const unsigned char* mask, float* out, int nx, int ny, int wx, int wy)
{
    if (!image || !out || nx <= 0 || ny <= 0)
        return;
    // A window without extent holds no sample: the mean is 0 and nothing is subtracted.
    if (wx < 1 || wy < 1) {
        std::fill(out, out + int64_t(nx) * ny, 0.0f);
        return;
    }
    // Limiting the window to the image size satisfies the precondition of windowRange.
    const int64_t w = std::min(wx, nx), h = std::min(wy, ny);
    // Row window sums through prefix sums, then their prefix sums down the columns (in
    // double, so that no cancellation shows in the float result).
    double* sums = nullptr;
    int32_t* counts = nullptr;
    // Room for ny + 1 rows of column prefix sums plus one row prefix of nx + 1 entries. Entry (y,
    // x) of the first part sums the row windows centred at x over rows 0..y - 1, so row 0 must be
    // zero.
    mem_allocate(&sums, int64_t(nx) * (ny + 1) + nx + 1);
    mem_allocate(&counts, int64_t(nx) * (ny + 1) + nx + 1);
    double* rowSum = sums + int64_t(nx) * (ny + 1);
    int32_t* rowCount = counts + int64_t(nx) * (ny + 1);
    std::fill(sums, sums + nx, 0.0);
    std::fill(counts, counts + nx, 0);
    for (int64_t y = 0; y < ny; ++y) {
        rowSum[0] = 0.0;
        rowCount[0] = 0;
        for (int64_t x = 0; x < nx; ++x) {
            const bool in = inside(mask, y * nx + x);
            rowSum[x + 1] = rowSum[x] + (in ? double(image[y * nx + x]) : 0.0);
            rowCount[x + 1] = rowCount[x] + (in ? 1 : 0);
        }
        const double* prevS = sums + y * nx;
        const int32_t* prevC = counts + y * nx;
        double* nextS = sums + (y + 1) * nx;
        int32_t* nextC = counts + (y + 1) * nx;
        for (int64_t x = 0; x < nx; ++x) {
            int64_t lo, hi;
            windowRange(x, nx, w, lo, hi);
            // A prefix difference gives the sum over lo..hi in constant time, whatever the window
            // width. For lo = 8 and hi = 12 it is rowSum[13] - rowSum[8].
            nextS[x] = prevS[x] + (rowSum[hi + 1] - rowSum[lo]);
            nextC[x] = prevC[x] + (rowCount[hi + 1] - rowCount[lo]);
        }
    }
    for (int64_t y = 0; y < ny; ++y) {
        int64_t lo, hi;
        windowRange(y, ny, h, lo, hi);
        const double* s1 = sums + (hi + 1) * nx;
        const double* s0 = sums + lo * nx;
        const int32_t* c1 = counts + (hi + 1) * nx;
        const int32_t* c0 = counts + lo * nx;
        float* o = out + y * nx;
        for (int64_t x = 0; x < nx; ++x) {
            const int32_t c = c1[x] - c0[x];
            // A window without masked samples would divide by zero, so it yields 0.
            o[x] = c > 0 ? static_cast<float>((s1[x] - s0[x]) / c) : 0.0f;
        }
    }
    mem_free(&counts, 0);
    mem_free(&sums, 0);
}

void local_dc_removal(
    inversion_params* p, float* data, const unsigned char* mask, int component, int n_components)
{
    if (!p || !data || p->nx <= 0 || p->ny <= 0 || p->nz <= 0)
        return;
    const int64_t plane = int64_t(p->nx) * p->ny, n = plane * p->nz;
    host_status_text("local DC removal");
    float* mean = nullptr;
    // One volume, reused for each offset, which is why the mean is stored inside the loop before
    // the next offset overwrites it.
    mem_allocate(&mean, n);
    const int m = p->n_offsets;
    for (int t = 0; t < m; ++t) {
        host_status_text(".");
        float* volume = data + t * n;
        for (int64_t z = 0; z < p->nz; ++z) {
            float* slice = volume + z * plane;
            float* ms = mean + z * plane;
            const unsigned char* mk = mask ? mask + z * plane : nullptr;
            masked_box_mean(slice, mk, ms, p->nx, p->ny, p->ldc_win[0], p->ldc_win[1]);
            // Masking the mean before the subtraction is what leaves the samples outside the mask
            // at their old values.
            apply_mask(ms, mk, plane);
            for (int64_t i = 0; i < plane; ++i)
                slice[i] -= ms[i];
        }
        if (p->ldc_out)
            host_store_real(mean, nullptr, p, 1, p->store_scale, nullptr, p->ldc_out,
                component * m + t, n_components * m);
        if (p->ldcr_out)
            host_store_real(volume, nullptr, p, 1, p->store_scale, nullptr, p->ldcr_out,
                component * m + t, n_components * m);
    }
    mem_free(&mean, 0);
    host_status_clear();
}

void meanx2_filter(
    inversion_params* p, float* data, const unsigned char* mask, int component, int n_components)
{
    if (!p || !data || p->nx <= 0 || p->ny <= 0 || p->nz <= 0)
        return;
    const int64_t plane = int64_t(p->nx) * p->ny, n = plane * p->nz;
    host_status_text("mean*2 filter");
    float* temp = nullptr;
    mem_allocate(&temp, plane);
    for (int64_t t = 0; t < p->n_offsets; ++t)
        for (int64_t z = 0; z < p->nz; ++z) {
            float* slice = data + t * n + z * plane;
            const unsigned char* mk = mask ? mask + z * plane : nullptr;
            // The first mean goes to temp because the second must read finished 5 x 5 means and
            // writes its result over the slice. Means at positions outside the mask do not enter
            // the second pass, which applies the same mask.
            masked_box_mean(slice, mk, temp, p->nx, p->ny, 5, 5);
            masked_box_mean(temp, mk, slice, p->nx, p->ny, 3, 3);
            apply_mask(slice, mk, plane);
        }
    mem_free(&temp, 0);
    if (p->pre_out)
        host_store_real(data, nullptr, p, p->n_offsets, p->store_scale, nullptr, p->pre_out,
            component, n_components);
    host_status_clear();
}

void dirfilter_wedge_2d_into(
    float* out, int nx, int ny, float fov_x, float fov_y, float angle, float order)
{
    if (!out || nx <= 0 || ny <= 0)
        return;
    // The lower limit of 1 keeps the wedge at most a half plane, which the two edge tests below
    // rely on.
    const double d = order < 1.0f ? 1.0 : double(order);
    const double pi = std::numbers::pi;
    const double theta = double(angle) * pi / 180.0;
    // Half the opening angle: 90 degrees for d = 1, 45 degrees for d = 2.
    const double f = pi / (2.0 * d);
    const double s0 = std::sin(theta - f), c0 = std::cos(theta - f);
    const double s1 = std::sin(theta + f), c1 = std::cos(theta + f);
    const int cx = nx / 2, cy = ny / 2;
    // Output (y, x) holds the centred value (i, j) = ((y + cy) mod ny, (x + cx) mod nx).
    std::vector<double> column(static_cast<size_t>(nx));
    for (int64_t x = 0; x < nx; ++x) {
        // For nx = 8, x = 0..3 gives frequency indices 0..3 and x = 4..7 gives -4..-1. Dividing by
        // the field of view makes the angle hold in physical space even when the two fields
        // differ.
        const int64_t j = x + cx < nx ? x + cx : x + cx - nx;
        column[size_t(x)] = double(j - cx) / fov_x;
    }
    for (int64_t y = 0; y < ny; ++y) {
        const int64_t i = y + cy < ny ? y + cy : y + cy - ny;
        const double ky = double(i - cy) / fov_y;
        for (int64_t x = 0; x < nx; ++x) {
            float& v = out[y * nx + x];
            // The origin: (i, j) = (cy, cx) sits at (0, 0).
            if (i == cy && x == 0) {
                v = 1.0f;
                continue;
            }
            const double kx = column[size_t(x)];
            // The signs of two cross products tell whether the point lies beyond the lower or the
            // upper edge, without computing its angle. For angle 0 and d = 2, what remains is |ky|
            // <= kx.
            if (kx * s0 > ky * c0 || ky * c1 > kx * s1) {
                v = 0.0f;
                continue;
            }
            double J = std::atan2(ky, kx) - theta;
            // atan2 jumps at 180 degrees, and for these fractional orders a full turn changes the
            // cosine squared. With angle 170, d = 1.25 and a point at -170 degrees, J is -340 and
            // becomes 20, giving cos^2(25) = 0.82 instead of cos^2(425) = 0.18.
            if (d > 1.0 && d < 2.0) {
                if (J > pi)
                    J -= 2.0 * pi;
                else if (J < -pi)
                    J += 2.0 * pi;
            }
            // Falls smoothly to 0 at the edges, where d * J is 90 degrees; for d = 2 it is 0.5 at
            // 22.5 degrees from the axis.
            const double c = std::cos(d * J);
            v = static_cast<float>(c * c);
        }
    }
}

float* dirfilter_wedge_2d(int nx, int ny, float fov_x, float fov_y, float angle, float order)
{
    if (nx <= 0 || ny <= 0)
        return nullptr;
    float* out = qv::mem_allocate_returned<float>(int64_t(nx) * ny);
    dirfilter_wedge_2d_into(out, nx, ny, fov_x, fov_y, angle, order);
    return out;
}
