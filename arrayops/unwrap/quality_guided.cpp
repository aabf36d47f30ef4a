/*
 * Grows unwrapped regions from seeds met in row-major order, giving each pixel the value of an
 * unwrapped neighbour plus their wrapped difference. Run pops the best waiting pixel,
 * VisitNeighbours derives estimates for its free neighbours, and Push either queues them by
 * quality or postpones those below the threshold. When the queue runs dry, Readmit offers the
 * postponed pixels again. These steps share the flag map, queue and threshold, so Init must
 * precede Run and one object serves one Run at a time.
 */
#include "arrayops/unwrap/quality_guided.h"

#include "arrayops/unwrap/bad_samples.h"
#include "arrayops/unwrap/unwrap_sizes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Minus infinity, the rank of a NaN quality, still lies below this, so such a pixel is postponed
// even when no threshold is in force.
constexpr float kNoThreshold = -1.0e10f;

// Quality of a pixel; a NaN quality ranks below every number.
inline float qualityAt(const float* quality, std::uint64_t i)
{
    const float q = quality[i];
    return std::isnan(q) ? -std::numeric_limits<float>::infinity() : q;
}

} // namespace

void UnwrapQualityGuided::Init(std::uint64_t nxIn, std::uint64_t nyIn)
{
    Free();
    const std::uint64_t n = qv::unwrap::checkedMul(nxIn, nyIn, "plane too large");
    const std::uint64_t cap = qv::unwrap::checkedAdd(
        qv::unwrap::checkedAdd(nxIn, nyIn, "plane too large"), 1, "plane too large");
    const std::size_t stateBytes = qv::unwrap::checkedBytes(n, 1, "plane too large");
    const std::size_t queueEntries = qv::unwrap::checkedBytes(cap, 3, "plane too large");
    // Called only for its check that the whole queue buffer has a representable size; the result
    // is not needed.
    qv::unwrap::checkedBytes(queueEntries, sizeof(std::uint64_t), "plane too large");
    state = new std::uint8_t[stateBytes == 0 ? 1 : stateBytes];
    try {
        queue = new std::uint64_t[queueEntries];
    } catch (...) {
        delete[] state;
        state = nullptr;
        throw;
    }
    // The sizes are set only once both buffers exist; after a failed allocation state is null and
    // Run refuses to start.
    nx = nxIn;
    ny = nyIn;
    capacity_ = cap;
}

void UnwrapQualityGuided::Free()
{
    delete[] state;
    delete[] queue;
    state = nullptr;
    queue = nullptr;
    std::vector<float>().swap(prepared_);
}

// One cycle is enough for samples from 0 to 1, whose difference lies within [-1, 1]: 0.1 - 0.9 =
// -0.8 becomes 0.2.
float UnwrapQualityGuided::WrapDifference(float a, float b)
{
    float d = a - b;
    if (d > 0.5f)
        d = static_cast<float>(static_cast<double>(d) - 1.0);
    else if (d < -0.5f)
        d = static_cast<float>(static_cast<double>(d) + 1.0);
    return d;
}

void UnwrapQualityGuided::InsertAt(std::uint64_t position, std::uint64_t index)
{
    std::uint64_t* q = queue;
    const std::uint64_t total = 3 * capacity_;
    // With 5 entries and position 1, one entry moves down instead of four moving up. Whichever
    // side has run out of room, the entries are first moved back to the middle third.
    if (position < length - position) {
        // Shift the front part one place down.
        if (queueBase == 0) {
            std::memmove(q + capacity_, q + queueBase, length * sizeof *q);
            queueBase = capacity_;
        }
        std::memmove(q + queueBase - 1, q + queueBase, position * sizeof *q);
        --queueBase;
    } else {
        if (queueBase + length >= total) {
            std::memmove(q + capacity_, q + queueBase, length * sizeof *q);
            queueBase = capacity_;
        }
        std::memmove(q + queueBase + position + 1, q + queueBase + position,
            (length - position) * sizeof *q);
    }
    q[queueBase + position] = index;
    ++length;
}

// Drops the lower-quality half from the front of the sorted queue and raises the threshold to the
// lowest quality kept. With nx = ny = 4 the eighth entry triggers it: four are postponed, four
// stay. The dropped pixels keep their estimates in out. At least one entry must remain, since
// queue[queueBase] is read afterwards.
void UnwrapQualityGuided::Halve(const float* quality)
{
    const std::uint64_t half = length / 2;
    for (std::uint64_t j = 0; j < half; ++j) {
        std::uint8_t& s = state[queue[queueBase + j]];
        s = static_cast<std::uint8_t>((s | kPostponed) & ~kQueued);
    }
    postponed_ += half;
    queueBase += half;
    length -= half;
    threshold = qualityAt(quality, queue[queueBase]);
}

void UnwrapQualityGuided::Push(
    float* out, float estimate, const float* quality, std::uint64_t column, std::uint64_t row)
{
    const std::uint64_t idx = row * nx + column;
    // Stored before the threshold test, because Readmit later takes a postponed pixel's estimate
    // from here.
    out[idx] = estimate;
    const float qv = qualityAt(quality, idx);
    if (qv < threshold) {
        ++postponed_;
        state[idx] |= kPostponed;
        return;
    }
    const std::uint64_t* q = queue + queueBase;
    std::uint64_t position;
    if (length == 0 || qv <= qualityAt(quality, q[0])) {
        position = 0;
    } else if (qv > qualityAt(quality, q[length - 1])) {
        position = length;
    } else {
        // Invariant: quality at lo < qv <= quality at hi. The new entry thus lands before its
        // equals, and as Pop takes from the end, older equals leave first. For 0.2, 0.5, 0.5, 0.9
        // and qv 0.5, hi drops to 1 and the position is 1.
        std::uint64_t lo = 0, hi = length - 1;
        while (hi > lo + 1) {
            const std::uint64_t mid = (lo + hi) / 2;
            if (qualityAt(quality, q[mid]) >= qv)
                hi = mid;
            else
                lo = mid;
        }
        position = lo + 1;
    }
    InsertAt(position, idx);
    state[idx] = static_cast<std::uint8_t>((state[idx] | kQueued) & ~kPostponed);
    // Keeps the length below nx + ny between pushes, so the entries always fit in one third of the
    // buffer.
    if (length >= nx + ny)
        Halve(quality);
}

bool UnwrapQualityGuided::Pop(std::uint64_t& column, std::uint64_t& row)
{
    if (length == 0)
        return false;
    // The pixel keeps its kQueued flag, which from now on marks it as unwrapped and stops it from
    // being pushed again.
    --length;
    const std::uint64_t idx = queue[queueBase + length];
    column = idx % nx;
    row = idx / nx;
    return true;
}

void UnwrapQualityGuided::VisitNeighbours(const float* quality, std::uint64_t column,
    std::uint64_t row, float value, const float* phase, float* out)
{
    // Postponed pixels are not skipped: a later neighbour may replace their estimate until they
    // are queued.
    constexpr std::uint8_t skip = kOutside | kQueued;
    const std::uint64_t idx = row * nx + column;
    const float here = phase[idx];
    // With here 0.9, value 3.9 and a neighbour at 0.1, the estimate is 3.9 + 0.2 = 4.1, a whole
    // number of cycles from the neighbour's own phase.
    if (column > 0 && !(state[idx - 1] & skip))
        Push(out, value + WrapDifference(phase[idx - 1], here), quality, column - 1, row);
    if (column + 1 < nx && !(state[idx + 1] & skip))
        Push(out, value - WrapDifference(here, phase[idx + 1]), quality, column + 1, row);
    if (row > 0 && !(state[idx - nx] & skip))
        Push(out, value + WrapDifference(phase[idx - nx], here), quality, column, row - 1);
    if (row + 1 < ny && !(state[idx + nx] & skip))
        Push(out, value - WrapDifference(here, phase[idx + nx]), quality, column, row + 1);
}

// Pushes every postponed, unqueued pixel again in row-major order; true when the queue
// then holds entries.
bool UnwrapQualityGuided::Readmit(float* out, const float* quality)
{
    // Lifted so that postponed pixels can enter; a Halve during the scan may raise it again and
    // postpone some anew, which Push counts afresh.
    threshold = kNoThreshold;
    if (postponed_ == 0)
        return false;
    postponed_ = 0;
    const std::uint64_t n = nx * ny;
    std::uint64_t i = 0;
    while (i < n) {
        // Skip eight bytes at a time where none is postponed.
        if ((i & 7) == 0 && i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, state + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if ((state[i] & (kPostponed | kQueued)) == kPostponed)
            Push(out, out[i], quality, i % nx, i / nx);
        ++i;
    }
    if (length == 0)
        return false;
    threshold = qualityAt(quality, queue[queueBase]);
    return true;
}

std::int32_t UnwrapQualityGuided::Run(
    const float* phase, const float* quality, const std::uint8_t* mask, float* out)
{
    if (!state || !queue)
        throw std::logic_error("UnwrapQualityGuided::Run before Init");
    if (!phase || !quality || !mask || !out)
        throw std::invalid_argument("UnwrapQualityGuided::Run: missing plane");
    const std::uint64_t n = nx * ny;
    // The samples as the unwrapping takes them: by their place within the cycle, and NaN
    // where they cannot be unwrapped.
    const float* given = phase;
    bool anyBad = false;
    for (std::uint64_t i = 0; i < n; ++i)
        if (!(given[i] >= 0.0f && given[i] <= 1.0f)) {
            prepared_.resize(n);
            anyBad = qv::unwrap::PrepareSamples(given, n, prepared_.data()) != 0;
            phase = prepared_.data();
            break;
        }
    for (std::uint64_t i = 0; i < n; ++i) {
        state[i] = mask[i] && !std::isnan(phase[i]) ? 0 : kOutside;
        out[i] = 0.0f;
    }
    std::memset(queue, 0, 3 * capacity_ * sizeof *queue);
    threshold = kNoThreshold;
    length = 0;
    queueBase = capacity_;
    postponed_ = 0;

    std::int64_t regions = 0;
    for (std::uint64_t row = 0; row < ny; ++row) {
        for (std::uint64_t column = 0; column < nx; ++column) {
            const std::uint64_t idx = row * nx + column;
            if (state[idx] & (kOutside | kQueued))
                continue;
            // A pixel still postponed here, such as one of NaN quality, already has an estimate
            // from its region, so it continues that region instead of seeding a new one.
            if (!(state[idx] & kPostponed)) {
                out[idx] = phase[idx];
                ++regions;
            }
            state[idx] = static_cast<std::uint8_t>((state[idx] | kQueued) & ~kPostponed);
            VisitNeighbours(quality, column, row, out[idx], phase, out);
            for (;;) {
                std::uint64_t c, r;
                while (Pop(c, r)) {
                    const std::uint64_t j = r * nx + c;
                    state[j] = static_cast<std::uint8_t>((state[j] | kQueued) & ~kPostponed);
                    VisitNeighbours(quality, c, r, out[j], phase, out);
                }
                if (!Readmit(out, quality))
                    break;
            }
        }
    }
    if (anyBad) {
        for (std::uint64_t i = 0; i < n; ++i)
            if (mask[i] && std::isnan(phase[i]))
                out[i] = std::numeric_limits<float>::quiet_NaN();
    }
    return regions > std::numeric_limits<std::int32_t>::max()
        ? std::numeric_limits<std::int32_t>::max()
        : static_cast<std::int32_t>(regions);
}
