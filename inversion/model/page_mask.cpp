/*
 * Turns the magnitude into a byte mask, previews it, keeps it as a named array and hands the mask
 * settings to the run record. An edit reaches OnChange, which sets the enable states and calls
 * ComputeMask; that reduces the magnitude over its offsets, thresholds it, limits regions and
 * voids, and stores the result. Each computation that gets past the "use mask" test leaves its
 * outcome in made and noMask, which ShowStatus and Validate read. record_ notes the magnitude used
 * and the mask produced, so Validate can tell whether the kept mask still holds or has to be made
 * again before a run.
 */
#include "inversion/model/page_mask.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/ost_data.h"
#include "core/type_convert.h"
#include "core/window_space.h"
#include "inversion/model/inversion_host.h"
#include "mrelib/masks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace qv {

namespace {
constexpr int kViewFirstSlot = 0x200000;
} // namespace

// Failure is signalled by empty values together with a reason; the checks run from cheap to
// costly, and nothing is allocated until the sizes are known to fit.
ReducedMagnitude ReduceMagnitude(
    const COstData& magnitude, int selector, uint64_t nx, uint64_t ny, uint64_t slices)
{
    ReducedMagnitude r;
    if (!IsValidType(magnitude.GetType()) || !magnitude.GetBuffer()) {
        r.reason = "no mask: the magnitude holds no data";
        return r;
    }
    if (magnitude.GetRes(kAxisX) != nx || magnitude.GetRes(kAxisY) != ny) {
        r.reason = "no mask: magnitude and phase have incompatible resolutions";
        return r;
    }
    // The offsets as the run counts them: the magnitude's planes over the phase's slices.
    uint64_t planes = 0, area = 0, volume = 0;
    // The products are checked because a wrapped volume would allocate too little for the loop
    // over the voxels. A zero nx or ny shows up here as volume 0, and slices is tested first since
    // it divides below.
    if (slices == 0 || !MultiplyChecked(magnitude.GetRes(kAxisZ), magnitude.GetRes(kAxisT), &planes)
        || !MultiplyChecked(nx, ny, &area) || !MultiplyChecked(area, slices, &volume)
        || volume == 0) {
        r.reason = "no mask: no slices";
        return r;
    }
    // The division rounds down, so leftover planes are ignored: 24 or 25 planes over 3 slices both
    // give 8 offsets. volume * offsets therefore never exceeds the magnitude's own x * y * z * t.
    const uint64_t offsets = planes / slices;
    if (offsets == 0) {
        r.reason = "no mask: the magnitude has fewer planes than the phase has slices";
        return r;
    }
    try {
        r.values.resize(volume);
    } catch (const std::bad_alloc&) {
        r.reason = "no mask: alloc failed";
        return r;
    }
    MagnitudeMinimum(magnitude, selector, volume, offsets, r.values.data());
    return r;
}

void MuMaskPage::Load()
{
    const MuParamSet& s = form_.set;
    defaults = 1;
    useMask = s.use_mask;
    smooth = s.smooth_mask;
    magThreshold = s.background;
    ampThreshold = s.ampweight[2];
    limitRegions = s.mask_regions;
    limitVoids = s.mask_voids;
    regionCount = s.mask_nregions;
    voidCount = s.mask_nvoids;
    twoD = s.mask_2d;
    save = s.mask_out;
    pattern = s.mask;
    // Controls are written before OnChange because it starts by reading them. As defaults is 1,
    // OnChange also sets the loaded amplitude threshold to 0 when the mask is in use.
    WriteControls();
    OnChange();
}

void MuMaskPage::Store()
{
    ReadControls();
    MuParamSet& s = form_.set;
    s.use_mask = useMask;
    s.smooth_mask = smooth;
    s.background = magThreshold;
    s.ampweight[2] = ampThreshold;
    s.mask_regions = limitRegions;
    s.mask_voids = limitVoids;
    s.mask_nregions = regionCount;
    s.mask_nvoids = voidCount;
    s.mask_2d = twoD;
    s.mask_out = save;
    s.mask = pattern;
    s.mask_default = defaults;
    WriteControls();
}

void MuMaskPage::OnChange()
{
    ReadControls();
    changed = 1;
    const bool threeD = form_.set.dimension == 3;
    if (useMask) {
        enabled.smooth = enabled.limits = enabled.threshold = true;
        enabled.twoD = threeD;
        enabled.regionCount = limitRegions != 0;
        enabled.voidCount = limitVoids != 0;
        if (defaults)
            ampThreshold = 0;
        enabled.ampThreshold = !defaults;
    } else {
        // The fresh Enabled already has the 2-D, count and amplitude controls off; the three that
        // default to on have to be switched off by hand.
        enabled = Enabled {};
        enabled.smooth = enabled.limits = enabled.threshold = false;
    }
    ComputeMask();
    WriteControls();
    ShowStatus();
}

void MuMaskPage::ShowStatus()
{
    // The description comes first so that the complaint is appended to a fresh status text and
    // does not pile up below an earlier complaint.
    form_.DescribeData();
    if (!noMask.empty())
        form_.SetStatus(form_.status.empty() ? noMask : form_.status + "\n" + noMask);
}

void MuMaskPage::OnThresholdSpin(int delta)
{
    ReadControls();
    // The direction is inverted: delta -1 raises the threshold by 1, and any other delta lowers it
    // by 1.
    magThreshold += delta == -1 ? 1 : -1;
    // Remembered before ComputeMask clears noMask; otherwise a complaint that has just been
    // resolved would stay in the status line.
    const bool complained = !noMask.empty();
    ComputeMask();
    WriteControls();
    // A complaint shows, and one that no longer holds goes.
    if (complained || !noMask.empty())
        ShowStatus();
}

void MuMaskPage::drawPreview(const std::vector<uint8_t>& mask)
{
    // Starting from an empty preview makes drawn() false on every early return. Otherwise the mask
    // must hold nx * ny * nslices bytes.
    preview = MaskPreview {};
    const MuParamSet& s = form_.set;
    if (mask.empty())
        return;
    const int64_t w = int64_t(s.nx), h = int64_t(s.ny);
    // Rounds the three bytes per pixel up to a multiple of 4: a width of 5 needs 15 bytes and gets
    // 16, a width of 4 needs 12 and keeps 12. The zero fill below supplies the padding.
    const int64_t stride = (3 * w + 3) / 4 * 4;
    // Integer division takes the upper of two middle slices: 5 slices show index 2, 4 slices also
    // show index 2, and a single slice shows index 0.
    const int slice = static_cast<int>(s.nslices / 2);
    try {
        preview.bytes.assign(size_t(stride * h), 0);
    } catch (const std::bad_alloc&) {
        // No picture; the mask itself is kept all the same.
        preview.bytes.clear();
        return;
    }
    preview.width = static_cast<int>(w);
    preview.height = static_cast<int>(h);
    preview.stride = stride;
    preview.slice = slice;
    const uint8_t* plane = mask.data() + size_t(int64_t(slice) * w * h);
    for (int64_t y = 0; y < h; ++y) {
        uint8_t* row = preview.bytes.data() + y * stride;
        for (int64_t x = 0; x < w; ++x) {
            const uint8_t v = plane[y * w + x] ? 255 : 0;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
        }
    }
}

// A saved mask's name depends on the form's base name and count, so it can change without an edit
// on this page. Validate passes the current name to record_ for that reason.
std::string MuMaskPage::MaskNameNow() const
{
    if (!save)
        return kMaskName;
    std::string name;
    ExpandNameTemplate(name, pattern.c_str(), form_.outputs.baseName.c_str(), form_.outputs.count);
    return name;
}

void MuMaskPage::ComputeMask()
{
    if (!useMask)
        return;
    made = false;
    noMask.clear();
    record_.Start();
    const MuParamSet& s = form_.set;
    CDataSpace& space = Space();
    uint64_t voxels = 0;
    // The INT_MAX limits allow the int casts further down and also keep nx * ny within 64 bits, so
    // only the product with the slices needs a checked multiplication. The tests must stay in this
    // order.
    const bool sized = s.nx > 0 && s.ny > 0 && s.nslices > 0 && s.nphases > 0
        && s.nx <= uint64_t(INT_MAX) && s.ny <= uint64_t(INT_MAX) && s.nslices <= uint64_t(INT_MAX)
        && MultiplyChecked(s.nx * s.ny, s.nslices, &voxels);
    if (!sized || !s.magnitude || !space.IsDataValid(s.magnitude)) {
        noMask = "no mask: no magnitude data";
        drawPreview({});
        return;
    }
    record_.Note(s.magnitude->GetName(), s.magnitude);
    ReducedMagnitude reduced = ReduceMagnitude(*s.magnitude, s.mag_iqmp, s.nx, s.ny, s.nslices);
    std::vector<uint8_t> mask;
    try {
        if (!reduced.values.empty())
            mask.resize(voxels);
    } catch (const std::bad_alloc&) {
        reduced.reason = "no mask: alloc failed";
    }
    // Covers both a refused reduction and a failed allocation of the mask, since each leaves it
    // empty with reduced.reason set.
    if (mask.empty()) {
        noMask = reduced.reason;
        drawPreview({});
        return;
    }
    const int nx = int(s.nx), ny = int(s.ny), nz = int(s.nslices);
    threshold_mask(reduced.values.data(), mask.data(), nx, ny, nz, magThreshold, smooth);
    // The values passed for "no limit" differ: 0 for regions but -1 for voids. A void count of 0
    // is thus distinct from no void limit, whereas a region count of 0 is the same as none.
    if (limitRegions || limitVoids)
        limit_mask_regions(mask.data(), nx, ny, nz, limitRegions ? regionCount : 0,
            limitVoids ? voidCount : -1, twoD);
    drawPreview(mask);

    maskName = MaskNameNow();
    COstData* array = maskName.empty() ? nullptr : space.FindData(maskName.c_str());
    if (!array)
        array = maskName.empty() ? nullptr : space.NewData(maskName.c_str());
    // The mask is built in a separate object and given to the array only after its allocation has
    // succeeded, so a failure here does not overwrite the values of a mask already kept under that
    // name.
    COstData fresh;
    if (array)
        fresh.SetTypeRes(kTypeN1, s.nx, s.ny, s.nslices, 1, 1, 1);
    if (!array || !fresh.Allocate()) {
        noMask = "alloc failed";
        form_.SetStatus(noMask);
        return;
    }
    std::memcpy(fresh.GetBuffer(), mask.data(), mask.size());
    array->NewUndo("mask", &fresh);
    made = true;
    if (save) {
        MarkNewValues(*array);
        if (CMdiView* view = globalWindowSpace().FindView(array, kViewFirstSlot); view)
            array->SetSizesChanged(1);
        else
            host().openImageWindow(array, "", 0);
        host().updateViews();
    }
    // The product is noted after the new values are in the array. The early returns above skip
    // this, leaving the record started but not finished.
    if (space.IsDataValid(array)) {
        record_.NoteProduct(*array);
        record_.Finish();
    }
}

int MuMaskPage::CheckSettings()
{
    message_ = "valid mask options";
    inversion_params& r = form_.rec;
    if (save) {
        // The run stores its mask under the saved mask's name.
        r.mask_out = form_.outputs.InitOutputTarget(&maskTarget_, pattern.c_str(), "grey", 0);
        if (!r.mask_out) {
            message_ = "append mask output not found";
            return 1;
        }
    }
    if (form_.set.dimension == 1 && smooth) {
        message_ = "can not 'smooth mask' on 1d data";
        return 1;
    }
    // Refuses only plain 1-D (1); the soft 1-D mode is stored as 2 and passes. The value comes
    // from the LFE page's Store.
    if (r.lfe_nd == 1 && smooth) {
        message_ = "can not 'smooth mask' and perform 1d LFE";
        return 1;
    }
    return 0;
}

int MuMaskPage::Validate()
{
    if (CheckSettings())
        return 1;
    inversion_params& r = form_.rec;
    if (useMask) {
        // The 2-D option counts only for 3-D data; for other data the run gets 0 while the page
        // keeps its own setting.
        r.mask_2d = form_.set.dimension == 3 ? twoD : 0;
        r.mask_nregions = limitRegions ? regionCount : 0;
        r.mask_nvoids = limitVoids ? voidCount : -1;
        r.smooth_mask = smooth;
        r.mask_threshold = magThreshold;
        r.amplitude_threshold = ampThreshold;
    } else {
        // No mask: every voxel is inside.
        r.mask_2d = 0;
        r.mask_nregions = 0;
        r.mask_nvoids = -1;
        r.smooth_mask = 0;
        r.mask_threshold = INT_MIN;
        r.amplitude_threshold = 0;
    }
    // The kept mask is made again when the settings, the magnitude or the mask itself
    // changed; the settings are described once per change.
    const bool remake = useMask && (changed || !record_.Current(Space(), { MaskNameNow() }));
    if (remake)
        ComputeMask();
    // A remake without an edit also enters here, because mask_name must follow the new result; the
    // text is then built but not written to the history.
    if (changed || remake) {
        std::string text;
        if (useMask) {
            if (smooth)
                text += "mask smoothing turn ON\r\n";
            if (twoD)
                text += "2d mask processing turn ON\r\n";
            text += "mask threshold: " + std::to_string(magThreshold) + "\r\n";
            if (!defaults)
                text += "amplitude threshold: " + std::to_string(ampThreshold) + "\r\n";
            if (limitRegions)
                text += "regions limited to " + std::to_string(regionCount) + "\r\n";
            if (limitVoids)
                text += "voids limited to " + std::to_string(voidCount) + "\r\n";
            // A mask that could not be made is not used: the name would find an older one.
            if (made) {
                form_.set.mask_name = maskName;
            } else {
                text += noMask + "\r\n";
                form_.set.mask_name.clear();
            }
        } else {
            text = "no mask used\r\n";
            form_.set.mask_name.clear();
        }
        if (changed)
            History(text);
    }
    changed = 0;
    return 0;
}

} // namespace qv
