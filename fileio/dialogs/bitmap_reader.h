#pragma once
// Picture files (BMP, JPEG, GIF, PNG and whatever else QImage decodes) as colour data: the
// header step of open type 10 (sizes and a colour preview) and its data step (three unsigned
// 8-bit arrays for red, green and blue).

#include "fileio/formats/open_file_info.h"

namespace qv {

struct HeaderContext;
class LoadSession;

int ReadBitmapHeader(HeaderContext& context, OpenFileInfo& record);
// 1 when the three arrays hold the picture; 0 with the message in the record's status.
int ReadBitmapData(LoadSession& session, OpenFileInfo& record);

// Puts the two steps into the open-type table (idempotent).
void InstallBitmapSteps();

} // namespace qv
