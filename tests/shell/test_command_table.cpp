// Every item of the menus, popups and toolbars of every window kind leads to a handler or is
// disabled by its kind's state rule, and choosing an enabled item through the main frame's
// routing reaches its handler. The probe (command_probe.cpp) runs the whole program.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct ProbeItem {
    int id = 0;
    bool enabled = false;
    bool handler = false;
    std::string text;
};

struct ProbeRun {
    int exitCode = -1;
    std::vector<ProbeItem> items;
    std::map<int, bool> chosen; // id -> reached (false when any choice of it missed)
    std::string errors;
};

const ProbeRun& probe(const std::string& kind)
{
    static std::map<std::string, ProbeRun> runs;
    if (const auto it = runs.find(kind); it != runs.end())
        return it->second;
    ProbeRun& run = runs[kind];
    QProcess p;
    p.start(QStringLiteral(QV_COMMAND_PROBE), { QString::fromStdString(kind), "choose" });
    if (!p.waitForFinished(300000)) {
        p.kill();
        run.errors = "probe did not finish";
        return run;
    }
    run.exitCode = p.exitCode();
    run.errors = p.readAllStandardError().toStdString();
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QStringList w = line.split(' ');
        if (w.size() >= 4 && w[0] == "item") {
            ProbeItem it;
            it.id = w[1].toInt();
            it.enabled = w[2] == "enabled";
            it.handler = w[3] == "handler";
            it.text = line.section(' ', 4).toStdString();
            run.items.push_back(it);
        } else if (w.size() == 3 && w[0] == "chose") {
            const int id = w[1].toInt();
            const bool reached = w[2] == "reached";
            const auto c = run.chosen.find(id);
            run.chosen[id] = (c == run.chosen.end() || c->second) && reached;
        }
    }
    return run;
}

const std::vector<std::string> kKinds
    = { "none", "1d", "2d", "rgb", "xy", "edit", "desktop", "history" };

const ProbeItem* findItem(const ProbeRun& run, int id)
{
    for (const ProbeItem& it : run.items)
        if (it.id == id)
            return &it;
    return nullptr;
}

TEST(CommandTableTest, EveryEnabledItemHasAHandlerThatTheRoutingReaches)
{
    for (const std::string& kind : kKinds) {
        SCOPED_TRACE(kind);
        const ProbeRun& run = probe(kind);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        ASSERT_FALSE(run.items.empty());
        std::map<int, bool> stateOf; // an id that stands twice shows one state everywhere
        for (const ProbeItem& it : run.items) {
            EXPECT_FALSE(it.enabled && !it.handler) << it.id << " " << it.text;
            if (const auto [s, fresh] = stateOf.emplace(it.id, it.enabled); !fresh) {
                EXPECT_EQ(s->second, it.enabled) << it.id << " " << it.text;
            }
            if (const auto c = run.chosen.find(it.id); c != run.chosen.end()) {
                EXPECT_TRUE(c->second) << "chosen but not run: " << it.id << " " << it.text;
            }
        }
    }
}

// The items that have a handler but are disabled in the probe's context (fresh arrays,
// no ROI, no undo step, no zoom), each with the state rule that disables it.
struct DisabledRule {
    const char* kind;
    int first;
    int last;
    const char* rule;
};
const DisabledRule kDisabledRules[] = {
#include "tests/shell/command_table_disabled.inc"
};

TEST(CommandTableTest, DisabledItemsAreThoseTheirStateRulesDisable)
{
    for (const std::string& kind : kKinds) {
        SCOPED_TRACE(kind);
        const ProbeRun& run = probe(kind);
        for (const ProbeItem& it : run.items) {
            if (it.enabled || !it.handler)
                continue;
            bool ruled = false;
            for (const DisabledRule& r : kDisabledRules)
                ruled = ruled
                    || (kind == r.kind && it.id >= r.first && it.id <= (r.last ? r.last : r.first));
            EXPECT_TRUE(ruled) << "disabled without a rule: " << it.id << " " << it.text;
        }
    }
}

TEST(CommandTableTest, ToolsAndFormsOpenFromTheMenusThatCarryThem)
{
    // 2-D: spin, time arrival, refresh and caption; no window: pipe, allocate, filter and
    // the new-display forms of every kind at their pages.
    const std::pair<std::string, std::vector<int>> kCases[] = {
        { "2d", { 25073, 25075, 25520, 25003, 25290, 25022, 25058 } },
        { "1d", { 25003, 25238, 25290, 25520, 25018 } },
        { "rgb", { 25003, 25018, 25430, 25470, 25520, 25052 } },
        { "none", { 25058, 25163, 25022, 25161, 25162, 25166, 25167, 25382, 25384, 25385, 25386,
                      25387 } },
        { "edit", { 25275, 25280, 25355, 25324 } },
    };
    for (const auto& [kind, ids] : kCases) {
        const ProbeRun& run = probe(kind);
        for (int id : ids) {
            SCOPED_TRACE(kind + " " + std::to_string(id));
            const ProbeItem* it = findItem(run, id);
            ASSERT_TRUE(it);
            EXPECT_TRUE(it->enabled);
            EXPECT_TRUE(it->handler);
        }
    }
}

} // namespace
