#pragma once
// The history log: one text window into which every part of the program appends what it
// did. CHistory is the one object behind it, alive for the whole run whether the window
// is open or not; output is recorded only while the window is open. CHistoryEdit is the
// printing interface bound to the window's edit control while the window exists;
// CFormHistory is the window's form and CFrameHistory its MDI child frame.

#include "shell/command_target.h"
#include "shell/doc_templates.h"
#include "shell/frame_layout.h"

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

class OptionReader;
class CHistory;

// The history's edit control: its keys (Return, the arrows, Delete) run the history's
// commands, so the caret rules are the history's own.
class CHistoryControl : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CHistoryControl(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

// Printing into the history and its caret and clipboard commands. Every operation does
// nothing while no edit control is bound (the history window is closed).
//
// Printing costs what is printed, whatever the history already holds: the caret rules look
// at the lines around the caret only, and long output is broken into lines of at most
// kMaxLine characters, each a line the document appends. The history takes text up to its
// limit; the insertion that reaches it is cut there, the message below is shown and the whole
// text goes to the clipboard, so the history starts again empty.
class CHistoryEdit : public qv::CommandTarget {
public:
    // The longest line printing makes (a line may end with one blank more).
    static constexpr int kMaxLine = 1024;
    // The characters the history holds: 64 Mi, some six prints of a 256 x 256 x 25 volume.
    static constexpr qsizetype kDefaultTextLimit = qsizetype(64) << 20;
    static constexpr const char* kFilledUp
        = "the history window has filled up\nit's contents wil be copied to the clipboard";

    // The most characters the history holds (like the edit control's text limit).
    void SetTextLimit(qsizetype limit) { textLimit_ = std::max<qsizetype>(limit, 1); }
    qsizetype TextLimit() const { return textLimit_; }

    // Binds the edit control of the open window; null unbinds.
    void Bind(QPlainTextEdit* control);
    QPlainTextEdit* Control() const { return control_.data(); }

    // If the caret is not at the start of a line, moves it to the start of the next line
    // (on the last line the selection is only removed); then scrolls it into view.
    void MoveToLineStart();
    // Inserts text at the caret (after any selection). "\r\n" ends a line.
    void AppendText(std::string_view text);
    void PrintfInt(std::string_view format, int a);
    void PrintfInt2(std::string_view format, int a, int b);
    void PrintfInt3(std::string_view format, int a, int b, int c);
    void PrintfFloat(std::string_view format, float a);
    void PrintfFloat2(std::string_view format, float a, float b);
    void PrintfText(std::string_view format, const char* a);
    void PrintfText2(std::string_view format, const char* a, const char* b);
    // The pending text that callers fill piecewise, inserted in one go by FlushText.
    std::string& Pending() { return pending_; }
    void FlushText();

    // Caret and clipboard commands of the history window.
    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;

    // Room left below the limit, in characters.
    qsizetype Room() const;
    // The history has filled up: the message, then the whole text cut to the clipboard.
    void FilledUp();

private:
    void insert(const QString& text);
    void setCaret(int pos);

    QPointer<QPlainTextEdit> control_;
    std::string pending_;
    qsizetype textLimit_ = kDefaultTextLimit;
};

// The history window's form: the edit control laid out inside it.
class CFormHistory : public QWidget, public qv::CommandTarget {
    Q_OBJECT
public:
    explicit CFormHistory(CHistory& owner, QWidget* parent = nullptr);
    ~CFormHistory() override;

    CHistoryControl* EditControl() const { return edit_; }

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CHistory& owner_;
    CHistoryControl* edit_;
};

// The history's MDI child frame; clears its owner's displayed flag when it goes.
class CFrameHistory : public QMdiSubWindow {
    Q_OBJECT
public:
    CFrameHistory(CHistory& owner, int* displayedFlag);
    ~CFrameHistory() override;

    CFormHistory* Form() const { return form_; }

    // Saves place and text into the owner and clears its displayed flag (once).
    void Detach();
    // The rectangle the frame has when neither minimised nor maximised, kept while it is
    // minimised or maximised.
    QRect NormalRect() const { return normalRect_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CHistory& owner_;
    int* displayed_;
    CFormHistory* form_;
    QRect normalRect_;
    bool detached_ = false;
    void keepNormalRect();
};

class CHistory {
public:
    CHistory();
    ~CHistory();
    CHistory(const CHistory&) = delete;
    CHistory& operator=(const CHistory&) = delete;

    // The one history object of the run, or null outside it.
    static CHistory* Instance();

    // Printing: appends to the open history (nothing while it is closed); newLine 1
    // starts the text on a line of its own.
    static void PrintText(std::string_view text, int newLine);
    static void PrintNumber(int value, int newLine);
    static void PrintString(const std::string& text, int newLine);

    qv::DocTemplate* NewTemplate();
    void InitWindow();
    void DisplayWindow();
    void ToggleWindow();
    void EnableWindow(bool enable);
    void UpdateViews();
    int GetLineCount() const;
    // Copies line n (from 0) into the buffer, at most size characters, no terminator;
    // returns the number copied.
    int GetLine(int n, char* buffer, int size) const;
    void SaveLocation();

    void ScanfOptions(OptionReader& reader);
    void PrintfOptions(std::FILE* file);

    bool IsDisplayed() const { return displayed_ != 0; }
    CHistoryEdit& Edit() { return edit_; }
    CFrameHistory* Frame() const { return frame_.data(); }

    // Settings and saved state, for the preferences and the tests.
    int showAtStart = 1;
    int minimized = 0;
    qv::StoredRect loc = qv::defaultHistoryLoc();
    int clientWidth = 0;
    int clientHeight = 0;
    QString savedText;

private:
    friend class CFormHistory;
    friend class CFrameHistory;

    qv::DocTemplate template_ { "CHistory", 102, "history" };
    QPointer<CFrameHistory> frame_;
    int displayed_ = 0;
    CHistoryEdit edit_;
};
