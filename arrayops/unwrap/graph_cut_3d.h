#pragma once
// Graph-cut phase unwrapping of a whole volume at once: the method of UnwrapGraphCut with
// six neighbours per voxel on GridGraph3d, reporting one progress line per iteration.
// Phase is in cycles (one wrap = 1.0).

#include "arrayops/unwrap/grid_block.h"

#include <cstdint>
#include <functional>
#include <string>

struct UnwrapGraphCut3d {
    // Receives each progress line ("iteration 3 of 600: 0.0123", "unchanged; early exit")
    // while the run goes on; the caller shows it.
    using Progress = std::function<void(const std::string&)>;

    std::uint64_t nx = 0, ny = 0, nz = 0;
    float* source = nullptr;
    float* sink = nullptr;
    float* clique = nullptr; // six volumes: -x, +x, -y, +y, -z, +z
    std::int32_t* cut = nullptr;
    qv::unwrap::GridBlock arrays; // holds source, sink, clique and cut
    float step = 1.0f;
    Progress progress; // empty after Init
    // The most cuts a run makes (set by Init from the sizes): a guard against a run that
    // would not end. A run stopped by it says so on the status line and in the history.
    int limit = 0;

    UnwrapGraphCut3d() = default;
    UnwrapGraphCut3d(const UnwrapGraphCut3d&) = delete;
    UnwrapGraphCut3d& operator=(const UnwrapGraphCut3d&) = delete;
    ~UnwrapGraphCut3d() { Free(); }

    void Init(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, float step);
    void SetProgress(Progress report) { progress = std::move(report); }
    // Unwraps phase into out (which may be phase) as UnwrapGraphCut::Run does, bad samples
    // (qv::unwrap::CanUnwrap) taking no part and staying as they are. Each iteration's graph
    // is the plain graph of the energy (addCliqueEnergies over the six directions) with every
    // pair's terms sent over the pair's own links (the same minimum cut, but terminal
    // capacity left only where neighbours differ by more than half a cycle); the progress
    // line shows the maximum flow of the plain graph.
    void Run(const float* phase, float* out);
    void Free();

    int iterations = 0; // made by the last Run
    bool limited = false; // the guard ended the last Run
    // The line that says the guard ended the last Run; empty when it settled.
    std::string Unfinished() const;
};
