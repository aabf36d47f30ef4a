#pragma once
// The steps of open type 10 (picture files as red, green and blue arrays). The pictures are
// decoded by the dialogs' layer, which installs its steps here; without them the steps fail
// with "read failed".

#include "fileio/formats/open_file_info.h"

#include <functional>

namespace qv {

struct HeaderContext;
class LoadSession;

struct BitmapSteps {
    std::function<int(HeaderContext&, OpenFileInfo&)> header;
    std::function<int(LoadSession&, OpenFileInfo&)> data;
};
BitmapSteps& bitmapSteps();

int ReadBitmapHeaderStep(HeaderContext& context, OpenFileInfo& record);
int ReadBitmapDataStep(LoadSession& session, OpenFileInfo& record);

} // namespace qv
