/*
 * Starts the complete shell for each desktop test, closes it afterwards, and gives the tests short
 * ways to fill the global data space and to drive the desktop list and the menu bar. SetUp
 * registers the view kinds and the desktop before InitInstance and only then shows the frame. The
 * helpers work on that running program, so row and choose need an open desktop form, while listed
 * returns an empty list without one.
 */
#include "tests/shell/desk/desk_fixture.h"

#include "core/element_type.h"
#include "shell/controls/controls.h"
#include "shell/desk/desk_install.h"
#include "shell/desk/desktop.h"
#include "views/edit/view_edit.h"
#include "views/oned/view1d.h"
#include "views/twod/view2d.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace qv::test {

void DeskFixture::SetUp()
{
    // The desktop object is global to the process, so settings changed by one test would otherwise
    // reach the next.
    qv::desktop().settings = {};
    globals = std::make_unique<AppGlobals>();
    qv::views::RegisterViewKinds(globals->app);
    qv::views::RegisterEditKind(globals->app);
    qv::views::Register1dKind(globals->app);
    qv::RegisterDesk(globals->app);
    ASSERT_EQ(globals->app.InitInstance(), 1);
    frame().resize(1200, 900);
    frame().show();
    flush();
}

void DeskFixture::TearDown()
{
    frame().MdiArea()->closeAllSubWindows();
    flush();
    stop();
}

void DeskFixture::flush()
{
    QApplication::processEvents();
    // Outside an event loop processEvents leaves deleteLater requests pending, so they are sent
    // here; otherwise closed windows would still exist after a flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

COstData* DeskFixture::floats(const char* name, std::uint64_t nx, std::uint64_t ny)
{
    COstData* a = qv::globalDataSpace().NewData(qv::kTypeR4, nx, ny, 1, 1, 1, 1, name);
    auto* p = static_cast<float*>(a->GetBuffer());
    for (std::uint64_t i = 0; i < nx * ny; ++i)
        p[i] = float(i);
    return a;
}

CFormDesktop* DeskFixture::form() const
{
    return qv::desktop().Form();
}

std::vector<std::string> DeskFixture::listed() const
{
    std::vector<std::string> out;
    if (CFormDesktop* f = form())
        for (int r = 0; r < f->List()->topLevelItemCount(); ++r)
            out.push_back(f->List()->topLevelItem(r)->text(0).toStdString());
    return out;
}

QTreeWidgetItem* DeskFixture::row(const char* name) const
{
    for (int r = 0; r < form()->List()->topLevelItemCount(); ++r)
        if (form()->List()->topLevelItem(r)->text(0) == name)
            return form()->List()->topLevelItem(r);
    return nullptr;
}

void DeskFixture::choose(std::initializer_list<const char*> names)
{
    form()->List()->clearSelection();
    for (const char* n : names)
        row(n)->setSelected(true);
    // Selecting rows in code is no click, so the form's click handler runs once, after the whole
    // selection is set.
    form()->OnClick();
}

QAction* DeskFixture::menuEntry(const std::vector<const char*>& path)
{
    QList<QAction*> level = frame().menuBar()->actions();
    QAction* found = nullptr;
    for (const char* part : path) {
        if (found) {
            if (!found->menu())
                return nullptr;
            // The entries are read only after this signal, so whatever its slots add or change on
            // opening is seen.
            emit found->menu()->aboutToShow();
            level = found->menu()->actions();
        }
        found = nullptr;
        for (QAction* a : level)
            if (a->text() == part)
                found = a;
        if (!found)
            return nullptr;
    }
    return found;
}

} // namespace qv::test
