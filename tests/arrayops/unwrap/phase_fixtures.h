#pragma once
// Synthetic phases for the unwrapper tests: smooth truths in radians, their wrapped form in
// cycles, checks "equal up to one whole number of cycles per region", and the peer
// skimage.restoration.unwrap_phase on the same data.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qv::test::unwrap {

constexpr double kTwoPi = 6.283185307179586;

struct Grid {
    std::uint64_t nx = 0, ny = 0, nz = 1;
    std::uint64_t size() const { return nx * ny * nz; }
};

// Truth in radians: a tilted plane plus Gaussian hills of heights up to +-peak, varying
// slowly along z.
std::vector<double> smoothPhase(const Grid& g, double peak, unsigned seed);

// Wrapped phase in cycles, in [0, 1).
std::vector<float> wrapToCycles(const std::vector<double>& radians);

// The same phase in cycles, not wrapped.
std::vector<double> inCycles(const std::vector<double>& radians);

// Truth in radians: an oblique ramp of rx, ry, rz cycles per pixel along x, y, z plus, when
// noise > 0, uniform noise of up to +-noise cycles.
std::vector<double> rampPhase(
    const Grid& g, double rx, double ry, double rz, double noise, unsigned seed);

// Uniform random wrapped phase in [0, 1).
std::vector<float> noisyCycles(const Grid& g, unsigned seed);

// 4-connected (6-connected in 3-D) region labels of a mask; 0 outside, 1.. inside.
std::vector<int> regionLabels(const Grid& g, const std::vector<std::uint8_t>& mask, int& count);

// Checks that a - b is one whole number of cycles in each region (within tol); writes the
// first failure into why.
bool equalUpToCyclesPerRegion(const std::vector<float>& a, const std::vector<double>& b,
    const std::vector<int>& labels, int regions, double tol, std::string& why);

// Checks that out - in is a whole number of cycles at every finite pixel.
bool wholeCyclesEverywhere(
    const std::vector<float>& out, const std::vector<float>& in, double tol, std::string& why);

// Checks that out is NaN where in is not finite and finite elsewhere, and that it moved by
// whole cycles there (within tol); writes the first failure into why.
bool nonFiniteKeptElseWholeCycles(
    const std::vector<float>& out, const std::vector<float>& in, double tol, std::string& why);

// skimage.restoration.unwrap_phase on the wrapped cycles (mask nonzero = inside; empty mask
// = everything), result in cycles; pixels outside the mask are 0.
std::vector<double> peerUnwrap(
    const Grid& g, const std::vector<float>& cycles, const std::vector<std::uint8_t>& mask);

// Where out, the unwrapping of `wrapped`, differs by more than one whole number of cycles
// per region (within tol) from the truth (radians) or from peerUnwrap of `wrapped` with
// peerMask: the first failure, or "" when it agrees with both.
std::string truthAndPeerMismatch(const Grid& g, const std::vector<float>& out,
    const std::vector<double>& truth, const std::vector<float>& wrapped,
    const std::vector<int>& labels, int regions, const std::vector<std::uint8_t>& peerMask = {},
    double tol = 1e-3);

// A smooth phase for the parameterised unwrapper tests: smoothPhase(peak, seed) on a square
// plane of size x size, the whole plane or (masked) a mask of the test's choice.
struct SmoothCase {
    const char* name;
    double peak = 0.0;
    unsigned seed = 1;
    std::uint64_t size = 256;
    bool masked = false;
};

inline void PrintTo(const SmoothCase& c, std::ostream* os)
{
    *os << c.name;
}

// Test name generator of INSTANTIATE_TEST_SUITE_P: the case's name.
struct CaseName {
    template <class Info> std::string operator()(const Info& info) const { return info.param.name; }
};

} // namespace qv::test::unwrap
