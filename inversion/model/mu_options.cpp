/*
 * Keeps a list of inversion parameter sets, with built-in defaults at index 0 and the sets read
 * from option text after it. ScanfOptions() reads a count, extends the list, gives each new set
 * the defaults and then passes tokens to ScanKey() until the set's end token, so the text needs to
 * name only values that differ. ScanKey() hands filter blocks on to ScanfFilter(), and all three
 * work on the reader's current token. The list owns each loaded set through a pointer, so a set
 * keeps its address while the list grows. muOptions() supplies the shared list from which the form
 * copies its working set.
 */
#include "inversion/model/mu_options.h"

#include "core/diagnostics.h"
#include "core/option_reader.h"

#include <new>

// Component 1 gives the y name and 2 the z name; any other number, not just 0, gives the x name.
// The result refers to the set's own string, so a c_str() pointer taken from it lasts only until
// that name is changed.
const std::string& MuParamSet::PhaseName(int component) const
{
    return component == 1 ? phase_name_y : component == 2 ? phase_name_z : phase_name_x;
}

// Set 0 gets the same defaults that ScanfOptions() gives a loaded set before reading its keys, so
// a loaded set that names no keys equals the built-in one.
CMuOptions::CMuOptions()
{
    SetDefaults(m_builtIn);
}

CMuOptions::~CMuOptions()
{
    // The loaded sets are freed here, inside the guarded call, so m_sets is already empty when the
    // members are destroyed.
    qv::Guarded("CMuOptions::~CMuOptions", [&] { m_sets.clear(); });
}

// The list keeps ownership of the returned set. Null means there is no set with that index, which
// ChooseSet() turns into a false result.
MuParamSet* CMuOptions::GetSet(int i)
{
    if (i == 0)
        return &m_builtIn;
    if (i < 0 || i >= GetCount())
        return nullptr;
    // Loaded sets are stored without the built-in one, so list index 1 is m_sets[0] and index 3 is
    // m_sets[2]. This needs GetCount() to include the built-in set.
    return m_sets[static_cast<size_t>(i - 1)].get();
}

// Adds n sets at the end and returns the new total, or 0 when n is not positive or memory runs
// out. The new sets hold only what MuParamSet() gives them; the caller applies SetDefaults().
int CMuOptions::Grow(int n)
{
    if (n <= 0)
        return 0;
    try {
        // The new sets are built in a separate vector first, so running out of memory halfway
        // frees them and leaves the list as it was.
        std::vector<std::unique_ptr<MuParamSet>> grown;
        grown.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            grown.push_back(std::make_unique<MuParamSet>());
        // Room is reserved before the first move. The push_backs that follow then cannot
        // reallocate or throw, so the list gains all n sets or none.
        m_sets.reserve(m_sets.size() + grown.size());
        for (auto& set : grown)
            m_sets.push_back(std::move(set));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return GetCount();
}

// Both the built-in set and each loaded set start here, so a changed value affects every set whose
// text does not name that key.
void CMuOptions::SetDefaults(MuParamSet& s)
{
    // Resets the whole set first, so nothing from its earlier contents survives. A field not
    // assigned below keeps the value MuParamSet() gives it, and the array pointers are reset too.
    s = MuParamSet();
    s.name = "default";
    s.param_default = 1;
    s.fov[0] = 0.24f;
    s.fov[1] = 0.24f;
    s.fov[2] = 0.1f;
    s.mech_freq = 60.0f;
    // Must fit in the seven characters that ScanKey() keeps for this field.
    s.wedge_side = "left";
    s.wedge_max = 40.0f;
    s.harmonic_number = 1;
    s.wsum = 1;
    // When the unwrap page unwraps time series, DecideWaveSamples() uses the difference of these
    // two ends as the phase cycle, here 255 - 0 = 255.
    s.phase_range[0] = 0.0f;
    s.phase_range[1] = 255.0f;
    // DescribeData() divides the number of phase planes by this count to get the slices, so 64
    // planes are shown as 8 slices.
    s.nphases = 8;

    s.background = 10;
    // The output names are printf patterns with one integer, padded to two digits: 3 gives mask_03
    // and 12 gives mask_12. A replacement read from option text takes the place of the whole
    // pattern.
    s.mask = "mask_%02d";
    s.magmask = "mag_%02d";
    s.use_mask = 1;
    s.mask_nregions = 1;
    s.ninterp = 8;
    s.interp = "interp%02d";
    s.interp_mask = 1;
    s.r1i1 = "r1i1%02d";
    s.gradient_pairs = 2;
    s.gradient_amp = 1.76f;
    s.amplitude = "amp_%02d";

    s.wrapage_mask = 1;
    // Each component has its own pattern, so the same number gives three distinct names: uw_px01,
    // uw_py01 and uw_pz01.
    s.uwpx = "uw_px%02d";
    s.uwpy = "uw_py%02d";
    s.uwpz = "uw_pz%02d";

    s.lfe_default = 1;
    s.lfe_nbands = 6;
    s.lfe_nd[0] = 0;
    s.lfe_nd[1] = 1;
    s.lfe_base_freq = 1.0f;
    s.lfe_octave = 2.0f;
    s.lfe_est = "lfe_est%02d";
    s.lfe_cert = "lfe_cert%02d";
    s.lfe_stiff = "lfe_stiff%02d";
    s.lfe_icert = "lfe_icert%02d";
    s.lfe_imu = "lfe_imu%02d";
    s.lfe_stiff_out = 1;

    s.dirf_default = 1;
    s.dirf_order = 4;
    s.dirf_cut[0] = 4.0f;
    s.dirf_cut[1] = 40.0f;
    s.dirf_2d_nangle = 8;
    s.dirf_2d_ntheta = 1.0f;
    s.dirf_space = 1;
    s.dirf_inc = 90.0f;
    s.dirf_3d_nangle = 1;
    // Only the third component is set here; the first two keep the values from MuParamSet().
    s.df3d_xyz[2] = 1.0f;
    s.dirf_format = "df%02d";
    s.dirf_mask = 1;

    // The component letter comes after the number, so number 2 gives pre02, pre02y and pre02z.
    s.pre_format = "pre%02d";
    s.pre_format_y = "pre%02dy";
    s.pre_format_z = "pre%02dz";

    s.ldc_winx = 25;
    s.ldc_winy = 25;
    s.ldc_format = "ldc%02d";
    s.ldcr_format = "ldcr%02d";
    s.meanx2_format = "meanx2%02d";

    s.divergence = "div_%02d";
    s.curl_x = "curl_x%02d";
    s.curl_y = "curl_y%02d";
    s.curl_z = "curl_z%02d";

    s.pg_2d = 1;
    s.pg_win[0] = s.pg_win[1] = s.pg_win[2] = 5;
    s.pg_stiff = "pg_stiff%02d";
    s.pg_est = "pg_est%02d";
    s.pg_dir = "pg_dir%02d";
    s.pg_stiff_out = 1;

    s.di_default = 1;
    s.di_2d = 1;
    s.di_regular = 0.000001f;
    s.di_order[0] = s.di_order[1] = s.di_order[2] = 3;
    s.di_win[0] = s.di_win[1] = 11;
    s.di_win[2] = 5;
    s.di_invwin[0] = s.di_invwin[1] = 11;
    s.di_invwin[2] = 5;
    s.di_type = "Romano";
    s.di_stiff = "di_stiff%02d";
    s.di_atten = "di_atten%02d";
    s.di_cmu = "di_cmu%02d";
    s.di_stiff_out = 1;

    s.mmdi_win[0] = s.mmdi_win[1] = 11;
    s.mmdi_stiff = "mmdi_stiff%02d";
    s.mmdi_atten = "mmdi_atten%02d";
    s.mmdi_cmu = "mmdi_cmu%02d";
    s.mmdi_signal = "mmdi_signal_%02d";
    s.mmdi_bpe = "mmdi_bpe_%02d";
    s.mmdi_lap_conf = "mmdi_lap_conf_%02d";
    s.mmdi_di_conf = "mmdi_di_conf_%02d";
    s.mmdi_stiff_out = 1;
    s.mmdi_threshold = 0.95f;

    s.mf_default = 1;
    s.mf_win[0] = s.mf_win[1] = 17;
    s.mf_regular = 0.000001f;
    s.mf_stiff = "mf_stiff%02d";
    s.mf_atten = "mf_atten%02d";
    s.mf_cmu = "mf_cmu%02d";
    s.mf_stiff_out = 1;

    s.snr_default = 1;
    // Equal to the upper end of phase_range but held separately: changing one, here or through its
    // key, leaves the other as it is.
    s.snr_phase_max = 255.0f;
    s.snr_xwin = s.snr_ywin = s.snr_zwin = 3;
    s.snr_bg_xerode = s.snr_bg_yerode = s.snr_bg_zerode = 10;
    s.snr_maskformat = "masksnr%02d";
    s.snr_magformat = "magsnr%02d";
    s.snr_pdformat = "pdsnr%02d";

    // The three filter blocks start from filter_params' own values. Their flags are not assigned
    // here and stay as MuParamSet() leaves them until a filter block is read.
    s.prefilter = filter_params();
    s.midfilter = filter_params();
    s.postfilter = filter_params();
}

// Reads one filter block after its opening key: first the integer that becomes the flag, then the
// block's keys up to end_filter. Keys the block leaves out keep the values already in it, which
// for a loaded set are the defaults.
void CMuOptions::ScanfFilter(OptionReader& r, int& flag, filter_params& block)
{
    flag = r.ReadInt();
    for (;;) {
        r.NextToken(1);
        // The end token is tested before the keys and is consumed here, so the caller continues
        // with the token after the block.
        if (r.IsKey("end_filter"))
            return;
        // The chain is used for its short circuit: the first key that matches reads its values and
        // the rest are not tried. The result is dropped, so a token that matches none is passed
        // over.
        r.ScanInt("filter_type=", block.type) || r.ScanInt("filter_order=", block.order)
            || r.ScanInt3("filter_res=", block.res[0], block.res[1], block.res[2])
            || r.ScanFloat2("filter_cut=", block.cut[0], block.cut[1]);
    }
}

// Compares the reader's current token with each known key and stores the value of the one that
// matches. Returns 1 when the token was used and 0 when no key matched. The caller must have
// fetched the token already; this method reads further only for the values of a matched key.
int CMuOptions::ScanKey(OptionReader& r, MuParamSet& s)
{
    // ORDER: the keys as the file offers them; a token matches at most one key.
    if (r.ScanString("name=", s.name) || r.ScanInt("param_default=", s.param_default)
        || r.ScanFloat3("fov=", s.fov[0], s.fov[1], s.fov[2])
        || r.ScanFloat("mech_freq=", s.mech_freq) || r.ScanInt("wedge_on=", s.wedge_on))
        return 1;
    // Tested apart from its neighbours because the text needs work after it is read: anything
    // beyond seven characters is cut off, so a nine-letter word loses its last two.
    if (r.ScanString("wedge_side=", s.wedge_side)) {
        if (s.wedge_side.size() > 7)
            s.wedge_side.resize(7);
        return 1;
    }
    // A key with several numbers fills its whole array at once. The three pdif_iqmp values are one
    // per component, and DecideWaveSamples() picks them by component index when it reads time
    // series.
    if (r.ScanFloat("wedge_min=", s.wedge_min) || r.ScanFloat("wedge_max=", s.wedge_max)
        || r.ScanInt("xyz=", s.xyz) || r.ScanInt("harmin=", s.harmin)
        || r.ScanInt("mag_iqmp=", s.mag_iqmp)
        || r.ScanInt3("pdif_iqmp=", s.pdif_iqmp[0], s.pdif_iqmp[1], s.pdif_iqmp[2])
        || r.ScanInt("harmonic_number=", s.harmonic_number))
        return 1;
    // mask and outputs
    if (r.ScanInt("background=", s.background) || r.ScanInt("mask_default=", s.mask_default)
        || r.ScanString("mask=", s.mask) || r.ScanString("magmask=", s.magmask)
        || r.ScanInt("mask_out=", s.mask_out) || r.ScanInt("magmask_out=", s.magmask_out)
        || r.ScanInt("smooth_mask=", s.smooth_mask) || r.ScanInt("use_mask=", s.use_mask)
        || r.ScanInt("mask_2d=", s.mask_2d) || r.ScanInt("mask_regions=", s.mask_regions)
        || r.ScanInt("mask_voids=", s.mask_voids) || r.ScanInt("mask_nregions=", s.mask_nregions)
        || r.ScanInt("mask_nvoids=", s.mask_nvoids) || r.ScanInt("interp_out=", s.interp_out)
        || r.ScanInt("ninterp=", s.ninterp) || r.ScanString("interp=", s.interp)
        || r.ScanInt("interp_mask=", s.interp_mask) || r.ScanInt("r1i1_out=", s.r1i1_out)
        || r.ScanString("r1i1=", s.r1i1) || r.ScanInt("amplitude_out=", s.amplitude_out)
        || r.ScanInt("gradient_type=", s.gradient_type)
        || r.ScanInt("gradient_pairs=", s.gradient_pairs)
        || r.ScanFloat("gradient_amp=", s.gradient_amp) || r.ScanFloat("menc=", s.menc)
        || r.ScanString("amplitude=", s.amplitude) || r.ScanInt("wsum=", s.wsum)
        || r.ScanInt3("ampweight=", s.ampweight[0], s.ampweight[1], s.ampweight[2])
        || r.ScanFloat2("phase_range=", s.phase_range[0], s.phase_range[1]))
        return 1;
    // unwrap and curl
    if (r.ScanInt("wrapage_mask=", s.wrapage_mask) || r.ScanString("uwpx=", s.uwpx)
        || r.ScanString("uwpy=", s.uwpy) || r.ScanString("uwpz=", s.uwpz)
        || r.ScanInt("uwmethod=", s.uwmethod) || r.ScanInt("curl_on=", s.curl_on)
        || r.ScanInt("curl_kernel=", s.curl_kernel) || r.ScanString("divergence=", s.divergence)
        || r.ScanString("curl_x=", s.curl_x) || r.ScanString("curl_y=", s.curl_y)
        || r.ScanString("curl_z=", s.curl_z))
        return 1;
    // LFE
    if (r.ScanInt("lfe_default=", s.lfe_default) || r.ScanInt("lfe_nbands=", s.lfe_nbands)
        || r.ScanInt2("lfe_nd=", s.lfe_nd[0], s.lfe_nd[1])
        || r.ScanFloat("lfe_base_freq=", s.lfe_base_freq)
        || r.ScanFloat("lfe_octave=", s.lfe_octave) || r.ScanInt("lfe_noft=", s.lfe_noft)
        || r.ScanInt("lfe_complex=", s.lfe_complex) || r.ScanString("lfe_est=", s.lfe_est)
        || r.ScanString("lfe_cert=", s.lfe_cert) || r.ScanString("lfe_stiff=", s.lfe_stiff)
        || r.ScanString("lfe_icert=", s.lfe_icert) || r.ScanString("lfe_imu=", s.lfe_imu)
        || r.ScanInt("lfe_stiff_out=", s.lfe_stiff_out) || r.ScanInt("lfe_est_out=", s.lfe_est_out)
        || r.ScanInt("lfe_cert_out=", s.lfe_cert_out) || r.ScanInt("lfe_imu_out=", s.lfe_imu_out)
        || r.ScanInt("lfe_icert_out=", s.lfe_icert_out))
        return 1;
    // phase gradient
    if (r.ScanInt("pg_2d=", s.pg_2d) || r.ScanInt("pg_dir_on=", s.pg_dir_on)
        || r.ScanFloat("pg_dir_angle=", s.pg_dir_angle)
        || r.ScanInt3("pg_win=", s.pg_win[0], s.pg_win[1], s.pg_win[2])
        || r.ScanString("pg_stiff=", s.pg_stiff) || r.ScanString("pg_est=", s.pg_est)
        || r.ScanString("pg_dir=", s.pg_dir) || r.ScanInt("pg_stiff_out=", s.pg_stiff_out)
        || r.ScanInt("pg_est_out=", s.pg_est_out) || r.ScanInt("pg_dir_out=", s.pg_dir_out))
        return 1;
    // direct inversion
    if (r.ScanInt("di_default=", s.di_default) || r.ScanInt("di_aide=", s.di_aide)
        || r.ScanInt("di_2d=", s.di_2d) || r.ScanInt("di_sg_mode=", s.di_sg_mode)
        || r.ScanFloat("di_regular=", s.di_regular)
        || r.ScanInt3("di_order=", s.di_order[0], s.di_order[1], s.di_order[2])
        || r.ScanInt3("di_win=", s.di_win[0], s.di_win[1], s.di_win[2])
        || r.ScanInt3("di_invwin=", s.di_invwin[0], s.di_invwin[1], s.di_invwin[2])
        || r.ScanString("di_type=", s.di_type) || r.ScanString("di_stiff=", s.di_stiff)
        || r.ScanString("di_atten=", s.di_atten) || r.ScanString("di_cmu=", s.di_cmu)
        || r.ScanInt("di_stiff_out=", s.di_stiff_out) || r.ScanInt("di_atten_out=", s.di_atten_out)
        || r.ScanInt("di_cmu_out=", s.di_cmu_out))
        return 1;
    // multi-model
    if (r.ScanInt2("mmdi_win=", s.mmdi_win[0], s.mmdi_win[1])
        || r.ScanString("mmdi_win_shape=", s.mmdi_win_shape)
        || r.ScanString("mmdi_stiff=", s.mmdi_stiff) || r.ScanString("mmdi_atten=", s.mmdi_atten)
        || r.ScanString("mmdi_cmu=", s.mmdi_cmu) || r.ScanString("mmdi_signal=", s.mmdi_signal)
        || r.ScanString("mmdi_bpe=", s.mmdi_bpe) || r.ScanString("mmdi_lap_conf=", s.mmdi_lap_conf)
        || r.ScanString("mmdi_di_conf=", s.mmdi_di_conf)
        || r.ScanInt("mmdi_stiff_out=", s.mmdi_stiff_out)
        || r.ScanInt("mmdi_atten_out=", s.mmdi_atten_out)
        || r.ScanInt("mmdi_cmu_out=", s.mmdi_cmu_out)
        || r.ScanInt("mmdi_signal_out=", s.mmdi_signal_out)
        || r.ScanInt("mmdi_bpe_out=", s.mmdi_bpe_out)
        || r.ScanInt("mmdi_lap_conf_out=", s.mmdi_lap_conf_out)
        || r.ScanInt("mmdi_di_conf_out=", s.mmdi_di_conf_out)
        || r.ScanInt("mmdi_checker_on=", s.mmdi_checker_on)
        || r.ScanFloat("mmdi_threshold=", s.mmdi_threshold))
        return 1;
    // matched filter
    if (r.ScanInt("mf_default=", s.mf_default)
        || r.ScanInt3("mf_win=", s.mf_win[0], s.mf_win[1], s.mf_win[2])
        || r.ScanFloat("mf_regular=", s.mf_regular) || r.ScanString("mf_stiff=", s.mf_stiff)
        || r.ScanString("mf_atten=", s.mf_atten) || r.ScanString("mf_cmu=", s.mf_cmu)
        || r.ScanInt("mf_stiff_out=", s.mf_stiff_out) || r.ScanInt("mf_atten_out=", s.mf_atten_out)
        || r.ScanInt("mf_cmu_out=", s.mf_cmu_out))
        return 1;
    // directional filter
    if (r.ScanInt("dirf_default=", s.dirf_default) || r.ScanInt("dirf_1d_on=", s.dirf_1d_on)
        || r.ScanInt("dirf_1d_dir=", s.dirf_1d_dir)
        || r.ScanInt("dirf_1d_forward=", s.dirf_1d_forward)
        || r.ScanInt("dirf_2d_on=", s.dirf_2d_on) || r.ScanInt("dirf_2d_dir=", s.dirf_2d_dir)
        || r.ScanInt("dirf_order=", s.dirf_order)
        || r.ScanFloat2("dirf_cut=", s.dirf_cut[0], s.dirf_cut[1])
        || r.ScanFloat("dirf_angle=", s.dirf_angle)
        || r.ScanInt("dirf_2d_nangle=", s.dirf_2d_nangle)
        || r.ScanFloat("dirf_2d_ntheta=", s.dirf_2d_ntheta)
        || r.ScanInt("dirf_space=", s.dirf_space) || r.ScanFloat("dirf_inc=", s.dirf_inc)
        || r.ScanInt("dirf_3d_on=", s.dirf_3d_on) || r.ScanInt("dirf_3d_nangle=", s.dirf_3d_nangle)
        || r.ScanFloat3("df3d_xyz=", s.df3d_xyz[0], s.df3d_xyz[1], s.df3d_xyz[2])
        || r.ScanInt("dirf_out=", s.dirf_out) || r.ScanInt("dirf_all=", s.dirf_all)
        || r.ScanString("dirf_format=", s.dirf_format) || r.ScanInt("dirf_mask=", s.dirf_mask))
        return 1;
    // DC removal and pre-filter outputs
    if (r.ScanInt("gdc_flag=", s.gdc_flag) || r.ScanInt("ldc_flag=", s.ldc_flag)
        || r.ScanInt("ldc_winx=", s.ldc_winx) || r.ScanInt("ldc_winy=", s.ldc_winy)
        || r.ScanString("ldc_format=", s.ldc_format) || r.ScanString("ldcr_format=", s.ldcr_format)
        || r.ScanInt("ldc_out=", s.ldc_out) || r.ScanInt("ldcr_out=", s.ldcr_out)
        || r.ScanInt("meanx2_flag=", s.meanx2_flag)
        || r.ScanString("meanx2_format=", s.meanx2_format) || r.ScanInt("meanx2_out=", s.meanx2_out)
        || r.ScanInt("pre_out=", s.pre_out) || r.ScanString("pre_format=", s.pre_format))
        return 1;
    // SNR
    if (r.ScanInt("snr_default=", s.snr_default) || r.ScanInt("snr_mask=", s.snr_mask)
        || r.ScanInt("snr_mask_pattern=", s.snr_mask_pattern)
        || r.ScanFloat("snr_bg_sd=", s.snr_bg_sd) || r.ScanFloat("snr_phase_min=", s.snr_phase_min)
        || r.ScanFloat("snr_phase_max=", s.snr_phase_max)
        || r.ScanFloat("snr_threshold=", s.snr_threshold) || r.ScanInt("snr_xwin=", s.snr_xwin)
        || r.ScanInt("snr_ywin=", s.snr_ywin) || r.ScanInt("snr_zwin=", s.snr_zwin)
        || r.ScanInt("snr_bg_xerode=", s.snr_bg_xerode)
        || r.ScanInt("snr_bg_yerode=", s.snr_bg_yerode)
        || r.ScanInt("snr_bg_zerode=", s.snr_bg_zerode) || r.ScanInt("snr_maskout=", s.snr_maskout)
        || r.ScanInt("snr_magout=", s.snr_magout) || r.ScanInt("snr_pdout=", s.snr_pdout)
        || r.ScanString("snr_maskformat=", s.snr_maskformat)
        || r.ScanString("snr_magformat=", s.snr_magformat)
        || r.ScanString("snr_pdformat=", s.snr_pdformat))
        return 1;
    // filter blocks
    if (r.IsKey("prefilter=")) {
        // The three filter blocks share the same inner keys, so the opening token alone decides
        // which block is filled. ScanfFilter() consumes everything up to the block's end, and
        // those inner keys do not come through this method.
        ScanfFilter(r, s.prefilter_flag, s.prefilter);
        return 1;
    }
    if (r.IsKey("midfilter=")) {
        ScanfFilter(r, s.midfilter_flag, s.midfilter);
        return 1;
    }
    if (r.IsKey("postfilter=")) {
        ScanfFilter(r, s.postfilter_flag, s.postfilter);
        return 1;
    }
    // The token is no known key. ScanfOptions() ignores this result and goes on to the next token,
    // so unknown words in a set do not stop the reading.
    return 0;
}

// Reads the number of sets and then that many blocks, each closed by end_mu. The sets are added
// after those already in the list, so a second call extends the list and replaces nothing.
void CMuOptions::ScanfOptions(OptionReader& r)
{
    const int n = r.ReadInt();
    // A count outside 1 to kMaxSets adds nothing, and the tokens after it stay unread.
    if (n <= 0 || n > kMaxSets)
        return;
    // Taken before the list grows, because the old total is the index of the first new set. With
    // only the built-in set present it is 1, and a count of 2 fills sets 1 and 2.
    const int first = GetCount();
    if (Grow(n) == 0)
        return;
    for (int i = 0; i < n; ++i) {
        // The reference stays good for the whole block, since each set is a separate allocation.
        MuParamSet& s = *GetSet(first + i);
        // Has to come before the keys are read, because it resets every field and would wipe out
        // values read earlier.
        SetDefaults(s);
        for (;;) {
            r.NextToken(1);
            // Ends this set only; the outer loop goes on with the next one until the announced
            // number is reached.
            if (r.IsKey("end_mu"))
                break;
            ScanKey(r, s);
        }
    }
}

namespace qv {

CMuOptions& muOptions()
{
    // Constructed on the first call, so the built-in defaults are ready for whoever asks first,
    // such as the form's constructor. Each later call returns the same object, and sets loaded
    // through it are seen by all callers.
    static CMuOptions options;
    return options;
}

} // namespace qv
