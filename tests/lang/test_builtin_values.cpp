// The element-wise math, complex, clamp and conversion built-ins against NumPy and SciPy,
// through lang_probe.

#include "tests/lang/probe_util.h"

namespace qv::test {
namespace {

// Inputs every case sees: u in (-1, 1), p positive, s signed, h moderate for the hyperbolic
// functions, b for the Bessel functions (with 0 and negative values), all r4 of 3 x 5; their
// r8 forms end in r.
const char* kMathInputs = R"(
rng = np.random.default_rng(7)
u = rng.uniform(-0.99, 0.99, (3, 5)).astype(np.float32)
p = rng.uniform(0.05, 60.0, (3, 5)).astype(np.float32)
s = rng.uniform(-9.0, 9.0, (3, 5)).astype(np.float32)
h = rng.uniform(-4.0, 4.0, (3, 5)).astype(np.float32)
b = np.concatenate([rng.uniform(0.1, 30.0, 12), [0.0, -1.5, 2.404825557695773]]).astype(np.float32)
for n, a in (('u', u), ('p', p), ('s', s), ('h', h), ('b', b)):
    save(n, a); save(n + 'r', a.astype(np.float64) + 1e-9)
)";

// One row drives a case in two tests: the first applies the built-in to the r4 array, the second
// to the r8 array whose name has an r appended. All three strings are pasted verbatim into
// generated source.
struct MathRow {
    const char* name; // the built-in
    const char* numpy; // the NumPy function
    // Must keep the function inside its domain: u suits acos and asin and holds tan clear of its
    // pole near 1.571, p keeps the logarithms and sqrt above zero, and h bounds exp at about e^4 =
    // 54.6.
    const char* input; // u, p, s or h
};

// A row added here is also held to the single-precision rule on r8 data, so a function that keeps
// double precision needs its own branch there, as fabs has.
const MathRow kMathRows[] = {
    { "acos", "np.arccos", "u" },
    { "asin", "np.arcsin", "u" },
    { "atan", "np.arctan", "s" },
    { "cos", "np.cos", "s" },
    { "sin", "np.sin", "s" },
    { "tan", "np.tan", "u" },
    { "cosh", "np.cosh", "h" },
    { "sinh", "np.sinh", "h" },
    { "tanh", "np.tanh", "h" },
    { "exp", "np.exp", "h" },
    { "log", "np.log", "p" },
    { "log10", "np.log10", "p" },
    { "log2", "np.log2", "p" },
    { "sqrt", "np.sqrt", "p" },
    { "fabs", "np.abs", "s" },
};

TEST(BuiltinValues, MathRowsOnR4AreWithinTwoUlpOfFloat32NumPy)
{
    std::vector<ProbeCase> cases;
    for (const MathRow& m : kMathRows) {
        const std::string in = m.input;
        // The row for acos becomes the expression acos(u) with the check ulp(r,
        // np.arccos(load('u'))). NumPy returns float32 for float32 input, so both sides have the
        // same precision.
        cases.push_back({ "", std::string(m.name) + "(" + in + ")",
            std::string("ulp(r, ") + m.numpy + "(load('" + in + "')))" });
    }
    RunProbeBatch(kMathInputs, cases);
}

// r8 data are narrowed to single precision, the function taken there and widened back.
TEST(BuiltinValues, MathRowsOnR8CarrySinglePrecision)
{
    std::vector<ProbeCase> cases;
    for (const MathRow& m : kMathRows) {
        // The r8 arrays are the r4 ones plus 1e-9, which near 1 is far below the float32 spacing
        // of about 1e-7. Their extra digits therefore show whether a built-in narrowed its
        // argument.
        const std::string in = std::string(m.input) + "r";
        // Wrapping the name in std::string compares the text; == on two const char pointers would
        // compare addresses.
        if (std::string(m.name) == "fabs") {
            // The absolute value keeps the data's own precision.
            cases.push_back({ "", "fabs(" + in + ")", "same(r, np.abs(load('" + in + "')))" });
            continue;
        }
        // The round trip through float32 must come before the ulp check: it proves that r holds no
        // digits beyond single precision, which the narrowing in the ulp check would otherwise
        // hide. The reference narrows the input first, because the built-in does so too.
        cases.push_back({ "", std::string(m.name) + "(" + in + ")",
            "assert r.dtype == np.float64; same(r, r.astype(np.float32).astype(np.float64)); "
            "ulp(r.astype(np.float32), "
                + std::string(m.numpy) + "(load('" + in + "').astype(np.float32)))" });
    }
    // A fixed number that does not depend on NumPy's float32 sqrt: the single-precision root of 2
    // widened to double is 1.4142135381698608, whereas a double-precision root would be
    // 1.4142135623730951.
    cases.push_back({ "save('two', np.float64([2]))", "sqrt(two)",
        "same(r, np.float64([1.4142135381698608]))" });
    RunProbeBatch(kMathInputs, cases);
}

// Integer results are the single-precision value cut toward zero.
TEST(BuiltinValues, MathRowsOnIntegersCutTowardZero)
{
    // The values tell truncation from other roundings: sqrt(3) = 1.73 gives 1 and sqrt(255) =
    // 15.97 gives 15, where rounding to nearest would give 2 and 16, and sinh(-7) = -548.3 gives
    // -548, where a floor would give -549. The result keeps the input's integer type, so fabs of
    // the int8 value -128 stays -128, as +128 does not fit, and the uint16 value 65535 is not
    // taken for a negative number.
    RunProbeBatch(kMathInputs,
        {
            { "save('k', np.int16([3, 0, 1, 5, 9]))", "exp(k)",
                "same(r, np.trunc(np.exp(load('k').astype(np.float32))).astype(np.int16))" },
            { "save('k', np.uint8([200, 3, 255, 0]))", "sqrt(k)",
                "same(r, np.uint8([14, 1, 15, 0]))" },
            { "save('k', np.int32([1000, 50000, 7, 1]))", "log(k)",
                "same(r, np.trunc(np.log(load('k').astype(np.float32))).astype(np.int32))" },
            { "save('k', np.int8([-128, -5, 7]))", "fabs(k)", "same(r, np.int8([-128, 5, 7]))" },
            { "save('k', np.uint16([65535, 2]))", "fabs(k)", "same(r, np.uint16([65535, 2]))" },
            { "save('k', np.int16([-7, 7, 3]))", "sinh(k)",
                "same(r, np.trunc(np.sinh(load('k').astype(np.float32))).astype(np.int16))" },
        });
}

// The last three values of b are the hard ones: y0 and y1 are singular at 0 and undefined for real
// negative arguments, and 2.4048 is the first zero of j0, where a small absolute error is a large
// relative one.
TEST(BuiltinValues, BesselRowsAgainstScipy)
{
    std::vector<ProbeCase> cases;
    for (const char* f : { "j0", "j1", "y0", "y1" }) {
        const std::string sp = std::string("import scipy.special as sp; ");
        // The reference is evaluated in double and only then rounded to float32, so its own error
        // takes up almost none of the tolerance.
        cases.push_back({ "", std::string(f) + "(b)",
            sp + "ulp(r, sp." + f + "(load('b').astype(np.float64)).astype(np.float32), 2)" });
        // Unlike the math rows, only the argument is narrowed here; the function itself is taken
        // in double. A result computed in single precision would typically be off by some 1e-8
        // relative and miss the 1e-9 tolerance.
        cases.push_back({ "", std::string(f) + "(br)",
            sp + "close(r, sp." + f
                + "(load('br').astype(np.float32).astype(np.float64)), 1e-9, 1e-12)" });
    }
    RunProbeBatch(kMathInputs, cases);
}

TEST(BuiltinValues, TwoArgumentRowsAndComplexData)
{
    // The first argument of atan2 is the q part: q = 1, i = -1 gives 3π/4 = 2.3561945, while
    // swapped arguments would give -π/4. With int16 q data, i = -0.5 is first cut to 0, so q = -1
    // gives -π/2, cut to -1; an uncut i would give -2.03 and so -2. cos and sqrt treat the two
    // parts of complex data as separate real numbers, so sqrt(4 + 9j) is 2 + 3j, but pow is the
    // true complex power. finite is 0 as soon as either part is NaN or infinite.
    RunProbeBatch(kMathInputs,
        {
            { "", "atan2(s, h)", "ulp(r, np.arctan2(load('s'), load('h')))" },
            { "", "atan2(sr, hr)",
                "close(r, np.arctan2(load('sr').astype(np.float32), "
                "load('hr').astype(np.float32)).astype(np.float64), 1e-6)" },
            { "save('qa', np.float32([1])); save('ia', np.float32([-1]))", "atan2(qa, ia)",
                "same(r, np.float32([2.3561945]))" },
            // Integer q data: both in q's type, the angle cut toward zero.
            { "save('qk', np.int16([1, -1, 5, 0])); save('ik', np.float32([-1, -0.5, 2.5, -3]))",
                "atan2(qk, ik)",
                "same(r, np.trunc(np.arctan2(np.float32([1, -1, 5, 0]), "
                "np.float32([-1, 0, 2, -3]))).astype(np.int16))" },
            { "save('t', np.zeros((2, 5), np.float32))", "atan2(s, t)", "",
                "atan2() returned 'incompatible y res'" },
            { "save('e', np.float32([2]))", "pow(s, e)", "ulp(r, load('s') ** 2)" },
            { "save('e', np.float32([0.5, 2, 3, 1.5, -1]))", "pow(p, e)",
                "ulp(r, np.power(load('p'), load('e')))" },
            { "save('k', np.int16([2, 3, 4])); save('e', np.int16([3]))", "pow(k, e)",
                "same(r, np.float32([8, 27, 64]))" },
            // The larger operand sets the shape: a one-element base, an r8 column of exponents
            // tiled along x; an r8 result is the double-precision power.
            { "save('g', np.float32([2])); save('e', np.float64([[1], [3], [0.5]]))", "pow(g, e)",
                "same(r, np.float64([[2], [8], [np.sqrt(2.0)]]))" },
            { "save('e', np.float64([[1], [2], [-1]]))", "pow(u, e)",
                "assert r.shape == (3, 5); close(r, np.power(load('u').astype(np.float64), "
                "load('e')), 1e-15, 0)" },
            { "save('z', np.complex64([2j, 1 + 1j, -3])); save('e', np.float32([2]))", "pow(z, e)",
                "close(r, np.power(load('z').astype(np.complex128), 2).astype(np.complex64), 1e-5, "
                "1e-5)" },
            { "save('z', np.complex64([np.pi * 1j, 0.5 - 2j]))", "cos(z)",
                "z = load('z'); ulp(r, (np.cos(z.real) + 1j * "
                "np.cos(z.imag)).astype(np.complex64))" },
            { "save('z', np.complex64([4 + 9j, 0.25 + 2j]))", "sqrt(z)",
                "z = load('z'); ulp(r, (np.sqrt(z.real) + 1j * "
                "np.sqrt(z.imag)).astype(np.complex64))" },
            { "save('z', np.complex64([complex(np.nan, 0), complex(1, np.inf), 1 + 2j]))",
                "finite(z)", "same(r, np.uint8([0, 0, 1]))" },
            { "save('m', np.float32([-1, 4, np.inf]))", "finite(sqrt(m))",
                "same(r, np.uint8([0, 1, 0]))" },
        });
}

// The complex-part, builder, product, clamp and conversion rows.
TEST(BuiltinValues, ComplexPartsConversionsAndClamps)
{
    // These inputs replace the shared math inputs. z is 2 x 3 and w has two elements, so iq(z, w)
    // has to tile w along x as elements 0, 1, 0 and repeat that on both rows; w being complex r8
    // also makes the result r8.
    const char* inputs = R"(
z = np.complex64([3 + 4j, -1 + 0.5j, 0 + 1j, -2 - 7j, 0.25 - 0.125j, 5 + 0j]).reshape(2, 3)
save('z', z)
save('w', np.complex128([1 - 2j, -3 + 0.5j]))
save('f', np.float32([2, -2, 0.5, -0.25]))
save('k', np.int16([3, -4, 12]))
)";
    // iqmul, iqdiv, clip and thresh work on each part by itself: clip takes 5 + 50j with bounds 10
    // + 11j and 100 + 200j to 10 + 50j. Real bounds count as having a zero imaginary part, which
    // forces that part to 0. thresh puts the fill value's matching part where a part is out of
    // bounds but lets NaN through, whereas fillinf replaces the whole element if either part is
    // NaN or infinite. conj of unsigned byte pairs gives signed ones, so 200 wraps to -56. iqdiv
    // follows IEEE division: -2 / 0 is -inf and 0 / 0 is NaN.
    RunProbeBatch(inputs,
        {
            { "", "i(z)", "same(r, np.real(load('z')))" },
            { "", "q(z)", "same(r, np.imag(load('z')))" },
            { "", "mag(z)", "ulp(r, np.abs(load('z')))" },
            { "", "mag2(z)",
                "ulp(r, (np.abs(load('z').astype(np.complex128)) ** 2).astype(np.float32))" },
            { "", "phase(z)", "ulp(r, np.angle(load('z')))" },
            { "", "phase(w)", "close(r, np.angle(load('w')), 1e-15)" },
            { "", "conj(z)", "same(r, np.conj(load('z')))" },
            { "", "i(f)", "same(r, load('f'))" },
            { "", "q(f)", "same(r, np.zeros(4, np.float32))" },
            { "", "phase(f)", "same(r, np.float32([0, np.pi, 0, np.pi]))" },
            { "", "mag(k)", "same(r, np.float32([3, 4, 12]))" },
            { "", "conj(f)", "same(r, load('f'))" },
            { "save('c', np.array([(200, 100)], dtype=[('re', 'u1'), ('im', 'u1')]))", "conj(c)",
                "same(r, np.array([(-56, -100)], dtype=[('re', 'i1'), ('im', 'i1')]))" },
            { "save('a', np.float32([1, 2, 3, 4]).reshape(4, 1)); save('s', np.float32([7]))",
                "iq(a, s)", "same(r, (load('a') + 7j).astype(np.complex64))" },
            { "", "iq(z, w)",
                "same(r, (np.real(load('z')) + 1j * np.tile(np.real(load('w'))[[0, 1, 0]],"
                " (2, 1))).astype(np.complex128))" },
            { "save('m', np.float32([2, 3])); save('ph', np.float32([0, 0.5]))", "mp(m, ph)",
                "close(r, (load('m') * np.exp(1j * load('ph'))).astype(np.complex64), 1e-6)" },
            { "save('ph', np.float64([0, 1.25]))", "cexp(ph)",
                "close(r, np.exp(1j * load('ph')), 1e-15)" },
            { "", "iqmul(f, f)", "same(r, load('f') * load('f'))" },
            { "", "iqmul(z, z)",
                "z = load('z'); same(r, (z.real * z.real + 1j * z.imag * z.imag)"
                ".astype(np.complex64))" },
            { "save('d', np.float32([2, 0, 0, -4]))", "iqdiv(f, d)",
                "same(r, np.float32([1, -np.inf, np.inf, 0.0625]))" },
            { "save('d', np.float32([0]))", "iqdiv(f - f, d)",
                "same(r, np.full(4, np.nan, np.float32))" },
            { "save('c', np.complex64([5 + 50j])); save('lo', np.complex64([10 + 11j]));"
              " save('hi', np.complex64([100 + 200j]))",
                "clip(c, lo, hi)", "same(r, np.complex64([10 + 50j]))" },
            { "save('c', np.complex64([5 + 50j])); save('lo', np.float32([10]));"
              " save('hi', np.float32([100]))",
                "clip(c, lo, hi)", "same(r, np.complex64([10 + 0j]))" },
            { "save('lo', np.float32([-1])); save('hi', np.float32([1]))", "clip(f, lo, hi)",
                "same(r, np.clip(load('f'), -1, 1))" },
            { "save('v', np.float32([1, 50, 500, np.nan])); save('lo', np.float32([10]));"
              " save('hi', np.float32([100])); save('fl', np.float32([0]))",
                "thresh(v, lo, hi, fl)", "same(r, np.float32([0, 50, 0, np.nan]))" },
            { "save('c', np.complex64([1 - 20j, 50 + 5j])); save('lo', np.complex64([0 + 0j]));"
              " save('hi', np.complex64([10 + 10j])); save('fl', np.complex64([-1 - 2j]))",
                "thresh(c, lo, hi, fl)", "same(r, np.complex64([1 - 2j, -1 + 5j]))" },
            { "save('c', np.complex64([complex(1, np.nan), 1 + 2j, complex(np.inf, 0)]));"
              " save('fl', np.complex64([0j]))",
                "fillinf(c, fl)", "same(r, np.complex64([0, 1 + 2j, 0]))" },
            { "save('v', np.float32([1, np.inf, -np.inf, np.nan])); save('fl', np.int16([9]))",
                "fillinf(v, fl)", "same(r, np.float32([1, 9, 9, 9]))" },
            { "save('v', np.int16([1, 258, -2]))", "swapb(v)", "same(r, load('v').byteswap())" },
            { "save('v', np.uint8([1, 2, 250]))", "swapb(v)", "same(r, load('v'))" },
            { "", "swapb(z)", "same(r, load('z').byteswap())" },
            { "", "swapb(w)", "same(r, load('w').byteswap())" },
            { "", "cast(\"cr4\", f)", "same(r, load('f').astype(np.complex64))" },
            { "", "cast(\"double\", k)", "same(r, load('k').astype(np.float64))" },
            { "", "cast(\"i2\", f)", "same(r, np.int16([2, -2, 0, 0]))" },
            { "", "cast(\"i8\", f)", "", "cast() returned 'invalid data type'" },
        });
}

} // namespace
} // namespace qv::test
