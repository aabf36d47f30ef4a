#pragma once
// The mask page of the inversion form: how the magnitude becomes the tissue mask that
// limits the estimation (threshold, hole filling, region and void limits). While the page
// is shown the mask is computed from the magnitude as a run computes it (the offsets
// reduced by their minimum), kept as a byte array ("quilvar.mask", or the saved mask's
// own name) and its middle slice previewed as 24-bit pixels. Validation makes it again when
// the magnitude or the kept mask changed since.

#include "inversion/model/mu_form_model.h"
#include "inversion/model/step_record.h"

#include <cstdint>
#include <string>
#include <vector>

class COstData;

namespace qv {

// The middle slice of a mask as 24-bit pixels, top row first: mask 1 white, 0 black,
// three bytes per pixel (blue, green, red), each row padded with zero bytes to a multiple
// of 4.
struct MaskPreview {
    int width = 0, height = 0;
    int64_t stride = 0; // bytes per row
    int slice = 0; // the slice shown
    std::vector<uint8_t> bytes;
    bool drawn() const { return !bytes.empty(); }
};

// The magnitude reduced over its phase offsets as a run reduces it: offsets = the
// magnitude's z x t planes over the phase's slices, and per voxel the minimum of the
// selected component over them. Without values, reason says why no mask can be made.
struct ReducedMagnitude {
    std::vector<float> values; // nx x ny x slices
    std::string reason;
};
ReducedMagnitude ReduceMagnitude(
    const COstData& magnitude, int selector, uint64_t nx, uint64_t ny, uint64_t slices);

class MuMaskPage : public MuPage {
public:
    explicit MuMaskPage(MuFormModel& form)
        : MuPage(form, MuPageKind::Mask)
    {
    }

    static constexpr const char* kMaskName = "quilvar.mask";

    int useMask = 1;
    int smooth = 0;
    int twoD = 0;
    int limitRegions = 0, limitVoids = 0;
    int regionCount = 0, voidCount = 0;
    int ampThreshold = 0;
    int magThreshold = 0;
    int defaults = 1;
    int save = 0;
    std::string pattern; // name of the saved mask

    // What the widget shows enabled.
    struct Enabled {
        bool smooth = true, twoD = false, limits = true, threshold = true;
        bool regionCount = false, voidCount = false, ampThreshold = false;
    } enabled;

    std::string maskName = kMaskName; // the mask array in use
    MaskPreview preview;
    // Whether the last computation stored a mask; when not, why (empty while "use mask" is
    // off).
    bool made = false;
    std::string noMask;

    void Load() override;
    void Store() override;
    int Validate() override;
    int PrepareOutputs() override { return CheckSettings(); }
    const char* HelpPage() const override { return "wave_parameters.htm"; }

    // After every edit of a control: enable states, then the mask again.
    void OnChange();
    // The threshold spin: +1 for the up arrow (delta -1), -1 otherwise; the mask again.
    void OnThresholdSpin(int delta);
    // The name the mask is kept under with the settings as they stand.
    std::string MaskNameNow() const;
    // Computes, stores and previews the mask.
    void ComputeMask();
    // The data's description in the form's status line, and below it why no mask was made.
    void ShowStatus();
    // 1 with the message when the settings cannot run.
    int CheckSettings();

private:
    void drawPreview(const std::vector<uint8_t>& mask);

    output_target maskTarget_;
    StepRecord record_; // the magnitude the kept mask was made from, and the mask
};

} // namespace qv
