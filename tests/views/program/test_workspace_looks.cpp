// The display components stored in a workspace's look blocks, in the whole program: a
// workspace whose 2-D "palplane=", RGB "rplane=" to "bplane=", 1-D line or x-y line holds a
// component outside 0 to 3 (or no number) refuses that window, named by the file, its place
// among the file's windows, its kind, its arrays and the field, through File > Open and
// through the crash file's offer that File > Open makes; its arrays are read, the window is
// not opened, every other window of the file opens, and the program goes on. The same file
// with component 3 opens the window, which paints and takes the pointer over it.

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "fileio/dialogs/open_dialog.h"
#include "resources/command_ids.h"
#include "tests/tools/whole_program.h"
#include "views/base/view_base.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace qv::test {
namespace {

struct Look {
    const char* what;
    int kind; // the view kind the section opens
    const char* section; // the record's first lines, up to "look= "
    const char* block; // the look block's fields, with VALUE for the value tried
    const char* end; // the section's end word
    const char* field; // the key the refusal names
    const char* window; // how the refusal names the window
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
        "end2d", "iqmp=", "window 1 (2-D of img)" },
    { "RGB red plane", CMdiView::kKindRgb, "DPYRGB= img\n\n\n", "rplane=\niqmp= VALUE\nendplane\n",
        "endrgb", "iqmp=", "window 1 (RGB of img)" },
    { "RGB blue plane", CMdiView::kKindRgb, "DPYRGB= img\n\n\n", "bplane=\niqmp= VALUE\nendplane\n",
        "endrgb", "iqmp=", "window 1 (RGB of img)" },
    { "1-D line", CMdiView::kKind1d, "DPY1D= lx\n", "lines= 1\niqmp= VALUE\nend \n", "end1d", "iqmp=",
        "window 1 (1-D of lx)" },
    { "x-y line, x", CMdiView::kKindXy, "DPYXY= lx\nly\n", "lines= 1\niqmp= VALUE\nend \n", "endxy",
        "iqmp=", "window 1 (x-y of lx and ly)" },
    { "x-y line, y", CMdiView::kKindXy, "DPYXY= lx\nly\n", "lines= 1\niqmpy= VALUE\nend \n", "endxy",
        "iqmpy=", "window 1 (x-y of lx and ly)" },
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
    // File > Open, with act doing in the open dialog what the user does; the dialog's status
    // line after it.
    std::string fileOpenWith(const std::function<void(CDialogOpen&)>& act)
    {
        std::string status;
        onDialog = [&](QDialog& d) {
            if (auto* open = dynamic_cast<CDialogOpen*>(&d)) {
                act(*open);
                status = open->StatusText().toStdString();
            }
        };
        dialogResult = 0;
        EXPECT_TRUE(frame().RunCommand(CmdFileOpen));
        QApplication::processEvents();
        onDialog = {};
        return status;
    }
    // File > Open of the workspace at path (open type 6): the open dialog's status line.
    std::string fileOpen(const std::string& path)
    {
        return fileOpenWith([&](CDialogOpen& open) {
            open.SelectType(6);
            open.OnFileNameOK({ QString::fromStdString(path) });
        });
    }
    // File > Open of the workspace at path as the user does it: the workspace filter, the file
    // chosen in the chooser and its Open button pressed; the open dialog's status line.
    std::string openThroughChooser(const std::string& path)
    {
        return fileOpenWith([&](CDialogOpen& open) {
            open.show();
            open.SelectType(6);
            open.SelectFile(QString::fromStdString(path));
            auto* buttons = open.Chooser()->findChild<QDialogButtonBox*>("buttonBox");
            QPushButton* button = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            if (!button || !QTest::qWaitFor([&] { return button->isEnabled(); }, 5000)) {
                ADD_FAILURE() << "no Open button to press";
                return;
            }
            QTest::mouseClick(button, Qt::LeftButton);
        });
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
            EXPECT_EQ(fileOpen(path),
                path + ": " + look.window + ": " + look.field + bad.says + ": not opened");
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
                std::vector<std::string>(
                    { crash + ": " + look.window + ": " + look.field + bad.says + ": not opened" }));
            EXPECT_TRUE(views().empty());
            EXPECT_FALSE(std::filesystem::exists(crash));
            closeAll();
        }
    }
}

// A workspace of several windows, as the program writes them, one or two of which hold a
// component their views can't take.
struct SweepWindow {
    int kind = 0;
    std::string arrays[3]; // "" for a missing RGB channel
    std::vector<int> components; // 2-D: the palette plane; RGB: r, g, b; 1-D and x-y: per line
    std::vector<int> componentsY; // x-y lines' y components (1-D lines carry one too)
    // The refused fields: (index into the components, y component?) -> value text.
    std::vector<std::pair<std::pair<int, bool>, std::string>> bad;
};

const char* kindWord(int kind)
{
    return kind == CMdiView::kKind1d ? "1-D"
        : kind == CMdiView::kKind2d  ? "2-D"
        : kind == CMdiView::kKindRgb ? "RGB"
                                     : "x-y";
}

std::string counted(const char* key, const std::string& text)
{
    return std::string(key) + " " + std::to_string(text.size()) + " " + text + "\n";
}

// A complex r4 array record: nx x ny values made from the name, so that each array differs.
std::string arrayRecord(const std::string& name, int nx, int ny)
{
    std::string out = "view_data= " + name + "\ntypen= 10 complex r4\nres6= " + std::to_string(nx)
        + " " + std::to_string(ny) + " 1 1 1 1\nmm6= 1 1 1 1 1 1\ndata=\n";
    for (int i = 0; i < 2 * nx * ny; ++i) {
        const float v = float((i * 7 + int(name.size()) * 3 + name.back()) % 13) - 5.5f;
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return out;
}

// One component field as written, or the refused value when it is one.
std::string componentField(const SweepWindow& w, int index, bool y)
{
    const char* key = y ? "iqmpy=" : "iqmp=";
    for (const auto& b : w.bad)
        if (b.first.first == index && b.first.second == y)
            return std::string(key) + " " + b.second + "\n";
    return std::string(key) + " " + std::to_string(y ? w.componentsY[index] : w.components[index])
        + "\n";
}

// The window's record with a look block as the program writes one, with a free text and a
// line label holding the end words of blocks and sections, so that only a reader that reads
// the block through finds the section's end.
std::string windowRecord(const SweepWindow& w)
{
    std::string out;
    const char* end = "";
    if (w.kind == CMdiView::kKind1d) {
        out = "DPY1D= " + w.arrays[0] + "\n" + counted("caption=", "") + "page= 0\n";
        end = "end1d";
    } else if (w.kind == CMdiView::kKind2d) {
        out = "DPY2D= " + w.arrays[0] + "\n" + counted("name=", w.arrays[0])
            + counted("caption=", "");
        end = "end2d";
    } else if (w.kind == CMdiView::kKindRgb) {
        out = "DPYRGB= " + w.arrays[0] + "\n" + w.arrays[1] + "\n" + w.arrays[2] + "\n"
            + counted("caption=", "");
        end = "endrgb";
    } else {
        out = "DPYXY= " + w.arrays[0] + "\n" + w.arrays[1] + "\n" + counted("caption=", "");
        end = "endxy";
    }
    out += "pages= 0 0 0 0\nminimized= 0\nwindow_loc= 0 0 0 0\nlook= \nradians= 1\n"
           "scroll_time= 100\nroi_color= 255\nunits= 0\n";
    const char* planes[3] = { "rplane", "gplane", "bplane" };
    const bool image = w.kind == CMdiView::kKind2d || w.kind == CMdiView::kKindRgb;
    for (std::size_t p = 0; image && p < w.components.size(); ++p) {
        out += std::string(w.kind == CMdiView::kKind2d ? "palplane" : planes[p]) + "=\n";
        out += "zoom= 100.000000 100.000000\npan= 0 0\n" + componentField(w, int(p), false);
        out += "window= 10.000000\nlevel= 2.000000\ninv= 0\nwscale= 0\nendplane\n";
    }
    out += "arrows= 0\ntext= 1\n" + counted("str=", "endplane end endlook " + std::string(end))
        + "pos= 1.000000 1.000000\ncolor= 0\nhv= 0\nend \n";
    if (!image) {
        out += "lines= " + std::to_string(w.components.size()) + "\n";
        for (std::size_t l = 0; l < w.components.size(); ++l) {
            out += counted("text=", "end endlook " + std::string(end));
            out += "symbol= 0\nline= 1\ncolor= 255\nthick= 1\n" + componentField(w, int(l), false)
                + componentField(w, int(l), true) + "err_y= 0\nend \n";
        }
    }
    out += "screen=\npix_range= 256 120\nusr_xrange= 0.000000 0.000000\n"
           "usr_yrange= 0.000000 0.000000\nzoom= 1\nbg= 16777215\nend \nendlook \n";
    return out + end + " \n";
}

// What the refusal of a bad value says after its key.
std::string refusalText(const std::string& value)
{
    if (value == "NaN")
        return " is not a whole number from 0 to 3";
    return " " + value + " is outside 0 to 3";
}

// A 2-D window with "iqmp= 4" saved first and a sound 1-D window second: the arrays all read,
// the 1-D window opens, and the refusal names the 2-D window.
TEST_F(WorkspaceLooks, ARefusedLookCostsOnlyItsOwnWindow)
{
    const std::string path = (dir / "two.ost").string();
    std::string text = "ostrel win99\nnbytes= 208\nncount= 2\nhistory= 0\nend \n";
    text += arrayRecord("img", 5, 4) + arrayRecord("lx", 6, 1);
    SweepWindow twoD { CMdiView::kKind2d, { "img", "", "" }, { 2 }, {}, { { { 0, false }, "4" } } };
    SweepWindow oneD { CMdiView::kKind1d, { "lx", "", "" }, { 2 }, { 0 }, {} };
    text += windowRecord(twoD) + windowRecord(oneD);
    writeText(path, text);
    const std::string refusal
        = path + ": window 1 (2-D of img): iqmp= 4 is outside 0 to 3: not opened";
    EXPECT_EQ(openThroughChooser(path), refusal);
    std::vector<CViewBase*> open = views();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->m_kind, CMdiView::kKind1d);
    EXPECT_EQ(std::string(open[0]->m_data[0]->GetName()), "lx");
    EXPECT_EQ(open[0]->GetIqmp(0), 2);
    movePointerOver(open[0]);
    EXPECT_NE(globalDataSpace().FindData("img"), nullptr);
    const std::string history = historyText();
    EXPECT_NE(history.find(refusal + "\n"), std::string::npos) << history;
    closeAll();

    // The same in an older file, whose 2-D window is the "dpy= 2" section after its array.
    std::string old = "ostrel win99\nnbytes= 208\nncount= 2\nhistory= 0\nend \n";
    old += arrayRecord("img", 5, 4) + "dpy= 2\nzoom= 1.0 1.0\nlook= \npalplane=\niqmp= 9\n"
        + "endplane\nendlook \nend2d \n" + arrayRecord("lx", 6, 1) + windowRecord(oneD);
    writeText(path, old);
    EXPECT_EQ(openThroughChooser(path),
        path + ": window 1 (2-D of img): iqmp= 9 is outside 0 to 3: not opened");
    open = views();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(std::string(open[0]->m_data[0]->GetName()), "lx");
    closeAll();
}

// Workspaces of two to six windows of every kind in a random order; one or two of them hold
// one or two refused components, in any plane or line. Every array reads, every other window
// opens in the file's order with its components, and the status names each refused window
// (its first refused field) in the file's order.
TEST_F(WorkspaceLooks, EveryWindowButTheRefusedOnesOpens)
{
    const unsigned seed = 116;
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int kinds[4] = { CMdiView::kKind1d, CMdiView::kKind2d, CMdiView::kKindXy, CMdiView::kKindRgb };
    const char* badValues[] = { "-1", "4", "7", "2147483648", "NaN" };
    const std::string path = (dir / "sweep.ost").string();
    for (int trial = 0; trial < 120; ++trial) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " trial " + std::to_string(trial));
        const int count = pick(2, 6);
        std::vector<SweepWindow> windows(static_cast<std::size_t>(count));
        std::string records;
        int arrays = 0;
        for (int i = 0; i < count; ++i) {
            SweepWindow& w = windows[std::size_t(i)];
            w.kind = kinds[pick(0, 3)];
            const std::string n = std::to_string(i);
            int places = 1;
            if (w.kind == CMdiView::kKind1d) {
                w.arrays[0] = "line" + n;
                records += arrayRecord(w.arrays[0], 6 + i, 1);
                places = pick(1, 3);
            } else if (w.kind == CMdiView::kKind2d) {
                w.arrays[0] = "image" + n;
                records += arrayRecord(w.arrays[0], 5, 3 + i);
            } else if (w.kind == CMdiView::kKindXy) {
                w.arrays[0] = "x" + n;
                w.arrays[1] = "y" + n;
                records += arrayRecord(w.arrays[0], 7, 1) + arrayRecord(w.arrays[1], 7, 1);
                places = pick(1, 3);
            } else {
                const int present = pick(1, 7); // which channels the window has
                for (int c = 0; c < 3; ++c)
                    if (present & (1 << c)) {
                        w.arrays[c] = std::string(1, "rgb"[c]) + n;
                        records += arrayRecord(w.arrays[c], 5, 4);
                    }
                places = 3;
            }
            for (int p = 0; p < places; ++p) {
                w.components.push_back(pick(0, 3));
                w.componentsY.push_back(pick(0, 3));
            }
            for (const std::string& a : w.arrays)
                arrays += a.empty() ? 0 : 1;
        }
        // The refused windows and fields.
        const int badCount = pick(1, 2);
        std::vector<int> badWindows;
        while (int(badWindows.size()) < badCount && int(badWindows.size()) < count) {
            const int b = pick(0, count - 1);
            if (std::find(badWindows.begin(), badWindows.end(), b) == badWindows.end())
                badWindows.push_back(b);
        }
        for (int b : badWindows) {
            SweepWindow& w = windows[std::size_t(b)];
            const bool lines = w.kind == CMdiView::kKind1d || w.kind == CMdiView::kKindXy;
            for (int f = pick(1, 2); f > 0; --f) {
                const int place = pick(0, int(w.components.size()) - 1);
                const bool y = lines && pick(0, 1) == 1;
                bool taken = false;
                for (const auto& e : w.bad)
                    taken = taken || (e.first.first == place && e.first.second == y);
                if (!taken)
                    w.bad.push_back({ { place, y }, badValues[pick(0, 4)] });
            }
        }
        std::string text = "ostrel win99\nnbytes= 0\nncount= " + std::to_string(arrays)
            + "\nhistory= 0\nend \n" + records;
        std::vector<std::string> refusals;
        for (int i = 0; i < count; ++i) {
            const SweepWindow& w = windows[std::size_t(i)];
            text += windowRecord(w);
            if (w.bad.empty())
                continue;
            // The first refused field in the block's order: planes or lines in turn, a line's
            // component before its y component.
            auto first = w.bad.front();
            for (const auto& e : w.bad)
                if (std::make_pair(e.first.first, e.first.second)
                    < std::make_pair(first.first.first, first.first.second))
                    first = e;
            std::string names;
            std::vector<std::string> present;
            for (const std::string& a : w.arrays)
                if (!a.empty())
                    present.push_back(a);
            for (std::size_t k = 0; k < present.size(); ++k)
                names += (k == 0 ? " of " : w.kind == CMdiView::kKindXy || k + 1 == present.size() ? " and " : ", ")
                    + present[k];
            refusals.push_back(path + ": window " + std::to_string(i + 1) + " (" + kindWord(w.kind)
                + names + "): " + (first.first.second ? "iqmpy=" : "iqmp=")
                + refusalText(first.second) + ": not opened");
        }
        writeText(path, text);
        std::string expected;
        for (const std::string& r : refusals)
            expected += (expected.empty() ? "" : "\n") + r;
        EXPECT_EQ(openThroughChooser(path), expected);

        std::vector<CViewBase*> open = views();
        std::ostringstream want, got;
        for (const SweepWindow& w : windows) {
            if (!w.bad.empty())
                continue;
            want << kindWord(w.kind);
            for (const std::string& a : w.arrays)
                want << " " << (a.empty() ? "-" : a);
            if (w.kind == CMdiView::kKind2d || w.kind == CMdiView::kKind1d)
                want << " component " << w.components[0];
            want << "; ";
        }
        for (CViewBase* v : open) {
            got << kindWord(v->m_kind);
            for (COstData* a : v->m_data)
                got << " " << (a ? a->GetName() : "-");
            if (v->m_kind == CMdiView::kKind2d || v->m_kind == CMdiView::kKind1d)
                got << " component " << v->GetIqmp(0);
            got << "; ";
        }
        EXPECT_EQ(got.str(), want.str());
        for (const SweepWindow& w : windows) {
            for (const std::string& a : w.arrays) {
                if (!a.empty()) {
                    EXPECT_NE(globalDataSpace().FindData(a.c_str()), nullptr) << a;
                }
            }
        }
        closeAll();
    }
}

// Two workspaces selected together, the first with a refused window: both are read, the second's
// window opens, and the status keeps the first's refusal.
TEST_F(WorkspaceLooks, AWorkspaceWithARefusedWindowDoesNotStopTheNextOne)
{
    const std::string first = (dir / "a_first.ost").string();
    const std::string second = (dir / "b_second.ost").string();
    const std::string head = "ostrel win99\nnbytes= 0\nncount= 1\nhistory= 0\nend \n";
    SweepWindow bad { CMdiView::kKind2d, { "img", "", "" }, { 1 }, {}, { { { 0, false }, "-1" } } };
    SweepWindow good { CMdiView::kKind1d, { "lx", "", "" }, { 3 }, { 0 }, {} };
    writeText(first, head + arrayRecord("img", 5, 4) + windowRecord(bad));
    writeText(second, head + arrayRecord("lx", 6, 1) + windowRecord(good));
    const std::string status = fileOpenWith([&](CDialogOpen& open) {
        open.show();
        open.SelectType(6);
        open.OnFileNameOK({ QString::fromStdString(first), QString::fromStdString(second) });
    });
    EXPECT_EQ(status, first + ": window 1 (2-D of img): iqmp= -1 is outside 0 to 3: not opened");
    std::vector<CViewBase*> open = views();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(std::string(open[0]->m_data[0]->GetName()), "lx");
    EXPECT_EQ(open[0]->GetIqmp(0), 3);
    EXPECT_NE(globalDataSpace().FindData("img"), nullptr);
    closeAll();
}

} // namespace
} // namespace qv::test
