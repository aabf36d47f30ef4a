#pragma once
// The named parameter sets of the wave-inversion tool. Entry 0 of the list is the built-in
// set "default"; further sets come from the preferences file after the keyword
// "mu_estimation_options" and are never written back (the shell keeps that block of the
// file as it was). The inversion form works on a copy of set 0.

#include "core/kept_ref.h"
#include "mrelib/params.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OptionReader;

// One parameter set. Fields without a preferences key are working values of the form.
struct MuParamSet {
    std::string name;
    int xyz = 0; // three-axis motion encoding
    int harmin = 0; // the phase data are complex first-harmonic images
    // The data arrays chosen on the data page (not owned): null once an array has left the
    // data space, also when a new array has taken its place in memory since.
    qv::DataRef magnitude;
    qv::DataRef phase_x;
    qv::DataRef phase_y;
    qv::DataRef phase_z;
    int pdif_iqmp[3] = { 0, 0, 0 }; // 0 value, 1 imaginary, 2 magnitude, 3 phase
    int mag_iqmp = 0;
    uint64_t nx = 0, ny = 0, nslices = 0, nphases = 8;
    int param_default = 0;
    float fov[3] = { 0, 0, 0 }; // metres
    float mech_freq = 0; // Hz
    int wedge_on = 0;
    std::string wedge_side; // at most 7 characters
    float wedge_min = 0, wedge_max = 0; // kPa
    int harmonic_number = 0;
    int dimension = 0; // 2 or 3, set by the params page
    float phase_range[2] = { 0, 0 };
    int wsum = 0;
    int ampweight[3] = { 0, 0, 0 };
    float menc = 0;
    // mask
    int use_mask = 0, mask_out = 0, magmask_out = 0;
    std::string magmask;
    int mask_default = 0;
    std::string mask;
    int smooth_mask = 0, mask_2d = 0, background = 0, mask_regions = 0, mask_voids = 0;
    int mask_nregions = 0, mask_nvoids = 0;
    // unwrap
    std::string uwpx, uwpy, uwpz;
    int uwmethod = 0, wrapage_mask = 0;
    // DC removal
    int gdc_flag = 0, ldc_flag = 0, ldc_winx = 0, ldc_winy = 0;
    std::string ldc_format, ldcr_format;
    int ldc_out = 0, ldcr_out = 0, meanx2_flag = 0;
    std::string meanx2_format;
    int meanx2_out = 0;
    // filters
    int prefilter_flag = 0;
    std::string pre_format, pre_format_y, pre_format_z;
    int pre_mask = 0, pre_out = 0, pre_out_y = 0, pre_out_z = 0;
    filter_params prefilter;
    int midfilter_flag = 0;
    filter_params midfilter;
    int postfilter_flag = 0;
    filter_params postfilter;
    // outputs
    int r1i1_out = 0;
    std::string r1i1, r1i1_name;
    int interp_out = 0, ninterp = 0, interp_mask = 0;
    std::string interp;
    int amplitude_out = 0, gradient_type = 0;
    float gradient_amp = 0;
    int gradient_pairs = 0;
    std::string amplitude;
    // curl
    int curl_on = 0, curl_kernel = 0;
    std::string divergence, curl_x, curl_y, curl_z;
    // directional filter
    int dirf_default = 0, dirf_1d_on = 0, dirf_1d_dir = 0, dirf_1d_forward = 0;
    int dirf_2d_on = 0, dirf_2d_dir = 0, dirf_order = 0;
    float dirf_cut[2] = { 0, 0 };
    float dirf_angle = 0;
    int dirf_2d_nangle = 0;
    float dirf_2d_ntheta = 0;
    int dirf_space = 0;
    float dirf_inc = 0;
    int dirf_3d_on = 0, dirf_3d_nangle = 0;
    float df3d_xyz[3] = { 0, 0, 0 };
    int dirf_out = 0, dirf_all = 0;
    std::string dirf_format;
    int dirf_mask = 0;
    // SNR
    int snr_default = 0, snr_mask = 0, snr_mask_pattern = 0;
    float snr_bg_sd = 0, snr_phase_min = 0, snr_phase_max = 0, snr_threshold = 0;
    int snr_xwin = 0, snr_ywin = 0, snr_zwin = 0;
    int snr_bg_xerode = 0, snr_bg_yerode = 0, snr_bg_zerode = 0;
    int snr_maskout = 0, snr_magout = 0, snr_pdout = 0;
    std::string snr_maskformat, snr_magformat, snr_pdformat;
    // LFE
    int lfe_default = 0, lfe_nbands = 0;
    int lfe_nd[2] = { 0, 0 }; // (1-D mode, 2-D switch)
    float lfe_base_freq = 0; // waves per field of view
    float lfe_octave = 0;
    int lfe_noft = 0, lfe_complex = 0;
    std::string lfe_est, lfe_cert, lfe_stiff, lfe_icert, lfe_imu;
    int lfe_stiff_out = 0, lfe_est_out = 0, lfe_cert_out = 0, lfe_imu_out = 0, lfe_icert_out = 0;
    // phase gradient
    int pg_2d = 0, pg_dir_on = 0;
    float pg_dir_angle = 0;
    int pg_win[3] = { 0, 0, 0 };
    std::string pg_stiff, pg_est, pg_dir;
    int pg_stiff_out = 0, pg_est_out = 0, pg_dir_out = 0;
    // direct inversion
    int di_default = 0, di_aide = 0, di_2d = 0, di_sg_mode = 0;
    float di_regular = 0;
    int di_order[3] = { 0, 0, 0 }, di_win[3] = { 0, 0, 0 }, di_invwin[3] = { 0, 0, 0 };
    std::string di_type, di_stiff, di_atten, di_cmu;
    int di_stiff_out = 0, di_atten_out = 0, di_cmu_out = 0;
    // multi-model
    int mmdi_win[2] = { 0, 0 };
    std::string mmdi_win_shape, mmdi_stiff, mmdi_atten, mmdi_cmu, mmdi_signal, mmdi_bpe,
        mmdi_lap_conf, mmdi_di_conf;
    int mmdi_stiff_out = 0, mmdi_atten_out = 0, mmdi_cmu_out = 0, mmdi_signal_out = 0;
    int mmdi_bpe_out = 0, mmdi_lap_conf_out = 0, mmdi_di_conf_out = 0, mmdi_checker_on = 0;
    float mmdi_threshold = 0;
    // matched filter
    int mf_default = 0;
    int mf_win[3] = { 0, 0, 0 };
    float mf_regular = 0;
    std::string mf_stiff, mf_atten, mf_cmu;
    int mf_stiff_out = 0, mf_atten_out = 0, mf_cmu_out = 0;
    // names in use
    std::string mask_name, phase_name_x, phase_name_y, phase_name_z;

    MuParamSet() = default;
    MuParamSet(const MuParamSet&) = default;
    MuParamSet& operator=(const MuParamSet&) = default;
    ~MuParamSet() = default;

    // The phase array name of component 0..2 (x, y, z).
    const std::string& PhaseName(int component) const;
};

class CMuOptions {
public:
    // Most sets one preferences block may add.
    static constexpr int kMaxSets = 256;

    CMuOptions();
    CMuOptions(const CMuOptions&) = delete;
    CMuOptions& operator=(const CMuOptions&) = delete;
    ~CMuOptions();

    int GetCount() const { return 1 + static_cast<int>(m_sets.size()); }
    // Set i; null outside 0 .. count-1.
    MuParamSet* GetSet(int i);
    // Appends n fresh sets (not yet defaulted); the new count, or 0 on failure.
    int Grow(int n);
    static void SetDefaults(MuParamSet& set);

    // Reads the sets that follow the token "mu_estimation_options" (the reader stands on
    // it). The end of the file or a value that does not parse passes out as the reader's
    // exception; the sets before stay. A count below 0 or above kMaxSets reads nothing.
    void ScanfOptions(OptionReader& reader);
    static void ScanfFilter(OptionReader& reader, int& flag, filter_params& block);
    // Offers the reader's current token to every key of a set in the order of the file;
    // 1 when a key took it.
    static int ScanKey(OptionReader& reader, MuParamSet& set);

private:
    MuParamSet m_builtIn;
    std::vector<std::unique_ptr<MuParamSet>> m_sets; // entries 1..
};

namespace qv {
// The program's list of parameter sets.
CMuOptions& muOptions();
} // namespace qv
