// Inserting and finding names in the global-style data space (sorted, unique names). The
// bound of each case, NAME.peer, is a std::map doing the same work: a lookup before every
// insertion (as the unique-name rule does) and the same finds. The time per name of both may
// grow with log n only, so the ratio stays flat from 1,000 to 100,000 names.

#include "core/data_space.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Makes n distinct names, zero-padded to seven digits so that text order equals number order, as
// in wave_0000042. The shuffle keeps insertions from arriving already sorted, and its fixed seed
// gives the data space and its peer the same order.
std::vector<std::string> makeNames(int n)
{
    std::vector<std::string> names;
    names.reserve(std::size_t(n));
    char text[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "wave_%07d", i);
        names.emplace_back(text);
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(42));
    return names;
}

void insertSpace(benchmark::State& state)
{
    auto names = makeNames(int(state.range(0)));
    for (auto _ : state) {
        auto space = std::make_unique<CDataSpace>();
        space->InitReservedData();
        space->SetUniqueNames();
        for (const auto& n : names)
            benchmark::DoNotOptimize(space->NewData(n.c_str()));
        // The pause covers only the destruction; creating the space and its two set-up calls are
        // timed along with the insertions.
        state.PauseTiming();
        space.reset(); // destruction is not timed
        state.ResumeTiming();
    }
}

void insertMap(benchmark::State& state)
{
    auto names = makeNames(int(state.range(0)));
    for (auto _ : state) {
        auto map = std::make_unique<std::map<std::string, std::unique_ptr<COstData>>>();
        for (const auto& n : names) {
            std::string name = n;
            // The generated names are distinct, so the body never runs here, but the lookup in the
            // condition is paid for each name. A repeated "a" would be stored as "a.".
            while (map->count(name))
                name += '.';
            benchmark::DoNotOptimize(map->emplace(name, std::make_unique<COstData>()));
        }
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
}

// The space is filled once, outside the timed loop, so only the finds are measured.
void findSpace(benchmark::State& state)
{
    auto names = makeNames(int(state.range(0)));
    CDataSpace space;
    space.InitReservedData();
    space.SetUniqueNames();
    for (const auto& n : names)
        space.NewData(n.c_str());
    // Another seed than in makeNames, so names are not looked up in the order they were inserted.
    // findMap uses the same seed and thus the same order.
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    for (auto _ : state)
        for (const auto& n : names)
            benchmark::DoNotOptimize(space.FindData(n.c_str()));
}

void findMap(benchmark::State& state)
{
    auto names = makeNames(int(state.range(0)));
    std::map<std::string, std::unique_ptr<COstData>> map;
    // No lookup comes first, unlike in insertMap, since this filling is not timed.
    for (const auto& n : names)
        map.emplace(n, std::make_unique<COstData>());
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    for (auto _ : state)
        for (const auto& n : names)
            benchmark::DoNotOptimize(map.find(std::string(n.c_str())));
}

} // namespace

// One iteration handles all n names, so the reported time must be divided by n to get the time per
// name. #n puts the size into the name, giving for example dataspace_find_1000 and
// dataspace_find_1000.peer.
#define QV_SPACE_CASES(n)                                                                          \
    BENCHMARK(insertSpace)->Name("dataspace_insert_" #n)->Arg(n)->Unit(benchmark::kMillisecond);   \
    BENCHMARK(insertMap)                                                                           \
        ->Name("dataspace_insert_" #n ".peer")                                                     \
        ->Arg(n)                                                                                   \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK(findSpace)->Name("dataspace_find_" #n)->Arg(n)->Unit(benchmark::kMillisecond);       \
    BENCHMARK(findMap)->Name("dataspace_find_" #n ".peer")->Arg(n)->Unit(benchmark::kMillisecond);

QV_SPACE_CASES(1000)
QV_SPACE_CASES(10000)
QV_SPACE_CASES(100000)
