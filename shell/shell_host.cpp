/*
 * Passes service calls on to the history, the main frame and the application object, looked up
 * through Instance() at each call rather than kept. Where that lookup is tested and finds nothing,
 * the call does nothing or answers with zero or an empty string. Opening an image window and
 * writing the crash workspace go through functions installed from outside, which start out empty
 * and are tested before use.
 */
#include "shell/shell_host.h"

#include "shell/app.h"
#include "shell/history.h"
#include "shell/main_frame.h"
#include "shell/modal.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace qv {

void ShellHost::historyText(std::string_view text)
{
    CHistory::PrintText(text, 0);
}

void ShellHost::historyStartLine()
{
    if (CHistory* h = CHistory::Instance(); h && h->IsDisplayed())
        h->Edit().MoveToLineStart();
}

int ShellHost::historyLineCount()
{
    CHistory* h = CHistory::Instance();
    return h ? h->GetLineCount() : 0;
}

std::string ShellHost::historyLine(int index)
{
    CHistory* h = CHistory::Instance();
    // Valid indexes run from 0 to the count less one: with 3 lines, 2 is read while 3 and -1 give
    // an empty string.
    if (!h || index < 0 || index >= h->GetLineCount())
        return {};
    // Lines are limited by the edit control only; ask for the whole line (at most three
    // bytes of UTF-8 for each character of the control).
    const QTextBlock block = h->Edit().Control()->document()->findBlockByNumber(index);
    // A block's length includes its separator, so "abc" counts 4 and gets 12 bytes, and an empty
    // line still gets 3. The lower limit of 1 keeps the buffer from being empty for an invalid
    // block.
    std::vector<char> buffer(std::size_t(std::max(block.length(), 1)) * 3);
    const int n = h->GetLine(index, buffer.data(), static_cast<int>(buffer.size()));
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string ShellHost::appPath(Path which)
{
    COstrelApp* app = COstrelApp::Instance();
    if (!app)
        return {};
    switch (which) {
    case Path::ProgramFolder:
        return app->programFolder;
    case Path::Preferences:
        return app->preferencesPath;
    case Path::CrashWorkspace:
        return app->crashWorkspacePath;
    case Path::HelpFolder:
        return app->helpFolder;
    case Path::ScriptFolder:
        return app->defaultScriptFolder;
    case Path::CurrentScriptFolder:
        return app->currentScriptFolder;
    }
    return {};
}

void ShellHost::statusText(std::string_view text)
{
    if (CMainFrame* f = CMainFrame::Instance())
        f->SetStatusText(text);
}

void ShellHost::undoText(std::string_view label)
{
    if (CMainFrame* f = CMainFrame::Instance())
        f->SetUndoText(label);
}

void ShellHost::warning(std::string_view text)
{
    // A string_view need not end in a zero byte, so the size goes along with the pointer.
    warningBox(CMainFrame::Instance(),
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool ShellHost::askYesNo(std::string_view question)
{
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return qv::askYesNo(CMainFrame::Instance(),
        QString::fromUtf8(question.data(), static_cast<qsizetype>(question.size())));
}

void ShellHost::updateViews()
{
    if (CMainFrame* f = CMainFrame::Instance())
        f->UpdateViews();
}

void ShellHost::openImageWindow(COstData* array, std::string_view palette, int component)
{
    if (imageWindowStep())
        imageWindowStep()(array, palette, component);
}

std::function<void(COstData*, std::string_view, int)>& ShellHost::imageWindowStep()
{
    // Built at the first call, so a step can be set even during static initialisation; returning a
    // reference lets callers assign it.
    static std::function<void(COstData*, std::string_view, int)> step;
    return step;
}

namespace {
bool (*g_workspaceWriter)(const char* path) = nullptr;
} // namespace

bool ShellHost::writeCrashWorkspace(const char* path)
{
    return g_workspaceWriter && path && g_workspaceWriter(path);
}

void ShellHost::SetWorkspaceWriter(bool (*writer)(const char* path))
{
    g_workspaceWriter = writer;
}

} // namespace qv
