#pragma once
// The whole program started through its own wiring, its main window up and active, for the
// tests that open tool windows as the user does: data windows made on small arrays, a click
// on a window's title bar to activate it, then the main frame's command.

#include "app/program_wiring.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/main_window.h"
#include "tests/tools/layout_check.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "shell/mfi_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

namespace qv::test {

class WholeProgram : public ShellFixture {
protected:
    void SetUp() override
    {
        globals = std::make_unique<AppGlobals>();
        qv::WireProgram(*globals);
        ASSERT_EQ(globals->app.InitInstance(), 1);
        qv::WireAfterStart();
        ShowMainWindow(frame(), QSize(1600, 1000));
    }
    void TearDown() override
    {
        frame().MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stop();
    }
    // An r4 array of the global data space with values i mod 23.
    COstData* ramp(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz = 1)
    {
        COstData* a = globalDataSpace().NewData(kTypeR4, nx, ny, nz, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < a->GetCount(); ++i)
            p[i] = float(i % 23);
        return a;
    }
    // A click on the window's title bar, as the user activates it.
    static void click(QMdiSubWindow* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, 8));
        QApplication::processEvents();
    }
    // The user activates the window and gives the main frame's command; the form of the tool
    // window that command opened (null when none opened).
    template <class Form> Form* openTool(QMdiSubWindow* window, int command, CMfiTool& tool)
    {
        if (window)
            click(window);
        if (!frame().RunCommand(command))
            return nullptr;
        QApplication::processEvents();
        return tool.Frame() ? qobject_cast<Form*>(tool.Frame()->widget()) : nullptr;
    }
    // The faults of a window, page by page of every sheet in it.
    static std::vector<std::string> faultsOf(QWidget* window)
    {
        std::vector<std::string> out;
        const QList<QTabWidget*> sheets = window->findChildren<QTabWidget*>();
        if (sheets.isEmpty())
            return LayoutFaults(window);
        for (QTabWidget* sheet : sheets) {
            const int was = sheet->currentIndex();
            for (int i = 0; i < sheet->count(); ++i) {
                sheet->setCurrentIndex(i);
                QApplication::processEvents();
                for (const std::string& f : LayoutFaults(window))
                    out.push_back("page \"" + sheet->tabText(i).toStdString() + "\": " + f);
            }
            sheet->setCurrentIndex(was);
        }
        return out;
    }
};

} // namespace qv::test
