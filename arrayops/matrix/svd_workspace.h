#pragma once
// SvdWorkspace: a reusable thresholded inverse of square n x n matrices of one floating
// element type ("r4", "r8", "complex r4", "complex r8") through LAPACK's ?gesvd.
//
// One run decomposes the input A = U S V^H and composes the pseudo-inverse V diag(r) U^H,
// r_k = 1/s_k for every finite singular value s_k above threshold x (largest finite singular
// value), else 0: a singular value at or below that bound counts as zero, so a singular
// matrix gives its minimum-norm (Moore-Penrose) inverse instead of infinite elements.
// Matrices are column-major: (row r, column c) at r + c n.
//
// A reciprocal 1/s_k beyond the component type's range (a subnormal s_k) is not folded into
// V^H: its terms are divided by s_k one by one, so an element it alone reaches is +-inf and
// one it does not reach stays finite, as the arithmetic of the type gives them.
//
// The decomposition is never handed what it can not take: an input holding a value that is
// not finite (NaN or +-inf, in either part of a complex element) is refused before the call
// (LAPACK may never return on a NaN), as is a failure the decomposition reports (info not 0);
// `failure` then says which, in words the user can act on.
//
// Calling order: Init, Alloc, then any number of (fill Matrix(), run pinv, copy the result
// out before the next run), then Free (the destructor frees as well).

#include "core/element_type.h"

#include <cstdint>

// The reasons a run gives no result (SvdWorkspace::failure).
inline constexpr const char* kSvdNotFinite = "matrix to invert holds a value that is not finite";
inline constexpr const char* kSvdNoConvergence
    = "singular value decomposition did not converge";
inline constexpr const char* kSvdRefused = "singular value decomposition refused its input";

struct SvdWorkspace {
    // Decomposes the input buffer and composes the result; the result buffer, or null when
    // the input holds a value that is not finite or the decomposition reports a failure
    // (info not 0), with the reason in `failure`. Nothing is thrown.
    using Routine = void* (*)(SvdWorkspace& workspace, double threshold);

    Routine pinv = nullptr;
    std::int32_t n = 0;
    std::int32_t m = 0;
    ElementType type = -1;
    std::int32_t componentBytes = 0;
    std::int32_t elementBytes = 0;
    std::int32_t workLength = 0; // lwork handed to the decomposition
    void* a = nullptr; // m x n input, overwritten by every run
    void* u = nullptr; // n x n left singular vectors
    void* vt = nullptr; // n x n V^H, rows scaled by the composition
    void* s = nullptr; // n singular values (component type), descending
    void* work = nullptr; // workLength elements
    void* rwork = nullptr; // complex types: real work space (doubles' worth of bytes)
    void* result = nullptr; // n x n composed matrix
    const char* failure = nullptr; // why the last run gave no result; null after a result

    SvdWorkspace() = default;
    SvdWorkspace(const SvdWorkspace&) = delete;
    SvdWorkspace& operator=(const SvdWorkspace&) = delete;
    ~SvdWorkspace() { FreeBuffers(); }

    // Clears every buffer pointer, so that a later Free is harmless.
    void Init() { Clear(); }
    // Checks the sizes, fills the scalar fields, allocates the buffers and asks the
    // decomposition for its work length. Throws "sample points can not be represented as an
    // MKL_INT" for m or n above 2^31 - 1, "invalid data type" for a type other than the four
    // floating ones and "out of memory".
    void Alloc(std::uint64_t rows, std::uint64_t columns, ElementType elementType);
    // The input buffer into which the caller writes the next matrix.
    void* Matrix() const { return a; }
    void* Pinv(double threshold) { return pinv(*this, threshold); }
    // The relative threshold of least squares: max(m, n) x the machine epsilon of the
    // component type (single for r4 and complex r4, double otherwise). Singular values at or
    // below it times the largest are rounding noise of a rank-deficient matrix.
    double LeastSquaresThreshold() const;
    // Releases every buffer and clears the pointers.
    void Free()
    {
        FreeBuffers();
        Clear();
    }

    static void* PinvS(SvdWorkspace& w, double threshold);
    static void* PinvD(SvdWorkspace& w, double threshold);
    static void* PinvC(SvdWorkspace& w, double threshold);
    static void* PinvZ(SvdWorkspace& w, double threshold);

    // Workspace queries: set workLength and allocate work (and rwork for complex types).
    static void QueryS(SvdWorkspace& w);
    static void QueryD(SvdWorkspace& w);
    static void QueryC(SvdWorkspace& w);
    static void QueryZ(SvdWorkspace& w);

    // Compositions in the component precision.
    static void ComposeS(SvdWorkspace& w, float threshold);
    static void ComposeD(SvdWorkspace& w, double threshold);
    static void ComposeC(SvdWorkspace& w, float threshold);
    static void ComposeZ(SvdWorkspace& w, double threshold);

private:
    void Clear();
    void FreeBuffers();
};
