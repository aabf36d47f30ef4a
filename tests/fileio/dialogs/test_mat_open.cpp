// File > Open of MAT files: SciPy's own test file with function handles, whose handles are
// passed over and whose numeric variables around them are read with the values scipy.io gives;
// a file the library wrote whose sizes of one variable were raised afterwards; version 7.3
// files damaged as a flipped byte or a cut damages them, named on the dialog's status line
// with the other variables read, also when the reader's child process crashes on one.

#include "core/data_space.h"
#include "fileio/dialogs/fileio_install.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/mat_reader_child.h"
#include "fileio/formats/matlab_files.h"
#include "resources/command_ids.h"
#include "shell/app_globals.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "tests/fileio/dialogs/dialog_fixture.h"
#include "tests/fileio/dialogs/shell_scope.h"
#include "tests/support/mat_mutation.h"
#include "tests/support/peer.h"
#include "tests/veskar/damaged_7_3.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

namespace qv::test {
namespace {

// Answers the File > Open dialog as a user does: the MAT file type, then path confirmed;
// status gets the dialog's status line. before runs just before the confirmation.
ModalHooks openMatFile(
    const std::string& path, std::string& status, std::function<void()> before = {})
{
    ModalHooks hooks;
    hooks.dialog = [&status, path, before](QDialog& d) {
        if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
            open->SelectType(5);
            if (before)
                before();
            open->OnFileNameOK({ QString::fromStdString(path) });
            if (auto* label = open->findChild<QLabel*>("status"))
                status = label->text().toStdString();
        }
        return int(QDialog::Rejected);
    };
    return hooks;
}

TEST(MatOpen, FileWithFunctionHandlesShowsItsNumericVariables)
{
    const PeerResult peer = runPython(
        "import os, scipy.io, scipy.io.matlab\n"
        "path = os.path.join(os.path.dirname(scipy.io.matlab.__file__), 'tests', 'data',\n"
        "                    'some_functions.mat')\n"
        "d = scipy.io.loadmat(path)\n"
        "print(path)\n"
        "print(' '.join(repr(float(d[k][0, 0])) for k in 'abc'))\n");
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    std::istringstream out(peer.out);
    std::string path;
    double want[3] = {};
    out >> path >> want[0] >> want[1] >> want[2];
    ASSERT_TRUE(out) << peer.out;

    TempDir dir;
    std::string status;
    ShellScope scope(dir / "data", openMatFile(path, status));
    {
        CMainFrame* frame = scope.Start();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->RunCommand(CmdFileOpen));
        EXPECT_EQ(status, "read success");
        CDataSpace& space = globalDataSpace();
        const char* names[3] = { "a", "b", "c" };
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(names[i]);
            COstData* a = space.FindData(names[i]);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetType(), 9); // stored as double class
            EXPECT_EQ(a->GetCount(), 1u);
            EXPECT_EQ(static_cast<const double*>(a->GetBuffer())[0], want[i]);
        }
        // The handles are not arrays.
        for (const char* handle : { "sqr", "parabola", "nCf" })
            EXPECT_EQ(space.FindData(handle), nullptr) << handle;
    }
}

// Writes three variables through the program's own binding of the library as a version 7.3
// file: "a" double 4 x 3 holding k + 0.5, "big" int32 3 x 7 holding k, "c" complex single
// 2 x 5 holding k and -k.
void writeThreeVariables(const std::string& path)
{
    MatlabDll dll;
    MatOpenRecord open {};
    open.write = 1;
    std::strcpy(open.mode, "w7.3");
    std::snprintf(open.path, sizeof open.path, "%s", path.c_str());
    ASSERT_EQ(dll.MatlabOpenFile(&open), 0) << open.message;
    struct Variable {
        const char* name;
        int32_t classId;
        bool complex;
        int64_t x, y;
    };
    for (const Variable v : { Variable { "a", 6, false, 4, 3 }, Variable { "big", 12, false, 3, 7 },
             Variable { "c", 7, true, 2, 5 } }) {
        MatArrayRecord array {};
        array.sizes[0] = v.x;
        array.sizes[1] = v.y;
        for (int d = 2; d < 6; ++d)
            array.sizes[d] = 1;
        array.dimensionCount = 2;
        array.classId = v.classId;
        array.complexFlag = v.complex ? 1 : 0;
        std::strcpy(array.name, v.name);
        ASSERT_EQ(dll.NewArray(&array), 0) << array.message;
        for (int64_t k = 0; k < v.x * v.y; ++k) {
            if (v.classId == 6)
                static_cast<double*>(array.realData)[k] = double(k) + 0.5;
            else if (v.classId == 12)
                static_cast<int32_t*>(array.realData)[k] = int32_t(k);
            else {
                static_cast<float*>(array.realData)[k] = float(k);
                static_cast<float*>(array.imagData)[k] = -float(k);
            }
        }
        ASSERT_EQ(dll.SaveArray(), 0);
    }
    ASSERT_EQ(dll.MatlabCloseFile(), 0);
}

// A version 7.3 file whose int32 "big" claims 3 x 0x7fffff elements: the open refuses that
// variable by name on the dialog's status line without allocating by its sizes, and reads the
// other two.
TEST(MatOpen, VariableWhoseSizesTheFileCannotHoldIsRefusedAndTheOthersRead)
{
    TempDir dir;
    const std::string path = (dir / "lying.mat").string();
    std::string status;
    long peakBefore = 0;
    ShellScope scope(dir / "data", openMatFile(path, status, [&] { peakBefore = peakKilobytes(); }));
    CMainFrame* frame = scope.Start();
    ASSERT_NE(frame, nullptr);
    writeThreeVariables(path);
    std::vector<char> bytes = readFileBytes(path);
    // HDF5 keeps the sizes last dimension first.
    ASSERT_GE(replaceHdf5Sizes(bytes, { 7, 3 }, { 0x7fffff, 3 }), 1);
    writeFileBytes(path, bytes.data(), bytes.size());

    ASSERT_TRUE(frame->RunCommand(CmdFileOpen));
    EXPECT_EQ(status,
        "Error reading array big: its sizes need more data than the file holds (1 of 3 array(s) "
        "could not be read)");
    EXPECT_LT(peakKilobytes() - peakBefore, 100 * 1024);
    CDataSpace& space = globalDataSpace();
    EXPECT_EQ(space.FindData("big"), nullptr);
    const COstData* a = space.FindData("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetType(), 9);
    EXPECT_EQ(a->GetRes(0), 4u);
    EXPECT_EQ(a->GetRes(1), 3u);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(static_cast<const double*>(a->GetBuffer())[k], double(k) + 0.5) << k;
    const COstData* c = space.FindData("c");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetType(), 18); // complex r4
    EXPECT_EQ(c->GetRes(0), 2u);
    EXPECT_EQ(c->GetRes(1), 5u);
    const auto* ci = static_cast<const float*>(c->GetBuffer());
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(ci[2 * k], float(k)) << k;
        EXPECT_EQ(ci[2 * k + 1], -float(k)) << k;
    }
}

// Answers the File > Open dialog by typing: the MAT file type, the file's name typed into the
// chooser's name box in its folder and Return; status gets the dialog's status line then.
ModalHooks typeMatFileName(const std::string& folder, const std::string& name, std::string& status)
{
    ModalHooks hooks;
    hooks.dialog = [&status, folder, name](QDialog& d) {
        auto* open = dynamic_cast<CDialogOpen*>(&d);
        if (!open)
            return int(QDialog::Rejected);
        open->show();
        open->SelectType(5);
        auto* chooser = open->findChild<QFileDialog*>("open_chooser");
        if (chooser) {
            chooser->setDirectory(QString::fromStdString(folder));
            if (QLineEdit* box = focusNameBox(*chooser)) {
                QTest::keyClicks(box, QString::fromStdString(name));
                QTest::keyClick(box, Qt::Key_Return);
            }
        }
        if (auto* label = open->findChild<QLabel*>("status"))
            status = label->text().toStdString();
        open->hide();
        return int(QDialog::Rejected);
    };
    return hooks;
}

// Every damage of the table, one File > Open each in the one running program: the status line
// names the variable refused and how many could not be read, or the file and why it can't be
// read; the other variables are read as written. A sound file read last says "read success".
TEST(MatOpen, DamagedVersion73FilesEndInANamedRefusalOnTheStatusLine)
{
    TempDir dir;
    std::string name;
    std::string status;
    ShellScope scope(dir / "data", typeMatFileName(dir.path().string(), "", status));
    CMainFrame* frame = scope.Start();
    ASSERT_NE(frame, nullptr);
    CDataSpace& space = globalDataSpace();
    int k = 0;
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.what);
        name = "damaged" + std::to_string(k++) + ".mat";
        const std::string path = (dir / name).string();
        ASSERT_TRUE(writeDamagedFile(path, d));
        setModalHooks(typeMatFileName(dir.path().string(), name, status));
        ASSERT_TRUE(frame->RunCommand(CmdFileOpen));
        if (d.variable) {
            const std::string head = "Error reading array " + std::string(d.variable) + ": ";
            EXPECT_EQ(status.rfind(head + (d.reason ? d.reason : ""), 0), 0u) << status;
            EXPECT_NE(status.find(" (1 of 5 array(s) could not be read)"), std::string::npos) << status;
        } else {
            EXPECT_EQ(status.rfind("Error opening file: " + path + " (" + d.reason, 0), 0u) << status;
        }
        for (const ArraySpec& s : damageFixtureSpecs()) {
            COstData* a = space.FindData(s.name.c_str());
            const bool read = d.variable && s.name != d.variable;
            EXPECT_EQ(a != nullptr, read) << s.name;
            if (a && read) {
                EXPECT_EQ(a->GetCount(), s.elements()) << s.name;
            }
            if (a)
                space.DelData(a);
        }
    }
    const std::string sound = (dir / "sound.mat").string();
    ASSERT_TRUE(writeDamageFixture(sound));
    setModalHooks(typeMatFileName(dir.path().string(), "sound.mat", status));
    ASSERT_TRUE(frame->RunCommand(CmdFileOpen));
    EXPECT_EQ(status, "read success");
    for (const ArraySpec& s : damageFixtureSpecs())
        EXPECT_NE(space.FindData(s.name.c_str()), nullptr) << s.name;
}

// The status line of File > Open when a MAT file that can't be counted is chosen: the words,
// then the path after ": ", then why: a version 7.3 file cut short, and a version 5 file whose
// path is longer than the library's record holds.
TEST(MatOpen, AFileThatCanNotBeCountedShowsItsPathApartAndWhy)
{
    TempDir dir;
    const std::string cut = (dir / "cut_70000.mat").string();
    ASSERT_TRUE(writeDamageFixture(cut));
    std::filesystem::resize_file(cut, 7000);
    std::string deep = (dir / std::string(200, 'd')).string();
    std::filesystem::create_directories(deep);
    const std::string longPath = deep + "/" + std::string(60, 'v') + ".mat";
    // Written at a short path: the library's record takes no longer one.
    const std::string shortPath = (dir / "v5.mat").string();
    ASSERT_TRUE(writeArrays(shortPath, "w", { { "x", 6, false, { 1, 1 } } }));
    std::filesystem::rename(shortPath, longPath);
    ASSERT_GT(longPath.size(), 255u);
    struct Case {
        std::string path;
        std::string status; // how it begins
    };
    const Case cases[] = {
        { cut, "Error opening file: " + cut + " (it is cut short: it holds 7000 of its " },
        { longPath, "Error opening file: " + longPath + " (the path is longer than 255 bytes)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string status;
        ModalHooks hooks;
        hooks.dialog = [&](QDialog& d) {
            if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
                open->SelectType(5);
                open->SelectFile(QString::fromStdString(c.path));
                status = open->StatusText().toStdString();
            }
            return int(QDialog::Rejected);
        };
        ShellScope scope(dir / "data", hooks);
        CMainFrame* frame = scope.Start();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->RunCommand(CmdFileOpen));
        EXPECT_EQ(status.rfind(c.status, 0), 0u) << status;
    }
}

// A reader that crashes on one variable of a version 7.3 file: File > Open names that
// variable and the crash on the status line, the other variables are read, and the program
// goes on to open the next file.
TEST(MatOpen, AReaderCrashOnOneVariableCostsThatVariableAlone)
{
    TempDir dir;
    const std::string path = (dir / "any.mat").string();
    ASSERT_TRUE(writeArrays(path, "w7.3", { { "x", 6, false, { 1, 1 } } }));
    const MatReaderSettings saved = matReaderSettings();
    matReaderSettings().program = QV_FAKE_VESKAR_READER;
    setenv("QV_FAKE_READER", "crash_data", 1);
    std::string status;
    {
        ShellScope scope(dir / "data", typeMatFileName(dir.path().string(), "any.mat", status));
        CMainFrame* frame = scope.Start();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->RunCommand(CmdFileOpen));
        EXPECT_EQ(status,
            "Error reading array big: the reader of " + path
                + " ended on signal 11 (Segmentation fault) (1 of 3 array(s) could not be read)");
        CDataSpace& space = globalDataSpace();
        EXPECT_EQ(space.FindData("big"), nullptr);
        EXPECT_NE(space.FindData("a"), nullptr);
        EXPECT_NE(space.FindData("c"), nullptr);
        setenv("QV_FAKE_READER", "good", 1);
        ASSERT_TRUE(frame->RunCommand(CmdFileOpen));
        EXPECT_EQ(status, "read success");
        EXPECT_NE(space.FindData("big"), nullptr);
    }
    unsetenv("QV_FAKE_READER");
    matReaderSettings() = saved;
}

} // namespace
} // namespace qv::test
