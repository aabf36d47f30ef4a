#include "inversion/model/mu_form_model.h"
#include "inversion/model/page_data.h"
#include "inversion/model/page_mask.h"
#include "inversion/model/page_params.h"

namespace qv {

std::unique_ptr<MuPage> MakeMuPage(MuFormModel& form, MuPageKind kind)
{
    switch (kind) {
    case MuPageKind::Data:
        return std::make_unique<MuDataPage>(form);
    case MuPageKind::Params:
        return std::make_unique<MuParamsPage>(form);
    case MuPageKind::Mask:
        return std::make_unique<MuMaskPage>(form);
    default:
        return nullptr;
    }
}

} // namespace qv
