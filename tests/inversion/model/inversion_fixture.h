#pragma once
// What the inversion tests share: a data space and a recording host installed for the test,
// a host that also records the image windows asked for, wave inputs as arrays of offset
// images, and a stand-in for the inversion form that fills the driver record the way its
// pages do when they are validated.

#include "core/data_space.h"
#include "inversion/model/run_inversion.h"
#include "tests/mrelib/phantoms.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace qv::test {

class WindowHost : public RecordingHost {
public:
    struct Opened {
        std::string name, palette;
        int component = 0;
    };
    std::vector<Opened> windows;
    void openImageWindow(COstData* array, std::string_view palette, int component) override
    {
        windows.push_back({ array->GetName(), std::string(palette), component });
    }
};

class StatusWindowRecorder : public StatusWindow {
public:
    std::vector<std::string> shown;
    std::function<void()> probe; // runs at every update, while the library works
    void setStatusText(std::string_view text) override
    {
        shown.emplace_back(text);
        if (probe)
            probe();
    }
};

// The inversion form as far as a run needs it: its pages' validation fills the record from
// the working set and the data; the LFE page is the active page and prepares its outputs.
class FakeForm : public InversionPages {
public:
    FakeForm(inversion_params& rec, MuParamSet& set, OutputPreparation& outputs)
        : rec_(rec)
        , set_(set)
        , outputs_(outputs)
    {
    }

    // The data the data page chose.
    int nx = 0, ny = 0, nz = 1, offsets = 8;
    std::string magName = "mag";
    // Outputs the active page asks for besides the LFE stiffness.
    bool wantCertainty = false, wantAmplitude = false, wantR1i1 = false;
    bool failValidation = false;
    bool lfeOn = true;
    output_target stiffness, certainty, amplitude, r1i1;
    std::vector<std::string> statusShown;

    int ValidatePages() override
    {
        OutputPreparation::ClearRunState(rec_);
        if (failValidation)
            return 1;
        rec_.xyz = set_.xyz;
        rec_.nx = nx;
        rec_.ny = ny;
        rec_.nz = nz;
        rec_.n_offsets = offsets;
        rec_.n_mag = offsets;
        rec_.mag_name = magName.c_str();
        rec_.mag_channel = set_.mag_iqmp;
        for (int i = 0; i < 3; ++i) {
            rec_.wave_channel[i] = set_.pdif_iqmp[i];
            rec_.fov[i] = set_.fov[i];
        }
        rec_.mech_freq = set_.mech_freq;
        rec_.wsum = set_.wsum;
        rec_.lfe_nd = set_.lfe_nd[0];
        rec_.lfe_2d_slices = set_.lfe_nd[1];
        rec_.lfe_base_freq = set_.lfe_base_freq;
        rec_.lfe_nbands = set_.lfe_nbands;
        rec_.lfe_octave = set_.lfe_octave;
        rec_.lfe_complex = set_.lfe_complex;
        if (wantR1i1 && !outputs_.InitOutputTarget(&r1i1, set_.r1i1.c_str(), "grey", 0))
            return 1;
        if (wantR1i1)
            rec_.r1i1_out = &r1i1;
        if (wantAmplitude
            && !outputs_.InitOutputTarget(&amplitude, set_.amplitude.c_str(), "grey", 1))
            return 1;
        if (wantAmplitude)
            rec_.amp_out = &amplitude;
        return 0;
    }

    int CheckOutputs() override
    {
        if (!lfeOn)
            return 0;
        rec_.lfe_on = 1;
        rec_.lfe_stiff_out
            = outputs_.InitOutputTarget(&stiffness, set_.lfe_stiff.c_str(), "aaasmo", 1);
        if (!rec_.lfe_stiff_out)
            return 1;
        if (wantCertainty) {
            rec_.lfe_cert_out
                = outputs_.InitOutputTarget(&certainty, set_.lfe_cert.c_str(), "grey", 1);
            if (!rec_.lfe_cert_out)
                return 1;
        }
        return 0;
    }

    void ShowStatus(const std::string& text) override { statusShown.push_back(text); }

private:
    inversion_params& rec_;
    MuParamSet& set_;
    OutputPreparation& outputs_;
};

// field += amplitude * w; an empty field takes w's size.
inline void addWave(WaveField& field, const WaveField& w, double amplitude)
{
    field.re.resize(w.re.size());
    field.im.resize(w.im.size());
    for (size_t i = 0; i < w.re.size(); ++i) {
        field.re[i] += float(amplitude * w.re[i]);
        field.im[i] += float(amplitude * w.im[i]);
    }
}

class InversionTest : public ::testing::Test {
protected:
    InversionTest()
    {
        CMuOptions::SetDefaults(set);
        set.dimension = 2;
        set.phase_name_x = "wave";
        set.phase_name_y = "wave_y";
        set.phase_name_z = "wave_z";
        outputs.baseName = "run";
        outputs.count = 1;
    }

    CDataSpace space;
    ScopedGlobalDataSpace useSpace { space };
    WindowHost host;
    ScopedHost useHost { host };
    inversion_params rec;
    MuParamSet set;
    OutputPreparation outputs { &space };
    FakeForm form { rec, set, outputs };

    // An "r4" array of the given sizes holding values.
    COstData* addArray(const char* name, const std::vector<float>& values, uint64_t nx, uint64_t ny,
        uint64_t nz, uint64_t nt)
    {
        COstData* a = space.NewData(kTypeR4, nx, ny, nz, nt, 1, 1, name);
        EXPECT_NE(a, nullptr);
        EXPECT_EQ(a->GetCount(), values.size());
        std::copy(values.begin(), values.end(), static_cast<float*>(a->GetBuffer()));
        return a;
    }

    // Offset images t = 0 .. n-1 of Re(U exp(i 2 pi t / n)) of a wave field, scaled.
    static std::vector<float> series(const WaveField& w, int n, double scale = 1.0)
    {
        const size_t N = w.re.size();
        std::vector<float> s(N * size_t(n));
        for (int t = 0; t < n; ++t) {
            const double ph = 2 * std::numbers::pi * t / n;
            const double c = std::cos(ph), sn = std::sin(ph);
            for (size_t i = 0; i < N; ++i)
                s[size_t(t) * N + i] = float(scale * (w.re[i] * c - w.im[i] * sn));
        }
        return s;
    }

    // The data of a run: the phase arrays of the components (x, y, z) and a constant
    // magnitude well above the mask threshold.
    void setData(const PhantomGrid& g, const std::vector<WaveField>& components, int n)
    {
        const char* names[3] = { "wave", "wave_y", "wave_z" };
        for (size_t c = 0; c < components.size(); ++c)
            addArray(names[c], series(components[c], n), uint64_t(g.nx), uint64_t(g.ny),
                uint64_t(g.nz), uint64_t(n));
        addArray("mag", std::vector<float>(size_t(g.size()) * size_t(n), 100.0f), uint64_t(g.nx),
            uint64_t(g.ny), uint64_t(g.nz), uint64_t(n));
        form.nx = g.nx;
        form.ny = g.ny;
        form.nz = g.nz;
        form.offsets = n;
        for (int i = 0; i < 3; ++i)
            set.fov[i] = g.fov[i];
        set.dimension = g.nz > 1 ? 3 : 2;
    }

    int run()
    {
        RunInversion r(rec, set, outputs, form, &space);
        const int result = r.Run();
        stepsRun = r.StepsRun();
        ampCombined = r.AmplitudeCombined();
        return result;
    }

    // The floats of image k of an array (x-y-z volume of the grid).
    std::vector<float> image(const char* name, int64_t k, int64_t volume)
    {
        COstData* a = space.FindData(name);
        if (!a || a->GetType() != kTypeR4 || int64_t(a->GetCount()) < (k + 1) * volume) {
            ADD_FAILURE() << "no image " << k << " in " << name;
            return {};
        }
        const float* p = static_cast<const float*>(a->GetBuffer()) + k * volume;
        return { p, p + volume };
    }

    // The p-quantile (0 <= p < 1) of the values at x in [x0, x1), y in [y0, y1) of an
    // nx-wide plane.
    static double quantile(
        const std::vector<float>& v, int nx, int x0, int x1, int y0, int y1, double p)
    {
        std::vector<float> inside;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                inside.push_back(v[size_t(y) * size_t(nx) + size_t(x)]);
        if (inside.empty())
            return 0;
        const size_t k = std::min(inside.size() - 1, size_t(p * double(inside.size())));
        std::nth_element(inside.begin(), inside.begin() + long(k), inside.end());
        return inside[k];
    }
    // Median of the values at x in [x0, x1), y in [y0, y1) of an nx-wide plane.
    static double median(const std::vector<float>& v, int nx, int x0, int x1, int y0, int y1)
    {
        return quantile(v, nx, x0, x1, y0, y1, 0.5);
    }

    int stepsRun = 0;
    int ampCombined = 0;
};

} // namespace qv::test
