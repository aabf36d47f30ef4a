#pragma once
// Spaces, a recording host, a form that records the commands its controls pass on, and a
// menu runner that records every popup and picks an item by text, so no menu loop blocks.

#include "core/data_space.h"
#include "core/window_space.h"
#include "shell/command_target.h"
#include "shell/controls/controls.h"
#include "tests/support/recording_host.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::test {

class CommandForm : public QWidget, public qv::CommandTarget {
public:
    std::vector<int> received;
    bool handle(int id) override
    {
        received.push_back(id);
        return true;
    }
    std::optional<qv::CommandState> state(int) const override { return std::nullopt; }
};

struct ShownItem {
    std::string text;
    bool checked;
};

class ControlsTest : public ::testing::Test {
protected:
    CDataSpace data;
    CWindowSpace windows;
    qv::ScopedGlobalDataSpace globalData { data };
    qv::ScopedGlobalWindowSpace globalWindows { windows };
    RecordingHostScope rec;
    CommandForm form;
    std::vector<std::vector<ShownItem>> menus; // every popup shown, its items
    std::string pick; // the item text the next popups choose ("" none)

    void SetUp() override
    {
        form.resize(400, 300);
        qv::controls::SetMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            std::vector<ShownItem> items;
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                items.push_back({ a->text().toStdString(), a->isChecked() });
                if (!chosen && a->text().toStdString() == pick)
                    chosen = a;
            }
            menus.push_back(items);
            return chosen;
        });
    }
    void TearDown() override { qv::controls::SetMenuRunner(nullptr); }
    std::vector<std::string> lastTexts() const
    {
        std::vector<std::string> t;
        if (!menus.empty())
            for (const auto& i : menus.back())
                t.push_back(i.text);
        return t;
    }
};

} // namespace qv::test
