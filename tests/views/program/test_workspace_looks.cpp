// The display components stored in a workspace's look blocks, in the whole program: a
// workspace whose 2-D "palplane=", RGB "rplane=" to "bplane=", 1-D line or x-y line holds a
// component outside 0 to 3 (or no number) is refused with the file's name and the field,
// through File > Open and through the crash file's offer that File > Open makes; its arrays
// are read, the window is not opened, and the program goes on. The same file with component 3
// opens the window, which paints and takes the pointer over it.

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "fileio/dialogs/open_dialog.h"
#include "resources/command_ids.h"
#include "tests/tools/whole_program.h"
#include "views/base/view_base.h"

#include <QLabel>

#include <fstream>

namespace qv::test {
namespace {

struct Look {
    const char* what;
    int kind; // the view kind the section opens
    const char* section; // the record's first lines, up to "look= "
    const char* block; // the look block's fields, with VALUE for the value tried
    const char* end; // the section's end word
    const char* field; // the key the refusal names
};

// The arrays: a complex 5 x 4 image "img" and two complex lines of 6, "lx" and "ly".
std::string arrays()
{
    std::string out = "ostrel win99\nnbytes= 256\nncount= 3\nhistory= 0\nend \n";
    auto record = [&](const char* name, int nx, int ny) {
        out += std::string("view_data= ") + name + "\ntypen= 10 complex r4\nres6= " + std::to_string(nx)
            + " " + std::to_string(ny) + " 1 1 1 1\nmm6= 1 1 1 1 1 1\ndata=\n";
        for (int i = 0; i < 2 * nx * ny; ++i) {
            const float v = float((i * 7) % 11) - 4.5f;
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
    };
    record("img", 5, 4);
    record("lx", 6, 1);
    record("ly", 6, 1);
    return out;
}

const Look kLooks[] = {
    { "2-D palette plane", CMdiView::kKind2d, "DPY2D= img\n", "palplane=\niqmp= VALUE\nendplane\n",
        "end2d", "iqmp=" },
    { "RGB red plane", CMdiView::kKindRgb, "DPYRGB= img\n\n\n", "rplane=\niqmp= VALUE\nendplane\n",
        "endrgb", "iqmp=" },
    { "RGB blue plane", CMdiView::kKindRgb, "DPYRGB= img\n\n\n", "bplane=\niqmp= VALUE\nendplane\n",
        "endrgb", "iqmp=" },
    { "1-D line", CMdiView::kKind1d, "DPY1D= lx\n", "lines= 1\niqmp= VALUE\nend \n", "end1d", "iqmp=" },
    { "x-y line, x", CMdiView::kKindXy, "DPYXY= lx\nly\n", "lines= 1\niqmp= VALUE\nend \n", "endxy",
        "iqmp=" },
    { "x-y line, y", CMdiView::kKindXy, "DPYXY= lx\nly\n", "lines= 1\niqmpy= VALUE\nend \n", "endxy",
        "iqmpy=" },
};

// -1, the first value past the range, 2^31 and no number: refused with these texts.
struct Bad {
    const char* value;
    const char* says; // after the field's key
};
const Bad kBad[] = {
    { "-1", " -1 is outside 0 to 3" },
    { "4", " 4 is outside 0 to 3" },
    { "2147483648", " 2147483648 is outside 0 to 3" },
    { "NaN", " is not a whole number from 0 to 3" },
};

std::string workspace(const Look& look, const std::string& value)
{
    std::string block = look.block;
    block.replace(block.find("VALUE"), 5, value);
    return arrays() + look.section + "look= \n" + block + "endlook \n" + look.end + " \n";
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class WorkspaceLooks : public WholeProgram {
protected:
    // The data views open.
    std::vector<CViewBase*> views()
    {
        std::vector<CViewBase*> out;
        for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
            if (auto* v = qobject_cast<CViewBase*>(w->widget()))
                out.push_back(v);
        return out;
    }
    void closeAll()
    {
        frame().MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CDataSpace& space = globalDataSpace();
        while (space.GetCount() > 0)
            space.DelData(0);
    }
    // File > Open of the workspace at path (open type 6): the open dialog's status line.
    std::string fileOpen(const std::string& path)
    {
        std::string status;
        onDialog = [&](QDialog& d) {
            if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
                open->SelectType(6);
                open->OnFileNameOK({ QString::fromStdString(path) });
                if (auto* line = open->findChild<QLabel*>("status"))
                    status = line->text().toStdString();
            }
        };
        dialogResult = 0;
        EXPECT_TRUE(frame().RunCommand(CmdFileOpen));
        QApplication::processEvents();
        onDialog = {};
        return status;
    }
    // The pointer moved across the view, as the user moves it over the image or plot.
    static void movePointerOver(CViewBase* view)
    {
        QWidget* top = view->window();
        ASSERT_NE(top->windowHandle(), nullptr);
        for (int step = 1; step < 8; ++step) {
            const QPoint at(view->width() * step / 8, view->height() * (8 - step) / 8);
            QTest::mouseMove(top->windowHandle(), view->mapTo(top, at));
            QApplication::processEvents();
        }
    }
};

TEST_F(WorkspaceLooks, AComponentOutsideItsRangeIsRefusedWithTheFileAndTheField)
{
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.what);
        // Component 3 (phase) opens the window, which paints and takes the pointer.
        const std::string good = (dir / "good.ost").string();
        writeText(good, workspace(look, "3"));
        EXPECT_EQ(fileOpen(good), "read success");
        std::vector<CViewBase*> open = views();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0]->m_kind, look.kind);
        if (look.kind == CMdiView::kKind2d || look.kind == CMdiView::kKind1d) {
            EXPECT_EQ(open[0]->GetIqmp(0), 3);
        }
        movePointerOver(open[0]);
        closeAll();

        for (const Bad& bad : kBad) {
            SCOPED_TRACE(bad.value);
            const std::string path = (dir / "bad.ost").string();
            writeText(path, workspace(look, bad.value));
            EXPECT_EQ(fileOpen(path), path + ": " + look.field + bad.says + ": not read");
            EXPECT_TRUE(views().empty());
            EXPECT_NE(globalDataSpace().FindData("img"), nullptr); // the arrays were read
            closeAll();
        }
    }
}

TEST_F(WorkspaceLooks, TheCrashFilesOfferRefusesAComponentOutsideItsRange)
{
    const std::string crash = (dir / "data" / "quilvar_crash.ost").string();
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.what);
        for (const Bad& bad : kBad) {
            SCOPED_TRACE(bad.value);
            writeText(crash, workspace(look, bad.value));
            questions.clear();
            messages.clear();
            answers = { true, true }; // read the crash file, then delete it
            dialogResult = 0;
            EXPECT_TRUE(frame().RunCommand(CmdFileOpen)); // the open dialog closed at once
            QApplication::processEvents();
            ASSERT_EQ(questions.size(), 2u);
            EXPECT_EQ(questions[0].rfind("read crash file\n", 0), 0u) << questions[0];
            EXPECT_EQ(questions[1], "delete crash file");
            EXPECT_EQ(messages,
                std::vector<std::string>({ crash + ": " + look.field + bad.says + ": not read" }));
            EXPECT_TRUE(views().empty());
            EXPECT_FALSE(std::filesystem::exists(crash));
            closeAll();
        }
    }
}

} // namespace
} // namespace qv::test
