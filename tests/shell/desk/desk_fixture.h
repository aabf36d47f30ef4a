#pragma once
// The whole shell with the view kinds and the desktop registered, as the program starts it.

#include "tests/shell/program_link.h"

#include "core/data_space.h"
#include "core/window_space.h"
#include "shell/desk/desktop.h"

#include <QApplication>

#include <initializer_list>
#include <string>
#include <vector>

class QAction;
class QTreeWidgetItem;

namespace qv::test {

class DeskFixture : public ProgramShellFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    static void flush();
    // A float array of the given sizes filled with 0, 1, 2, ...
    COstData* floats(const char* name, std::uint64_t nx, std::uint64_t ny);
    // The names listed by the desktop, in order.
    std::vector<std::string> listed() const;
    CFormDesktop* form() const;
    // The desktop's row of an array name, and choosing rows as clicks choose them.
    QTreeWidgetItem* row(const char* name) const;
    void choose(std::initializer_list<const char*> names);
    // The entry at a path of the main frame's menu bar, its menus opened as a click opens
    // them; null when the path is not there.
    QAction* menuEntry(const std::vector<const char*>& path);
};

} // namespace qv::test
