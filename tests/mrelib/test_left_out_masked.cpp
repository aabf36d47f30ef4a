// Every map stays masked. Property: for any wave data of one or three components, 2-D or
// 3-D, time series of 4 to 8 offsets or a harmonic, with samples that are certainly bad (not
// finite, or a million times the wave's amplitude) anywhere (edges and corners, whole rows
// and columns), and under every mask setting the mask page offers (smoothing, region and
// void limits, slice by slice), every output a pass stores (the maps of each estimator, the
// amplitude, displacement and mask of the harmonic step, the harmonic itself, the
// interpolated and masked-mean images, the LFE summary) reads 0 at every pixel whose samples
// it left out, and every pixel of a non-finite sample is one of them (which finite samples
// are bad is the rule's own matter, tested with it). The cases are drawn at random
// from fixed seeds; a failure names its seed and case.

#include "mrelib/bad_samples.h"
#include "tests/mrelib/pipeline_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qv::test::kPi;
using qv::test::PhantomGrid;

// 2-D: 40 x 32 pixels of 2 x 2.25 mm; 3-D: 32 x 24 x 4 voxels of 2 x 2.25 x 3 mm.
const PhantomGrid kPlane { 40, 32, 1, { 0.08f, 0.072f, 1.0f } };
const PhantomGrid kVolume { 32, 24, 4, { 0.064f, 0.054f, 0.012f } };

class LeftOutStaysMasked : public qv::test::PipelineDrivers { };

struct Case {
    bool d3 = false, xyz = false, harmonic = false;
    int offsets = 8;
    std::string text; // what was drawn
};

TEST_F(LeftOutStaysMasked, NoMaskSettingBringsALeftOutPixelBack)
{
    const char* names[3] = { "wave", "wave_y", "wave_z" };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    int cases = 0, withLeftOut = 0;
    for (unsigned seed = 1; seed <= 600; ++seed) {
        std::mt19937 rng(seed);
        const auto uniform = [&](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(rng);
        };
        const auto pick
            = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        Case c;
        c.d3 = pick(3) == 0;
        c.xyz = pick(3) == 0;
        c.harmonic = pick(4) == 0;
        const int offsetChoices[] = { 4, 5, 6, 8 };
        c.offsets = c.harmonic ? 3 : offsetChoices[pick(4)];
        const PhantomGrid& g = c.d3 ? kVolume : kPlane;
        const int64_t N = g.size(), plane = int64_t(g.nx) * g.ny;
        std::ostringstream text;
        text << "seed " << seed << (c.d3 ? ", 3-D" : ", 2-D") << (c.xyz ? ", xyz" : "")
             << (c.harmonic ? ", harmonic" : ", offsets " + std::to_string(c.offsets));

        host->outputs.clear();
        host->history.clear();
        targets.clear();
        // The wave: oblique, 6 to 16 pixels long, of any amplitude on a static offset.
        const double wavelength = uniform(6, 16) * g.pixel(0);
        const double angle = uniform(0, 2 * kPi), tilt = c.d3 ? uniform(-0.4, 0.4) : 0.0;
        const double amplitude = std::pow(10.0, uniform(-2, 3));
        for (int k = 0; k < (c.xyz ? 3 : 1); ++k) {
            const qv::test::WaveField w = qv::test::planeWave(
                g, wavelength, std::cos(angle + k), std::sin(angle + k), tilt, uniform(0, 2 * kPi));
            const double a = amplitude * uniform(0.5, 1.5), offset = uniform(-3, 3) * a;
            qv::test::MemInput in;
            if (c.harmonic) {
                for (int64_t i = 0; i < N; ++i) {
                    in.re.push_back(float(a * w.re[size_t(i)]));
                    in.im.push_back(float(a * w.im[size_t(i)]));
                }
            } else {
                in.re = qv::test::offsetSeries(w, c.offsets);
                for (float& v : in.re)
                    v = float(offset + a * v);
            }
            host->inputs[names[k]] = in;
        }
        // The magnitude: an ellipse of 1000 on 100, with a void of 100 in it and a small
        // second region of 1000 apart from it, each drawn or not.
        std::vector<float> magnitude(size_t(N), 100.0f);
        const double cx = uniform(0.3, 0.7) * g.nx, cy = uniform(0.3, 0.7) * g.ny;
        const double rx = uniform(0.25, 0.45) * g.nx, ry = uniform(0.25, 0.45) * g.ny;
        const bool voided = pick(2), islanded = pick(2);
        for (int64_t i = 0; i < N; ++i) {
            const double x = double(i % g.nx), y = double(i / g.nx % g.ny);
            const double e = std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2);
            if (e <= 1.0 && !(voided && e < 0.06))
                magnitude[size_t(i)] = 1000.0f;
            if (islanded && std::hypot(x - 2, y - 2) < 2)
                magnitude[size_t(i)] = 1000.0f;
        }
        host->inputs["mag"].re = magnitude;

        // The bad samples: 1 to 6 of them, and now and then a whole row or column.
        std::vector<unsigned char> isBad(size_t(N), 0);
        const int spots = 1 + pick(6);
        text << ", bad:";
        for (int s = 0; s < spots; ++s) {
            const int component = c.xyz ? pick(3) : 0;
            const int kind = pick(10); // 0 a row, 1 a column, else one sample
            const int z = pick(g.nz);
            const int x = pick(8) == 0 ? (pick(2) ? 0 : g.nx - 1) : pick(g.nx);
            const int y = pick(8) == 0 ? (pick(2) ? 0 : g.ny - 1) : pick(g.ny);
            const float values[]
                = { nan, inf, -inf, float(1e6 * amplitude), float(-1e6 * amplitude) };
            const int which = pick(5);
            const float value = values[which];
            const int at = c.harmonic ? pick(2) : pick(c.offsets);
            text << " [" << component << " " << (kind == 0 ? -1 : x) << "," << (kind == 1 ? -1 : y)
                 << "," << z << " #" << at << " " << value << "]";
            qv::test::MemInput& in = host->inputs[names[component]];
            std::vector<float>& part = c.harmonic && at == 1 ? in.im : in.re;
            const int64_t base = c.harmonic ? 0 : int64_t(at) * N;
            for (int yy = 0; yy < g.ny; ++yy)
                for (int xx = 0; xx < g.nx; ++xx) {
                    if ((kind != 0 && xx != x) || (kind != 1 && yy != y))
                        continue;
                    const int64_t i = int64_t(z) * plane + int64_t(yy) * g.nx + xx;
                    part[size_t(base + i)] = value;
                }
        }
        for (int k = 0; k < (c.xyz ? 3 : 1); ++k)
            for (const std::vector<float>* part :
                { &host->inputs[names[k]].re, &host->inputs[names[k]].im })
                for (size_t e = 0; e < part->size(); ++e)
                    if (!std::isfinite((*part)[e]))
                        isBad[e % size_t(N)] = 1;

        // The mask page's settings and the outputs.
        inversion_params p = baseRecord(g, c.offsets, c.xyz);
        p.mech_freq = 50.0f;
        p.mask_threshold = 400;
        p.smooth_mask = pick(2);
        const int regionChoices[] = { 0, 1, 2 }, voidChoices[] = { -1, 0, 1 };
        p.mask_nregions = regionChoices[pick(3)];
        p.mask_nvoids = voidChoices[pick(3)];
        p.mask_2d = c.d3 ? pick(2) : 0;
        text << ", smooth " << p.smooth_mask << ", regions " << p.mask_nregions << ", voids "
             << p.mask_nvoids << ", 2d " << p.mask_2d;
        if (c.harmonic) {
            p.harmonic_input = 1;
            p.wave_complex = 1;
        }
        harmonicOutputs(p);
        p.magmask_out = target("magmask");
        p.ninterp = 3;
        p.interp_out = target("interp");
        if (!c.xyz)
            p.mean_out = target("mean");
        p.lfe_on = 1;
        p.lfe_nbands = 5;
        p.lfe_base_freq = 4.0f / g.fov[0];
        p.lfe_octave = 2.0f;
        p.lfe_out = target("lfe");
        p.lfe_cert_out = target("lfe_cert");
        p.lfe_stiff_out = target("lfe_stiff");
        if (pick(3) == 0) {
            p.pg_on = 1;
            p.pg_win[0] = p.pg_win[1] = 5;
            p.pg_win[2] = 3;
            p.pg_stiff_out = target("pg_stiff");
        }
        if (pick(4) == 0) {
            p.mf_on = 1;
            p.mf_win[0] = p.mf_win[1] = 8;
            p.mf_win[2] = 1;
            p.mf_stiff_out = target("mf_stiff");
        }
        if (pick(4) == 0) {
            p.di_on = 1;
            p.di_win[0] = p.di_win[1] = 5;
            p.di_win[2] = 3;
            p.di_order[0] = p.di_order[1] = p.di_order[2] = 4;
            p.di_stiff_out = target("di_stiff");
        }
        if (!c.xyz && pick(4) == 0) {
            snrWithOutputs(p);
            text << ", snr";
        }
        SCOPED_TRACE(text.str());
        try {
            qv::test::runDriver(&p, c.d3, c.xyz);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            qv::test::endOfRunCleanUp();
            continue;
        }
        std::vector<unsigned char> left = qv::run_left_out_pixels();
        qv::test::endOfRunCleanUp();
        // Empty when nothing was left out (a finite bad line the rule kept, say).
        if (left.empty())
            left.assign(size_t(N), 0);
        ASSERT_EQ(left.size(), size_t(N));
        withLeftOut += std::count(left.begin(), left.end(), 1) > 0;
        for (int64_t i = 0; i < N; ++i)
            ASSERT_TRUE(!isBad[size_t(i)] || left[size_t(i)])
                << "non-finite pixel " << i << " kept";
        for (const auto& [name, a] : host->outputs) {
            const int64_t values
                = a.type == "n1" ? int64_t(a.bytes.size()) : int64_t(a.values.size());
            const int per = a.type == "complex r4" ? 2 : 1;
            ASSERT_EQ(values % (N * per), 0) << name;
            for (int64_t k = 0; k < values / (N * per); ++k)
                for (int64_t i = 0; i < N; ++i) {
                    if (!left[size_t(i)])
                        continue;
                    for (int q = 0; q < per; ++q) {
                        const int64_t e = (k * N + i) * per + q;
                        const double v = a.type == "n1" ? a.bytes[size_t(e)] : a.values[size_t(e)];
                        ASSERT_EQ(v, 0.0) << name << " image " << k << " pixel " << i % g.nx << ","
                                          << i / g.nx % g.ny << "," << i / plane;
                    }
                }
        }
        ++cases;
    }
    EXPECT_EQ(cases, 600);
    // Nearly every case has a non-finite sample.
    EXPECT_GT(withLeftOut, 450);
}

} // namespace
