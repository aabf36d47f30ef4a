/*
 * Forwards a bitmap's header and data steps to callables in one shared table, which is built on
 * first use; an empty slot makes its step fail.
 */
#include "fileio/formats/bitmap_steps.h"

#include "fileio/formats/binary_text.h"
#include "fileio/formats/load_session.h"

namespace qv {

BitmapSteps& bitmapSteps()
{
    static BitmapSteps steps;
    return steps;
}

int ReadBitmapHeaderStep(HeaderContext& context, OpenFileInfo& record)
{
    if (bitmapSteps().header)
        return bitmapSteps().header(context, record);
    context.status = kReadFailed;
    record.failed = 1;
    return 0;
}

int ReadBitmapDataStep(LoadSession& session, OpenFileInfo& record)
{
    if (bitmapSteps().data)
        return bitmapSteps().data(session, record);
    // Unlike the header step, only the status and the 0 report this.
    record.status = kReadFailed;
    return 0;
}

} // namespace qv
