#pragma once
// The action of a menu bar path ("&2d functions/roi/mean and std/this slice\tenter"), its menus
// opened on the way as a click opens them (each shows what its window's state allows).

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <string_view>

namespace qv::test {

inline QAction* MenuBarItem(QMenuBar* bar, std::string_view path)
{
    QList<QAction*> level = bar->actions();
    std::string_view rest = path;
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view head = rest.substr(0, slash);
        const QString part = QString::fromUtf8(head.data(), qsizetype(head.size()));
        QAction* found = nullptr;
        for (QAction* a : level)
            if (a->text() == part)
                found = a;
        if (!found || slash == std::string_view::npos)
            return found;
        if (!found->menu())
            return nullptr;
        emit found->menu()->aboutToShow();
        level = found->menu()->actions();
        rest = rest.substr(slash + 1);
    }
}

} // namespace qv::test
