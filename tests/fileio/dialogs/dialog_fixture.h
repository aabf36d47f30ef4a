/*
 * Redirects process-wide hooks and option records into one test object, so dialog code runs
 * without a person or a real view. What that code asks to display, pop up or report lands in
 * vectors that the test reads afterwards. The constructor saves the options and installs the
 * hooks; the destructor undoes both, so one test's settings don't reach the next.
 */
#pragma once
// The dialogs' tests: a fresh global data space and recording host, a temporary folder,
// modal dialogs answered by the test, and the view hooks recording what would open.

#include "core/data_space.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/open_options.h"
#include "shell/modal.h"
#include "tests/support/chooser_input.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <QDialog>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::test {

class DialogTest : public ::testing::Test {
protected:
    DialogTest()
        : spaceScope_(space)
    {
        space.InitReservedData();
        space.SetUniqueNames();
        // Saved before the resets below; otherwise the destructor would put back defaults.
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
        // onDialog is looked up when a dialog runs, so a test may set it after construction.
        // Without one, the dialog is recorded and rejected.
        hooks.dialog = [this](QDialog& d) {
            dialogs.push_back(d.objectName().toStdString());
            return onDialog ? onDialog(d) : int(QDialog::Rejected);
        };
        hooks.message = [this](const QString& m) { messages.push_back(m.toStdString()); };
        setModalHooks(std::move(hooks));
    }
    ~DialogTest() override
    {
        // The hooks capture this, so they go before the members they write to are destroyed.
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
        // Raw floats in host byte order, no header: count 3 gives 12 bytes.
        std::vector<float> v(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            v[static_cast<std::size_t>(i)] = value(i);
        writeFileBytes(file(name), v.data(), v.size() * sizeof(float));
        return file(name);
    }

    struct View {
        int kind;
        // Stored as the hook received it; nothing here deletes it or keeps it alive.
        COstData* data;
    };
    std::vector<View> views;
    std::vector<std::string> dialogs;
    std::vector<std::string> messages;
    std::function<int(QDialog&)> onDialog;
    // Declared before spaceScope_, so it is built before that scope and outlives it.
    CDataSpace space;
    RecordingHostScope host;
    TempDir dir;

private:
    ScopedGlobalDataSpace spaceScope_;
    COpen savedOpen_;
    CLoad savedLoad_;
};

} // namespace qv::test
