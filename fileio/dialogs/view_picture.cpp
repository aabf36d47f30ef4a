/*
 * Keeps one process-wide maker function, built on first use, and calls it once both maker and view
 * exist.
 */
#include "fileio/dialogs/view_picture.h"

namespace qv {

ViewPictureMaker& viewPictureMaker()
{
    static ViewPictureMaker maker;
    return maker;
}

std::unique_ptr<ViewPicture> MakeViewPicture(CMdiView* view, QComboBox* formats)
{
    const ViewPictureMaker& maker = viewPictureMaker();
    if (!maker || !view)
        return nullptr;
    return maker(view, formats);
}

} // namespace qv
