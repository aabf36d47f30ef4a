// The single-precision functions over long runs (the vector path): values against NumPy's
// double-precision results rounded to float (NumPy's own float32 tan and arcsin are off by up
// to 3 ulp near poles) over wide argument ranges and special values, and exception counts that
// come only from the arguments, never from the vector code; the lane-wise running extremes of
// float and double runs against the ordered fold, bit for bit.

#include "core/elementwise.h"
#include "core/ost_data.h"
#include "tests/core/engine_test_util.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <sstream>
#include <string>
#include <vector>

using namespace qv;
using namespace qv::test;

namespace {

using UnarySetup = UnaryLoop (*)(const COstData&, const COstData&, std::int64_t, std::int64_t);

// The names are also the keys the NumPy script prints, so a function added here needs a case there
// and a higher expected count in the first test.
const std::pair<const char*, UnarySetup> kSetups[] = { { "sin", SetupSin }, { "cos", SetupCos },
    { "tan", SetupTan }, { "asin", SetupAsin }, { "acos", SetupAcos }, { "atan", SetupAtan },
    { "exp", SetupExp }, { "log", SetupLog }, { "log10", SetupLog10 }, { "sinh", SetupSinh },
    { "cosh", SetupCosh }, { "tanh", SetupTanh } };

// Searches the table in order; a name it lacks gives nullptr, which the NumPy comparison asserts
// against before it calls apply.
UnarySetup setupFor(const std::string& name)
{
    for (const auto& s : kSetups)
        if (name == s.first)
            return s.second;
    return nullptr;
}

// Runs one function over the whole of x as a single contiguous run. x is taken by value, so the
// loop gets writable pointers into a copy and the caller can change one element and call again.
std::vector<float> apply(UnarySetup setup, std::vector<float> x)
{
    const std::uint64_t n = x.size();
    std::vector<float> out(n, 12345.0f);
    COstData a, d;
    a.SetTypeResBuffer(kTypeR4, n, 1, 1, 1, 1, 1, x.data());
    d.SetTypeResBuffer(kTypeR4, n, 1, 1, 1, 1, 1, out.data());
    UnaryLoop loop = setup(d, a, 4, 4);
    char* pd = reinterpret_cast<char*>(out.data());
    char* ps = reinterpret_cast<char*>(x.data());
    loop(&pd, &ps, n);
    return out;
}

// NumPy's side arrives as one line per function: name, arguments and expected results, both as hex
// of the raw float bytes, so NaN, -0.0 and subnormals survive exactly. The arguments are rounded
// to float before the double-precision call, so both sides evaluate the same number.
TEST(VectorMath, LongRunsAreWithinTwoUlpOfTheRoundedDoubleResult)
{
    // Runs longer than one vector block, over each function's whole useful range, then the
    // special values (zeros, infinities, NaN, subnormals, the domain edges) in one block.
    const char* script = R"(
import numpy as np
rng = np.random.default_rng(11)
n = 5000
def mixed(lo, hi): return rng.uniform(lo, hi, n)
logs = 10.0 ** rng.uniform(-37, 38, n)
special = np.array([0.0, -0.0, np.inf, -np.inf, np.nan, 1e-40, -1e-40, 1e-30, 3e38, -3e38,
  1.0, -1.0, 88.5, -88.5, 89.0, -104.0, 1e-45, 0.5], dtype=np.float32)
cases = [('sin', np.sin, np.concatenate([mixed(-10, 10), mixed(-1e5, 1e5)])),
  ('cos', np.cos, np.concatenate([mixed(-10, 10), mixed(-1e5, 1e5)])),
  ('tan', np.tan, np.concatenate([mixed(-1.5, 1.5), mixed(-1e4, 1e4)])),
  ('asin', np.arcsin, mixed(-1, 1)), ('acos', np.arccos, mixed(-1, 1)),
  ('atan', np.arctan, np.concatenate([mixed(-5, 5), mixed(-1e6, 1e6)])),
  ('exp', np.exp, mixed(-87, 88)), ('log', np.log, logs), ('log10', np.log10, logs),
  ('sinh', np.sinh, mixed(-88, 88)), ('cosh', np.cosh, mixed(-88, 88)),
  ('tanh', np.tanh, mixed(-12, 12))]
with np.errstate(all='ignore'):
  for name, f, x in cases:
    x = np.concatenate([x.astype(np.float32), special])
    print(name, x.tobytes().hex(), f(x.astype(np.float64)).astype(np.float32).tobytes().hex())
)";
    auto r = runPython(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::string name, arg, want;
    int functions = 0;
    while (in >> name >> arg >> want) {
        const UnarySetup setup = setupFor(name);
        ASSERT_NE(setup, nullptr) << name;
        ++functions;
        // Two hex digits make a byte and four bytes a float: asin's 5000 random and 18 special
        // arguments come as 40144 digits, 20072 bytes, 5018 floats.
        const auto ab = FromHex(arg), wb = FromHex(want);
        std::vector<float> x(ab.size() / 4), w(wb.size() / 4);
        std::memcpy(x.data(), ab.data(), ab.size());
        std::memcpy(w.data(), wb.data(), wb.size());
        const std::vector<float> got = apply(setup, x);
        // The EXPECT macros yield no result to test, so each check is repeated to count failures;
        // five end the loop and keep the log short.
        int bad = 0;
        for (std::size_t i = 0; i < x.size() && bad < 5; ++i) {
            if (std::isnan(w[i])) {
                if (!std::isnan(got[i]))
                    ++bad;
                EXPECT_TRUE(std::isnan(got[i])) << name << "(" << x[i] << ")";
                continue;
            }
            // Infinities need an exact match: the difference of two equal ones is NaN, which no
            // tolerance accepts.
            if (std::isinf(w[i])) {
                if (got[i] != w[i])
                    ++bad;
                EXPECT_EQ(got[i], w[i]) << name << "(" << x[i] << ")";
                continue;
            }
            // The gap to the next float above |w|: 2^-23 for an expected 1.0, and the smallest
            // subnormal for an expected zero, so the bound never shrinks to nothing.
            const float ulp
                = std::nextafter(std::fabs(w[i]), std::numeric_limits<float>::infinity())
                - std::fabs(w[i]);
            // Negated so that a NaN result, for which the comparison is false, counts as bad.
            if (!(std::fabs(got[i] - w[i]) <= 2 * ulp))
                ++bad;
            EXPECT_LE(std::fabs(got[i] - w[i]), 2 * ulp)
                << name << "(" << x[i] << ") = " << got[i] << ", NumPy " << w[i];
        }
    }
    // Without this, output cut short would pass with the functions it did contain.
    EXPECT_EQ(functions, 12);
}

// A run of arguments inside the range raises nothing; one argument outside it among
// thousands counts its kind once.
TEST(VectorMath, ExceptionsComeFromTheArgumentsOnly)
{
    struct Case {
        const char* name;
        float lo, hi, bad;
        int MathErrorCounts::*kind;
    };
    const Case cases[] = { { "log", 1e-3f, 1e3f, -1.0f, &MathErrorCounts::domain },
        { "log", 1e-3f, 1e3f, 0.0f, &MathErrorCounts::singularity },
        { "log10", 0.5f, 2.0f, -0.0f, &MathErrorCounts::singularity },
        { "exp", -80.0f, 80.0f, 100.0f, &MathErrorCounts::overflow },
        { "exp", -80.0f, 80.0f, -100.0f, &MathErrorCounts::underflow },
        { "sin", -100.0f, 100.0f, std::numeric_limits<float>::infinity(),
            &MathErrorCounts::domain },
        { "cos", -1e4f, 1e4f, -std::numeric_limits<float>::infinity(), &MathErrorCounts::domain },
        { "asin", -1.0f, 1.0f, 1.5f, &MathErrorCounts::domain },
        { "acos", -1.0f, 1.0f, -2.0f, &MathErrorCounts::domain },
        { "cosh", -80.0f, 80.0f, 95.0f, &MathErrorCounts::overflow },
        { "sinh", -80.0f, 80.0f, -95.0f, &MathErrorCounts::overflow },
        { "tan", -1e3f, 1e3f, std::numeric_limits<float>::infinity(), &MathErrorCounts::domain } };
    const std::size_t n = 6000;
    for (const Case& c : cases) {
        std::vector<float> x(n);
        // 7919 and 6000 share no factor, so the index visits each of 0 to 5999 once in scattered
        // order: i = 1 gives 1919. Dividing by n - 1 makes the ends lo and hi part of the run.
        for (std::size_t i = 0; i < n; ++i)
            x[i] = c.lo + (c.hi - c.lo) * float((i * 7919) % n) / float(n - 1);
        ResetMathErrors();
        apply(setupFor(c.name), x);
        MathErrorCounts e = GetMathErrors();
        EXPECT_EQ(e.domain + e.singularity + e.overflow + e.underflow, 0)
            << c.name << " in range";
        x[4321] = c.bad;
        ResetMathErrors();
        apply(setupFor(c.name), x);
        e = GetMathErrors();
        EXPECT_EQ(e.*c.kind, 1) << c.name << "(" << c.bad << ")";
        EXPECT_EQ(e.domain + e.singularity + e.overflow + e.underflow, 1)
            << c.name << "(" << c.bad << ")";
    }
    ResetMathErrors();
}

template <class K> void checkFolds(ElementType t)
{
    const K nan = std::numeric_limits<K>::quiet_NaN(), inf = std::numeric_limits<K>::infinity();
    struct Special {
        std::size_t at;
        K value;
    };
    // Values -50..50, or all negative so that a zero decides the maximum; extremes that only
    // the first elements (before the vectors' first cache line) or the last one hold.
    const std::vector<std::vector<Special>> specials = { {}, { { 3, nan } }, { { 500, nan } },
        { { 700, inf } }, { { 20, -inf }, { 900, inf } }, { { 1002, nan } },
        { { 10, K(-0.0) }, { 600, K(0) } }, { { 10, K(0) }, { 600, K(-0.0) } },
        { { 2, K(1000) }, { 5, K(-1000) } }, { { 63, K(1000) }, { 999, K(-1000) } } };
    // The runs start at every kind of place relative to a cache line: on it, one element
    // past it, and in its middle.
    const std::size_t lineElements = 64 / sizeof(K);
    for (std::size_t start : { std::size_t(0), std::size_t(1), lineElements / 2 + 1 })
        for (std::size_t n : { std::size_t(64), std::size_t(1000), std::size_t(1003) })
            for (std::size_t s = 0; s < specials.size(); ++s)
                for (bool max : { true, false }) {
                    std::vector<K> storage(n + 2 * lineElements);
                    // Elements up to the next 64-byte boundary: an address 16 past one gives 48
                    // bytes, 12 floats; the outer remainder makes it 0 when already aligned. lead
                    // and start together stay under the two spare lines in storage.
                    const std::size_t lead
                        = (64 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64) % 64
                        / sizeof(K);
                    K* v = storage.data() + lead + start;
                    // Cycles through 0..100, shifted to -50..50; for cases 6 and 7 to -150..-50,
                    // below the zeros. These numbers are positions in specials, so reordering that
                    // list breaks them.
                    for (std::size_t i = 0; i < n; ++i)
                        v[i] = K((i * 37) % 101) - K(s == 6 || s == 7 ? 150 : 50);
                    // Positions past a short run are dropped: the NaN at 1002 takes effect only
                    // with n = 1003.
                    for (const Special& sp : specials[s])
                        if (sp.at < n)
                            v[sp.at] = sp.value;
                    K ref = K(-7.5), acc = K(-7.5);
                    // A tie takes the later element, so case 6 with n = 1000 has the maximum +0.0
                    // and case 7 -0.0. A NaN makes either comparison false: it replaces the result
                    // and is then replaced by the next element, so only what follows a NaN counts.
                    for (std::size_t i = 0; i < n; ++i)
                        ref = max ? (ref > v[i] ? ref : v[i]) : (v[i] > ref ? ref : v[i]);
                    COstData a;
                    a.SetTypeRes(t, n, 1, 1, 1, 1, 1);
                    // A destination step of 0 keeps every result in acc, which also supplies the
                    // starting value.
                    UnaryLoop loop = max ? SetupMax(a, 0, sizeof(K)) : SetupMin(a, 0, sizeof(K));
                    char* pd = reinterpret_cast<char*>(&acc);
                    char* ps = reinterpret_cast<char*>(v);
                    loop(&pd, &ps, n);
                    // Bits are compared because == would equate the two zeros and reject equal
                    // NaNs.
                    EXPECT_EQ(std::memcmp(&acc, &ref, sizeof(K)), 0)
                        << (max ? "max" : "min") << " of " << sizeof(K) << "-byte run " << n
                        << " from " << start << ", case " << s << ": " << acc << " against " << ref;
                }
}

TEST(VectorMath, LaneWiseExtremesEqualTheOrderedFold)
{
    checkFolds<float>(kTypeR4);
    checkFolds<double>(kTypeR8);
}

} // namespace
