// The library frame: records, masking, the host callbacks and their store rule.

#include "mrelib/alloc.h"
#include "mrelib/host.h"
#include "mrelib/params.h"
#include "tests/mrelib/memory_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using qv::test::MemoryHostScope;

// Checks the frame the library runs in: masking, the reset of the inversion record, and the calls
// that print, show status, store results and read inputs through the host. The calls run against
// an in-memory host, which keeps history, status text, outputs and inputs as plain members that
// the tests inspect. The store and read tests share a fixture with a small record and a ramp of
// numbers, so an expected value tells which source element arrived where. The host scope has to
// exist before the first host call, so it is the first thing those tests build.
TEST(MreFrame, ApplyMask)
{
    std::vector<float> v { 1, 2, 3, 4 };
    const unsigned char m[4] = { 0, 1, 7, 0 };
    // The mask is a switch here, not a factor: the byte 7 leaves 3 as it is, and a zero byte
    // clears the value.
    apply_mask(v.data(), m, 4);
    EXPECT_EQ(v, (std::vector<float> { 0, 2, 3, 0 }));
    // With either pointer null the call does nothing, so the values from the first call must still
    // stand.
    apply_mask(v.data(), nullptr, 4);
    apply_mask(nullptr, m, 4);
    EXPECT_EQ(v, (std::vector<float> { 0, 2, 3, 0 }));
}

TEST(MreFrame, ResetKeepsPageFields)
{
    inversion_params p;
    p.nx = 64;
    p.lfe_on = 1;
    p.fov[0] = 0.3f;
    // From here the fields belong to the group that survives the reset, apart from lfe_out below.
    // The two pointers take the same address, so after the reset one must be null and the other
    // still &t.
    p.data_kind = 8;
    p.di_win[1] = 11;
    p.prefilter.type = 5;
    output_target t;
    p.lfe_out = &t;
    p.pg_dir_out = &t;
    ResetInversionParams(&p);
    EXPECT_EQ(p.nx, 0);
    EXPECT_EQ(p.lfe_on, 0);
    EXPECT_FLOAT_EQ(p.fov[0], 0.24f);
    EXPECT_FLOAT_EQ(p.fov[2], 0.2f);
    EXPECT_EQ(p.lfe_out, nullptr);
    EXPECT_EQ(p.data_kind, 8);
    EXPECT_EQ(p.di_win[1], 11);
    EXPECT_EQ(p.prefilter.type, 5);
    EXPECT_EQ(p.pg_dir_out, &t);
    EXPECT_EQ(p.mask_threshold, 40);
    EXPECT_EQ(p.mask_nvoids, 1);
    EXPECT_FLOAT_EQ(p.mech_freq, 60.0f);
    EXPECT_FLOAT_EQ(p.phase_range[0], -3.14f);
    // A fresh filter record comes from its own initialisers, not from the reset. Type -1 lies
    // outside the types 2 to 7 that print a line.
    filter_params f;
    EXPECT_EQ(f.type, -1);
    EXPECT_EQ(f.res[2], 5);
    EXPECT_FLOAT_EQ(f.cut[1], 40.0f);
    EXPECT_EQ(f.order, 4);
}

// Every field of the record after the tool's reset: the reset values of the table, and the
// fields the tool's pages own left exactly as they were.
TEST(MreFrame, ResetTableFieldByField)
{
    inversion_params p;
    // Filling every byte with 0x5a gives each field a value that no reset value matches: a 4-byte
    // int reads 0x5a5a5a5a. A field the reset skips therefore can't pass by luck. The pointers
    // hold garbage too, so they may be compared but not followed.
    std::memset(static_cast<void*>(&p), 0x5a, sizeof p);
    inversion_params old;
    // The copy is taken before the reset and serves as the reference for the kept fields. A byte
    // copy also carries over any padding.
    std::memcpy(static_cast<void*>(&old), &p, sizeof p);
    ResetInversionParams(&p);

    // Reset to 0 / null.
    for (int v : { p.xyz, p.harmonic_input, p.wave_complex, p.nx, p.ny, p.nz, p.n_offsets, p.n_mag,
             p.component, p.n_components, p.step, p.n_steps, p.wave_channel[0], p.wave_channel[1],
             p.wave_channel[2], p.mag_channel, p.wsum, p.test_bar, p.smooth_mask, p.mask_nregions,
             p.mask_2d, p.ninterp, p.ampweight[0], p.ampweight[1], p.amplitude_threshold, p.disp_on,
             p.lfe_on, p.pg_on, p.di_on, p.di_aide, p.mf_on, p.dirf_on, p.dirf_2d, p.zdir_on,
             p.snr_on, p.snr_mask, p.gdc_flag, p.ldc_flag, p.meanx2_flag, p.prefilter_on,
             p.midfilter_on, p.postfilter_on })
        EXPECT_EQ(v, 0);
    for (const char* s : { p.wave_name, p.wave_name_y, p.wave_name_z, p.mag_name })
        EXPECT_EQ(s, nullptr);
    for (const output_target* t :
        { p.mask_out, p.magmask_out, p.mean_out, p.interp_out, p.amp_out, p.harmonic_out,
            p.r1i1_out, p.disp_out, p.lfe_out, p.lfe_aux_out, p.lfe_icert_out, p.lfe_imu_out,
            p.lfe_est_out, p.lfe_cert_out, p.lfe_stiff_out, p.pg_est_out, p.pg_stiff_out,
            p.di_aux_out, p.di_stiff_out, p.di_atten_out, p.di_cmu_out, p.mf_aux_out,
            p.mf_stiff_out, p.mf_atten_out, p.mf_cmu_out, p.dirf_out, p.zdir_out, p.snr_aux_out,
            p.snr_magout, p.snr_pdout, p.snr_maskout, p.ldc_out, p.ldcr_out, p.pre_out })
        EXPECT_EQ(t, nullptr);
    EXPECT_EQ(p.snr_weight_mask, nullptr);
    // Reset to other values.
    EXPECT_EQ(p.fov[0], 0.24f);
    EXPECT_EQ(p.fov[1], 0.24f);
    EXPECT_EQ(p.fov[2], 0.2f);
    EXPECT_EQ(p.store_scale, 1.0f);
    EXPECT_EQ(p.mech_freq, 60.0f);
    EXPECT_EQ(p.phase_range[0], -3.14f);
    EXPECT_EQ(p.phase_range[1], 3.14f);
    EXPECT_EQ(p.mask_threshold, 40);
    EXPECT_EQ(p.mask_nvoids, 1);
    EXPECT_EQ(p.harmonic_number, 1);
    EXPECT_EQ(p.interp_mask, 1);

    // Kept: byte for byte as before the reset.
    const auto kept = [&](const void* now, const void* before, size_t n, const char* what) {
        // Comparing bytes lets one helper serve ints, floats, pointers, arrays and nested records
        // alike, without needing an operator== for them.
        EXPECT_EQ(std::memcmp(now, before, n), 0) << what;
    };
// The macro derives address, size and failure label from one field name. sizeof covers a whole
// array such as di_win, not just its first element. A new field that the reset must leave alone
// needs a line here.
#define QV_KEPT(f) kept(&p.f, &old.f, sizeof p.f, #f)
    QV_KEPT(data_kind);
    QV_KEPT(menc);
    QV_KEPT(gradient_type);
    QV_KEPT(gradient_pairs);
    QV_KEPT(gradient_amp);
    QV_KEPT(lfe_nbands);
    QV_KEPT(lfe_nd);
    QV_KEPT(lfe_base_freq);
    QV_KEPT(lfe_octave);
    QV_KEPT(lfe_noft);
    QV_KEPT(lfe_complex);
    QV_KEPT(lfe_2d_slices);
    QV_KEPT(lfe_cert);
    QV_KEPT(lfe_cert_win);
    QV_KEPT(lfe_cert_mask);
    QV_KEPT(lfe_indiv);
    QV_KEPT(pg_win);
    QV_KEPT(pg_2d);
    QV_KEPT(pg_dir_out);
    QV_KEPT(pg_dir_on);
    QV_KEPT(pg_dir_angle);
    QV_KEPT(di_2d);
    QV_KEPT(di_win);
    QV_KEPT(di_order);
    QV_KEPT(di_sg_mode);
    QV_KEPT(di_regular);
    QV_KEPT(di_type);
    QV_KEPT(mf_win);
    QV_KEPT(mf_regular);
    QV_KEPT(dirf_angle);
    QV_KEPT(direction);
    QV_KEPT(dirf_all);
    QV_KEPT(dirf_mask);
    QV_KEPT(dirf_cut);
    QV_KEPT(dirf_order);
    QV_KEPT(dirf_axes);
    QV_KEPT(dirf_ntheta);
    QV_KEPT(zdir_reverse);
    QV_KEPT(zdir_cut);
    QV_KEPT(zdir_order);
    QV_KEPT(snr_mask_pattern);
    QV_KEPT(snr_bg_sd);
    QV_KEPT(snr_amp_scale);
    QV_KEPT(snr_threshold);
    QV_KEPT(snr_win);
    QV_KEPT(snr_bg_erode);
    QV_KEPT(ldc_win);
    QV_KEPT(prefilter);
    QV_KEPT(midfilter);
    QV_KEPT(postfilter);
#undef QV_KEPT
}

TEST(MreFrame, HistoryAndStatusRouting)
{
    MemoryHostScope host;
    host_print_line("plain");
    host_print_int("n=%d", 3);
    host_print_int2("%d of %d", 1, 2);
    // Each print call adds its own line end, so callers pass text without one.
    EXPECT_EQ(host->historyLog(), "plain\r\nn=3\r\n1 of 2\r\n");

    // Status text accumulates: pieces are joined with no separator. A leading carriage return
    // drops what was shown before, so "\rLFE" leaves just "LFE".
    host_status_text("PRE-FILTER");
    host_status_text(".");
    EXPECT_EQ(host->status, "PRE-FILTER.");
    host_status_text("\rLFE");
    EXPECT_EQ(host->status, "LFE");
    host_status_int(" %d%%", 5);
    // 2.25 is exact in binary, so one decimal is a tie, which rounds to the even digit and gives
    // 2.2, not 2.3.
    host_status_float(" %.1f", 2.25);
    EXPECT_EQ(host->status, "LFE 5% 2.2");
    // The carriage return works the same way when it stands in a format string.
    host_status_int("\r%d", 7);
    EXPECT_EQ(host->status, "7");
    host_status_clear();
    EXPECT_EQ(host->status, "");
}

TEST(MreFrame, PrintFilterLines)
{
    MemoryHostScope host;
    // The expected lines are compared whole, including the lower-case "passing" of the low passes
    // and the capital in the others. The cuts 2.5 and 40.0 are the defaults of filter_params, as
    // the loop sets nothing but the type.
    const struct {
        int type;
        const char* text;
    } cases[] = {
        { 2, "Gaussian LP filter, passing frequencies below 2.5 cycles/FOV(x)\r\n" },
        { 3, "Gaussian HP filter, Passing frequencies above 2.5 cycles/FOV(x)\r\n" },
        { 4, "Gaussian BP filter, Passing frequencies between 2.5 and 40.0 cycles/FOV(x)\r\n" },
        { 5, "Butterworth LP filter, passing frequencies below 2.5 cycles/FOV(x)\r\n" },
        { 6, "Butterworth HP filter, Passing frequencies above 2.5 cycles/FOV(x)\r\n" },
        { 7, "Butterworth BP filter, Passing frequencies between 2.5 and 40.0 cycles/FOV(x)\r\n" },
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the size check below proves one print makes exactly one
        // history entry.
        host->history.clear();
        filter_params f;
        f.type = c.type;
        host_print_filter(&f);
        ASSERT_EQ(host->history.size(), 1u);
        EXPECT_EQ(host->history[0], c.text);
    }
    host->history.clear();
    // Types on both sides of the range 2 to 7 print nothing at all, not even an empty line.
    for (int type : { -1, 0, 1, 8 }) {
        filter_params f;
        f.type = type;
        host_print_filter(&f);
    }
    EXPECT_TRUE(host->history.empty());
}

// One store "plane" in these tests is the whole 4 x 3 x 2 volume of the record, 24 values. The
// buffer holds two of them, and element i has the value i + 1: 25 is the first value of the second
// volume and 48 the last of all.
struct StoreFixture : ::testing::Test {
    MemoryHostScope host;
    inversion_params rec;
    std::vector<float> planes;
    StoreFixture()
    {
        rec.nx = 4;
        rec.ny = 3;
        rec.nz = 2;
        planes.resize(24 * 2);
        std::iota(planes.begin(), planes.end(), 1.0f);
    }
};

TEST_F(StoreFixture, StoreRuleAcrossStepsAndComponents)
{
    output_target t;
    t.name = "out";
    t.n_steps = 2;
    std::strcpy(t.window, "grey");
    t.window_kind = 0x20000;
    // Three components of step 0, two planes each, then component 1 of step 1.
    for (int c = 0; c < 3; ++c)
        host_store_planes(planes.data(), &rec, 2, nullptr, &t, c, 3);
    // The target carries the step, while the component and the component count are arguments, so
    // the caller must advance step between runs of components.
    t.step = 1;
    host_store_planes(planes.data() + 24, &rec, 1, nullptr, &t, 1, 3);
    const auto* a = host->output("out");
    ASSERT_NE(a, nullptr);
    // Still 1 after four stores: it is a flag, not a count.
    EXPECT_EQ(t.written, 1);
    EXPECT_EQ(t.result, a);
    // The last call, with k = 1, would by itself give 1 x 3 x 2 = 6 planes. The count of 12 shows
    // that this later store wrote into the array without reshaping it.
    EXPECT_EQ(a->planes, 12); // 2 planes x 3 components x 2 steps
    EXPECT_TRUE(a->window);
    EXPECT_EQ(a->look, "grey");
    EXPECT_FLOAT_EQ(a->spacing[0], 60.0f); // 0.24 m / 4 pixels in mm
    EXPECT_FLOAT_EQ(a->at(0, 0), 1.0f);
    // Component 2 starts at plane 2 x 2 = 4, so its second plane is 5, and its last voxel is
    // source element 24 + 23 = 47, value 48.
    EXPECT_FLOAT_EQ(a->at(5, 23), 48.0f); // component 2, second plane
    // Step 1, component 1 with k = 1 lands at plane step*k*b + a*k = 3 + 1.
    EXPECT_FLOAT_EQ(a->at(4, 0), 25.0f);
}

// The run's shape counts the reserved extra steps; an array that is present is reshaped in
// place (no new window, spacing as it was); without a window a new array gets spacing 1.
TEST_F(StoreFixture, ShapeWithExtraStepsAndReshape)
{
    output_target t;
    t.name = "grown";
    t.n_steps = 2;
    t.extra_steps = 1;
    t.window_kind = 0x20000;
    std::strcpy(t.window, "awave");
    host_store_planes(planes.data(), &rec, 2, nullptr, &t, 0, 1);
    const auto* a = host->output("grown");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->planes, 6); // k*b*(extra_steps + n_steps) = 2*1*3
    EXPECT_FLOAT_EQ(a->spacing[2], 100.0f); // 0.2 m over 2 slices, in mm
    EXPECT_EQ(a->look, "awave");

    // A fresh target with the same name finds the array by that name. Its own shape is 1 x 1 x 1,
    // so the six planes shrink to one.
    output_target again;
    again.name = "grown";
    again.n_steps = 1;
    host_store_planes(planes.data() + 24, &rec, 1, nullptr, &again, 0, 1);
    EXPECT_EQ(a->planes, 1);
    EXPECT_FLOAT_EQ(a->at(0, 0), 25.0f);
    EXPECT_FLOAT_EQ(a->spacing[2], 100.0f);

    output_target plain;
    plain.name = "plain";
    plain.n_steps = 1;
    host_store_planes(planes.data(), &rec, 1, nullptr, &plain, 0, 1);
    // Without window_kind no window opens, and the spacing isn't worked out from the field of
    // view: it stays 1 where the windowed array would have 60.
    EXPECT_FALSE(host->output("plain")->window);
    EXPECT_FLOAT_EQ(host->output("plain")->spacing[0], 1.0f);
}

TEST_F(StoreFixture, NullTargetAndAppend)
{
    // A null target means the result isn't wanted: no array is made and no message is printed.
    host_store_planes(planes.data(), &rec, 1, nullptr, nullptr, 0, 1);
    EXPECT_TRUE(host->outputs.empty());
    EXPECT_TRUE(host->history.empty());

    output_target t;
    t.name = "acc";
    t.n_steps = 1;
    // One volume is 24 floats of 4 bytes, 96 bytes, so the appended data goes right behind the
    // first volume.
    t.append_offset = 96;
    host_store_plane(planes.data(), &rec, 1.0f, nullptr, &t, 0, 1); // missing: nothing
    EXPECT_TRUE(host->outputs.empty());
    EXPECT_EQ(t.written, 0);

    output_target first;
    first.name = "acc";
    first.n_steps = 1;
    host_store_plane(planes.data(), &rec, 1.0f, nullptr, &first, 0, 1);
    // The same target that stored nothing above now finds its array and extends it by one plane.
    // The host notes the change as an "append" undo step.
    host_store_plane(planes.data() + 24, &rec, 1.0f, nullptr, &t, 0, 1);
    const auto* a = host->output("acc");
    ASSERT_EQ(a->planes, 2);
    EXPECT_FLOAT_EQ(a->at(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(a->at(1, 0), 25.0f);
    EXPECT_EQ(a->undo, std::vector<std::string> { "append" });
}

TEST_F(StoreFixture, RealMaskComplexAndBytes)
{
    std::vector<unsigned char> mask(24, 1);
    mask[0] = 0;
    // A mask value above 1 tells multiplying from switching: voxel 1 holds 2 and comes out as 2 x
    // 2 = 4, unlike in apply_mask, where it would stay 2.
    mask[1] = 2;
    output_target t;
    t.name = "masked";
    t.n_steps = 1;
    t.mask = 1;
    t.window_kind = 0x20000;
    host_store_real(planes.data(), mask.data(), &rec, 2, 1.0f, nullptr, &t, 0, 1);
    const auto* a = host->output("masked");
    EXPECT_FLOAT_EQ(a->spacing[0], 1.0f); // a new window's array gets spacing 1 here
    EXPECT_FLOAT_EQ(a->at(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(a->at(0, 1), 4.0f);
    EXPECT_FLOAT_EQ(a->at(1, 0), 0.0f); // the mask repeats for every plane
    // Source element 25 has the value 26, and the mask value 2 doubles it to 52.
    EXPECT_FLOAT_EQ(a->at(1, 1), 52.0f);

    output_target c;
    c.name = "cplx";
    c.n_steps = 1;
    host_store_complex(planes.data(), &rec, 1, &c);
    const auto* z = host->output("cplx");
    EXPECT_EQ(z->type, "complex r4");
    EXPECT_FLOAT_EQ(z->at(0, 3), 4.0f);
    // The source is split: 24 real values, then 24 imaginary ones. The imaginary part of voxel 3
    // is therefore element 27, value 28.
    EXPECT_FLOAT_EQ(z->at(0, 3, true), 28.0f);

    output_target m;
    m.name = "mask";
    m.n_steps = 1;
    host_store_mask(mask.data(), &rec, nullptr, &m, 0, 1);
    EXPECT_EQ(host->output("mask")->type, "n1");
    EXPECT_FLOAT_EQ(host->output("mask")->at(0, 1), 2.0f);

    // Set last, since the stores above need the host to create their arrays.
    host->refuseCreate = true;
    output_target f;
    f.name = "refused";
    f.n_steps = 1;
    host_store_planes(planes.data(), &rec, 1, nullptr, &f, 0, 1);
    EXPECT_EQ(host->output("refused"), nullptr);
    EXPECT_EQ(host->history.back(), "image alloc failed");
}

TEST_F(StoreFixture, ReadsByChannel)
{
    rec.n_offsets = 2;
    rec.n_mag = 2;
    rec.mag_name = "mag";
    rec.wave_name = "w";
    // 3 and 4 make the magnitude a whole number: channel 2 must give sqrt(9 + 16) = 5.
    host->inputs["w"].re.assign(48, 3.0f);
    host->inputs["w"].im.assign(48, 4.0f);
    host->inputs["mag"].re = planes;
    host->inputs["mag"].re[30] = -5.0f; // second volume, voxel 6
    // Room for three volumes of 24. The complex read below fills the second and third, and the -1
    // fill shows which elements a read leaves alone.
    std::vector<float> buf(72, -1.0f);
    rec.wave_channel[0] = 2;
    host_read_wave(&rec, buf.data());
    EXPECT_FLOAT_EQ(buf[47], 5.0f);
    rec.harmonic_input = 1;
    rec.wave_complex = 1;
    std::fill(buf.begin(), buf.end(), -1.0f);
    host_read_wave(&rec, buf.data());
    EXPECT_FLOAT_EQ(buf[0], -1.0f); // image 0 untouched
    EXPECT_FLOAT_EQ(buf[24], 3.0f);
    EXPECT_FLOAT_EQ(buf[48], 4.0f);
    // The two volumes are reduced to the smaller value at each voxel: voxel 0 has 1 and 25 and
    // gives 1, voxel 6 has 7 and -5 and gives -5.
    host_read_magnitude(&rec, buf.data());
    EXPECT_FLOAT_EQ(buf[0], 1.0f);
    EXPECT_FLOAT_EQ(buf[6], -5.0f);
    // This read keeps the volumes apart, one behind the other, so the last of the 48 elements is
    // 48.
    host_read_magnitude_all(&rec, buf.data());
    EXPECT_FLOAT_EQ(buf[47], 48.0f);
}

} // namespace
