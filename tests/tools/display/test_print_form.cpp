// The multiple-print composer on the offscreen platform: opened from a view's and the main
// frame's "&print...", placing windows into cells, the window list and its kind filter, the
// current cell's settings, and its preferences block (dialogs answered by the shell's hooks).

#include "tools/display/caption.h"
#include "tools/display/print/form_print.h"
#include "tools/display/print/print.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/program_link.h"
#include "tests/views/tool_link_double.h"
#include "views/base/mdi_doc.h"
#include "views/base/view_base.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/tool_hooks.h"
#include "views/twod/view2d.h"
#include "views/xy/viewxy.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace qv::test {
namespace {

using namespace qv::display;

class PrintForm : public ProgramShellFixture {
protected:
    QString pickText;
    qv::controls::MenuRunner savedRunner;

    void SetUp() override
    {
        savedRunner = qv::controls::SetMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                if (a->text() == pickText)
                    return a;
            return nullptr;
        });
        ASSERT_TRUE(startWith(""));
    }
    bool startWith(const std::string& prefs)
    {
        if (!prefs.empty())
            seedPreferences(prefs);
        globals = std::make_unique<AppGlobals>();
        RegisterPrintTool(globals->app);
        RegisterCaptionTool(globals->app);
        return globals->app.InitInstance() == 1;
    }
    void TearDown() override
    {
        if (CMfiFrame* f = printOwner().Frame())
            f->close();
        if (CMfiFrame* f = captionTool().Frame())
            f->close();
        if (CMainFrame::Instance())
            frame().MdiArea()->closeAllSubWindows();
        flush();
        stop();
        printOwner().options = PrintOptions();
        printOwner().pendingWindow = nullptr;
        qv::controls::SetMenuRunner(savedRunner);
    }
    static void flush()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An r4 stack whose planes differ.
    COstData* stack(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        COstData* a = globalDataSpace().NewData(kTypeR4, nx, ny, nz, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < a->GetCount(); ++i)
            p[i] = float(i % 17);
        return a;
    }
    CView2d* image(const char* name, std::uint64_t nz)
    {
        CFrame2d* f = C2d::DisplayWindow(stack(name, 6, 4, nz), 0, 100.0f, 0);
        flush();
        return f ? static_cast<CView2d*>(f->widget()) : nullptr;
    }
    void activate(QWidget* view)
    {
        frame().MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
        QApplication::processEvents();
    }
    // The user gives the window a caption: the caption tool opened from the main frame on the
    // window, the caption typed, the tool window closed.
    void giveCaption(CView2d* view, const char* caption)
    {
        activate(view);
        ASSERT_TRUE(frame().RunCommand(CmdToolCaption));
        flush();
        ASSERT_NE(captionTool().Frame(), nullptr);
        auto* form = qobject_cast<CFormCaption*>(captionTool().Frame()->widget());
        ASSERT_NE(form, nullptr);
        form->captionEdit->setFocus();
        form->captionEdit->selectAll();
        QTest::keyClicks(form->captionEdit, caption);
        ASSERT_EQ(view->Document()->m_suffix, caption);
        captionTool().Frame()->close(); // the frame's close box
        flush();
        ASSERT_FALSE(captionTool().IsDisplayed());
    }
    static QStringList listed(CFormPrint* form)
    {
        QStringList names;
        for (int i = 0; i < form->list->topLevelItemCount(); ++i)
            names << form->list->topLevelItem(i)->text(0);
        names.sort();
        return names;
    }
    static void selectListed(CFormPrint* form, const QString& name)
    {
        for (int i = 0; i < form->list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = form->list->topLevelItem(i);
            row->setSelected(row->text(0) == name);
        }
    }
};

} // namespace

TEST_F(PrintForm, ViewCommandPlacesItsPlanesAndTheMainFrameOnlyActivates)
{
    CView2d* vol = image("vol", 3);
    CView2d* flat = image("flat", 1);
    ASSERT_TRUE(vol && flat);
    giveCaption(vol, "run2");
    activate(vol);
    ASSERT_TRUE(frame().RunCommand(CmdFilePrint));
    flush();
    CPrint& owner = printOwner();
    ASSERT_NE(owner.Frame(), nullptr);
    EXPECT_EQ(owner.displayed, 1);
    EXPECT_EQ(owner.Frame()->windowTitle(), "print");
    EXPECT_EQ(frame().MdiArea()->currentSubWindow(), owner.Frame());
    CFormPrint* form = owner.Form();
    ASSERT_NE(form, nullptr);
    // "stuff image volume" is on: the three planes fill cells 0..2, cell 3 is current.
    for (int c = 0; c < 3; ++c) {
        const PrintCell& cell = form->composer.cells[static_cast<std::size_t>(c)];
        EXPECT_EQ(cell.window, vol->m_item) << c;
        EXPECT_EQ(cell.z, std::uint64_t(c)) << c;
        EXPECT_EQ(cell.caption, "run2");
        EXPECT_EQ(form->CellButton(0, c)->Kind(), CMdiView::kKind2d);
    }
    EXPECT_EQ(form->composer.cells[3].window, nullptr);
    EXPECT_EQ(form->composer.Current(), 3);
    EXPECT_TRUE(form->CellButton(0, 3)->IsCurrent());
    EXPECT_FALSE(form->CellButton(0, 0)->IsCurrent());
    EXPECT_EQ(vol->m_position[0], 0u); // three steps of three planes
    EXPECT_EQ(listed(form), (QStringList { "flat", "vol" }));
    EXPECT_TRUE(form->CellButton(3, 3)->isVisibleTo(form));
    EXPECT_FALSE(form->CellButton(4, 0)->isVisibleTo(form));

    // The main frame's command with the composer active opens nothing and places nothing.
    const int windows = int(frame().MdiArea()->subWindowList().size());
    ASSERT_TRUE(frame().RunCommand(CmdFilePrint));
    flush();
    EXPECT_EQ(int(frame().MdiArea()->subWindowList().size()), windows);
    EXPECT_EQ(owner.Form(), form);
    EXPECT_EQ(form->composer.Current(), 3);
    EXPECT_EQ(form->composer.cells[3].window, nullptr);

    // Closed with its button, the composer goes; the next command builds fresh cells.
    QTest::mouseClick(form->closeButton, Qt::LeftButton);
    flush();
    EXPECT_EQ(owner.displayed, 0);
    activate(flat);
    ASSERT_TRUE(frame().RunCommand(CmdFilePrint));
    flush();
    form = owner.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->composer.cells[0].window, flat->m_item);
    EXPECT_EQ(form->composer.cells[1].window, nullptr);
}

TEST_F(PrintForm, OneDRgbAndXyViewsPrintTheirOwnWindows)
{
    COstData* line = stack("line", 8, 1, 1);
    COstData* x = stack("px", 5, 1, 1);
    COstData* y = stack("py", 5, 1, 1);
    COstData* red = stack("red", 6, 4, 2);
    COstData* green = stack("green", 6, 4, 2);
    struct Case {
        QMdiSubWindow* frame;
        int kind;
        int cells; // planes placed with "stuff image volume" on
    };
    const Case cases[] = {
        { C1d::DisplayWindow(line, 0, -1), CMdiView::kKind1d, 1 },
        { CXy::DisplayWindow(x, y, 0, "plot"), CMdiView::kKindXy, 1 },
        { CRgb::DisplayWindow(red, green, nullptr, "rg"), CMdiView::kKindRgb, 2 },
    };
    flush();
    int next = 0;
    for (const Case& c : cases) {
        ASSERT_NE(c.frame, nullptr) << c.kind;
        auto* view = dynamic_cast<CViewBase*>(c.frame->widget());
        ASSERT_NE(view, nullptr) << c.kind;
        if (c.kind == CMdiView::kKindRgb)
            view->Look()->planes[2].wl.level = 7.5f;
        activate(view);
        ASSERT_TRUE(frame().RunCommand(CmdFilePrint)) << c.kind;
        flush();
        CFormPrint* form = printOwner().Form();
        ASSERT_NE(form, nullptr);
        for (int k = 0; k < c.cells; ++k) {
            EXPECT_EQ(form->composer.cells[static_cast<std::size_t>(next)].window, view->m_item)
                << c.kind;
            EXPECT_EQ(form->CellButton(0, next)->Kind(), c.kind);
            ++next;
        }
        EXPECT_EQ(form->composer.Current(), next) << c.kind;
    }
    // The composite's cells keep their own copies of the three planes.
    EXPECT_EQ(printOwner().Form()->composer.cells[2].rgb[1].wl.level, 7.5f);
    EXPECT_EQ(printOwner().Form()->composer.cells[3].z, 1u);
}

TEST_F(PrintForm, AcceptFillsCellsAndAClosedWindowsCellIsEmptyAfterRefresh)
{
    CView2d* a = image("a", 2);
    CView2d* b = image("b", 1);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(frame().RunCommand(CmdFilePrint));
    flush();
    CFormPrint* form = printOwner().Form();
    ASSERT_NE(form, nullptr);
    form->stuffCheck->click();
    EXPECT_EQ(form->composer.stuff, 0);
    QTest::mouseClick(form->CellButton(1, 2), Qt::LeftButton);
    EXPECT_EQ(form->composer.Current(), 6);
    // Both selected: one cell each, in list order; the current cell moves past them.
    std::vector<WindowItem*> order;
    for (int i = 0; i < form->list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = form->list->topLevelItem(i);
        row->setSelected(true);
        order.push_back(row->text(0) == "a" ? a->m_item : b->m_item);
    }
    ASSERT_EQ(order.size(), 2u);
    QTest::mouseClick(form->acceptButton, Qt::LeftButton);
    EXPECT_EQ(form->composer.cells[6].window, order[0]);
    EXPECT_EQ(form->composer.cells[7].window, order[1]);
    EXPECT_EQ(form->composer.Current(), 8);
    EXPECT_EQ(a->m_position[0], 1u); // placed once, stepped once
    const int bCell = order[0] == b->m_item ? 6 : 7;

    // b's window closes; after the refresh its cell is empty and the list forgets it.
    b->parentWidget()->close();
    flush();
    frame().UpdateViews();
    EXPECT_EQ(form->composer.cells[static_cast<std::size_t>(bCell)].window, nullptr);
    EXPECT_EQ(form->CellButton(1, bCell - 4)->Kind(), 0);
    EXPECT_EQ(form->composer.cells[static_cast<std::size_t>(13 - bCell)].window, a->m_item);
    EXPECT_EQ(listed(form), QStringList { "a" });

    // A list entry whose window went away before the accept (closed while no refresh
    // reached the form, which would drop the entry).
    b = image("b2", 1);
    frame().UpdateViews();
    selectListed(form, "b2");
    {
        ToolLinkDouble quiet;
        views::ScopedToolLink noRefresh(quiet);
        b->parentWidget()->close();
        flush();
    }
    form->composer.SetCurrent(6);
    QTest::mouseClick(form->acceptButton, Qt::LeftButton);
    EXPECT_EQ(form->status->text(), "data not found:\n  b2");
    EXPECT_EQ(form->composer.cells[6].window, nullptr);

    // "clear" empties every cell.
    form->composer.cells[9].window = a->m_item;
    QTest::mouseClick(form->clearButton, Qt::LeftButton);
    EXPECT_EQ(form->composer.cells[9].window, nullptr);
}

TEST_F(PrintForm, KindButtonsFilterTheWindowList)
{
    ASSERT_NE(image("img", 1), nullptr);
    COstData* x = stack("px", 5, 1, 1);
    COstData* y = stack("py", 5, 1, 1);
    ASSERT_NE(CXy::DisplayWindow(x, y, 0, "plot"), nullptr);
    flush();
    ASSERT_TRUE(frame().RunCommand(CmdFilePrint));
    flush();
    CFormPrint* form = printOwner().Form();
    ASSERT_NE(form, nullptr);
    QAction* twoD = form->ToolButton(25213);
    QAction* xy = form->ToolButton(25215);
    ASSERT_TRUE(twoD && xy);
    for (int id : { 25212, 25213, 25214, 25215 })
        EXPECT_FALSE(form->ToolButton(id)->isChecked()) << id;
    EXPECT_EQ(listed(form), (QStringList { "img", "plot" }));
    twoD->trigger();
    EXPECT_EQ(listed(form), QStringList { "img" });
    EXPECT_EQ(form->list->topLevelItem(0)->text(1), "1");
    xy->trigger();
    EXPECT_EQ(listed(form), (QStringList { "img", "plot" }));
    twoD->trigger();
    EXPECT_EQ(listed(form), QStringList { "plot" });
    // No kind checked any more: every kind, as at the start.
    xy->trigger();
    EXPECT_EQ(listed(form), (QStringList { "img", "plot" }));
    // List view hides the depth column and is kept as the setting.
    form->ToolButton(25182)->trigger();
    EXPECT_EQ(printOwner().options.details, 0);
    EXPECT_TRUE(form->list->isColumnHidden(1));
    EXPECT_TRUE(form->ToolButton(25182)->isChecked());
    EXPECT_FALSE(form->ToolButton(25177)->isChecked());
}

TEST_F(PrintForm, ShowCellShowsAHeldCellsOwnCaptionFlagsAndColour)
{
    CView2d* v = image("held", 1);
    ASSERT_NE(v, nullptr);
    giveCaption(v, "first");
    activate(v);
    ASSERT_TRUE(frame().RunCommand(CmdFilePrint));
    flush();
    CFormPrint* form = printOwner().Form();
    ASSERT_NE(form, nullptr);
    PrintOptions& options = printOwner().options;

    // Back on cell 0, which holds the window: its caption, flags off as placed.
    ASSERT_TRUE(frame().RunCommand(CmdCaretLeft));
    EXPECT_EQ(form->composer.Current(), 0);
    EXPECT_EQ(form->captionEdit->text(), "first");
    EXPECT_EQ(form->status->text(), "held");
    EXPECT_FALSE(form->captionCheck->isChecked());
    form->captionCheck->click();
    form->windowLevelCheck->click();
    EXPECT_EQ(form->composer.cells[0].captionFlag, 1);
    EXPECT_EQ(form->composer.cells[0].windowLevelFlag, 1);
    EXPECT_EQ(options.caption, 0);
    EXPECT_EQ(options.showWindowLevel, 0);
    onDialog = [](QDialog& d) {
        if (auto* c = qobject_cast<QColorDialog*>(&d))
            c->setCurrentColor(QColor(0x10, 0x20, 0x30));
    };
    form->colorBox->click();
    EXPECT_EQ(form->composer.cells[0].wlColor, 0x302010u);
    EXPECT_EQ(options.wlColor, 0xffffffu);
    QTest::keyClicks(form->captionEdit, "!");
    EXPECT_EQ(form->composer.cells[0].caption, "first!");
    // Enter in the caption box goes on to the next cell.
    QTest::keyClick(form->captionEdit, Qt::Key_Return);
    EXPECT_EQ(form->composer.Current(), 1);
    QTest::mouseClick(form->CellButton(0, 0), Qt::LeftButton);
    EXPECT_EQ(form->composer.Current(), 0);

    // An empty cell shows the defaults; its checks set them.
    ASSERT_TRUE(frame().RunCommand(CmdCaretDown));
    EXPECT_EQ(form->composer.Current(), 4);
    EXPECT_EQ(form->status->text(), "no display");
    EXPECT_FALSE(form->captionCheck->isChecked());
    EXPECT_FALSE(form->windowLevelCheck->isChecked());
    EXPECT_EQ(form->colorBox->Color(), 0xffffffu);
    form->captionCheck->click();
    EXPECT_EQ(options.caption, 1);

    // Up from the top row wraps to the bottom row of the same column.
    ASSERT_TRUE(frame().RunCommand(CmdCaretUp));
    ASSERT_TRUE(frame().RunCommand(CmdCaretUp));
    EXPECT_EQ(form->composer.Current(), 12);
    ASSERT_TRUE(frame().RunCommand(CmdCaretDown));
    EXPECT_EQ(form->composer.Current(), 0);
    EXPECT_EQ(form->captionEdit->text(), "first!");
    EXPECT_TRUE(form->captionCheck->isChecked());
    EXPECT_TRUE(form->windowLevelCheck->isChecked());
    EXPECT_EQ(form->colorBox->Color(), 0x302010u);

    // The window/level menu reaches every cell and says so.
    pickText = "turn off for all";
    QTest::mouseClick(form->windowLevelMenu, Qt::LeftButton);
    EXPECT_EQ(form->status->text(), "window/level display set off");
    EXPECT_FALSE(form->windowLevelCheck->isChecked());
    EXPECT_EQ(form->composer.cells[0].windowLevelFlag, 0);
    pickText = "set default on";
    QTest::mouseClick(form->captionMenu, Qt::LeftButton);
    EXPECT_EQ(form->status->text(), "caption default set on");

    // One column fewer: cell 0 stays, cell 4 is now row 1, column 1.
    form->composer.cells[4].window = v->m_item;
    form->columnsFewer->click();
    EXPECT_EQ(options.columns, 3);
    EXPECT_FALSE(form->CellButton(0, 3)->isVisibleTo(form));
    EXPECT_EQ(form->CellButton(1, 1)->Kind(), CMdiView::kKind2d);
    EXPECT_EQ(form->CellButton(1, 0)->Kind(), 0);
}

// What the user types into the caption box is on the printed page, for each kind of window:
// the window placed by its view's "&print...", its cell chosen, the caption typed, "print"
// clicked and the page written as PDF by the print dialog; the page's text is read back with
// pdftotext.
TEST_F(PrintForm, TypedCaptionIsOnThePrintedPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    struct Case {
        QMdiSubWindow* frame;
        const char* caption;
    };
    const Case cases[] = {
        { C2d::DisplayWindow(stack("slice", 6, 4, 1), 0, 100.0f, 0), "Liver wave 7" },
        { C1d::DisplayWindow(stack("line", 8, 1, 1), 0, -1), "Profile A-B" },
        { CXy::DisplayWindow(stack("px", 5, 1, 1), stack("py", 5, 1, 1), 0, "plot"), "Strain xy" },
        { CRgb::DisplayWindow(stack("red", 6, 4, 1), stack("green", 6, 4, 1), nullptr, "rg"),
            "Overlay 3" },
    };
    flush();
    const std::string pdf = (dir / "page.pdf").string();
    onDialog = [&pdf](QDialog& d) {
        if (auto* p = qobject_cast<QPrintDialog*>(&d)) {
            QPrinter* printer = p->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(pdf));
            printer->setPageSize(QPageSize(QPageSize::A4));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_NE(c.frame, nullptr);
        auto* view = dynamic_cast<CViewBase*>(c.frame->widget());
        ASSERT_NE(view, nullptr);
        activate(view);
        ASSERT_TRUE(frame().RunCommand(CmdFilePrint));
        flush();
        CFormPrint* form = printOwner().Form();
        ASSERT_NE(form, nullptr);
        // Back to the cell the window went into, then the caption typed.
        const int cell = form->composer.Current() - 1;
        ASSERT_EQ(form->composer.cells[std::size_t(cell)].window, view->m_item);
        QTest::mouseClick(form->CellButton(0, cell), Qt::LeftButton);
        ASSERT_EQ(form->composer.Current(), cell);
        form->captionEdit->setFocus();
        QTest::keyClicks(form->captionEdit, c.caption);
        EXPECT_TRUE(form->captionCheck->isChecked());

        std::filesystem::remove(pdf);
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        ASSERT_TRUE(std::filesystem::exists(pdf));
        QProcess text;
        text.start(
            QStringLiteral("pdftotext"), { QString::fromStdString(pdf), QStringLiteral("-") });
        ASSERT_TRUE(text.waitForFinished(30000));
        // Compatibility form: the PDF may set "fi" as one ligature.
        const QString page = QString::fromUtf8(text.readAllStandardOutput())
                                 .normalized(QString::NormalizationForm_KC)
                                 .simplified();
        EXPECT_TRUE(page.contains(c.caption)) << page.toStdString();
    }
}

TEST_F(PrintForm, OptionsFromThePreferencesAndTheFontDialog)
{
    stop();
    ASSERT_TRUE(startWith("mprint_x= 100\nmprint_y= 2\nmprint_use_scroll= 0\n"));
    EXPECT_EQ(printOwner().options.columns, 8);
    EXPECT_EQ(printOwner().options.rows, 2);
    const std::string text = globals->app.preferences.compose();
    EXPECT_NE(
        text.find("\n// multiple print options\nmprint_x= 8\nmprint_y= 2\n"), std::string::npos);
    ASSERT_TRUE(frame().RunCommand(CmdFilePrint));
    flush();
    CFormPrint* form = printOwner().Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->zEdit->isEnabled());
    EXPECT_TRUE(form->CellButton(1, 7)->isVisibleTo(form));
    EXPECT_FALSE(form->CellButton(2, 0)->isVisibleTo(form));
    EXPECT_EQ(form->fontButton->text(), "arial");
    form->useZCheck->click();
    EXPECT_FALSE(form->zEdit->isEnabled());
    EXPECT_EQ(printOwner().options.useScroll, 1);

    onDialog = [](QDialog& d) {
        if (auto* f = qobject_cast<QFontDialog*>(&d)) {
            QFont font("DejaVu Sans");
            font.setPointSize(15); // 20 pixels at 96 per inch
            font.setUnderline(true);
            f->setCurrentFont(font);
        }
    };
    printOwner().options.font.underline = 1;
    QTest::mouseClick(form->fontButton, Qt::LeftButton);
    const qv::FontRecord& font = printOwner().options.font;
    EXPECT_EQ(form->fontButton->text(), QString::fromLatin1(font.faceName));
    EXPECT_NE(std::string(font.faceName), "arial");
    EXPECT_EQ(font.height, -20);
    EXPECT_EQ(font.underline, 0);
}

} // namespace qv::test
