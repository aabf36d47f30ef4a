#pragma once
// Splitting one large element loop over threads. Every element is computed by the same code
// whatever the split, so results do not depend on the number of threads.

#include <cstdint>
#include <functional>

namespace qv {

// Elements per thread below which a loop stays on the calling thread.
inline constexpr std::uint64_t kParallelGrain = std::uint64_t(1) << 18;

// Runs body(begin, end) over [0, count) in contiguous pieces of at least grain elements, on
// up to the machine's hardware threads (at most 8). Pieces start at multiples of 64. Nested
// calls from inside a piece run on the calling thread.
void ParallelFor(std::uint64_t count, std::uint64_t grain,
    const std::function<void(std::uint64_t begin, std::uint64_t end)>& body);

} // namespace qv
