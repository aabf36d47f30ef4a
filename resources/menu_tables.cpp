#include "resources/menu_tables.h"

namespace qv {

const MenuResourceTable& MenuResource(int id)
{
    static const MenuResourceTable none;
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
