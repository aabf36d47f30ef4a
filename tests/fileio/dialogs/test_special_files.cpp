// Files that are no data on a disk, in the file dialogs: listing a folder opens none of its
// files (a kernel file such as /proc/kmsg waits for ever when read), and a pipe, a device or a
// kernel file named in the open or the save dialog is refused at once, never read or written.
// A dialog that waits fails by this program's short time limit
// (tests/fileio/dialogs/CMakeLists.txt).

#include "core/window_space.h"
#include "fileio/dialogs/load_dialog.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/dialogs/preview_frame.h"
#include "fileio/dialogs/save_dialog.h"
#include "fileio/formats/save_options.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/file_chooser.h"
#include "shell/main_frame.h"
#include "tests/fileio/dialogs/dialog_fixture.h"
#include "tests/fileio/dialogs/shell_scope.h"

#include <QLineEdit>
#include <QTest>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace qv::test {
namespace {

// The names of a folder's files that anything opened while the watch ran.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool Watching() const { return fd_ >= 0; }
    std::set<std::string> Opened()
    {
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    opened_.insert(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opened_;
    }

private:
    int fd_;
    std::set<std::string> opened_;
};

class SpecialFiles : public DialogTest {
protected:
    SpecialFiles()
        : windowScope_(windows)
    {
        saved_ = saveOptions();
        saveOptions() = CSaveAs {};
        // A pipe that nobody writes: opening it for reading or writing waits for the other end.
        mkfifo(file("pipe").c_str(), 0600);
    }
    ~SpecialFiles() override { saveOptions() = saved_; }

    CWindowSpace windows;

private:
    ScopedGlobalWindowSpace windowScope_;
    CSaveAs saved_;
};

// Icons and type texts come from names: no file of the folder is opened to list it, in the
// open dialog's chooser, the save dialog's and the one of every other file question.
TEST_F(SpecialFiles, ListingAFolderOpensNoneOfItsFiles)
{
    std::ofstream(file("scan"), std::ios::binary) << "\x89PNG\r\n\x1a\n and more";
    std::ofstream(file("notes.txt")) << "1 2 3\n";
    std::ofstream(file("image.bin"), std::ios::binary) << std::string(64, '\0');
    // A pipe is no file to choose: the lists leave it out, as they leave out devices.
    const std::string listed = "image.bin|notes.txt|scan";

    OpenWatch watch(dir.path().string());
    ASSERT_TRUE(watch.Watching());
    {
        CDialogOpen open;
        open.show();
        showFolder(*open.Chooser());
        ASSERT_TRUE(waitForNames(*open.Chooser(), listed)) << listedNames(*open.Chooser());
    }
    {
        CDialogSaveAs save(nullptr);
        save.show();
        showFolder(*save.Chooser());
        ASSERT_TRUE(waitForNames(*save.Chooser(), listed)) << listedNames(*save.Chooser());
    }
    // The chooser of the program's other file questions (a palette file, say).
    onDialog = [&](QDialog& d) {
        auto* chooser = qobject_cast<QFileDialog*>(&d);
        EXPECT_NE(chooser, nullptr);
        if (chooser) {
            showFolder(*chooser);
            EXPECT_TRUE(waitForNames(*chooser, listed)) << listedNames(*chooser);
        }
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(ChooseExistingFile(nullptr, "palette"), "");
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(watch.Opened(), std::set<std::string> {});
}

// A pipe (typed, as the lists leave it out), a device and a kernel file (clicked in the list
// of its folder): the open dialog's preview refuses each with the reason and Open loads
// nothing; the save dialog writes nothing into it and asks no overwrite question first.
TEST_F(SpecialFiles, PipesDevicesAndKernelFilesAreRefusedAtOnce)
{
    struct Case {
        std::string path;
        const char* reason;
        bool click; // picked in the list of its folder, else typed into the name box
    };
    const Case cases[] = {
        { file("pipe"), "a pipe", false },
        { "/dev/null", "a device", false },
        { "/proc/self/status", "a kernel file", true },
    };
    COstData* a = space.NewData(kTypeR4, 2, 2, 1, 1, 1, 1, "a");
    ASSERT_NE(a, nullptr);
    openOptions().filetype = 3;
    openOptions().preview = 1;
    openOptions().res = { "2", "2", "1", "1", "1", "1" };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::filesystem::path path(c.path);
        const std::string refusal
            = "can't open file '" + path.filename().string() + "' for reading (" + c.reason + ")";
        {
            CDialogOpen open;
            ASSERT_TRUE(activated(open));
            OpenFileChooser& chooser = *open.Chooser();
            QLineEdit* box = nullptr;
            if (c.click) {
                chooser.setDirectory(QString::fromStdString(path.parent_path().string()));
                const QString name = QString::fromStdString(path.filename().string());
                // The list fills in the background.
                ASSERT_TRUE(QTest::qWaitFor([&] { return clickName(chooser, name); }, 5000));
                box = focusNameBox(chooser);
            } else {
                box = focusNameBox(chooser);
                ASSERT_NE(box, nullptr);
                QTest::keyClicks(box, QString::fromStdString(c.path));
            }
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(open.StatusText().toStdString(), refusal);
            EXPECT_TRUE(open.Preview()->IsCleared());
            EXPECT_EQ(open.InfoText(), "");
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(open.StatusText().toStdString(), refusal);
            EXPECT_TRUE(open.isVisible());
            EXPECT_EQ(dialogs, std::vector<std::string> {}); // no load dialog
            EXPECT_EQ(space.FindData(path.filename().string().c_str()), nullptr);
        }
        {
            host->warnings.clear();
            host->questions.clear();
            host->answers = { true };
            CDialogSaveAs save(nullptr);
            ASSERT_TRUE(activated(save));
            QTest::keyClicks(save.NameEdit(), "a");
            QLineEdit* box = focusNameBox(*save.Chooser());
            ASSERT_NE(box, nullptr);
            QTest::keyClicks(box, QString::fromStdString(c.path));
            QTest::keyClick(box, Qt::Key_Return);
            // It exists but is no file to overwrite: refused without the overwrite question.
            const std::string refused = c.path + " is " + c.reason + ": not saved";
            EXPECT_EQ(host->questions, std::vector<std::string> {});
            EXPECT_EQ(host->warnings, std::vector<std::string> { refused });
            EXPECT_EQ(save.StatusText().toStdString(), refused);
            EXPECT_TRUE(save.isVisible());
        }
    }
}

// The steps in the running program: File > Save to a name in /proc fails, and the open
// and save dialogs after it start in the folder of the last save that succeeded, which File >
// Open lists at once.
TEST(FileDialogsFolder, IsRememberedOnlyAfterASaveIntoItSucceeded)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    std::vector<std::string> messages;
    std::string typed; // the name the save dialog gets; empty: Cancel
    std::vector<std::string> startFolders;
    ModalHooks hooks;
    hooks.message = [&](const QString& text) { messages.push_back(text.toStdString()); };
    hooks.question = [](const QString&) { return true; };
    hooks.dialog = [&](QDialog& d) {
        EXPECT_TRUE(activated(d));
        if (auto* save = dynamic_cast<CDialogSaveAs*>(&d)) {
            startFolders.push_back(save->Chooser()->directory().absolutePath().toStdString());
            QTest::keyClicks(save->NameEdit(), "a");
            if (QLineEdit* box = focusNameBox(*save->Chooser()); box && !typed.empty()) {
                QTest::keyClicks(box, QString::fromStdString(typed));
                QTest::keyClick(box, Qt::Key_Return);
            }
        } else if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
            startFolders.push_back(open->Chooser()->directory().absolutePath().toStdString());
            EXPECT_TRUE(waitForNames(*open->Chooser(), "data|sub"))
                << listedNames(*open->Chooser());
        }
        return int(QDialog::Rejected);
    };
    ShellScope scope(dir / "data", std::move(hooks));
    {
        std::ofstream prefs(dir / "data" / "quilvar_preferences.txt", std::ios::binary);
        prefs << "open_directory= " << dir.path().string() << "\r\n";
    }
    CMainFrame* frame = scope.Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(globalDataSpace().NewData(kTypeR4, 3, 1, 1, 1, 1, 1, "a"), nullptr);

    typed = "/proc/x.bin";
    ASSERT_TRUE(frame->RunCommand(CmdFileSave));
    EXPECT_EQ(messages, std::vector<std::string> { "file create failed" });
    ASSERT_EQ(frame->openFolder, dir.path().string()); // not /proc, which File > Open would list
    ASSERT_TRUE(frame->RunCommand(CmdFileOpen));

    typed = (dir / "sub" / "a.bin").string();
    ASSERT_TRUE(frame->RunCommand(CmdFileSave));
    EXPECT_EQ(std::filesystem::file_size(dir / "sub" / "a.bin"), 12u);
    EXPECT_EQ(frame->openFolder, (dir / "sub").string());
    typed.clear();
    ASSERT_TRUE(frame->RunCommand(CmdFileSave));
    const std::string top = dir.path().string(), sub = (dir / "sub").string();
    EXPECT_EQ(startFolders, std::vector<std::string>({ top, top, top, sub }));
}

} // namespace
} // namespace qv::test
