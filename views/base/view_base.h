#pragma once
// CViewBase: the Qt base of the data views. It implements the plain view record of core
// (CMdiView: kind, arrays, stack position) and takes commands (qv::CommandTarget): stack
// scrolling with one timer per view, the orientation commands, closing with or without the
// data. The kinds derive from it and draw.

#include "core/mdi_view.h"
#include "shell/command_rows.h"
#include "shell/command_target.h"
#include "views/model/look.h"
#include "views/model/stack_scroll.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <span>
#include <string>

class CMdiDoc;
class CMdiFrame;
class QLabel;

class CViewBase : public QWidget, public CMdiView, public qv::CommandTarget {
    Q_OBJECT
public:
    explicit CViewBase(int kind, QWidget* parent = nullptr);
    ~CViewBase() override;

    // Takes the entry, the arrays, the kind and the look from the document; fills the axis
    // mapping. The kinds call it first in their own initial update.
    virtual void OnInitialUpdate(CMdiDoc& document);

    CMdiDoc* Document() const { return m_document; }
    CMdiFrame* Frame() const;
    CLook* Look() const { return m_look.get(); }
    COstData* GetData() const { return m_data[0]; }

    // Scrolling.
    void SetScrollTimer(int milliseconds);
    void KillScrollTimer();
    void StepByDirection();
    void Advance() { qv::views::StepForward(*this); }
    void SavePosition();
    void RestorePosition();
    int ScrollDirection() const { return m_direction; }
    bool TimerActive() const { return m_timer.isActive(); }
    int TimerInterval() const { return m_timer.interval(); }
    // The z or t position, times the spacing when the look's units are on.
    float PositionZ() const;
    float PositionT() const;
    void UpdateScrollStatus();

    // The kind's position display (2-D: wrap, redraw, the position text).
    virtual void ShowPosition();
    // The axis mapping from the orientation mode, then the kind's refit.
    void Reorient();
    const qv::views::AxisMapping& Mapping() const { return m_map; }
    void RenameData(const char* name);
    // The window entry's stack extent (z, t, u, v) from an array's sizes.
    void TakeStackExtent(const COstData& array);
    std::string DescribeWindow() const;
    // A command's result: the text under the image and in the status bar's first pane, kept
    // there until the next user action in a view.
    void SetStatus(const std::string& text);
    // The read-out of the pointer or the overlay in the same places, unless a result is held;
    // asked for inside a paint, it is shown once the paint is done.
    void ShowReadout(const std::string& text);
    std::string StatusText() const { return m_status; }

    int GetIqmp(int n) override;
    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    bool runs(int id) const override;
    // A command sent to the view (forwarded by the main frame, or per array): dropped when
    // the view's state disables it.
    void HandleCommand(int id) override
    {
        if (const std::optional<qv::CommandState> s = state(id); s && !s->enabled)
            return;
        if (handle(id))
            qv::NoteCommandPerformed();
    }
    // A command of the view's popup menu: it runs through the main frame's routing with this
    // view's window active, as a menu entry does (directly when there is no main frame).
    void RunPopupCommand(int id);
    // The histogram commands (this plane, all planes summed, each plane): the bin and count
    // arrays, shown in an x-y view.
    void CalcHistogram(int id);

    int m_redraw = 1;
    int m_histograms = 0;

signals:
    void stepped();

protected:
    // A key, a click, a wheel turn or a pointer move releases the status result.
    bool event(QEvent* event) override;
    // The kind's refit after the sizes changed, and its redraw (newValues: the data changed).
    virtual void ResizeDrawKind() { }
    virtual void DrawKind(bool newValues);
    void Redraw(bool relayout, bool rescale) override;
    void CloseWindow() override;
    void OnRelease() override;
    void OnTimer();
    // The kind's name in the guarded methods' location texts ("CView2d"), and
    // "<kind>::<method>" for a guarded method's location.
    virtual const char* KindName() const { return "CViewBase"; }
    std::string Location(const char* method) const;
    // Print, copy and save through the tools that do them (the print composer, the copy and
    // the save tools): true when id was one of these commands. Their state: none without the
    // tool (the main frame's command runs), else enabled.
    bool RunToolOutput(int id);
    static std::optional<qv::CommandState> ToolOutputState(int id);

    QLabel* m_statusLabel = nullptr;
    std::unique_ptr<CLook> m_look;
    CMdiDoc* m_document = nullptr;

private:
    // The commands of every kind: scrolling, orientation, histograms, closing.
    static std::span<const qv::CommandRow<CViewBase>> CommandRows();
    bool Run(int id);
    std::optional<qv::CommandState> StateRule(int id) const;

    QTimer m_timer;
    int m_direction = 0;
    std::uint64_t m_saved[4] = { 0, 0, 0, 0 };
    int m_orientation = 0;
    qv::views::AxisMapping m_map;
    std::string m_status;
    std::string m_pendingReadout;
    bool m_readoutPosted = false;
};
