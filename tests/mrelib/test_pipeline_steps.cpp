// Pipeline steps: the phase offset filter against (2/n) Re/Im of numpy.fft along t at the
// harmonic, synth_image inverting it, the harmonic step with its outputs, the DC and
// masked-mean steps, the displacement scale, and the reset between runs.

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/pipeline_steps.h"
#include "mrelib/run_reset.h"
#include "mrelib/sequence.h"
#include "tests/mrelib/memory_host.h"
#include "tests/mrelib/numpy_oracle.h"
#include "tests/mrelib/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::test::randomValues;
using Bytes = std::vector<unsigned char>;
using qv::test::kPi;

class PipelineSteps : public ::testing::Test {
protected:
    ~PipelineSteps() override { EXPECT_EQ(qv::mem_table_count(), 0); }
    qv::test::MemoryHostScope host;
};

TEST_F(PipelineSteps, PhaseOffsetFilterAgainstNumpyFft)
{
    struct Case {
        int a, b, n, h;
    };
    // 5000 x 1 with 8 offsets runs through several blocks of pixels and a short last one.
    for (const Case c : { Case { 37, 5, 3, 1 }, Case { 37, 5, 4, 1 }, Case { 11, 3, 8, 3 },
             Case { 5000, 1, 8, 2 }, Case { 6, 7, 9, 0 } }) {
        const int64_t image = int64_t(c.a) * c.b;
        const auto in = randomValues(size_t(image * c.n), unsigned(c.a + c.n), -2.0f, 2.0f);
        const auto ref = qv::test::runNumpy("n, h = int(args[0]), int(args[1])\n"
                                            "x = inp[0].astype(np.float64).reshape(n, -1)\n"
                                            "f = np.fft.fft(x, axis=0)[h] * 2.0 / n\n"
                                            "out = [f.real, f.imag]\n",
            { in }, { std::to_string(c.n), std::to_string(c.h) });
        auto data = in;
        phase_offset_filter_2d(data.data(), c.a, c.b, c.n, c.h);
        const std::string label = std::to_string(c.n) + " offsets, h " + std::to_string(c.h);
        for (int64_t i = 0; i < image; ++i) {
            EXPECT_NEAR(data[size_t(image + i)], ref[0][size_t(i)], 2e-6 * c.n) << label;
            EXPECT_NEAR(data[size_t(2 * image + i)], ref[1][size_t(i)], 2e-6 * c.n) << label;
            EXPECT_EQ(data[size_t(i)], in[size_t(i)]) << label;
        }
        for (int64_t i = 3 * image; i < image * c.n; ++i)
            ASSERT_EQ(data[size_t(i)], in[size_t(i)]) << label;
    }
    // Harmonics above (n - 1) / 2, and fewer than three offsets: nothing changes.
    for (const auto& [n, h] :
        { std::pair { 2, 1 }, std::pair { 4, 2 }, std::pair { 2, 0 }, std::pair { 1, 0 } }) {
        auto data = randomValues(size_t(4 * 3), 1, -2.0f, 2.0f);
        const auto before = data;
        phase_offset_filter_2d(data.data(), 2, 2, n, h);
        EXPECT_EQ(data, before) << n << " offsets, h " << h;
    }
    // A pure cosine gives (A, 0); a constant gives (0, 0).
    std::vector<float> cosine(8 * 2);
    for (int t = 0; t < 8; ++t) {
        cosine[size_t(2 * t)] = 3.0f * float(std::cos(2 * kPi * t / 8));
        cosine[size_t(2 * t + 1)] = 5.0f;
    }
    phase_offset_filter_2d(cosine.data(), 2, 1, 8, 1);
    EXPECT_NEAR(cosine[2], 3.0f, 1e-6);
    EXPECT_NEAR(cosine[4], 0.0f, 1e-6);
    EXPECT_NEAR(cosine[3], 0.0f, 1e-6);
    EXPECT_NEAR(cosine[5], 0.0f, 1e-6);
}

TEST_F(PipelineSteps, SynthImageInvertsTheFilter)
{
    // x_t = A cos(2 pi h t / n + theta) per pixel: the filter gives A e^(i theta) and the
    // synthesis of k = t over n steps gives x_t back.
    const int a = 6, b = 4, n = 8, h = 2;
    const int64_t image = a * b;
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> amp(0.5, 3.0), ph(-kPi, kPi);
    std::vector<float> data(size_t(image * n));
    for (int64_t i = 0; i < image; ++i) {
        const double A = amp(gen), theta = ph(gen);
        for (int t = 0; t < n; ++t)
            data[size_t(t * image + i)] = float(A * std::cos(2 * kPi * h * t / n + theta));
    }
    const auto original = data;
    phase_offset_filter_2d(data.data(), a, b, n, h);
    const float* pair = data.data() + image;
    float* out = nullptr;
    for (int k = 0; k < n; ++k) {
        float* img = synth_image(pair, &out, image, h, k, n, 0.0f);
        ASSERT_EQ(img, out);
        for (int64_t i = 0; i < image; ++i)
            EXPECT_NEAR(img[i], original[size_t(k * image + i)], 1e-5) << "k " << k;
    }
    // Release: the block synth_image allocated is freed and the variable nulled.
    EXPECT_EQ(synth_image(pair, &out, image, h, n, n, 0.0f), nullptr);
    EXPECT_EQ(out, nullptr);
    // k = 0 gives the real plane; an offset raises every value; a caller's buffer stays.
    std::vector<float> mine(static_cast<size_t>(image));
    float* buffer = mine.data();
    synth_image(pair, &buffer, image, h, 0, 4, 128.0f);
    EXPECT_EQ(mine[3], pair[3] + 128.0f);
    synth_image(pair, &buffer, image, h, -1, 4, 0.0f);
    EXPECT_EQ(buffer, mine.data());
}

TEST_F(PipelineSteps, StoredTimeImages)
{
    const int nx = 3, ny = 2;
    inversion_params p;
    p.nx = nx;
    p.ny = ny;
    p.nz = 1;
    p.n_offsets = 4;
    p.ninterp = 4;
    p.data_kind = 8;
    p.harmonic_number = 1;
    output_target interp, dirf;
    interp.name = "interp";
    dirf.name = "dirf";
    interp.n_steps = dirf.n_steps = 1;
    p.interp_out = &interp;
    p.dirf_out = &dirf;
    p.dirf_mask = 1;
    const std::vector<float> pair { 1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6 };
    const Bytes mask { 1, 1, 0, 1, 1, 1 };
    store_interp_images(pair.data(), mask.data(), &p, 1, 3);
    const auto* out = host->output("interp");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->planes, 12);
    // Image 1 of 4 (a quarter cycle): re cos(pi/2) - im sin(pi/2) + 128 = 128 - im.
    EXPECT_NEAR(out->at(5, 0), 129.0f, 1e-5);
    EXPECT_EQ(out->at(4, 0), 129.0f);
    EXPECT_EQ(out->at(5, 2), 0.0f); // masked
    EXPECT_EQ(host->statusCalls,
        (std::vector<std::string> { "interpolating images", ".", ".", ".", "<clear>" }));
    store_dirf_images(pair.data(), mask.data(), &p, 0, 1);
    EXPECT_EQ(host->output("dirf")->planes, 4);
    EXPECT_NEAR(host->output("dirf")->at(2, 4), -5.0f, 1e-5);
    EXPECT_EQ(host->output("dirf")->at(2, 2), 0.0f);
}

TEST_F(PipelineSteps, HarmonicStep)
{
    const int nx = 4, ny = 1;
    const int64_t n = nx * ny;
    inversion_params p;
    p.nx = nx;
    p.ny = ny;
    p.nz = 1;
    p.amplitude_threshold = 2;
    p.disp_on = 1;
    p.menc = 2.0f;
    p.phase_range[0] = -float(kPi);
    p.phase_range[1] = float(kPi);
    p.ampweight[0] = 1;
    output_target disp, maskOut, amp;
    disp.name = "disp";
    maskOut.name = "mask";
    amp.name = "amp";
    disp.n_steps = maskOut.n_steps = amp.n_steps = 1;
    p.disp_out = &disp;
    p.mask_out = &maskOut;
    p.amp_out = &amp;
    // Amplitudes 5, 1 (below the threshold), 0, 400; the last sample is outside the mask.
    std::vector<float> pair { 3, 1, 0, 0, 4, 0, 0, 400 };
    Bytes mask { 1, 1, 1, 0 };
    std::vector<float> phase(n), copy(n, -1.0f);
    harmonic_step(&p, pair.data(), phase.data(), copy.data(), mask.data(), 1, 3);
    EXPECT_EQ(mask, (Bytes { 1, 0, 0, 0 }));
    EXPECT_EQ(copy, (std::vector<float> { 5, 1, 0, 400 }));
    EXPECT_FLOAT_EQ(phase[0], float(std::atan2(4.0, 3.0)));
    EXPECT_EQ(phase[1], 0.0f);
    EXPECT_EQ(phase[2], 0.0f);
    // Division by the amplitude: the unit phasor; amplitude 0 gives 0.
    EXPECT_FLOAT_EQ(pair[0], 0.6f);
    EXPECT_FLOAT_EQ(pair[4], 0.8f);
    EXPECT_EQ(pair[2], 0.0f);
    EXPECT_EQ(pair[6], 0.0f);
    // menc = 2 with a phase range of 2 pi: 2 microns per unit of amplitude.
    const auto* d = host->output("disp");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->planes, 3);
    EXPECT_NEAR(d->at(1, 0), 10.0f, 1e-5);
    EXPECT_EQ(d->at(1, 1), 0.0f);
    EXPECT_EQ(host->output("mask")->bytes[size_t(n)], 1);
    // Amplitude then degrees per component: planes 2a, 2a + 1 of 2b.
    const auto* a = host->output("amp");
    EXPECT_EQ(a->planes, 6);
    EXPECT_EQ(a->at(2, 0), 5.0f);
    EXPECT_NEAR(a->at(3, 0), std::atan2(4.0, 3.0) * 57.29578, 1e-4);
    EXPECT_EQ(a->at(2, 3), 0.0f);

    // Suppression to a limit of 100: an amplitude of 400 scales the pair by 0.25.
    p.ampweight[0] = 0;
    p.ampweight[1] = 100;
    p.disp_on = 0;
    std::vector<float> big { 400, 0, 0, 50, 0, 0 }; // re 400, 0, 0; im 50, 0, 0
    const std::vector<float> amplitude { 400, 50, 0 };
    amplitude_suppression(amplitude.data(), big.data(), 3, 100.0f);
    EXPECT_EQ(big, (std::vector<float> { 100, 0, 0, 12.5f, 0, 0 }));
}

// A caller that keeps no phase: the amplitude output still carries the phase in degrees,
// and the mask and the divided pair are those of a call that keeps it.
TEST_F(PipelineSteps, HarmonicStepWithoutKeptPhase)
{
    const int nx = 5;
    inversion_params p;
    p.nx = nx;
    p.ny = p.nz = 1;
    p.amplitude_threshold = 2;
    p.ampweight[0] = 1;
    output_target amp;
    amp.name = "amp";
    amp.n_steps = 1;
    // Amplitudes 5, 1 (below the threshold), 13, 2.5, 0; phases in four quadrants.
    const std::vector<float> pair { 3, -1, -5, 1.5f, 0, 4, 0, -12, -2, 0 };
    const Bytes mask { 1, 1, 1, 1, 0 };
    for (const bool stored : { true, false }) {
        p.amp_out = stored ? &amp : nullptr;
        auto kept = pair, dropped = pair;
        auto keptMask = mask, droppedMask = mask;
        std::vector<float> phase(nx);
        harmonic_step(&p, kept.data(), phase.data(), nullptr, keptMask.data(), 0, 1);
        const std::vector<float> keptAmp
            = stored ? host->output("amp")->values : std::vector<float> {};
        harmonic_step(&p, dropped.data(), nullptr, nullptr, droppedMask.data(), 0, 1);
        EXPECT_EQ(droppedMask, (Bytes { 1, 0, 1, 1, 0 })) << stored;
        EXPECT_EQ(droppedMask, keptMask) << stored;
        EXPECT_EQ(dropped, kept) << stored;
        EXPECT_FLOAT_EQ(dropped[2], -5.0f / 13.0f);
        if (stored) {
            EXPECT_EQ(host->output("amp")->values, keptAmp);
            EXPECT_NEAR(host->output("amp")->at(1, 2), std::atan2(-12.0, -5.0) * 57.29578, 1e-4);
            EXPECT_NEAR(host->output("amp")->at(1, 3), std::atan2(-2.0, 1.5) * 57.29578, 1e-4);
            EXPECT_EQ(host->output("amp")->at(1, 1), 0.0f); // below the threshold
        }
    }
}

TEST_F(PipelineSteps, DisplacementScale)
{
    inversion_params p;
    p.menc = 2.0f;
    p.phase_range[0] = -float(kPi);
    p.phase_range[1] = float(kPi);
    EXPECT_FLOAT_EQ(displacement_scale(&p), 2.0f);
    // Encoding gradients at 60 Hz: half periods rounded up to 8336 us; in the other model
    // a period of 16664 us, and a lobe of 184 us, or, for a strong gradient whose lobes do
    // not fit, 4164 us at the reduced amplitude 4164/184.
    p = inversion_params {};
    p.gradient_pairs = 2;
    p.gradient_amp = 2.2f;
    p.gradient_type = 1;
    EXPECT_FLOAT_EQ(displacement_scale(&p), 5.099133014678955f);
    p.gradient_type = 0;
    EXPECT_FLOAT_EQ(displacement_scale(&p), 4.097254276275635f);
    p.gradient_amp = 100.0f;
    EXPECT_FLOAT_EQ(displacement_scale(&p), 0.7786566615104675f);
}

TEST_F(PipelineSteps, DcRemovalAndMaskedMean)
{
    std::vector<float> data { 1, 2, 3, 10, 10, 20, 30, 10 };
    const Bytes mask { 1, 1, 1, 0 };
    global_dc_removal(data.data(), mask.data(), 4, 2);
    EXPECT_EQ(data, (std::vector<float> { -1, 0, 1, 0, -10, 0, 10, 0 }));
    EXPECT_EQ(host->statusCalls, (std::vector<std::string> { "Global DC removal ", "<clear>" }));
    const Bytes none(4, 0);
    std::vector<float> all { 1, 2, 3, 4 };
    global_dc_removal(all.data(), none.data(), 4, 1);
    EXPECT_EQ(all, std::vector<float>(4, 0.0f));

    EXPECT_EQ(masked_mean_fill(data.data(), none.data(), 4, 2), nullptr);
    EXPECT_EQ(qv::mem_table_count(), 0);
    const std::vector<float> v { 1, 2, 3, 99, 4, 5, 6, 99 };
    float* m = masked_mean_fill(v.data(), mask.data(), 4, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::vector<float>(m, m + 8), (std::vector<float> { 1, 2, 3, 3.5f, 4, 5, 6, 3.5f }));
    EXPECT_EQ(mem_free_all(0), 0); // a kept block
    EXPECT_EQ(mem_free(&m, 1), 1);
}

TEST_F(PipelineSteps, RunResetAfterAnError)
{
    // Sequences and the synthesis cache are left behind by a run that ends in an error;
    // the tool's end-of-run clean-up frees every block (the sequences with them), and the
    // reset before the next run forgets the cache: numbering starts again at 1 and a fresh
    // synthesis owns its own output.
    int number = 0;
    const std::vector<float> ones(6, 1.0f);
    ASSERT_EQ(ADD_weighted_sum(&number, ones.data(), nullptr, 6, 0, 0), nullptr);
    int other = 0;
    for (int i = 0; i < 17; ++i) { // enough sequences to grow the table once
        other = 0;
        ADD_weighted_sum(&other, ones.data(), nullptr, 2, 0, 0);
    }
    float* image = nullptr;
    synth_image(ones.data(), &image, 3, 1, 1, 4, 0.0f);
    EXPECT_THROW(host_error_exit(), qv::mre_out_of_memory);
    EXPECT_NE(number, 0);
    mem_free_all(1);
    EXPECT_EQ(image, nullptr);

    inversion_params p;
    ResetInversionParams(&p);
    EXPECT_EQ(qv::sequence_count(), 0);
    number = 0;
    ASSERT_EQ(ADD_weighted_sum(&number, ones.data(), nullptr, 6, 0, 0), nullptr);
    EXPECT_EQ(number, 1);
    float* avg = nullptr;
    ASSERT_EQ(CALC_weighted_avg(&number, 0, &avg, 6, 0, 1), nullptr);
    EXPECT_EQ(avg[5], 1.0f);
    mem_free(&avg, 1);
    // A fresh synthesis after the reset owns and releases its own output.
    float* next = nullptr;
    synth_image(ones.data(), &next, 3, 1, 2, 4, 0.0f);
    synth_image(ones.data(), &next, 3, 1, 4, 4, 0.0f);
    EXPECT_EQ(next, nullptr);
}

} // namespace
