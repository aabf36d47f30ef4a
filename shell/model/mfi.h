#pragma once
// CMfi: the tool framework's plain part. Every tool window stands on one global tool
// object that lives for the whole run. The object remembers where its input comes from
// (its source: the arrays chosen in the data desktop, the selected data windows, or the
// scripts chosen in the script list), derives from that source its current array, window
// and script, and redraws its form when the selection changes.
//
// The window side (document, frame, form) is the Qt layer's (shell/mfi_window.h); it
// overrides the three window hooks below. Everything here runs without a window, so the
// selection rules are tested plainly.

#include "core/kept_ref.h"

#include <cstdint>
#include <functional>
#include <string>

class COstData;
class CMdiView;
struct WindowItem;

namespace qv {

// The scripts chosen in the script list, as the tools read them. The script store installs
// one (CMfi::SetScriptSelection) when it lands; without it no script is ever chosen.
class ScriptSelection {
public:
    ScriptSelection() = default;
    ScriptSelection(const ScriptSelection&) = delete;
    ScriptSelection& operator=(const ScriptSelection&) = delete;
    virtual ~ScriptSelection() = default;
    virtual int CountSel(int mask) = 0;
    virtual void* GetSel(int mask, int n) = 0;
};

} // namespace qv

class CMfi {
public:
    // Source kinds.
    static constexpr int kSourceNone = 0;
    static constexpr int kSourceDesktop = 1;
    static constexpr int kSourceWindows = 2;
    static constexpr int kSourceScripts = 0x4000;
    // Window-kind bits of a kind mask; the low bits (0x1FF) say where an array is shown.
    static constexpr std::uint32_t kWindowBits = 0x1F0000;
    static constexpr std::uint32_t kDataBits = 0x1FF;

    CMfi(std::uint32_t kindMask, std::string title);
    CMfi(const CMfi&) = delete;
    CMfi& operator=(const CMfi&) = delete;
    virtual ~CMfi();

    // Recomputes the current window, then the current data, then the current script.
    virtual void UpdateSelection();
    // Opens the tool's window (once): document, frame, form, title, displayed flag.
    virtual void DisplayMfi() = 0;

    // Selection queries, walked in the stores' own (name) order.
    WindowItem* FindCurrentWindow();
    int GetWindowCount();
    WindowItem* GetWindow(int n);
    COstData* FindCurrentData();
    int GetDataCount();
    COstData* GetData(int n);
    void* FindCurrentScript();
    int GetScriptCount();
    void* GetScript(int n);

    // Descriptions of the input, as the forms show them.
    void DescribeData(std::string& text);
    void DescribeWindows(std::string& text);
    void DescribeWindowData(std::string& count, std::string& first, std::string& second);

    // Notifications.
    void OpenTool();
    // Opens the tool on the array of the active data window; the source becomes the
    // selected windows.
    void ShowData(COstData* array);
    void SetSource(int kind, int quiet);
    void SetData(COstData* array, int quiet);
    void ClearSource(int kind);
    void ForgetWindow(WindowItem* item);
    void ForgetData(COstData* array);
    void SetTarget(void* object);
    void Refresh();
    // Undoes the tool's input (every array once) with the new-values mark set to mark,
    // then refreshes everything.
    void UndoAll(int mark);
    // The window was closed: the explicit target and the current window are dropped, the
    // displayed flag cleared and the kinds that the window's display-type bar narrowed given
    // back, so the next window takes every kind again (the source, data and script stay).
    void WindowClosed();

    // The current selection as the form reads it: null once the array or the window has gone,
    // whether or not a notification told the tool.
    COstData* CurrentData() const;
    WindowItem* CurrentWindow() const;
    void* CurrentScript() const { return m_script; }

    std::uint32_t KindMask() const { return m_kindMask; }
    const std::string& Title() const { return m_title; }
    int SourceKind() const { return m_sourceKind; }
    int IsDisplayed() const { return m_displayed; }
    int* DisplayedFlag() { return &m_displayed; }
    void* Target() const { return m_target; }

    // Which source a tool opened now takes (1 data desktop, 0x4000 script list, 2 the
    // selected windows); the main frame installs it. Without it: 2.
    static void SetActiveSourceQuery(std::function<int()> query);
    static void SetScriptSelection(qv::ScriptSelection* scripts);

protected:
    // Window hooks of the Qt layer: the document redraws its form; the frame is restored
    // and activated; whether the frame is minimised.
    virtual void UpdateAllViews() { }
    virtual void RestoreAndActivate() { }
    virtual bool IsIconic() const { return false; }
    void SetDisplayed(int on) { m_displayed = on; }

    COstData* m_data = nullptr;
    WindowItem* m_window = nullptr;
    void* m_script = nullptr;
    int m_sourceKind = kSourceNone;
    std::uint32_t m_kindMask;
    void* m_target = nullptr;
    int m_displayed = 0;

private:
    void setCurrentData(COstData* array);
    void setCurrentWindow(WindowItem* item);

    std::string m_title;
    // The constructor's kind mask, which the display-type bar of each new window starts from.
    const std::uint32_t m_fullKindMask;
    // The same array and window as kept references: null once they have gone (m_data and
    // m_window keep the addresses that the notifications compare against).
    qv::DataRef m_dataRef;
    qv::WindowRef m_windowRef;
};
