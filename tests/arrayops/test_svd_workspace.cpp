// The SVD workspace: the pseudo-inverse V diag(1/s) U^H of small matrices of the four
// floating types, with singular values at or below the threshold dropped.

#include "arrayops/matrix/svd_workspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

struct TypeCase {
    ElementType type;
    bool complex;
    bool single;
};
const TypeCase kTypes[] = { { qv::kTypeR4, false, true }, { qv::kTypeR8, false, false },
    { qv::kTypeComplexR4, true, true }, { qv::kTypeComplexR8, true, false } };

// Writes (re, im) pairs (im ignored for real types) into the workspace input.
void Put(SvdWorkspace& w, const TypeCase& c, const std::vector<std::complex<double>>& values)
{
    char* p = static_cast<char*>(w.Matrix());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double parts[2] = { values[i].real(), values[i].imag() };
        for (int k = 0; k < (c.complex ? 2 : 1); ++k) {
            if (c.single) {
                const float f = float(parts[k]);
                std::memcpy(p, &f, 4);
                p += 4;
            } else {
                std::memcpy(p, &parts[k], 8);
                p += 8;
            }
        }
    }
}

std::vector<std::complex<double>> Get(const void* buffer, const TypeCase& c, std::size_t count)
{
    std::vector<std::complex<double>> out;
    const char* p = static_cast<const char*>(buffer);
    for (std::size_t i = 0; i < count; ++i) {
        double parts[2] = { 0, 0 };
        for (int k = 0; k < (c.complex ? 2 : 1); ++k) {
            if (c.single) {
                float f;
                std::memcpy(&f, p, 4);
                parts[k] = f;
                p += 4;
            } else {
                std::memcpy(&parts[k], p, 8);
                p += 8;
            }
        }
        out.emplace_back(parts[0], parts[1]);
    }
    return out;
}

std::vector<std::complex<double>> Pinv(const TypeCase& c, int n,
    const std::vector<std::complex<double>>& values, double threshold = 0.0)
{
    SvdWorkspace w;
    w.Init();
    w.Alloc(std::uint64_t(n), std::uint64_t(n), c.type);
    Put(w, c, values);
    const void* r = w.Pinv(threshold);
    EXPECT_NE(r, nullptr);
    auto out
        = r ? Get(r, c, std::size_t(n) * std::size_t(n)) : std::vector<std::complex<double>> {};
    w.Free();
    return out;
}

void ExpectNear(const std::vector<std::complex<double>>& got,
    const std::vector<std::complex<double>>& want, const TypeCase& c)
{
    const double tol = c.single ? 1e-5 : 1e-12;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_LT(std::abs(got[i] - want[i]), tol) << "element " << i << " type " << c.type;
}

} // namespace

TEST(SvdWorkspace, OneByOneGivesTheReciprocal)
{
    for (const TypeCase& c : kTypes) {
        ExpectNear(Pinv(c, 1, { -2.0 }), { -0.5 }, c);
        if (c.complex) {
            ExpectNear(Pinv(c, 1, { { 3, 4 } }), { { 0.12, -0.16 } }, c); // conj(z) / |z|^2
            ExpectNear(Pinv(c, 1, { { 0, 1 } }), { { 0, -1 } }, c);
        }
    }
}

TEST(SvdWorkspace, InvertibleMatricesGiveTheirInverse)
{
    // Column-major buffers of matrices that are neither symmetric nor Hermitian, so that a
    // transposed or conjugated result fails.
    for (const TypeCase& c : kTypes) {
        // Rows (1, 0) and (1, 1); inverse rows (1, 0) and (-1, 1).
        ExpectNear(Pinv(c, 2, { 1, 1, 0, 1 }), { 1, -1, 0, 1 }, c);
        // Rows (2, 1, 0), (0, 1, 3), (1, 0, 1): determinant 5.
        ExpectNear(Pinv(c, 3, { 2, 0, 1, 1, 1, 0, 0, 3, 1 }),
            { 0.2, 0.6, -0.2, -0.2, 0.4, 0.2, 0.6, -1.2, 0.4 }, c);
    }
    // Rows (1, i) and (0, 2); inverse rows (1, -i/2) and (0, 1/2).
    for (const TypeCase& c : kTypes)
        if (c.complex)
            ExpectNear(Pinv(c, 2, { { 1, 0 }, { 0, 0 }, { 0, 1 }, { 2, 0 } }),
                { { 1, 0 }, { 0, 0 }, { 0, -0.5 }, { 0.5, 0 } }, c);
}

TEST(SvdWorkspace, ZeroSingularValuesAreDroppedNotInverted)
{
    for (const TypeCase& c : kTypes) {
        // Column-major rows (0, 2) and (0, 0): singular values 2 and 0; the pseudo-inverse has
        // rows (0, 0) and (0.5, 0), and its transpose comes back.
        ExpectNear(Pinv(c, 2, { 0, 0, 2, 0 }), { 0, 0.5, 0, 0 }, c);
        // All zero: the largest singular value is 0, so every value is at the bound and the
        // result is zero, also with the threshold 0.
        ExpectNear(Pinv(c, 2, { 0, 0, 0, 0 }), { 0, 0, 0, 0 }, c);
        ExpectNear(Pinv(c, 2, { 0, 0, 0, 0 }, 0.5), { 0, 0, 0, 0 }, c);
    }
}

TEST(SvdWorkspace, ThresholdNullsValuesAtOrBelowItAndKeepsLargerOnes)
{
    for (const TypeCase& c : kTypes) {
        // Singular values 2 and 1: with t = 0.5, 1 = t x 2 is at the bound and nulled.
        ExpectNear(Pinv(c, 2, { 2, 0, 0, 1 }, 0.5), { 0.5, 0, 0, 0 }, c);
        // Just below 0.5 (in the component precision) the value 1 is inverted.
        const double below = c.single ? 0.4999999 : 0.5 - 1e-15;
        ExpectNear(Pinv(c, 2, { 2, 0, 0, 1 }, below), { 0.5, 0, 0, 1 }, c);
    }
}

TEST(SvdWorkspace, LeastSquaresThresholdFollowsTheOrderAndThePrecision)
{
    const struct {
        ElementType type;
        std::uint64_t n;
        double want;
    } cases[] = {
        { qv::kTypeR4, 3, 3 * double(std::numeric_limits<float>::epsilon()) },
        { qv::kTypeComplexR4, 5, 5 * double(std::numeric_limits<float>::epsilon()) },
        { qv::kTypeR8, 3, 3 * std::numeric_limits<double>::epsilon() },
        { qv::kTypeComplexR8, 7, 7 * std::numeric_limits<double>::epsilon() },
    };
    for (const auto& c : cases) {
        SvdWorkspace w;
        w.Init();
        w.Alloc(c.n, c.n, c.type);
        EXPECT_EQ(w.LeastSquaresThreshold(), c.want) << c.type;
        w.Free();
    }
    // Rows (1, 2, 3), (2, 4, 6), (1, 0, 1): rank 2, so the decomposition leaves rounding noise
    // as the third singular value. The bound drops it: the pseudo-inverse, rows
    // (-1, -2, 25) / 30, (2, 4, -20) / 30, (1, 2, 5) / 30.
    for (const TypeCase& c : kTypes) {
        SvdWorkspace w;
        w.Init();
        w.Alloc(3, 3, c.type);
        Put(w, c, { 1, 2, 1, 2, 4, 0, 3, 6, 1 });
        const void* r = w.Pinv(w.LeastSquaresThreshold());
        ASSERT_NE(r, nullptr);
        std::vector<std::complex<double>> want;
        for (double v : { -1, 2, 1, -2, 4, 2, 25, -20, 5 })
            want.emplace_back(v / 30);
        ExpectNear(Get(r, c, 9), want, c);
        w.Free();
    }
}

TEST(SvdWorkspace, WorkspaceServesManyMatricesAndLargerOrders)
{
    for (const TypeCase& c : kTypes) {
        SvdWorkspace w;
        w.Init();
        w.Alloc(5, 5, c.type);
        EXPECT_GE(w.workLength, 1);
        for (int round = 0; round < 3; ++round) {
            // A diagonal matrix diag(1 .. 5) scaled by the round.
            std::vector<std::complex<double>> m(25, 0.0), want(25, 0.0);
            for (int k = 0; k < 5; ++k) {
                m[std::size_t(k * 6)] = double((k + 1) * (round + 1));
                want[std::size_t(k * 6)] = 1.0 / double((k + 1) * (round + 1));
            }
            Put(w, c, m);
            const void* r = w.Pinv(0.0);
            ASSERT_NE(r, nullptr);
            ExpectNear(Get(r, c, 25), want, c);
        }
        w.Free();
        EXPECT_EQ(w.Matrix(), nullptr);
        w.Free(); // harmless twice
    }
}

TEST(SvdWorkspace, SetUpRefusesHugeOrdersAndOtherTypes)
{
    SvdWorkspace w;
    w.Init();
    try {
        w.Alloc(std::uint64_t(1) << 31, 1, qv::kTypeR4);
        ADD_FAILURE() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "sample points can not be represented as an MKL_INT");
    }
    w.Free();
    try {
        w.Alloc(2, 2, qv::kTypeI4);
        ADD_FAILURE() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "invalid data type");
    }
    w.Free();
    // An order whose buffers cannot be had: n x n x 16 bytes leave 64 bits.
    try {
        w.Alloc(2000000000, 2000000000, qv::kTypeComplexR8);
        ADD_FAILURE() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "out of memory");
    }
    w.Free();
}

TEST(SvdWorkspace, FailedDecompositionGivesNullAndTheWorkspaceGoesOn)
{
    for (const TypeCase& c : kTypes) {
        SvdWorkspace w;
        w.Init();
        w.Alloc(2, 2, c.type);
        const std::int32_t length = w.workLength;
        w.workLength = 0; // an illegal work length: the decomposition reports a failure
        Put(w, c, { 1, 1, 0, 1 });
        EXPECT_EQ(w.Pinv(0.0), nullptr);
        EXPECT_STREQ(w.failure, kSvdRefused);
        w.workLength = length;
        Put(w, c, { 1, 1, 0, 1 });
        const void* r = w.Pinv(0.0);
        ASSERT_NE(r, nullptr);
        ExpectNear(Get(r, c, 4), { 1, -1, 0, 1 }, c);
        w.Free();
    }
}

// A value that is not finite, in any place and either part, is refused before the
// decomposition (which may never return on a NaN); the next finite matrix is inverted.
TEST(SvdWorkspace, InputsThatAreNotFiniteAreRefusedBeforeTheDecomposition)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const TypeCase& c : kTypes)
        for (int n = 1; n <= 5; ++n) {
            SvdWorkspace w;
            w.Init();
            w.Alloc(std::uint64_t(n), std::uint64_t(n), c.type);
            std::vector<std::complex<double>> good(std::size_t(n * n));
            for (int i = 0; i < n * n; ++i)
                good[std::size_t(i)] = i % (n + 1) == 0 ? double(2 + i) : 0.25 * (i % 3);
            for (int at = 0; at < n * n; ++at)
                for (const double bad : { nan, inf, -inf })
                    for (int part = 0; part < (c.complex ? 2 : 1); ++part) {
                        std::vector<std::complex<double>> v = good;
                        v[std::size_t(at)] = part ? std::complex<double>(1, bad)
                                                  : std::complex<double>(bad, 0);
                        Put(w, c, v);
                        EXPECT_EQ(w.Pinv(0.0), nullptr) << "type " << c.type << " n " << n;
                        EXPECT_STREQ(w.failure, kSvdNotFinite);
                    }
            Put(w, c, good);
            EXPECT_NE(w.Pinv(0.0), nullptr);
            EXPECT_EQ(w.failure, nullptr);
            w.Free();
        }
}

// A reciprocal beyond the type's range gives +-inf where it alone reaches, 0 elsewhere (not the
// NaN of 0 x inf): diag(1e-44) in single precision, diag(-1e-310) in double.
TEST(SvdWorkspace, ReciprocalsThatOverflowGiveInfinity)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const TypeCase& c : kTypes) {
        const double tiny = c.single ? 1e-44 : -1e-310;
        const std::vector<std::complex<double>> got
            = Pinv(c, 3, { tiny, 0, 0, 0, tiny, 0, 0, 0, 0.5 });
        ASSERT_EQ(got.size(), 9u);
        for (int i = 0; i < 9; ++i) {
            const double want = i == 8 ? 2.0 : i % 4 == 0 ? (tiny > 0 ? inf : -inf) : 0.0;
            if (i == 8)
                EXPECT_NEAR(got[8].real(), want, 1e-6) << "type " << c.type;
            else
                EXPECT_EQ(got[std::size_t(i)].real(), want) << "type " << c.type << " element " << i;
            EXPECT_EQ(got[std::size_t(i)].imag(), 0.0) << "type " << c.type << " element " << i;
        }
    }
}
