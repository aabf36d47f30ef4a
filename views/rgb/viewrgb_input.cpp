// The RGB view's mouse, arrow keys, popup menu, commands and command states.

#include "views/rgb/viewrgb.h"

#include "resources/command_ids.h"

#include "arrayops/roi/roi_model.h"
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "shell/model/mfi.h"
#include "shell/model/routing.h"
#include "shell/model/tool_slots.h"
#include "views/model/stack_scroll.h"
#include "views/model/twod_commands.h"
#include "views/model/twod_model.h"
#include "views/tool_hooks.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>


using qv::views::ImagePixel;
using qv::views::rgbState;

namespace {

void updateViews()
{
    qv::host().updateViews();
}

// The channel commands: view id -> channel (-1 all three) and component.
struct ChannelItem {
    int id;
    int channel;
    int component;
};
// Searched in order by commandRgb: CmdChannelQG gives channel 1 and component 1, so setComponent
// changes the second plane alone.
constexpr ChannelItem kChannelItems[] = {
    { qv::CmdChannelI, -1, 0 },
    { qv::CmdChannelIR, 0, 0 },
    { qv::CmdChannelIG, 1, 0 },
    { qv::CmdChannelIB, 2, 0 },
    { qv::CmdChannelQ, -1, 1 },
    { qv::CmdChannelQR, 0, 1 },
    { qv::CmdChannelQG, 1, 1 },
    { qv::CmdChannelQB, 2, 1 },
    { qv::CmdChannelMag, -1, 2 },
    { qv::CmdChannelMagR, 0, 2 },
    { qv::CmdChannelMagG, 1, 2 },
    { qv::CmdChannelMagB, 2, 2 },
    { qv::CmdChannelPhase, -1, 3 },
    { qv::CmdChannelPhaseR, 0, 3 },
    { qv::CmdChannelPhaseG, 1, 3 },
    { qv::CmdChannelPhaseB, 2, 3 },
};
// The channel items' states (menu ids): channel and component.
constexpr ChannelItem kChannelStates[] = {
    { qv::CmdMenuChannelIR, 0, 0 },
    { qv::CmdMenuChannelMagR, 0, 2 },
    { qv::CmdMenuChannelPhaseR, 0, 3 },
    { qv::CmdMenuChannelQR, 0, 1 },
    { qv::CmdMenuChannelIG, 1, 0 },
    { qv::CmdMenuChannelMagG, 1, 2 },
    { qv::CmdMenuChannelPhaseG, 1, 3 },
    { qv::CmdMenuChannelQG, 1, 1 },
    { qv::CmdMenuChannelIB, 2, 0 },
    { qv::CmdMenuChannelMagB, 2, 2 },
    { qv::CmdMenuChannelPhaseB, 2, 3 },
    { qv::CmdMenuChannelQB, 2, 1 },
};

} // namespace

// Returns a reference to the stored step, so a caller can assign another function and OnDuplicate
// uses it from then on. The static is initialised on the first call, with DuplicateArray as the
// default.
qv::views::RgbCopyStep& qv::views::RgbDuplicateStep()
{
    static RgbCopyStep step = &qv::views::DuplicateArray;
    return step;
}

// ---------------------------------------------------------------------------------------
// Mouse

const CLookPlane* CViewRgb::ZoomPlane() const
{
    return m_look ? &Plane(0) : nullptr;
}

std::vector<CLookPlane*> CViewRgb::ZoomedPlanes()
{
    if (!m_look)
        return {};
    return { &Plane(0), &Plane(1), &Plane(2) };
}

bool CViewRgb::PictureSize(std::uint64_t& nx, std::uint64_t& ny) const
{
    nx = SizeX();
    ny = SizeY();
    return true;
}

int CViewRgb::MouseMode(bool check) const
{
    return CRgb::GetOverlay(check);
}

void CViewRgb::SetMouseMode(int mode)
{
    CRgb::SetOverlay(mode);
}

int& CViewRgb::DefineKind() const
{
    return rgbState().defineKind;
}

std::uint64_t* CViewRgb::SharedCursor() const
{
    return rgbState().sharedCursor;
}

// Modes 2 to 6 are the x, y, rectangle, ellipse and draw regions, as the add commands in
// commandRgb number them. Modes 1 and 13 answer false; leftDown gives each of them an anchor of
// its own instead.
bool CViewRgb::DragEdits(int mode) const
{
    return (mode >= 2 && mode <= 6) || mode == 11;
}

// Routes a press by priority: a definition in progress takes it whatever the mode is, then modes
// 13 and 1 set their anchors, and the remaining modes go to EditPress.
void CViewRgb::leftDown(const QPoint& client)
{
    const ImagePixel p = PixelAt(client);
    const int mode = CRgb::GetOverlay(false);
    if (rgbState().defineKind != 0) {
        // The shared press step ends an angle through the 2-D kind's define kind: keep it.
        const int twoDKind = qv::views::twoD().defineKind;
        bool angleDone = false;
        const bool changed = qv::views::DefinePress(mode, p, m_edit, angleDone);
        qv::views::twoD().defineKind = twoDKind;
        if (angleDone) {
            // Cleared before the refresh, so views and tools that read the define kind find the
            // angle finished, and the next press is not taken as another point.
            rgbState().defineKind = 0;
            UpdateViewsAndTools();
        }
        // A press that changed nothing still marks a starting point, so the anchor is set here
        // just as it is in mode 1.
        if (changed)
            DrawUpdate();
        else
            m_edit.anchor = p;
    } else if (mode == 13) {
        // Kept in client coordinates, whereas m_edit.anchor holds an image pixel from PixelAt.
        m_panAnchor = client;
    } else if (mode == 1) {
        m_edit.anchor = p;
    } else {
        qv::views::EditPress(mode, p, m_edit);
    }
    m_edit.buttonDown = true;
    ShowCursor();
}

// Ends a drag. For a region mode the array is marked modified, the views refresh, the mask is
// rebuilt at the picture's size, and only then is the redraw asked for, so it finds the new mask.
// The define kind is cleared even when RoiArrayOf finds no array.
void CViewRgb::leftUp()
{
    m_edit.buttonDown = false;
    const int mode = CRgb::GetOverlay(false);
    if (mode >= 2 && mode <= 6) {
        if (COstData* roi = qv::views::RoiArrayOf(mode)) {
            roi->SetModified(1);
            updateViews();
            qv::roiModel().GetRoiMask(kKindRgb, mode, SizeX(), SizeY());
            // Without a composite the flag goes back to false, which cancels an earlier request.
            m_compositePending = qv::roiModel().HasComposite();
            DrawUpdate();
        }
        rgbState().defineKind = 0;
    } else if (mode == 1) {
        UpdateViewsAndTools();
    }
    UpdateScrollStatus();
}

void CViewRgb::contextMenuEvent(QContextMenuEvent* event)
{
    qv::Guarded("CViewRgb::OnRButtonUp", [&] {
        static const ModeMenuItem kItems[] = { { "pointer", qv::CmdPointer, 0 },
            { "window/level", qv::CmdToolWindow, 0 }, { "pan", qv::CmdModePan, 0 },
            { "measure angle", qv::CmdDefineAngle, 0 }, { "x roi", qv::CmdDefineX, 0 },
            { "y roi", qv::CmdDefineY, 0 }, { "rectangle roi", qv::CmdDefineRect, 0 },
            { "ellipse roi", qv::CmdDefineEllipse, 0 }, { "draw roi", qv::CmdDrawRoi, 0 },
            { "+ x roi", qv::CmdAddX, 1 }, { "+ y roi", qv::CmdAddY, 1 },
            { "+ rectangle roi", qv::CmdAddRect, 1 }, { "+ ellipse roi", qv::CmdAddEllipse, 1 },
            { "+ draw roi", qv::CmdAddDraw, 1 }, { "undo add", qv::CmdUndoAdd, 2 } };
        PopupModeMenu(event->globalPos(), kItems);
    });
}

void CViewRgb::OnCtrlArrow(int dx, int dy)
{
    qv::Guarded("CViewRgb::OnCtrlArrow", [&] {
        if (qv::views::NudgeRoi(CRgb::GetOverlay(true), dx, dy, SizeX(), SizeY())) {
            updateViews();
            DrawUpdate();
        }
    });
}

// Translates a key into a command id and runs it through handle. The arrow keys are asked first
// and win; id 0 means no command, and such a key goes on to CViewBase, so unused keys are not
// swallowed.
void CViewRgb::keyPressEvent(QKeyEvent* event)
{
    int id = ArrowKeyCommand(*event);
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if (id == 0)
        switch (event->key()) {
        case Qt::Key_Plus:
            id = qv::CmdZoomIn;
            break;
        case Qt::Key_Minus:
            id = qv::CmdZoomOut;
            break;
        case Qt::Key_F8:
            id = qv::CmdOverlayInfo;
            break;
        case Qt::Key_A:
            // Counts only with Ctrl: a plain A leaves id at 0 and reaches the base class, as do
            // plain C, D and Insert.
            id = ctrl ? qv::CmdRoiSelectAll : 0;
            break;
        case Qt::Key_C:
            id = ctrl ? qv::CmdEditCopy : 0;
            break;
        case Qt::Key_Insert:
            id = ctrl ? qv::CmdEditCopy : 0;
            break;
        case Qt::Key_D:
            id = ctrl ? qv::CmdDuplicate : 0;
            break;
        default:
            break;
        }
    if (id == 0) {
        CViewBase::keyPressEvent(event);
        return;
    }
    handle(id);
}

// ---------------------------------------------------------------------------------------
// Commands

void CViewRgb::beginRoi(int mode)
{
    const std::string prompt = qv::views::BeginRoiRgb(mode);
    CRgb::SetOverlay(mode);
    // Drops a button state left from an interrupted drag, so the new definition starts with the
    // button up.
    m_edit.buttonDown = false;
    DrawUpdate();
    SetStatus(prompt);
    updateViews();
}

// Unlike beginRoi, this asks for no new definition and leaves the button state alone; it switches
// the mode and shows the text.
void CViewRgb::reselect(int mode, const char* text)
{
    CRgb::SetOverlay(mode);
    DrawUpdate();
    SetStatus(text);
}

// Switches one channel, or all three for -1, to another component. The arrays' rescale request is
// raised for the length of Redraw and lowered afterwards, so it covers this change and not later
// redraws. With a locked window/level the request is written as 0 instead, which also drops one
// raised earlier.
void CViewRgb::setComponent(int channel, int component)
{
    if (!m_look)
        return;
    const bool recompute = rgbState().lockWindowLevel == 0;
    for (int c = 0; c < 3; ++c) {
        if (channel >= 0 && c != channel)
            continue;
        Plane(c).component = component;
        // A channel without an array still takes the component; there is just nothing to rescale.
        if (m_data[c])
            m_data[c]->SetRescaleRequest(recompute ? 1 : 0);
    }
    Redraw(false, false);
    for (int c = 0; c < 3; ++c)
        if (m_data[c] && (channel < 0 || c == channel))
            m_data[c]->SetRescaleRequest(0);
}

void CViewRgb::zoomAll(float zoom)
{
    for (int c = 0; c < 3; ++c) {
        // The zoom is a percentage, so 200 draws at twice the size. The pan is reset because an
        // offset made at the old zoom would point elsewhere in the picture. The caller tests
        // m_look, since this loop goes straight to Plane().
        Plane(c).zoomX = Plane(c).zoomY = zoom;
        Plane(c).panX = Plane(c).panY = 0;
    }
    SizeFrame();
}

void CViewRgb::editData(int channel)
{
    // With -1 each loaded channel is handed over. An empty channel is skipped, yet commandRgb
    // still reports the command as handled.
    for (int c = 0; c < 3; ++c)
        if (m_data[c] && (channel < 0 || c == channel))
            qv::views::toolLink().EditData(m_data[c]);
}

// Copies the loaded arrays and the look, then opens a window on the copies. Until DisplayWindow
// succeeds the copies belong to this method, so each failure after the first copy leaves through
// the lambda that deletes them. Without a look the answer is false and no warning appears.
bool CViewRgb::OnDuplicate()
{
    return qv::Guarded("CViewRgb::OnDuplicate", false, [&] {
        if (!m_look)
            return false;
        COstData* copies[3] = { nullptr, nullptr, nullptr };
        // A failed step frees the copies made so far (nothing is left behind) and warns.
        auto fail = [&] {
            for (COstData*& c : copies)
                if (c) {
                    qv::globalDataSpace().DelData(c);
                    c = nullptr;
                }
            qv::warningBox(this, QStringLiteral("sorry, out of memory"));
            return false;
        };
        // Empty channels stay null in copies and are passed on as such. If the green copy fails
        // after the red one was made, the red copy is deleted and blue is never tried.
        for (int c = 0; c < 3; ++c)
            if (m_data[c] && !(copies[c] = qv::views::RgbDuplicateStep()(*m_data[c])))
                return fail();
        std::unique_ptr<CLook> look = m_look->Copy();
        if (!look)
            return fail();
        qv::globalDataSpace().ClearSel(2);
        const std::string name = m_item ? m_item->name : std::string();
        // The look is moved away here, so it must not be used after this call, even when the call
        // fails.
        if (!CRgb::DisplayWindow(copies[0], copies[1], copies[2], std::move(look), name))
            return fail();
        // The user names the copy in the caption tool.
        if (CMfi* caption = qv::ToolSlot("CCaption"))
            caption->OpenTool();
        updateViews();
        return true;
    });
}

// Runs one command and tells whether it was recognised. True does not mean that something changed:
// a refused region or a missing look still answers true. HandleImageCommand is asked first, so an
// id it takes never reaches the switch.
bool CViewRgb::commandRgb(int id)
{
    if (bool answer = false; HandleImageCommand(id, answer))
        return answer;
    switch (id) {
    case qv::CmdPointer:
        qv::Guarded("CViewRgb::OnDeselect", [&] { Deselect(); });
        return true;
    case qv::CmdDefineX:
    case qv::CmdDefineY:
    case qv::CmdDefineRect:
    case qv::CmdDefineEllipse:
    case qv::CmdDrawRoi:
    case qv::CmdDefineAngle:
        qv::Guarded("CViewRgb::OnRoi", [&] {
            const int mode = qv::views::DefineModeOf(id);
            // A new region starts from nothing, so the composite is dropped first; mode 11 leaves
            // it in place.
            if (mode != 11)
                qv::roiModel().ClearComposite();
            beginRoi(mode);
        });
        return true;
    case qv::CmdAddX:
    case qv::CmdAddY:
    case qv::CmdAddRect:
    case qv::CmdAddEllipse:
    case qv::CmdAddDraw:
        qv::Guarded("CViewRgb::OnAdd", [&] {
            const int mode = id == qv::CmdAddX ? 2
                : id == qv::CmdAddY            ? 3
                : id == qv::CmdAddRect         ? 4
                : id == qv::CmdAddEllipse      ? 5
                                               : 6;
            // Has to come before beginRoi, so that the region drawn so far is kept before the new
            // definition takes its place.
            qv::roiModel().KeepComposite();
            beginRoi(mode);
            m_compositePending = true;
            DrawUpdate();
        });
        return true;
    case qv::CmdUndoAdd:
        qv::Guarded("CViewRgb::OnUndoAdd", [&] {
            // The last addition is taken back first, then the pointer command deselects; the flag
            // set after it asks the redraw for what remains of the composite.
            qv::roiModel().Undo();
            commandRgb(qv::CmdPointer);
            m_compositePending = true;
            DrawUpdate();
        });
        return true;
    case qv::CmdRoiSelectAll:
        qv::Guarded("CViewRgb::OnRoiSelectall", [&] {
            if (!qv::views::SelectAllRoi(SizeX(), SizeY()))
                return;
            DrawUpdate();
            // Mode 4 is the rectangle, so the selection of the whole picture is afterwards handled
            // like a drawn one.
            CRgb::SetOverlay(4);
            if (m_data[0])
                qv::roiModel().GetMaskForKind(kKindRgb, *m_data[0]);
        });
        return true;
    case qv::CmdRoiBinary:
        reselect(8, " binary roi seleceted");
        return true;
    case qv::CmdSelectRoiColor:
        qv::Guarded("CViewRgb::OnSelRoiColor", [&] {
            if (CRgb::SelectRoiColor(this) && m_look) {
                // The look keeps its own colour, so the shared choice is copied into it. A chooser
                // that answers false leaves the look and the screen as they were.
                m_look->roiColor = rgbState().roiColor;
                DrawUpdate();
            }
        });
        return true;
    case qv::CmdRoiColorChanged:
        if (m_look)
            m_look->roiColor = rgbState().roiColor;
        DrawUpdate();
        return true;
    case qv::CmdZeroInsideKeyView:
    case qv::CmdZeroOutsideKeyView:
        qv::Guarded(id == qv::CmdZeroInsideKeyView ? "CViewRgb::OnZeroInside" : "CViewRgb::OnZeroOutside", [&] {
            // A ROI its reader refuses builds no mask: the status says why, nothing is zeroed.
            if (const char* refusal = qv::Roi2dRefusal(kKindRgb)) {
                SetStatus(refusal);
                return;
            }
            // The same array may be loaded in several channels and must be handled once. With red
            // and blue sharing one, c = 2 finds it in seen[0] and skips it. seen[2] needs no test,
            // as it is filled in the last round.
            COstData* seen[3] = { nullptr, nullptr, nullptr };
            for (int c = 0; c < 3; ++c) {
                COstData* a = m_data[c];
                if (!a || a == seen[0] || a == seen[1])
                    continue;
                seen[c] = a;
                if (id == qv::CmdZeroInsideKeyView)
                    qv::roiModel().ZeroInside(*a, *this);
                else
                    qv::roiModel().ZeroOutside(*a, *this);
            }
            updateViews();
        });
        return true;
    case qv::CmdCropChannelR:
    case qv::CmdCropChannelG:
    case qv::CmdCropChannelB:
        qv::Guarded("CViewRgb::OnCrop", [&] {
            // Relies on the three ids being consecutive: the blue command minus the red one gives
            // 2, the index for Plane and kColour. CmdEditDataR, G and B follow the same rule.
            const int c = id - qv::CmdCropChannelR;
            if (!qv::roiModel().GetRoiMask(kKindRgb, CRgb::GetOverlay(true), SizeX(), SizeY()))
                return;
            Plane(c).panX = Plane(c).panY = 0;
            static const char* const kColour[] = { "red", "green", "blue" };
            qv::host().historyStartLine();
            qv::host().historyText(
                std::string(" ") + (m_item ? m_item->name : "") + " crop " + kColour[c] + "\r\n");
        });
        return true;
    case qv::CmdLockWindowLevel:
    case qv::CmdStackWindowLevel: {
        int& option = id == qv::CmdLockWindowLevel ? rgbState().lockWindowLevel
                                                   : rgbState().stackWindowLevel;
        option = option ? 0 : 1;
        if (CMainFrame* frame = CMainFrame::Instance())
            if (QAction* a = frame->Action(id)) {
                // Made checkable first, since a check mark shows only on a checkable action.
                a->setCheckable(true);
                a->setChecked(option != 0);
            }
        return true;
    }
    case qv::CmdZoomIn:
    case qv::CmdZoomOut:
        qv::Guarded(id == qv::CmdZoomIn ? "CViewRgb::OnZoomIn" : "CViewRgb::OnZoomOut", [&] {
            if (!m_look)
                return;
            // The three planes step together, which keeps the channels on top of each other, and
            // the frame is sized once at the end.
            for (int c = 0; c < 3; ++c) {
                if (id == qv::CmdZoomIn)
                    qv::views::ZoomInPlane(Plane(c));
                else
                    qv::views::ZoomOutPlane(Plane(c));
            }
            ImageZoom(false);
            SizeFrame();
        });
        return true;
    case qv::CmdZoomFitWindow:
        qv::Guarded("CViewRgb::OnFitWindow", [&] {
            if (!m_look)
                return;
            Plane(0).panX = Plane(0).panY = 0;
            SizeFrame();
        });
        return true;
    case qv::CmdWindowRefresh:
        SizeFrame();
        return true;
    case qv::CmdFilePrint:
        return RunToolOutput(id);
    case qv::CmdEditCopy:
        qv::Guarded("CViewRgb::OnCopy", [&] { Bitmap24ToClipboard(); });
        return true;
    case qv::CmdDuplicate:
        OnDuplicate();
        return true;
    case qv::CmdEditData:
        editData(-1);
        return true;
    case qv::CmdEditDataR:
    case qv::CmdEditDataG:
    case qv::CmdEditDataB:
        editData(id - qv::CmdEditDataR);
        return true;
    // Taken without effect: true reports them as handled.
    case qv::CmdReturn:
    case qv::CmdPlotAllZ:
    case qv::CmdCtrlReturn:
        return true;
    default:
        break;
    }
    for (const ChannelItem& c : kChannelItems)
        if (c.id == id) {
            setComponent(c.channel, c.component);
            return true;
        }
    // A result of 0 or less means that the id is no zoom preset.
    if (const float zoom = qv::views::ZoomPresetOf(id); zoom > 0.0f) {
        qv::Guarded("CViewRgb::OnZoom", [&] {
            if (m_look)
                zoomAll(zoom);
        });
        return true;
    }
    return false;
}

// Works out the menu or button state of one command. An empty optional gives no verdict, while a
// default CommandState is an answer in itself, returned for ids that no rule matches.
std::optional<qv::CommandState> CViewRgb::StateRule(int id) const
{
    qv::CommandState s;
    for (const ChannelItem& c : kChannelStates)
        if (c.id == id) {
            s.enabled = m_data[c.channel] != nullptr;
            s.checkable = true;
            // Built on enabled, so a channel without an array never appears checked; m_look is
            // tested before Plane() is called.
            s.checked = s.enabled && m_look && Plane(c.channel).component == c.component;
            return s;
        }
    auto exists = [](const char* name) { return qv::globalDataSpace().FindData(name); };
    auto enabledWhen = [&](bool on) {
        s.enabled = on;
        return s;
    };
    const COstData* a = nullptr;
    switch (id) {
    case qv::CmdReselectAngle:
        // The lookup is assigned inside the condition and && stops at null, so GetRes is not
        // reached when the array is missing. The size test then keeps an unfinished region from
        // being offered: an angle needs three entries, a rectangle two.
        return enabledWhen((a = exists("ost_angle")) && a->GetRes(0) == 3);
    case qv::CmdReselectDraw:
        return enabledWhen((a = exists("roi_draw")) && a->GetRes(0) >= 2);
    case qv::CmdReselectEllipse:
        return enabledWhen((a = exists("roi_ellip")) && a->GetRes(0) == 2);
    case qv::CmdReselectLines:
        return enabledWhen((a = exists("ost_line")) && a->GetRes(0) > 3);
    case qv::CmdReselectProfile:
        return enabledWhen((a = exists("ost_profile")) && a->GetRes(0) == 2);
    case qv::CmdReselectRect:
        return enabledWhen((a = exists("roi_rect")) && a->GetRes(0) == 2);
    case qv::CmdReselectX:
        return enabledWhen((a = exists("roi_x")) && a->GetRes(0) == 2);
    case qv::CmdReselectY:
        return enabledWhen((a = exists("roi_y")) && a->GetRes(1) == 2);
    case qv::CmdRoiBinary:
        return enabledWhen(exists("roi_binary") != nullptr);
    case qv::CmdEditUndo: {
        bool any = false;
        // One channel with an undo step is enough to enable the command.
        for (const COstData* d : m_data)
            any = any || (d && d->HasUndo());
        return enabledWhen(any);
    }
    case qv::CmdEditPaste:
    case qv::CmdPasteBinary:
        if (const COstData* b = exists("binary_copy"))
            return enabledWhen(b->GetBuffer() != nullptr);
        return std::nullopt;
    case qv::CmdLockWindowLevel:
    case qv::CmdStackWindowLevel:
        s.checkable = true;
        s.checked = (id == qv::CmdLockWindowLevel ? rgbState().lockWindowLevel
                                                  : rgbState().stackWindowLevel)
            != 0;
        return s;
    case qv::CmdFilePrint:
    case qv::CmdFileSave:
        return ToolOutputState(id);
    case qv::CmdEditCopy:
        return s; // the composite goes to the clipboard
    default:
        break;
    }
    // UnitsOf answers below 0 for ids that are no units command; 0 is a unit like the others.
    if (const int units = qv::views::UnitsOf(id); units >= 0) {
        s.checkable = true;
        s.checked = m_look && m_look->units == units;
        return s;
    }
    return s;
}
