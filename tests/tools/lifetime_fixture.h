#pragma once
// The whole program as a user drives it while windows and arrays go: data windows opened from
// the desktop (x-y and RGB windows through their display functions), tools opened from the
// main frame's commands, lines typed into the equation bar, desktop rows clicked and freed,
// and every control of a window driven once.

#include "tests/tools/whole_program.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class CMfiTool;
class CViewBase;
class QWidget;

namespace qv::test {

// The kinds of data window, in the order of their kind bits.
enum class WindowKind { k1d, k2d, kXy, kRgb, kEdit };
inline constexpr WindowKind kWindowKinds[]
    = { WindowKind::k1d, WindowKind::k2d, WindowKind::kXy, WindowKind::kRgb, WindowKind::kEdit };
int KindBit(WindowKind kind);
const char* KindName(WindowKind kind);

// The ways a window or its array goes.
enum class Going { kTickClose, kDeleteAndClose, kFrameClose, kFree, kDesktopDelete, kTypedLine };
inline constexpr Going kGoings[] = { Going::kTickClose, Going::kDeleteAndClose, Going::kFrameClose,
    Going::kFree, Going::kDesktopDelete, Going::kTypedLine };
const char* GoingName(Going going);

class LifetimeProgram : public WholeProgram {
protected:
    void SetUp() override;
    void TearDown() override;

    // A data window of the kind on new arrays named after base (x-y: base_x and base_y, RGB:
    // base_r, base_g, base_b); its arrays' names, first to last.
    struct Shown {
        QPointer<QMdiSubWindow> frame;
        std::vector<std::string> names;
    };
    Shown show(WindowKind kind, const std::string& base);
    // The view of a shown window (null once its close was asked).
    static CViewBase* viewOf(const Shown& shown);
    // Makes the shown window or its array go; names[pick] is the array that free, the desktop
    // or a typed line takes.
    void makeGo(const Shown& shown, Going going, std::size_t pick);
    // The user types a line into the equation bar and presses Enter; check (when given) runs
    // right after, before Qt gets to delete any window.
    void type(const std::string& line, const std::function<void()>& check = {});
    // The desktop's row of an array clicked (the desktop is then the active window).
    void desktopSelect(const std::string& name);
    // File > Open of the workspace at path (open type 6).
    void fileOpen(const std::string& path);
    // The desktop's row of an array clicked, then one of its toolbar buttons.
    void desktopCommand(const std::string& name, int id);
    // The main frame's command with the window active, as its menu entry runs it.
    bool command(QMdiSubWindow* window, int id);
    // The tool window a command opened (null when none is open).
    static QMdiSubWindow* toolWindow(const char* slot);
    // Every control of a window driven once: edits typed into and entered, boxes and buttons
    // clicked (menus answered with their first entry, "close" last), combo boxes stepped, tabs
    // shown, keys pressed; controls that go while others are driven are passed over.
    void driveControls(QWidget* window);
    // The user's click on the "close" button of a tool window; false when it has none.
    static bool clickClose(QWidget* window);
    // Lets posted events and deferred deletions run.
    static void settle();
    // Whether a view of the window space shows an array of that name / that record.
    static bool shownAnywhere(const std::string& name);
    static bool shownAnywhere(const COstData* array);
    // How many data slots of the window space's views show the record.
    static int windowsShowing(const COstData* array);
    // Closes every window (tools and data) and deletes every array the user made.
    void closeEverything();

    int serial = 0;
};

} // namespace qv::test
