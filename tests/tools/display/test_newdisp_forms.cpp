// The new-display forms on the offscreen platform: opened from the main frame at their
// pages, the data and display pages, and the runs that make new plots, images, composites
// and scatter plots (questions, dialogs and colour boxes answered by the shell's hooks).

#include "tools/display/newdisp/forms_new.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/desk/dialog_dir.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/program_link.h"
#include "tests/support/field_table.h"
#include "tests/support/peer.h"
#include "tests/support/window_input.h"
#include "tools/display/model/newdisp_options.h"
#include "tools/processing/ft/form_ft.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_base.h"
#include "views/oned/view1d.h"
#include "views/rgb/viewrgb.h"
#include "views/model/twod_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace qv::test {
namespace {

using namespace qv::display;

// Runs each test against a started program. The four option objects live outside the program, so
// the member initialisers below copy them before SetUp starts anything, and TearDown puts the
// copies back; without that a test's counter, colours or name format would leak into the next one.
class NewDisplay : public ProgramShellFixture {
protected:
    CNew1d saved1d = CNew1d::Instance();
    CNew2d saved2d = CNew2d::Instance();
    CNewRgb savedRgb = CNewRgb::Instance();
    CNewXy savedXy = CNewXy::Instance();

    // Every popup menu: its item texts; the item whose text is pickText is chosen.
    std::vector<QStringList> menus;
    // Left empty, or matching no item, it makes the menu runner return null, so nothing is chosen.
    // The runner reads it while the menu is up, so a test sets it before the call that pops the
    // menu.
    QString pickText;
    qv::controls::MenuRunner savedRunner;

    void SetUp() override
    {
        // SetMenuRunner hands back the runner it replaces, which TearDown reinstalls. The lambda
        // holds this fixture's address, so it must not stay installed once the test object is
        // gone.
        savedRunner = qv::controls::SetMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            QStringList texts;
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                texts << a->text();
                if (a->text() == pickText)
                    chosen = a;
            }
            menus.push_back(texts);
            return chosen;
        });
        ASSERT_TRUE(startWith(""));
    }
    // Starts the program, seeding the preferences first when a text is given. An empty text leaves
    // the stored preferences as they are, which is how a restart can read what the last run saved.
    // Call stop() before starting again: make_unique builds the new AppGlobals before the
    // assignment would destroy an old one.
    bool startWith(const std::string& prefs)
    {
        if (!prefs.empty())
            seedPreferences(prefs);
        globals = std::make_unique<AppGlobals>();
        RegisterNewDisplayTools(globals->app);
        return globals->app.InitInstance() == 1;
    }
    // An owner whose form is not open has a null Frame() and is passed over. The events are
    // processed at the end so that whatever closing has queued is handled before the caller goes
    // on.
    void closeForms()
    {
        for (CNewOwner* o : { &New1dOwner(), &New2dOwner(), &NewRgbOwner(), &NewXyOwner() })
            if (CMfiFrame* f = o->Frame())
                f->close();
        QApplication::processEvents();
    }
    // The order matters: forms and plot windows go while the program still runs, then stop() ends
    // it, and the options and hooks are reset last so that nothing done during closing can change
    // them again.
    void TearDown() override
    {
        closeForms();
        // TearDown also runs when the ASSERT in SetUp has failed, so there may be no main frame to
        // ask for its window area.
        if (CMainFrame::Instance())
            frame().MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        // processEvents does not deliver deferred deletes when no event loop is running, as here,
        // so widgets released with deleteLater are destroyed by this explicit call, before stop()
        // takes the program away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stop();
        CNew1d::Instance() = saved1d;
        CNew2d::Instance() = saved2d;
        CNewRgb::Instance() = savedRgb;
        // The assignment goes through the base class reference, so it copies back the CNew1d
        // members of the saved object.
        static_cast<CNew1d&>(CNewXy::Instance()) = savedXy;
        // The sort choices and the hooks are shared by the whole process. A test that sends rows
        // to new plots or makes a window fail would otherwise change the outcome of the tests
        // after it.
        SharedSort1d() = { 0, 0, 0, 0 };
        SharedSort2d() = { 0, 0, 0 };
        runHooks() = RunHooks();
        chooseArraysHook() = {};
        qv::controls::SetMenuRunner(savedRunner);
    }
    template <class F>
    F* open(CNewOwner& owner, int command)
    {
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. On failure,
        // or when the owner's form is of another type, the result is null, so callers check the
        // pointer before using it.
        EXPECT_TRUE(frame().RunCommand(command));
        QApplication::processEvents();
        return qobject_cast<F*>(owner.Form());
    }
    // An r4 array with element (x, y, z) = 100 z + 10 y + x + offset.
    COstData* ramp(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz = 1,
        float offset = 0)
    {
        COstData* a = globalDataSpace().NewData(kTypeR4, nx, ny, nz, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        // x runs fastest, then y, then z. With nx = 8 and ny = 5, element 53 has z = 53 / 40 = 1,
        // y = (53 / 8) % 5 = 1 and x = 53 % 8 = 5, so it holds 115 plus the offset. The tests use
        // such values to tell which row, plane and array an output element came from.
        for (std::uint64_t i = 0; i < a->GetCount(); ++i)
            p[i] = offset + float(100 * (i / (nx * ny)) + 10 * ((i / nx) % ny) + i % nx);
        return a;
    }
    // Typing sends real key events, so the page sees the name grow a character at a time as it
    // would from a user. An empty name just clears the field, which is how the composite test
    // switches a channel off.
    static void typeName(CPageData* page, const char* name)
    {
        page->nameEdit->clear();
        QTest::keyClicks(page->nameEdit, name);
    }
    // Row is the position of the list on the page, not a fixed dimension: what it runs over
    // depends on the orientation chosen and is shown in rowLabels. The text takes ranges and
    // commas, such as "0-3" or "0,2".
    static void setList(CPageData* page, int row, const char* text)
    {
        page->lists[row]->clear();
        QTest::keyClicks(page->lists[row], text);
    }
    // The views of a kind, in window-space order.
    static std::vector<CViewBase*> views(int kind)
    {
        std::vector<CViewBase*> out;
        CWindowSpace& w = globalWindowSpace();
        // Kinds are bits, so the test is a mask and not an equality. Entries that are null or have
        // no view yet are skipped.
        for (int i = 0; i < w.GetCount(); ++i)
            if (WindowItem* item = w.GetData(i); item && (item->kind & kind) && item->view)
                out.push_back(dynamic_cast<CViewBase*>(item->view));
        // Sorting by array name gives the tests fixed indexes: p00 comes before p01 whatever order
        // the window space holds them in. Views whose arrays share a name have no defined order
        // between them.
        std::sort(out.begin(), out.end(), [](CViewBase* a, CViewBase* b) {
            return std::strcmp(a->GetData()->GetName(), b->GetData()->GetName()) < 0;
        });
        return out;
    }
    // Counts forms as well as plots, since both are windows of the same area. Tests therefore
    // compare against a count taken beforehand instead of an absolute number.
    int subWindows() { return int(frame().MdiArea()->subWindowList().size()); }
};

// Ten commands lead to four owners. The first command of an owner builds its form; the later ones
// must find the same frame, bring it to the front and turn it to their own page. The first case
// for an owner is an options page, so the later step to page 0 proves that the page really
// changes.
TEST_F(NewDisplay, MenuCommandsOpenEachFormOnceAtItsPage)
{
    struct Case {
        int command;
        CNewOwner* owner;
        const char* title;
        int tab;
    };
    const Case cases[] = {
        { CmdOptions1dDisplay, &New1dOwner(), "display 1d", 1 },
        { CmdOptions1dAxis, &New1dOwner(), "display 1d", 2 },
        { CmdView1d, &New1dOwner(), "display 1d", 0 },
        { CmdOptions2dDisplay, &New2dOwner(), "display 2d", 1 },
        { CmdView2d, &New2dOwner(), "display 2d", 0 },
        { CmdOptionsRgbDisplay, &NewRgbOwner(), "display rgb", 3 },
        { CmdViewRgb, &NewRgbOwner(), "display rgb", 0 },
        { CmdOptionsXyDisplay, &NewXyOwner(), "scatter xy", 4 },
        { CmdOptionsXyAxis, &NewXyOwner(), "scatter xy", 5 },
        { CmdViewXy, &NewXyOwner(), "scatter xy", 0 },
    };
    std::map<CNewOwner*, CMfiFrame*> frames;
    const int before = subWindows();
    // A window area that holds each form but not four of them side by side: each opens
    // inside it.
    frame().resize(1000, 760);
    frame().show();
    QApplication::processEvents();
    // The room is measured after the frame is shown and its events are handled, because the layout
    // that gives the area its size has not settled before that.
    const QSize room = frame().MdiArea()->viewport()->size();
    for (const Case& c : cases) {
        ASSERT_TRUE(frame().RunCommand(c.command)) << c.title;
        QApplication::processEvents();
        CMfiFrame* f = c.owner->Frame();
        ASSERT_NE(f, nullptr) << c.title;
        const QRect g = f->geometry();
        EXPECT_GE(g.left(), 0) << c.title;
        EXPECT_GE(g.top(), 0) << c.title;
        // A form larger than the area cannot fit, so its far edges are checked just when it could.
        // QRect::right() is left + width - 1: a form 400 wide that starts at 500 ends at 899,
        // inside a room of 900.
        if (g.width() <= room.width()) {
            EXPECT_LE(g.right(), room.width()) << c.title;
        }
        if (g.height() <= room.height()) {
            EXPECT_LE(g.bottom(), room.height()) << c.title;
        }
        if (frames.count(c.owner)) {
            EXPECT_EQ(frames[c.owner], f) << c.title << ": opened a second time";
        }
        frames[c.owner] = f;
        EXPECT_EQ(f->windowTitle(), c.title);
        EXPECT_EQ(frame().MdiArea()->currentSubWindow(), f) << c.title;
        EXPECT_EQ(c.owner->Form()->sheet->currentIndex(), c.tab) << c.title << " " << c.command;
    }
    // Ten commands add four windows, one for each owner, which also rules out stray windows that
    // the frame comparison above would not notice.
    EXPECT_EQ(subWindows(), before + 4);
    auto* xy = qobject_cast<CFormNewXy*>(NewXyOwner().Form());
    EXPECT_EQ(xy->sheet->tabText(2), "x ft off");
    // isVisibleTo asks whether the box would show if its page did. Plain isVisible would be false
    // for any control on a page that is not the current one, so it could not tell a hidden box
    // from a hidden page.
    EXPECT_FALSE(xy->axisPage->overlayBox->isVisibleTo(xy->axisPage));
    auto* one = qobject_cast<CFormNew1d*>(New1dOwner().Form());
    EXPECT_TRUE(one->axisPage->overlayBox->isVisibleTo(one->axisPage));
    auto* rgb = qobject_cast<CFormNewRgb*>(NewRgbOwner().Form());
    EXPECT_FALSE(rgb->displayPage->paletteMenu->isVisibleTo(rgb->displayPage));
    EXPECT_EQ(rgb->dataPage[2]->placeholder->text(), "%b");
    // Closed, the next command builds the form again.
    New1dOwner().Frame()->close();
    QApplication::processEvents();
    // Closing has to reset the owner's state as well as remove the window, because the command
    // that follows relies on it to build a form and not look for the old one.
    EXPECT_EQ(New1dOwner().displayed, 0);
    ASSERT_TRUE(frame().RunCommand(CmdView1d));
    EXPECT_NE(New1dOwner().Form(), nullptr);
}

TEST_F(NewDisplay, OptionsAreReadAtStartAndEditsSurviveARestart)
{
    stop();
    // The option object outlives the program, so it is set back to its defaults between stop and
    // start. What is read afterwards can then come from the preferences alone and not from memory.
    CNew1d::Instance() = CNew1d();
    ASSERT_TRUE(startWith("1d_iqmp= 3\n1d_nameformat= " + std::string(300, 'n') + "\n"));
    EXPECT_EQ(CNew1d::Instance().iqmp, 3);
    // The 300 typed characters are cut to 127, which leaves room for the terminating zero in a
    // 128-byte field.
    EXPECT_EQ(std::strlen(CNew1d::Instance().nameformat), 127u);
    // No x-y key: the system colours.
    EXPECT_EQ(CNewXy::Instance().linecolor, qv::views::kWindowTextColor);
    EXPECT_EQ(CNewXy::Instance().backcolor, qv::views::kWindowColor);

    // A new plot shows phase; the form's channel bar starts on it.
    auto* form = open<CFormNew1d>(New1dOwner(), CmdOptions1dDisplay);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->channel->GetChannel(), 3);
    form->displayPage->formatEdit->setText("q%03d");
    form->displayPage->OnScrollChoice(1024 + 2); // "200"
    COstData* a = ramp("a", 8, 2);
    (void)a;
    typeName(form->dataPage, "a");
    form->OnViewNew();
    ASSERT_EQ(views(CMdiView::kKind1d).size(), 1u);
    CViewBase* v = views(CMdiView::kKind1d)[0];
    // The format q%03d with the counter at 0 gives q000. The options were reset before the start,
    // so the count begins there whatever earlier tests made.
    EXPECT_STREQ(v->GetData()->GetName(), "q000");
    EXPECT_EQ(v->Look()->lines[0].iqmp, 3);
    EXPECT_EQ(v->Look()->scrollTime, 200);

    ASSERT_TRUE(exitWith(true));
    const std::string text = preferencesText();
    EXPECT_NE(text.find("1d_nameformat= q%03d"), std::string::npos);
    EXPECT_NE(text.find("1d_scroll_time(ms)= 200"), std::string::npos);
    // The channel is read at start but not written at exit, unlike the name format and the scroll
    // time. The restart below therefore finds the default 2 and not the 3 this run was using.
    EXPECT_EQ(text.find("1d_iqmp"), std::string::npos);
    stop();
    CNew1d::Instance() = CNew1d();
    // No text is seeded here, since that would replace the very preferences the exit above has
    // just written.
    ASSERT_TRUE(startWith(""));
    EXPECT_STREQ(CNew1d::Instance().nameformat, "q%03d");
    EXPECT_EQ(CNew1d::Instance().scrollTime, 200);
    EXPECT_EQ(CNew1d::Instance().iqmp, 2);
}

TEST_F(NewDisplay, DataPagesChooseTypeSortAndOrient)
{
    ramp("b", 8, 5, 1, 1000);
    ramp("a", 8, 5, 1, 0);
    ramp("c", 8, 5, 1, 2000);
    ramp("d", 6, 2, 1);
    // The directory dialog: c, a and b clicked with Ctrl, then OK.
    onDialog = [](QDialog& d) {
        // The handler runs while the button click below is still waiting in the dialog, so it must
        // be installed before the click and must end by accepting. The cast to a reference throws
        // if some other dialog opens, instead of passing quietly.
        auto& dir = dynamic_cast<CDialogDir&>(d);
        EXPECT_EQ(dir.windowTitle(), "1d data");
        for (const char* name : { "c", "a", "b" })
            for (int r = 0; r < dir.List()->topLevelItemCount(); ++r)
                if (QTreeWidgetItem* item = dir.List()->topLevelItem(r); item->text(0) == name)
                    QTest::mouseClick(dir.List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                        dir.List()->visualItemRect(item).center());
        dir.accept();
    };
    auto* form = open<CFormNew1d>(New1dOwner(), CmdView1d);
    ASSERT_NE(form, nullptr);
    form->dataPage->dataButton->click();
    // Cleared so that a dialog opened later in the test is not answered with these clicks.
    onDialog = {};
    EXPECT_EQ(form->dataPage->nameEdit->text(), "a ...");
    EXPECT_EQ(form->dataPage->resLabel->text(), "r4 [8][5]");
    // Three arrays with one row from each make a plot of 8 points by 3 rows. The arrays were
    // created b, a, c and clicked c, a, b, yet the rows below come out a, b, c, so the order is by
    // name.
    EXPECT_EQ(form->StatusText(), "output= p00 (8,3,1,1) in 1 plots");
    form->OnViewNew();
    ASSERT_EQ(views(CMdiView::kKind1d).size(), 1u);
    const COstData* made = views(CMdiView::kKind1d)[0]->GetData();
    ASSERT_EQ(made->GetRes(1), 3u);
    const auto* p = static_cast<const float*>(made->GetBuffer());
    EXPECT_EQ(p[8 * 0 + 1], 1.0f); // a, row 0
    EXPECT_EQ(p[8 * 1 + 1], 1001.0f); // b
    EXPECT_EQ(p[8 * 2 + 1], 2001.0f); // c

    // A typed name switches to that one array.
    typeName(form->dataPage, "d");
    // A count of -1 marks a name that was typed, as opposed to a set picked in the dialog. Typing
    // has to drop the earlier set, or the run would still use a, b and c.
    EXPECT_EQ(form->dataPage->count, -1);
    EXPECT_EQ(form->dataPage->resLabel->text(), "r4 [6][2]");
    EXPECT_EQ(form->StatusText(), "output= p01 (6,1,1,1) in 1 plots");
    typeName(form->dataPage, "nothing");
    EXPECT_TRUE(form->dataPage->resLabel->text().isEmpty());
    EXPECT_EQ(form->StatusText(), "");

    // Plot along "xy": rows z, t and none; the t list is off.
    form->dataPage->SetPlotAlong(4);
    EXPECT_EQ(form->dataPage->rowLabels[0]->text(), "z");
    EXPECT_EQ(form->dataPage->rowLabels[1]->text(), "t");
    EXPECT_EQ(form->dataPage->rowLabels[2]->text(), "");
    EXPECT_FALSE(form->dataPage->lists[2]->isEnabled());

    // "new plots" chosen on the x-y form's x page shows on its y page.
    auto* xy = open<CFormNewXy>(NewXyOwner(), CmdViewXy);
    emit xy->dataPage[0]->sortButtons[0]->commandSent(1024 + 2);
    // The x-y form's pages share their sort choice. The y page was not showing when the choice was
    // made on the x page, so it is brought forward before its label and its values are read.
    xy->sheet->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(xy->dataPage[1]->sortLabels[0]->text(), "new plots");
    SliceSelection s;
    xy->dataPage[1]->GetValues(s);
    EXPECT_EQ(s.DestinationOf(0), kToWindows);

    // The 2-D page's "yt": images y by t, rows x and z.
    auto* two = open<CFormNew2d>(New2dOwner(), CmdView2d);
    two->dataPage->orientationButtons[4]->click();
    EXPECT_EQ(two->dataPage->rowLabels[0]->text(), "x");
    EXPECT_EQ(two->dataPage->rowLabels[1]->text(), "z");
    // The same selection object is filled again, so the names checked next must have been
    // overwritten by the 2-D page.
    two->dataPage->GetValues(s);
    EXPECT_STREQ(s.names[0], "y");
    EXPECT_STREQ(s.names[1], "t");
}

TEST_F(NewDisplay, DisplayPagesSeedNewPlotsAndF1RunsHelp)
{
    int helps = 0;
    // Takes the place of the real help command with a counter, so no help window opens and the
    // calls can be counted.
    frame().RegisterCommand(CmdHelpFramework, [&] { ++helps; });
    auto* form = open<CFormNew1d>(New1dOwner(), CmdOptions1dAxis);
    ASSERT_NE(form, nullptr);
    // The colour boxes keep their words readable on dark and light colours.
    for (std::uint32_t color : { 0x000000u, 0x202080u, 0xffffffu, 0x40e0e0u }) {
        CNew1d::Instance().backcolor = color;
        form->displayPage->RefreshControls();
        const QPalette pal = form->displayPage->backBox->palette();
        // Lightness runs from 0 to 255 as the mean of the largest and smallest channel. For
        // 0x40e0e0 that is (224 + 64) / 2 = 144, so a box in that colour needs words no lighter
        // than 44 or no darker than 244: near black or near white, while a mid grey would fail.
        const int contrast = std::abs(pal.color(QPalette::ButtonText).lightness() - pal.color(QPalette::Button).lightness());
        EXPECT_GE(contrast, 100) << std::hex << color;
    }
    // The symbol list's first item, "no symbol", is drawn whole: its picture's edge columns
    // show only the background.
    {
        CSymbolCombo* list = form->axisPage->symbolList;
        CNew1d o = CNew1d::Instance();
        o.backcolor = 0xffffff;
        o.linecolor = 0x000000;
        const QImage item = CSymbolCombo::DrawSymbolItem(0, o, false, list->iconSize());
        // Black on white makes a stray mark easy to find: a pixel in the two outer columns at
        // either side that is not pure white means the words were cut off at the edge.
        int inked = 0;
        for (int y = 0; y < item.height(); ++y)
            for (int x : { 0, 1, item.width() - 2, item.width() - 1 })
                inked += item.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(inked, 0);
    }
    EXPECT_FALSE(form->axisPage->color2Box->isVisibleTo(form->axisPage));
    form->axisPage->OnColorChoice(1025);
    EXPECT_EQ(form->axisPage->colorLabel->text(), "color ramp");
    EXPECT_TRUE(form->axisPage->color2Box->isVisibleTo(form->axisPage));
    // The ramp needs two colours, so choosing it raises the colour count and reveals the second
    // box, which was hidden for a single colour.
    EXPECT_EQ(CNew1d::Instance().ncolor, 2);
    form->displayPage->countEdit->setText("10");
    ramp("a", 8, 4);
    typeName(form->dataPage, "a");
    // Ranges include both ends: 0-3 is four rows, and so four line records in the new plot. The
    // count typed above names the plot p10 and then moves on to 11, which the page's field must
    // show without being touched.
    setList(form->dataPage, 0, "0-3");
    form->OnViewNew();
    ASSERT_EQ(views(CMdiView::kKind1d).size(), 1u);
    CViewBase* v = views(CMdiView::kKind1d)[0];
    EXPECT_STREQ(v->GetData()->GetName(), "p10");
    EXPECT_EQ(v->Look()->lines.size(), 4u);
    EXPECT_EQ(form->displayPage->countEdit->text(), "11");

    // F1 on a page runs the help command; the key still reaches the page's controls.
    form->sheet->setCurrentIndex(0);
    form->dataPage->lists[1]->setFocus();
    // The key goes to the page itself and not to the focused list, so this checks the page's own
    // handling. One press on each of two pages gives the two calls expected.
    QTest::keyClick(form->dataPage, Qt::Key_F1);
    QTest::keyClick(form->displayPage, Qt::Key_F1);
    EXPECT_EQ(helps, 2);

    // The symbol list draws symbol n in the line colour on the background.
    CNew1d o;
    o.backcolor = 0x000000;
    // Colours keep red in the lowest byte, so 0x0000ff is red here although Qt's own notation
    // would read it as blue.
    o.linecolor = 0x0000ff; // red
    const QImage none = CSymbolCombo::DrawSymbolItem(0, o, false, QSize(40, 16));
    const QImage plus = CSymbolCombo::DrawSymbolItem(3, o, false, QSize(40, 16));
    EXPECT_EQ(plus.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(plus.pixelColor(20, 8), QColor(255, 0, 0));
    EXPECT_NE(none, plus);
}

TEST_F(NewDisplay, OneDimensionalRunsNameAskAppendAndFailWhole)
{
    ramp("a", 8, 5, 2);
    auto* form = open<CFormNew1d>(New1dOwner(), CmdView1d);
    ASSERT_NE(form, nullptr);
    // An empty name does nothing, the status stays.
    form->SetStatus("kept");
    // With no name there is nothing to run on, and that is not treated as an error: an earlier
    // message must stay on show and no plot may appear.
    form->OnViewNew();
    EXPECT_EQ(form->StatusText(), "kept");
    EXPECT_TRUE(views(CMdiView::kKind1d).empty());

    typeName(form->dataPage, "a");
    form->caption->setText("%s");
    form->OnViewNew();
    form->OnViewNew();
    auto v = views(CMdiView::kKind1d);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_STREQ(v[0]->GetData()->GetName(), "p00");
    EXPECT_STREQ(v[1]->GetData()->GetName(), "p01");
    // In the caption %s stands for the source array's name, and the title puts the new array's own
    // name before it, giving "p00 a".
    EXPECT_EQ(v[0]->Frame()->windowTitle(), "p00 a");

    // Rows 0-1 on new plots: two plots, no question; 0-3: the question, No makes nothing.
    emit form->dataPage->sortButtons[1]->commandSent(1027 + 2);
    // The choice sent above gives each row a plot of its own, so 0-1 adds two plots to the two
    // already open, four in all. Two are made without asking; four bring up the question.
    setList(form->dataPage, 0, "0-1");
    form->OnViewNew();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(views(CMdiView::kKind1d).size(), 4u);
    const int arrays = globalDataSpace().GetCount();
    setList(form->dataPage, 0, "0-3");
    // Answers are queued before the run because the question is asked and answered inside
    // OnViewNew. With No, the array count must not move, so the question has to come before
    // anything is allocated.
    answers.push_back(false);
    form->OnViewNew();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Do you really want 4 plots");
    EXPECT_EQ(globalDataSpace().GetCount(), arrays);

    // A window that cannot be made takes the whole run back.
    const int entries = globalWindowSpace().GetCount();
    const int frames = subWindows();
    const int counter = CNew1d::Instance().counter;
    // Refusing window 2 out of four means that earlier windows already exist when the run fails.
    // The checks below then cover what has to be taken back: arrays, window entries, frames and
    // the name counter, with nothing left in recycle_bin either.
    runHooks().failWindow = [](std::uint64_t w) { return w == 2; };
    answers.push_back(true);
    form->OnViewNew();
    // Frames taken back may still be waiting to close, so the events are handled before they are
    // counted.
    QApplication::processEvents();
    EXPECT_EQ(form->StatusText(), "alloc failed");
    EXPECT_EQ(globalDataSpace().GetCount(), arrays);
    EXPECT_EQ(globalWindowSpace().GetCount(), entries);
    EXPECT_EQ(subWindows(), frames);
    EXPECT_EQ(CNew1d::Instance().counter, counter);
    EXPECT_EQ(globalDataSpace().FindData("recycle_bin"), nullptr);
    // Removed before the append steps, which would otherwise still run with the failure in place.
    runHooks().failWindow = {};

    // Appending: several plots are refused; 3 rows onto a 128 x 5 plot, undone in one step.
    form->OnGenMenu(true);
    EXPECT_EQ(form->StatusText(), kMultipleAppend);
    emit form->dataPage->sortButtons[1]->commandSent(1027);
    ramp("w", 128, 9, 1);
    COstData* target = ramp("t128", 128, 5, 1);
    ASSERT_NE(C1d::DisplayWindow(target, -1, -1), nullptr);
    typeName(form->dataPage, "w");
    setList(form->dataPage, 0, "2-4");
    // With false the search needs plots that match in both points and rows, here 128 by 3 with any
    // number of planes, and the 128 x 5 target does not qualify. With true, further down, the
    // points have to match and the rows are added below the existing ones.
    form->OnGenMenu(false);
    EXPECT_EQ(form->StatusText(), "no plots found with the resoulution [128][3][*][1]");
    pickText = "t128";
    form->OnGenMenu(true);
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus.back(), QStringList { "t128" });
    EXPECT_EQ(target->GetRes(1), 8u);
    // The five old rows fill elements 0 to 639, so row 5 is the first one appended. It comes from
    // row 2 of w, and its element 7 is 10 * 2 + 7 = 27.
    EXPECT_EQ(static_cast<const float*>(target->GetBuffer())[128 * 5 + 7], 27.0f);
    EXPECT_STREQ(target->GetUndoText(), "undo append");
    target->Undo();
    EXPECT_EQ(target->GetRes(1), 5u);
}

TEST_F(NewDisplay, ImageRunsStackPlanesOrAskForWindows)
{
    ramp("a", 64, 64, 10);
    auto* form = open<CFormNew2d>(New2dOwner(), CmdView2d);
    ASSERT_NE(form, nullptr);
    typeName(form->dataPage, "a");
    setList(form->dataPage, 0, "0-9");
    EXPECT_EQ(form->StatusText(), "output= i00 (64,64,10,1) in 1 plots");
    form->OnViewNew();
    auto v = views(CMdiView::kKind2d);
    ASSERT_EQ(v.size(), 1u);
    const COstData* i00 = v[0]->GetData();
    EXPECT_STREQ(i00->GetName(), "i00");
    EXPECT_EQ(i00->GetRes(2), 10u);
    // Taking all ten planes in order must reproduce the source byte for byte, so comparing the
    // memory covers the plane order as well as the values.
    EXPECT_EQ(std::memcmp(i00->GetBuffer(), globalDataSpace().FindData("a")->GetBuffer(), i00->GetBytes()), 0);

    // Two more planes appended to i00, undone in one step.
    setList(form->dataPage, 0, "3,8");
    pickText = "i00";
    form->OnGenMenu();
    EXPECT_EQ(form->StatusText(), "");
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus.back(), QStringList { "i00" });
    COstData* target = globalDataSpace().FindData("i00");
    ASSERT_EQ(target->GetRes(2), 12u);
    // The list 3,8 adds planes 10 and 11 in that order. Plane 11 comes from source plane 8, so its
    // element 5 is 800 + 5 = 805.
    EXPECT_EQ(static_cast<const float*>(target->GetBuffer())[64 * 64 * 11 + 5], 805.0f);
    EXPECT_STREQ(target->GetUndoText(), "undo append");
    target->Undo();
    EXPECT_EQ(target->GetRes(2), 10u);
    pickText.clear();
    ramp("s", 32, 16, 1);
    typeName(form->dataPage, "s");
    setList(form->dataPage, 0, "0");
    form->OnGenMenu();
    EXPECT_EQ(form->StatusText(), "no images found with the resoulution (32, 16, *, 1)");

    typeName(form->dataPage, "a");
    setList(form->dataPage, 0, "0-9");
    emit form->dataPage->sortButtons[1]->commandSent(1027 + 1);
    // The choice sent above gives each plane a window of its own, and ten windows bring up the
    // question, answered here in advance with Yes.
    answers.push_back(true);
    form->OnViewNew();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Do you really want 10 windows");
    v = views(CMdiView::kKind2d);
    ASSERT_EQ(v.size(), 11u);
    // i00, the ten-plane stack from the first run, sorts to the front, so the last view is one of
    // the ten new images with a single plane.
    EXPECT_EQ(v.back()->GetData()->GetRes(2), 1u);
    EXPECT_EQ(v.back()->GetData()->GetRes(0), 64u);

    // "xz" on 64 x 32 x 16: 64 x 16 images with the x and z spacings; rows y and t.
    COstData* b = ramp("b", 64, 32, 16);
    b->SetSpacing(0.5f, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f);
    emit form->dataPage->sortButtons[1]->commandSent(1027);
    form->dataPage->orientationButtons[1]->click();
    EXPECT_EQ(form->dataPage->rowLabels[0]->text(), "y");
    EXPECT_EQ(form->dataPage->rowLabels[1]->text(), "t");
    typeName(form->dataPage, "b");
    setList(form->dataPage, 0, "5");
    form->displayPage->formatEdit->setText("%n%s");
    form->OnViewNew();
    // Of the two marks in the format, %s becomes the array name while %n is kept as plain text.
    // Spacings follow their axes: x keeps 0.5, z moves to second place with 3, and y, which is now
    // the stacking direction, brings its 2 to third place.
    const COstData* xz = globalDataSpace().FindData("%nb");
    ASSERT_NE(xz, nullptr);
    EXPECT_EQ(xz->GetRes(0), 64u);
    EXPECT_EQ(xz->GetRes(1), 16u);
    EXPECT_EQ(xz->GetSpacingOf(0), 0.5f);
    EXPECT_EQ(xz->GetSpacingOf(1), 3.0f);
    EXPECT_EQ(xz->GetSpacingOf(2), 2.0f);
    // Row 7 of the image is z = 7 and column 9 is x = 9, while the list fixed y at 5. That gives
    // 700 + 50 + 9 = 759.
    EXPECT_EQ(static_cast<const float*>(xz->GetBuffer())[64 * 7 + 9], 700.0f + 50.0f + 9.0f);
}

TEST_F(NewDisplay, CompositesTakeTheirChannelsFromTheirOwnPages)
{
    ramp("ra", 16, 8, 3);
    ramp("ga", 16, 8, 3, 500);
    ramp("gb", 16, 8, 3, 900);
    struct Opened {
        COstData* c[3];
        std::string name;
    };
    // The hook records what each run would have opened and makes no window, so names and channel
    // arrays can be checked directly.
    std::vector<Opened> opened;
    runHooks().openRgbWindow
        = [&](COstData* r, COstData* g, COstData* b, std::unique_ptr<CLook> look, const std::string& name) {
              EXPECT_EQ(look->kind, CMdiView::kKindRgb);
              opened.push_back({ { r, g, b }, name });
              // A non-null result tells the run that its window was opened. The window area serves
              // because the test needs a valid widget and nothing more.
              return static_cast<QWidget*>(frame().MdiArea());
          };
    auto* form = open<CFormNewRgb>(NewRgbOwner(), CmdViewRgb);
    ASSERT_NE(form, nullptr);
    form->displayPage->formatEdit->setText("%r+%b");
    typeName(form->dataPage[0], "ra");
    typeName(form->dataPage[1], "ga");
    setList(form->dataPage[1], 0, "1");
    form->OnViewNew();
    ASSERT_EQ(opened.size(), 1u);
    // The blue page has no name yet, so %b becomes empty text and the plus sign stays. The green
    // array takes the composite's name with .g added, and its first element is plane 1 of ga: 500
    // + 100 = 600.
    EXPECT_EQ(opened[0].name, "ra+");
    EXPECT_EQ(opened[0].c[2], nullptr);
    ASSERT_NE(opened[0].c[1], nullptr);
    EXPECT_STREQ(opened[0].c[1]->GetName(), "ra+.g");
    EXPECT_EQ(static_cast<const float*>(opened[0].c[1]->GetBuffer())[0], 600.0f);

    // Two windows on r against three on g.
    emit form->dataPage[0]->sortButtons[1]->commandSent(1027 + 1);
    setList(form->dataPage[0], 0, "0-1");
    setList(form->dataPage[1], 0, "0-2");
    form->OnViewNew();
    // Channels are matched window by window, so two on red against three on green cannot be
    // paired. The run stops with a message before the opener is called, and the record stays at
    // one.
    EXPECT_EQ(form->StatusText(), kDifferentWindows);
    EXPECT_EQ(opened.size(), 1u);

    // Blue alone makes its windows by itself.
    typeName(form->dataPage[0], "");
    typeName(form->dataPage[1], "");
    typeName(form->dataPage[2], "gb");
    setList(form->dataPage[2], 0, "2");
    form->OnViewNew();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].c[0], nullptr);
    EXPECT_EQ(opened[1].c[1], nullptr);
    ASSERT_NE(opened[1].c[2], nullptr);
    EXPECT_EQ(opened[1].name, "+gb");
    // Plane 2 of gb, element 1: 900 + 200 + 1 = 1101. The empty red and green pages arrive as null
    // arrays and do not stop the run.
    EXPECT_EQ(static_cast<const float*>(opened[1].c[2]->GetBuffer())[1], 1101.0f);
}

// Without a replaced opener the run opens real RGB windows: red and blue with data, green
// left empty.
TEST_F(NewDisplay, CompositeRunOpensAnRgbWindow)
{
    ramp("ra", 16, 8, 3);
    ramp("bb", 16, 8, 3, 300);
    auto* form = open<CFormNewRgb>(NewRgbOwner(), CmdViewRgb);
    ASSERT_NE(form, nullptr);
    typeName(form->dataPage[0], "ra");
    typeName(form->dataPage[2], "bb");
    setList(form->dataPage[2], 0, "2");
    const int before = subWindows();
    // Painting the new window (its read-out goes to the main frame's status bar) leaves no
    // painter open across another widget's paint.
    static std::vector<std::string> warnings;
    warnings.clear();
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything,
    // which is why the list it fills is static and is cleared first. The old handler goes back
    // after the events are processed, because the painting happens there.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) {
            warnings.push_back(text.toStdString());
        });
    form->OnViewNew();
    QApplication::processEvents();
    qInstallMessageHandler(previous);
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("active painter"), std::string::npos) << w;
    EXPECT_EQ(form->StatusText(), "");
    EXPECT_EQ(subWindows(), before + 1);
    CWindowSpace& w = globalWindowSpace();
    CViewRgb* view = nullptr;
    for (int i = 0; i < w.GetCount(); ++i)
        if (WindowItem* item = w.GetData(i); item && (item->kind & CMdiView::kKindRgb))
            view = dynamic_cast<CViewRgb*>(item->view);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_data[0], nullptr);
    EXPECT_EQ(view->m_data[1], nullptr);
    ASSERT_NE(view->m_data[2], nullptr);
    EXPECT_STREQ(view->m_data[0]->GetName(), "rgb00.r");
    EXPECT_STREQ(view->m_data[2]->GetName(), "rgb00.b");
    EXPECT_EQ(view->m_data[2]->GetRes(2), 1u);
    // Plane 2 of bb: element (3, 1) is 300 + 200 + 10 + 3.
    EXPECT_EQ(static_cast<const float*>(view->m_data[2]->GetBuffer())[16 + 3], 513.0f);
    ASSERT_NE(view->Look(), nullptr);
    EXPECT_EQ(view->Look()->kind, CMdiView::kKindRgb);
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_TRUE(view->Frame()->windowTitle().contains(QStringLiteral("rgb00")));
}

TEST_F(NewDisplay, ScatterPlotsPairPagesAndTransformX)
{
    COstData* x = ramp("x", 8, 3);
    auto* px = static_cast<float*>(x->GetBuffer());
    // Uneven values keep the transform from being mostly zeros, where a wrong order or sign could
    // go unnoticed. Element 8, the first of row 1, is 56 % 5 - 1.5 * 2 = -2.
    for (int i = 0; i < 24; ++i)
        px[i] = float((i * 7) % 5) - 1.5f * float(i % 3);
    ramp("y", 8, 3, 1, 50);
    auto* form = open<CFormNewXy>(NewXyOwner(), CmdViewXy);
    ASSERT_NE(form, nullptr);
    typeName(form->dataPage[0], "x");
    typeName(form->dataPage[1], "y");
    EXPECT_EQ(form->StatusText(), "first caption= xy00");
    EXPECT_EQ(form->resolution[0]->text(), "x resolution (8,1,1,1) in 1 plots");

    // 2 plots against 3.
    emit form->dataPage[0]->sortButtons[1]->commandSent(1027 + 2);
    setList(form->dataPage[0], 0, "0-1");
    setList(form->dataPage[1], 0, "0-2");
    form->OnViewNew();
    EXPECT_EQ(form->StatusText(), kDifferentWindows);
    EXPECT_TRUE(views(CMdiView::kKindXy).empty());

    // Two rows on each page now pair up by position: row 1 of x with row 0 of y, then row 2 with
    // row 2. So xy00.x holds row 1 of x, and xy01.y holds row 2 of y, whose element 3 is 50 + 20 +
    // 3 = 73.
    setList(form->dataPage[0], 0, "1-2");
    setList(form->dataPage[1], 0, "0,2");
    form->ftPage[0]->ftBox->click();
    // Scaled by 1/sqrt(n) and chopped after the transform.
    form->ftPage[0]->chopBeforeBox->setChecked(false);
    form->ftPage[0]->chopAfterBox->setChecked(true);
    form->ftPage[0]->scaleBox->setChecked(true);
    form->ftPage[0]->inverseBox->setChecked(false);
    EXPECT_EQ(form->sheet->tabText(2), "x ft on");
    form->OnViewNew();
    const COstData* x0 = globalDataSpace().FindData("xy00.x");
    const COstData* y1 = globalDataSpace().FindData("xy01.y");
    ASSERT_NE(x0, nullptr);
    ASSERT_NE(y1, nullptr);
    EXPECT_EQ(views(CMdiView::kKindXy).size(), 2u);
    // The transform was switched on for the x page alone, so x turns complex while y stays real.
    EXPECT_EQ(x0->GetType(), kTypeComplexR4);
    EXPECT_EQ(y1->GetType(), kTypeR4);
    EXPECT_EQ(static_cast<const float*>(y1->GetBuffer())[3], 50.0f + 20.0f + 3.0f);
    TempDir dir;
    writeFileBytes(dir / "x", px, 24 * sizeof(float));
    // NumPy works out the same transform separately: row 1 of x, divided by sqrt(8), with the sign
    // of every second output flipped because the chop comes after the transform. Real and
    // imaginary parts are printed alternately, the layout of the complex array, so 8 points give
    // the 16 numbers compared below.
    const PeerResult r = runPython("import numpy as np\n"
                                   "v=np.fromfile('" + (dir / "x").string() + "',dtype=np.float32).reshape(3,8)\n"
                                   "f=np.fft.fft(v[1].astype(np.float64))/np.sqrt(8)*(-1.0)**np.arange(8)\n"
                                   "print(' '.join(repr(float(t)) for t in np.stack([f.real,f.imag],-1).ravel()))\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    ASSERT_EQ(x0->GetRes(0), 8u);
    const auto* c = static_cast<const float*>(x0->GetBuffer());
    for (int i = 0; i < 16; ++i) {
        float e = 0;
        ASSERT_TRUE(in >> e);
        EXPECT_NEAR(c[i], e, 1e-4f) << i;
    }
}

// The display pages' number fields typed into one key at a time through the window: "view new"
// takes a whole number (within the page's own limits) or gives the exchange's message with the
// focus and makes nothing.
TEST_F(NewDisplay, DisplayPageFieldsTakeWhatWasTypedOrSayWhy)
{
    auto showPage = [](CFormNew* form, QWidget* page) {
        QTabBar* bar = form->sheet->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(form->sheet->indexOf(page)).center());
        QApplication::processEvents();
    };
    // Describes a field with limits: a value from 1 to the limit counts as itself, and anything
    // else becomes NaN, meaning the field must refuse it. With a limit of 5, typing 5 gives 5,
    // while 0 and 6 give NaN.
    auto within = [](int limit) {
        return [limit](double v) { return v >= 1 && v <= limit ? v : std::nan(""); };
    };
    // One row of the field table. The member points into the option object the form writes to. A
    // null effect is given for fields without limits of their own, and readsWhileTyping marks
    // those whose option follows the typing before "view new" is pressed.
    struct Field {
        const char* label;
        QLineEdit* edit;
        QWidget* page;
        std::int32_t* member;
        std::function<double(double)> effect;
        bool readsWhileTyping;
    };
    auto run = [&](CFormNew* form, const std::vector<Field>& fields) {
        for (const Field& d : fields) {
            ExchangedField f;
            f.label = d.label;
            f.kind = FieldKind::Whole;
            // Fetching the edit also brings its page to the front by clicking the tab, since keys
            // sent through the window can reach a field only while its page is showing.
            f.edit = [form, d, &showPage] {
                showPage(form, d.page);
                return d.edit;
            };
            f.use = [form] {
                ClickThroughWindow(form->viewButton);
                QApplication::processEvents();
            };
            // The 32-bit option is widened to double without loss, so it can be compared with an
            // effect that uses NaN for a refusal.
            f.value = [member = d.member] { return double(*member); };
            f.effect = d.effect;
            f.readsWhileTyping = d.readsWhileTyping;
            f.base = "3";
            // Plots of both kinds are counted before the table runs, because accepted values press
            // "view new" too and the count must still be the same afterwards.
            const std::size_t windows = views(CMdiView::kKind1d).size() + views(CMdiView::kKind2d).size();
            CheckFieldTable(f, messages);
            // No data is chosen: nothing is made, whatever was typed.
            EXPECT_EQ(views(CMdiView::kKind1d).size() + views(CMdiView::kKind2d).size(), windows);
        }
    };
    auto* one = open<CFormNew1d>(New1dOwner(), CmdView1d);
    ASSERT_NE(one, nullptr);
    CNew1d& o = CNew1d::Instance();
    run(one,
        std::vector<Field> { { "count", one->displayPage->countEdit, one->displayPage, &o.counter, nullptr, true },
            { "scroll rate", one->displayPage->scrollEdit, one->displayPage, &o.scrollTime,
                within(qv::display::kMaxScrollTime), false },
            { "plot width", one->displayPage->widthEdit, one->displayPage, &o.plotWidth, within(qv::display::kMaxPlotSide),
                false },
            { "plot height", one->displayPage->heightEdit, one->displayPage, &o.plotHeight, within(qv::display::kMaxPlotSide),
                false },
            { "line thickness", one->axisPage->thickEdit, one->axisPage, &o.thick, nullptr, true },
            { "symbol size", one->axisPage->symsizeEdit, one->axisPage, &o.symsize, nullptr, true } });
    auto* two = open<CFormNew2d>(New2dOwner(), CmdView2d);
    ASSERT_NE(two, nullptr);
    CNew2d& t = CNew2d::Instance();
    run(two,
        std::vector<Field> { { "count", two->displayPage->countEdit, two->displayPage, &t.counter, nullptr, true },
            { "scroll rate", two->displayPage->scrollEdit, two->displayPage, &t.scrollTime,
                within(qv::display::kMaxScrollTime), false } });
}

} // namespace
} // namespace qv::test
