#pragma once
// The program's main window: the multiple-document frame with the main menu, the main
// toolbar, the three-pane status bar and the undo tooltip. Every part reaches it through
// CMainFrame::Instance() for status texts, the undo label and the refresh after a change.
//
// Commands: each menu entry, toolbar button and key carries its command id. The frame
// asks the active view, its frame, its own command table and the application's, in this
// order (state before handle); entries that nobody offers are disabled. Components add
// their commands with RegisterCommand, or the steps of the frame's own commands through
// `steps`, when they land. The menu, keys and toolbar shown are those of the active
// window's resource (resources/menu_tables.h).

#include "shell/command_target.h"
#include "shell/frame_layout.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CMdiView;
class COstData;
struct WindowItem;
class OptionReader;
class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow, public qv::CommandTarget {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // The one main frame of the run, or null.
    static CMainFrame* Instance();

    // Builds the menu, toolbar and status bar (the frame's creation); false on failure.
    bool LoadFrame();
    QMdiArea* MdiArea() const { return mdi_; }
    // The frame that shows a view: the one the view recorded as its window, else the one that
    // holds it; null when none.
    QMdiSubWindow* FrameOf(const CMdiView* view) const;

    // Status bar. Pane 0 holds a result (SetStatusText) until the next user action in a
    // view (ReleaseStatus); a read-out of the pointer or the overlay (SetReadoutText) shows
    // only while no result is held. Inside a paint the pane is marked for drawing, never
    // drawn at once.
    void SetStatusText(std::string_view text);
    void SetReadoutText(std::string_view text);
    void ReleaseStatus() { statusHeld_ = false; }
    bool StatusHeld() const { return statusHeld_; }
    // Pane 1 from the scroll mode (2 z, 3 t, 4 u, 5 v, 6 all, else a blank), pane 2 from
    // the array descriptions joined by ", " (empty ones skipped).
    void SetStatusData(int scrollMode, const std::vector<std::string>& descriptions);
    // The same with the type-and-sizes texts of up to three arrays (missing ones skipped).
    void SetStatusData(int scrollMode, const COstData* a, const COstData* b = nullptr,
        const COstData* c = nullptr);
    void SizeStatusPanes(const QString& pane1, const QString& pane2);
    QString StatusPaneText(int pane) const;
    int StatusPaneWidth(int pane) const;

    // The undo button's tooltip.
    void SetUndoText(std::string_view text);
    QString UndoText() const;

    // Refresh after any change: desktop, print form, history, the data windows, the
    // change marks, the status panes. The parts that are not there yet add their step to
    // refreshSteps.
    void UpdateViews();
    struct RefreshSteps {
        std::function<void()> desktop;
        std::function<void()> print;
        std::function<void()> windows;
        std::function<void()> clearMarks;
        std::function<void()> status;
    } refreshSteps;

    // The arrays of the selected windows (selection bit 2) of the kinds in mask, walked in
    // window-space order: 1-D and 2-D windows give their first array, x-y windows their
    // first and second, RGB windows all three; the same array may come more than once.
    int GetSelDataCount(int kindMask);
    COstData* GetSelData(int kindMask, int n);
    // Status panes 1 and 2 from a view: its scroll axis and the arrays of its slots.
    void ShowViewStatus(const CMdiView& view);
    // Whether the data desktop is the active window (the desktop sets it when it lands).
    std::function<bool()> isDesktopActive;

    // The broadcasts to the tools (shell/model/tool_slots.h).
    void UpdateAll();
    void ClearToolSource(int kind);
    void ForgetWindow(WindowItem* item);
    void ForgetData(COstData* array);
    void SetToolSource(int kind, int quiet);
    void SetToolData(COstData* array, int quiet);

    // A view command to every selected window; an operation on every selected array
    // (shell/model/routing.h, shell/model/desktop_functions.h).
    void ForwardToSelected(int viewCommand);
    void DoDesktopFunction(int operation);

    // What the frame's own commands call in the parts that own them; a command whose step
    // is missing is disabled. The owners set these when they land.
    struct CommandSteps {
        // File Open: the crash-workspace offer, then the open dialog with a zeroed buffer
        // for the chosen file names; the views are refreshed after it in any case.
        std::function<void()> recoverCrashFile;
        std::function<void(std::vector<char>& names)> openDialog;
        // File Save: the save-as dialog without a source window (zeroed 260-byte buffer).
        std::function<void(std::vector<char>& name)> saveDialog;
        std::function<void()> printForm; // the multiple-print form, no window chosen
        std::function<void()> toggleDesktop; // the data desktop
        std::function<bool()> desktopShown;
        std::function<void(bool enable)> enableDesktop; // around cascade and tile
        std::function<void()> allocate;
        std::function<void()> waveInversion;
        std::function<void()> scriptList;
        // The equation bar: made by the first toggle, then shown or hidden.
        std::function<void()> toggleEquationBar;
        std::function<bool()> equationBarShown;
        // The new-display forms by view kind (0x10000 1-D, 0x20000 2-D, 0x40000 x-y,
        // 0x80000 RGB), opened at a page of their sheet.
        std::map<int, std::function<void(int page)>> newDisplay;
        // The 1-D kind's colour choices; true when a colour was chosen (the step also
        // copies it into the other kinds' records).
        std::function<bool()> selectBackgroundColor;
        std::function<bool()> selectRoiColor;
    } steps;
    // Whether the script list is the active window (the script list sets it).
    std::function<bool()> isScriptListActive;
    // The application's commands, asked after the frame's own.
    void SetApplicationTarget(qv::CommandTarget* target) { appTarget_ = target; }

    // Menus, keys and toolbar of a window resource (0 or an unfilled one: the main frame's).
    void ApplyMenuResource(int id);
    int CurrentMenuResource() const { return currentResource_; }

    int GetBarsHeight() const;
    void RestorePlacement();
    // The colour dialog with the frame's custom colours; true and the colour on OK.
    bool ChooseColor(std::uint32_t& color, QWidget* button, bool repaint);

    void ScanfOptions(OptionReader& reader);
    void PrintfOptions(std::FILE* file);

    // Toolbars: the main toolbar's buttons, and the buttons a window shows while it has
    // the focus (0 stands for a separator).
    static const std::vector<int>& MainToolBarIds();
    void LoadToolBar(const std::vector<int>& ids);
    void LoadMainToolBar() { LoadToolBar(MainToolBarIds()); }
    QToolBar* ToolBar() const { return toolbar_; }

    // Commands.
    using Handler = std::function<void()>;
    using StateFn = std::function<qv::CommandState()>;
    void RegisterCommand(int id, Handler handler, StateFn state = {});
    // A command that only passes the command on (to the selected windows, or as an
    // operation on the selected arrays): running it counts as performed only where a
    // target takes it.
    void RegisterForwarder(int id, Handler handler, StateFn state = {});
    QAction* Action(int id) const;
    // Runs a command through the active window and the frame; false when nobody takes it
    // or it is disabled.
    bool RunCommand(int id);
    qv::CommandState CommandStateOf(int id) const;
    // Whether some target along the routing runs the command (from the one that gives its
    // state on), and the command that the last RunCommand ran (0 when it ran none).
    bool CommandRuns(int id) const;
    int LastRunCommand() const { return lastRun_; }
    void UpdateCommandStates();

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    bool runs(int id) const override;

    // Settings (preferences) and state.
    int fullScreen = 0;
    qv::StoredRect mainLoc { -1, -1, -1, -1 };
    std::array<std::uint32_t, 16> customColors {};
    std::string openFolder;
    int equationBarFlag = 0;
    int arranging = 0;
    int resourceId = 102;
    // Whether a print of the multiple-print form runs (the print composer sets it).
    std::function<bool()> isPrinting;
    // What a confirmed "Exit Quilvar?" does before the frame closes (writing the
    // preferences); the application sets it.
    static void SetConfirmedExitStep(std::function<void()> step);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StoredRectFromWindow();
    struct ResourceUi {
        std::vector<QMenu*> menus;
        std::multimap<int, QAction*> actions; // menu entries (an id may stand twice)
        std::vector<QAction*> keys;
    };
    ResourceUi& resourceUi(int id);
    void buildMenu(int id, ResourceUi& ui);
    void addOwnCommands();
    void addMainCommands();
    void addDataCommands();
    void installRouting();
    std::vector<qv::CommandTarget*> routeTargets() const;
    static size_t decidingTarget(const std::vector<qv::CommandTarget*>& targets, int id,
        std::optional<qv::CommandState>& state);
    std::vector<QAction*> currentActions() const;
    void alignSelected(bool row);
    void onSubWindowActivated(QMdiSubWindow* window);
    void arrange(bool tile);
    // The help commands: the page opened in the help working folder; the program's page
    // shows its status text before the history lines, the framework's page after them.
    void showHelpPage(const char* page, bool statusFirst);

    QMdiArea* mdi_;
    QToolBar* toolbar_ = nullptr;
    std::array<QLabel*, 3> panes_ {};
    QString undoText_;
    bool undoTipMade_ = false;
    bool statusHeld_ = false;
    void showPane0(std::string_view text);
    std::map<int, ResourceUi> resources_;
    int currentResource_ = 0;
    std::map<int, QAction*> extraActions_; // toolbar buttons without an entry or key
    qv::CommandTarget* appTarget_ = nullptr;
    int lastRun_ = 0;
    struct Command {
        Handler handler;
        StateFn state;
        bool forwards = false;
    };
    std::map<int, Command> commands_;
};
