// The SVD workspace over LAPACKE's ?gesvd (column-major, jobu = jobvt = 'A').

#include "arrayops/matrix/svd_workspace.h"

#include "core/ost_data.h"

#include <complex>
// Computes the pseudo-inverse of a square matrix from its singular value decomposition, in one of
// four element types. Alloc picks the matching pair of query and inverse functions, allocates the
// buffers and asks LAPACK for the work length. The caller then fills a and runs the chosen
// inverse, which checks the input, decomposes it and lets compose build the answer in result. One
// allocation serves many matrices of the same order and type, but a must be refilled each time
// because the decomposition overwrites it. FreeBuffers ends the cycle.
#define lapack_complex_float std::complex<float>
// Both macros must come before lapacke.h, which otherwise chooses its own complex types, and the
// casts to std::complex pointers below would not match its prototypes.
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The largest value of a signed 32-bit integer, the width in which the orders and the work length
// are stored.
constexpr std::uint64_t kMaxLapackInt = 2147483647u;

// bytes = a x b x c, or "out of memory" when the product leaves 64 bits.
std::uint64_t checkedBytes(std::uint64_t a, std::uint64_t b, std::uint64_t c = 1)
{
    // Even orders that pass the limit can overflow here: near 2^31 by 2^31 elements of 16 bytes
    // need about 2^66 bytes.
    std::uint64_t ab = 0, abc = 0;
    if (!qv::MultiplyChecked(a, b, &ab) || !qv::MultiplyChecked(ab, c, &abc))
        throw "out of memory";
    return abc;
}

void* allocate(std::uint64_t bytes)
{
    void* p = qv::AllocateArrayBuffer(bytes);
    if (!p)
        throw "out of memory";
    return p;
}

void release(void*& p)
{
    // Taking the pointer by reference lets the member itself become null, so it can not be used or
    // freed again after the buffer is gone.
    qv::FreeArrayBuffer(p);
    p = nullptr;
}

// Ten times the optimal work length, truncated toward zero, in 64 bits; capped at the
// largest LAPACK integer (never below the optimum, which LAPACK itself gives as an integer).
template <class B> std::int32_t workLengthFrom(B optimum)
{
    const B tenfold = optimum * B(10.0);
    // Written as a negated comparison so that NaN, too, ends in the minimum length of 1.
    if (!(tenfold >= B(1)))
        return 1;
    // As a float the limit rounds up to 2147483648. The next smaller float is 2147483520, so
    // whatever passes this test fits the 32-bit cast.
    if (tenfold >= B(kMaxLapackInt))
        return std::int32_t(kMaxLapackInt);
    return std::int32_t(std::int64_t(tenfold));
}

void allocateWork(SvdWorkspace& w, bool complex)
{
    // Needs elementBytes and workLength, so Alloc sets the first before the query and the query
    // sets the second before calling here.
    w.work = allocate(checkedBytes(std::uint64_t(w.elementBytes), std::uint64_t(w.workLength)));
    if (complex) {
        const std::uint64_t c = std::uint64_t(w.m < w.n ? w.m : w.n);
        // The test on c keeps 5c - 4 from wrapping around in unsigned arithmetic when c is 0. For
        // c = 1 the 3c term is larger (3 against 1), from c = 3 on the other one (11 against 9).
        const std::uint64_t a3 = 3 * c, a5 = c >= 1 ? 5 * c - 4 : 0;
        // Room for ten times the larger count, at 8 bytes each whatever the precision: c = 4 gives
        // 10 x 16 x 8 = 1280 bytes. The complex routines keep real intermediate values here; the
        // real ones take no such buffer.
        w.rwork = allocate(checkedBytes(10, a3 > a5 ? a3 : a5, 8));
    }
}

// Whether every component of the m x n input is finite.
template <class B, bool C> bool inputFinite(const SvdWorkspace& w)
{
    const B* p = static_cast<const B*>(w.a);
    // Widened before multiplying, because m x n leaves 32 bits from order 46341 on. A complex
    // element counts as two components, so a NaN in either part is found.
    const std::int64_t count = std::int64_t(w.m) * w.n * (C ? 2 : 1);
    for (std::int64_t i = 0; i < count; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

// The reason for a decomposition's info: null for 0.
const char* infoFailure(lapack_int info)
{
    if (info == 0)
        return nullptr;
    // LAPACK reports an illegal argument as a negative info and a failed iteration as a positive
    // one.
    return info < 0 ? kSvdRefused : kSvdNoConvergence;
}

// The pseudo-inverse V diag(r) U^H in the component precision B; complex elements are
// (re, im) pairs. Element (row j, column i) is the conjugate of sum_k U(i, k) r_k V^H(k, j),
// summed in order of k with r already folded into the rows of V^H. A row whose reciprocal
// overflows is left out of the fold and its terms are divided by s_k after the others.
template <class B, bool C> void compose(SvdWorkspace& w, B threshold)
{
    const std::int64_t n = w.n;
    const B* sv = static_cast<const B*>(w.s);
    B smax = 0;
    // Scans all values instead of trusting the first to be the largest, and skips those not
    // finite. With n = 0, or all values zero, smax stays 0.
    for (std::int64_t k = 0; k < n; ++k)
        if (std::isfinite(sv[k]) && sv[k] >= smax)
            smax = sv[k];
    constexpr int P = C ? 2 : 1; // components per element
    B* vt = static_cast<B*>(w.vt);
    std::vector<char> divided(std::size_t(n), 0);
    std::vector<std::int64_t> dividedRows;
    for (std::int64_t k = 0; k < n; ++k) {
        const B s = sv[k];
        // The cut is relative to smax. In float with n = 3 the threshold is about 3.6e-7, so
        // values 4, 2 and 1e-6 have a cut near 1.4e-6 and give 0.25, 0.5 and 0. The comparison
        // includes equality so that a zero matrix, where both sides are 0, gives zeros instead of
        // dividing by 0.
        B r = (!std::isfinite(s) || s <= threshold * smax) ? B(0) : B(1) / s;
        // Happens for subnormal values: 1 / 1e-39 exceeds the float range. Such a value gets past
        // the cut only when smax is tiny as well.
        if (std::isinf(r)) {
            divided[std::size_t(k)] = 1;
            dividedRows.push_back(k);
            // Leaves the row unscaled; the products can still be finite once divided by the value
            // itself.
            r = B(1);
        }
        // Row k of a column-major matrix, hence the stride of n elements. This changes vt in
        // place, so compose can run only once per decomposition.
        for (std::int64_t i = 0; i < n; ++i)
            for (int c = 0; c < P; ++c)
                vt[(k + i * n) * P + c] *= r;
    }
    const B* u = static_cast<const B*>(w.u);
    B* out = static_cast<B*>(w.result);
    // Adds one product of U(i, k) and V^H(k, j) to the running sum. Nothing is conjugated here;
    // the sign change waits until the sum is stored.
    auto term = [&](std::int64_t i, std::int64_t j, std::int64_t k, B& re, B& im, B divisor) {
        const B* x = u + (i + k * n) * P;
        const B* y = vt + (k + j * n) * P;
        if constexpr (C) {
            re += (x[0] * y[0] - x[1] * y[1]) / divisor;
            im += (x[0] * y[1] + x[1] * y[0]) / divisor;
        } else {
            (void)im;
            re += x[0] * y[0] / divisor;
        }
    };
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j) {
            B re = 0, im = 0;
            if (dividedRows.empty()) {
                for (std::int64_t k = 0; k < n; ++k)
                    term(i, j, k, re, im, B(1));
            } else {
                for (std::int64_t k = 0; k < n; ++k)
                    if (!divided[std::size_t(k)])
                        term(i, j, k, re, im, B(1));
                // These rows were not scaled, so the division by the singular value is made up for
                // here, term by term.
                for (const std::int64_t k : dividedRows)
                    term(i, j, k, re, im, sv[k]);
            }
            // Column i, row j of a column-major result with n elements per column.
            out[(i * n + j) * P] = re;
            // V and U^H are the conjugate transposes of the stored V^H and U, so conjugating the
            // finished sum once replaces conjugating both factors in each term.
            if constexpr (C)
                out[(i * n + j) * P + 1] = -im;
        }
}

} // namespace

// Drops the pointers without freeing them, so it belongs before Alloc or after FreeBuffers; on a
// workspace that still holds buffers it would lose them.
void SvdWorkspace::Clear()
{
    a = u = vt = s = work = rwork = result = nullptr;
}

void SvdWorkspace::FreeBuffers()
{
    release(a);
    release(u);
    release(vt);
    release(s);
    release(work);
    release(rwork);
    release(result);
}

// Expects null or released buffers, since it overwrites the pointers. If it throws halfway, the
// buffers obtained so far stay in their members for FreeBuffers.
void SvdWorkspace::Alloc(std::uint64_t rows, std::uint64_t columns, ElementType elementType)
{
    type = elementType;
    // Must precede the casts, which would otherwise cut a larger size down to a wrong order.
    if (rows > kMaxLapackInt || columns > kMaxLapackInt)
        throw "sample points can not be represented as an MKL_INT";
    m = std::int32_t(rows);
    n = std::int32_t(columns);
    void (*query)(SvdWorkspace&) = nullptr;
    switch (type) {
    case qv::kTypeR4:
        pinv = &PinvS;
        query = &QueryS;
        break;
    case qv::kTypeR8:
        pinv = &PinvD;
        query = &QueryD;
        break;
    case qv::kTypeComplexR4:
        pinv = &PinvC;
        query = &QueryC;
        break;
    case qv::kTypeComplexR8:
        pinv = &PinvZ;
        query = &QueryZ;
        break;
    default:
        throw "invalid data type";
    }
    componentBytes = GetComponentSizeOf(type);
    elementBytes = GetElementSizeOf(type);
    const std::uint64_t un = std::uint64_t(n), es = std::uint64_t(elementBytes);
    // Sized by both orders, yet the decomposition reads it as n x n with n elements per column, so
    // rows and columns have to be equal.
    a = allocate(checkedBytes(std::uint64_t(m), un, es));
    // Singular values are real even for complex input, hence the component size: order 3 in
    // complex r8 takes 24 bytes here and 144 for a.
    s = allocate(checkedBytes(un, std::uint64_t(componentBytes)));
    vt = allocate(checkedBytes(un, un, es));
    u = allocate(checkedBytes(un, un, es));
    result = allocate(checkedBytes(un, un, es));
    // Runs last because it reads n and elementBytes.
    query(*this);
}

// A factor relative to the largest singular value, not an absolute limit; compose multiplies it by
// smax. Order 100 gives about 1.2e-5 in single precision. The component size decides, so complex
// r4 uses the float epsilon.
double SvdWorkspace::LeastSquaresThreshold() const
{
    const double order = double(m > n ? m : n);
    return componentBytes == 4 ? order * double(std::numeric_limits<float>::epsilon())
                               : order * std::numeric_limits<double>::epsilon();
}

// Workspace queries ----------------------------------------------------------------------

void SvdWorkspace::QueryS(SvdWorkspace& w)
{
    float opt = 0;
    // A work length of -1 asks only for the optimum, which lands in opt; the matrices are not
    // read, so null stands in for them.
    LAPACKE_sgesvd_work(LAPACK_COL_MAJOR, 'A', 'A', w.n, w.n, nullptr, w.n, nullptr, nullptr, w.n,
        nullptr, w.n, &opt, -1);
    w.workLength = workLengthFrom<float>(opt);
    allocateWork(w, false);
}

void SvdWorkspace::QueryD(SvdWorkspace& w)
{
    double opt = 0;
    LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'A', 'A', w.n, w.n, nullptr, w.n, nullptr, nullptr, w.n,
        nullptr, w.n, &opt, -1);
    w.workLength = workLengthFrom<double>(opt);
    allocateWork(w, false);
}

void SvdWorkspace::QueryC(SvdWorkspace& w)
{
    lapack_complex_float opt {};
    LAPACKE_cgesvd_work(LAPACK_COL_MAJOR, 'A', 'A', w.n, w.n, nullptr, w.n, nullptr, nullptr, w.n,
        nullptr, w.n, &opt, -1, nullptr);
    // LAPACK returns the length in the real part of the complex work element.
    w.workLength = workLengthFrom<float>(opt.real());
    allocateWork(w, true);
}

void SvdWorkspace::QueryZ(SvdWorkspace& w)
{
    lapack_complex_double opt {};
    LAPACKE_zgesvd_work(LAPACK_COL_MAJOR, 'A', 'A', w.n, w.n, nullptr, w.n, nullptr, nullptr, w.n,
        nullptr, w.n, &opt, -1, nullptr);
    w.workLength = workLengthFrom<double>(opt.real());
    allocateWork(w, true);
}

// Pseudo-inverses ------------------------------------------------------------------------

void* SvdWorkspace::PinvS(SvdWorkspace& w, double threshold)
{
    // Cleared first so that a reason left by an earlier matrix does not outlive it.
    w.failure = nullptr;
    // The _work functions of LAPACKE do no NaN test of their own, so the input is checked before
    // the call.
    if (!inputFinite<float, false>(w)) {
        w.failure = kSvdNotFinite;
        return nullptr;
    }
    const lapack_int info = LAPACKE_sgesvd_work(LAPACK_COL_MAJOR, 'A', 'A', w.n, w.n,
        static_cast<float*>(w.a), w.n, static_cast<float*>(w.s), static_cast<float*>(w.u), w.n,
        static_cast<float*>(w.vt), w.n, static_cast<float*>(w.work), w.workLength);
    w.failure = infoFailure(info);
    if (w.failure)
        return nullptr;
    // Reached only with a complete decomposition in u, s and vt. The returned buffer belongs to
    // the workspace and is overwritten by the next inverse, so the caller must copy it out first.
    ComposeS(w, float(threshold));
    return w.result;
}

void* SvdWorkspace::PinvD(SvdWorkspace& w, double threshold)
{
    w.failure = nullptr;
    if (!inputFinite<double, false>(w)) {
        w.failure = kSvdNotFinite;
        return nullptr;
    }
    const lapack_int info = LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'A', 'A', w.n, w.n,
        static_cast<double*>(w.a), w.n, static_cast<double*>(w.s), static_cast<double*>(w.u), w.n,
        static_cast<double*>(w.vt), w.n, static_cast<double*>(w.work), w.workLength);
    w.failure = infoFailure(info);
    if (w.failure)
        return nullptr;
    ComposeD(w, threshold);
    return w.result;
}

void* SvdWorkspace::PinvC(SvdWorkspace& w, double threshold)
{
    w.failure = nullptr;
    if (!inputFinite<float, true>(w)) {
        w.failure = kSvdNotFinite;
        return nullptr;
    }
    using Z = lapack_complex_float;
    // Unlike the real versions this passes rwork, which QueryC has allocated; s stays an array of
    // plain floats.
    const lapack_int info
        = LAPACKE_cgesvd_work(LAPACK_COL_MAJOR, 'A', 'A', w.n, w.n, static_cast<Z*>(w.a), w.n,
            static_cast<float*>(w.s), static_cast<Z*>(w.u), w.n, static_cast<Z*>(w.vt), w.n,
            static_cast<Z*>(w.work), w.workLength, static_cast<float*>(w.rwork));
    w.failure = infoFailure(info);
    if (w.failure)
        return nullptr;
    ComposeC(w, float(threshold));
    return w.result;
}

void* SvdWorkspace::PinvZ(SvdWorkspace& w, double threshold)
{
    w.failure = nullptr;
    if (!inputFinite<double, true>(w)) {
        w.failure = kSvdNotFinite;
        return nullptr;
    }
    using Z = lapack_complex_double;
    const lapack_int info
        = LAPACKE_zgesvd_work(LAPACK_COL_MAJOR, 'A', 'A', w.n, w.n, static_cast<Z*>(w.a), w.n,
            static_cast<double*>(w.s), static_cast<Z*>(w.u), w.n, static_cast<Z*>(w.vt), w.n,
            static_cast<Z*>(w.work), w.workLength, static_cast<double*>(w.rwork));
    w.failure = infoFailure(info);
    if (w.failure)
        return nullptr;
    ComposeZ(w, threshold);
    return w.result;
}

void SvdWorkspace::ComposeS(SvdWorkspace& w, float threshold)
{
    compose<float, false>(w, threshold);
}
void SvdWorkspace::ComposeD(SvdWorkspace& w, double threshold)
{
    compose<double, false>(w, threshold);
}
// A std::complex<float> is laid out as two adjacent floats, so compose can walk the complex
// buffers as float pairs.
void SvdWorkspace::ComposeC(SvdWorkspace& w, float threshold)
{
    compose<float, true>(w, threshold);
}
void SvdWorkspace::ComposeZ(SvdWorkspace& w, double threshold)
{
    compose<double, true>(w, threshold);
}
