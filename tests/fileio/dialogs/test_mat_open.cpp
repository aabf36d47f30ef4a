// File > Open of MAT files: SciPy's own test file with function handles, whose handles are
// passed over and whose numeric variables around them are read with the values scipy.io gives;
// a file the library wrote whose sizes of one variable were raised afterwards.

#include "core/data_space.h"
#include "fileio/dialogs/fileio_install.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/matlab_files.h"
#include "resources/command_ids.h"
#include "shell/app_globals.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "tests/fileio/dialogs/shell_scope.h"
#include "tests/support/mat_mutation.h"
#include "tests/support/peer.h"

#include <QLabel>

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

} // namespace
} // namespace qv::test
