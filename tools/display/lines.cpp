/*
 * Edits the look of the lines in the selected windows and draws a small preview of them. OnDraw
 * reads the current window's look into the working record and the controls. Most handlers then
 * change one field of that record and call ApplyLineProperty, which writes the field into the look
 * of the selected windows and redraws them. The locked flag and currentLine are shared by these
 * paths: locked treats the lines as a group, unlocked addresses the line with the current index.
 * Copy, paste and delete work on the line records or data rows directly.
 */
#include "tools/display/lines.h"

#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/color_ref.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/main_frame.h"
#include "shell/model/tool_slots.h"
#include "tools/display/form_fit.h"
#include "tools/display/window_look.h"
#include "views/base/view_base.h"
#include "views/oned/plot_symbol.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace qv::display;

namespace {

// The preview menu's "+max lines" and "-max lines".
constexpr int kMoreLines = 1026;
constexpr int kFewerLines = 1027;

// The number of lines is the data's size in dimension 1, not the number of line records in the
// look; the two can differ. An item without a view or data counts as 0 lines.
std::uint64_t linesOf(WindowItem* item)
{
    CViewBase* view = ViewOf(item);
    return view && view->GetData() ? view->GetData()->GetRes(1) : 0;
}

} // namespace

CLines::CLines()
    : CMfiTool(0x50000, "lines", "CLines")
{
}

CMfiForm* CLines::CreateForm()
{
    return new CFormLines(this);
}

CLines& linesTool()
{
    static CLines tool;
    return tool;
}

CFormLines::CFormLines(CLines* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    auto* g = new QGridLayout(this);
    deleteButton = new QPushButton("del", this);
    deleteButton->setToolTip("delete line");
    copyButton = new QPushButton("copy", this);
    copyButton->setToolTip("copy line properties");
    pasteButton = new QPushButton("paste", this);
    pasteButton->setToolTip("paste line properties");
    g->addWidget(deleteButton, 0, 0);
    g->addWidget(copyButton, 0, 1);
    g->addWidget(pasteButton, 0, 2);
    // Button c sits in grid column 2 + c, so 1 to 3 land in columns 3 to 5, right of the delete,
    // copy and paste buttons.
    for (int c = 1; c <= 3; ++c) {
        auto* b = new QPushButton(QString::number(c), this);
        b->setToolTip(QString("preview in %1 column%2").arg(c).arg(c > 1 ? "s" : ""));
        g->addWidget(b, 0, 2 + c);
        connect(b, &QPushButton::clicked, this, [this, c] { SetColumns(c); });
        editing.push_back(b);
    }
    countLabel = new QLabel("count", this);
    g->addWidget(countLabel, 1, 0, 1, 6);
    g->addWidget(new QLabel("x", this), 2, 0);
    xChannel = new CIqmpTool(this);
    xChannel->Create(this, 0);
    g->addWidget(xChannel, 2, 1, 1, 2);
    xName = new QLabel("name", this);
    g->addWidget(xName, 2, 3, 1, 3);
    yLabel = new QLabel("y", this);
    g->addWidget(yLabel, 3, 0);
    yChannel = new CIqmpTool(this);
    yChannel->Create(this, 0);
    g->addWidget(yChannel, 3, 1, 1, 2);
    yName = new QLabel("name", this);
    g->addWidget(yName, 3, 3, 1, 3);
    // Puts an up and a down button in one row and stores them at slot and slot + 1. The rows for
    // line, thickness and size use slots 0, 2 and 4, and the connections below rely on these
    // positions.
    auto arrowPair = [this, g](int row, int slot) {
        auto* up = new QPushButton("^", this);
        auto* down = new QPushButton("v", this);
        up->setMaximumWidth(20);
        down->setMaximumWidth(20);
        g->addWidget(up, row, 2);
        g->addWidget(down, row, 3);
        arrows[static_cast<std::size_t>(slot)] = up;
        arrows[static_cast<std::size_t>(slot + 1)] = down;
    };
    g->addWidget(new QLabel("lines", this), 4, 0);
    lineEdit = new QLineEdit(this);
    g->addWidget(lineEdit, 4, 1);
    arrowPair(4, 0);
    lockButton = new QPushButton(this);
    g->addWidget(lockButton, 4, 4);
    g->addWidget(new QLabel("color", this), 5, 0);
    colorButton = new QPushButton(this);
    colorButton->setMinimumSize(40, 20);
    g->addWidget(colorButton, 5, 1);
    g->addWidget(new QLabel("thick", this), 6, 0);
    thickEdit = new QLineEdit(this);
    g->addWidget(thickEdit, 6, 1);
    arrowPair(6, 2);
    positionLabel = new QLabel("position", this);
    g->addWidget(positionLabel, 7, 0);
    positionEdit = new QLineEdit(this);
    g->addWidget(positionEdit, 7, 1);
    g->addWidget(new QLabel("symbol", this), 8, 0);
    symbolList = new QComboBox(this);
    // The position in the list is the symbol number itself, with 0 for no symbol. OnSymbol and
    // OnDraw use the index without a table, so entries can't be reordered or left out.
    for (int s = 0; s < PlotSymbol::Count(); ++s) {
        QPixmap pm(24, 16);
        pm.fill(Qt::white);
        if (s != 0) {
            QPainter p(&pm);
            const QBrush brush(Qt::black);
            PlotSymbol(&p, s, 4, 0, &brush).Draw(12, 8);
        }
        symbolList->addItem(QIcon(pm), s == 0 ? QString("no symbol") : QString());
    }
    g->addWidget(symbolList, 8, 1, 1, 3);
    g->addWidget(new QLabel("size", this), 9, 0);
    sizeEdit = new QLineEdit(this);
    g->addWidget(sizeEdit, 9, 1);
    arrowPair(9, 4);
    g->addWidget(new QLabel("name", this), 10, 0);
    nameEdit = new QLineEdit(this);
    nameEdit->setMaxLength(127);
    g->addWidget(nameEdit, 10, 1, 1, 5);
    // The preview's right-click menu: "copy bitmap", "+max lines", "-max lines".
    preview = new CStaticBitmap;
    preview->setMinimumSize(242, 30);
    previewArea = new QScrollArea(this);
    previewArea->setFrameShape(QFrame::NoFrame);
    previewArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    previewArea->setWidgetResizable(true);
    // The preview was created without a parent; the scroll area takes ownership of it here.
    previewArea->setWidget(preview);
    // The width of the scroll bar is added so that the preview still has its 242 pixels when the
    // bar appears.
    previewArea->setMinimumWidth(242 + previewArea->verticalScrollBar()->sizeHint().width());
    previewArea->setFixedHeight(30);
    g->addWidget(previewArea, 11, 0, 1, 6);
    status = new QLabel(this);
    g->addWidget(status, 12, 0, 1, 6);
    auto* close = new QPushButton("close", this);
    g->addWidget(close, 13, 5);
    connect(close, &QPushButton::clicked, this, [this] { CMfiForm::handle(20382); });

    // The controls in this list are enabled only while there is a look to edit. The line index box
    // is left out because it also depends on the lock, and OnDraw sets it separately.
    for (QWidget* w : std::initializer_list<QWidget*> { deleteButton, copyButton, pasteButton,
             xChannel, yChannel, colorButton, thickEdit, positionEdit, symbolList, sizeEdit,
             nameEdit, preview, lockButton })
        editing.push_back(w);
    for (QPushButton* a : arrows)
        editing.push_back(a);
    connect(deleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(copyButton, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(pasteButton, &QPushButton::clicked, this, [this] { OnPaste(); });
    connect(lockButton, &QPushButton::clicked, this, [this] { OnLock(); });
    connect(colorButton, &QPushButton::clicked, this, [this] { OnColor(); });
    // textEdited is sent for typing but not for setText, so filling the boxes in OnDraw does not
    // write values back to the windows.
    connect(thickEdit, &QLineEdit::textEdited, this, [this] { OnThickChanged(); });
    connect(sizeEdit, &QLineEdit::textEdited, this, [this] { OnSizeChanged(); });
    connect(positionEdit, &QLineEdit::textEdited, this, [this] { OnPositionChanged(); });
    connect(nameEdit, &QLineEdit::textEdited, this, [this] { OnNameChanged(); });
    connect(lineEdit, &QLineEdit::textEdited, this, [this] { OnLineChanged(); });
    connect(symbolList, &QComboBox::activated, this, [this](int i) { OnSymbol(i); });
    connect(xChannel, &CIqmpTool::commandSent, this, [this] { OnChannel(0); });
    connect(yChannel, &CIqmpTool::commandSent, this, [this] { OnChannel(1); });
    // The upper arrow of a pair sends -1 and the lower one 1. For thickness and size the handlers
    // turn -1 into an increase; for the line index the value goes to StepLineIndex as it is.
    connect(arrows[0], &QPushButton::clicked, this, [this] { OnLineStep(-1); });
    connect(arrows[1], &QPushButton::clicked, this, [this] { OnLineStep(1); });
    connect(arrows[2], &QPushButton::clicked, this, [this] { OnThickStep(-1); });
    connect(arrows[3], &QPushButton::clicked, this, [this] { OnThickStep(1); });
    connect(arrows[4], &QPushButton::clicked, this, [this] { OnSizeStep(-1); });
    connect(arrows[5], &QPushButton::clicked, this, [this] { OnSizeStep(1); });
    connect(preview, &CStaticBitmap::commandSent, this, [this](int id) {
        if (id == kMoreLines || id == kFewerLines)
            ChangePreviewLimit(id == kMoreLines ? 5 : -5);
    });
}

CViewBase* CFormLines::currentView() const
{
    return ViewOf(currentWindow);
}

CLook* CFormLines::currentLook() const
{
    return LookOf(currentWindow);
}

std::uint64_t CFormLines::viewLines() const
{
    return linesOf(currentWindow);
}

// Finds the height left for the preview strip inside the main window's area. The other rows are
// the form's size hint less the strip's present fixed height, so the strip must have a fixed
// height before this is called. With a viewport of 600, borders of 30 and a form hint of 420 that
// includes a strip of 50, 600 - 30 - 370 leaves 200. Outside an MDI area there is no limit.
int CFormLines::previewRoom() const
{
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area)
        return QWIDGETSIZE_MAX;
    const QMargins borders = frame->contentsMargins();
    const int others = sizeHint().height() - previewArea->maximumHeight();
    return area->viewport()->height() - borders.top() - borders.bottom() - others;
}

void CFormLines::setStatus(const std::string& text)
{
    status->setText(QString::fromStdString(text));
}

void CFormLines::OnDraw()
{
    drawing_ = true;
    // The window is looked up again on each refresh, and the handlers then work with this result
    // until the next one.
    currentWindow = tool->FindCurrentWindow();
    CLook* look = currentLook();
    const bool on = look != nullptr;
    const bool xy = currentWindow && (currentWindow->kind & CMdiView::kKindXy);
    if (look) {
        const std::uint64_t n = look->lines.size();
        // A look with a single line record has nothing to tell apart, so the form goes back to
        // locked, even right after the user unlocked it.
        if (n == 1)
            locked = true;
        // An index past the end wraps round: 7 with 5 lines becomes 2. Without line records it
        // becomes 0, which also avoids a division by zero.
        currentLine = n ? currentLine % n : 0;
        background = look->screen.background;
        if (n) {
            const CLookLine& l = look->lines[static_cast<std::size_t>(currentLine)];
            working.color = l.color;
            working.thick = l.thick;
            working.symsize = l.symsize;
            working.symbol = l.symbol;
            working.iqmp = l.iqmp;
            working.iqmpy = l.iqmpy;
            // Locked, the box holds the common step between the lines; unlocked, it holds the
            // overlay of the chosen line. The label below changes between "y delta" and "position"
            // to match.
            working.position = locked ? OverlayStep(*look) : l.overlay;
            nameEdit->setText(QString::fromLatin1(look->lines[locked ? 0 : static_cast<std::size_t>(currentLine)].text));
        }
        thickEdit->setText(QString::number(working.thick));
        sizeEdit->setText(QString::number(working.symsize));
        positionEdit->setText(QString::asprintf("%f", double(working.position)));
        positionLabel->setText(locked ? "y delta" : "position");
        lineEdit->setText(QString::number(currentLine));
        xChannel->SetChannel(working.iqmp);
        yChannel->SetChannel(working.iqmpy);
        // A stored symbol number outside the list is shown as the nearest entry; the working
        // record keeps the stored number.
        symbolList->setCurrentIndex(std::clamp(working.symbol, 0, PlotSymbol::Count() - 1));
        colorButton->setStyleSheet(
            QString("background-color: %1").arg(qv::ColorOf(working.color).name()));
        std::string count, first, second;
        tool->DescribeWindowData(count, first, second);
        countLabel->setText(QString::fromStdString(count));
        xName->setText(QString::fromStdString(first));
        yName->setText(QString::fromStdString(second));
    }
    if (!look) {
        // The window went: nothing of it stays on show.
        for (QLabel* l : { countLabel, xName, yName })
            l->clear();
        for (QLineEdit* e : { lineEdit, thickEdit, sizeEdit, positionEdit, nameEdit })
            e->clear();
        if (!preview->GetMemDC().isNull()) {
            preview->GetMemDC().fill(palette().color(QPalette::Window));
            preview->update();
        }
    }
    // An x-y window gets a second channel in place of a position and has no delete button. These
    // rows are switched before the preview is drawn, since DrawPreview measures and refits the
    // form.
    deleteButton->setVisible(!xy);
    lockButton->setText(locked ? "locked" : "unlocked");
    yChannel->setVisible(xy);
    yLabel->setVisible(xy);
    yName->setVisible(xy);
    positionEdit->setVisible(!xy);
    positionLabel->setVisible(!xy);
    for (QWidget* w : editing)
        w->setEnabled(on);
    // This comes after the loop because a single line can be chosen only when the lines are
    // unlocked.
    lineEdit->setEnabled(on && !locked);
    if (on)
        DrawPreview();
    drawing_ = false;
}

// Works out the rows, sizes the control and its strip, refits the form, and only then creates the
// bitmap and paints the lines. The order matters because the refit can change the width from which
// the bitmap is made.
void CFormLines::DrawPreview()
{
    CLook* look = currentLook();
    if (!look)
        return;
    const int rowHeight = std::max(12, fontMetrics().height());
    // Locked, one line stands for the group. Unlocked, the preview stops at previewLimit, with at
    // least one line allowed when the look has one.
    const std::size_t n = locked ? std::min<std::size_t>(1, look->lines.size())
                                 : std::min<std::size_t>(look->lines.size(),
                                       static_cast<std::size_t>(std::max(1, lt().previewLimit)));
    const int cols = locked ? 1 : columns;
    // Rounds up so that a part-filled column still has room: 7 lines in 3 columns need (7 + 2) / 3
    // = 3 rows.
    const int rows = int((n + std::size_t(cols) - 1) / std::size_t(cols));
    const int height = std::max(1, rows) * rowHeight + 15;
    // The picture sits one pixel inside the control; the rows below it (status, "close")
    // move with it and the window follows the form (also when the x-y rows come or go or a
    // longer name of the data is shown). A preview taller than the area leaves scrolls in a
    // strip of the height that keeps the whole window inside it.
    preview->setMinimumHeight(height + 2);
    // The strip is as tall as the picture where there is room, but never lower than a single row
    // needs. With rows of 12 pixels, 7 lines in one column make a picture of 7 * 12 + 15 = 99 and
    // ask for a strip of 101; one row asks for 29.
    previewArea->setFixedHeight(std::max(rowHeight + 17, std::min(height + 2, previewRoom())));
    RefitForm(*this);
    const int width = std::max(240, preview->width() - 2);
    if (!preview->CreateBitmap(width, height))
        return;
    QImage& image = preview->GetMemDC();
    image.fill(qv::ColorOf(background));
    QPainter p(&image);
    // The widest name in a column decides where its line samples start, so the names are measured
    // in a first pass before anything is painted.
    std::vector<int> textWidth(static_cast<std::size_t>(cols), 0);
    for (std::size_t i = 0; i < n; ++i) {
        const char* t = look->lines[i].text[0] ? look->lines[i].text : " ";
        auto& w = textWidth[static_cast<std::size_t>(int(i) / std::max(1, rows))];
        w = std::max(w, p.fontMetrics().horizontalAdvance(QString::fromLatin1(t)));
    }
    const int colWidth = width / cols;
    for (std::size_t i = 0; i < n; ++i) {
        const int c = int(i) / std::max(1, rows);
        const int k = int(i) % std::max(1, rows);
        const CLookLine& l = look->lines[i];
        const int y = rowHeight / 2 + rowHeight * k + 10;
        // The sample begins 10 pixels after the right edge of the names and is 40 pixels long,
        // with a symbol at both ends when the line has one.
        const int x0 = colWidth * c + textWidth[static_cast<std::size_t>(c)] + 20;
        p.setPen(qv::ColorOf(l.color));
        p.drawLine(x0, y, x0 + 40, y);
        if (l.symbol != 0) {
            const QBrush brush(qv::ColorOf(l.color));
            PlotSymbol sym(&p, l.symbol, 4, l.color, &brush);
            sym.Draw(x0, y);
            sym.Draw(x0 + 40, y);
        }
        const QString name = QString::fromLatin1(l.text);
        const int tw = p.fontMetrics().horizontalAdvance(name);
        // Subtracting the name's own width aligns the names to the right: with a widest name of
        // 60, a name of 25 in column 0 starts at 45 and ends at 70.
        p.drawText(colWidth * c + textWidth[static_cast<std::size_t>(c)] + 10 - tw, y, name);
    }
    // The painter must let go of the image before the control shows it.
    p.end();
    preview->update();
}

// Carries one field of the working record to the selected windows that have a look. The other
// properties of their lines are left alone, so windows with different looks can be edited
// together.
void CFormLines::ApplyLineProperty(LineProperty property)
{
    const int n = tool->GetWindowCount();
    for (int i = 0; i < n; ++i) {
        WindowItem* item = tool->GetWindow(i);
        CLook* look = LookOf(item);
        if (!look)
            continue;
        // The qualified name picks the free function that changes a look; the bare name would find
        // this method.
        qv::display::ApplyLineProperty(*look, property, working, locked, currentLine);
        item->view->Redraw(false, false);
    }
    update();
}

void CFormLines::OnThickChanged()
{
    if (drawing_ || !currentWindow)
        return;
    setStatus("");
    bool ok = false;
    const int v = thickEdit->text().trimmed().toInt(&ok);
    // Text that is not a whole number, such as an empty box or a lone minus sign, leaves the
    // working value and the windows as they were while the user is still typing.
    if (!ok)
        return;
    working.thick = v;
    ApplyLineProperty(LineProperty::Thick);
}

void CFormLines::OnSizeChanged()
{
    if (drawing_ || !currentWindow)
        return;
    setStatus("");
    bool ok = false;
    const int v = sizeEdit->text().trimmed().toInt(&ok);
    if (!ok)
        return;
    working.symsize = v;
    ApplyLineProperty(LineProperty::Symsize);
}

void CFormLines::OnPositionChanged()
{
    if (drawing_ || !currentWindow)
        return;
    setStatus("");
    bool ok = false;
    const float v = positionEdit->text().trimmed().toFloat(&ok);
    // toFloat also accepts "inf" and "nan", which are of no use as a position.
    if (!ok || !std::isfinite(v))
        return;
    working.position = v;
    if (CLook* look = currentLook()) {
        // The current look is first given a record for each data line, so that each can hold its
        // own overlay. With 10 data lines and 3 records it grows to 10; above 4096 lines it stays
        // as it is.
        const std::uint64_t m = viewLines();
        if (look->lines.size() < m && m <= 4096)
            look->SetLineCount(int(m));
    }
    ApplyLineProperty(LineProperty::Overlay);
}

void CFormLines::OnNameChanged()
{
    if (drawing_ || !currentWindow)
        return;
    setStatus("");
    CLook* look = currentLook();
    // The typed index can lie past the last record until OnDraw wraps it, so it is checked before
    // use.
    const std::size_t index = locked ? 0 : static_cast<std::size_t>(currentLine);
    if (!look || index >= look->lines.size())
        return;
    // The text is cut to the size of the record's field, terminator included. The name goes to the
    // current window's look only, and just the preview is drawn again.
    std::snprintf(look->lines[index].text, sizeof look->lines[index].text, "%s",
        nameEdit->text().toLatin1().constData());
    DrawPreview();
}

void CFormLines::OnLineChanged()
{
    if (drawing_ || !currentWindow)
        return;
    setStatus("");
    bool ok = false;
    // An unsigned parse refuses negative input, and the index then keeps its last value.
    const qulonglong v = lineEdit->text().trimmed().toULongLong(&ok);
    if (ok)
        currentLine = v;
    // The index stays as typed until the next refresh normalises it: the box keeps what the
    // user types, and an index past the lines changes no line.
    update();
}

void CFormLines::OnSymbol(int index)
{
    if (!currentWindow)
        return;
    setStatus("");
    working.symbol = index;
    ApplyLineProperty(LineProperty::Symbol);
}

void CFormLines::OnChannel(int bar)
{
    if (!currentWindow)
        return;
    setStatus("");
    // Bar 0 is the x channel; the other is the y channel, whose row OnDraw shows for x-y windows
    // only.
    if (bar == 0) {
        working.iqmp = xChannel->GetChannel();
        ApplyLineProperty(LineProperty::Iqmp);
    } else {
        working.iqmpy = yChannel->GetChannel();
        ApplyLineProperty(LineProperty::IqmpY);
    }
}

void CFormLines::OnThickStep(int delta)
{
    if (!currentWindow)
        return;
    setStatus("");
    // The upper arrow adds 1; the lower one stops at 0.
    working.thick = delta == -1 ? working.thick + 1 : std::max(0, working.thick - 1);
    drawing_ = true;
    thickEdit->setText(QString::number(working.thick));
    drawing_ = false;
    ApplyLineProperty(LineProperty::Thick);
}

void CFormLines::OnSizeStep(int delta)
{
    if (!currentWindow)
        return;
    setStatus("");
    // Unlike the thickness, the symbol size stops at 1 when stepped down.
    working.symsize = delta == -1 ? working.symsize + 1 : std::max(1, working.symsize - 1);
    drawing_ = true;
    sizeEdit->setText(QString::number(working.symsize));
    drawing_ = false;
    ApplyLineProperty(LineProperty::Symsize);
}

void CFormLines::OnLineStep(int delta)
{
    if (!currentWindow)
        return;
    setStatus("");
    // The step is taken against the number of data lines. OnDraw then wraps the result to the line
    // records and loads that line into the working record.
    currentLine = StepLineIndex(currentLine, delta, viewLines());
    OnDraw();
}

void CFormLines::OnColor()
{
    if (!currentWindow)
        return;
    setStatus("");
    CMainFrame* frame = CMainFrame::Instance();
    // The chooser starts from the working colour and returns its choice in a copy, so a refused or
    // cancelled choice changes nothing.
    std::uint32_t chosen = working.color;
    if (!frame || !frame->ChooseColor(chosen, colorButton, true))
        return;
    working.color = chosen;
    ApplyLineProperty(LineProperty::Color);
}

void CFormLines::OnLock()
{
    qv::Guarded("CFormLines::OnLock", [&] {
        locked = !locked;
        // Unlocking lets lines differ, so the looks of the selected windows are grown to one
        // record per data line, up to 4096. Locking again leaves the records as they are.
        if (!locked) {
            const int n = tool->GetWindowCount();
            for (int i = 0; i < n; ++i) {
                WindowItem* item = tool->GetWindow(i);
                CLook* look = LookOf(item);
                const std::uint64_t m = linesOf(item);
                if (look && look->lines.size() < m && m <= 4096)
                    look->SetLineCount(int(m));
            }
        }
        // The refresh has the last word on the lock: a current look with one record returns to
        // locked here.
        OnDraw();
    });
}

void CFormLines::OnCopy()
{
    CLook* look = currentLook();
    if (!look)
        return;
    // The whole list of line records is copied, not just the current line, so later edits of the
    // source window do not alter what is pasted.
    lt().copied = look->lines;
    setStatus(LinesCopiedText(lt().copied.size()));
}

void CFormLines::OnPaste()
{
    if (!currentWindow)
        return;
    // An empty copy is refused before the loop, so pasting can't run with no records to take from.
    if (lt().copied.empty()) {
        setStatus("no lines to paste");
        return;
    }
    const int n = tool->GetWindowCount();
    for (int i = 0; i < n; ++i) {
        WindowItem* item = tool->GetWindow(i);
        if (CLook* look = LookOf(item)) {
            PasteLines(*look, lt().copied);
            item->view->Redraw(false, false);
        }
    }
    setStatus("paste complete");
}

void CFormLines::DeleteLine(WindowItem* item)
{
    CViewBase* view = ViewOf(item);
    if (!view || !view->Look() || !view->GetData())
        return;
    // The data row and the look are handed over together, with the same index for each selected
    // window. The view is resized and drawn again only when the call reports a deletion.
    if (DeleteLineRow(*view->GetData(), *view->Look(), currentLine))
        static_cast<CMdiView*>(view)->ResizeDraw();
}

void CFormLines::OnDelete()
{
    CViewBase* view = currentView();
    if (!view)
        return;
    // The refusals are tried in order and the first that fits gives the message: too few lines in
    // the current window, then locked, then an x-y window. A window with no data counts 0 lines
    // and gets the first one.
    if (viewLines() <= 1)
        setStatus("can not delete last line");
    else if (locked)
        setStatus("choose which line to delete");
    else if (currentWindow->kind & CMdiView::kKindXy)
        setStatus("currently only implemented for 1d plots");
    else {
        const int n = tool->GetWindowCount();
        for (int i = 0; i < n; ++i)
            DeleteLine(tool->GetWindow(i));
        // The form shows the shortened data and the line that now has the chosen index; the
        // desktop, the status bar and the other tools the new sizes.
        OnDraw();
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateAll();
        setStatus("delete complete");
    }
}

void CFormLines::SetColumns(int c)
{
    // DrawPreview divides by the number of columns, so it must never be 0.
    columns = std::clamp(c, 1, 3);
    DrawPreview();
}

void CFormLines::ChangePreviewLimit(int by)
{
    // The limit stays at 1 or more: from 3, a step of -5 gives 1, and the next step of 5 gives 6.
    lt().previewLimit = std::max(1, lt().previewLimit + by);
    OnDraw();
}

namespace qv {

void RegisterLinesTool(COstrelApp& app)
{
    // The slot and the template both lead to the one static tool object, so forms made from the
    // template share its state.
    CLines& tool = linesTool();
    FillToolSlot("CLines", &tool);
    app.templates.provide("CLines", [] { return linesTool().NewTemplate(); });
}

} // namespace qv
