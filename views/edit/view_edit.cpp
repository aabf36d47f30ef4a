/*
 * Shows one plane of an array as a grid of texts with a single edit box over the cursor cell, and
 * writes what is typed there back to the array. Keys, clicks and sliders first change m_grid;
 * CommitCell then stores the box's text in the cell named by m_editX and m_editY, which still
 * point at the old place, and moves them on. DrawNow follows, lays out the child widgets, reloads
 * the box and has the panels repaint through callbacks into the view. The commit must come before
 * the draw, because the draw replaces the text in the box.
 */
#include "views/edit/view_edit.h"

#include "resources/command_ids.h"

#include "core/diagnostics.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/controls/command_icon.h"
#include "shell/controls/controls.h"
#include "views/tool_hooks.h"
#include "shell/main_frame.h"
#include "shell/paint_scope.h"
#include "views/model/stack_scroll.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolBar>

#include <algorithm>

using qv::views::EditGrid;

namespace {

// ORDER: the cell-mode commands of modes 0..5.
constexpr int kModeIds[6] = { qv::CmdChannelI, qv::CmdChannelQ, qv::CmdChannelMag, qv::CmdChannelPhase, qv::CmdChannelIq, qv::CmdChannelMagPhase };

constexpr int kRowStripWidth = 44;
constexpr int kColStripHeight = 18;

// Packs a colour with red in the lowest byte, the layout MixColors works on; fromRef is the
// inverse. Transparency is dropped on the way.
std::uint32_t colorRef(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

QColor fromRef(std::uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

// A child that paints through the view and passes clicks on.
class Panel : public QWidget {
public:
    Panel(QWidget* parent, std::function<void(QPainter&)> paint, std::function<void(QMouseEvent*)> release = {})
        : QWidget(parent)
        , m_paint(std::move(paint))
        , m_release(std::move(release))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qv::PaintScope painting;
        QPainter p(this);
        m_paint(p);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Without a handler the event goes to QWidget, which ignores it, so Qt passes it on to the
        // parent view. That is how a right click on a label strip still opens the view's menu.
        if (m_release)
            m_release(event);
        else
            QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void(QPainter&)> m_paint;
    std::function<void(QMouseEvent*)> m_release;
};

// The edit box of the grid: Enter, Ctrl+Enter and Ctrl+arrows move the cursor, also while
// the main window's keys would take them.
class GridEditBox : public CEditForm {
public:
    GridEditBox(CViewEdit* view)
        : CEditForm(view)
        , m_view(view)
    {
    }

protected:
    // Names the command of a grid key, or 0 for a key that belongs to the text. Arrows without
    // Ctrl give 0, so they keep moving the caret inside the box.
    static int commandOf(const QKeyEvent* e)
    {
        const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return ctrl ? qv::CmdCtrlReturn : qv::CmdReturn;
        case Qt::Key_Down:
            return ctrl ? qv::CmdCtrlDown : 0;
        case Qt::Key_Up:
            return ctrl ? qv::CmdCtrlUp : 0;
        case Qt::Key_Left:
            return ctrl ? qv::CmdCtrlLeft : 0;
        case Qt::Key_Right:
            return ctrl ? qv::CmdCtrlRight : 0;
        default:
            return 0;
        }
    }
    bool event(QEvent* e) override
    {
        // Accepting the ShortcutOverride tells Qt to deliver the key to this box as a normal key
        // press instead of firing a window shortcut bound to it. keyPressEvent then runs the
        // command.
        if (e->type() == QEvent::ShortcutOverride && commandOf(static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        return CEditForm::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (const int id = commandOf(e)) {
            m_view->handle(id);
            return;
        }
        CEditForm::keyPressEvent(e);
    }

private:
    CViewEdit* m_view;
};

} // namespace

namespace qv::views {

// One value shared by all edit views for the life of the program, returned by reference so that
// setEnterDirection can write it. OnInitialUpdate reads it, so a new window starts with the
// direction chosen last.
int& LastEnterDirection()
{
    static int direction = 0;
    return direction;
}

void RegisterEditKind(COstrelApp& app)
{
    app.templates.provide("CMdiEdit", [] { return CMdiEditRecord().NewTemplate(); });
}

} // namespace qv::views

// ---------------------------------------------------------------------------------------
// Kind record, document, frame

void CDocEdit::AttachData(CFrameEdit* frame, WindowItem* item, COstData* array, std::unique_ptr<CLook> look)
{
    // The item's name is refreshed first because Attach is handed that same name below and would
    // otherwise receive the old one.
    if (item && array)
        qv::CopyName(item->name, array->GetName());
    Attach(frame, item, array, std::move(look), item ? item->name : "");
}

CFrameEdit::CFrameEdit()
{
    // The view sizes its frame; the user cannot resize or maximise an edit window.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

CFrameEdit* CMdiEdit::DisplayWindow(COstData* array)
{
    // The null frame is the fallback result given to Guarded; a null array gives the same answer,
    // so callers must test what they get.
    return qv::Guarded("CMdiEdit::DisplayWindow", static_cast<CFrameEdit*>(nullptr), [&]() -> CFrameEdit* {
        if (!array)
            return nullptr;
        auto [frame, view] = qv::views::OpenDataWindow<CFrameEdit, CDocEdit, CViewEdit>(CMdiEditRecord(),
            array, [&](WindowItem* item, CFrameEdit& f, CDocEdit& d) {
                d.AttachData(&f, item, array, std::make_unique<CLook>(CMdiView::kKindEdit));
            });
        if (view) {
            view->DrawNow();
            // Focus given to the view moves on to the edit box in focusInEvent, so the user can
            // type at once.
            view->setFocus();
        }
        return frame;
    });
}

// ---------------------------------------------------------------------------------------
// The view

CViewEdit::CViewEdit(QWidget* parent)
    : CViewBase(kKindEdit, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_toolbar = new QToolBar(this);
    m_toolbar->setIconSize(QSize(12, 15));
    // An action group is exclusive unless told otherwise, so checking one of the two directions
    // unchecks the other.
    auto* group = new QActionGroup(m_toolbar);
    m_down = m_toolbar->addAction(QStringLiteral("v"));
    m_down->setToolTip(QStringLiteral("on enter; move down"));
    m_right = m_toolbar->addAction(QStringLiteral(">"));
    m_right->setToolTip(QStringLiteral("on enter; move right"));
    m_down->setData(int(qv::CmdEnterMovesDown));
    m_right->setData(int(qv::CmdEnterMovesRight));
    for (QAction* a : { m_down, m_right }) {
        a->setCheckable(true);
        group->addAction(a);
    }
    qv::controls::ApplyCommandIcons(m_toolbar);
    connect(m_down, &QAction::triggered, this, [this] { handle(qv::CmdEnterMovesDown); });
    connect(m_right, &QAction::triggered, this, [this] { handle(qv::CmdEnterMovesRight); });
    m_colStrip = new Panel(this, [this](QPainter& p) { PaintColumnLabels(p); });
    m_rowStrip = new Panel(this, [this](QPainter& p) { PaintRowLabels(p); });
    // The position handed to ClickGrid is relative to this panel, which is why no grid origin is
    // subtracted there.
    m_gridArea = new Panel(this, [this](QPainter& p) { PaintGrid(p); }, [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton)
            ClickGrid(e->position().toPoint());
        else if (e->button() == Qt::RightButton)
            popupMenu(e->globalPosition().toPoint());
    });
    // Qt no longer clears the background under this attribute, so PaintGrid has to cover the whole
    // panel itself; its first fill does that.
    m_gridArea->setAttribute(Qt::WA_OpaquePaintEvent);
    // Created after the grid panel, and therefore stacked above it: the box has to cover the
    // cursor cell.
    m_edit = new GridEditBox(this);
    m_colSlider = new QSlider(Qt::Horizontal, this);
    m_rowSlider = new QSlider(Qt::Vertical, this);
    m_rowSlider->setInvertedAppearance(true); // row 0 at the top
    for (QSlider* s : { m_colSlider, m_rowSlider }) {
        s->setTickPosition(QSlider::NoTicks);
        s->setPageStep(1);
        // During a drag only the offset and the status text follow the slider. The box keeps its
        // text, and m_editX and m_editY keep naming its cell, until the release commits and
        // redraws.
        connect(s, &QSlider::sliderMoved, this, [this, s](int value) {
            (s == m_colSlider ? m_grid.colOffset : m_grid.rowOffset) = std::uint64_t(std::max(0, value));
            m_gridStatus->setText(QStringLiteral("[%1][%2]").arg(m_grid.colOffset).arg(m_grid.rowOffset));
        });
        connect(s, &QSlider::sliderReleased, this, [this] { sliderReleased(); });
        // Keys, the wheel and page steps change the value without a drag and are handled at once.
        // In a drag the slider is down, and sliderReleased does the work a single time at the end.
        connect(s, &QSlider::valueChanged, this, [this, s] {
            if (!s->isSliderDown())
                sliderReleased();
        });
    }
    // The grid's own status line: the position and the cell mode, the offsets while a slider
    // is dragged. The base's command results go to the main window's status pane only.
    m_gridStatus = new QLabel(this);
    m_gridStatus->setObjectName(QStringLiteral("grid_status"));
}

CViewEdit::~CViewEdit()
{
    qv::Guarded("CViewEdit::~CViewEdit", [&] {
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateAll();
    });
}

void CViewEdit::OnInitialUpdate(CMdiDoc& document)
{
    qv::Guarded("CViewEdit::OnInitialUpdate", [&] {
        // The base runs first, as the steps below read the look, the item and the data.
        CViewBase::OnInitialUpdate(document);
        if (m_look)
            m_look->scrollTime = 1000;
        m_grid.Reset();
        // These name the array cell whose text the edit box holds. They are cleared together with
        // the grid, so that a first commit goes to the cell on show.
        m_editX = m_editY = 0;
        m_position[0] = m_position[1] = 0;
        setLettersAndSliders();
        m_gridStatus->setText(QString());
        const int right = qv::views::LastEnterDirection();
        m_grid.enterRight = right;
        (right ? m_right : m_down)->setChecked(true);
        // Complex arrays open in mode 4, which shows both parts; real arrays, or a view without
        // one, open in mode 0.
        m_mode = m_data[0] && m_data[0]->IsComplex() ? 4 : 0;
        if (m_item && m_data[0])
            qv::CopyName(m_item->name, m_data[0]->GetName());
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateViews();
    });
}

qv::views::CellAddress CViewEdit::address() const
{
    qv::views::CellAddress at;
    const COstData* a = m_data[0];
    if (!a)
        return at;
    // The mapping from the array's sizes now, so a cell of an array that shrank is found
    // outside it.
    qv::views::AxisMapping map;
    // On failure the address keeps its plane sizes of 0, so cellIndex refuses each cell: texts
    // come out empty and nothing is written.
    if (!qv::views::ComputeAxisMapping(Mapping().mode, a->GetRes(0), a->GetRes(1), a->GetRes(2),
            a->GetRes(3), a->GetRes(4), a->GetRes(5), map))
        return at;
    at.nx = std::uint64_t(std::max<std::int64_t>(0, map.dims[0]));
    at.ny = std::uint64_t(std::max<std::int64_t>(0, map.dims[1]));
    at.xStride = map.strides[0];
    at.yStride = map.strides[1];
    std::int64_t base = 0;
    // Axes 2 to 5 are the ones stacked behind the plane, each with its place in m_position. With
    // 10 planes, a stride of 4096 and position 12, the remainder 2 adds 8192. Taking the remainder
    // keeps a position valid when the array has shrunk, and the size test avoids dividing by zero.
    for (int axis = 2; axis < 6; ++axis)
        if (map.dims[axis] > 0)
            base += std::int64_t(m_position[axis - 2] % std::uint64_t(map.dims[axis])) * map.strides[axis];
    at.base = std::uint64_t(base);
    return at;
}

void CViewEdit::setLettersAndSliders()
{
    qv::views::AxisLetters(Mapping().mode, m_colLetter, m_rowLetter);
    const auto& map = Mapping();
    m_grid.SetSize(std::uint64_t(std::max<std::int64_t>(1, map.dims[0])), std::uint64_t(std::max<std::int64_t>(1, map.dims[1])));
    // A new range can clamp a slider's value and emit valueChanged, which would commit and redraw
    // in the middle of this setup. The blockers hold that back until the function ends.
    const QSignalBlocker b1(m_colSlider), b2(m_rowSlider);
    // QSlider works with int, so a larger maximum is capped instead of being cut to a wrong or
    // negative number.
    m_colSlider->setRange(0, int(std::min<std::uint64_t>(m_grid.ColSliderMax(), INT_MAX)));
    m_rowSlider->setRange(0, int(std::min<std::uint64_t>(m_grid.RowSliderMax(), INT_MAX)));
    m_colSlider->setVisible(m_grid.ColSlider());
    m_rowSlider->setVisible(m_grid.RowSlider());
}

void CViewEdit::CommitCell()
{
    // Updating the views after a write may lead back here through Redraw. The flag makes that
    // inner call return, so the text is not committed twice.
    if (m_committing)
        return;
    m_committing = true;
    COstData* a = m_data[0];
    if (a) {
        std::string why;
        // The cell is m_editX, m_editY and not the grid's cursor, because callers have often moved
        // the cursor already. address() is worked out afresh, so the bounds are those of the array
        // as it is now.
        const auto result = qv::views::CommitCellText(*a, address(), m_editX, m_editY, m_mode,
            m_edit->text().toStdString(), why);
        // An empty reason means the array is still marked modified; that case passes without a
        // message.
        if (result == qv::views::CommitResult::Skipped) {
            if (!why.empty())
                qv::host().statusText(why);
        } else if (result == qv::views::CommitResult::Written) {
            if (CMainFrame* frame = CMainFrame::Instance())
                frame->UpdateViews();
            else
                qv::host().updateViews();
        }
    }
    // Whatever the outcome, the box now belongs to the cursor's cell. Its text is still the old
    // one until DrawNow loads the new, so a draw has to follow a move.
    m_editX = m_grid.CellX();
    m_editY = m_grid.CellY();
    m_committing = false;
}

void CViewEdit::PlaceEditBox()
{
    // The 2 pixels step over the grid's border; PaintGrid shifts its cells by the same amount, so
    // box and text line up.
    m_edit->setGeometry(m_originX + int(m_grid.curCol) * m_cellW + 2, m_originY + int(m_grid.curRow) * m_cellH + 2,
        m_cellW, m_cellH);
}

void CViewEdit::SizeGrid()
{
    const COstData* a = m_data[0];
    const QFontMetrics fm(font());
    const auto measure = [&](std::string_view t) {
        return fm.horizontalAdvance(QString::fromUtf8(t.data(), qsizetype(t.size())));
    };
    // The width follows the texts on show, so it is measured again at each draw. Without an array
    // a fixed 40 pixels stands in.
    m_cellW = a ? qv::views::CellWidth(*a, address(), m_grid, m_colLetter, m_rowLetter, m_mode, measure) : 40;
    m_cellH = m_edit->sizeHint().height();
    const int cols = int(m_grid.VisibleCols()), rows = int(m_grid.VisibleRows());
    const int bar = m_toolbar->sizeHint().height();
    // A negative origin means not yet placed, so it is worked out once and then kept. The column
    // is 4 + 44 + 4 = 52, the row the toolbar's height plus 26.
    if (m_originX < 0) {
        m_originX = 4 + kRowStripWidth + 4;
        m_originY = bar + 4 + kColStripHeight + 4;
    }
    // The extra 4 pixels are a border of 2 on each side: four columns of 60 give 244.
    const int gw = m_cellW * cols + 4, gh = m_cellH * rows + 4;
    // Toolbar and strips are placed backwards from the origin, so moving the origin takes them
    // along. With the starting origin this puts the toolbar at a top of 4.
    m_toolbar->setGeometry(4, m_originY - kColStripHeight - 4 - bar, m_toolbar->sizeHint().width(), bar);
    m_colStrip->setGeometry(m_originX, m_originY - kColStripHeight - 4, gw, kColStripHeight);
    m_rowStrip->setGeometry(m_originX - kRowStripWidth - 4, m_originY, kRowStripWidth, gh);
    m_gridArea->setGeometry(m_originX, m_originY, gw, gh);
    PlaceEditBox();
    const int statusH = m_gridStatus->sizeHint().height();
    const int sliderH = m_colSlider->sizeHint().height();
    const int sliderW = m_rowSlider->sizeHint().width();
    int h = gh + statusH + m_originY + 10;
    int w = gw + m_originX + 6;
    if (m_grid.ColSlider()) {
        m_colSlider->setGeometry(m_originX, m_originY + gh + 4, gw, sliderH);
        h += sliderH + 4;
    }
    if (m_grid.RowSlider()) {
        m_rowSlider->setGeometry(m_originX + gw + 4, m_originY, sliderW, gh);
        w += sliderW + 4;
    }
    // The status line sits 4 pixels below the grid, or below the column slider when there is one.
    // The slider adds the same amount to h, so 6 pixels stay free under the text in both cases.
    const int statusTop = m_originY + gh + 4 + (m_grid.ColSlider() ? sliderH + 4 : 0);
    // Never narrower than the array's name in the frame's title.
    CMdiFrame* frame = Frame();
    if (frame && a)
        w = std::max(w, QFontMetrics(frame->font()).horizontalAdvance(QString::fromUtf8(a->GetName())) + 80);
    m_gridStatus->setGeometry(4, statusTop, std::max(0, w - 8), statusH);
    // The view's size is fixed before the frame adjusts, because the frame takes its own size from
    // it.
    m_client = QSize(w, h);
    setFixedSize(m_client);
    if (m_item) {
        m_item->width = gw;
        m_item->height = gh;
    }
    if (frame) {
        frame->adjustSize();
        if (QMdiArea* area = frame->mdiArea()) {
            QRect g = frame->geometry();
            const QSize client = area->viewport()->size();
            // QRect's right edge is one less than left plus width, hence the 1. A frame at left 30
            // that sticks out by 50 moves only 30, to the area's edge; one that sticks out by 20
            // moves 20. The title's start thus stays in view.
            const int overRight = g.right() + 1 - client.width();
            const int overBottom = g.bottom() + 1 - client.height();
            g.translate(-std::max(0, std::min(overRight, g.left())), -std::max(0, std::min(overBottom, g.top())));
            frame->setGeometry(g);
        }
    }
}

void CViewEdit::DrawNow()
{
    qv::Guarded("CViewEdit::OnDraw", [&] {
        auto* d = static_cast<CDocEdit*>(m_document);
        // A pending layout is taken up before anything is measured, since the cell size and the
        // text below depend on the grid's sizes. Clearing the mark makes it happen once.
        if (d && d->m_layoutPending) {
            setLettersAndSliders();
            d->m_layoutPending = 0;
        }
        {
            // Setting a value emits valueChanged, which would end in sliderReleased and so in
            // another commit and draw from within this one.
            const QSignalBlocker b1(m_colSlider), b2(m_rowSlider);
            m_colSlider->setValue(int(m_grid.colOffset));
            m_rowSlider->setValue(int(m_grid.rowOffset));
        }
        SizeGrid();
        const COstData* a = m_data[0];
        // This replaces whatever stands in the box, so code that wants typed text kept has to call
        // CommitCell before it draws.
        m_edit->setText(a ? QString::fromStdString(qv::views::CellText(*a, address(), m_grid.CellX(), m_grid.CellY(), m_mode))
                          : QString());
        m_gridStatus->setText(StatusLine());
        m_colStrip->update();
        m_rowStrip->update();
        m_gridArea->update();
    });
}

QString CViewEdit::StatusLine() const
{
    return QString::fromStdString(qv::views::PositionText(*this, m_look && m_look->units)) + QString::fromLatin1(qv::views::CellModeLabel(m_mode));
}

void CViewEdit::ShowPosition()
{
    // Wrapping comes first, because the drawing finds its elements through m_position.
    qv::views::WrapPosition(*this);
    DrawNow();
}

// Answers how many steps the chosen scroll axis has: one size for a single axis, the product of
// all four stack sizes for kScrollAll, and 0 for other settings. Sizes 3, 4, 1 and 1 give 12
// planes. A product too large for 64 bits is reported as the largest value instead of wrapping to
// a small one.
std::uint64_t CViewEdit::AxisLength()
{
    const auto& dims = Mapping().dims;
    const auto size = [&](int axis) { return std::uint64_t(std::max<std::int64_t>(0, dims[axis])); };
    if (m_scrollAxis >= kScrollZ && m_scrollAxis <= kScrollV)
        return size(2 + m_scrollAxis - kScrollZ);
    if (m_scrollAxis != kScrollAll)
        return 0;
    std::uint64_t planes = 1;
    for (int axis = 2; axis < 6; ++axis)
        if (!qv::MultiplyChecked(planes, size(axis), &planes))
            return UINT64_MAX;
    return planes;
}

void CViewEdit::ResizeDrawKind()
{
    // After a reorientation: the first cell, letters and sliders again, and the stack
    // position inside the grid's new sizes (the plane shown and its text agree).
    for (int axis = 2; axis < 6; ++axis)
        if (const std::int64_t n = Mapping().dims[axis]; n > 0)
            m_position[axis - 2] %= std::uint64_t(n);
    // Nothing is committed at this point: under the new orientation the old column and row name a
    // different element. The edit cell is therefore simply set back along with the grid.
    m_grid.Reset();
    m_editX = m_editY = 0;
    setLettersAndSliders();
    DrawNow();
}

void CViewEdit::DrawKind(bool)
{
    DrawNow();
}

void CViewEdit::Redraw(bool relayout, bool rescale)
{
    // The typed text is stored before the base lays the view out again, while m_editX and m_editY
    // still belong to it. If the array is already marked modified, CommitCellText declines by
    // itself.
    if (relayout)
        CommitCell();
    CViewBase::Redraw(relayout, rescale);
}

std::vector<std::string> CViewEdit::ColumnLabels() const
{
    std::vector<std::string> labels;
    for (std::uint64_t j = 0; j < m_grid.VisibleCols(); ++j)
        labels.push_back(qv::views::CellLabel(m_colLetter, m_grid.colOffset + j));
    return labels;
}

std::vector<std::string> CViewEdit::RowLabels() const
{
    std::vector<std::string> labels;
    for (std::uint64_t j = 0; j < m_grid.VisibleRows(); ++j)
        labels.push_back(qv::views::CellLabel(m_rowLetter, m_grid.rowOffset + j));
    return labels;
}

void CViewEdit::PaintColumnLabels(QPainter& p)
{
    p.fillRect(m_colStrip->rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::ButtonText));
    const auto labels = ColumnLabels();
    // The 2 pixels match the grid's border, so each label starts exactly where its column's text
    // does.
    for (std::size_t j = 0; j < labels.size(); ++j)
        p.drawText(QRect(m_cellW * int(j) + 2, 0, m_cellW, m_colStrip->height()), Qt::AlignLeft | Qt::AlignVCenter,
            QString::fromStdString(labels[j]));
}

void CViewEdit::PaintRowLabels(QPainter& p)
{
    p.fillRect(m_rowStrip->rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::ButtonText));
    const auto labels = RowLabels();
    for (std::size_t j = 0; j < labels.size(); ++j)
        p.drawText(QRect(0, m_cellH * int(j) + 2, m_rowStrip->width() - 2, m_cellH), Qt::AlignRight | Qt::AlignVCenter,
            QString::fromStdString(labels[j]));
}

void CViewEdit::PaintGrid(QPainter& p)
{
    const QColor border = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::ButtonText);
    // The whole panel is filled with the darker colour, then all but the outer 2 pixels with the
    // background; what remains of the first fill is the border.
    p.fillRect(m_gridArea->rect(), palette().color(QPalette::Mid));
    p.fillRect(m_gridArea->rect().adjusted(2, 2, -2, -2), border);
    // The mean of background and text colour keeps the lines fainter than the numbers under light
    // and dark palettes alike.
    p.setPen(fromRef(qv::views::MixColors(colorRef(border), colorRef(text))));
    const int w = m_gridArea->width(), h = m_gridArea->height();
    const std::uint64_t rows = std::min(m_grid.VisibleRows(), m_grid.ny), cols = std::min(m_grid.VisibleCols(), m_grid.nx);
    // Lines only part neighbouring cells, so 16 rows get 15 of them and a single row gets none.
    for (std::uint64_t k = 1; k < rows; ++k)
        p.drawLine(2, m_cellH * int(k), w + 2, m_cellH * int(k));
    for (std::uint64_t k = 1; k < cols; ++k)
        p.drawLine(m_cellW * int(k), 2, m_cellW * int(k), h + 2);
    p.setPen(text);
    const auto cells = ShownCells();
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            // The comparison is made in array coordinates, with the offsets added on both sides;
            // it picks the cell at the cursor's place in the window.
            if (m_grid.colOffset + c == m_grid.CellX() && m_grid.rowOffset + r == m_grid.CellY())
                continue; // the edit box shows it
            const QRect cell(m_cellW * int(c) + 2, m_cellH * int(r) + 2, m_cellW, m_cellH);
            p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(cells[r][c]));
        }
}

std::vector<std::vector<std::string>> CViewEdit::ShownCells() const
{
    std::vector<std::vector<std::string>> cells;
    const COstData* a = m_data[0];
    if (!a)
        return cells;
    // The address is worked out once for the whole window, since it goes through the axis mapping
    // and is the same for all cells.
    const auto at = address();
    for (std::uint64_t r = m_grid.rowOffset; r < std::min(m_grid.rowOffset + m_grid.VisibleRows(), m_grid.ny); ++r) {
        // The reference stays valid while the row is filled, as the outer list does not grow again
        // before the next pass.
        std::vector<std::string>& row = cells.emplace_back();
        // For the cursor's cell the live text of the box is returned, so a value typed but not yet
        // committed appears here; the others come from the array.
        for (std::uint64_t c = m_grid.colOffset; c < std::min(m_grid.colOffset + m_grid.VisibleCols(), m_grid.nx); ++c)
            row.push_back(c == m_grid.CellX() && r == m_grid.CellY() ? m_edit->text().toStdString()
                                                                     : qv::views::CellText(*a, at, c, r, m_mode));
    }
    return cells;
}

// The cursor has already moved when this runs, since the move is the argument. After Enter on row
// 0 the grid says row 1 while m_editY is still 0, so the commit writes row 0 and then sets m_editY
// to 1. If nothing moved, nothing is committed and the text stays in the box.
void CViewEdit::moved(bool any)
{
    if (!any)
        return;
    CommitCell();
    PlaceEditBox();
    DrawNow();
}

void CViewEdit::ClickGrid(const QPoint& point)
{
    // Integer division rounds towards zero, so a point just left of the grid would count as column
    // 0 if negatives were let through. The size tests prevent a division by zero before the first
    // layout. With cells 60 wide, x 130 falls in column 2.
    if (point.x() < 0 || point.y() < 0 || m_cellW <= 0 || m_cellH <= 0)
        return;
    moved(m_grid.Click(std::uint64_t(point.x() / m_cellW), std::uint64_t(point.y() / m_cellH)));
}

void CViewEdit::sliderReleased()
{
    // Both sliders are read, whichever moved; DrawNow had set the other to its offset. The cursor
    // keeps its place in the window and so stands on a new array cell, while the commit below
    // still writes to the old one.
    m_grid.colOffset = std::uint64_t(std::max(0, m_colSlider->value()));
    m_grid.rowOffset = std::uint64_t(std::max(0, m_rowSlider->value()));
    CommitCell();
    PlaceEditBox();
    DrawNow();
}

void CViewEdit::setEnterDirection(int right)
{
    m_grid.enterRight = right;
    qv::views::LastEnterDirection() = right;
    // setChecked emits toggled but not triggered, so the toolbar's handlers do not run again from
    // here.
    m_right->setChecked(right != 0);
    m_down->setChecked(right == 0);
}

void CViewEdit::popupMenu(const QPoint& global)
{
    qv::Guarded("CViewEdit::OnRButtonUp", [&] {
        QMenu menu;
        menu.addAction(QStringLiteral("format..."))->setData(qv::CmdToolFormat);
        if (qv::controls::ActionId(qv::controls::RunPopup(menu, global)) == qv::CmdToolFormat)
            handle(qv::CmdToolFormat);
    });
}

void CViewEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases over the grid panel are used up by its own handler; those on the view itself or
    // passed on by the label strips arrive here.
    if (event->button() == Qt::RightButton)
        popupMenu(event->globalPosition().toPoint());
    CViewBase::mouseReleaseEvent(event);
}

void CViewEdit::focusInEvent(QFocusEvent* event)
{
    CViewBase::focusInEvent(event);
    qv::Guarded("CViewEdit::OnSetFocus", [&] {
        if (CMainFrame* frame = CMainFrame::Instance()) {
            // Taking the focus makes this view's array the one the tools work on, and the frame's
            // undo text follows it.
            qv::views::toolLink().SetToolData(m_data[0], 1);
            UpdateScrollStatus();
            frame->SetUndoText(m_data[0] ? m_data[0]->GetUndoText() : "");
        }
    });
    // Typing goes into the edit box.
    m_edit->setFocus();
}

// Runs a command and answers whether it was one of this view's. The moves are evaluated as
// arguments of moved, which commits and redraws only when the grid reports a step.
bool CViewEdit::Run(int id)
{
    switch (id) {
    case qv::CmdReturn:
        moved(m_grid.Enter());
        return true;
    case qv::CmdCtrlReturn:
        moved(m_grid.CtrlEnter());
        return true;
    case qv::CmdCtrlDown:
        moved(m_grid.Down());
        return true;
    case qv::CmdCtrlUp:
        moved(m_grid.Up());
        return true;
    case qv::CmdCtrlLeft:
        moved(m_grid.Left());
        return true;
    case qv::CmdCtrlRight:
        moved(m_grid.Right());
        return true;
    case qv::CmdEnterMovesDown:
    case qv::CmdEnterMovesRight:
        setEnterDirection(id == qv::CmdEnterMovesRight ? 1 : 0);
        return true;
    case qv::CmdToolFormat:
        qv::Guarded("CViewEdit::OnFormat", [&] { qv::views::toolLink().OpenFormatTool(this); });
        return true;
    case qv::CmdWindowRefresh:
        m_redraw = 1;
        DrawNow();
        return true;
    default:
        break;
    }
    for (int mode = 0; mode < 6; ++mode)
        if (kModeIds[mode] == id) {
            // The text must be read in the mode it was typed in, so the commit precedes the
            // change. Typed as i/q, "3/4" sets both parts; read in mode 2 it would be a magnitude
            // of 3.
            CommitCell();
            m_mode = mode;
            DrawNow();
            return true;
        }
    return false;
}

std::optional<qv::CommandState> CViewEdit::StateRule(int id) const
{
    for (int mode = 0; mode < 6; ++mode)
        if (kModeIds[mode] == id) {
            qv::CommandState s;
            s.checkable = true;
            // Since m_mode holds one value, exactly one of the six mode commands shows as checked.
            s.checked = m_mode == mode;
            return s;
        }
    switch (id) {
    case qv::CmdReturn:
    case qv::CmdCtrlReturn:
    case qv::CmdCtrlDown:
    case qv::CmdCtrlUp:
    case qv::CmdCtrlLeft:
    case qv::CmdCtrlRight:
    case qv::CmdToolFormat:
    case qv::CmdWindowRefresh:
        return qv::CommandState {};
    case qv::CmdEnterMovesDown:
    case qv::CmdEnterMovesRight: {
        qv::CommandState s;
        s.checkable = true;
        // Both sides are yes or no, so one line serves both commands: with enterRight 0 the down
        // command compares false with false and is checked, the right command is not.
        s.checked = (m_grid.enterRight != 0) == (id == qv::CmdEnterMovesRight);
        return s;
    }
    default:
        // An id without a rule of its own gets the default state too, so the optional returned
        // from here is never empty.
        return qv::CommandState {};
    }
}
