/*
 * Carries what the data views share: stepping through the stack, timed scrolling, axis mapping,
 * histograms, status texts and the command table. OnInitialUpdate has to run before the view can
 * show data, because it takes the arrays, the look and the window entry from the document;
 * OnRelease cuts the links to the tools, the frame and the document again. A command enters
 * through handle, is looked up in CommandRows and carried out by Run, while StateRule answers for
 * its check mark from the same members. Timed scrolling rests on m_timer, m_direction and
 * m_scrollAxis together.
 */
#include "views/base/view_base.h"

#include "resources/command_ids.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/main_frame.h"
#include "shell/paint_scope.h"
#include "views/base/mdi_doc.h"
#include "views/base/mdi_frame.h"
#include "views/model/histogram.h"
#include "views/model/window_select.h"
#include "views/tool_hooks.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <algorithm>

namespace {

// ORDER: the scroll periods qv::CmdScroll100ms..qv::CmdScroll5s and their periods in milliseconds.
constexpr int kPeriodIds[8][2] = { { qv::CmdScroll100ms, 100 }, { qv::CmdScroll10s, 10000 }, { qv::CmdScroll1s, 1000 },
    { qv::CmdScroll200ms, 200 }, { qv::CmdScroll2s, 2000 }, { qv::CmdScroll500ms, 500 }, { qv::CmdScroll50ms, 50 }, { qv::CmdScroll5s, 5000 } };

// The axis a "scroll all" or "scroll in" command scrolls; kScrollNone for another id.
int scrollAxisOf(int id)
{
    switch (id) {
    case qv::CmdScrollAll:
        return CMdiView::kScrollAll;
    case qv::CmdScrollInT:
        return CMdiView::kScrollT;
    case qv::CmdScrollInU:
        return CMdiView::kScrollU;
    case qv::CmdScrollInV:
        return CMdiView::kScrollV;
    case qv::CmdScrollInZ:
        return CMdiView::kScrollZ;
    default:
        return CMdiView::kScrollNone;
    }
}

// The bin count of a bin command.
int binsOf(int id)
{
    // CmdBinsInteger has no count of its own and comes out as 0; Run and StateRule both pass that
    // 0 on, so the two must keep using this function.
    return id == qv::CmdBins50 ? 50
        : id == qv::CmdBins100 ? 100
        : id == qv::CmdBins256 ? 256
        : id == qv::CmdBins512 ? 512
                               : 0;
}

} // namespace

CViewBase::CViewBase(int kind, QWidget* parent)
    : QWidget(parent)
    , CMdiView(kind)
{
    m_scrollAxis = kScrollZ;
    // Qt's default coarse timer may be about 5 percent off, so a 100 ms period could last 95 to
    // 105 ms.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CViewBase::~CViewBase()
{
    qv::Guarded("CMdiView::~CMdiView", [&] {
        KillScrollTimer();
        // A view destroyed without its close being asked first is released now.
        ReleaseFromSpaces();
    });
}

void CViewBase::OnRelease()
{
    KillScrollTimer();
    // KillScrollTimer stops the timer only when a direction is set; this call also covers a timer
    // that SetScrollTimer started while m_direction was still 0.
    m_timer.stop();
    // The tools forget the window and every array it shows while they are still what they
    // were; then nothing of the frame or the document points at them any more.
    qv::views::ToolLink& link = qv::views::toolLink();
    // A closing window is selected no more: nothing that redraws meanwhile takes it.
    const bool selected = m_item && (m_item->selection & 2);
    if (m_item) {
        // The old flag was read into selected beforehand, since the status pane step below still
        // needs it after this reset.
        m_item->selection = 0;
        link.ForgetWindow(m_item);
    }
    // One array may fill several slots, and each distinct one is forgotten once: slots A, A, B
    // lead to calls for A and B.
    for (int s = 0; s < 3; ++s) {
        bool seen = false;
        for (int k = 0; k < s; ++k)
            seen = seen || m_data[k] == m_data[s];
        if (m_data[s] && !seen)
            link.ForgetData(m_data[s]);
    }
    // The status bar's data pane describes the selected windows: it shows the next one, or
    // empties.
    if (CMainFrame* main = CMainFrame::Instance(); main && selected) {
        // Asked only after this window's own flag was zeroed, so that the answer is another
        // selected window.
        WindowItem* other = qv::globalWindowSpace().GetSel(2, 0);
        if (other && other->view)
            main->ShowViewStatus(*other->view);
        else
            main->SetStatusData(-1, std::vector<std::string> {});
    }
    if (CMdiFrame* frame = Frame()) {
        frame->m_item = nullptr;
        for (COstData*& a : frame->m_data)
            a = nullptr;
    }
    // Only the pointers inside the document are nulled. m_document itself stays set, because
    // CloseWindow still reaches the frame through it after the release.
    if (m_document) {
        m_document->m_item = nullptr;
        for (COstData*& a : m_document->m_data)
            a = nullptr;
    }
}

void CViewBase::OnInitialUpdate(CMdiDoc& d)
{
    m_document = &d;
    for (int s = 0; s < 3; ++s)
        m_data[s] = d.m_data[s];
    m_kind = d.m_kind;
    // The move leaves the document without a look, so anything that needs it from here on must ask
    // the view. A document that came without one gets a default look for its kind, but the other
    // methods still test m_look for null.
    m_look = std::move(d.m_look);
    if (!m_look)
        m_look = std::make_unique<CLook>(m_kind);
    AttachItem(d.m_item);
    // Orientation 0 is the starting mapping; without a first array m_map is left as it was.
    // Reorient repeats this calculation with the chosen orientation.
    if (const COstData* a = m_data[0])
        qv::views::ComputeAxisMapping(0, a->GetRes(0), a->GetRes(1), a->GetRes(2), a->GetRes(3),
            a->GetRes(4), a->GetRes(5), m_map);
}

CMdiFrame* CViewBase::Frame() const
{
    return m_document ? m_document->m_frame : nullptr;
}

void CViewBase::SetScrollTimer(int milliseconds)
{
    // The time is stored first because ScrollPeriod() is asked of the same look right after.
    // Without a look the argument is used directly, and zero or a negative value becomes 100 ms.
    if (m_look)
        m_look->scrollTime = milliseconds;
    const int period = m_look ? m_look->ScrollPeriod() : (milliseconds > 0 ? milliseconds : 100);
    // Starting a running timer restarts it with the new period, so a change of speed needs no stop
    // first. The direction is not set here on success: callers check that the timer is active and
    // then set it.
    m_timer.start(period);
    if (!m_timer.isActive()) {
        qv::host().warning("scroll failed");
        m_direction = 0;
    }
}

void CViewBase::KillScrollTimer()
{
    if (m_direction != 0)
        m_timer.stop();
    m_direction = 0;
}

void CViewBase::StepByDirection()
{
    if (m_direction == 1)
        qv::views::StepForward(*this);
    else if (m_direction == -1)
        qv::views::StepBackward(*this);
}

void CViewBase::SavePosition()
{
    // There is a single saved slot, so a second save replaces the first.
    for (int a = 0; a < 4; ++a)
        m_saved[a] = m_position[a];
}

void CViewBase::RestorePosition()
{
    // Sets the indices only; nothing is redrawn, so the caller has to do that for the change to
    // show.
    for (int a = 0; a < 4; ++a)
        m_position[a] = m_saved[a];
}

float CViewBase::PositionZ() const
{
    const float z = static_cast<float>(m_position[0]);
    // With units on, index 12 and a spacing of 2.5 give 30; with units off, or without a look or a
    // first array, the result is the plain 12.
    return m_look && m_look->units && m_data[0] ? z * m_data[0]->GetSpacingOf(2) : z;
}

float CViewBase::PositionT() const
{
    const float t = static_cast<float>(m_position[1]);
    return m_look && m_look->units && m_data[0] ? t * m_data[0]->GetSpacingOf(3) : t;
}

void CViewBase::UpdateScrollStatus()
{
    // A window whose close was asked (it may still get the focus until it goes) shows nothing.
    if (IsReleased())
        return;
    // An xy window reports two arrays and an rgb window three; other kinds report the first alone,
    // even if more slots are filled.
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->SetStatusData(qv::views::StatusScrollMode(m_scrollAxis), m_data[0],
            m_kind == kKindXy || m_kind == kKindRgb ? m_data[1] : nullptr,
            m_kind == kKindRgb ? m_data[2] : nullptr);
}

void CViewBase::SetStatus(const std::string& text)
{
    // Unlike ShowReadout, this writes at once, without asking whether the status text is held or a
    // paint is under way.
    m_status = text;
    if (m_statusLabel)
        m_statusLabel->setText(QString::fromStdString(text));
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->SetStatusText(text);
}

void CViewBase::ShowReadout(const std::string& text)
{
    CMainFrame* frame = CMainFrame::Instance();
    // A held status text wins: the readout is dropped, not queued, and m_status and the label keep
    // their old text as well.
    if (frame && frame->StatusHeld())
        return;
    if (qv::PaintScope::Active()) {
        // While painting, the text is only remembered and shown once control is back in the event
        // loop. Several readouts in one paint share a single timer shot, and the last text wins.
        // Passing this as the context cancels the shot if the view is destroyed first.
        m_pendingReadout = text;
        if (!m_readoutPosted) {
            m_readoutPosted = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the call, because ShowReadout may have to post again if a paint
                // is active at that moment.
                m_readoutPosted = false;
                ShowReadout(m_pendingReadout);
            });
        }
        return;
    }
    m_status = text;
    if (m_statusLabel)
        m_statusLabel->setText(QString::fromStdString(text));
    if (frame)
        frame->SetReadoutText(text);
}

bool CViewBase::event(QEvent* event)
{
    // The pointer's last place over any view: a move event that does not move it (sent when a
    // menu or a window closes over a view) is no user action.
    static QPointF lastPointer(-1e9, -1e9);
    bool release = false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        release = true;
        break;
    case QEvent::MouseMove: {
        const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
        // If the pointer rests at (400, 300) and a closing menu causes a move event there, the
        // places match and the held text stays. The far-off starting value makes the first real
        // move count.
        release = at != lastPointer;
        lastPointer = at;
        break;
    }
    default:
        break;
    }
    // Must come before QWidget::event, which calls the mouse and key handlers: a readout made by
    // the handler of this same event would otherwise still find the status held and be dropped.
    if (release)
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->ReleaseStatus();
    return QWidget::event(event);
}

void CViewBase::ShowPosition()
{
    m_redraw = 1;
    // Wrapping comes before both the drawing and the text, so callers such as
    // CMdiFrame::SetPosition can store indices without checking them.
    qv::views::WrapPosition(*this);
    DrawKind(false);
    SetStatus(qv::views::PositionText(*this, m_look && m_look->units));
}

void CViewBase::Reorient()
{
    m_redraw = 1;
    if (const COstData* a = m_data[0])
        qv::views::ComputeAxisMapping(m_orientation, a->GetRes(0), a->GetRes(1), a->GetRes(2),
            a->GetRes(3), a->GetRes(4), a->GetRes(5), m_map);
    // Called even without a first array. The full resize path is used instead of DrawKind because
    // a new mapping can change which axes lie across the image, and with them its size.
    ResizeDrawKind();
}

void CViewBase::TakeStackExtent(const COstData& array)
{
    if (!m_item)
        return;
    ResClamped r;
    array.GetResClamped(r);
    m_item->nz = r.z;
    m_item->nt = r.t;
    m_item->nu = r.u;
    m_item->nv = r.v;
}

void CViewBase::RenameData(const char* name)
{
    qv::views::RenameViewData(*this, name);
}

std::string CViewBase::DescribeWindow() const
{
    std::string text;
    // 1D and 2D windows are described by their array's declaration; other kinds, and those two
    // when they have no array, fall back to the window's name. With neither, the text is empty.
    if ((m_kind == kKind1d || m_kind == kKind2d) && m_data[0])
        m_data[0]->GetDeclaration(text);
    else if (m_item)
        text = m_item->name;
    return text;
}

int CViewBase::GetIqmp(int n)
{
    if (!m_look)
        return 0;
    if (m_kind == kKind2d)
        return m_look->PalPlane().component;
    if (m_kind == kKind1d && !m_look->lines.empty())
        return m_look->lines[std::size_t(n) % m_look->lines.size()].iqmp;
    return 0;
}

void CViewBase::DrawKind(bool)
{
    // This base version ignores the rescale flag and only schedules a repaint, so several calls
    // before the next paint are merged by Qt.
    update();
}

void CViewBase::Redraw(bool relayout, bool rescale)
{
    m_redraw = 1;
    // The rescale flag counts only without a relayout, since Reorient takes no such argument.
    if (relayout)
        Reorient();
    else
        DrawKind(rescale);
}

void CViewBase::CloseWindow()
{
    // The window leaves the spaces now; its frame goes when Qt deletes it.
    ReleaseFromSpaces();
    // close() leads to CMdiFrame::closeEvent, which releases the view again, as do the frame's and
    // the view's destructors; ReleaseFromSpaces therefore has to tolerate repeated calls.
    if (CMdiFrame* f = Frame())
        f->close();
}

void CViewBase::OnTimer()
{
    qv::Guarded("CMdiView::OnTimer", [&] {
        StepByDirection();
        m_redraw = 1;
        DrawKind(false);
        SetStatus(qv::views::PositionText(*this, false));
        // Sent last, so that receivers find the new position already set and the status text
        // written.
        emit stepped();
    });
}

// The result tells whether the id is known here, not whether its action succeeded: a scroll
// command returns true even when the timer could not be started.
bool CViewBase::Run(int id)
{
    for (const auto& p : kPeriodIds)
        if (p[0] == id) {
            qv::Guarded("CMdiView::OnScroll", [&] {
                // Read before the timer starts, to tell a start from a change of speed. Choosing 2
                // s while stopped starts scrolling forward; choosing it while running backward
                // keeps the direction at -1 and only sets the period to 2000 ms.
                const bool stopped = m_direction == 0;
                SetScrollTimer(p[1]);
                if (stopped && m_timer.isActive())
                    m_direction = 1;
            });
            return true;
        }
    const int mode = qv::views::OrientationMode(id);
    if (mode >= 0) {
        m_orientation = mode;
        Reorient();
        return true;
    }
    switch (id) {
    case qv::CmdScrollBackward:
    case qv::CmdScrollForward:
        qv::Guarded(
            id == qv::CmdScrollForward ? "CMdiView::OnScrollPlus" : "CMdiView::OnScrollMinus", [&] {
                // Reversing a running scroll leaves the timer alone and only flips the sign, so
                // the next step comes when it was due. From a stop, the look's last period is
                // reused, or 100 ms without a look.
                if (m_direction == 0)
                    SetScrollTimer(m_look ? m_look->scrollTime : 100);
                // After a failed start the timer is inactive and m_direction stays 0, which keeps
                // the view counted as stopped.
                if (m_timer.isActive())
                    m_direction = id == qv::CmdScrollForward ? 1 : -1;
            });
        return true;
    case qv::CmdScrollNext:
    case qv::CmdScrollPrior:
        qv::Guarded(
            id == qv::CmdScrollNext ? "CMdiView::OnScrollNext" : "CMdiView::OnScrollPrior", [&] {
                if (id == qv::CmdScrollNext)
                    qv::views::StepForward(*this);
                else
                    qv::views::StepBackward(*this);
                m_redraw = 1;
                DrawKind(false);
                SetStatus(qv::views::PositionText(*this, false));
            });
        return true;
    case qv::CmdScrollStop:
        qv::Guarded("CMdiView::OnStopScroll", [&] {
            KillScrollTimer();
            m_redraw = 1;
            DrawKind(false);
        });
        return true;
    case qv::CmdScrollAll:
    case qv::CmdScrollInT:
    case qv::CmdScrollInU:
    case qv::CmdScrollInV:
    case qv::CmdScrollInZ:
        qv::Guarded("CMdiView::OnScrollAxis", [&] {
            m_scrollAxis = scrollAxisOf(id);
            UpdateScrollStatus();
            if (CMainFrame* frame = CMainFrame::Instance())
                frame->UpdateViews();
        });
        return true;
    case qv::CmdHistogramPlane:
    case qv::CmdHistogramVolume:
    case qv::CmdHistogramPerPlane:
        CalcHistogram(id);
        return true;
    case qv::CmdBins50:
    case qv::CmdBins100:
    case qv::CmdBins256:
    case qv::CmdBins512:
    case qv::CmdBinsInteger:
        qv::Guarded("CMdiView::SetHistogramBins", [&] {
            // The bin count is set without naming a view, so it is not this window's own setting,
            // and the main frame's views are refreshed afterwards.
            if (!qv::views::SetHistogramBins(binsOf(id)))
                SetStatus("alloc failed");
            if (CMainFrame* frame = CMainFrame::Instance())
                frame->UpdateViews();
        });
        return true;
    case qv::CmdCloseKeepData:
        CloseKeepingData();
        return true;
    case qv::CmdCloseDeleteData:
        OnViewCancel();
        return true;
    case qv::CmdWindowAlignZero:
        // The frame's normal place to the area's top-left corner, its size kept.
        if (QMdiSubWindow* frame = Frame(); frame && !frame->isMinimized() && !frame->isMaximized())
            frame->move(0, 0);
        return true;
    default:
        return false;
    }
}

void CViewBase::CalcHistogram(int id)
{
    const char* where = id == qv::CmdHistogramPlane ? "CMdiView::CalcHist"
        : id == qv::CmdHistogramVolume              ? "CMdiView::CalcHistAll"
                                                    : "CMdiView::CalcHistZAll";
    qv::Guarded(where, [&] {
        // An axis length of 0 counts as 1, so at least one plane is asked for.
        const std::uint64_t n = std::max<std::uint64_t>(1, AxisLength());
        const bool step = id != qv::CmdHistogramPlane;
        // With an axis length of 20, the three arguments after the view are false, 1, 1 for the
        // plane command, true, 20, 1 for the volume and true, 20, 20 for one histogram per plane.
        const qv::views::HistogramResult r = qv::views::CalcHistogram(
            *this, step, step ? n : 1, id == qv::CmdHistogramPerPlane ? n : 1, m_histograms);
        CMainFrame* frame = CMainFrame::Instance();
        std::string error = r.error;
        if (error.empty()) {
            // The result window is opened only when the calculation reported no error; a failure
            // to open it then takes the same path to the status line.
            if (!qv::views::toolLink().OpenXy(r.bins, r.counts, r.base))
                error = "display failed";
        }
        if (frame) {
            if (!error.empty())
                frame->SetStatusText(error);
            frame->UpdateAll();
        }
    });
}

std::optional<qv::CommandState> CViewBase::StateRule(int id) const
{
    if (id == qv::CmdBins50 || id == qv::CmdBins100 || id == qv::CmdBins256 || id == qv::CmdBins512
        || id == qv::CmdBinsInteger) {
        qv::CommandState s;
        s.checkable = true;
        s.checked = qv::views::HistogramBinsChecked(binsOf(id));
        return s;
    }
    if ((id >= qv::CmdScrollFirst && id <= qv::CmdScrollLast) || qv::views::OrientationMode(id) >= 0
        || id == qv::CmdCloseKeepData || id == qv::CmdCloseDeleteData) {
        qv::CommandState s;
        // Scroll ids that name no axis, such as the periods or stop, keep the default state and
        // get no check mark.
        if (const int axis = scrollAxisOf(id); axis != CMdiView::kScrollNone) {
            s.checkable = true;
            s.checked = m_scrollAxis == axis;
        }
        if (const int mode = qv::views::OrientationMode(id); mode >= 0) {
            s.checkable = true;
            s.checked = m_orientation == mode;
        }
        return s;
    }
    return std::nullopt;
}

std::span<const qv::CommandRow<CViewBase>> CViewBase::CommandRows()
{
    using Row = qv::CommandRow<CViewBase>;
    // Each row gives an id range, or a single id when the second value is 0, with its runner and
    // an optional state rule. A new command needs a row here as well as a case in Run, since
    // handle goes through this table. The array is static because the returned span points into
    // it.
    static constexpr Row kRows[] = {
        { qv::CmdScrollFirst, qv::CmdScrollLast, &CViewBase::Run, &CViewBase::StateRule },
        { qv::CmdOrientXtyz, 0, &CViewBase::Run, &CViewBase::StateRule },
        { qv::CmdOrientXyzt, qv::CmdOrientYtxz, &CViewBase::Run, &CViewBase::StateRule },
        { qv::CmdOrientYzxt, qv::CmdOrientZtxy, &CViewBase::Run, &CViewBase::StateRule },
        { qv::CmdHistogramPlane, 0, &CViewBase::Run, nullptr },
        { qv::CmdHistogramVolume, 0, &CViewBase::Run, nullptr },
        { qv::CmdHistogramPerPlane, 0, &CViewBase::Run, nullptr },
        { qv::CmdBinsFirst, qv::CmdBins512, &CViewBase::Run, &CViewBase::StateRule },
        { qv::CmdBinsLast, 0, &CViewBase::Run, &CViewBase::StateRule },
        { qv::CmdCloseDeleteData, qv::CmdCloseKeepData, &CViewBase::Run, &CViewBase::StateRule },
        { qv::CmdWindowAlignZero, 0, &CViewBase::Run, nullptr },
    };
    return kRows;
}

bool CViewBase::handle(int id)
{
    // An id without a row yields no value and is reported as not handled.
    return qv::RunCommandRow(CommandRows(), *this, id).value_or(false);
}

std::optional<qv::CommandState> CViewBase::state(int id) const
{
    return qv::CommandRowState(CommandRows(), *this, id);
}

bool CViewBase::runs(int id) const
{
    return qv::CommandRowRuns(CommandRows(), id);
}

std::string CViewBase::Location(const char* method) const
{
    return std::string(KindName()) + "::" + method;
}

bool CViewBase::RunToolOutput(int id)
{
    qv::views::ToolLink& link = qv::views::toolLink();
    switch (id) {
    case qv::CmdFilePrint:
        link.PrintWindow(m_item);
        return true;
    case qv::CmdEditCopy:
        // The temporary string from Location lives until the end of this full statement, so the
        // pointer stays valid for as long as Guarded runs.
        qv::Guarded(Location("OnCopy").c_str(), [&] { link.CopyView(*this); });
        return true;
    case qv::CmdFileSave:
        qv::Guarded(Location("OnFileSave").c_str(), [&] { link.SaveView(*this); });
        return true;
    default:
        return false;
    }
}

std::optional<qv::CommandState> CViewBase::ToolOutputState(int)
{
    // Print, copy and save are always there: the wiring installs the tools that do them.
    return qv::CommandState {};
}

void CViewBase::RunPopupCommand(int id)
{
    CMainFrame* frame = CMainFrame::Instance();
    QMdiSubWindow* sub = Frame();
    // A view whose frame is not in the main window's MDI area runs the command itself, as it could
    // not be made the active window.
    if (!frame || !sub || !frame->MdiArea() || !frame->MdiArea()->subWindowList().contains(sub)) {
        handle(id);
        return;
    }
    // RunCommand is given only the id, so this window is made the active one first. An already
    // current window is not activated again, as that could change the selection through
    // SetMDISelection.
    if (frame->MdiArea()->currentSubWindow() != sub)
        frame->MdiArea()->setActiveSubWindow(sub);
    frame->RunCommand(id);
}
