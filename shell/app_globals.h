#pragma once
// The program's global objects, in the order in which they are built; they are destroyed
// in the reverse order. Objects of parts that are not there yet keep their place in the
// order as a comment and join when they land.

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/history.h"

namespace qv {

class AppGlobals {
public:
    AppGlobals();
    ~AppGlobals();
    AppGlobals(const AppGlobals&) = delete;
    AppGlobals& operator=(const AppGlobals&) = delete;

    // ORDER: construction order of the global objects.
    //  1 inversion status-line text; 2-6 the axis and window/level tools' copy records
    CDataSpace dataSpace; // 7: the global data space
    //  8 C1d; 9 C2d; 10 CAlloc
    COstrelApp app; // 11
    //  12 GAxis .. 17 CEqu
    CCrashGuard crashGuard; // 18: crash handlers installed, the previous ones kept
    //  19 CFilter .. 21 CFt
    CHistory history; // 22
    //  23 CLines .. 48 CZoom; 49 CMuOptions; 50 the script space
    CWindowSpace windowSpace; // 51: the open data windows
    //  52-69 the option texts of the pipe, load, open and save dialogs

private:
    CDataSpace* previousDataSpace_ = nullptr;
    CWindowSpace* previousWindowSpace_ = nullptr;
};

} // namespace qv
