// The Fourier-transform tool's arithmetic: the page values read into options, and arrays
// transformed along x and y against numpy.fft (1/sqrt(n); the chop after multiplies sample k
// by (-1)^k).

#include "tests/support/peer.h"
#include "tests/tools/processing/model/model_arrays.h"
#include "tools/processing/model/ft_model.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace qv::proc;
using namespace qv::test;

namespace {

std::array<CFtOptions, 6> Options(const PageFtValues& x, const PageFtValues& y)
{
    std::array<CFtOptions, 6> o;
    FillFtOptions(x, o[0]);
    FillFtOptions(y, o[1]);
    return o;
}

} // namespace

TEST(FtPage, GetOptionsCases)
{
    CFtOptions o;
    PageFtValues p;
    p.echoBox = 1;
    p.echoCentre = 5;
    FillFtOptions(p, o); // ft off: no centre, chop after kept
    EXPECT_EQ(o.kspaceCentre, 0);
    EXPECT_EQ(o.chopAfter, 1);
    EXPECT_EQ(o.filterType, 3);
    p.ftOn = 1;
    FillFtOptions(p, o);
    EXPECT_EQ(o.kspaceCentre, 5);
    EXPECT_EQ(o.chopAfter, 0);
    p.echoCentre = 0;
    FillFtOptions(p, o);
    EXPECT_EQ(o.kspaceCentre, 0);
    EXPECT_EQ(o.chopAfter, 1);
    p.zipBox = 1;
    p.zipLength = 0;
    FillFtOptions(p, o);
    EXPECT_TRUE(o.zeroFill);
    EXPECT_EQ(o.GetFtLength(7), 7u);
}

TEST(FtApply, XAndYMatchNumpy)
{
    COstData a;
    a.SetTypeRes(qv::kTypeComplexR4, 6, 4, 1, 1, 1, 1);
    a.AllocateOrThrow();
    a.SetName("a");
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(-1, 1);
    float* p = static_cast<float*>(a.GetBuffer());
    for (std::uint64_t i = 0; i < 2 * a.GetCount(); ++i)
        p[i] = d(gen);
    const std::vector<float> before = Floats(a);
    TempDir dir;
    writeFileBytes(dir / "a", before.data(), before.size() * sizeof(float));
    PageFtValues x, y;
    x.ftOn = y.ftOn = 1;
    y.chopAfter = 0;
    CFt engine;
    std::string status, failure;
    ASSERT_TRUE(ApplyFt(a, Options(x, y), engine, status, failure)) << failure;
    EXPECT_EQ(status, "a.x.y");
    EXPECT_STREQ(a.GetUndoText(), "undo ft");
    const PeerResult r = runPython("import numpy as np\n"
                                   "v=np.fromfile('"
        + (dir / "a").string()
        + "',dtype=np.float32).astype(np.float64)\n"
          "a=(v[0::2]+1j*v[1::2]).reshape(4,6)\n"
          "f=np.fft.fft(a,axis=1)/np.sqrt(6)*((-1.0)**np.arange(6))[None,:]\n"
          "f=np.fft.fft(f,axis=0)/np.sqrt(4)\n"
          "print(' '.join(repr(float(t)) for t in np.stack([f.real,f.imag],-1).ravel()))\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    const std::vector<float> got = Floats(a);
    for (float g : got) {
        float w = 0;
        ASSERT_TRUE(in >> w);
        EXPECT_NEAR(g, w, 1e-5f);
    }
}

TEST(FtApply, TypeSizesAndUndo)
{
    COstData a;
    a.SetTypeRes(qv::kTypeI2, 5, 3, 1, 1, 1, 1);
    a.AllocateOrThrow();
    a.SetName("b");
    auto* s = static_cast<std::int16_t*>(a.GetBuffer());
    for (std::uint64_t i = 0; i < a.GetCount(); ++i)
        s[i] = std::int16_t(i * 3 % 7);
    CFt engine;
    std::string status, failure;
    // No axis: a copy of the array's type and sizes, still an undo step.
    ASSERT_TRUE(ApplyFt(a, {}, engine, status, failure));
    EXPECT_EQ(a.GetType(), qv::kTypeI2);
    EXPECT_STREQ(a.GetUndoText(), "undo ft");
    a.Undo();
    // x on, "zip to" below the size: complex r4 of the same size; undo gives the integers.
    PageFtValues x, off;
    x.ftOn = 1;
    x.zipBox = 1;
    x.zipLength = 3;
    ASSERT_TRUE(ApplyFt(a, Options(x, off), engine, status, failure)) << failure;
    EXPECT_EQ(a.GetType(), qv::kTypeComplexR4);
    EXPECT_EQ(a.GetRes(0), 5u);
    x.zipLength = 8;
    ASSERT_TRUE(ApplyFt(a, Options(x, off), engine, status, failure)) << failure;
    EXPECT_EQ(a.GetRes(0), 8u);
    a.Undo();
    EXPECT_EQ(a.GetRes(0), 5u);
}

TEST(FtApply, EchoCentreOutsideTheLineLeavesTheArray)
{
    COstData a;
    a.SetTypeRes(qv::kTypeR4, 4, 2, 1, 1, 1, 1);
    a.AllocateOrThrow();
    PageFtValues x, off;
    x.ftOn = x.echoBox = 1;
    x.echoCentre = 9;
    CFt engine;
    std::string status, failure;
    EXPECT_FALSE(ApplyFt(a, Options(x, off), engine, status, failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(a.HasUndo());
    EXPECT_EQ(a.GetType(), qv::kTypeR4);
}

// u and v are transformed at the array's own length whatever "zip to" says, an echo centre on
// them is checked against that length, and partial-Fourier passes run after every full one.
TEST(FtApply, UAndVKeepTheirLengthAndEchoPassesRunLast)
{
    COstData a;
    a.SetTypeRes(qv::kTypeComplexR4, 2, 1, 1, 1, 3, 4);
    a.AllocateOrThrow();
    a.SetName("w");
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> d(-1, 1);
    float* p = static_cast<float*>(a.GetBuffer());
    for (std::uint64_t i = 0; i < 2 * a.GetCount(); ++i)
        p[i] = d(gen);
    const std::vector<float> before = Floats(a);
    TempDir dir;
    writeFileBytes(dir / "w", before.data(), before.size() * sizeof(float));
    std::array<CFtOptions, 6> o;
    PageFtValues u, v, off;
    u.ftOn = 1;
    u.chopAfter = 0;
    u.zipBox = 1;
    u.zipLength = 8;
    v.ftOn = 1;
    v.chopAfter = 0;
    v.zipBox = 1;
    v.zipLength = 16;
    FillFtOptions(off, o[0]);
    FillFtOptions(off, o[1]);
    FillFtOptions(u, o[4]);
    FillFtOptions(v, o[5]);
    CFt engine;
    std::string status, failure;
    ASSERT_TRUE(ApplyFt(a, o, engine, status, failure)) << failure;
    EXPECT_EQ(status, "w.u.v");
    EXPECT_EQ(a.GetRes(4), 3u);
    EXPECT_EQ(a.GetRes(5), 4u);
    const PeerResult r = runPython("import numpy as np\n"
                                   "v=np.fromfile('"
        + (dir / "w").string()
        + "',dtype=np.float32).astype(np.float64)\n"
          "a=(v[0::2]+1j*v[1::2]).reshape(4,3,2)\n"
          "f=np.fft.fft(np.fft.fft(a,axis=1)/np.sqrt(3),axis=0)/np.sqrt(4)\n"
          "print(' '.join(repr(float(t)) for t in np.stack([f.real,f.imag],-1).ravel()))\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    for (float g : Floats(a)) {
        float w = 0;
        ASSERT_TRUE(in >> w);
        EXPECT_NEAR(g, w, 1e-5f);
    }

    // An echo centre inside u's own length works; past it the array is left as it was.
    a.Undo();
    PageFtValues echo;
    echo.ftOn = echo.echoBox = 1;
    echo.echoCentre = 2;
    std::array<CFtOptions, 6> e;
    FillFtOptions(echo, e[4]);
    FillFtOptions(u, e[0]); // x full
    ASSERT_TRUE(ApplyFt(a, e, engine, status, failure)) << failure;
    EXPECT_EQ(status, "w.x.u"); // the full x transform first, then the partial-Fourier u pass
    a.Undo();
    echo.echoCentre = 4;
    FillFtOptions(echo, e[4]);
    EXPECT_FALSE(ApplyFt(a, e, engine, status, failure));
    EXPECT_EQ(Floats(a), before);
    EXPECT_EQ(a.GetType(), qv::kTypeComplexR4);

    // The echo pass on x runs after the full y transform although x comes first.
    std::array<CFtOptions, 6> order;
    echo.echoCentre = 1;
    FillFtOptions(echo, order[0]);
    FillFtOptions(u, order[1]);
    COstData b;
    b.SetTypeRes(qv::kTypeComplexR4, 4, 2, 1, 1, 1, 1);
    b.AllocateOrThrow();
    b.SetName("b");
    ASSERT_TRUE(ApplyFt(b, order, engine, status, failure)) << failure;
    EXPECT_EQ(status, "b.y.x");
}
