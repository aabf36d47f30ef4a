/*
 * Holds the history: a text window that takes printed output, and the state that outlives the
 * window. CHistory owns that state and opens CFrameHistory, whose form contains a CHistoryControl;
 * CHistoryEdit works on this control through a pointer that is bound while the window is open and
 * null otherwise. Printed text runs from PrintText through AppendText to insert, which wraps it
 * and applies the length limit. Plain caret keys, Return and Delete go from the control to
 * CHistoryEdit::handle, as commands reaching the form do. On closing, Detach hands text and place
 * back to CHistory for the next opening.
 */
#include "shell/history.h"

#include "resources/command_ids.h"
#include "shell/checked_format.h"
#include "shell/history_text.h"
#include "shell/main_frame.h"
#include "shell/modal.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMdiArea>
#include <QMoveEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

namespace {
CHistory* g_history = nullptr;

int caretOf(const QPlainTextEdit& control)
{
    return control.textCursor().selectionStart();
}

// The line holding a position with the lines before and after it, as one text starting at
// offset in the document: all the caret rules need, whatever the history holds.
struct LineWindow {
    QString text;
    int offset = 0;
};

LineWindow linesAround(const QTextDocument& doc, int pos)
{
    const QTextBlock here = doc.findBlock(std::clamp(pos, 0, doc.characterCount() - 1));
    const QTextBlock first = here.previous().isValid() ? here.previous() : here;
    const QTextBlock last = here.next().isValid() ? here.next() : here;
    LineWindow w;
    // With the lines ab, cd, ef and gh, position 7 lies in ef: the window holds cd, ef and gh, its
    // offset is 3, and the position becomes 4 in it.
    w.offset = first.position();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        // A block's text comes without its separator; the added newline takes that one position,
        // so that an index in w.text plus offset is the document position.
        if (b != first)
            w.text.append(u'\n');
        w.text.append(b.text());
        if (b == last)
            break;
    }
    return w;
}

// The characters the document holds (without its closing paragraph mark).
qsizetype lengthOf(const QTextDocument& doc)
{
    return std::max(doc.characterCount() - 1, 0);
}
} // namespace

// ---------------------------------------------------------------- CHistoryControl

CHistoryControl::CHistoryControl(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName("history_edit");
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Printing is not undoable, and a long log must not be kept twice.
    setUndoRedoEnabled(false);
}

void CHistoryControl::keyPressEvent(QKeyEvent* event)
{
    int id = 0;
    // Other modifiers leave id at 0, so that Shift with an arrow still extends the selection in
    // Qt's own handling. Keypad keys carry KeypadModifier and are let in.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
            id = qv::CmdCaretLeft;
            break;
        case Qt::Key_Right:
            id = qv::CmdCaretRight;
            break;
        case Qt::Key_Up:
            id = qv::CmdCaretUp;
            break;
        case Qt::Key_Down:
            id = qv::CmdCaretDown;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            id = qv::CmdReturn;
            break;
        case Qt::Key_Delete:
            id = qv::CmdDeleteChar;
            break;
        default:
            break;
        }
    }
    if (id != 0 && CHistory::Instance() && CHistory::Instance()->Edit().Control() == this) {
        CHistory::Instance()->Edit().handle(id);
        event->accept();
        return;
    }
    // A typed character at the limit fills the history up.
    CHistory* h = CHistory::Instance();
    // A character typed over a selection replaces it and does not lengthen the text, so it passes
    // even at the limit.
    if (h && h->Edit().Control() == this && !event->text().isEmpty() && event->text()[0].isPrint()
        && !textCursor().hasSelection() && h->Edit().Room() <= 0) {
        event->accept();
        h->Edit().FilledUp();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CHistoryControl::insertFromMimeData(const QMimeData* source)
{
    CHistory* h = CHistory::Instance();
    if (!source || !source->hasText() || !h || h->Edit().Control() != this) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // A paste takes what fits below the limit; the rest is lost and the history fills up.
    const QTextCursor c = textCursor();
    const QString text = source->text();
    // A paste replaces the selection, so its length counts as free: room 10 and 5 selected
    // characters admit 15.
    const qsizetype room = h->Edit().Room() + (c.selectionEnd() - c.selectionStart());
    if (text.size() <= room) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor put = textCursor();
    // Room() can be negative, and left() with a negative count returns the whole string, so the
    // count is held at 0 or above.
    put.insertText(text.left(std::max<qsizetype>(room, 0)));
    setTextCursor(put);
    h->Edit().FilledUp();
}

void CHistoryControl::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // The history shows the main toolbar and no undo label.
    if (CMainFrame* frame = CMainFrame::Instance()) {
        frame->LoadMainToolBar();
        frame->SetUndoText("");
    }
}

// ---------------------------------------------------------------- CHistoryEdit

void CHistoryEdit::Bind(QPlainTextEdit* control)
{
    control_ = control;
}

void CHistoryEdit::setCaret(int pos)
{
    QTextCursor c = control_->textCursor();
    c.setPosition(pos);
    control_->setTextCursor(c);
    control_->ensureCursorVisible();
}

void CHistoryEdit::MoveToLineStart()
{
    if (!control_)
        return;
    QTextCursor c = control_->textCursor();
    const int start = c.selectionStart();
    // The qv::history helpers count from the start of this window, so w.offset comes off before
    // the calls and goes back on after them.
    const LineWindow w = linesAround(*control_->document(), start);
    const int at = start - w.offset;
    if (!qv::history::atLineStart(w.text, at)) {
        const int target = qv::history::lineStartForPrint(w.text, at) + w.offset;
        // Last line (no following line): only the selection goes; the caret stays at its end.
        c.setPosition(target != start ? target : c.selectionEnd());
        control_->setTextCursor(c);
    }
    control_->ensureCursorVisible();
}

qsizetype CHistoryEdit::Room() const
{
    if (!control_)
        return 0;
    return textLimit_ - lengthOf(*control_->document());
}

void CHistoryEdit::FilledUp()
{
    if (!control_)
        return;
    QPlainTextEdit& e = *control_;
    // The form's destructor unbinds control_, so it is tested again after the box: if the window
    // went away meanwhile, e refers to a deleted control.
    qv::questionOkBox(&e, QString::fromLatin1(kFilledUp));
    if (!control_)
        return;
    // Select all and cut: the old contents wait on the clipboard, the history starts empty.
    if (QClipboard* clip = QGuiApplication::clipboard())
        clip->setText(e.toPlainText());
    e.clear();
    e.ensureCursorVisible();
}

void CHistoryEdit::insert(const QString& text)
{
    QTextCursor c = control_->textCursor();
    // Inserting at the end of the selection, with the anchor moved there too, keeps printed text
    // from replacing what the user has selected.
    c.setPosition(c.selectionEnd());
    const QTextDocument& doc = *control_->document();
    const int pos = c.position();
    // wrapLines has to know how much of the line is already taken: a block starting at 10 with the
    // caret at 14 gives column 4.
    const int column = pos - c.block().position();
    const bool blankBefore = column > 0 && doc.characterAt(pos - 1) == u' ';
    QString lines = qv::history::wrapLines(text, column, blankBefore, kMaxLine);
    // What goes beyond the limit is lost; the history then fills up.
    const qsizetype room = std::max<qsizetype>(textLimit_ - lengthOf(doc), 0);
    // With room for 5 and 8 characters to insert, 5 go in and 3 are lost. A text that fills the
    // room exactly loses nothing and does not count as full.
    const bool full = lines.size() > room;
    if (full)
        lines.truncate(room);
    if (!lines.isEmpty())
        c.insertText(lines);
    control_->setTextCursor(c);
    control_->ensureCursorVisible();
    // Done last, so that the part that did fit is already in the text that goes to the clipboard.
    if (full)
        FilledUp();
}

void CHistoryEdit::AppendText(std::string_view text)
{
    if (!control_)
        return;
    insert(qv::history::normalizeLineEnds(text));
}

void CHistoryEdit::PrintfInt(std::string_view format, int a)
{
    // Tested before formatting, so a closed history costs no formatting work; the other printf
    // methods do the same.
    if (control_)
        AppendText(qv::formatInts(format, a));
}

void CHistoryEdit::PrintfInt2(std::string_view format, int a, int b)
{
    if (control_)
        AppendText(qv::formatInts(format, a, b, 0, 2));
}

void CHistoryEdit::PrintfInt3(std::string_view format, int a, int b, int c)
{
    if (control_)
        AppendText(qv::formatInts(format, a, b, c, 3));
}

void CHistoryEdit::PrintfFloat(std::string_view format, float a)
{
    if (control_)
        AppendText(qv::formatDoubles(format, static_cast<double>(a)));
}

void CHistoryEdit::PrintfFloat2(std::string_view format, float a, float b)
{
    if (control_)
        AppendText(qv::formatDoubles(format, static_cast<double>(a), static_cast<double>(b), 2));
}

void CHistoryEdit::PrintfText(std::string_view format, const char* a)
{
    if (control_)
        AppendText(qv::formatTexts(format, a));
}

void CHistoryEdit::PrintfText2(std::string_view format, const char* a, const char* b)
{
    if (control_)
        AppendText(qv::formatTexts(format, a, b, 2));
}

void CHistoryEdit::FlushText()
{
    // Returning before the clear keeps pending_ for a later flush while no control is bound.
    if (!control_)
        return;
    AppendText(pending_);
    pending_.clear();
}

bool CHistoryEdit::handle(int id)
{
    if (!control_)
        return false;
    QPlainTextEdit& e = *control_;
    switch (id) {
    case qv::CmdEditCopy:
        e.copy();
        return true;
    case qv::CmdEditCut:
        e.cut();
        return true;
    case qv::CmdEditPaste:
    case qv::CmdPasteKey:
        e.paste();
        return true;
    case qv::CmdDeleteChar:
    case qv::CmdDeleteKey: {
        QTextCursor c = e.textCursor();
        // Without a selection one character is selected first; at the end of the text there is
        // none, and cut then changes neither text nor clipboard.
        if (!c.hasSelection())
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        e.setTextCursor(c);
        e.cut(); // the deleted text goes to the clipboard
        return true;
    }
    case qv::CmdReturn:
        // Return takes the path of printed text, so the limit applies to it and selected text
        // stays instead of being replaced.
        insert(QStringLiteral("\n"));
        return true;
    case qv::CmdCaretLeft:
    case qv::CmdCaretRight:
    case qv::CmdCaretUp:
    case qv::CmdCaretDown: {
        const int pos = caretOf(e);
        const LineWindow w = linesAround(*e.document(), pos);
        const int at = pos - w.offset;
        int next = at;
        if (id == qv::CmdCaretLeft)
            next = qv::history::caretLeft(w.text, at);
        else if (id == qv::CmdCaretRight)
            next = qv::history::caretRight(w.text, at);
        else if (id == qv::CmdCaretUp)
            next = qv::history::caretUp(w.text, at);
        else
            next = qv::history::caretDown(w.text, at);
        setCaret(next + w.offset);
        return true;
    }
    default:
        return false;
    }
}

std::optional<qv::CommandState> CHistoryEdit::state(int id) const
{
    // These are the same ids as in handle; a command added there needs a case here too, or it is
    // answered with nullopt.
    switch (id) {
    case qv::CmdEditCopy:
    case qv::CmdEditCut:
    case qv::CmdEditPaste:
    case qv::CmdPasteKey:
    case qv::CmdDeleteChar:
    case qv::CmdDeleteKey:
    case qv::CmdReturn:
    case qv::CmdCaretLeft:
    case qv::CmdCaretRight:
    case qv::CmdCaretUp:
    case qv::CmdCaretDown:
        return qv::CommandState { control_ != nullptr, false, false };
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- CFormHistory

CFormHistory::CFormHistory(CHistory& owner, QWidget* parent)
    : QWidget(parent)
    , owner_(owner)
    , edit_(new CHistoryControl(this))
{
    setObjectName("history_form");
    // From here on owner_.edit_ works on this control. The saved text goes in directly, without
    // insert, so it is neither wrapped nor cut to the limit again.
    owner_.edit_.Bind(edit_);
    // Put the saved text back, caret at its end.
    edit_->setPlainText(owner_.savedText);
    QTextCursor c = edit_->textCursor();
    c.movePosition(QTextCursor::End);
    edit_->setTextCursor(c);
    edit_->ensureCursorVisible();
}

CFormHistory::~CFormHistory()
{
    if (owner_.edit_.Control() == edit_)
        owner_.edit_.Bind(nullptr);
}

void CFormHistory::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const qv::PixelRect r = qv::historyEditRect(width(), height());
    edit_->setGeometry(r.x, r.y, r.width, r.height);
}

bool CFormHistory::handle(int id)
{
    return owner_.edit_.handle(id);
}

std::optional<qv::CommandState> CFormHistory::state(int id) const
{
    return owner_.edit_.state(id);
}

// ---------------------------------------------------------------- CFrameHistory

CFrameHistory::CFrameHistory(CHistory& owner, int* displayedFlag)
    : owner_(owner)
    , displayed_(displayedFlag)
    , form_(new CFormHistory(owner))
{
    setObjectName("history_frame");
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(form_);
    setWindowTitle("history");
    const qv::PixelRect r = qv::historyFrameRect(owner.loc);
    setGeometry(r.x, r.y, r.width, r.height);
    normalRect_ = geometry();
    owner_.clientWidth = r.width;
    owner_.clientHeight = r.height;
}

CFrameHistory::~CFrameHistory()
{
    Detach();
}

void CFrameHistory::Detach()
{
    // Detach runs from closeEvent and again from the destructor; the flag makes the second run do
    // nothing.
    if (detached_)
        return;
    // Keep the place and the text for the next opening, while the form still exists.
    owner_.SaveLocation();
    if (form_) {
        owner_.savedText = form_->EditControl()->toPlainText();
        if (owner_.edit_.Control() == form_->EditControl())
            owner_.edit_.Bind(nullptr);
    }
    // Cleared after SaveLocation, which stores nothing once the flag is 0.
    if (displayed_)
        *displayed_ = 0;
    detached_ = true;
}

void CFrameHistory::closeEvent(QCloseEvent* event)
{
    // The base class goes first, since it can refuse the close; a refused close must leave the
    // control bound and the flag set.
    QMdiSubWindow::closeEvent(event);
    // Closed at once: printing stops now, not when the frame is finally deleted.
    if (event->isAccepted())
        Detach();
}

void CFrameHistory::keepNormalRect()
{
    // The geometry of a minimised or maximised frame is not the place to restore, so the last
    // normal one is kept for SaveLocation.
    if (!isMinimized() && !isMaximized())
        normalRect_ = geometry();
}

void CFrameHistory::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    keepNormalRect();
}

void CFrameHistory::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    keepNormalRect();
    if (form_) {
        owner_.clientWidth = form_->width();
        owner_.clientHeight = form_->height();
    }
}

// ---------------------------------------------------------------- CHistory

CHistory::CHistory()
{
    g_history = this;
}

CHistory::~CHistory()
{
    // Deleted while the members still exist, because the frame's destructor writes the text and
    // the location back into this object.
    if (frame_)
        delete frame_.data();
    if (g_history == this)
        g_history = nullptr;
}

CHistory* CHistory::Instance()
{
    return g_history;
}

void CHistory::PrintText(std::string_view text, int newLine)
{
    CHistory* h = g_history;
    // Text printed while the window is closed is dropped, not saved for the next opening.
    if (!h || !h->displayed_)
        return;
    if (newLine)
        h->edit_.MoveToLineStart();
    h->edit_.AppendText(text);
}

void CHistory::PrintNumber(int value, int newLine)
{
    PrintText(std::to_string(value), newLine);
}

void CHistory::PrintString(const std::string& text, int newLine)
{
    PrintText(text, newLine);
}

qv::DocTemplate* CHistory::NewTemplate()
{
    return &template_;
}

void CHistory::InitWindow()
{
    if (showAtStart)
        DisplayWindow();
}

void CHistory::DisplayWindow()
{
    CMainFrame* main = CMainFrame::Instance();
    if (!main)
        return;
    QMdiArea* area = main->MdiArea();
    // After a close displayed_ is 0 while frame_ can still point to the old frame, so both are
    // tested.
    if (!displayed_ || !frame_) {
        if (frame_)
            delete frame_.data(); // a closed frame still waiting for deletion
        frame_ = new CFrameHistory(*this, &displayed_);
        area->addSubWindow(frame_);
        // Placed from "history_loc" once it belongs to the client area.
        const qv::PixelRect r = qv::historyFrameRect(loc);
        frame_->setGeometry(r.x, r.y, r.width, r.height);
        displayed_ = 1;
        frame_->show();
    }
    // Fit into the client area, restore and activate.
    QRect g = frame_->geometry();
    const QSize client = area->viewport()->size();
    // The size is cut first, since the limits for the place depend on it. In a client area of 800
    // by 600, a frame of 1000 by 300 at (900, 500) becomes 800 by 300 at (0, 300).
    if (client.width() > 0 && client.height() > 0) {
        g.setWidth(std::min(g.width(), client.width()));
        g.setHeight(std::min(g.height(), client.height()));
        g.moveLeft(std::clamp(g.left(), 0, std::max(client.width() - g.width(), 0)));
        g.moveTop(std::clamp(g.top(), 0, std::max(client.height() - g.height(), 0)));
        frame_->setGeometry(g);
    }
    if (frame_->isMinimized() || frame_->isMaximized())
        frame_->showNormal();
    area->setActiveSubWindow(frame_);
    UpdateViews();
}

void CHistory::ToggleWindow()
{
    // The frame is deleted without a close event, so its destructor is what saves text and place
    // through Detach. A frame that is closed but not yet deleted falls through and is opened anew.
    if (displayed_ && frame_) {
        delete frame_.data();
        displayed_ = 0;
        return;
    }
    DisplayWindow();
}

void CHistory::EnableWindow(bool enable)
{
    if (displayed_ && frame_)
        frame_->setEnabled(enable);
}

void CHistory::UpdateViews()
{
    if (displayed_ && frame_ && frame_->Form())
        frame_->Form()->update();
}

int CHistory::GetLineCount() const
{
    if (!displayed_ || !edit_.Control())
        return 0;
    // An empty document still has one block, so an open, empty history counts 1 line.
    return edit_.Control()->document()->blockCount();
}

int CHistory::GetLine(int n, char* buffer, int size) const
{
    if (!buffer || size <= 0 || !displayed_ || !edit_.Control())
        return 0;
    // Lines count from 0. The result is the number of bytes copied, with no terminating zero
    // added, and 0 stands for an empty line as well as for a line number out of range or a closed
    // window.
    const QTextBlock block = edit_.Control()->document()->findBlockByNumber(n);
    if (!block.isValid())
        return 0;
    const QByteArray bytes = block.text().toUtf8();
    int count = std::min(static_cast<int>(bytes.size()), size);
    // A line cut short ends before a character, never inside one.
    if (count < bytes.size()) {
        // bytes[count] is the first byte left out; while it continues a UTF-8 character, the cut
        // moves back. Bytes 61 C3 A9 with size 2 start at count 2, where A9 is a continuation; at
        // count 1 C3 is not, so 1 byte is copied.
        while (count > 0 && (static_cast<unsigned char>(bytes[count]) & 0xC0) == 0x80)
            --count;
    }
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(count));
    return count;
}

void CHistory::SaveLocation()
{
    if (!frame_ || !displayed_)
        return;
    minimized = frame_->isMinimized() ? 1 : 0;
    // The normal rectangle, also while the frame is minimised or maximised.
    const QRect g = frame_->NormalRect();
    // Stored as top + height rather than QRect::bottom(), which is one less: top 10 and height 400
    // store 410, and historyFrameRect gets 400 back. An invalid rectangle leaves the old loc in
    // place.
    if (g.isValid())
        loc = qv::StoredRect { g.top(), g.left(), g.top() + g.height(), g.left() + g.width() };
}
