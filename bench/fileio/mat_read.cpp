// Benchmarks of MAT reading through the bridge library: one single-precision variable, 32 MiB
// deflated in a level 5 file and 128 MiB stored plain, opened and read whole from the page
// cache. The files are made once and shared with the peer script (scipy.io.loadmat).

#include "veskar/veskar.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes& b, std::uint32_t v)
{
    const auto at = b.size();
    b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

// A level 5 single-precision rows x cols variable "v", deflated or not. The values are smooth
// with noise in their low bits, so that deflate packs them about as it packs measured data.
Bytes MatFileBytes(std::uint32_t rows, std::uint32_t cols, bool compressed)
{
    const std::uint64_t n = std::uint64_t(rows) * cols;
    Bytes body;
    put32(body, 6); // miUINT32 flags: class single
    put32(body, 8);
    put32(body, 7);
    put32(body, 0);
    put32(body, 5); // miINT32 dimensions
    put32(body, 8);
    put32(body, rows);
    put32(body, cols);
    put32(body, (1u << 16) | 1u); // miINT8 name "v" as a small element
    put32(body, 'v');
    put32(body, 7); // miSINGLE data
    put32(body, static_cast<std::uint32_t>(n * 4));
    const auto at = body.size();
    body.resize(at + n * 4);
    std::uint32_t noise = 12345;
    for (std::uint64_t i = 0; i < n; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const float v = float(i % 4099) * 0.25f + float(noise >> 24) * 1e-3f;
        std::memcpy(body.data() + at + 4 * i, &v, 4);
    }
    Bytes element;
    put32(element, 14); // miMATRIX
    put32(element, static_cast<std::uint32_t>(body.size()));
    element.insert(element.end(), body.begin(), body.end());

    Bytes file(128, ' ');
    const char text[] = "MATLAB 5.0 MAT-file, benchmark";
    std::memcpy(file.data(), text, sizeof text - 1);
    std::memset(file.data() + 116, 0, 8);
    file[124] = 0x00;
    file[125] = 0x01;
    file[126] = 'I';
    file[127] = 'M';
    if (!compressed) {
        file.insert(file.end(), element.begin(), element.end());
        return file;
    }
    uLongf packed = compressBound(static_cast<uLong>(element.size()));
    Bytes stream(packed);
    if (compress2(stream.data(), &packed, element.data(), static_cast<uLong>(element.size()), 6) != Z_OK)
        return {};
    put32(file, 15); // miCOMPRESSED
    put32(file, static_cast<std::uint32_t>(packed));
    file.insert(file.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(packed));
    return file;
}

std::string MatBenchFile(const char* name, std::uint32_t rows, std::uint32_t cols, bool compressed)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    if (std::filesystem::exists(path))
        return path;
    const Bytes bytes = MatFileBytes(rows, cols, compressed);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
    return path;
}

// The library's exports, bound by name as the program binds them.
struct Veskar {
    void* handle = dlopen(QV_VESKAR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    template <class Fn> Fn bind(const char* name) const
    {
        return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
    }
    qv::veskar::InitFn init = bind<qv::veskar::InitFn>("Init");
    qv::veskar::MatlabOpenFileFn open = bind<qv::veskar::MatlabOpenFileFn>("MatlabOpenFile");
    qv::veskar::ReadNextArraysFn readNext = bind<qv::veskar::ReadNextArraysFn>("ReadNextArrays");
    qv::veskar::CloseArrayFn closeArray = bind<qv::veskar::CloseArrayFn>("CloseArray");
    qv::veskar::MatlabCloseFileFn closeFile = bind<qv::veskar::MatlabCloseFileFn>("MatlabCloseFile");
};

void ReadMat(benchmark::State& state, const char* name, std::uint32_t rows, std::uint32_t cols,
    bool compressed)
{
    const std::string path = MatBenchFile(name, rows, cols, compressed);
    static const Veskar lib;
    if (!lib.init || !lib.open || !lib.readNext || !lib.closeArray || !lib.closeFile || lib.init() != 0) {
        state.SkipWithError("bridge library not loaded");
        return;
    }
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

// 2048 x 4096 r4 (32 MiB) deflated; 4096 x 8192 r4 (128 MiB) plain.
BENCHMARK_CAPTURE(ReadMat, mat_read_compressed_32MiB, "qv_bench_fileio_z32.mat", 2048, 4096, true)
    ->Name("mat_read_compressed_32MiB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadMat, mat_read_plain_128MiB, "qv_bench_fileio_p128.mat", 4096, 8192, false)
    ->Name("mat_read_plain_128MiB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
