#pragma once
// What the workspace file needs of the views, and nothing more: each data window's record
// out (for writing) and a new view from a section read back (for reading). The views fill
// this in at start-up; without it a workspace holds no view records and the sections of a
// file are read and dropped.

#include <memory>
#include <string>

class COstData;
class OptionReader;

namespace qv {

// View kinds as the window space marks them.
inline constexpr int kWorkspaceKind1d = 0x10000;
inline constexpr int kWorkspaceKind2d = 0x20000;
inline constexpr int kWorkspaceKindXy = 0x40000;
inline constexpr int kWorkspaceKindRgb = 0x80000;

// One data window as the workspace writes it.
struct WorkspaceViewOut {
    int kind = 0; // one of the kinds above; other kinds are not written
    // 1-D, 2-D: [0] the array; XY: [0] x, [1] y; RGB: red, green, blue ("" for a missing one).
    std::string arrays[3];
    std::string name; // 2-D: the window's entry name
    std::string caption;
    int z = 0, t = 0; // stack position
    bool minimized = false;
    int top = 0, left = 0, bottom = 0, right = 0; // normal-position rectangle
    // The look block as the view's look writes it, from "look= \n" to "endlook \n".
    std::string look;
};

// A look being read back for a new view.
class WorkspaceLook {
public:
    virtual ~WorkspaceLook() = default;
    // Called after the token "look=": reads the rest of the block up to "endlook".
    virtual void ScanfLook(OptionReader& reader) = 0;
    // 2-D sections of older files: the token may be a window-level key ("window=", "level=",
    // ...); reads its value and answers 1, else 0.
    virtual int ScanfWindowLevel(OptionReader& reader) = 0;
};

// A section read back, ready to become a view.
struct WorkspaceViewIn {
    int kind = 0;
    COstData* arrays[3] = {}; // as in WorkspaceViewOut; RGB channels may be null
    std::string name;
    std::string caption;
    int z = 0, t = 0, u = 0, v = 0;
    bool minimized = false;
    int top = 0, left = 0, bottom = 0, right = 0; // top == bottom: leave the frame where it is
    // Older 2-D keys, when read.
    bool hasIqmp = false, hasZoom = false, hasPan = false;
    int iqmp = 0;
    float zoomX = 1, zoomY = 1;
    int panX = 0, panY = 0;
};

class WorkspaceViews {
public:
    virtual ~WorkspaceViews() = default;
    // Writing: the data windows in the window space's order (edit views left out).
    virtual int ViewCount() = 0;
    virtual bool ViewRecord(int index, WorkspaceViewOut& out) = 0;
    // Reading: whether the array is already shown in a window slot.
    virtual bool IsShown(const COstData* array) = 0;
    // A new look for a kind; null when it can't be made (the section fails).
    virtual std::unique_ptr<WorkspaceLook> NewLook(int kind) = 0;
    // Creates the view (it takes the look), places its frame, puts the 2-D window-level values
    // back and sets its stack position. False when no view opened.
    virtual bool Display(const WorkspaceViewIn& section, std::unique_ptr<WorkspaceLook> look) = 0;
};

// The installed view side; null without views.
WorkspaceViews* workspaceViews();
WorkspaceViews* setWorkspaceViews(WorkspaceViews* views);

} // namespace qv
