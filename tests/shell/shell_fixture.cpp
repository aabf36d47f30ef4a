/*
 * Runs the shell inside a test with nobody at the screen. The constructor sets a temporary data
 * folder and installs the hooks before start() creates the program, so the first dialog is already
 * caught. While the shell runs, the hooks record each dialog, question, message and opened file in
 * the fixture and take their replies from it. stop() ends the program, and the destructor calls it
 * before the hooks go.
 */
#include "tests/shell/shell_fixture.h"

#include "shell/help_opener.h"
#include "shell/history.h"

#include <QApplication>
#include <QDialog>

#include <fstream>
#include <iterator>

namespace qv::test {

ShellFixture::ShellFixture()
{
    COstrelApp::SetDataFolderOverride((dir / "data").string());
    ModalHooks hooks;
    hooks.dialog = [this](QDialog& d) {
        dialogs.push_back(d.objectName().toStdString());
        // Copied before onDialog runs, so it holds what the history said when the dialog came up.
        historyAtDialog.push_back(historyText());
        if (onDialog)
            onDialog(d);
        return dialogResult;
    };
    hooks.question = [this](const QString& q) {
        questions.push_back(q.toStdString());
        // A question nobody prepared for counts as "no".
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    };
    hooks.message = [this](const QString& m) { messages.push_back(m.toStdString()); };
    setModalHooks(std::move(hooks));
    // No test starts a browser: the files the program hands to the desktop are recorded.
    setFileOpener([this](const QString& path) {
        openedFiles.push_back(path.toStdString());
        return openerAnswer;
    });
}

ShellFixture::~ShellFixture()
{
    // Must come first: closing the program may still ask or report something, and that needs the
    // hooks.
    stop();
    setModalHooks({});
    setFileOpener({});
    COstrelApp::SetDataFolderOverride("");
}

std::string ShellFixture::preferencesPath() const
{
    return (dir / "data" / "quilvar_preferences.txt").string();
}

void ShellFixture::seedPreferences(const std::string& text)
{
    std::filesystem::create_directories(dir / "data");
    std::ofstream out(preferencesPath(), std::ios::binary);
    out << text;
}

std::string ShellFixture::preferencesText() const
{
    std::ifstream in(preferencesPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ShellFixture::start()
{
    globals = std::make_unique<AppGlobals>();
    return globals->app.InitInstance() == 1;
}

bool ShellFixture::exitWith(bool answer)
{
    // Queued before close(), which may ask at once. Answers left over from earlier would be used
    // first.
    answers.push_back(answer);
    const bool closed = frame().close();
    QApplication::processEvents();
    return closed;
}

void ShellFixture::stop()
{
    // Lets a test stop the shell itself; the destructor's second call then does nothing.
    if (!globals)
        return;
    globals->app.ExitInstance();
    globals.reset();
}

std::string ShellFixture::historyText() const
{
    CHistory* h = CHistory::Instance();
    // A dialog can appear while there is no history window yet; the text is then empty.
    if (!h || !h->Edit().Control())
        return {};
    return h->Edit().Control()->toPlainText().toStdString();
}

} // namespace qv::test
