// Matrix multiplication and division along axis pairs, checked against numpy.matmul and
// numpy.linalg.lstsq through lang_probe; division and minv undo the product.

#include "tests/lang/probe_util.h"

namespace qv::test {
namespace {

// NumPy shapes list the axes from the last (v) to x.
const char* const kMatrixInputs = R"(
rng = np.random.default_rng(5)
save('a', np.float32([[1, 2, 3], [4, 5, 6]]))
save('b', np.float32([[1, 0, 2, -1], [3, 1, 0, 2], [0, -2, 1, 1]]))
save('a5', np.arange(30, dtype=np.float32).reshape(5, 2, 3))
save('i', np.int16([[1, 2], [3, 4]]))
save('zt', np.float32([[1, 2], [3, 4], [5, 6]]).reshape(3, 2, 1, 1))
save('zt2', np.float32([[1, -1, 2], [0, 3, 1]]).reshape(2, 3, 1, 1))
save('tu', np.arange(12, dtype=np.float32).reshape(2, 3, 1, 1, 2))
save('tu2', np.float32([[1, 2, 0, 1], [0, 1, 1, 1], [2, 0, 1, 3]]).reshape(3, 4, 1, 1, 1))
save('s', np.float64([[4, 1, 0], [1, 3, 1], [0, 1, 2]]))
save('p', rng.standard_normal((3, 2)))
save('c', np.float32([[1, 2], [3, 4], [5, 6]]))
save('n', np.float64([[4, 1, 0], [2, 3, 1], [0, -1, 2]]))
save('pz', rng.standard_normal((4, 3, 2)))
save('yb', np.float32([[2, 1], [-1, 3]]).reshape(2, 1, 2, 1))
save('yc', np.float32([[1, -2, 5], [0.5, 4, -3]]).reshape(2, 1, 3, 1))
save('zb', np.complex128([[1 + 2j, 0.5], [-1j, 3 - 1j]]))
save('zc', np.complex128([[1, 2j], [3 - 1j, -4]]))
)";

// Each row evaluates a text over the arrays of kMatrixInputs and compares the result with NumPy,
// or expects an error where the check is empty. In an operator such as *yt the first letter is the
// axis the columns are counted along and the second the axis of the rows; the other axes hold
// separate planes. Division is from the left: p /xy n is the r for which n *xy r gives p, which is
// why rows that multiply and then divide, or the reverse, come back to their start.
TEST(MatrixOps, AgainstNumpy)
{
    // Loads the arrays under their own names and ends with a line break, so that the check
    // appended to it starts a new line.
    const std::string L = "a = load('a'); b = load('b'); a5 = load('a5'); i = load('i'); "
                          "zt = load('zt'); zt2 = load('zt2'); tu = load('tu'); "
                          "tu2 = load('tu2'); s = load('s'); p = load('p'); n = load('n'); "
                          "pz = load('pz'); yb = load('yb'); yc = load('yc'); zb = load('zb'); "
                          "zc = load('zc')\n        ";
    // b, c: the planes of yb and yc (rows along t, columns along y).
    const std::string yt = "b = yb[:, 0, :, 0]; c = yc[:, 0, :, 0]\n        ";
    // Products of small integers are exact in r4 and use same; divisions go through rounding and
    // use close, with wider limits for r4 than for r8. In the tu row, tu2 has one x plane, which
    // serves both x planes of tu. The failures include 3 columns against 2 rows in a *xy a, and
    // the pairs yx, vu and zx, whose letters run against the axis order x, y, z, t, u, v.
    RunProbeBatch(kMatrixInputs, {
        {"", "a *xy b", L + "same(r, a @ b)"},
        {"", "a5 *xy b", L + "same(r, np.matmul(a5, b))"},
        {"", "i *xy i", L + "same(r, np.float32(i) @ np.float32(i))"},
        {"", "zt *zt zt2", L + "same(r, (zt[:, :, 0, 0] @ zt2[:, :, 0, 0]).reshape(3, 3, 1, 1))"},
        {"", "tu *tu tu2",
            L + "e = np.einsum('ikx,kj->ijx', tu[:, :, 0, 0, :], tu2[:, :, 0, 0, 0]);"
                " same(r, e.reshape(2, 4, 1, 1, 2))"},
        {"", "p /xy n", L + "close(r, np.linalg.lstsq(n, p, rcond=None)[0], 1e-10, 1e-12)"},
        {"", "pz /xy n", L + "close(r, np.linalg.solve(n, pz), 1e-10, 1e-12)"},
        {"", "(n *xy p) /xy n", L + "close(r, p, 1e-10, 1e-12)"},
        {"", "n *xy (p /xy n)", L + "close(r, p, 1e-10, 1e-12)"},
        {"", "(yb *yt yc) /yt yb", L + "close(r, yc, 1e-5, 1e-5)"},
        {"", "yb *yt (yc /yt yb)", L + "close(r, yc, 1e-5, 1e-5)"},
        {"", "yc /yt yb",
            L + yt + "close(r[:, 0, :, 0], np.linalg.solve(b, c).astype(np.float32), 1e-5, 1e-6)"},
        {"", "minv(\"yt\", yb) *yt yb", L + "close(r, np.eye(2, dtype=np.float32), 1e-5, 1e-6)"},
        {"", "minv(\"yt\", yb)",
            L + yt + "close(r[:, 0, :, 0], np.linalg.inv(b).astype(np.float32), 1e-5, 1e-6)"},
        {"", "(zb *xy zc) /xy zb", L + "close(r, zc, 1e-10, 1e-12)"},
        {"", "zc /xy zb", L + "close(r, np.linalg.solve(zb, zc), 1e-10, 1e-12)"},
        {"", "minv(\"xy\", zb) *xy zb", L + "close(r, np.eye(2, dtype=complex), 1e-10, 1e-12)"},
        {"", "a *xy a", "", "*xy returned 'matrix size incompatible'"},
        {"", "b /xy c", "", "/xy returned 'inverse matrix needs to be square'"},
        {"", "a *yx b", "", "*yx returned 'invalid direction'"},
        {"", "a /vu b", "", "/vu returned 'invalid direction'"},
        {"", "w = a /zx b", "", "/zx returned 'invalid direction'"},
    });
}

// Singular divisors: singular values at or below n x eps x the largest are dropped, so minv
// is numpy.linalg.pinv and the division numpy.linalg.lstsq, the minimum-norm least-squares
// answer, in r4 (integer planes work in r4), r8 and complex.
TEST(MatrixOps, SingularDivisorsGiveThePseudoInverseAndLeastSquares)
{
    // The second row of S is twice the first, so its rank is 2. Its singular values are about 8.4,
    // 0.92 and 0; in r4 the limit is about 3 x 1.2e-7 x 8.4 = 3e-6, which drops what rounding
    // leaves of the last one. The first column of a can be solved exactly, as its second entry is
    // twice its first, but the second column (0, 1, 3) has only a least-squares answer.
    const char* const inputs = R"(
S = np.float64([[1, 2, 3], [2, 4, 6], [1, 0, 1]])
save('s4', S.astype(np.float32))
save('s8', S)
save('si', S.astype(np.int16))
save('sz', (S * (1 - 2j)).astype(np.complex128))
save('zero', np.zeros((3, 3), np.float32))
save('a', np.float32([[1, 0], [2, 1], [0, 3]]))
save('a8', np.float64([[1, 0], [2, 1], [0, 3]]))
)";
    // The expected values are computed from S in r8 and rounded to r4 at the end, so they do not
    // carry the r4 error of the saved s4.
    const std::string pinv = "S = np.float64([[1, 2, 3], [2, 4, 6], [1, 0, 1]]); ";
    // For the zero matrix the largest singular value is 0 and so is the limit; "at or below" then
    // drops all three, and the answer is exactly zero with no division by 0.
    RunProbeBatch(inputs, {
        {"", "minv(\"xy\", s4)", pinv + "close(r, np.linalg.pinv(S).astype(np.float32), 1e-5, 1e-6)"},
        {"", "minv(\"xy\", si)", pinv + "close(r, np.linalg.pinv(S).astype(np.float32), 1e-5, 1e-6)"},
        {"", "minv(\"xy\", s8)", pinv + "close(r, np.linalg.pinv(S), 1e-12, 1e-14)"},
        {"", "minv(\"xy\", sz)", "close(r, np.linalg.pinv(load('sz')), 1e-12, 1e-14)"},
        {"", "minv(\"xy\", zero)", "same(r, np.zeros((3, 3), np.float32))"},
        {"", "a /xy s4",
            pinv + "close(r, np.linalg.lstsq(S, load('a8'), rcond=None)[0].astype(np.float32), 1e-5, 1e-5)"},
        {"", "a8 /xy s8", pinv + "close(r, np.linalg.lstsq(S, load('a8'), rcond=None)[0], 1e-12, 1e-13)"},
        {"", "a8 /xy sz",
            "close(r, np.linalg.lstsq(load('sz'), load('a8'), rcond=None)[0], 1e-12, 1e-13)"},
        {"", "a /xy zero", "same(r, np.zeros((3, 2), np.float32))"},
    });
}

} // namespace
} // namespace qv::test
