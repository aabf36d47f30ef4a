// Linear interpolation against numpy.interp and the pixel-replication stepping rule.

#include "arrayops/fourier/interp.h"
#include "frame_test_util.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace qv::test;

namespace {

using InterpFn = void (*)(COstData&, const COstData&, std::uint64_t);
// Indexed by axis number, x = 0 to v = 5, the number GetRes and kAxisLetters are given below.
// Another order would break the match with the Python results.
const InterpFn kInterp[6] = { InterpX, InterpY, InterpZ, InterpT, InterpU, InterpV };

// Repeatable data: unsigned overflow wraps by definition, so a seed gives the same values on each
// run. The top 12 bits, better mixed than the low ones, become whole numbers from -2048 to 2047,
// which float holds exactly.
std::vector<double> Pseudo(std::uint64_t count, unsigned seed)
{
    std::vector<double> v(count);
    unsigned x = seed;
    for (double& e : v) {
        x = x * 1664525u + 1013904223u;
        e = double(x >> 20) - 2048.0;
    }
    return v;
}

} // namespace

TEST(Interp, SpecialSizesAndTypes)
{
    COstData s, d;
    Fill(s, qv::kTypeI2, { 3, 1, 1, 1, 1, 1 }, { 0, 10, 20 });
    // Output j reads source position j * (3 - 1) / (5 - 1) = j / 2, so output 1 lies halfway
    // between 0 and 10. Halves need a floating type, hence r4 from an integer source.
    InterpX(d, s, 5);
    EXPECT_EQ(d.GetType(), qv::kTypeR4);
    EXPECT_EQ(Values(d), (std::vector<double> { 0, 5, 10, 15, 20 }));

    COstData one;
    // The usual step divides by m - 1, which is 0 here, so a single output has a rule of its own.
    InterpX(one, s, 1); // the first sample
    EXPECT_EQ(Values(one), (std::vector<double> { 0 }));

    COstData single, rep;
    // A lone source sample has no neighbour to blend with and is repeated along x, separately for
    // each y. The r8 type is kept.
    Fill(single, qv::kTypeR8, { 1, 2, 1, 1, 1, 1 }, { 4, 7 });
    InterpX(rep, single, 3);
    EXPECT_EQ(rep.GetType(), qv::kTypeR8);
    EXPECT_EQ(Values(rep), (std::vector<double> { 4, 4, 4, 7, 7, 7 }));

    // Complex integers: complex r4, both parts interpolated on their own.
    COstData c, cd;
    Fill(c, qv::kTypeComplexI2, { 2, 1, 1, 1, 1, 1 }, { 0, 100, 10, -100 });
    InterpX(cd, c, 3);
    EXPECT_EQ(cd.GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(Values(cd), (std::vector<double> { 0, 100, 5, 0, 10, -100 }));
}

TEST(Interp, EveryAxisMatchesNumpyInterp)
{
    const Shape shape = { 5, 4, 3, 4, 2, 3 };
    COstData s;
    Fill(s, qv::kTypeComplexR4, shape, Pseudo(2 * 5 * 4 * 3 * 4 * 2 * 3, 5));
    const std::uint64_t targets[] = { 1, 2, 7, 13 };
    TempDir dir;
    const std::string in = (dir / "s").string(), result = (dir / "r").string();
    writeFileBytes(in, s.GetBuffer(), s.GetBytes());
    std::ostringstream code;
    // numpy varies the last axis fastest, so the shape is reversed and axis k here is axis 5 - k
    // there. The script must run through axes and lengths in the same order as the loops below,
    // because its results come back joined, without sizes between them.
    code << "import numpy as np, sys\n"
         << "a = np.fromfile(sys.argv[1], dtype=np.complex64).reshape((3,2,4,3,4,5))\n"
         << "out = []\n"
         << "for k in range(6):\n"
         << "    ax = 5 - k\n"
         << "    n = a.shape[ax]\n"
         << "    for m in (1, 2, 7, 13):\n"
         << "        q = np.zeros(1) if m == 1 else np.arange(m) * (n - 1) / (m - 1)\n"
         << "        f = lambda line: np.interp(q, np.arange(n), line.real) + 1j * np.interp(q, "
            "np.arange(n), line.imag)\n"
         << "        out.append(np.apply_along_axis(f, ax, a).ravel())\n"
         << "np.concatenate(out).astype(np.complex64).tofile(sys.argv[2])\n";
    const PeerResult p = runPython(code.str(), { in, result });
    ASSERT_EQ(p.exitCode, 0) << p.err;
    const std::vector<char> bytes = readFileBytes(result);
    std::vector<float> want(bytes.size() / sizeof(float));
    std::memcpy(want.data(), bytes.data(), bytes.size());
    std::size_t at = 0;
    for (int k = 0; k < 6; ++k)
        for (std::uint64_t m : targets) {
            COstData d;
            kInterp[k](d, s, m);
            EXPECT_EQ(d.GetRes(k), m);
            const std::vector<double> got = Values(d);
            // Checked before the comparison, so that a result of the wrong size cannot lead to a
            // read past the end of want.
            ASSERT_LE(at + got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_NEAR(got[i], want[at + i], 2e-3)
                    << "Interp" << kAxisLetters[k] << " m " << m;
            at += got.size();
        }
    // A remainder here would mean that the script and these loops disagree on axes or lengths.
    EXPECT_EQ(at, want.size());
}

// The last output falls on source position n - 1, but rounding may place it slightly off. Such an
// error is multiplied by the jump between neighbouring samples, up to 4095 in this data, so the
// tolerance grows with the value. The lengths cover both enlarging and shrinking.
TEST(Interp, LastSampleIsTheLastSourceSample)
{
    for (std::uint64_t n : { 2u, 3u, 17u, 100u, 1001u })
        for (std::uint64_t m : { 2u, 3u, 10u, 77u, 999u }) {
            COstData s, d;
            Fill(s, qv::kTypeR4, { n, 1, 1, 1, 1, 1 }, Pseudo(n, unsigned(n)));
            InterpX(d, s, m);
            const std::vector<double> got = Values(d), src = Values(s);
            EXPECT_NEAR(got.back(), src.back(), 1e-3 * (1 + std::fabs(src.back())))
                << n << " " << m;
        }
}

TEST(Interp, FailuresAreTracedAndThrown)
{
    RecordingHostScope host;
    COstData none, d;
    EXPECT_THROW(InterpY(d, none, 4), const char*);
    EXPECT_TRUE(host->historyContains("error caught: InterpY:"));

    COstData empty, e;
    // Unlike the array above, this one has a type and has been allocated, but holds no sample
    // along x.
    empty.SetTypeRes(qv::kTypeR4, 0, 3, 1, 1, 1, 1);
    empty.AllocateOrThrow();
    EXPECT_THROW(InterpX(e, empty, 4), const char*);
}

TEST(Replicate, StepsByUnits)
{
    // Rows along y: 2 -> 4 gives 0 0 1 1, 4 -> 2 gives 1 3, 3 -> 5 gives 0 0 1 1 2.
    struct Case {
        std::uint64_t from, to;
        std::vector<double> rows;
    };
    const Case cases[] = {
        { 2, 4, { 0, 0, 1, 1 } },
        { 4, 2, { 1, 3 } },
        { 3, 5, { 0, 0, 1, 1, 2 } },
        { 3, 3, { 0, 1, 2 } },
    };
    for (const Case& c : cases) {
        COstData s, d;
        std::vector<double> v;
        for (std::uint64_t r = 0; r < c.from; ++r)
            v.insert(v.end(), { double(r), double(r) });
        Fill(s, qv::kTypeN2, { 2, c.from, 1, 1, 1, 1 }, v);
        // The Replicate functions read the wanted size from the destination, where Interp takes it
        // as an argument. The type and sizes are copied first, so that the new y size is not
        // overwritten.
        d.CopyTypeRes(s);
        d.SetRes(2, c.to, 1, 1, 1, 1);
        ReplicateY(d, s);
        std::vector<double> want;
        for (double r : c.rows)
            want.insert(want.end(), { r, r });
        EXPECT_EQ(Values(d), want) << c.from << " -> " << c.to;
    }
}

TEST(Replicate, EveryAxisFollowsTheNearestUnitRule)
{
    using Fn = void (*)(COstData&, const COstData&);
    const struct {
        Fn fn;
        int axis;
    } members[] = { { ReplicateX, 0 }, { ReplicateY, 1 }, { ReplicateZ, 2 }, { ReplicateT, 3 },
        { ReplicateU, 4 } };
    const Shape shape = { 3, 4, 2, 3, 2, 2 };
    COstData s;
    Fill(s, qv::kTypeComplexI4, shape, Pseudo(2 * 3 * 4 * 2 * 3 * 2 * 2, 9));
    for (const auto& mem : members)
        for (std::uint64_t nd : { 1u, 2u, 5u, 7u }) {
            COstData d;
            Shape ds = shape;
            ds[mem.axis] = nd;
            d.SetTypeRes(s.GetType(), ds[0], ds[1], ds[2], ds[3], ds[4], ds[5]);
            if (mem.axis == 4)
                d.AllocateOrThrow(); // ReplicateU writes into the caller's buffer
            mem.fn(d, s);
            // Enlarging: unit j takes unit floor(j ns / nd); shrinking: the last source unit
            // t with floor(t nd / ns) = j.
            const std::uint64_t ns = shape[mem.axis];
            // Source unit for each output unit. When shrinking, t rises and later units overwrite
            // earlier ones: for 3 -> 2, t = 0, 1, 2 land on 0, 0, 1, which leaves { 1, 2 }. Each
            // entry gets written, since t * nd / ns advances by less than 1.
            std::vector<std::uint64_t> from(nd);
            if (nd >= ns)
                for (std::uint64_t j = 0; j < nd; ++j)
                    from[j] = j * ns / nd;
            else
                for (std::uint64_t t = 0; t < ns; ++t)
                    from[t * nd / ns] = t;
            const std::vector<double> got = Values(d), src = Values(s);
            // inner counts the elements along the faster axes and outer those along the slower
            // ones. The factor 2 in the indexes below treats real and imaginary parts as separate
            // values.
            std::uint64_t inner = 1, outer = 1;
            for (int k = 0; k < mem.axis; ++k)
                inner *= shape[k];
            for (int k = mem.axis + 1; k < 6; ++k)
                outer *= shape[k];
            for (std::uint64_t o = 0; o < outer; ++o)
                for (std::uint64_t j = 0; j < nd; ++j)
                    for (std::uint64_t i = 0; i < 2 * inner; ++i)
                        ASSERT_EQ(got[(o * nd + j) * 2 * inner + i],
                            src[(o * ns + from[j]) * 2 * inner + i])
                            << mem.axis << " " << nd;
        }
}

TEST(Replicate, FailuresAreTracedWithTheirText)
{
    RecordingHostScope host;
    COstData s, d;
    Fill(s, qv::kTypeR4, { 2, 2, 1, 1, 1, 1 }, { 1, 2, 3, 4 });
    d.SetTypeRes(qv::kTypeR4, 2, 3, 1, 1, 1, 1); // x fine, but y differs on ReplicateX
    EXPECT_THROW(ReplicateX(d, s), const char*);
    EXPECT_TRUE(host->historyContains("error caught: ReplicateX:y resolutions not equal "));
    COstData u;
    // Only the u sizes differ, which replication along u allows, so the absent buffer is what gets
    // refused.
    u.SetTypeRes(qv::kTypeR4, 2, 2, 1, 1, 3, 1); // no buffer
    EXPECT_THROW(ReplicateU(u, s), const char*);
    EXPECT_TRUE(host->historyContains("error caught: ReplicateU:no destination buffer "));
}

TEST(Interp, LongSlabsAreCutIntoPieces)
{
    // 20000 values per v slab: more than one conversion piece. Values i + 10 k along v.
    const std::uint64_t nx = 20000;
    std::vector<double> v(nx * 3);
    for (std::uint64_t k = 0; k < 3; ++k)
        for (std::uint64_t i = 0; i < nx; ++i)
            v[k * nx + i] = double(i % 1000) + 10.0 * double(k);
    COstData s, d;
    Fill(s, qv::kTypeI4, { nx, 1, 1, 1, 1, 3 }, v);
    // Output slab k reads position k * (3 - 1) / (5 - 1) = k / 2, so the source step of 10 per
    // slab becomes 5 per output slab.
    InterpV(d, s, 5);
    const std::vector<double> got = Values(d);
    for (std::uint64_t k = 0; k < 5; ++k)
        for (std::uint64_t i = 0; i < nx; ++i)
            ASSERT_NEAR(got[k * nx + i], double(i % 1000) + 5.0 * double(k), 1e-3) << k << " " << i;
}
