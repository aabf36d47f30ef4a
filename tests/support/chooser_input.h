#pragma once
// A user's hands on a file chooser and its dialog: the names its list shows, a name clicked in
// the list, the keyboard focus given to its name box, the dialog made the active window.

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <string>

namespace qv::test {

// The names a file chooser's list shows, sorted, joined by "|".
inline std::string listedNames(const QFileDialog& chooser)
{
    const auto* list = chooser.findChild<QListView*>("listView");
    if (!list)
        return "<no file list>";
    QStringList shown;
    const QAbstractItemModel* model = list->model();
    for (int r = 0; r < model->rowCount(list->rootIndex()); ++r)
        shown << model->index(r, 0, list->rootIndex()).data().toString();
    shown.sort();
    return shown.join("|").toStdString();
}

// Waits (at most 5 s: the list fills in the background) until the chooser's list shows
// these names; false when it does not.
inline bool waitForNames(const QFileDialog& chooser, const std::string& names)
{
    return QTest::qWaitFor([&] { return listedNames(chooser) == names; }, 5000);
}

// The chooser's name box, given the keyboard focus as a click would.
inline QLineEdit* focusNameBox(QFileDialog& chooser)
{
    auto* box = chooser.findChild<QLineEdit*>("fileNameEdit");
    if (box)
        box->setFocus();
    return box;
}

// Clicks a name in the chooser's file list, in the view it shows (list or details); false
// when the name is not listed.
inline bool clickName(QFileDialog& chooser, const QString& name)
{
    QAbstractItemView* view = nullptr;
    for (const char* which : { "listView", "treeView" })
        if (auto* v = chooser.findChild<QAbstractItemView*>(which); v && v->isVisible())
            view = v;
    if (!view)
        return false;
    QModelIndex item;
    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
        if (view->model()->index(r, 0, view->rootIndex()).data().toString() == name)
            item = view->model()->index(r, 0, view->rootIndex());
    // The view lays its items out a moment after it has been given them; a name further down
    // a long list is scrolled to, as a user scrolls to it.
    if (!item.isValid())
        return false;
    view->scrollTo(item);
    if (!QTest::qWaitFor(
            [&] { return view->viewport()->rect().contains(view->visualRect(item)); }, 5000))
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    return true;
}

// Shows the dialog as the active window, so that typed keys go where a user's keys go.
inline bool activated(QWidget& dialog)
{
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

} // namespace qv::test
