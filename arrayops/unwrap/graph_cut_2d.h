#pragma once
// Graph-cut phase unwrapping of one plane by energy minimisation: the energy is the sum of
// squared differences between neighbouring unwrapped values, and each iteration finds, by
// one minimum cut, the pixels whose shift by one step lowers it most; the sign of the step
// alternates from one iteration to the next, and the iterations go on while a cut lowers
// the energy. Phase is in cycles (one wrap = 1.0).

#include "arrayops/unwrap/grid_block.h"

#include <cstdint>
#include <string>

struct UnwrapGraphCut {
    std::uint64_t nx = 0;
    std::uint64_t ny = 0;
    float* source = nullptr; // nx * ny terminal capacities from the source
    float* sink = nullptr; // nx * ny terminal capacities to the sink
    float* clique = nullptr; // four planes of nx * ny: left, right, up, down
    std::int32_t* cut = nullptr; // 1 where the last cut shifts the pixel
    qv::unwrap::GridBlock arrays; // holds source, sink, clique and cut
    float step = 1.0f;
    // The most cuts a run makes (set by Init from the sizes): a guard against a run that
    // would not end. A run stopped by it says so on the status line and in the history.
    int limit = 0;

    UnwrapGraphCut() = default;
    UnwrapGraphCut(const UnwrapGraphCut&) = delete;
    UnwrapGraphCut& operator=(const UnwrapGraphCut&) = delete;
    ~UnwrapGraphCut() { Free(); }

    void Init(std::uint64_t nx, std::uint64_t ny, float step);
    // Unwraps phase into out (which may be phase). The cuts start from a first unwrapping
    // along the most reliable pairs (floodCycles) and go on while one lowers the energy;
    // the result is then moved by whole steps so that it reaches as far up from the wrapped
    // values as down (one step more up for an odd span), as cuts from the wrapped values
    // leave it. Values that cannot be unwrapped (not finite, or 2^16 cycles or more:
    // qv::unwrap::CanUnwrap) take no part in the energy or the final move and stay as they
    // are; the others are taken by their place within the cycle (qv::unwrap::WrappedSample).
    void Run(const float* phase, float* out);
    void Free();

    // Iterations made by the last Run, and whether the guard ended it.
    int iterations = 0;
    bool limited = false;
    // The line that says the guard ended the last Run; empty when it settled.
    std::string Unfinished() const;
};
