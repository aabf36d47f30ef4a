#include "resources/menu_tables.h"

#include <map>

namespace qv {
namespace {
std::map<int, const MenuResourceTable*>& replaced()
{
    static std::map<int, const MenuResourceTable*> tables;
    return tables;
}
} // namespace

void SetMenuResource(int id, const MenuResourceTable* table)
{
    if (table)
        replaced()[id] = table;
    else
        replaced().erase(id);
}

const MenuResourceTable& MenuResource(int id)
{
    static const MenuResourceTable none;
    if (const auto it = replaced().find(id); it != replaced().end())
        return *it->second;
    switch (id) {
    case kMainResource:
        return MainFrameResource();
    case kDesktopResource:
        return DesktopResource();
    case kView1dResource:
        return View1dResource();
    case kView2dResource:
        return View2dResource();
    case kEditResource:
        return EditResource();
    case kRgbResource:
        return RgbResource();
    case kXyResource:
        return XyResource();
    default:
        return none;
    }
}

int EffectiveMenuResource(int id)
{
    return MenuResource(id).menu.empty() ? kMainResource : id;
}

} // namespace qv
