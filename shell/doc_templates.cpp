/*
 * Stores one provider per owner name and, on request, calls the providers to collect their
 * templates in a fixed order. provide checks the name against order() and only stores the
 * callable, so providers may arrive in any sequence. registerAll then walks order() and fills
 * registered_, and find searches that list, so it finds nothing before registerAll has run.
 */
#include "shell/doc_templates.h"

#include <algorithm>

namespace qv {

const std::vector<std::string_view>& DocTemplateRegistry::order()
{
    // ORDER: the registration order of the templates; views and tools take their slot.
    static const std::vector<std::string_view> owners = {
        "CAlloc",
        "GAxis",
        "CCaption",
        "CDesktop",
        "CScript",
        "CNew1d",
        "CNew2d",
        "CNewRgb",
        "CNewXy",
        "C1d",
        "C2d",
        "CXy",
        "CRgb",
        "CMdiEdit",
        "CEqu",
        "CFilter",
        "CFormat",
        "CHistory",
        "CFt",
        "CLines",
        "CPipe",
        "CPrint",
        "CRename",
        "CRes",
        "CShift",
        "CScroll",
        "CSpin",
        "CTArrive",
        "CUnwrap",
        "GWinLev",
        "CZoom",
        "CUnits",
        "CMu",
        "CWaveDir",
    };
    return owners;
}

bool DocTemplateRegistry::provide(std::string_view owner, Provider provider)
{
    const auto& names = order();
    if (std::find(names.begin(), names.end(), owner) == names.end())
        return false;
    // A second call for the same owner replaces its provider, so providers_ holds at most one
    // entry per name.
    for (auto& [name, p] : providers_) {
        if (name == owner) {
            p = std::move(provider);
            return true;
        }
    }
    providers_.emplace_back(std::string(owner), std::move(provider));
    return true;
}

void DocTemplateRegistry::registerAll()
{
    // Emptied first, so that a repeated call builds the list anew, asking the providers again,
    // instead of adding duplicates.
    registered_.clear();
    for (std::string_view owner : order()) {
        for (auto& [name, provider] : providers_) {
            if (name == owner && provider) {
                if (DocTemplate* t = provider())
                    registered_.push_back(t);
            }
        }
    }
}

DocTemplate* DocTemplateRegistry::find(std::string_view owner) const
{
    for (DocTemplate* t : registered_) {
        if (t->owner == owner)
            return t;
    }
    return nullptr;
}

} // namespace qv
