// Element operators, "?:", casts and dimension casts, checked against NumPy through
// lang_probe on mixed element types.

#include "tests/lang/probe_util.h"

namespace qv::test {
namespace {

// The inputs every case sees (x is NumPy's last axis).
const char* const kOperatorInputs = R"(
save('i', np.int16([2, -3, 7, 100]))
save('j', np.int32([3, 5, -2, 6]))
save('n', np.uint8([100, 200, 0, 255]))
save('r', np.float32([1.5, -2.25, 0, 4]))
save('c', np.complex64([1+2j, -3j, 4, 0.5-1j]))
save('p', np.float32([1, 2, 3, 4]))
save('q', np.float32([[10], [20], [30]]))
save('z', np.float32([np.nan, 0, 2, np.nan]))
save('e', np.float32([[1, 2, 3], [4, 5, 6]]))
save('g', (np.arange(1500) % 97 - 40).astype(np.float32))
save('k', (np.arange(1500) % 13 - 6).astype(np.int16))
save('vol', ((np.arange(600 * 512) % 1013) * 0.25 - 100).astype(np.float32).reshape(600, 512))
save('row', (np.arange(512) % 7 - 3).astype(np.float32))
)";

class Operators : public ::testing::Test {
protected:
    // Expected values spelled in NumPy: f = float32, the operand arrays by load.
    const std::string L = "i = load('i'); j = load('j'); n = load('n'); rr = load('r'); "
                          "c = load('c'); p = load('p'); q = load('q'); z = load('z'); "
                          "e = load('e'); g = load('g'); k = load('k'); vol = load('vol'); row = load('row'); "
                          "f = np.float32\n        ";
    std::string check(const std::string& expected) const { return L + "same(r, " + expected + ")"; }
    // Builds the expected result of a comparison or "!" on complex operands, where the real and
    // imaginary parts are tested apart and each gives a byte. The 4 is the length of the array c,
    // so this fits operands of that length only.
    std::string pair(const std::string& re, const std::string& im) const
    {
        return L + "x = np.zeros(4, dtype=[('re', 'u1'), ('im', 'u1')]); x['re'] = " + re
            + "; x['im'] = " + im + "; same(r, x)";
    }
};

TEST_F(Operators, ArithmeticBitsAndShifts)
{
    // Arithmetic on integers is done in r4, while bit operations stay integer and shifts keep the
    // type of the left operand. % takes the sign of the dividend, as np.fmod does: -7 % 2 is -1,
    // where NumPy's own % gives 1. A cast binds tighter than &, so in (n1) i & j the -3 is 253
    // before it meets 5, and the result is 5. p + q repeats four x values over three y rows.
    RunProbeBatch(kOperatorInputs, {
        {"", "i + i", check("f(i) + f(i)")},
        {"", "i - j", check("f(i) - f(j)")},
        {"", "i * r", check("f(i) * rr")},
        {"", "r / i", check("rr / f(i)")},
        {"", "p + q", check("q + p")},
        {"", "q * p - 1", check("q * p - f(1)")},
        {"", "c * r + i", check("c * rr + f(i)")},
        {"", "10 - r / 4", check("f(10) - rr / f(4)")},
        {"", "1 / c", L + "assert r.dtype == np.complex64; assert np.allclose(r, 1 / c, rtol=1e-6)"},
        {"", "7 % 2", check("f([1])")},
        {"", "-7 % 2", check("f([-1])")},
        {"", "r % i", check("np.fmod(rr, f(i))")},
        {"", "r % 0", check("np.fmod(rr, f(0))")},
        {"", "i & i", check("i & i")},
        {"", "i ^ j", check("np.int32(i) ^ j")},
        {"", "j | n", check("j | np.int32(n)")},
        {"", "(n1) i & j", check("np.uint32(i.astype(np.uint8)) & j.astype(np.uint32)")},
        {"", "i << 2", check("i << np.int16(2)")},
        {"", "i >> 1", check("i >> np.int16(1)")},
        {"", "n >> 1", check("n >> np.uint8(1)")},
    });
}

TEST_F(Operators, ComparisonsLogicAndUnary)
{
    // The right operand is converted to the type of the left one before the comparison. In i < 2.5
    // the 2.5 becomes 2, so 2 < 2 is false, while 2.5 > i compares in r4 and is true for the same
    // element. && converts in the same way. NaN counts as true in && and "?:". The minus of an n1
    // array works on its bytes as signed ones: 200 is read as -56 and gives 56.
    RunProbeBatch(kOperatorInputs, {
        {"", "r < i", check("(rr < f(i)).astype(np.uint8)")},
        {"", "i < 2.5", check("(i < np.int16(2)).astype(np.uint8)")},
        {"", "2.5 > i", check("(f(2.5) > f(i)).astype(np.uint8)")},
        {"", "z == z", check("(z == z).astype(np.uint8)")},
        {"", "z != z", check("(z != z).astype(np.uint8)")},
        {"", "z >= 0", check("(z >= 0).astype(np.uint8)")},
        {"", "c <= r", pair("c.real <= rr", "c.imag <= 0")},
        {"", "i && r", check("((i != 0) & (rr.astype(np.int16) != 0)).astype(np.uint8)")},
        {"", "n || 0", check("(n != 0).astype(np.uint8)")},
        {"", "z && 1", check("np.uint8([1, 0, 1, 1])")},
        {"", "!n", check("(n == 0).astype(np.uint8)")},
        {"", "!c", pair("c.real == 0", "c.imag == 0")},
        {"", "~i", check("~i")},
        {"", "-i", check("-i")},
        {"", "-n", check("-(n.view(np.int8))")},
        {"", "-r", check("-rr")},
        {"", "+ - c", check("-c")},
        {"", "r ? i : j", check("f(np.where(rr != 0, i, j))")},
        {"", "z ? 1 : 2", check("f([1, 2, 1, 1])")},
        {"", "{1} ? r : i", check("rr")},
        {"", "q > 15 ? p : 0", check("np.where(q > 15, p, f(0))")},
    });
}

// Operands of many elements with a one-element operand on either side (repeated, not
// copied), in the operators and in «?:».
TEST_F(Operators, LongOperandsWithOneElementOperands)
{
    // The literal in k & 5 is a 32-bit one, so the result is i4, while k << 2 stays i2. The row
    // with sin allows a tolerance, since two implementations of sin may differ in the last bits.
    RunProbeBatch(kOperatorInputs, {
        {"", "g * 2", check("g * f(2)")},
        {"", "3 * k", check("f(3) * f(k)")},
        {"", "1 - g / 4", check("f(1) - g / f(4)")},
        {"", "k % 4", check("np.fmod(f(k), f(4))")},
        {"", "k & 5", check("np.int32(k) & 5")},
        {"", "k << 2", check("k << np.int16(2)")},
        {"", "g >= 3 && 1", check("(g >= 3).astype(np.uint8)")},
        {"", "g > 0 ? g : k", check("np.where(g > 0, g, f(k))")},
        {"", "k > 0 ? 7 : g", check("np.where(k > 0, f(7), g)")},
        {"", "sin(g) * 2",
            L + "assert r.dtype == np.float32; "
                "assert np.allclose(r, np.sin(g) * f(2), rtol=1e-6, atol=1e-6)"},
    });
}

// Steps whose result (over a megabyte) is written over a temporary operand of the same type
// and sizes, left or right, with the other operand tiled or of another type; the named
// operands keep their values.
TEST_F(Operators, LargeResultsOverTemporaryOperands)
{
    // Spelled out again instead of loaded, because the check has to notice if the evaluation
    // changed vol. The array takes 600 x 512 x 4 = 1,228,800 bytes, just over a megabyte.
    const std::string vol
        = "((np.arange(600 * 512) % 1013) * 0.25 - 100).astype(f).reshape(600, 512)";
    // Appended to each check to compare the files of vol and row after the run with their first
    // values, which would show a result written over a named operand.
    const std::string kept
        = "; same(load('vol'), " + vol + "); same(load('row'), f(np.arange(512) % 7 - 3))";
    // With (r8) 3 the result needs 8 bytes an element and the temporary vol + 1 has only 4, so it
    // cannot take the result. vol contains -1, so vol + 1 has zeros, and the expected value of the
    // third row is -inf there.
    RunProbeBatch(kOperatorInputs, {
        {"", "(vol + 1) * (vol - 1)", check("(vol + f(1)) * (vol - f(1))") + kept},
        {"", "2 * (vol / 3) - vol", check("f(2) * (vol / f(3)) - vol") + kept},
        {"", "row - (vol * vol) / (vol + 1)", check("row - (vol * vol) / (vol + f(1))") + kept},
        {"", "(vol + 1) * row", check("(vol + f(1)) * row") + kept},
        {"", "(vol + 1) / (r8) 3", check("np.float64(vol + f(1)) / np.float64(3)") + kept},
        {"", "sin(vol) * vol + 2",
            L + "assert r.dtype == np.float32; "
                "assert np.allclose(r, np.sin(vol) * vol + f(2), rtol=1e-5, atol=1e-3)" + kept},
    });
}

TEST_F(Operators, CastsTilesAndInPlace)
{
    // Casts to integers cut towards zero, and 300 in n1 keeps 300 - 256 = 44. Sizes in a dimension
    // cast start with x, and an empty one keeps the size of the operand; ([2][3]) e cuts x from 3
    // to 2 and repeats y from 2 to 3. For ++ and -- the expected numbers are written out, since
    // the arrays loaded by the check already hold the changed values: 255 wraps to 0, and c++ adds
    // to the real part only.
    RunProbeBatch(kOperatorInputs, {
        {"", "(r4) i", check("f(i)")},
        {"", "(n1) 300.0", check("np.uint8([44])")},
        {"", "(i2) -2.7", check("np.int16([-2])")},
        {"", "(complex r8) r", check("rr.astype(np.complex128)")},
        {"", "(cr4) i", check("i.astype(np.complex64)")},
        {"", "(r4) c", check("c.real")},
        {"", "([4][4]) 0", check("np.zeros((4, 4), dtype=np.uint32)")},
        {"", "([4][][2]) r", check("np.tile(rr, (2, 1, 1))")},
        {"", "([8][3]) r", check("np.tile(rr, (3, 2))")},
        {"", "([2][3]) e", check("np.tile(e, (2, 1))[:3, :2]")},
        // In place: the named array changes too (its saved file is the result).
        {"", "n++", check("np.uint8([101, 201, 1, 0])") + "; same(load('n'), r)"},
        {"", "++ ++ i", check("np.int16([4, -1, 9, 102])") + "; same(load('i'), r)"},
        {"", "i--", check("np.int16([1, -4, 6, 99])")},
        {"", "c++", check("np.complex64([2+2j, 1-3j, 5, 1.5-1j])")},
    });
}

TEST_F(Operators, Failures)
{
    // No input is called w, so it is a new name without a type, and each operator that meets it
    // reports the error under its own name. The three sizes of 2000000000 are valid one by one,
    // but their product, 8e27, exceeds 64 bits. 3000000000 does not even reach Tile, as the lexer
    // refuses the literal first.
    RunProbeBatch(kOperatorInputs, {
        {"", "r & 1", "", "& returned 'invalid data type'"},
        {"", "~r", "", "~ returned 'invalid data type'"},
        {"", "r << 1", "", "<< returned 'invalid data type'"},
        {"", "w + 1", "", "+ returned 'invalid data type'"},
        {"", "w ? 1 : 2", "", "()?():() returned 'invalid data type'"},
        {"", "-w", "", "unary (-) returned 'invalid data type'"},
        {"", "r + 1 + (r4) w", "", "Cast() returned 'invalid data type'"},
        {"", "([0]) r", "", "Tile() returned 'x res <1'"},
        {"", "([2][3][0]) r", "", "Tile() returned 'z res <1'"},
        {"", "([1:2]) r", "", "Tile() returned 'invalid data type'"},
        {"", "([2000000000][2000000000][2000000000]) r", "", "Tile() returned 'out of memory'"},
        {"", "([3000000000]) r", "", "Lex() returned 'integer too large' at: '3000000000]) r'"},
    });
}

} // namespace
} // namespace qv::test
