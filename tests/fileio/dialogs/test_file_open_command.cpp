// File > Open in the running shell: the stored open type, the open dialog, the load dialog
// and a binary file loaded into the global data space and shown in a 2-D view.

#include "fileio/dialogs/fileio_install.h"
#include "fileio/dialogs/load_dialog.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/workspace_file.h"
#include "resources/command_ids.h"
#include "shell/app_globals.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "tests/fileio/dialogs/shell_scope.h"
#include "tests/support/peer.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace qv::test {
namespace {

// Drives File > Open through a started shell, with hooks standing in for the user at each modal
// dialog and question. The files the shell finds at startup are written to its data folder before
// Start; RunCommand then brings up the open dialog, whose hook picks types and passes paths to
// OnFileNameOK. A load dialog opened from there comes back to the same hook, nested in the first
// call. Results are read from the global data space and the dialog's status label, while the shell
// is still running.
TEST(FileOpenCommand, LoadsABinaryFileIntoATwoDView)
{
    TempDir dir;
    const std::int16_t values[6] = { 1, -2, 300, -400, 5000, -6000 };
    writeFileBytes(dir / "image.bin", values, sizeof values);

    // The hooks write to these by reference, so they are declared before the scope that takes the
    // hooks and outlive it.
    std::vector<std::string> dialogs;
    std::vector<COstData*> shown;
    int typeAtStart = 0;
    ModalHooks hooks;
    hooks.dialog = [&](QDialog& d) {
        // The name is noted before the dialog is driven, so the open dialog is listed ahead of the
        // load dialog that comes up inside its call.
        dialogs.push_back(d.objectName().toStdString());
        if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
            // Read before SelectType replaces it, so this is the type that came from the
            // preferences.
            typeAtStart = open->OpenType();
            open->SelectType(3);
            open->OnFileNameOK({ QString::fromStdString((dir / "image.bin").string()) });
        } else if (auto* load = dynamic_cast<CDialogLoad*>(&d)) {
            QTest::mouseClick(load->Button("load_one"), Qt::LeftButton);
        }
        // The load is started by the button click above; this code only ends the dialog.
        return int(QDialog::Rejected);
    };
    ShellScope scope(dir / "data", std::move(hooks));
    {
        std::ofstream prefs(dir / "data" / "quilvar_preferences.txt", std::ios::binary);
        // The stored shape and type must fit image.bin: 3 x 2 values of type 1, two bytes each,
        // make its 12 bytes.
        prefs << "open_filetype= 9\r\nopen_res4d= 3 2 1 1\r\nopen_datatype= 1\r\n"
                 "load_display= 0 0 1\r\nopen_directory= " << dir.path().string() << "\r\n";
    }
    {
        // The callback registers the file options with the shell's preferences; the stored type 9
        // checked below shows that they were read.
        CMainFrame* frame
            = scope.Start([](AppGlobals& g) { RegisterFileioPreferences(g.app.preferences); });
        ASSERT_NE(frame, nullptr);
        // Records the array instead of opening a view; returning true reports it as shown.
        fileioHooks().display2d = [&](COstData* d, int component, int zoom) {
            EXPECT_EQ(component, 0);
            EXPECT_EQ(zoom, 100);
            shown.push_back(d);
            return true;
        };
        EXPECT_EQ(openOptions().filetype, 9);
        ASSERT_TRUE(frame->RunCommand(CmdFileOpen));
        EXPECT_EQ(typeAtStart, 9); // the stored type has a filter now
        EXPECT_EQ(dialogs, std::vector<std::string>({ "about_box", "CDialogOpen", "CDialogLoad" }));
        COstData* a = globalDataSpace().FindData("image.bin");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetType(), 1);
        EXPECT_EQ(a->GetRes(0), 3u);
        EXPECT_EQ(a->GetRes(1), 2u);
        EXPECT_EQ(static_cast<const std::int16_t*>(a->GetBuffer())[5], -6000);
        EXPECT_EQ(shown, std::vector<COstData*>({ a }));
        EXPECT_EQ(frame->openFolder, dir.path().string());
        // The load options come right before the open options in a fresh preferences file.
        const std::string prefs = scope.Globals().app.preferences.compose();
        EXPECT_NE(prefs.find("load_display= 0 0 1\nload_report= 0\n\n//open and save options\n"
                             "open_res4d= 3 2 1 1\n"),
            std::string::npos)
            << prefs;
        // Selecting type 3 in the dialog has replaced the stored 9.
        EXPECT_NE(prefs.find("open_filetype= 3\n"), std::string::npos);
    }
}

TEST(FileOpenCommand, OffersTheCrashFileThenReadsWorkspaceAndMatFiles)
{
    TempDir dir;
    // The crash file is written before the ShellScope exists, so its folder has to be made here.
    std::filesystem::create_directories(dir / "data");
    const std::string crash = (dir / "data" / "quilvar_crash.ost").string();
    {
        std::ofstream out(crash, std::ios::binary);
        // The header announces 2 bytes in 1 data set, the figures the question must quote; the
        // data, AB, start right after the data= line.
        out << "ostrel win99\nnbytes= 2\nncount= 1\nhistory= 0\nend \nview_data= saved\n"
               "typen= 2 n1\nres6= 2 1 1 1 1 1\nmm6= 1 1 1 1 1 1\ndata=\nAB";
        std::ofstream ws(dir / "work.ost", std::ios::binary);
        ws << "ostrel win99\nnbytes= 1\nncount= 1\nhistory= 0\nend \nview_data= fromfile\n"
              "typen= 2 i1\nres6= 1 1 1 1 1 1\nmm6= 1 1 1 1 1 1\ndata=\nZ";
    }
    const PeerResult made
        = runPython("import sys, numpy as np, scipy.io as sio\n"
                    "sio.savemat(sys.argv[1], {'m': np.arange(6.0).reshape(2, 3)})\n"
                    "sio.savemat(sys.argv[2], {k: np.arange(300.0) for k in 'abcd'})\n"
                    // Its one variable's compressed stream ends the file: the checksum broken.
                    "sio.savemat(sys.argv[3], {'b': np.arange(300.0)}, do_compression=True)\n"
                    "data = bytearray(open(sys.argv[3], 'rb').read())\n"
                    "data[-2] ^= 0x40\n"
                    "open(sys.argv[3], 'wb').write(data)",
            { (dir / "m.mat").string(), (dir / "four.mat").string(),
                (dir / "broken.mat").string() });
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // Half of a MAT file of four arrays: the library opens it but can't read its directory.
    const std::string half = (dir / "half.mat").string();
    {
        // Each array holds 300 doubles, 2400 bytes, so the cut falls within the second one: a is
        // complete in the half file, yet must not be loaded, as checked below.
        const std::vector<char> whole = readFileBytes(dir / "four.mat");
        writeFileBytes(half, whole.data(), whole.size() / 2);
    }

    std::vector<std::string> questions;
    std::vector<std::string> statuses;
    ModalHooks hooks;
    // Answering yes to everything has the crash file read first and then deleted.
    hooks.question = [&](const QString& text) {
        questions.push_back(text.toStdString());
        return true;
    };
    hooks.dialog = [&](QDialog& d) {
        if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
            open->SelectType(6);
            open->OnFileNameOK({ QString::fromStdString((dir / "work.ost").string()) });
            // A missing label adds no entry, so the comparison of the whole list below would fail.
            if (auto* status = open->findChild<QLabel*>("status"))
                statuses.push_back(status->text().toStdString());
            open->SelectType(5);
            open->OnFileNameOK({ QString::fromStdString((dir / "m.mat").string()) });
            // No status is taken between m.mat and this file; the load of m.mat is checked through
            // its array instead.
            open->OnFileNameOK({ QString::fromStdString(half) });
            if (auto* status = open->findChild<QLabel*>("status"))
                statuses.push_back(status->text().toStdString());
            open->OnFileNameOK({ QString::fromStdString((dir / "broken.mat").string()) });
            if (auto* status = open->findChild<QLabel*>("status"))
                statuses.push_back(status->text().toStdString());
        }
        return int(QDialog::Rejected);
    };
    ShellScope scope(dir / "data", std::move(hooks));
    {
        CMainFrame* frame = scope.Start();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->RunCommand(CmdFileOpen));
        // Guards the two indexed reads that follow.
        ASSERT_GE(questions.size(), 2u);
        EXPECT_EQ(questions[0], "read crash file\n2 bytes in 1 data sets");
        EXPECT_EQ(questions[1], "delete crash file");
        EXPECT_FALSE(std::filesystem::exists(crash));
        CDataSpace& space = globalDataSpace();
        ASSERT_NE(space.FindData("saved"), nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(space.FindData("saved")->GetBuffer()), 2), "AB");
        ASSERT_NE(space.FindData("fromfile"), nullptr);
        EXPECT_EQ(statuses,
            std::vector<std::string>(
                { "read success", "Error reading directory of file: " + half,
                    "Error reading array b: its data can not be read (1 of 1 array(s) could not be "
                    "read)" }));
        EXPECT_EQ(space.FindData("a"), nullptr);
        EXPECT_EQ(space.FindData("b"), nullptr);
        COstData* m = space.FindData("m");
        ASSERT_NE(m, nullptr);
        // MAT files keep the first index fastest, so the 2 x 3 matrix arrives with resolutions 2
        // and 3. Its rows are 0 1 2 and 3 4 5, stored as 0, 3, 1, 4, 2, 5, which puts 3 at index
        // 1.
        EXPECT_EQ(m->GetRes(0), 2u);
        EXPECT_EQ(m->GetRes(1), 3u);
        EXPECT_EQ(static_cast<const double*>(m->GetBuffer())[1], 3.0);
        // The crash handlers' writer is the workspace writer.
        EXPECT_TRUE(host().writeCrashWorkspace(crash.c_str()));
        WorkspaceFile check(crash);
        EXPECT_EQ(check.OpenInfo(), 1);
        EXPECT_NE(check.Message().find("data sets"), std::string::npos);
    }
}

} // namespace
} // namespace qv::test
