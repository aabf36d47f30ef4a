/*
 * Builds the page object that belongs to a page kind and hands its ownership to the caller. The
 * page is constructed on the caller's form, through which the pages exchange their settings.
 */
#include "inversion/model/mu_form_model.h"
#include "inversion/model/page_data.h"
#include "inversion/model/page_filter.h"
#include "inversion/model/page_lfe.h"
#include "inversion/model/page_output.h"
#include "inversion/model/page_wrap.h"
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
    case MuPageKind::Wrap:
        return std::make_unique<MuWrapPage>(form);
    case MuPageKind::Filter:
        return std::make_unique<MuFilterPage>(form);
    case MuPageKind::Output:
        return std::make_unique<MuOutputPage>(form);
    case MuPageKind::Lfe:
        return std::make_unique<MuLfePage>(form);
    // A kind without a case above gives null, so the caller has to test the result before use.
    default:
        return nullptr;
    }
}

} // namespace qv
