#pragma once
// The window/level tool's state and steps, without windows: the program-wide window/level
// being edited, the spatial ramp with its companion arrays N".window" and N".level", the
// mouse drag, loading from and applying to the looks of 2-D and RGB windows, and the choice
// of the current window among the selected ones. The Qt tool reaches the views through the
// host functions below.

#include "core/kept_ref.h"
#include "tools/display/model/winlev_model.h"
#include "views/model/look.h"

#include <cstdint>
#include <functional>
#include <string>

class CMfi;
class COstData;
struct WindowItem;

namespace qv::display {

struct WinLevHost {
    // The look of a window's view, or null.
    std::function<CLook*(WindowItem*)> look;
    // The window's view draws again.
    std::function<void(WindowItem*)> redraw;
    // The main frame refreshes its views.
    std::function<void()> updateViews;
    // Frees an array; without it the data space's FreeData (its first view closes, or it
    // leaves the data space).
    std::function<void(COstData*)> freeData;
    // Whether the window's frame is the active MDI child.
    std::function<bool(WindowItem*)> isActive;
    // The 2-D mouse mode.
    std::function<int()> mouseMode;
};

class WinLevTool {
public:
    explicit WinLevTool(CMfi& tool);

    WinLevHost host;

    WindowLevel wl;
    float startWindow = 0.0f, endWindow = 0.0f;
    float startLevel = 0.0f, endLevel = 0.0f;
    int rampAxis = 0;
    std::uint64_t rampSize[4] = { 0, 0, 0, 0 };
    WinLevOptions options;
    int planeMask = 7;
    // Copy and paste.
    WindowLevel clipboard;
    std::string clipboardPalette;
    int clipboardValid = 0;

    // The current window (null when none, or when it has gone since).
    WindowItem* Current() const;
    void SetCurrent(WindowItem* item);

    void UpdateSelection();
    void MouseWindowLevel(WindowItem* item, float dx, float dy);
    void LoadFromWindow(WindowItem* item);
    void ApplyToWindow(WindowItem* item);
    void ApplyAll();
    void PublishWindowLevel(WindowItem* item);
    void FillRamp(COstData* array, float from, float to);
    static void ReadRampEnds(const COstData* array, float& first, float& last);
    // Frees N".window" and N".level" of a window when they exist.
    void FreeRampArrays(WindowItem* item);
    // The ramp sizes for the ramp axis from the sizes of the window's array.
    void SetRampSizes(WindowItem* item);

    // Edits of the form: window or level (with the ramp ends of the ramp mode).
    void SetWindow(float value);
    void SetLevel(float value);

private:
    void freeArray(COstData* array);
    static bool isImage(const WindowItem* item);

    CMfi& tool_;
    qv::WindowRef current_;
};

} // namespace qv::display
