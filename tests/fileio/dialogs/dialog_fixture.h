#pragma once
// The dialogs' tests: a fresh global data space and recording host, a temporary folder,
// modal dialogs answered by the test, and the view hooks recording what would open.

#include "core/data_space.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/open_options.h"
#include "shell/modal.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

class DialogTest : public ::testing::Test {
protected:
    DialogTest()
        : spaceScope_(space)
    {
        space.InitReservedData();
        space.SetUniqueNames();
        savedOpen_ = openOptions();
        savedLoad_ = loadOptions();
        openOptions() = COpen {};
        loadOptions() = CLoad {};
        fileioHooks() = FileioHooks {};
        fileioHooks().display1d = [this](COstData* d, int, int) {
            views.push_back({ 1, d });
            return true;
        };
        fileioHooks().display2d = [this](COstData* d, int, int) {
            views.push_back({ 2, d });
            return true;
        };
        ModalHooks hooks;
        hooks.dialog = [this](QDialog& d) {
            dialogs.push_back(d.objectName().toStdString());
            return onDialog ? onDialog(d) : int(QDialog::Rejected);
        };
        hooks.message = [this](const QString& m) { messages.push_back(m.toStdString()); };
        setModalHooks(std::move(hooks));
    }
    ~DialogTest() override
    {
        setModalHooks({});
        fileioHooks() = FileioHooks {};
        openOptions() = savedOpen_;
        loadOptions() = savedLoad_;
    }

    std::string file(const std::string& name) const { return (dir / name).string(); }
    // The chooser shows the test's folder.
    void showFolder(QFileDialog& chooser) const
    {
        chooser.setDirectory(QString::fromStdString(dir.path().string()));
    }
    // Writes count float32 values made by value(i).
    template <class F> std::string floats(const std::string& name, int count, F value)
    {
        std::vector<float> v(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            v[static_cast<std::size_t>(i)] = value(i);
        writeFileBytes(file(name), v.data(), v.size() * sizeof(float));
        return file(name);
    }

    struct View {
        int kind;
        COstData* data;
    };
    std::vector<View> views;
    std::vector<std::string> dialogs;
    std::vector<std::string> messages;
    std::function<int(QDialog&)> onDialog;
    CDataSpace space;
    RecordingHostScope host;
    TempDir dir;

private:
    ScopedGlobalDataSpace spaceScope_;
    COpen savedOpen_;
    CLoad savedLoad_;
};

} // namespace qv::test
