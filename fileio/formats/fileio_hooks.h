#pragma once
// What the file steps need of the views and the main frame, reached through a table of
// functions that those parts fill at start-up. An empty entry is a service that is not there:
// the steps then do without it (no view opens; the refresh goes to the host).

#include <functional>
#include <string>

class COstData;

namespace qv {

struct FileioHooks {
    // Per view kind: open a view of the array(s); each returns true when a view opened.
    // 1-D: array, component (0 value, 2 magnitude), overlay flag.
    std::function<bool(COstData*, int component, int overlay)> display1d;
    // 2-D: array, component, zoom in percent.
    std::function<bool(COstData*, int component, int zoom)> display2d;
    // RGB: red, green, blue (any may be null), caption.
    std::function<bool(COstData*, COstData*, COstData*, const std::string& caption)> displayRgb;
    // The window and level of a grey preview over the preview array's component (0 value,
    // 2 magnitude). Empty: the finite data range is used (see preview_grey.h).
    std::function<void(const COstData&, int component, float& window, float& level)>
        autoWindowLevel;
    // The refresh after a load: every displayed tool, then the views. Empty: the host's
    // updateViews.
    std::function<void()> updateAll;
    // File > Open first offers the crash workspace back (the workspace reader fills this).
    std::function<void()> recoverCrashFile;
};

FileioHooks& fileioHooks();

// Calls the update hook, or the host's updateViews without one.
void RefreshAfterLoad();

} // namespace qv
