#pragma once
// Splitting one large element loop over the threads of one pool. Every element is computed by
// the same code whatever the split, so results do not depend on the number of threads.
//
// The pool is started once, on the first loop that needs it: the calling thread and
// ThreadCount() - 1 workers. Its size is the number of processors this process may run on,
// or QV_THREADS (1 to 256) when that is set. Each worker has its own alternate signal stack,
// so a stack overflow in a piece still reaches the crash handler.

#include <cstdint>
#include <functional>

namespace qv {

// Elements per thread below which a loop stays on the calling thread.
inline constexpr std::uint64_t kParallelGrain = std::uint64_t(1) << 18;

// Runs body(begin, end) over [0, count) in contiguous pieces of at least grain elements, on
// the pool. Pieces start at multiples of 64. Nested calls from inside a piece, and calls made
// while another thread's loop holds the pool, run on the calling thread. Every piece has run
// when the call returns; a piece must not throw.
void ParallelFor(std::uint64_t count, std::uint64_t grain,
    const std::function<void(std::uint64_t begin, std::uint64_t end)>& body);

// Threads a loop may use, the calling thread included.
unsigned ThreadCount();

// Restarts the pool with n threads (0: the machine's or QV_THREADS's count). For tests and
// benchmarks; waits for a running loop to end.
void SetThreadCount(unsigned n);

} // namespace qv
