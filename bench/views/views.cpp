// Benchmarks of the data views: filling an 8-bit image from r4 data (against copying the floats
// and writing the bytes), automatic window/level (against NumPy sorting the sample) and one
// timer step of four playing 512 x 512 x 32 views (against a fixed 0.1 s, ten frames a second).

#include "app/program_wiring.h"
#include "core/data_space.h"
#include "core/window_space.h"
#include "views/base/kind_record.h"
#include "views/model/look.h"
#include "views/model/pixel_map.h"
#include "views/twod/view2d.h"

#include <QApplication>
#include <QMdiArea>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<float> normalFloats(std::size_t n)
{
    std::mt19937 rng(11);
    std::normal_distribution<float> normal(100.0f, 30.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = normal(rng);
    return v;
}

void fill(benchmark::State& state)
{
    const std::size_t n = std::size_t(state.range(0));
    const std::vector<float> data = normalFloats(n * n);
    std::vector<std::uint8_t> image(n * n);
    WindowLevel wl;
    wl.window = 120.0f;
    wl.level = 100.0f;
    for (auto _ : state) {
        qv::views::MapPlane(data.data(), 8, 0, n, n, wl, image.data(), n);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}

// The memory bound of a fill: read the floats once, write the bytes once.
void fillBound(benchmark::State& state)
{
    const std::size_t n = std::size_t(state.range(0));
    const std::vector<float> data = normalFloats(n * n);
    std::vector<float> copy(n * n);
    std::vector<std::uint8_t> image(n * n);
    for (auto _ : state) {
        std::memcpy(copy.data(), data.data(), n * n * sizeof(float));
        std::memset(image.data(), 7, n * n);
        benchmark::DoNotOptimize(copy.data());
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}

void autoWindowLevel(benchmark::State& state)
{
    const std::size_t n = 2048;
    CDataSpace space;
    qv::ScopedGlobalDataSpace scope(space);
    COstData* a = space.NewData(8, n, n, 1, 1, 1, 1, "a");
    const std::vector<float> data = normalFloats(n * n);
    std::memcpy(a->GetBuffer(), data.data(), n * n * sizeof(float));
    CLookPlane plane;
    for (auto _ : state) {
        plane.AutoWindowLevel(*a);
        benchmark::DoNotOptimize(plane.wl.window);
    }
}

// One timer step of four views: step, refill from the data, paint.
void scrollFourViews(benchmark::State& state)
{
    CDataSpace space;
    CWindowSpace windows;
    qv::ScopedGlobalDataSpace scopeData(space);
    qv::ScopedGlobalWindowSpace scopeWindows(windows);
    QMdiArea area;
    area.resize(2400, 1400);
    area.show();
    qv::views::SetMdiArea(&area);
    std::vector<CView2d*> views;
    const std::vector<float> data = normalFloats(std::size_t(512) * 512 * 32);
    for (int k = 0; k < 4; ++k) {
        const char name[3] = { 'v', static_cast<char>('0' + k), 0 };
        COstData* a = space.NewData(8, 512, 512, 32, 1, 1, 1, name);
        std::memcpy(a->GetBuffer(), data.data(), data.size() * sizeof(float));
        CFrame2d* f = C2d::DisplayWindow(a, 0, 100.0f, 0);
        views.push_back(static_cast<CView2d*>(f->widget()));
    }
    QApplication::processEvents();
    for (auto _ : state) {
        for (CView2d* v : views) {
            v->handle(25462); // one step forward: position, redraw request
            v->repaint(); // refill and paint now
        }
    }
    area.closeAllSubWindows();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qv::views::SetMdiArea(nullptr);
}

// Ten frames a second.
void tenthOfASecond(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.1);
}

} // namespace

BENCHMARK(fill)->Name("view2d_fill_512")->Arg(512)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(fillBound)->Name("view2d_fill_512.peer")->Arg(512)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(fill)->Name("view2d_fill_2048")->Arg(2048)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(fillBound)->Name("view2d_fill_2048.peer")->Arg(2048)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(autoWindowLevel)->Name("autowl_2048")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(scrollFourViews)->Name("scroll_4views_512")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(tenthOfASecond)->Name("scroll_4views_512.peer")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The views reach the tools through the link the program installs at start-up.
    qv::WireToolLink();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
