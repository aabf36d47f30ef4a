#include "core/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace qv {
namespace {
thread_local bool tInsidePiece = false;
}

void ParallelFor(std::uint64_t count, std::uint64_t grain,
    const std::function<void(std::uint64_t, std::uint64_t)>& body)
{
    if (count == 0)
        return;
    const std::uint64_t hw = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::uint64_t pieces = grain ? count / grain : hw;
    pieces = std::min(pieces, hw);
    if (pieces < 2 || tInsidePiece) {
        body(0, count);
        return;
    }
    std::uint64_t per = (count + pieces - 1) / pieces;
    per = (per + 63) & ~std::uint64_t(63);
    std::vector<std::thread> threads;
    threads.reserve(pieces);
    for (std::uint64_t b = per; b < count; b += per) {
        const std::uint64_t e = std::min(count, b + per);
        threads.emplace_back([&body, b, e] {
            tInsidePiece = true;
            body(b, e);
        });
    }
    tInsidePiece = true;
    body(0, std::min(count, per));
    tInsidePiece = false;
    for (auto& t : threads)
        t.join();
}

} // namespace qv
