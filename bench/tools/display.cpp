// Benchmarks of the display tools: a new 2-D window's array made from the x-z planes of a
// 512 x 512 x 64 r4 volume (one plane per y), against NumPy's contiguous copy of the same
// transposed planes.

#include "core/data_space.h"
#include "tools/display/model/slice_model.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void newImagesXz(benchmark::State& state)
{
    using namespace qv::display;
    CDataSpace space;
    COstData* source = space.NewData(qv::kTypeR4, 512, 512, 64, 1, 1, 1, "v");
    auto* p = static_cast<float*>(source->GetBuffer());
    for (std::uint64_t i = 0; i < source->GetCount(); ++i)
        p[i] = float(i % 1009);
    SliceSelection sel;
    sel.count = 1;
    sel.image = true;
    sel.SetNames("x", "z", "y", "t");
    // Swapped in: GCC 12 warns falsely on assigning a literal here.
    std::string rows("0-511"), zero("0");
    sel.lists[0].swap(rows);
    sel.lists[1].swap(zero);
    const std::vector<const COstData*> sources { source };
    SliceCounts counts;
    if (!CheckSlices(sel, sources, {}, true, counts).ok) {
        state.SkipWithError("check failed");
        return;
    }
    for (auto _ : state) {
        NewArraySpec spec;
        std::string name("i00");
        spec.name.swap(name);
        spec.type = qv::kTypeR4;
        spec.x = 512;
        spec.y = 64;
        spec.z = counts.planes;
        std::vector<COstData*> made;
        MakeArrays(space, { spec }, made);
        FillSlices(sel, sources, counts, {}, made);
        benchmark::DoNotOptimize(made[0]->GetBuffer());
        ReleaseArrays(space, made);
    }
}

} // namespace

BENCHMARK(newImagesXz)->Name("new2d_xz_512x512x64")->UseRealTime()->Unit(benchmark::kMillisecond);
