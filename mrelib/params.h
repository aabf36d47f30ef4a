#pragma once
// The records that the wave-inversion tool fills and hands to the processing library:
// the driver record `inversion_params`, its filter blocks `filter_params` and the
// output descriptions `output_target`.
//
// Library conventions (every file of mrelib/ follows them):
// - images are flat float arrays, x fastest, then y, z (slice) and the offset index;
// - sizes travel as separate 32-bit ints, products are formed in 64 bits;
// - a mask is one byte per voxel, 0 outside and anything else inside;
// - every block the library allocates is registered in the allocation table (alloc.h).

#include <cstdint>

namespace qv {
struct WaveDecision;
}

// One filter stage (pre-, mid- or post-filter) of a parameter set.
struct filter_params {
    // -1 none; 0 mean, 1 median (window filters); 2 Gaussian low pass, 3 Gaussian high
    // pass, 4 Gaussian band pass, 5 Butterworth low pass, 6 Butterworth high pass,
    // 7 Butterworth band pass.
    int32_t type = -1;
    int32_t res[3] = { 5, 5, 5 }; // window size x, y, z of the window filters
    float cut[2] = { 2.5f, 40.0f }; // cut-offs in cycles per field of view (x)
    int32_t order = 4; // Butterworth order
};

// Where one output of a run goes; the library passes it unchanged to the store callbacks.
struct output_target {
    const char* name = nullptr; // output array name
    char window[128] = {}; // look of the window to open for a new output, empty for none
    uint32_t window_kind = 0; // 0x20000 when a window is to be opened
    int32_t written = 0; // set to 1 by the first store of a run
    int32_t step = 0; // current step, set by the tool before each driver call
    int32_t n_steps = 0; // steps of the run
    int32_t extra_steps = 0; // further steps reserved in the output
    int32_t mask = 0; // multiply stored values by the mask bytes where a mask is given
    uint64_t append_offset = 0; // byte offset at which the run appends; 0 = new/overwrite
    void* result = nullptr; // the output array once created (owned by the host)
};

// The driver record. Default member values are the values after the tool's reset; the
// fields the reset keeps start from the defaults of a fresh parameter set.
struct inversion_params {
    int32_t xyz = 0;
    int32_t harmonic_input = 0;
    int32_t wave_complex = 0;
    int32_t nx = 0, ny = 0, nz = 0;
    int32_t n_offsets = 0;
    int32_t n_mag = 0;
    int32_t component = 0;
    int32_t n_components = 0;
    int32_t step = 0;
    int32_t n_steps = 0;
    const char* wave_name = nullptr;
    const char* wave_name_y = nullptr;
    const char* wave_name_z = nullptr;
    int32_t wave_channel[3] = { 0, 0, 0 };
    // The decision on the bad samples of the wave data of each component (bad_samples.h),
    // made on the user's arrays before the run (the unwrap, the pre-filter) touched them,
    // or null: the drivers then decide on the data they read. Not owned.
    const qv::WaveDecision* wave_decision[3] = { nullptr, nullptr, nullptr };
    // Pixels whose samples were left out (nx * ny * nz bytes, 1: left out), or null for none:
    // no step of a pass (the smoothing of the amplitude mask) brings one of them back into
    // the mask. A caller hands the pixels left out of the run's other components
    // (qv::judge_run); the drivers add their own for the length of a pass. Not owned.
    const unsigned char* left_out = nullptr;
    const char* mag_name = nullptr;
    int32_t mag_channel = 0;
    int32_t wsum = 0;
    float fov[3] = { 0.24f, 0.24f, 0.2f };
    int32_t data_kind = 0; // kept
    float store_scale = 1.0f;
    float mech_freq = 60.0f;
    int32_t test_bar = 0;
    float phase_range[2] = { -3.14f, 3.14f };
    // The phase range as the user chose it ("-pi ... +pi"), a static text, or null: the
    // run's messages then give its two ends.
    const char* phase_range_text = nullptr;
    int32_t mask_threshold = 40;
    int32_t smooth_mask = 0;
    int32_t mask_nregions = 0;
    int32_t mask_nvoids = 1;
    int32_t mask_2d = 0;
    output_target* mask_out = nullptr;
    output_target* magmask_out = nullptr;
    output_target* mean_out = nullptr;
    int32_t ninterp = 0;
    output_target* interp_out = nullptr;
    int32_t harmonic_number = 1;
    int32_t interp_mask = 1;
    int32_t ampweight[2] = { 0, 0 };
    int32_t amplitude_threshold = 0;
    output_target* amp_out = nullptr;
    output_target* harmonic_out = nullptr;
    output_target* r1i1_out = nullptr;
    int32_t disp_on = 0;
    float menc = 0.0f; // kept
    int32_t gradient_type = 0; // kept
    int32_t gradient_pairs = 0; // kept
    float gradient_amp = 0.0f; // kept
    output_target* disp_out = nullptr;
    int32_t lfe_on = 0;
    int32_t lfe_nbands = 0; // kept
    int32_t lfe_nd = 0; // kept
    float lfe_base_freq = 0.0f; // kept
    float lfe_octave = 0.0f; // kept
    int32_t lfe_noft = 0; // kept
    int32_t lfe_complex = 0; // kept
    int32_t lfe_2d_slices = 0; // kept
    int32_t lfe_cert = 0; // kept
    int32_t lfe_cert_win[3] = { 0, 0, 0 }; // kept
    int32_t lfe_cert_mask = 0; // kept
    output_target* lfe_out = nullptr;
    int32_t lfe_indiv = 0; // kept
    output_target* lfe_aux_out = nullptr;
    output_target* lfe_icert_out = nullptr;
    output_target* lfe_imu_out = nullptr;
    output_target* lfe_est_out = nullptr;
    output_target* lfe_cert_out = nullptr;
    output_target* lfe_stiff_out = nullptr;
    int32_t pg_on = 0;
    int32_t pg_win[3] = { 0, 0, 0 }; // kept
    int32_t pg_2d = 0; // kept
    output_target* pg_est_out = nullptr;
    output_target* pg_stiff_out = nullptr;
    output_target* pg_dir_out = nullptr; // kept
    int32_t pg_dir_on = 0; // kept
    float pg_dir_angle = 0.0f; // kept
    int32_t di_on = 0;
    int32_t di_2d = 0; // kept
    int32_t di_aide = 0;
    int32_t di_win[3] = { 0, 0, 0 }; // kept; 3-D: z, y, x; 2-D: y, x
    int32_t di_order[3] = { 0, 0, 0 }; // kept; same axis order
    int32_t di_sg_mode = 0; // kept
    float di_regular = 0.0f; // kept
    int32_t di_type = 0; // kept; 0 old SG, 1 Farid, 2 Romano, 3 SG
    output_target* di_aux_out = nullptr;
    output_target* di_stiff_out = nullptr;
    output_target* di_atten_out = nullptr;
    output_target* di_cmu_out = nullptr;
    int32_t mf_on = 0;
    int32_t mf_win[3] = { 0, 0, 0 }; // kept; [0] y, [1] x, [2] z
    float mf_regular = 0.0f; // kept
    output_target* mf_aux_out = nullptr;
    output_target* mf_stiff_out = nullptr;
    output_target* mf_atten_out = nullptr;
    output_target* mf_cmu_out = nullptr;
    int32_t dirf_on = 0;
    int32_t dirf_2d = 0;
    float dirf_angle = 0.0f; // kept
    float direction[3] = { 0.0f, 0.0f, 0.0f }; // kept
    output_target* dirf_out = nullptr;
    int32_t dirf_all = 0; // kept
    int32_t dirf_mask = 0; // kept
    float dirf_cut[2] = { 0.0f, 0.0f }; // kept
    int32_t dirf_order = 0; // kept
    int32_t dirf_axes[3] = { 0, 0, 0 }; // kept
    float dirf_ntheta = 0.0f; // kept
    int32_t zdir_on = 0;
    float zdir_reverse = 0.0f; // kept
    float zdir_cut[2] = { 0.0f, 0.0f }; // kept
    int32_t zdir_order = 0; // kept
    output_target* zdir_out = nullptr;
    int32_t snr_on = 0;
    int32_t snr_mask = 0;
    int32_t snr_mask_pattern = 0; // kept
    float snr_bg_sd = 0.0f; // kept
    float snr_amp_scale = 0.0f; // kept
    float snr_threshold = 0.0f; // kept
    int32_t snr_win[3] = { 0, 0, 0 }; // kept
    int32_t snr_bg_erode[3] = { 0, 0, 0 }; // kept
    output_target* snr_aux_out = nullptr;
    output_target* snr_magout = nullptr;
    output_target* snr_pdout = nullptr;
    output_target* snr_maskout = nullptr;
    unsigned char* snr_weight_mask = nullptr; // made by the SNR step, freed by the driver
    int32_t gdc_flag = 0;
    int32_t ldc_flag = 0;
    int32_t ldc_win[2] = { 0, 0 }; // kept
    output_target* ldc_out = nullptr;
    output_target* ldcr_out = nullptr;
    int32_t meanx2_flag = 0;
    output_target* pre_out = nullptr;
    int32_t prefilter_on = 0;
    filter_params prefilter; // kept
    int32_t midfilter_on = 0;
    filter_params midfilter; // kept
    int32_t postfilter_on = 0;
    filter_params postfilter; // kept
};

// The tool's reset before every run: every field that is not kept gets its value after
// reset (the default member value above); the kept fields stay as they are.
void ResetInversionParams(inversion_params* p);

// Sets every value of the n whose mask byte is 0 to 0; nothing happens when either
// pointer is null. The library's one masking routine.
void apply_mask(float* values, const unsigned char* mask, int64_t n);
