// File > Open of SciPy's own MAT test file with function handles: the handles are passed over
// and the numeric variables around them are read with the values scipy.io gives.

#include "core/data_space.h"
#include "fileio/dialogs/fileio_install.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/formats/fileio_hooks.h"
#include "resources/command_ids.h"
#include "shell/app_globals.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "tests/fileio/dialogs/shell_scope.h"
#include "tests/support/peer.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace qv::test {
namespace {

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
    ModalHooks hooks;
    hooks.dialog = [&](QDialog& d) {
        if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
            open->SelectType(5);
            open->OnFileNameOK({ QString::fromStdString(path) });
            if (auto* label = open->findChild<QLabel*>("status"))
                status = label->text().toStdString();
        }
        return int(QDialog::Rejected);
    };
    ShellScope scope(dir / "data", std::move(hooks));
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

} // namespace
} // namespace qv::test
