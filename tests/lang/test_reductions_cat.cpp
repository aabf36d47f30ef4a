// Reductions along the axes of a direction argument, and concatenation, against NumPy through
// lang_probe. NumPy's last axis is x, so x, y, z, t, u, v are the axes -1 .. -6.

#include "tests/lang/probe_util.h"

#include <string>

namespace qv::test {
namespace {

// a: r4 over six axes of differing sizes; k: i2 with many ties; both seen by every case.
const char* kSixAxes = R"(
rng = np.random.default_rng(11)
shape = (2, 3, 2, 3, 4, 5)
save('a', rng.normal(0, 3, shape).astype(np.float32))
save('k', rng.integers(-3, 4, shape).astype(np.int16))
)";

// Builds ten cases for each of the six axes and runs all sixty as one batch over the same two
// arrays. The integer array k serves where results can be compared exactly; a serves the extremes,
// which only pick a value, and mean and sd, which round and so need tolerances.
TEST(Reductions, EveryAxisAgainstNumPy)
{
    std::vector<ProbeCase> cases;
    const std::string letters = "xyztuv";
    for (int index = 0; index < 6; ++index) {
        const std::string L(1, letters[index]);
        const std::string dir = "(\"" + L + "\", ";
        // Letter index 0 is x and NumPy's axis -1, so t at index 3 becomes -4.
        const std::string axis = std::to_string(-(index + 1));
        // x, y, z and t also have rows of their own for the chained built-ins.
        const bool row = L != "u" && L != "v";
        // Gives the name with the letter attached where such a built-in exists and the direction
        // form otherwise: mipx(a) for x, but mip("u", a) for u. The captures are references to
        // this iteration's strings, so the lambda must not outlive it.
        auto chained = [&](const char* name, const char* arg) {
            return row ? std::string(name) + L + "(" + arg + ")" : name + dir + arg + ")";
        };
        cases.push_back(
            { "", "max" + dir + "a)", "same(r, load('a').max(axis=" + axis + ", keepdims=True))" });
        cases.push_back(
            { "", "min" + dir + "a)", "same(r, load('a').min(axis=" + axis + ", keepdims=True))" });
        // k holds only the values -3 to 3, so ties are common, and NumPy's argmax settles them by
        // the first position. Its result is a signed index type, hence the cast to the unsigned
        // type expected here.
        cases.push_back({ "", "maxndx" + dir + "k)",
            "same(r, load('k').argmax(axis=" + axis + ", keepdims=True).astype(np.uint32))" });
        cases.push_back({ "", "minndx" + dir + "k)",
            "same(r, load('k').argmin(axis=" + axis + ", keepdims=True).astype(np.uint32))" });
        cases.push_back({ "", chained("mip", "a"),
            "same(r, np.abs(load('a')).max(axis=" + axis + ", keepdims=True))" });
        // A line has at most 5 elements of size up to 3, so sums stay within 15 and are exact in
        // r4.
        cases.push_back({ "", chained("proj", "k"),
            "same(r, load('k').sum(axis=" + axis + ", keepdims=True).astype(np.float32))" });
        // Widening before squaring keeps the reference free of i2 overflow whatever values k is
        // given.
        cases.push_back({ "", chained("sumsqr", "k"),
            "same(r, (load('k').astype(np.int64) ** 2).sum(axis=" + axis
                + ", keepdims=True).astype(np.float32))" });
        // A running sum keeps the length of the axis, so unlike its neighbours this case has no
        // keepdims.
        cases.push_back({ "", chained("integrate", "k"),
            "same(r, np.cumsum(load('k'), axis=" + axis + ").astype(np.float32))" });
        // The reference is computed in double and only then narrowed, so its own rounding stays
        // small beside the tolerances.
        cases.push_back({ "", "mean" + dir + "a)",
            "close(r, load('a').astype(np.float64).mean(axis=" + axis
                + ", keepdims=True).astype(np.float32), 1e-5, 1e-6)" });
        cases.push_back({ "", "sd" + dir + "a)",
            "close(r, load('a').astype(np.float64).std(axis=" + axis
                + ", keepdims=True, ddof=0).astype(np.float32), 1e-5, 1e-6)" });
    }
    RunProbeBatch(kSixAxes, cases);
}

// The functions treat directions differently. max, min, mip and proj reduce every axis named, and
// "a" or 0 means all six; mean and sd take one axis, so zx is x alone. A direction that names no
// axis returns the input unchanged from the first group and integrate, even in its own type, but
// is an error for mean and sd. Complex max and maxndx treat the two parts separately: 1+5j, 4-1j,
// -6+2j gives 4+5j at positions 1 and 0. sumsqr squares the complex values themselves, giving
// 23-22j for that row.
TEST(Reductions, DirectionCasesAndSmallLines)
{
    RunProbeBatch(kSixAxes,
        {
            { "", "max(\"q\", a)", "same(r, load('a'))" },
            { "", "proj(\"q\", k)", "same(r, load('k'))" },
            { "", "integrate(\"\", k)", "same(r, load('k'))" },
            { "", "mip(7, a)", "same(r, load('a'))" },
            { "", "max(\"a\", a)", "same(r, load('a').max(keepdims=True))" },
            { "", "min(0, a)", "same(r, load('a').min(keepdims=True))" },
            { "", "max(\"yx\", a)", "same(r, load('a').max(axis=(-1, -2), keepdims=True))" },
            { "", "proj(\"tz\", k)",
                "same(r, load('k').sum(axis=(-3, -4), keepdims=True).astype(np.float32))" },
            { "", "mean(\"zx\", a)",
                "close(r, load('a').astype(np.float64).mean(axis=-1, keepdims=True)"
                ".astype(np.float32), 1e-5, 1e-6)" },
            { "", "sd(4, a)",
                "close(r, load('a').astype(np.float64).std(axis=-4, keepdims=True)"
                ".astype(np.float32), 1e-5, 1e-6)" },
            { "save('l', np.float32([3, 7, 7, 1]))", "maxndx(\"x\", l)",
                "same(r, np.uint32([1]))" },
            { "save('l', np.int16([1, 2, 3]))", "integratex(l)", "same(r, np.float32([1, 3, 6]))" },
            { "save('l', np.int16([1, 2, 3]))", "projx(l)", "same(r, np.float32([6]))" },
            { "save('l', np.float32([2, 4]))", "sd(\"x\", l)", "same(r, np.float32([1]))" },
            { "", "projt(k)", "same(r, load('k').sum(axis=-4, keepdims=True).astype(np.float32))" },
            { "save('c', np.complex64([[1 + 5j, 4 - 1j, -6 + 2j], [2 + 2j, 0 + 0j, 3 - 9j]]))",
                "max(\"x\", c)",
                "c = load('c'); same(r, (c.real.max(axis=-1, keepdims=True)"
                " + 1j * c.imag.max(axis=-1, keepdims=True)).astype(np.complex64))" },
            { "save('c', np.complex64([[1 + 5j, 4 - 1j, -6 + 2j], [2 + 2j, 0 + 0j, 3 - 9j]]))",
                "mip(\"x\", c)", "ulp(r, np.abs(load('c')).max(axis=-1, keepdims=True))" },
            { "save('c', np.complex64([[1 + 5j, 4 - 1j, -6 + 2j], [2 + 2j, 0 + 0j, 3 - 9j]]))",
                "maxndx(\"x\", c)",
                "c = load('c'); e = np.zeros((2, 1), dtype=[('re', '<u4'),"
                " ('im', '<u4')]); e['re'] = c.real.argmax(-1)[:, None];"
                " e['im'] = c.imag.argmax(-1)[:, None]; same(r, e)" },
            { "save('c', np.complex64([[1 + 5j, 4 - 1j, -6 + 2j], [2 + 2j, 0 + 0j, 3 - 9j]]))",
                "sumsqr(\"x\", c)", "ulp(r, (load('c') ** 2).sum(axis=-1, keepdims=True))" },
            { "", "mean(\"q\", a)", "", "mean() returned 'invalid direction'" },
            { "", "sd(\"\", a)", "", "sd() returned 'invalid direction'" },
        });
}

// Arrays of z, y, x sizes [4][4][2] and [4][4][3] (NumPy shapes (2, 4, 4) and (3, 4, 4)),
// another of [4][5][3], an r4 and a complex line, and two of six axes.
const char* kCatInputs = R"(
rng = np.random.default_rng(5)
save('p', rng.normal(size=(2, 4, 4)).astype(np.float32))
save('m', rng.normal(size=(3, 4, 4)).astype(np.float32))
save('w', rng.normal(size=(3, 5, 4)).astype(np.float32))
save('f', np.float32([1.5, -2]))
save('c', np.complex64([3 + 4j, -1j, 7]))
six = rng.normal(size=(2, 3, 2, 1, 2, 3)).astype(np.float32)
save('s6', six); save('su', six[:, :2]); save('sv', six[:1])
)";

// Only one axis is joined, so xz, 0 and "a" all mean x here, and other sizes must agree: z fails
// for y sizes 4 and 5. The result takes the type of the first argument, so joining c onto the r4
// line drops the imaginary parts and 3+4j arrives as 3, while the reverse order keeps them.
// Subscript ranges include their end: [0:1] picks two z planes, the NumPy slice 0:2. Letters are
// case sensitive, so X is refused like q.
TEST(Concatenation, CatAlongOneAxis)
{
    RunProbeBatch(kCatInputs,
        {
            { "", "cat(\"z\", p, m)", "same(r, np.concatenate([load('p'), load('m')], axis=0))" },
            { "", "catz(m, p)", "same(r, np.concatenate([load('m'), load('p')], axis=0))" },
            { "", "cat(3, p, m)", "same(r, np.concatenate([load('p'), load('m')], axis=0))" },
            { "", "cat(\"xz\", p, m[*][*][0:1])",
                "same(r, np.concatenate([load('p'), load('m')[0:2]], axis=-1))" },
            { "", "cat(0, p, p)", "same(r, np.concatenate([load('p'), load('p')], axis=-1))" },
            { "", "cat(\"a\", m, m)", "same(r, np.concatenate([load('m'), load('m')], axis=-1))" },
            { "", "caty(p, p)", "same(r, np.concatenate([load('p'), load('p')], axis=-2))" },
            { "", "catt(p, m[*][*][0:1])", "same(r, np.stack([load('p'), load('m')[0:2]]))" },
            { "", "cat(\"x\", f, c)", "same(r, np.float32([1.5, -2, 3, 0, 7]))" },
            { "", "cat(\"x\", c, f)", "same(r, np.complex64([3 + 4j, -1j, 7, 1.5, -2]))" },
            { "", "cat(\"u\", s6, su)",
                "same(r, np.concatenate([load('s6'), load('su')], axis=-5))" },
            { "", "cat(\"v\", sv, s6)",
                "same(r, np.concatenate([load('sv').reshape((1, 3, 2, 1, 2, 3)), load('s6')], "
                "axis=-6))" },
            { "", "cat(\"z\", p, w)", "", "cat('z') returned 'y resolutions not equal'" },
            { "", "cat(\"y\", p, m)", "", "cat('y') returned 'z resolutions not equal'" },
            { "", "cat(\"q\", p, m)", "", "cat() returned 'invalid direction'" },
            { "", "cat(\"X\", p, p)", "", "cat() returned 'invalid direction'" },
            { "", "cat(9, p, p)", "", "cat() returned 'invalid direction'" },
        });
}

// d0, d1, d2 and dn lie next to each other in the sorted global list; e lies after them.
const char* kRangeInputs = R"(
rng = np.random.default_rng(9)
for n, nt in (('d0', 2), ('d1', 1), ('d2', 3), ('dn', 2), ('e', 1)):
    save(n, rng.normal(size=(nt, 2, 1, 3)).astype(np.float32))
save('d1', (load('d1') * 10).astype(np.int16))
)";

// The NumPy join of the named arrays along t, in r4 (the saved arrays lose a t of 1).
std::string Chain(const char* names)
{
    // Takes names already quoted and separated by commas, and joins them in the order given. At
    // least two are needed: one name in parentheses is a plain Python string, and the loop would
    // walk its characters. The -1 recovers t from the element count.
    return std::string("np.concatenate([load(n).astype(np.float32).reshape((-1, 2, 1, 3))"
                       " for n in (")
        + names + ")], axis=0)";
}

// The two arguments mark the ends of a run of globals, both included. From d0 to dn the t sizes 2,
// 1, 3 and 2 add up to 8; starting at dn reverses the order of the arrays but not the planes
// inside each. The first array sets the type, so a walk that starts at the i2 array d1 converts
// the rest to i2. Equal ends return that array alone. d0 + 0 is a temporary without a place in the
// list, so it must fail.
TEST(Concatenation, CatmWalksTheNamedRangeEitherWay)
{
    RunProbeBatch(kRangeInputs,
        {
            { "", "catm(\"t\", d0, dn)", "same(r, " + Chain("'d0', 'd1', 'd2', 'dn'") + ")" },
            { "", "catm(\"t\", dn, d0)", "same(r, " + Chain("'dn', 'd2', 'd1', 'd0'") + ")" },
            { "", "catmt(d1, e)",
                "same(r, np.concatenate([load(n).reshape((-1, 2, 1, 3)).astype(np.int16)"
                " for n in ('d1', 'd2', 'dn', 'e')]))" },
            { "", "catm(\"x\", d2, d2)", "same(r, load('d2'))" },
            { "", "catm(\"z\", d0, dn)", "", "catm('z') returned 't resolutions not compatible'" },
            { "", "catm(\"t\", d0 + 0, dn)", "",
                "catm('t') returned 'internal error, invalid data'" },
        });
}

} // namespace
} // namespace qv::test
