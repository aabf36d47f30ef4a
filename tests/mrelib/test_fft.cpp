// The FFT layer against numpy.fft: 1-D strided, multi-dimensional with signed sizes,
// real packing and the 3-D real layout, round trips and the quadrant shift.

#include "mrelib/alloc.h"
#include "mrelib/fft.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {

using qv::test::randomValues;
using qv::test::runNumpy;

// Largest difference relative to the reference's largest magnitude (at least 1).
double relError(const std::vector<float>& got, const std::vector<double>& ref)
{
    EXPECT_EQ(got.size(), ref.size());
    double scale = 1.0, err = 0.0;
    for (double r : ref)
        scale = std::max(scale, std::abs(r));
    for (size_t i = 0; i < std::min(got.size(), ref.size()); ++i)
        err = std::max(err, std::abs(double(got[i]) - ref[i]));
    return err / scale;
}

class FftLayer : public ::testing::Test {
protected:
    void TearDown() override
    {
        cvfft_free_buffers();
        rvfft_free_table();
        fft_reset();
        EXPECT_EQ(qv::mem_table_count(), 0);
    }
    qv::test::MemoryHostScope host;
};

// Python side: complex helpers shared by the cases below.
const char* kComplexHelpers
    = "def c(x):\n"
      "    return x[0::2].astype(np.float64) + 1j * x[1::2]\n"
      "def il(z):\n"
      "    return np.stack([z.real, z.imag], -1)\n"
      // A volume given with its signed sizes "nx,ny,nz" and the
      // axes transformed (those of size > 1).
      "def vol(x, a):\n"
      "    nx, ny, nz = map(int, a.split(','))\n"
      "    z = c(x).reshape(abs(nz), abs(ny), abs(nx))\n"
      "    return z, [ax for ax, n in ((2, nx), (1, ny), (0, nz)) if n > 1]\n";

std::string sizesArg(int nx, int ny, int nz)
{
    return std::to_string(nx) + "," + std::to_string(ny) + "," + std::to_string(nz);
}

TEST_F(FftLayer, OneDimensionalStridedAgainstNumpy)
{
    const int sizes[] = { 1, 17, 63, 64 };
    const int64_t strides[] = { 1, 3 };
    std::vector<std::vector<float>> inputs;
    for (int n : sizes)
        inputs.push_back(randomValues(size_t(2 * n), unsigned(n)));
    const auto ref = runNumpy(std::string(kComplexHelpers)
            + "for x in inp:\n"
              "    out.append(il(np.fft.fft(c(x))))\n"
              "    out.append(il(np.fft.ifft(c(x))))\n",
        inputs);
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const int n = sizes[i];
        for (int64_t stride : strides) {
            for (int sign : { 1, -1 }) {
                SCOPED_TRACE(
                    testing::Message() << "n=" << n << " stride=" << stride << " sign=" << sign);
                // Spread the input with the stride; the gaps must stay untouched.
                std::vector<float> data(size_t(2 * n * stride), 7.0f);
                for (int k = 0; k < n; ++k) {
                    data[size_t(2 * k * stride)] = inputs[i][size_t(2 * k)];
                    data[size_t(2 * k * stride + 1)] = inputs[i][size_t(2 * k + 1)];
                }
                cvfft(data.data(), stride, n, sign);
                std::vector<float> got;
                for (int64_t k = 0; k < int64_t(data.size()) / 2; ++k) {
                    if (k % stride == 0) {
                        got.push_back(data[size_t(2 * k)]);
                        got.push_back(data[size_t(2 * k + 1)]);
                    } else {
                        EXPECT_EQ(data[size_t(2 * k)], 7.0f);
                    }
                }
                EXPECT_LT(relError(got, ref[2 * i + (sign > 0 ? 0 : 1)]), 2e-6);
                // The other direction returns the input.
                cvfft(data.data(), stride, n, -sign);
                std::vector<float> back;
                for (int k = 0; k < n; ++k) {
                    back.push_back(data[size_t(2 * k * stride)]);
                    back.push_back(data[size_t(2 * k * stride + 1)]);
                }
                const std::vector<double> orig(inputs[i].begin(), inputs[i].end());
                EXPECT_LT(relError(back, orig), 1e-6 * n);
            }
        }
    }
}

TEST_F(FftLayer, MultiDimensionalAgainstNumpy)
{
    struct Case {
        int nx, ny, nz; // signed sizes as given to GENERAL_cvfft_3d
    };
    const Case cases[] = { { 64, 17, 1 }, { 17, 63, 1 }, { 1, 17, 1 }, { 17, 1, 63 },
        { 63, 17, 64 }, { 8, -4, 1 }, { -8, 4, 1 }, { -17, -3, 63 }, { 1, 1, 64 },
        // Block widths: capped at the row length; one line per block for long lines.
        { 100, 2, 3 }, { 3, 5000, 1 }, { 2, 1, 5000 } };
    std::vector<std::vector<float>> inputs;
    std::vector<std::string> args;
    for (const auto& c : cases) {
        inputs.push_back(
            randomValues(size_t(2 * std::abs(c.nx * c.ny * c.nz)), unsigned(inputs.size())));
        args.push_back(sizesArg(c.nx, c.ny, c.nz));
    }
    const auto ref = runNumpy(std::string(kComplexHelpers)
            + "for x, a in zip(inp, args):\n"
              "    z, axes = vol(x, a)\n"
              "    out.append(il(np.fft.fftn(z, axes=axes) if axes else z))\n"
              "    out.append(il(np.fft.ifftn(z, axes=axes) if axes else z))\n",
        inputs, args);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz);
        std::vector<float> data = inputs[i];
        GENERAL_cvfft_3d(data.data(), c.nx, c.ny, c.nz, 1);
        EXPECT_LT(relError(data, ref[2 * i]), 3e-6);
        GENERAL_cvfft_3d(data.data(), c.nx, c.ny, c.nz, -1);
        const std::vector<double> orig(inputs[i].begin(), inputs[i].end());
        EXPECT_LT(relError(data, orig), 2e-6);
        data = inputs[i];
        BASE_cvfft_3d(data.data(), c.nx, c.ny, c.nz, -1);
        EXPECT_LT(relError(data, ref[2 * i + 1]), 2e-6);
    }
}

// The streamed backward transform of a spectrum whose negative half along one axis is
// zero: rows come from fill, values leave through take. Fill must never be asked for a
// zero-side row, and every volume index must be taken exactly once. Where the swapped order
// is offered, a stream that asks for it takes every value bit for bit as the plain order
// gives it, at the swapped index, each once.
TEST_F(FftLayer, StreamedBackwardAgainstNumpy)
{
    struct Case {
        int nx, ny, nz, axis; // signed sizes as given to the streamed transform
    };
    const Case cases[] = {
        { 32, 20, 9, 1 }, // rows above ny/2 left out before y
        { 20, 32, 25, 2 }, // planes above nz/2 left out; 25-point lines on panels
        { 24, 80, 5, 1 }, // 80-point lines through transposed rows
        { 16, 6, 17, 2 }, // 17-point z lines through transposed rows into the stream
        { 25, 16, 1, 1 }, // no z: each plane taken whole after y
        { 12, 17, 1, 1 }, // the same with y through transposed rows
        { 16, 9, 8, 0 }, // one-sided along x: the whole transform
        { 1, 16, 8, 2 }, // no x: the whole volume at once
        { 12, -6, 5, 2 }, // y not transformed
        { 33, 17, 9, 2 }, // odd sizes, the last z panel part full (swapped order offered)
        { 24, 80, 5, 0 }, // the swapped order, one-sided along x
    };
    struct Stream final : qv::BackwardStream {
        const std::vector<float>* spectrum;
        std::vector<float> out;
        std::vector<int> taken, filled;
        int nx, ny, nz, axis;
        bool swap = false;
        bool swapped() const override { return swap; }
        // The plain index of index i of the order taken.
        int64_t plain(int64_t i) const
        {
            if (!swap)
                return i;
            const int64_t plane = int64_t(nx) * ny, z = i / plane, x = i % plane / ny;
            return z * plane + i % ny * nx + x;
        }
        bool zeroSide(int64_t y, int64_t z) const
        {
            return (axis == 1 && y > ny / 2) || (axis == 2 && z > nz / 2);
        }
        void fill(int64_t y, int64_t z, float* row) override
        {
            ++filled[size_t(z * ny + y)];
            std::copy_n(spectrum->begin() + 2 * (z * ny + y) * nx, 2 * nx, row);
        }
        void take(int64_t first, int64_t count, const float* values) override
        {
            for (int64_t i = 0; i < count; ++i) {
                const size_t at = size_t(plain(first + i));
                ++taken[at];
                out[2 * at] = values[2 * i];
                out[2 * at + 1] = values[2 * i + 1];
            }
        }
    };
    std::vector<std::vector<float>> inputs;
    std::vector<std::string> args;
    for (const auto& c : cases) {
        const int nx = std::abs(c.nx), ny = std::abs(c.ny), nz = std::abs(c.nz);
        auto v = randomValues(size_t(2 * nx * ny * nz), unsigned(40 + inputs.size()));
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if ((c.axis == 0 && x > nx / 2) || (c.axis == 1 && y > ny / 2)
                        || (c.axis == 2 && z > nz / 2)) {
                        const size_t i = size_t((z * ny + y) * nx + x);
                        v[2 * i] = v[2 * i + 1] = 0.0f;
                    }
        inputs.push_back(v);
        args.push_back(sizesArg(c.nx, c.ny, c.nz));
    }
    const auto ref = runNumpy(std::string(kComplexHelpers)
            + "for x, a in zip(inp, args):\n"
              "    z, axes = vol(x, a)\n"
              "    out.append(il(np.fft.ifftn(z, axes=axes)))\n",
        inputs, args);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(
            testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " axis " << c.axis);
        const int nx = std::abs(c.nx), ny = std::abs(c.ny), nz = std::abs(c.nz);
        const size_t n = size_t(nx * ny * nz);
        Stream s;
        s.spectrum = &inputs[i];
        s.out.assign(2 * n, 1e9f);
        s.taken.assign(n, 0);
        s.filled.assign(size_t(ny * nz), 0);
        s.nx = nx;
        s.ny = ny;
        s.nz = nz;
        s.axis = c.axis;
        std::vector<float> work(2 * n, 5.0f); // scratch: its contents must not leak in
        cvfft_3d_backward_streamed(work.data(), c.nx, c.ny, c.nz, c.axis, s);
        EXPECT_LT(relError(s.out, ref[i]), 2e-6);
        EXPECT_EQ(std::count(s.taken.begin(), s.taken.end(), 1), int64_t(n));
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                EXPECT_EQ(s.filled[size_t(z * ny + y)], s.zeroSide(y, z) ? 0 : 1)
                    << "row " << y << " plane " << z;
        const int64_t swappedWork = cvfft_3d_swapped_work(c.nx, c.ny, c.nz);
        if (c.nx == 33 || c.nx == 24) {
            EXPECT_GT(swappedWork, 0) << "the case is there for the swapped order";
        }
        if (swappedWork == 0)
            continue;
        const std::vector<float> plainOut = s.out;
        s.swap = true;
        s.out.assign(2 * n, 1e9f);
        s.taken.assign(n, 0);
        s.filled.assign(size_t(ny * nz), 0);
        std::vector<float> big(size_t(2 * swappedWork), 5.0f);
        cvfft_3d_backward_streamed(big.data(), c.nx, c.ny, c.nz, c.axis, s);
        EXPECT_EQ(std::count(s.taken.begin(), s.taken.end(), 1), int64_t(n));
        EXPECT_TRUE(s.out == plainOut) << "swapped order";
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                EXPECT_EQ(s.filled[size_t(z * ny + y)], s.zeroSide(y, z) ? 0 : 1)
                    << "swapped, row " << y << " plane " << z;
    }
}

// The forward transform on tasks gives GENERAL_cvfft_3d's values bit for bit, over planes
// split among the tasks, runs of z lines through panels and through transposed blocks, and
// the sizes it leaves to the whole transform (a plane of an odd count of values, no z).
TEST_F(FftLayer, ForwardOnTasksAsTheWholeTransform)
{
    struct Case {
        int nx, ny, nz, tasks;
    };
    const Case cases[] = {
        { 128, 80, 25, 6 }, // 25-point z lines on panels, 80-point y lines in blocks
        { 40, 24, 17, 3 }, // 17-point z lines through transposed blocks
        { 48, 20, 9, 4 }, // fewer z panels than tasks
        { 33, 17, 9, 6 }, // an odd plane: the whole transform
        { 20, 12, 1, 2 }, // no z: the whole transform
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz);
        const auto in = randomValues(size_t(2 * c.nx * c.ny * c.nz), unsigned(c.nx + c.nz));
        auto whole = in;
        GENERAL_cvfft_3d(whole.data(), c.nx, c.ny, c.nz, 1);
        std::deque<qv::FftScratch> scratch;
        std::vector<qv::FftScratch*> own;
        for (int t = 0; t < c.tasks; ++t)
            own.push_back(&scratch.emplace_back(c.nx, c.ny, c.nz));
        auto split = in;
        cvfft_3d_forward_tasks(split.data(), c.nx, c.ny, c.nz, own.data(), c.tasks);
        EXPECT_TRUE(split == whole);
    }
}

TEST_F(FftLayer, SingleAxisWalks)
{
    const int nx = 5, ny = 6, nz = 7;
    const auto in = randomValues(size_t(2 * nx * ny * nz), 99);
    const auto ref = runNumpy(std::string(kComplexHelpers)
            + "z = c(inp[0]).reshape(7, 6, 5)\n"
              "out = [il(np.fft.fft(z, axis=1)), il(np.fft.ifft(z, axis=0))]\n",
        { in });
    auto data = in;
    cvfft_3d_yonly_flip(data.data(), nx, ny, nz, 1);
    EXPECT_LT(relError(data, ref[0]), 2e-6);
    data = in;
    cvfft_3d_zonly_flip(data.data(), nx, ny, nz, -1);
    EXPECT_LT(relError(data, ref[1]), 2e-6);
}

TEST_F(FftLayer, RealPackingAgainstNumpy)
{
    const int sizes[] = { 2, 8, 64 };
    std::vector<std::vector<float>> inputs;
    for (int n : sizes)
        inputs.push_back(randomValues(size_t(n), unsigned(n + 5)));
    const auto ref = runNumpy("for x in inp:\n"
                              "    X = np.fft.rfft(x.astype(np.float64))\n"
                              "    p = np.stack([X.real, X.imag], -1).ravel()\n"
                              "    p[1] = X[-1].real\n"
                              "    out.append(p[:len(x)])\n",
        inputs);
    for (size_t i = 0; i < std::size(sizes); ++i) {
        auto data = inputs[i];
        rvfft(data.data(), sizes[i], 1);
        EXPECT_LT(relError(data, ref[i]), 2e-6) << sizes[i];
        rvfft(data.data(), sizes[i], -1);
        const std::vector<double> orig(inputs[i].begin(), inputs[i].end());
        EXPECT_LT(relError(data, orig), 2e-6) << sizes[i];
    }
    // A constant sequence: bin 0 only.
    std::vector<float> flat(8, 0.5f);
    rvfft(flat.data(), 8, 1);
    EXPECT_FLOAT_EQ(flat[0], 4.0f);
    for (size_t k = 1; k < 8; ++k)
        EXPECT_NEAR(flat[k], 0.0f, 1e-7);
    rvfft(flat.data(), 8, -1);
    for (float v : flat)
        EXPECT_FLOAT_EQ(v, 0.5f);
    // Odd lengths cannot be packed: untouched, with a history line.
    std::vector<float> odd { 1, 2, 3 };
    rvfft(odd.data(), 3, 1);
    EXPECT_EQ(odd, (std::vector<float> { 1, 2, 3 }));
    EXPECT_NE(host->historyLog().find("rvfft"), std::string::npos);
}

TEST_F(FftLayer, RealVolumeLayoutAgainstNumpy)
{
    struct Case {
        int nx, ny, nz;
    };
    const Case cases[] = { { 1, 17, 1 }, { 17, 1, 1 }, { 63, 17, 1 }, { 64, 17, 4 }, { 64, 1, 1 },
        { 17, 63, 64 }, { 1, 1, 1 } };
    std::vector<std::vector<float>> inputs;
    std::vector<std::string> args;
    for (const auto& c : cases) {
        inputs.push_back(randomValues(size_t(c.nx * c.ny * c.nz), unsigned(40 + inputs.size())));
        args.push_back(
            std::to_string(c.nx) + "," + std::to_string(c.ny) + "," + std::to_string(c.nz));
    }
    const auto ref = runNumpy("for x, a in zip(inp, args):\n"
                              "    nx, ny, nz = map(int, a.split(','))\n"
                              "    X = np.fft.rfftn(x.astype(np.float64).reshape(nz, ny, nx))\n"
                              "    out.append(np.stack([X.real, X.imag], -1))\n",
        inputs, args);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz);
        const size_t w = size_t(c.nx / 2 + 1);
        std::vector<float> buf(size_t(c.ny * c.nz) * size_t(c.nx + 2), -9.0f);
        std::copy(inputs[i].begin(), inputs[i].end(), buf.begin());
        rvfft_3d(buf.data(), c.nx, c.ny, c.nz, 1);
        const std::vector<float> spectrum(
            buf.begin(), buf.begin() + long(2 * w * size_t(c.ny * c.nz)));
        EXPECT_LT(relError(spectrum, ref[i]), 3e-6);
        rvfft_3d(buf.data(), c.nx, c.ny, c.nz, -1);
        const std::vector<float> back(buf.begin(), buf.begin() + long(inputs[i].size()));
        const std::vector<double> orig(inputs[i].begin(), inputs[i].end());
        EXPECT_LT(relError(back, orig), 2e-6);
    }
}

TEST_F(FftLayer, QuadrantShift)
{
    std::vector<float> img { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    EXPECT_EQ(shift_2d(img.data(), 3, 3), img.data());
    EXPECT_EQ(img[0], 5.0f);
    EXPECT_EQ(img, (std::vector<float> { 5, 6, 4, 8, 9, 7, 2, 3, 1 }));

    std::vector<float> a(20);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = float(i);
    const auto ref = runNumpy("out = [np.fft.ifftshift(inp[0].reshape(4, 5))]", { a });
    shift_2d(a.data(), 5, 4);
    EXPECT_EQ(relError(a, ref[0]), 0.0);

    std::vector<float> one { 3 };
    EXPECT_EQ(shift_2d(one.data(), 1, 1), one.data());
    EXPECT_EQ(shift_2d(one.data(), 0, 1), nullptr);
    EXPECT_EQ(shift_2d(one.data(), 1, -1), nullptr);
}

TEST_F(FftLayer, PlansStayValidAcrossBuffersAndCleanUp)
{
    // The same geometry on buffers of different alignment, after a clean-up too.
    std::vector<float> big(2 * 64 + 2);
    for (int round = 0; round < 2; ++round) {
        for (size_t offset : { size_t(0), size_t(2) }) {
            std::fill(big.begin(), big.end(), 0.0f);
            big[offset] = 1.0f; // an impulse: a flat spectrum
            cvfft(big.data() + offset, 1, 64, 1);
            for (int k = 0; k < 64; ++k)
                EXPECT_FLOAT_EQ(big[offset + size_t(2 * k)], 1.0f);
        }
        cvfft_free_buffers();
    }
}

} // namespace
