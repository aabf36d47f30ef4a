#pragma once
// A table of commands that an object offers: id, what it does, and optionally its state
// (without one, a registered command is enabled). The application's commands live in one.

#include "shell/command_target.h"

#include <functional>
#include <map>
#include <utility>

namespace qv {

class CommandTable : public CommandTarget {
public:
    using Handler = std::function<void()>;
    using StateFn = std::function<CommandState()>;

    void Register(int id, Handler handler, StateFn state = {})
    {
        commands_[id] = { std::move(handler), std::move(state) };
    }
    bool handle(int id) override
    {
        const auto it = commands_.find(id);
        if (it == commands_.end() || !it->second.first)
            return false;
        it->second.first();
        return true;
    }
    std::optional<CommandState> state(int id) const override
    {
        const auto it = commands_.find(id);
        if (it == commands_.end())
            return std::nullopt;
        if (it->second.second)
            return it->second.second();
        return CommandState { static_cast<bool>(it->second.first), false, false };
    }
    bool runs(int id) const override
    {
        const auto it = commands_.find(id);
        return it != commands_.end() && it->second.first;
    }

private:
    std::map<int, std::pair<Handler, StateFn>> commands_;
};

} // namespace qv
