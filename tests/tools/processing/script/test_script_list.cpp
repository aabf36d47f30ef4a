// The script list on the offscreen platform with a temporary data folder: opened from its
// command and at start-up, new scripts, remembered folders, "---none---", the editor started
// with a path holding blanks, the selection as the tools' source and the preferences block.

#include "tools/processing/processing_install.h"
#include "tools/processing/script/form_script.h"

#include "lang/script_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/file_chooser.h"
#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/toolbar_pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Runs the script list inside a started program and checks it from outside: through files on disk,
// list rows, button states and the preferences text. Each case calls startWithTools first, then
// acts through frame commands, toolbar actions or the form's own handlers. Dialogs and questions
// are answered by hooks and queues that have to be filled before the action that raises them. The
// list's settings and the script space are reached through global accessors and are not rebuilt
// with AppGlobals, so they are reset by hand between runs.
class ScriptList : public ShellFixture {
protected:
    void TearDown() override
    {
        // The program is stopped before the script space is emptied, so that no running window is
        // left showing entries that are gone.
        stop();
        scriptSpace().DelAllImages();
    }
    // Passing 0 keeps the window closed at start. The preference has to be seeded before
    // InitInstance, which is what brings the window up; any other value leaves the preferences
    // alone and relies on the default of 1.
    bool startWithTools(int viewOnStart = 1)
    {
        scriptList().settings = {};
        if (!viewOnStart)
            seedPreferences("view_script= 0\r\n");
        globals = std::make_unique<AppGlobals>();
        RegisterProcessingTools(globals->app);
        return globals->app.InitInstance() == 1;
    }
    CFormScript* form() { return scriptList().Form(); }
    // Looks an action up by the command id kept in its data, so the form must already be open.
    // Gives null when no action carries the id.
    QAction* button(int id)
    {
        for (QAction* a : form()->toolbar->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }
    // Chooses a folder through "browse ..." (the folder dialog answered with it).
    void browse(const fs::path& folder)
    {
        // The folder has to exist before the dialog can select it.
        fs::create_directories(folder);
        // The dialog runs inside OnFolderChanged, so its answer is installed first and removed
        // afterwards. The folder is captured by value.
        onDialog = [folder](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(files, nullptr);
            // It lists folders as every chooser of the program does, reading no file.
            EXPECT_NE(dynamic_cast<const NameOnlyIconProvider*>(files->iconProvider()), nullptr);
            // The dialog is placed in the parent and the folder itself selected, so that the
            // folder is the answer and not something inside it.
            files->setDirectory(QString::fromStdString(folder.parent_path().string()));
            files->selectFile(QString::fromStdString(folder.string()));
        };
        // The entry's index is asked for on each call because it moves as folders are remembered:
        // it is 1 with none, and 6 with five of them listed before it.
        form()->OnFolderChanged(scriptList().settings.BrowseEntry());
        onDialog = {};
    }
    // Leaves selected just the rows with this name; a name that matches no row, such as "", clears
    // the selection. OnClick is called by hand because selecting in code is no click.
    void selectRow(const std::string& name)
    {
        for (int i = 0; i < form()->list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = form()->list->topLevelItem(i);
            item->setSelected(item->text(0).toStdString() == name);
        }
        form()->OnClick();
    }
    static std::vector<std::string> files(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ScriptList, OpensAtStartUpAndWritesItsBlock)
{
    ASSERT_TRUE(startWithTools());
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(scriptList().Frame()->windowTitle(), "script");
    EXPECT_EQ(form()->folderCombo->count(), 3);
    EXPECT_EQ(form()->folderCombo->itemText(1), "browse ...");
    EXPECT_EQ(form()->folderCombo->itemText(2), "---none---");
    qv::test::ExpectPicturedToolBar(*form()->toolbar);
    EXPECT_EQ(button(25449)->text(), "edit script");
    EXPECT_EQ(form()->statusLabel->text(), "data space 0; undo space 0; total bytes 0");
    // The block is read after the exit, which writes the preferences.
    EXPECT_TRUE(exitWith(true));
    const std::string prefs = preferencesText();
    // The text stops at "script_loc= " because the window's position is not compared.
    EXPECT_NE(prefs.find("\r\n// script options\r\nview_script= 1\r\nscript_minimized= 0\r\n"
                         "script_loc= "),
        std::string::npos)
        << prefs;
    EXPECT_NE(prefs.find("script_npath= 0\r\nscript_selpath= 0\r\n"
                         "script_script_editor= xdg-open\r\n"),
        std::string::npos)
        << prefs;
}

TEST_F(ScriptList, CommandOpensItAndNewScriptsAreFiles)
{
    ASSERT_TRUE(startWithTools(0));
    EXPECT_EQ(form(), nullptr);
    ASSERT_TRUE(frame().RunCommand(CmdViewScript));
    ASSERT_NE(form(), nullptr);
    EXPECT_TRUE(scriptList().IsActive());
    // Taking the focus makes the listed scripts the tools' source.
    EXPECT_EQ(ToolSlot("CEqu")->SourceKind(), CMfi::kSourceScripts);
    const fs::path folder = dir / "data" / "script";
    EXPECT_EQ(CScript::CurrentFolder(), folder.string());
    ASSERT_TRUE(frame().RunCommand(25447));
    // The second run finds ".new" taken and appends the suffix again instead of overwriting the
    // file.
    ASSERT_TRUE(frame().RunCommand(25447));
    EXPECT_EQ(files(folder), (std::vector<std::string> { ".new", ".new.new" }));
    EXPECT_EQ(form()->list->topLevelItemCount(), 2);

    {
        std::ofstream(folder / "run.txt") << "a=1;\nb=2;\n";
    }
    // The file was written behind the program's back, so the list shows it only after this
    // refresh.
    ASSERT_TRUE(frame().RunCommand(25065));
    ASSERT_EQ(form()->list->topLevelItemCount(), 3);
    EXPECT_EQ(form()->list->topLevelItem(2)->text(0), "run.txt");
    // The size in bytes: two lines of four characters and a newline each, 2 * 5 = 10.
    EXPECT_EQ(form()->list->topLevelItem(2)->text(1), "10");
    EXPECT_EQ(form()->list->topLevelItem(2)->text(2), "a=1;");

    // The chosen script is the tools' source; duplicate copies it.
    selectRow("run.txt");
    CMfi* tool = ToolSlot("CEqu");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->SourceKind(), CMfi::kSourceScripts);
    // Three scripts are listed, but a selection narrows the source to the selected one.
    ASSERT_EQ(tool->GetScriptCount(), 1);
    EXPECT_EQ(static_cast<CScriptItem*>(tool->GetScript(0))->name, "run.txt");
    ASSERT_TRUE(frame().RunCommand(25018));
    EXPECT_TRUE(fs::exists(folder / "run.txt.dup"));
    EXPECT_NE(historyText().find("status 0 0 2"), std::string::npos);

    // Delete asks first; no keeps the file.
    selectRow("run.txt.dup");
    answers.push_back(false);
    ASSERT_TRUE(frame().RunCommand(25450));
    EXPECT_TRUE(fs::exists(folder / "run.txt.dup"));
    answers.push_back(true);
    ASSERT_TRUE(frame().RunCommand(25450));
    EXPECT_FALSE(fs::exists(folder / "run.txt.dup"));
    EXPECT_EQ(questions.back(), "this deletes files from the disk\ndelete?");
    EXPECT_TRUE(fs::exists(folder / "run.txt"));
}

TEST_F(ScriptList, RememberedFoldersAndNone)
{
    ASSERT_TRUE(startWithTools());
    for (int i = 1; i <= 6; ++i)
        browse(dir / ("folder " + std::to_string(i)));
    const qv::proc::ScriptSettings& s = scriptList().settings;
    // Five folders are kept, newest first: after six, "folder 6" is at entry 1, "folder 2" at
    // entry 5 and "folder 1" has dropped out. With the default, browse and none entries the combo
    // holds 8.
    EXPECT_EQ(s.folderCount, 5);
    EXPECT_EQ(CScript::CurrentFolder(), (dir / "folder 6").string());
    ASSERT_EQ(form()->folderCombo->count(), 8);
    EXPECT_EQ(form()->folderCombo->itemText(1).toStdString(), (dir / "folder 6").string());
    EXPECT_EQ(form()->folderCombo->itemText(5).toStdString(), (dir / "folder 2").string());
    EXPECT_EQ(form()->folderCombo->currentIndex(), 1);

    // The list shows the chosen folder, and new scripts go there.
    {
        std::ofstream(dir / "folder 6" / "x.txt") << "x=1\n";
    }
    button(25065)->trigger();
    ASSERT_EQ(form()->list->topLevelItemCount(), 1);
    EXPECT_EQ(form()->list->topLevelItem(0)->text(0), "x.txt");
    EXPECT_NE(scriptSpace().FindData("x.txt"), nullptr);

    form()->OnFolderChanged(s.NoneEntry());
    EXPECT_EQ(CScript::CurrentFolder(), "");
    EXPECT_EQ(form()->list->topLevelItemCount(), 0);
    EXPECT_FALSE(button(25447)->isEnabled());
    EXPECT_FALSE(button(25449)->isEnabled());
    ASSERT_TRUE(form()->state(25447).has_value());
    EXPECT_FALSE(form()->state(25447)->enabled);
    // Calling the handler directly goes round the disabled button. With an empty current folder,
    // joining "/.new" to it would name a file in the root directory.
    form()->handle(25447);
    EXPECT_FALSE(fs::exists("/.new"));
    EXPECT_TRUE(button(25065)->isEnabled());

    form()->OnFolderChanged(0);
    EXPECT_EQ(CScript::CurrentFolder(), (dir / "data" / "script").string());
    EXPECT_TRUE(button(25447)->isEnabled());

    EXPECT_TRUE(exitWith(true));
    const std::string prefs = preferencesText();
    // Going back to entry 0 changes only the selection; the five remembered folders are still
    // saved.
    EXPECT_NE(prefs.find("script_npath= 5\r\nscript_selpath= 0\r\nscript_path0= "
                  + (dir / "folder 6").string() + "\r\n"),
        std::string::npos)
        << prefs;
}

TEST_F(ScriptList, EditorGetsThePathAsOneArgument)
{
    ASSERT_TRUE(startWithTools());
    const fs::path out = dir / "editor args.txt";
    const fs::path editor = dir / "fake editor.sh";
    {
        std::ofstream script(editor);
        // Records the argument count and the first argument. The result is written under another
        // name and then moved, so once the awaited file exists it is complete.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out.string() << ".tmp'\n"
               << "mv '" << out.string() << ".tmp' '" << out.string() << "'\n";
    }
    fs::permissions(editor, fs::perms::owner_all);
    // The editor is chosen through its dialog.
    onDialog = [editor](QDialog& d) {
        auto* files = qobject_cast<QFileDialog*>(&d);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), "browse for script editor");
        EXPECT_NE(dynamic_cast<const NameOnlyIconProvider*>(files->iconProvider()), nullptr);
        files->setDirectory(QString::fromStdString(editor.parent_path().string()));
        files->selectFile(QString::fromStdString(editor.string()));
    };
    form()->handle(1024);
    onDialog = {};
    EXPECT_EQ(scriptList().settings.editor, editor.string());

    const fs::path folder = dir / "my scripts";
    browse(folder);
    {
        std::ofstream(folder / "a b.txt") << "x=1\n";
    }
    // The folder was listed while still empty, so the new file needs a refresh before it can be
    // selected.
    form()->OnRefresh();
    // Nothing selected: nothing starts.
    selectRow("");
    form()->handle(25449);
    selectRow("a b.txt");
    form()->handle(25449);
    QElapsedTimer timer;
    timer.start();
    // The editor is a separate process, so its output is polled for, up to five seconds.
    while (!fs::exists(out) && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(out));
    std::ifstream in(out);
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A path split at its blanks would give a count above 1 and a cut first argument.
    EXPECT_EQ(args, "1|" + (folder / "a b.txt").string());

    // The editor's path with its blanks comes back from the preferences.
    EXPECT_TRUE(exitWith(true));
    stop();
    // Clearing the settings in memory means the values checked below can only have come from the
    // saved preferences.
    scriptList().settings = {};
    globals = std::make_unique<AppGlobals>();
    RegisterProcessingTools(globals->app);
    ASSERT_EQ(globals->app.InitInstance(), 1);
    EXPECT_EQ(scriptList().settings.editor, editor.string());
    EXPECT_EQ(scriptList().settings.folders[0], folder.string());
}

} // namespace
} // namespace qv::test
