// Complex division as typed in the equation bar, checked against NumPy through lang_probe:
// operands whose squares or products leave the floating range give NumPy's quotient, and
// ordinary operands keep the one-reciprocal form (ar br + ai bi, ai br - ar bi) / (br² + bi²)
// bit for bit, in every form the language divides in. Grids of edge values and of values
// over each type's whole range are held to the exact quotient.

#include "tests/lang/probe_util.h"

namespace qv::test {
namespace {

// x, y: complex r4 numerators and denominators that leave the range of the plain form (its
// squares or products overflow or underflow; from the eleventh on, the products of one
// numerator all underflow, so it comes out 0 however large that part of the quotient); X, Y
// the same for complex r8; o, p ordinary complex r4 operands (log-uniform magnitudes, every
// quadrant), O, P complex r8 ones; u, v real-valued complex r4 operands, w, W pairs whose
// numerators cancel exactly (their products normal); q a real r4 array; s, t one-element
// complex r4 arrays; Z a zero divisor; x2, X2, o2, O2 copies that the in-place cases divide.
const char* const kDivisionInputs = R"(
c, z = np.complex64, np.complex128
save('x', np.array([2e19, 1+1j, 1e-20, 3e30+4e30j, 1e30+1e30j, 1e-30, 1, -5e25+7e24j, 1e38-1e38j,
                    3e-25+1e-25j, 1e-30+1e-30j, 3e-39, -3e38-1.2e-38j, 2e-27-5e-30j], dtype=c))
save('y', np.array([2e19, 1e20, 1e-20, 1e30+1e30j, 1e10, 1e-10, 1e-25+1e-25j, 2e-20-3e-20j,
                    1e38+1e38j, 1e-25-2e-25j, 1e-16+2e-16j, 1e-7, -3e-19, 4e-20-3e-19j], dtype=c))
save('X', np.array([2e300, 1+1j, 1e-300, 3e300+4e300j, 1e300+1e300j, 1e-300, 1, -5e200+7e199j,
                    1e307-1e307j, 3e-200+1e-200j, 1e-200+1e-200j, 3e-310, -1.7e308-2.2e-308j,
                    2e-180-5e-183j, 1e154], dtype=z))
save('Y', np.array([2e300, 1e308, 1e-300, 1e300+1e300j, 1e10, 1e-10, 1e-200+1e-200j,
                    2e-160-3e-160j, 1e307+1e307j, 1e-200-2e-200j, 1e-130+2e-130j, 1e-20, -4.5e-154,
                    4e-150-3e-149j, 1e154], dtype=z))
g = np.random.default_rng(94)
def ordinary(n, lo, hi, t):
    m = 10.0 ** g.uniform(lo, hi, (2, n)); s = g.choice([-1.0, 1.0], (2, n))
    v = (s[0] * m[0] + 1j * s[1] * m[1]).astype(t)
    v[::7] = v[::7].real  # some purely real ones
    return v
save('o', ordinary(300, -9, 9, c)); save('p', ordinary(300, -9, 9, c))
save('O', ordinary(300, -100, 100, z)); save('P', ordinary(300, -100, 100, z))
save('q', np.float32(10.0 ** g.uniform(-5, 5, 300)))
save('u', ordinary(300, -9, 9, c).real.astype(c)); save('v', ordinary(300, -9, 9, c).real.astype(c))
def cancelling(lo, hi, t):  # a, and divisors 2^j (ai, -ar) and 2^j (ar, ai)
    a = ordinary(300, lo, hi, t); a[::7] += 1j * a[::7].real; f = 2.0 ** g.integers(-20, 21, 300)
    return np.stack([a, f * a.imag - 1j * f * a.real, f * a]).astype(t)
save('w', cancelling(-9, 9, c)); save('W', cancelling(-100, 100, z))
save('s', np.array([2.5-1.25j], dtype=c)); save('t', np.array([1e30-3e29j], dtype=c))
save('Z', np.array([0j], dtype=c))
for n in 'xXoO':  # the targets of the in-place cases
    save(n + '2', load(n))
def edges(t):  # every pair of complex values whose parts are edge values of t, both signs
    f = np.finfo(t); h = np.nextafter(t(0), t(1))
    m = [0, 3 * h, f.tiny / 32, f.tiny, np.sqrt(f.tiny), 3 * np.sqrt(f.tiny), 0.7, 1, 3,
         np.sqrt(f.max) / 3, np.sqrt(f.max), f.max / 32, f.max]
    v = np.unique(np.array(m + [-e for e in m], dtype=t))
    w = (v[:, None] + 1j * v[None, :]).ravel()
    save('a', np.repeat(w, w.size)); save('b', np.tile(w, w.size))
def spread(t, n=200000):  # parts log-uniform over all of t, from its least subnormal; some 0
    f = np.finfo(t); lo, hi = np.log2(float(np.nextafter(t(0), t(1)))), np.log2(float(f.max))
    for name in 'ab':
        v = (g.choice([-1.0, 1.0], (2, n)) * 2.0 ** g.uniform(lo, hi, (2, n))).astype(t)
        v[g.random((2, n)) < 0.05] = 0
        save(name, v[0] + 1j * v[1])
)";

class ComplexDivision : public ::testing::Test {
protected:
    // The inputs by name and plain(a, b), the one-reciprocal form in the operands' precision.
    const std::string L = "c, z = np.complex64, np.complex128; "
                          "x, y, X, Y = load('x'), load('y'), load('X'), load('Y'); "
                          "o, p, O, P = load('o'), load('p'), load('O'), load('P'); "
                          "q, s, t, Z = load('q'), load('s'), load('t'), load('Z'); "
                          "u, v, w, W = load('u'), load('v'), load('w'), load('W')\n"
                          "        def plain(a, b):\n"
                          "            T = a.real.dtype.type; br, bi = b.real, b.imag\n"
                          "            inv = T(1) / (br * br + bi * bi)\n"
                          "            e = np.empty(np.broadcast(a, b).shape, dtype=a.dtype)\n"
                          "            e.real = (a.real * br + a.imag * bi) * inv\n"
                          "            e.imag = (a.imag * br - a.real * bi) * inv\n"
                          "            return e\n"
                          "        ";
    // exactly(r, a, b): each part of r = a / b within n units in the last place of the exact
    // quotient plus n units of the sizes of its two products over the divisor's square (what
    // rounding products that cancel costs), or NumPy's part bit for bit. Integers scaled by
    // 2^sh hold every value of the type, so the quotient is the ratio of two integers.
    const std::string E = R"(def exactly(r, a, b, n=2):
            T = a.real.dtype.type; f = np.finfo(T); m = f.nmant; sh = m - f.minexp
            e = a / b; ints = {}
            def big(v):
                k = ints.get(v)
                if k is None:
                    p, q = v.as_integer_ratio(); k = ints[v] = p * (2**sh // q)
                return k
            top = big(float(f.max)); top += (top - big(float(np.nextafter(f.max, T(0))))) // 2
            bad = []
            parts = [v.astype(np.float64).tolist() for w in (a, b, r, e) for v in (w.real, w.imag)]
            for k, (ar, ai, br, bi, rr, ri, er, ei) in enumerate(zip(*parts)):
                if br == 0 and bi == 0:
                    continue
                A, B, C, D = big(ar), big(ai), big(br), big(bi)
                den = C * C + D * D
                for got, ref, num, size in ((rr, er, A * C + B * D, abs(A * C) + abs(B * D)),
                                            (ri, ei, B * C - A * D, abs(B * C) + abs(A * D))):
                    if got == ref or (got != got and ref != ref):
                        continue
                    if got != got:
                        ok = False
                    elif abs(got) == np.inf:  # beyond the largest value by half a unit
                        ok = abs(num) << sh >= den * top and (got > 0) == (num > 0)
                    else:
                        q = abs(num); x = q.bit_length() - den.bit_length()
                        x -= (q << max(0, -x)) < (den << max(0, x))
                        unit = max(x, f.minexp) - m + sh
                        err = abs(big(got) * den - (num << sh))
                        ok = err <= n * (den << unit) + n * (size << sh >> m)
                    if not ok:
                        bad.append((k, a[k], b[k], got, ref))
            assert not bad, (len(bad), bad[:5])
        )";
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
        {"", "x / Y[0:13]", numpy("x.astype(z) / Y[:14]")},
        {"", "(cr4) 1e30 / y", numpy("c(1e30) / y")},
        // In place, whole and through a subscripted target.
        {"", "x2 /= y", numpy("x / y") + "; same(load('x2'), r)"},
        {"", "X2 /= Y", numpy("X / Y") + "; same(load('X2'), r)"},
        {"", "x2[2] /= y[0:3]",
            L + "e = x.copy(); e[2:6] = x[2:6] / y[0:4]; ulp(r, e); same(load('x2'), r)"},
        {"", "x2[9] /= y[10:13]",
            L + "e = x.copy(); e[9:13] = x[9:13] / y[10:14]; ulp(r, e); same(load('x2'), r)"},
        // Single values typed in the bar.
        {"", "iq(1e-30, 1e-30) / iq(1e-16, 2e-16)", numpy("c(1e-30+1e-30j) / c(1e-16+2e-16j)")},
        {"", "iq(3e-39, 0) / iq(1e-7, 0)", numpy("c(3e-39) / c(1e-7)")},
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
        // Numerators that are 0 exactly: zero factors, or normal products that cancel.
        {"", "u / v", exact("plain(u, v)")},
        {"", "w[*][0] / w[*][1]", exact("plain(w[0], w[1])")},
        {"", "w[*][0] / w[*][2]", exact("plain(w[0], w[2])")},
        {"", "W[*][0] / W[*][1]", exact("plain(W[0], W[1])")},
        {"", "W[*][0] / W[*][2]", exact("plain(W[0], W[2])")},
        {"", "o2 /= p", exact("plain(o, p)") + "; same(load('o2'), r)"},
        {"", "O2 /= P", exact("plain(O, P)") + "; same(load('O2'), r)"},
        // A zero divisor keeps its non-finite components.
        {"", "s / Z", exact("plain(s, Z)") + "; assert not np.isfinite(r.real).any()"},
    });
}

// Every pair of edge values, and pairs spread over each type's whole range, against the exact
// quotient: the plain form where it is right, NumPy's scaled one where its products left the
// normal range.
TEST_F(ComplexDivision, EdgeAndSpreadPairsAgreeWithTheExactQuotient)
{
    const std::string check = L + E + "exactly(r, load('a'), load('b'))";
    RunProbeBatch(kDivisionInputs, {
        {"edges(np.float32)", "a / b", check},
        {"edges(np.float64)", "a / b", check},
        {"spread(np.float32)", "a / b", check},
        {"spread(np.float64)", "a / b", check},
        {"spread(np.float32); save('a0', load('a'))", "a /= b",
            L + E + "exactly(r, load('a0'), load('b')); same(load('a'), r)"},
    });
}

} // namespace
} // namespace qv::test
