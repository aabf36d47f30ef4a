/*
 * Fills output targets for a run and resets the run switches of a parameter record. Both public
 * fillers go through one private routine and differ only in whether the append flag counts. The
 * name text stays in this object, so it must outlive each use of a target's name.
 */
#include "inversion/model/output_prep.h"

#include "core/data_space.h"
#include "core/number_text.h"

#include <cstring>

namespace qv {

output_target* OutputPreparation::InitOutputTarget(
    output_target* target, const char* pattern, const char* palette, int maskFlag)
{
    return init(target, pattern, palette, maskFlag, append != 0);
}

output_target* OutputPreparation::InitFreshTarget(
    output_target* target, const char* pattern, const char* palette, int maskFlag)
{
    return init(target, pattern, palette, maskFlag, false);
}

output_target* OutputPreparation::init(
    output_target* target, const char* pattern, const char* palette, int maskFlag, bool extend)
{
    if (!target)
        return nullptr;
    // Map entries do not move when others are added, so earlier targets keep valid name pointers.
    std::string& name = names_[target];
    ExpandNameTemplate(name, pattern, baseName.c_str(), count);
    target->name = name.c_str();
    target->append_offset = 0;
    if (extend) {
        CDataSpace& space = space_ ? *space_ : globalDataSpace();
        COstData* array = space.FindData(name.c_str());
        // On this exit only the name and a zero offset are set; the other fields keep their old
        // contents.
        if (!array)
            return nullptr;
        target->append_offset = array->GetBytes();
    }
    std::memset(target->window, 0, sizeof target->window);
    if (palette) {
        // The cleared last byte ends the text even when a longer palette name is cut.
        std::strncpy(target->window, palette, sizeof target->window - 1);
        target->window_kind = 0x20000;
    } else {
        target->window_kind = 0;
    }
    target->written = 0;
    target->step = 0;
    target->n_steps = 1;
    target->extra_steps = 0;
    target->mask = maskFlag;
    target->result = nullptr;
    return target;
}

void OutputPreparation::ClearRunState(inversion_params& rec)
{
    // Only the record's pointers are dropped; the targets they pointed to are not freed.
    rec.mask_out = nullptr;
    rec.magmask_out = nullptr;
    rec.interp_out = nullptr;
    rec.ninterp = 0;
    rec.amp_out = nullptr;
    rec.harmonic_out = nullptr;
    rec.r1i1_out = nullptr;
    rec.lfe_on = 0;
    rec.lfe_out = nullptr;
    rec.lfe_aux_out = nullptr;
    rec.lfe_icert_out = nullptr;
    rec.lfe_imu_out = nullptr;
    rec.lfe_est_out = nullptr;
    rec.lfe_cert_out = nullptr;
    rec.lfe_stiff_out = nullptr;
    rec.lfe_noft = 0;
    rec.prefilter_on = 0;
    rec.pre_out = nullptr;
    rec.gdc_flag = 0;
    rec.ldc_flag = 0;
    rec.ldc_out = nullptr;
    rec.ldcr_out = nullptr;
}

} // namespace qv
