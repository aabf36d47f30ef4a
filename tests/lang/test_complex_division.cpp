// Complex division as typed in the equation bar, checked against NumPy through lang_probe:
// operands whose squares or products leave the floating range give NumPy's quotient, and
// ordinary operands keep the one-reciprocal form (ar br + ai bi, ai br - ar bi) / (br² + bi²)
// bit for bit, in every form the language divides in.

#include "tests/lang/probe_util.h"

namespace qv::test {
namespace {

// x, y: complex r4 numerators and denominators that leave the range of the plain form (its
// squares or products overflow or underflow); X, Y the same for complex r8; o, p ordinary
// complex r4 operands (log-uniform magnitudes, every quadrant), O, P complex r8 ones; q a
// real r4 array; s, t one-element complex r4 arrays; Z a zero divisor; x2, X2, o2, O2 copies
// that the in-place cases divide.
const char* const kDivisionInputs = R"(
c, z = np.complex64, np.complex128
save('x', np.array([2e19, 1+1j, 1e-20, 3e30+4e30j, 1e30+1e30j, 1e-30, 1, -5e25+7e24j, 1e38-1e38j,
                    3e-25+1e-25j], dtype=c))
save('y', np.array([2e19, 1e20, 1e-20, 1e30+1e30j, 1e10, 1e-10, 1e-25+1e-25j, 2e-20-3e-20j,
                    1e38+1e38j, 1e-25-2e-25j], dtype=c))
save('X', np.array([2e300, 1+1j, 1e-300, 3e300+4e300j, 1e300+1e300j, 1e-300, 1, -5e200+7e199j,
                    1e307-1e307j, 3e-200+1e-200j, 1e154], dtype=z))
save('Y', np.array([2e300, 1e308, 1e-300, 1e300+1e300j, 1e10, 1e-10, 1e-200+1e-200j,
                    2e-160-3e-160j, 1e307+1e307j, 1e-200-2e-200j, 1e154], dtype=z))
g = np.random.default_rng(94)
def ordinary(n, lo, hi, t):
    m = 10.0 ** g.uniform(lo, hi, (2, n)); s = g.choice([-1.0, 1.0], (2, n))
    v = (s[0] * m[0] + 1j * s[1] * m[1]).astype(t)
    v[::7] = v[::7].real  # some purely real ones
    return v
save('o', ordinary(300, -9, 9, c)); save('p', ordinary(300, -9, 9, c))
save('O', ordinary(300, -100, 100, z)); save('P', ordinary(300, -100, 100, z))
save('q', np.float32(10.0 ** g.uniform(-5, 5, 300)))
save('s', np.array([2.5-1.25j], dtype=c)); save('t', np.array([1e30-3e29j], dtype=c))
save('Z', np.array([0j], dtype=c))
for n in 'xXoO':  # the targets of the in-place cases
    save(n + '2', load(n))
)";

class ComplexDivision : public ::testing::Test {
protected:
    // The inputs by name and plain(a, b), the one-reciprocal form in the operands' precision.
    const std::string L = "c, z = np.complex64, np.complex128; "
                          "x, y, X, Y = load('x'), load('y'), load('X'), load('Y'); "
                          "o, p, O, P = load('o'), load('p'), load('O'), load('P'); "
                          "q, s, t, Z = load('q'), load('s'), load('t'), load('Z')\n"
                          "        def plain(a, b):\n"
                          "            T = a.real.dtype.type; br, bi = b.real, b.imag\n"
                          "            inv = T(1) / (br * br + bi * bi)\n"
                          "            e = np.empty(np.broadcast(a, b).shape, dtype=a.dtype)\n"
                          "            e.real = (a.real * br + a.imag * bi) * inv\n"
                          "            e.imag = (a.imag * br - a.real * bi) * inv\n"
                          "            return e\n"
                          "        ";
    std::string numpy(const std::string& expected) const { return L + "ulp(r, " + expected + ")"; }
    std::string exact(const std::string& expected) const { return L + "same(r, " + expected + ")"; }
};

TEST_F(ComplexDivision, OutOfRangeOperandsGiveNumPysQuotient)
{
    RunProbeBatch(kDivisionInputs, {
        {"", "x / y", numpy("x / y")},
        {"", "X / Y", numpy("X / Y")},
        // One-element operands on either side, and the reciprocal.
        {"", "x / t", numpy("x / t")},
        {"", "t / y", numpy("t / y")},
        {"", "1 / y", numpy("c(1) / y")},
        {"", "1 / Y", numpy("z(1) / Y")},
        // Mixed operands are converted to the result type first.
        {"", "x / Y[0:9]", numpy("x.astype(z) / Y[:10]")},
        {"", "(cr4) 1e30 / y", numpy("c(1e30) / y")},
        // In place, whole and through a subscripted target.
        {"", "x2 /= y", numpy("x / y") + "; same(load('x2'), r)"},
        {"", "X2 /= Y", numpy("X / Y") + "; same(load('X2'), r)"},
        {"", "x2[2] /= y[0:3]",
            L + "e = x.copy(); e[2:6] = x[2:6] / y[0:4]; ulp(r, e); same(load('x2'), r)"},
    });
}

TEST_F(ComplexDivision, OrdinaryOperandsKeepThePlainForm)
{
    RunProbeBatch(kDivisionInputs, {
        {"", "o / p", exact("plain(o, p)")},
        {"", "O / P", exact("plain(O, P)")},
        {"", "o / s", exact("plain(o, s)")},
        {"", "s / p", exact("plain(s, p)")},
        {"", "q / p", exact("plain(q.astype(c), p)")},
        {"", "p / q", exact("plain(p, q.astype(c))")},
        {"", "1 / p", exact("plain(np.ones(300, dtype=c), p)")},
        {"", "o2 /= p", exact("plain(o, p)") + "; same(load('o2'), r)"},
        {"", "O2 /= P", exact("plain(O, P)") + "; same(load('O2'), r)"},
        // A zero divisor keeps its non-finite components.
        {"", "s / Z", exact("plain(s, Z)") + "; assert not np.isfinite(r.real).any()"},
    });
}

} // namespace
} // namespace qv::test
