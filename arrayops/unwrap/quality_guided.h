#pragma once
// Quality-guided phase unwrapping of one plane by region growing: the unwrapped region is
// always extended through the waiting pixel of highest quality, so wrap errors settle in
// the regions of poorest quality. Phase is in cycles (one wrap = 1.0).

#include <cstdint>
#include <vector>

struct UnwrapQualityGuided {
    // Pixel state flags.
    static constexpr std::uint8_t kOutside = 0x20; // mask byte zero (or a bad sample)
    static constexpr std::uint8_t kQueued = 0x40; // in the queue or unwrapped
    static constexpr std::uint8_t kPostponed = 0x80; // has an estimate, waits for admission

    std::uint64_t nx = 0;
    std::uint64_t ny = 0;
    std::uint8_t* state = nullptr; // nx * ny flags
    std::uint64_t* queue = nullptr; // sorted by ascending quality, see queueBase
    float threshold = 0.0f; // admission threshold
    std::uint64_t length = 0; // entries in the queue

    UnwrapQualityGuided() = default;
    UnwrapQualityGuided(const UnwrapQualityGuided&) = delete;
    UnwrapQualityGuided& operator=(const UnwrapQualityGuided&) = delete;
    ~UnwrapQualityGuided() { Free(); }

    // Allocates the state map and the queue for planes of nx * ny pixels.
    void Init(std::uint64_t nx, std::uint64_t ny);

    // Unwraps phase (cycles) into out guided by quality (higher first) inside mask (nonzero
    // = inside). Pixels outside the mask get 0; pixels inside it whose phase cannot be
    // unwrapped (not finite, or 2^16 cycles or more: qv::unwrap::CanUnwrap) get NaN and join
    // no region. Every other sample is taken by its place within the cycle
    // (qv::unwrap::WrappedSample). Returns the number of regions started from a seed.
    std::int32_t Run(
        const float* phase, const float* quality, const std::uint8_t* mask, float* out);

    void Free();

    // a - b brought into [-0.5, 0.5] by at most one whole cycle.
    static float WrapDifference(float a, float b);

    // Internal steps of Run.
    void Push(
        float* out, float estimate, const float* quality, std::uint64_t column, std::uint64_t row);
    bool Pop(std::uint64_t& column, std::uint64_t& row);
    void VisitNeighbours(const float* quality, std::uint64_t column, std::uint64_t row, float value,
        const float* phase, float* out);

private:
    // The queue lives in a buffer three times its capacity, [queueBase, queueBase + length)
    // in use, so that an insertion shifts only the shorter side of the sorted array.
    std::uint64_t capacity_ = 0; // nx + ny + 1
    std::uint64_t queueBase = 0;
    std::uint64_t postponed_ = 0; // pixels flagged postponed and not queued (upper bound)
    std::vector<float> prepared_; // the samples as taken, when they are not the phase itself

    void InsertAt(std::uint64_t position, std::uint64_t index);
    void Halve(const float* quality);
    bool Readmit(float* out, const float* quality);
};
