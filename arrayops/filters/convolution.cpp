// Circular and valid convolution and correlation, over all axes and along one axis.

#include "arrayops/filters/convolution.h"

#include "core/parallel.h"
#include "core/type_convert.h"
#include "core/value_convert.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

using qv::Sizes;

// Computes convolutions and correlations as direct sums in the floating result type, either over
// all six axes (nd) or along one axis (along). Both check the operands, derive the output sizes
// and call run, which shapes the destination, converts both operands and picks the float or
// double, real or complex instantiation of allAxes or oneAxis. These two find their source
// elements through tapTable, which holds the difference between wrapping and valid forms.
// Convolution differs from correlation only in reversing the kernel first. Failures leave as
// thrown text.
enum Family { kCircularConv, kCircularCorr, kValidConv, kValidCorr };

// An operand converted to the output type: parts (1 or 2) values of O per element.
template <class O> std::vector<O> converted(const COstData& a, ElementType out, int parts)
{
    // The result is a packed copy, so the loops can index it without regard to the operand's own
    // type; the two byte steps below are those of the output and of the source element.
    std::vector<O> v(a.GetCount() * std::uint64_t(parts));
    qv::ConvertRunParallel(a.GetType(), out, v.data(), a.GetBuffer(),
        std::int64_t(sizeof(O)) * parts, a.GetElementSize(), a.GetCount());
    return v;
}

// sum += a * b in the output type (the plain complex product for complex types).
template <class O, int Parts> struct Term {
    static inline void add(O* sum, const O* a, const O* b)
    {
        if constexpr (Parts == 1) {
            sum[0] = sum[0] + a[0] * b[0];
        } else {
            // Neither factor is conjugated, in the correlations either: (1+2i) times (3+4i) adds
            // -5 to the real sum and 10 to the imaginary one.
            const O re = a[0] * b[0] - a[1] * b[1];
            const O im = a[0] * b[1] + a[1] * b[0];
            sum[0] = sum[0] + re;
            sum[1] = sum[1] + im;
        }
    }
};

// Source element offsets (in elements) of output position o and kernel tap j along one axis,
// table[o * k + j]: o + j for the valid forms, (o + j - floor(k/2)) mod n for the wrapping ones.
std::vector<std::uint64_t> tapTable(
    std::uint64_t out, std::uint64_t n, std::uint64_t k, std::uint64_t stride, bool wrap)
{
    // An overflowing table size is reported as bad_alloc, which run turns into the caller's memory
    // text.
    std::uint64_t entries = 0;
    if (!qv::MultiplyChecked(out, k, &entries))
        throw std::bad_alloc();
    std::vector<std::uint64_t> t(entries);
    const std::uint64_t h = k / 2;
    for (std::uint64_t o = 0; o < out; ++o) {
        // Adding n before subtracting h % n keeps the unsigned value from going below zero. With n
        // = 5 and k = 3, output 0 starts at (0 + 5 - 1) % 5 = 4 and reads 4, 0, 1. The o % n is
        // needed because a circular output can be longer than the source.
        std::uint64_t at = wrap ? (o % n + n - h % n) % n : o;
        for (std::uint64_t j = 0; j < k; ++j) {
            // The stride is already multiplied in, so the entries of the six axes can simply be
            // added up.
            t[o * k + j] = at * stride;
            // Resetting at the end also covers a kernel longer than the axis, which then goes
            // round several times.
            if (++at == n && wrap)
                at = 0;
        }
    }
    return t;
}

// The all-axes sums: every output element is the sum over every kernel tap in its linear
// order (x fastest) of source[taps] * kernel[tap], the kernel reversed for convolution.
template <class O, int Parts>
void allAxes(O* dst, const O* a, std::vector<O> b, const Sizes& ns, const Sizes& ks,
    const Sizes& rs, bool wrap, bool reverse)
{
    // Reversing the flat element order mirrors every axis at once: in a 2 by 3 kernel, element 0
    // at (0,0) changes places with element 5 at (1,2). The parts of a complex element keep their
    // order. With n = 4 and the kernel 1, 2, 3, circular output 0 becomes 3*a[3] + 2*a[0] +
    // 1*a[1].
    if (reverse) // walking the kernel from its last element to its first
        for (std::uint64_t i = 0, m = b.size() / Parts; i < m / 2; ++i)
            for (int p = 0; p < Parts; ++p)
                std::swap(b[i * Parts + p], b[(m - 1 - i) * Parts + p]);
    const Sizes st = qv::StridesOf(ns);
    std::vector<std::uint64_t> taps[6];
    for (int q = 0; q < 6; ++q)
        taps[q] = tapTable(rs[q], ns[q], ks[q], st[q], wrap);
    const std::uint64_t total = rs[0] * rs[1] * rs[2] * rs[3] * rs[4] * rs[5];
    // Used as a divisor below; it is not zero because checkOperands refuses an empty kernel.
    const std::uint64_t kernelCount = ks[0] * ks[1] * ks[2] * ks[3] * ks[4] * ks[5];
    // Pieces write separate ranges of dst and only read the tables and operands, so they need no
    // locking.
    auto piece = [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) {
            std::uint64_t o[6], r = i;
            // Splits the linear output index into positions, x first: with sizes 4 by 3, i = 7
            // gives x = 3 and y = 1.
            for (int q = 0; q < 6; ++q) {
                o[q] = r % rs[q];
                r /= rs[q];
            }
            const std::uint64_t* tq[6];
            for (int q = 0; q < 6; ++q)
                tq[q] = taps[q].data() + o[q] * ks[q];
            O sum[Parts] = {};
            // This pointer runs straight through the kernel and is not set back per axis, so the
            // loops must keep v outermost and x innermost to match the storage order.
            const O* kb = b.data();
            for (std::uint64_t jv = 0; jv < ks[5]; ++jv)
                for (std::uint64_t ju = 0; ju < ks[4]; ++ju)
                    for (std::uint64_t jt = 0; jt < ks[3]; ++jt)
                        for (std::uint64_t jz = 0; jz < ks[2]; ++jz)
                            for (std::uint64_t jy = 0; jy < ks[1]; ++jy) {
                                // The tables count elements, hence the factor Parts for the
                                // interleaved real and imaginary values.
                                const O* row = a
                                    + (tq[5][jv] + tq[4][ju] + tq[3][jt] + tq[2][jz] + tq[1][jy])
                                        * Parts;
                                for (std::uint64_t jx = 0; jx < ks[0]; ++jx, kb += Parts)
                                    Term<O, Parts>::add(sum, row + tq[0][jx] * Parts, kb);
                            }
            for (int p = 0; p < Parts; ++p)
                dst[i * Parts + p] = sum[p];
        }
    };
    // Every output element is summed alike whatever the split: deterministic.
    const std::uint64_t grain = std::max<std::uint64_t>(1, (std::uint64_t(1) << 16) / kernelCount);
    // A 3 by 3 kernel gives a grain of 65536 / 9 = 7281 outputs, so fewer than 14562 outputs are
    // summed in the calling thread.
    if (total < 2 * grain)
        piece(0, total);
    else
        qv::ParallelFor(total, grain, piece);
}

// The one-axis sums along axis: both operands read modulo their own sizes on the other axes.
template <class O, int Parts>
void oneAxis(O* dst, const O* a, const O* b, const Sizes& ns, const Sizes& ks, const Sizes& rs,
    int axis, bool wrap)
{
    const Sizes sa = qv::StridesOf(ns), sb = qv::StridesOf(ks);
    // The kernel is taken in its stored order, so these sums are correlations.
    const std::vector<std::uint64_t> taps = tapTable(rs[axis], ns[axis], ks[axis], sa[axis], wrap);
    const std::uint64_t k = ks[axis];
    std::uint64_t o[6];
    // Counts outputs in storage order, which holds as long as the x loop stays innermost.
    std::uint64_t i = 0;
    for (o[5] = 0; o[5] < rs[5]; ++o[5])
        for (o[4] = 0; o[4] < rs[4]; ++o[4])
            for (o[3] = 0; o[3] < rs[3]; ++o[3])
                for (o[2] = 0; o[2] < rs[2]; ++o[2])
                    for (o[1] = 0; o[1] < rs[1]; ++o[1])
                        for (o[0] = 0; o[0] < rs[0]; ++o[0], ++i) {
                            std::uint64_t ab = 0, bb = 0;
                            for (int q = 0; q < 6; ++q)
                                if (q != axis) {
                                    // The modulo repeats the shorter operand on the other axes: a
                                    // kernel with y size 1 serves every output row, and one with y
                                    // size 2 gives its row 1 to output row 3.
                                    ab += (o[q] % ns[q]) * sa[q];
                                    bb += (o[q] % ks[q]) * sb[q];
                                }
                            const std::uint64_t* t = taps.data() + o[axis] * k;
                            O sum[Parts] = {};
                            // The source steps through the tap table, while the kernel steps by
                            // its own stride along the axis.
                            for (std::uint64_t j = 0; j < k; ++j)
                                Term<O, Parts>::add(
                                    sum, a + (ab + t[j]) * Parts, b + (bb + j * sb[axis]) * Parts);
                            for (int p = 0; p < Parts; ++p)
                                dst[i * Parts + p] = sum[p];
                        }
}

void checkOperands(const COstData& source, const COstData& kernel, const char* noType)
{
    // Types are checked before counts, and the caller chooses the text for an invalid type.
    if (!qv::IsValidType(source.GetType()) || !qv::IsValidType(kernel.GetType()))
        throw noType;
    if (source.GetCount() == 0)
        throw "empty data";
    if (kernel.GetCount() == 0)
        throw "empty kernel";
}

// Shapes and allocates the destination (sizes rs, result type made floating) and runs body
// with the typed output and converted operands.
template <class Body>
void run(COstData& destination, const COstData& source, const COstData& kernel, const Sizes& rs,
    const char* memoryText, Body&& body)
{
    destination.SetResultTypeRes(source, kernel);
    // The sizes in rs have the last word on the shape; sizes and type must both be settled before
    // Allocate.
    qv::SetSizes(destination, rs);
    destination.SetType(source.GetResultType(kernel));
    destination.ToFloat();
    if (!destination.Allocate())
        throw memoryText;
    // Read after ToFloat, so the operands are converted to exactly the type the destination
    // stores.
    const ElementType out = destination.GetType();
    try {
        // The two arguments carry only types: the value type O and the number of parts P, both
        // fixed at compile time for the inner loops.
        auto go = [&](auto tag, auto parts) {
            using O = decltype(tag);
            constexpr int P = decltype(parts)::value;
            const std::vector<O> a = converted<O>(source, out, P);
            // Left non-const so that a body can move it out, as the all-axes sum does to reverse
            // the kernel without another copy.
            std::vector<O> b = converted<O>(kernel, out, P);
            body.template operator()<O, P>(static_cast<O*>(destination.GetBuffer()), a, b);
        };
        const bool cx = destination.IsComplex();
        if (destination.GetBaseType() == qv::kTypeR8)
            cx ? go(double(), std::integral_constant<int, 2>())
               : go(double(), std::integral_constant<int, 1>());
        else
            cx ? go(float(), std::integral_constant<int, 2>())
               : go(float(), std::integral_constant<int, 1>());
    } catch (const std::bad_alloc&) {
        // Covers the converted operands and the tap tables; the destination already has its new
        // shape and type by then.
        throw memoryText;
    }
}

void nd(COstData& destination, const COstData& source, const COstData& kernel, Family family)
{
    const char* memoryText = family == kCircularCorr ? "memory error" : "out of memory";
    checkOperands(source, kernel, memoryText);
    const Sizes ns = qv::SizesOf(source), ks = qv::SizesOf(kernel);
    Sizes rs;
    for (int q = 0; q < 6; ++q) {
        switch (family) {
        case kCircularConv:
            // A longer kernel enlarges the output: source size 4 and kernel size 6 give 6 outputs,
            // with the source read round modulo 4.
            rs[q] = std::max(ns[q], ks[q]);
            break;
        case kCircularCorr:
            // The output keeps the source's size even under a longer kernel, whose taps then wrap
            // round the source.
            rs[q] = ns[q];
            break;
        default:
            // Also keeps the unsigned subtraction below from wrapping; sizes 8 and 3 leave 6
            // outputs, the positions where the kernel lies wholly inside the data.
            if (ks[q] > ns[q])
                throw "kernel larger than data";
            rs[q] = ns[q] - ks[q] + 1;
        }
    }
    const bool wrap = family == kCircularConv || family == kCircularCorr;
    const bool reverse = family == kCircularConv || family == kValidConv;
    run(destination, source, kernel, rs, memoryText,
        [&]<class O, int P>(O* dst, const std::vector<O>& a, std::vector<O>& b) {
            // The kernel is moved in because allAxes takes it by value and may reverse it in
            // place.
            allAxes<O, P>(dst, a.data(), std::move(b), ns, ks, rs, wrap, reverse);
        });
}

void along(
    COstData& destination, const COstData& source, const COstData& kernel, int axis, bool wrap)
{
    checkOperands(source, kernel, "invalid data type");
    const Sizes ns = qv::SizesOf(source), ks = qv::SizesOf(kernel);
    Sizes rs;
    // Every axis starts at the larger size, since both operands repeat on the axes that are not
    // summed.
    for (int q = 0; q < 6; ++q)
        rs[q] = std::max(ns[q], ks[q]);
    // Only the summed axis shrinks in the valid form: a source of 8 by 4 with a kernel of 3 by 1
    // along x gives 6 by 4, against 8 by 4 when wrapping.
    if (!wrap) {
        if (ks[axis] > ns[axis])
            throw "kernel larger than data";
        rs[axis] = ns[axis] - ks[axis] + 1;
    }
    run(destination, source, kernel, rs, "out of memory",
        [&]<class O, int P>(O* dst, const std::vector<O>& a, std::vector<O>& b) {
            oneAxis<O, P>(dst, a.data(), b.data(), ns, ks, rs, axis, wrap);
        });
}

} // namespace

void CConv(COstData& destination, const COstData& source, const COstData& kernel)
{
    nd(destination, source, kernel, kCircularConv);
}
void CCorr(COstData& destination, const COstData& source, const COstData& kernel)
{
    nd(destination, source, kernel, kCircularCorr);
}
void Conv(COstData& destination, const COstData& source, const COstData& kernel)
{
    nd(destination, source, kernel, kValidConv);
}
void Corr(COstData& destination, const COstData& source, const COstData& kernel)
{
    nd(destination, source, kernel, kValidCorr);
}

// Defines the wrapping and the valid correlation for one axis; a is the axis index passed to
// along, and the parameter ax is not used in the body.
#define QV_DEFINE_CORR_1D(Ax, ax, a)                                                               \
    void CCorr1d##Ax(COstData& destination, const COstData& source, const COstData& kernel)        \
    {                                                                                              \
        along(destination, source, kernel, a, true);                                               \
    }                                                                                              \
    void Corr1d##Ax(COstData& destination, const COstData& source, const COstData& kernel)         \
    {                                                                                              \
        along(destination, source, kernel, a, false);                                              \
    }
QV_EACH_AXIS(QV_DEFINE_CORR_1D)
#undef QV_DEFINE_CORR_1D
