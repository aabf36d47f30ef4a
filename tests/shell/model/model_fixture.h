#pragma once
// Fake data windows on core's CMdiView that record the commands they receive and answer
// command states, inside a data space and window space of their own.

#include "core/data_space.h"
#include "core/element_type.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "shell/command_target.h"
#include "shell/model/routing.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qv::test {

class FakeView : public CMdiView, public CommandTarget {
public:
    explicit FakeView(int kind)
        : CMdiView(kind)
    {
    }
    void HandleCommand(int id) override
    {
        received.push_back(id);
        if (id == throwOn)
            throw "view failed";
    }
    bool handle(int id) override
    {
        HandleCommand(id);
        return true;
    }
    std::optional<CommandState> state(int id) const override
    {
        if (disabled.count(id))
            return CommandState { false, false, false };
        return std::nullopt;
    }

    std::vector<int> received;
    std::set<int> disabled;
    int throwOn = 0;
};

class ModelFixture : public ::testing::Test {
protected:
    ModelFixture();
    ~ModelFixture() override;

    // A float array of the sizes, element i holding i * 0.5 + offset.
    COstData* floats(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz = 1,
        float offset = 0);
    // A window of the kind showing the arrays in its slots, named and selected.
    FakeView& window(int kind, const char* name, int selection, std::vector<COstData*> arrays);
    std::vector<float> values(const COstData* array) const;

    RecordingHostScope host;
    CDataSpace data;
    CWindowSpace windows;
    ScopedGlobalDataSpace dataScope { data };
    ScopedGlobalWindowSpace windowScope { windows };
    std::vector<std::unique_ptr<FakeView>> views;
    // The routing's view of the frame.
    bool historyActive = false;
    bool desktopActive = false;
    std::vector<int> historyCommands;
};

} // namespace qv::test
