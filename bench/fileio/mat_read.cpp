// Benchmarks of MAT reading through the bridge library: one single-precision variable, 32 MiB
// deflated in a level 5 file, 128 MiB stored plain and 128 MiB in a version 7.3 (HDF5) file,
// opened and read whole from the page cache; and the open dialog's whole path for the deflated
// and the version 7.3 one (its header step, which counts the arrays, then its data step into
// the data space). The files are written once through the library; the level 5 ones are shared
// with the peer script (scipy.io.loadmat).

#include "core/data_space.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/matlab_files.h"
#include "fileio/formats/open_file_info.h"
#include "fileio/formats/open_options.h"
#include "veskar/veskar.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The library's exports, bound by name as the program binds them.
struct Veskar {
    void* handle = dlopen(QV_VESKAR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    template <class Fn> Fn bind(const char* name) const
    {
        return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
    }
    qv::veskar::InitFn init = bind<qv::veskar::InitFn>("Init");
    qv::veskar::MatlabOpenFileFn open = bind<qv::veskar::MatlabOpenFileFn>("MatlabOpenFile");
    qv::veskar::NewArrayFn newArray = bind<qv::veskar::NewArrayFn>("NewArray");
    qv::veskar::SaveArrayFn saveArray = bind<qv::veskar::SaveArrayFn>("SaveArray");
    qv::veskar::ReadNextArraysFn readNext = bind<qv::veskar::ReadNextArraysFn>("ReadNextArrays");
    qv::veskar::CloseArrayFn closeArray = bind<qv::veskar::CloseArrayFn>("CloseArray");
    qv::veskar::MatlabCloseFileFn closeFile = bind<qv::veskar::MatlabCloseFileFn>("MatlabCloseFile");

    bool loaded() const
    {
        return init && open && newArray && saveArray && readNext && closeArray && closeFile
            && init() == 0;
    }
};

// A file holding the single-precision rows x cols variable "v", written through the library in
// the write mode given: "w" deflated level 5, "wL" plain, "w7.3" HDF5. The values are smooth with noise in their low
// bits, so that deflate packs them about as it packs measured data.
std::string MatBenchFile(const Veskar& lib, const char* name, std::int64_t rows, std::int64_t cols,
    const char* mode)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    if (std::filesystem::exists(path))
        return path;
    MatOpenRecord open {};
    open.write = 1;
    std::snprintf(open.mode, sizeof open.mode, "%s", mode);
    std::snprintf(open.path, sizeof open.path, "%s", path.c_str());
    if (lib.open(&open) != 0)
        return path;
    MatArrayRecord array {};
    array.sizes[0] = rows;
    array.sizes[1] = cols;
    array.dimensionCount = 2;
    array.classId = qv::veskar::kClassSingle;
    std::snprintf(array.name, sizeof array.name, "v");
    if (lib.newArray(&array) == 0 && array.realData) {
        auto* values = static_cast<float*>(array.realData);
        std::uint32_t noise = 12345;
        for (std::int64_t i = 0; i < rows * cols; ++i) {
            noise = noise * 1664525u + 1013904223u;
            values[i] = float(i % 4099) * 0.25f + float(noise >> 24) * 1e-3f;
        }
        lib.saveArray();
    }
    lib.closeFile();
    return path;
}

// The library bound once for the whole program; null (the case skipped) when it can't be.
const Veskar* Library(benchmark::State& state)
{
    static const Veskar lib;
    static const bool loaded = lib.loaded();
    if (!loaded)
        state.SkipWithError("bridge library not loaded");
    return loaded ? &lib : nullptr;
}

void ReadMat(benchmark::State& state, const char* name, std::int64_t rows, std::int64_t cols,
    const char* mode)
{
    const Veskar* bound = Library(state);
    if (!bound)
        return;
    const Veskar& lib = *bound;
    const std::string path = MatBenchFile(lib, name, rows, cols, mode);
    for (auto _ : state) {
        MatOpenRecord open {};
        std::snprintf(open.path, sizeof open.path, "%s", path.c_str());
        MatArrayRecord array {};
        if (lib.open(&open) != 0 || open.variableCount != 1 || lib.readNext(&array) != 0
            || !array.realData) {
            state.SkipWithError("read failed");
            lib.closeFile();
            break;
        }
        benchmark::DoNotOptimize(array.realData);
        lib.closeArray();
        lib.closeFile();
    }
}

// File > Open of the file: the header step and the data step as the open dialog runs them,
// each binding the library from files/matlab/ beside the program.
void OpenMat(benchmark::State& state, const char* name, std::int64_t rows, std::int64_t cols,
    const char* mode)
{
    const Veskar* lib = Library(state);
    if (!lib)
        return;
    const std::string path = MatBenchFile(*lib, name, rows, cols, mode);
    CDataSpace space;
    qv::ScopedGlobalDataSpace scope(space);
    const COpen options;
    for (auto _ : state) {
        OpenFileInfo record;
        record.path = path;
        record.name = name;
        qv::HeaderContext context { options, 5, {}, nullptr };
        std::string status;
        COstData* v = nullptr;
        if (!qv::MatlabFiles::OpenInfo(context, record)
            || qv::MatlabFiles::ReadSelected(status, &record, 1, 0, {}) != 0
            || !(v = space.FindData("v"))) {
            state.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(v->GetBuffer());
        space.DelData(v);
    }
}

// 2048 x 4096 r4 (32 MiB) deflated; 4096 x 8192 r4 (128 MiB) plain and in a version 7.3 file.
BENCHMARK_CAPTURE(ReadMat, mat_read_compressed_32MiB, "qv_bench_fileio_z32.mat", 2048, 4096, "w")
    ->Name("mat_read_compressed_32MiB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenMat, mat_open_compressed_32MiB, "qv_bench_fileio_z32.mat", 2048, 4096, "w")
    ->Name("mat_open_compressed_32MiB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadMat, mat_read_plain_128MiB, "qv_bench_fileio_p128.mat", 4096, 8192, "wL")
    ->Name("mat_read_plain_128MiB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadMat, mat_read_7_3_128MiB, "qv_bench_fileio_h128.mat", 4096, 8192, "w7.3")
    ->Name("mat_read_7_3_128MiB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenMat, mat_open_7_3_128MiB, "qv_bench_fileio_h128.mat", 4096, 8192, "w7.3")
    ->Name("mat_open_7_3_128MiB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
