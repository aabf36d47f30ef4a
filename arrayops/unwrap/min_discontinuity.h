#pragma once
// Minimum-discontinuity phase unwrapping of one plane: integer discontinuity counts (jumps)
// on the edges between neighbouring pixels are changed around closed loops for as long as
// that lowers their quality-weighted sum; the plane is then integrated along a fixed path.
// Phase is in cycles (one wrap = 1.0).
//
// The computation runs on the (nx+1) x (ny+1) grid of pixel corners (nodes), stored row by
// row. The trees over the nodes are walked with explicit stacks, never by recursion.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct UnwrapMinDiscontinuity {
    // Link flags of a node.
    static constexpr std::uint8_t kChildRight = 1;
    static constexpr std::uint8_t kChildLeft = 2;
    static constexpr std::uint8_t kChildBelow = 4;
    static constexpr std::uint8_t kChildAbove = 8;
    static constexpr std::uint8_t kActive = 0x40;
    static constexpr std::uint8_t kChanged = 0x80;

    // The passes stop after this many unless set otherwise (0 = no bound).
    static constexpr std::uint64_t kDefaultMaxPasses = 2000;
    // The bound that new records start with, for the whole program.
    static inline std::uint64_t defaultMaxPasses = kDefaultMaxPasses;

    std::uint64_t nx = 0;
    std::uint64_t ny = 0;
    std::uint64_t nodeColumns = 0; // nx + 1
    std::uint64_t nodeRows = 0; // ny + 1
    std::uint8_t* links = nullptr;
    std::int64_t* values = nullptr; // node potentials, never negative after a normalisation
    std::int16_t* jumpH = nullptr; // H(c, r): between pixels (c-1, r-1) and (c, r-1)
    std::int16_t* jumpV = nullptr; // V(c, r): between pixels (c-1, r-1) and (c-1, r)

    // Bound and cancel check: the passes end after maxPasses passes, or when cancel (asked
    // every few thousand edges) returns true. The plane is then integrated with the jumps
    // reached so far, which is still a whole number of cycles away from the input.
    std::uint64_t maxPasses = defaultMaxPasses;
    std::function<bool()> cancel;
    // Filled by Run: passes made, and whether the bound or the cancel check ended them. A
    // run ended by the bound says so on the status line and in the history (PassBoundText).
    std::uint64_t passes = 0;
    bool stopped = false;

    // "minimum discontinuity stopped after N passes: the phase may still hold wraps".
    static std::string PassBoundText(std::uint64_t passes);
    // That line when the bound ended the last Run; empty when it settled or was cancelled.
    std::string Unfinished() const;

    UnwrapMinDiscontinuity() = default;
    UnwrapMinDiscontinuity(const UnwrapMinDiscontinuity&) = delete;
    UnwrapMinDiscontinuity& operator=(const UnwrapMinDiscontinuity&) = delete;
    ~UnwrapMinDiscontinuity() { Free(); }

    // Allocates and zeroes the four node maps for planes of nx * ny pixels.
    void Init(std::uint64_t nx, std::uint64_t ny);

    // Unwraps into out. If phase is given it is copied into out first; otherwise out holds
    // the wrapped phase. quality is required. Every sample is taken by its place within the
    // cycle (qv::unwrap::WrappedSample); pixels whose phase cannot be unwrapped (not finite,
    // or 2^16 cycles or more: qv::unwrap::CanUnwrap) stand in as phase 0 whose edges weigh
    // nothing, so that they move no other pixel, and come out NaN. Returns 0. Throws
    // qv::UnwrapError on a broken loop (out then holds the wrapped phase).
    int Run(const float* phase, const float* quality, float* out);

    void Free();

    // Internal tree operations.
    void AddToTree(std::uint64_t node, std::uint64_t target, bool& found, std::int64_t delta);
    void NormaliseTree(std::uint64_t node, std::int64_t delta);
    void CloseLoop(std::uint64_t v, std::uint64_t u);

private:
    std::vector<std::uint64_t> stack_;
    std::vector<std::int64_t> stackDelta_;
    std::uint64_t nodeCount() const { return nodeColumns * nodeRows; }
    void CutFromParent(std::uint64_t node);
    void Integrate(float* out) const;
    [[noreturn]] void BrokenLoop(std::uint64_t node) const;
};
