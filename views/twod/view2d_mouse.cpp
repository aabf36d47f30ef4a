// The 2-D view's mouse, arrow keys, read-out, statistics and profile commands.

#include "views/twod/view2d.h"

#include "arrayops/roi/roi_model.h"
#include "core/cursors.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/modal.h"
#include "shell/model/routing.h"
#include "views/model/profile.h"
#include "views/model/stack_scroll.h"
#include "views/model/twod_model.h"
#include "views/model/twod_readout.h"
#include "views/tool_hooks.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>

#include <cstdio>

using qv::views::ImagePixel;
using qv::views::twoD;

namespace {

// Passes the records on one by one in their stored order, each as a name with its values and their
// count. An empty list sends nothing, so callers need no test of their own.
void sendPipe(const std::vector<qv::views::PipeRecord>& records)
{
    for (const auto& r : records)
        qv::views::toolLink().Pipe(r.name, r.values.data(), int(r.values.size()));
}

} // namespace

const CLookPlane* CView2d::ZoomPlane() const
{
    return m_look ? &m_look->PalPlane() : nullptr;
}

// Without an array the result is false and nx and ny keep their old values, so they may be used
// only after true.
bool CView2d::PictureSize(std::uint64_t& nx, std::uint64_t& ny) const
{
    const COstData* a = m_data[0];
    if (!a)
        return false;
    nx = a->GetRes(0);
    ny = a->GetRes(1);
    return true;
}

int CView2d::MouseMode(bool check) const
{
    return qv::views::GetOverlay2d(check);
}

void CView2d::SetMouseMode(int mode)
{
    C2d::SetOverlay(mode);
}

// Returns a reference into the state shared by the 2-D views, although the method is const:
// writing through it changes the define state for all of them. SharedCursor below hands out shared
// state in the same way.
int& CView2d::DefineKind() const
{
    return twoD().defineKind;
}

std::uint64_t* CView2d::SharedCursor() const
{
    return twoD().sharedCursor;
}

// Modes 2 to 6 are the ROI modes that leftUp finishes, 10 is the profile and 12 the line ended by
// a double click. Mode 13, the pan, is not an edit. A change to these numbers has to match the
// tests in leftDown, leftUp and OnEndLineSegment.
bool CView2d::DragEdits(int mode) const
{
    return (mode >= 2 && mode <= 6) || mode == 10 || mode == 11 || mode == 12;
}

void CView2d::WindowLevelDragged()
{
    const CLookPlane& pl = m_look->PalPlane();
    char text[96];
    std::snprintf(text, sizeof text, " window=%.3f level=%.3f", double(pl.wl.window), double(pl.wl.level));
    qv::host().statusText(text);
}

void CView2d::leftDown(const QPoint& client)
{
    const ImagePixel p = PixelAt(client);
    const int mode = qv::views::GetOverlay2d(false);
    // While something is being defined, the press goes to DefinePress whatever the mode; otherwise
    // mode 13 starts a pan and the other modes go to EditPress. The tools are updated here only
    // when the press completes an angle, since other shapes are finished by leftUp or
    // OnEndLineSegment.
    if (twoD().defineKind != 0) {
        bool angleDone = false;
        if (qv::views::DefinePress(mode, p, m_edit, angleDone)) {
            if (angleDone)
                UpdateViewsAndTools();
            DrawUpdate();
        }
    } else if (mode == 13) {
        // The anchor is kept in widget pixels and not as the image pixel p, because panning
        // changes which image pixel lies under the pointer.
        m_panAnchor = client;
    } else {
        qv::views::EditPress(mode, p, m_edit);
    }
    // Set after the press has been worked out, so DefinePress and EditPress still see the button
    // state from before this press.
    m_edit.buttonDown = true;
}

void CView2d::FrameLeftDown(const QPoint& client)
{
    qv::Guarded("CView2d::OnLButtonDown", [&] { leftDown(client); });
}

void CView2d::FrameLeftUp()
{
    qv::Guarded("CView2d::OnLButtonUp", [&] { leftUp(); });
}

void CView2d::leftUp()
{
    m_edit.buttonDown = false;
    const int mode = qv::views::GetOverlay2d(false);
    if (mode >= 2 && mode <= 6) {
        COstData* roi = qv::views::RoiArrayOf(mode);
        if (roi) {
            // The ROI is marked as modified before the tools are updated, so they find the mark
            // when they look. The mask for the shown array follows after them.
            roi->SetModified(1);
            UpdateViewsAndTools();
            if (m_data[0])
                qv::roiModel().GetMaskForKind(kKind2d, *m_data[0]);
        }
        // Ends the defining even if there was no ROI array, so the next press edits and does not
        // define. Mode 12 has no branch in this method: its line goes on over several clicks until
        // OnEndLineSegment.
        twoD().defineKind = 0;
        if (roi)
            DrawUpdate();
    } else if (mode == 10) {
        if (COstData* roi = qv::views::RoiArrayOf(10)) {
            roi->SetModified(1);
            UpdateViewsAndTools();
        }
        twoD().defineKind = 0;
    } else if (mode == 1) {
        UpdateViewsAndTools();
    }
    UpdateScrollStatus();
}

// Qt sends a double click in place of the second press. Apart from ending the line in mode 12 it
// is therefore treated as an ordinary press, or the second of two quick clicks would be lost.
void CView2d::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && qv::views::GetOverlay2d(false) == 12)
        OnEndLineSegment();
    else
        mousePressEvent(event);
}

void CView2d::OnEndLineSegment()
{
    if (qv::views::GetOverlay2d(false) == 12) {
        m_edit.buttonDown = false;
        if (COstData* line = qv::views::RoiArrayOf(12)) {
            line->SetModified(1);
            UpdateViewsAndTools();
        }
        twoD().defineKind = 0;
    }
    UpdateScrollStatus();
}

void CView2d::contextMenuEvent(QContextMenuEvent* event)
{
    qv::Guarded("CView2d::OnRButtonUp", [&] {
        // The last field sorts the entries for PopupModeMenu: 0 for the plain ones, 1 for those
        // that add to a ROI and 2 for undoing an addition.
        static const ModeMenuItem kItems[] = { { "pointer", qv::CmdPointer, 0 },
            { "window/level", qv::CmdToolWindow, 0 }, { "1d profile", qv::CmdDefineProfile, 0 },
            { "measure angle", qv::CmdDefineAngle, 0 }, { "pan", qv::CmdModePan, 0 },
            { "x roi", qv::CmdDefineX, 0 }, { "y roi", qv::CmdDefineY, 0 },
            { "rectangle roi", qv::CmdDefineRect, 0 }, { "ellipse roi", qv::CmdDefineEllipse, 0 },
            { "draw roi", qv::CmdDrawRoi, 0 }, { "+ x roi", qv::CmdAddX, 1 },
            { "+ y roi", qv::CmdAddY, 1 }, { "+ rectangle roi", qv::CmdAddRect, 1 },
            { "+ ellipse roi", qv::CmdAddEllipse, 1 }, { "+ draw roi", qv::CmdAddDraw, 1 },
            { "undo add", qv::CmdUndoAdd, 2 }, { "refresh", qv::CmdWindowRefresh, 0 } };
        PopupModeMenu(event->globalPos(), kItems);
    });
}

void CView2d::OverlayInfo(int mode, bool pipe)
{
    qv::Guarded("CView2d::OverlayInfo", [&] {
        const COstData* a = m_data[0];
        if (!a || !m_look || a->GetType() < 0 || !a->GetBuffer())
            return;
        qv::views::ReadoutInput in;
        in.array = a;
        in.units = m_look->units;
        in.radians = m_look->radians != 0;
        in.cursorX = m_keyX;
        in.cursorY = m_keyY;
        in.component = GetIqmp(0);
        in.position = qv::views::PositionText(*this, false);
        // Reads one value by its index within the plane: x 3, y 2 in rows of 256 is 3 + 2 * 256 =
        // 515. The cursor is bound anew for each call and takes its component from the view, so
        // the value belongs to what is shown.
        in.valueAt = [this, a](std::uint64_t x, std::uint64_t y) {
            ViewCursor c;
            c.Bind(a, this);
            c.SetIqmpFromView(0);
            return c.GetAt(x + y * a->GetRes(0));
        };
        const qv::views::Readout r = qv::views::OverlayInfoText(mode, pipe, in);
        // An unchanged read-out stops here, so the pipe, the wave cursor and the text are not sent
        // again for it.
        if (!r.changed)
            return;
        if (pipe)
            sendPipe(r.pipe);
        if (r.waveCursor)
            qv::views::toolLink().WaveDirCursor(a, r.x, r.y);
        ShowReadout(r.text);
    });
}

void CView2d::OnCtrlArrow(int dx, int dy)
{
    qv::Guarded("CView2d::OnCtrlArrow", [&] {
        const COstData* a = m_data[0];
        if (!a)
            return;
        if (qv::views::NudgeRoi(qv::views::GetOverlay2d(true), dx, dy, a->GetRes(0), a->GetRes(1))) {
            UpdateViewsAndTools();
            DrawUpdate();
        }
    });
}

void CView2d::keyPressEvent(QKeyEvent* event)
{
    if (const int id = ArrowKeyCommand(*event))
        handle(id);
    else
        CViewBase::keyPressEvent(event);
}

void CView2d::showStats(const qv::views::RoiStatsResult& r)
{
    // The lines of all planes go to the history as one text on a line of its own: each line
    // ends its own, so they read as printed one by one.
    std::size_t size = 0;
    for (const std::string& line : r.history)
        size += line.size();
    std::string text;
    text.reserve(size);
    for (const std::string& line : r.history)
        text += line;
    // With no lines the history is left alone; starting a line for nothing would leave a break in
    // it. The pipe and the status line are served in either case.
    if (!text.empty()) {
        qv::host().historyStartLine();
        qv::host().historyText(text);
    }
    sendPipe(r.pipe);
    SetStatus(r.status);
}

void CView2d::CalcRoi()
{
    qv::Guarded("CView2d::CalcRoi", [&] {
        qv::views::RoiStatsResult r;
        if (qv::views::CalcRoiPlane(*this, r)) {
            UpdateViewsAndTools();
            showStats(r);
        }
    });
}

void CView2d::CalcRoiAll()
{
    qv::Guarded("CView2d::CalcRoiAll", [&] {
        qv::views::RoiStatsResult r;
        if (qv::views::CalcRoiVolume(*this, r)) {
            UpdateViewsAndTools();
            showStats(r);
        }
    });
}

// Statistics for each plane. Unlike CalcRoi and CalcRoiAll, it shows the result without updating
// the views and tools first.
void CView2d::CalcRoiZAll()
{
    qv::Guarded("CView2d::CalcRoiZAll", [&] {
        qv::views::RoiStatsResult r;
        if (qv::views::CalcRoiPerPlane(*this, r))
            showStats(r);
    });
}

// Follows the order of Enter and Ctrl+Enter, with a defined ROI before the profile of mode 10, but
// it has no case for mode 0.
void CView2d::OnAltEnter()
{
    qv::Guarded("CView2d::OnAltEnter", [&] {
        if (qv::views::RoiDefined2dView())
            CalcRoiZAll();
        else if (qv::views::GetOverlay2d(true) == 10)
            PlotProfileThruZ();
    });
}

void CView2d::showPlot(const qv::views::PlotOutcome& r)
{
    if (!r.warning.empty())
        qv::warningBox(this, QString::fromStdString(r.warning));
    // A finished plot with an empty status clears the status line, while an outcome that is
    // neither finished nor has a text leaves the old line standing. The warning is shown
    // independently of both.
    if (r.done || !r.status.empty())
        SetStatus(r.status);
}

// The counter belongs to the view and is shared with PlotProfileThruZ and PlotThruZ, so the three
// commands count together. The append commands add to an existing plot and do not take it.
void CView2d::PlotProfile()
{
    qv::Guarded("CView2d::PlotProfile", [&] { showPlot(qv::views::PlotProfile(*this, m_plotCounter)); });
}

void CView2d::PlotProfileThruZ()
{
    qv::Guarded("CView2d::PlotProfileThruZ",
        [&] { showPlot(qv::views::PlotProfileThruZ(*this, m_plotCounter)); });
}

void CView2d::PlotThruZ()
{
    qv::Guarded("CView2d::PlotThruZ", [&] {
        const qv::views::PlotOutcome r = qv::views::PlotThruZ(*this, m_plotCounter, m_keyX, m_keyY);
        showPlot(r);
        // A finished z plot ends with an empty status line, whatever text showPlot has just put
        // there.
        if (r.done)
            SetStatus("");
    });
}

void CView2d::AppendLastProfile()
{
    qv::Guarded("CView2d::AppendLastProfile", [&] { showPlot(qv::views::AppendLastProfile(*this)); });
}

void CView2d::AppendLastThruZ()
{
    qv::Guarded("CView2d::AppendLastThruZ",
        [&] { showPlot(qv::views::AppendLastThruZ(*this, m_keyX, m_keyY)); });
}
