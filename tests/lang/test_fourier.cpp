// ft, mrft and pnft against numpy.fft through lang_probe. NumPy's last axis is x.

#include "tests/lang/lang_fixture.h"
#include "tests/lang/probe_util.h"

#include <string>
#include <vector>

namespace qv::test {
namespace {

// a: r4 line of 5; s6: line of 6; m: r4 (y 3, x 5); c: complex r8 (z 2, y 3, x 6);
// k: complex r4 lines of 24 (y 3); kt: the same data with the lines along y (y 24, x 3).
const char* kFourierArrays = R"(
rng = np.random.default_rng(42)
save('a', np.float32([1, -2, 3, 4.5, 5]))
save('s6', np.float32([3, 1, -4, 1, 5, -9]))
save('m', rng.normal(0, 2, (3, 5)).astype(np.float32))
save('c', rng.normal(size=(2, 3, 6)) + 1j * rng.normal(size=(2, 3, 6)))
k = (rng.normal(size=(3, 24)) + 1j * rng.normal(size=(3, 24))).astype(np.complex64)
save('k', k)
save('kt', np.ascontiguousarray(k.T))
e = np.zeros(8, np.float32); e[4] = 1; save('e', e)
save('ones', np.ones(4, np.float32))
)";

// The check helpers: near (a complex r4 result within single precision of a double
// reference) and homodyne (the reconstruction of lines along the last axis, written out from
// its steps: zero-fill, weights, chop, phase from the transition band, weighted transform,
// conjugate phase).
const char* kHelpers = R"(
def near(r, e):
    e = np.asarray(e, np.complex128)
    close(r, e.astype(np.complex64), 1e-5, 2e-5 * max(1.0, float(np.abs(e).max())))
def homodyne(x, c, f, o):
    n = x.shape[-1]
    side = c > n // 2
    w = 2 * (n - c) if side else 2 * c
    L = 2 * n - w
    y = np.zeros(x.shape[:-1] + (L,), np.complex128)
    y[..., L // 2 - c:L // 2 - c + n] = x
    h = (L - w) // 2
    t = []
    for i in range(w):
        q = i if side else w - 1 - i
        th = q * np.pi / w
        t.append({1: 2 - 2 * q / w, 2: 0.84 + np.cos(th) + 0.16 * np.cos(2 * th),
                  3: 1.08 + 0.92 * np.cos(th), 4: 1 + np.cos(th)}[f])
    wt = np.concatenate([np.full(h, 2.0 if side else 0.0), t, np.full(h, 0.0 if side else 2.0)])
    if o & 1:
        y = y * (-1.0) ** np.arange(L)
    tr = (lambda v: np.fft.ifft(v, axis=-1) * L) if o & 2 else (lambda v: np.fft.fft(v, axis=-1))
    band = np.zeros_like(y)
    band[..., h:h + w] = y[..., h:h + w]
    p = tr(band)
    mag = np.abs(p)
    p = np.where(mag > 0, p / np.where(mag > 0, mag, 1), 0)
    return tr(y * wt) * np.conj(p)
)";

// The helpers run first in every check (one line, as the batch indents each check).
std::string withHelpers(const std::string& check)
{
    std::string literal;
    for (const char ch : std::string(kHelpers)) {
        if (ch == '\\' || ch == '\'')
            literal += '\\';
        if (ch == '\n')
            literal += "\\n";
        else
            literal += ch;
    }
    return "exec('" + literal + "'); " + check;
}

void runWithHelpers(std::vector<ProbeCase> cases)
{
    for (ProbeCase& c : cases)
        if (!c.check.empty())
            c.check = withHelpers(c.check);
    RunProbeBatch(kFourierArrays, cases);
}

TEST(Fourier, TransformsAgainstNumPy)
{
    runWithHelpers(
        {
            // 5 -> 8: one zero before, two after.
            { "", "ftx(a, 0, 0, 0)", "near(r, np.fft.fft(np.pad(load('a'), (1, 2))))" },
            { "", "ftx(ones, 0, 0, 0)", "same(r, np.complex64([4, 0, 0, 0]))" },
            { "", "ftx(ones, 0, 1, 0)", "same(r, np.complex64([4, 0, 0, 0]))" },
            // Chop before and after of an impulse at the middle.
            { "", "ftx(e, 1, 0, 1)", "near(r, np.ones(8))" },
            { "", "ftx(e, 0, 0, 0)", "near(r, (-1.0) ** np.arange(8))" },
            { "", "mrftx(s6, 0, 0, 0)", "near(r, np.fft.fft(load('s6')))" },
            { "", "ftx(s6, 0, 0, 0)", "near(r, np.fft.fft(np.pad(load('s6'), (1, 1))))" },
            { "", "mrftx(s6, 0, 1, 0)", "near(r, 6 * np.fft.ifft(load('s6')))" },
            // Odd lengths: chop is (-1)^k on every line.
            { "", "mrftx(m, 1, 0, 0)", "near(r, np.fft.fft(load('m') * (-1.0) ** np.arange(5)))" },
            { "", "mrfty(m, 0, 0, 1)",
                "near(r, np.fft.fft(load('m'), axis=0) * ((-1.0) ** np.arange(3))[:, None])" },
            { "", "ft(\"xy\", m, 0, 0, 0)",
                "near(r, np.fft.fft2(np.pad(load('m'), ((0, 1), (1, 2)))))" },
            { "", "fty(m, 0, 1, 0)", "near(r, 4 * np.fft.ifft(np.pad(load('m'), ((0, 1), (0, 0))), axis=0))" },
            // Complex r8 in, complex r4 out; inverse on every axis at the array's lengths.
            { "", "mrft(\"a\", c, 0, 1, 0)", "near(r, load('c').size * np.fft.ifftn(load('c')))" },
            { "", "ft(\"z\", c, 0, 0, 0)", "near(r, np.fft.fft(load('c'), axis=0))" },
            { "", "mrft(\"xz\", c, 1, 0, 0)",
                "x = load('c') * (-1.0) ** np.arange(6); x = np.fft.fft(x, axis=2);"
                " x = x * ((-1.0) ** np.arange(2))[:, None, None]; near(r, np.fft.fft(x, axis=0))" },
            { "", "mrft(3, c, 0, 0, 1)",
                "near(r, np.fft.fft(load('c'), axis=0) * ((-1.0) ** np.arange(2))[:, None, None])" },
            // No axis selected: the data unchanged.
            { "", "ft(\"q\", m, 0, 0, 0)", "same(r, load('m'))" },
        });
}

TEST(Fourier, PartialFourierAgainstNumPy)
{
    runWithHelpers(
        {
            // Centre past the middle: 24 -> 32, eight zeros after; bit 4 is not read.
            { "", "pnftx(k, 16, 3, 5)", "near(r, homodyne(load('k'), 16, 3, 5))" },
            { "", "pnftx(k, 16, 3, 1)", "near(r, homodyne(load('k'), 16, 3, 5))" },
            { "", "pnftx(k, 12, 3, 0)", "near(r, homodyne(load('k'), 12, 3, 0))" },
            { "", "pnft(\"x\", k, 8, 1, 0)", "near(r, homodyne(load('k'), 8, 1, 0))" },
            { "", "pnfty(kt, 20, 4, 2)", "near(r, homodyne(load('kt').T, 20, 4, 2).T)" },
            { "", "pnfty(kt, 5, 2, 3)", "near(r, homodyne(load('kt').T, 5, 2, 3).T)" },
            // A centre on the last sample leaves no band to estimate the phase from: refused
            // with a plain message, as a centre past the end.
            { "", "pnftx(k, 24, 2, 0)", "", "pnft('x') returned 'invalid center'" },
            { "", "pnftx(k, 23, 2, 0)", "near(r, homodyne(load('k'), 23, 2, 0))" },
            { "", "pnftx(k, 0, 3, 5)", "", "pnft('x') returned 'invalid center'" },
            { "", "pnftx(k, -3, 3, 5)", "", "pnft('x') returned 'invalid center'" },
            { "", "pnft(\"y\", kt, 25, 3, 5)", "", "pnft('y') returned 'invalid center'" },
        });
}

TEST(Fourier, ResultLengths)
{
    runWithHelpers(
        {
            { "", "pnftx(k, 16, 3, 5)", "assert r.shape == (3, 32) and r.dtype == np.complex64" },
            { "", "pnftx(k, 12, 3, 5)", "assert r.shape == (3, 24)" },
            { "", "pnftx(k, 4, 3, 5)", "assert r.shape == (3, 40)" },
            { "", "ft(\"xy\", c, 0, 0, 0)", "assert r.shape == (2, 4, 8)" },
            { "", "mrft(\"xy\", c, 0, 0, 0)", "assert r.shape == (2, 3, 6)" },
        });
}

} // namespace
} // namespace qv::test
