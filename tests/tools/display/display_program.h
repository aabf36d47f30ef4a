#pragma once
// The shell with the display tools, started as the program starts them, its main window up
// and active. Data windows open in the main frame's area; the user chooses them by clicks on
// their title bars (Shift adds a window to the choice) and opens a tool by the main frame's
// command, which the tool window then follows as the choice changes.

#include "tools/display/display_install.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "shell/main_frame.h"
#include "shell/mfi_window.h"
#include "shell/model/mfi.h"
#include "tests/shell/program_link.h"
#include "views/twod/view2d.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <initializer_list>

namespace qv::test {

class DisplayToolsProgram : public ProgramShellFixture {
protected:
    void SetUp() override
    {
        globals = std::make_unique<AppGlobals>();
        RegisterDisplayTools(globals->app);
        ASSERT_EQ(globals->app.InitInstance(), 1);
        frame().resize(1600, 1000);
        frame().show();
        frame().activateWindow();
        QApplication::setActiveWindow(&frame());
        (void)QTest::qWaitForWindowActive(&frame());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        frame().MdiArea()->closeAllSubWindows();
        flush();
        stop();
    }
    // Runs the deferred deletions of closed windows.
    static void flush()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    // An r4 array of the global data space with values f(i).
    template <class F>
    static COstData* floats(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
        F f, std::uint64_t nt = 1)
    {
        COstData* a = globalDataSpace().NewData(kTypeR4, nx, ny, nz, nt, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < a->GetCount(); ++i)
            p[i] = f(i);
        return a;
    }
    static CView2d* viewOf(CFrame2d* frame)
    {
        return frame ? static_cast<CView2d*>(frame->widget()) : nullptr;
    }
    static QMdiSubWindow* frameOf(QWidget* view)
    {
        for (QWidget* p = view; p; p = p->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
                return sub;
        return nullptr;
    }
    // A click on the title bar of the view's window, as the user activates it.
    static void click(QWidget* view, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMdiSubWindow* w = frameOf(view);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, modifiers, QPoint(w->width() / 2, 8));
        QApplication::processEvents();
    }
    // The user chooses these windows: a click on the first one's title bar, Shift-clicks on
    // the others'.
    template <class View> static void pick(std::initializer_list<View*> views)
    {
        bool first = true;
        for (View* v : views) {
            click(v, first ? Qt::NoModifier : Qt::ShiftModifier);
            first = false;
        }
    }
    // The user types the text into the edit, key by key: what it adds to the edit's text, or
    // the whole text over a selection of the old one (nothing: the old text deleted).
    static void typeInto(QLineEdit* edit, const char* text)
    {
        edit->setFocus();
        const QString want = QString::fromUtf8(text);
        if (!edit->text().isEmpty() && want.startsWith(edit->text())) {
            edit->end(false);
            QTest::keyClicks(edit, want.mid(edit->text().size()));
        } else {
            edit->selectAll();
            if (want.isEmpty())
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(edit, want);
        }
        ASSERT_EQ(edit->text(), want);
    }
    // A click on a check box's tick, at its left end (a wide box takes no click past its text).
    static void tick(QAbstractButton* box)
    {
        const int h = box->height();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(h / 2, h / 2));
    }
    // The main frame's command, as its menu entry runs it; the form of the tool window it
    // opened (null when none opened).
    template <class Form> Form* open(int command, CMfiTool& tool)
    {
        if (!frame().RunCommand(command))
            return nullptr;
        flush();
        return tool.Frame() ? qobject_cast<Form*>(tool.Frame()->widget()) : nullptr;
    }
    // The user chooses the windows and gives the command.
    template <class Form, class View>
    Form* open(int command, CMfiTool& tool, std::initializer_list<View*> views)
    {
        pick(views);
        return open<Form>(command, tool);
    }
};

} // namespace qv::test
