// Operators and two-operand built-ins over random arrays against NumPy: bit operators,
// shifts, comparisons and logical tests on integers; remainder, atan2, pow and comparisons on
// float32 (bit-exact or within 2 ulp).

#include "core/elementwise.h"
#include "core/ost_data.h"
#include "tests/core/engine_test_util.h"
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace qv;
using namespace qv::test;

namespace {

// Each line: op type a b want (hex of the element bytes); type 2 = i4, 5 = n2, 8 = r4,
// want in i4/n2/r4 or n1 (tests).
const char* kScript = R"(
import numpy as np
rng = np.random.default_rng(7)
n = 200
def emit(op, t, a, b, w):
  print(op, t, a.tobytes().hex(), b.tobytes().hex(), w.tobytes().hex())
for t, dt in [(2, np.int32), (5, np.uint16)]:
  info = np.iinfo(dt)
  a = rng.integers(info.min, info.max, n, endpoint=True).astype(dt)
  b = rng.integers(info.min, info.max, n, endpoint=True).astype(dt)
  b[:10] = a[:10]
  bits = 8 * a.itemsize
  s = rng.integers(0, bits, n).astype(dt)
  emit('and', t, a, b, a & b); emit('or', t, a, b, a | b); emit('xor', t, a, b, a ^ b)
  emit('shl', t, a, s, (a << s).astype(dt)); emit('shr', t, a, s, a >> s)
  for op, f in [('gt', np.greater), ('ge', np.greater_equal), ('lt', np.less), ('le', np.less_equal),
                ('eq', np.equal), ('ne', np.not_equal)]:
    emit(op, t, a, b, f(a, b).astype(np.uint8))
  z = a.copy(); z[::3] = 0
  emit('land', t, z, b, np.logical_and(z, b).astype(np.uint8))
  emit('lor', t, z, b * (np.arange(n) % 2).astype(dt), np.logical_or(z, b * (np.arange(n) % 2).astype(dt)).astype(np.uint8))
a = (rng.standard_normal(n) * 10).astype(np.float32)
b = (rng.standard_normal(n) * 3).astype(np.float32)
b[:5] = a[:5]; a[5] = np.nan; b[6] = np.nan
with np.errstate(all='ignore'):
  emit('mod', 8, a, b, np.fmod(a, b))
  emit('atan2', 8, a, b, np.arctan2(a, b))
  p = np.abs(a) + np.float32(0.5)
  e = (b / np.float32(2)).astype(np.float32)
  emit('pow', 8, p, e, np.power(p, e))
  for op, f in [('gt', np.greater), ('lt', np.less), ('eq', np.equal), ('ne', np.not_equal)]:
    emit(op, 8, a, b, f(a, b).astype(np.uint8))
)";

} // namespace

using BinarySetupFn = BinaryLoop (*)(
    const COstData&, const COstData&, const COstData&, std::int64_t, std::int64_t, std::int64_t);

// NumPy works out each case and prints it as hex; the loop finds the matching setup function by
// name, rebuilds the operand bytes, asks the setup for a loop, runs it once over the whole array
// and compares the bytes it wrote. Checking the line count at the end guards against output that
// stops early.
TEST(ElementwiseOracle, OperatorsMatchNumPy)
{
    // These names must match what the script passes to emit. A name without an entry leaves setup
    // null and stops the test at the assertion in the loop.
    const std::pair<const char*, BinarySetupFn> ops[] = { { "and", SetupBitAnd },
        { "or", SetupBitOr }, { "xor", SetupBitXor }, { "shl", SetupShiftLeft },
        { "shr", SetupShiftRight }, { "gt", SetupGreater }, { "ge", SetupGreaterEqual },
        { "lt", SetupLess }, { "le", SetupLessEqual }, { "eq", SetupEqual },
        { "ne", SetupNotEqual }, { "land", SetupLogicalAnd }, { "lor", SetupLogicalOr },
        { "mod", SetupModulo }, { "atan2", SetupAtan2 }, { "pow", SetupPow } };
    auto r = runPython(kScript);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::string name, ah, bh, wh;
    int t = 0, lines = 0;
    // Reading ends at the first line that lacks a field, with no error of its own.
    while (in >> name >> t >> ah >> bh >> wh) {
        ++lines;
        BinarySetupFn setup = nullptr;
        for (const auto& o : ops)
            if (name == o.first)
                setup = o.second;
        ASSERT_NE(setup, nullptr) << name;
        // Comparisons and logical operators give one n1 byte per element, while the operators
        // named here keep the operand type. Any name not listed counts as a test, so a new
        // arithmetic operator in the script has to be added here too.
        const bool test = name != "and" && name != "or" && name != "xor" && name != "shl"
            && name != "shr" && name != "mod" && name != "atan2" && name != "pow";
        const ElementType dt = test ? kTypeN1 : ElementType(t);
        auto ab = FromHex(ah), bb = FromHex(bh), wb = FromHex(wh);
        // The count comes from the operand bytes, not from the result: 800 bytes of i4 give 200
        // elements, while a comparison of them yields only 200 bytes.
        const std::uint64_t n = ab.size() / TypeElementSize[t];
        COstData a, b, d;
        a.SetTypeResBuffer(t, n, 1, 1, 1, 1, 1, ab.data());
        b.SetTypeResBuffer(t, n, 1, 1, 1, 1, 1, bb.data());
        // The filler is neither 0 nor 1, so a test element that the loop fails to write shows up
        // as a mismatch.
        std::vector<unsigned char> out(wb.size(), 0xcc);
        d.SetTypeResBuffer(dt, n, 1, 1, 1, 1, 1, out.data());
        // Shift counts arrive in the first operand's type; the setup converts them to n4.
        BinaryLoop loop
            = setup(d, a, b, TypeElementSize[dt], TypeElementSize[t], TypeElementSize[t]);
        ASSERT_NE(loop, nullptr) << name;
        // The loop takes the address of each pointer, so it is given local copies that it may move
        // without touching the vectors.
        char* pd = reinterpret_cast<char*>(out.data());
        char* pa = reinterpret_cast<char*>(ab.data());
        char* pb = reinterpret_cast<char*>(bb.data());
        loop(&pd, &pa, &pb, n);
        // Only these two functions get a tolerance; everything else, mod included, must match
        // NumPy byte for byte.
        if (name == "atan2" || name == "pow") {
            for (std::uint64_t i = 0; i < n; ++i) {
                float got, want;
                std::memcpy(&got, &out[4 * i], 4);
                std::memcpy(&want, &wb[4 * i], 4);
                // A NaN would fail the distance check below whatever the result was, so it is
                // matched by kind first.
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(got)) << name << " " << i;
                    continue;
                }
                // One ulp is the gap from |want| to the next larger float: for want = 1 that is
                // 2^-23, so an error up to 2^-22 passes.
                const float ulp
                    = std::nextafter(std::fabs(want), std::numeric_limits<float>::infinity())
                    - std::fabs(want);
                EXPECT_LE(std::fabs(got - want), 2 * ulp) << name << " " << i;
            }
        } else {
            EXPECT_EQ(ToHex(out.data(), out.size()), wh) << name << " type " << t;
        }
    }
    // Each of the two integer types yields 13 lines (five bit and shift operators, six
    // comparisons, two logical), and float32 yields 7, for 33 in all.
    EXPECT_EQ(lines, 2 * 13 + 7);
}
