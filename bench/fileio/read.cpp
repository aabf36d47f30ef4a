// Benchmarks of the binary reader: a 256 MiB r4 file from the page cache into a new array,
// as it stands and byte-swapped. The file is made once and shared with the peer script.

#include "core/data_space.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/load_session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kFloats = std::uint64_t(64) << 20; // 256 MiB of r4

std::string BenchFile()
{
    const std::string path = (std::filesystem::temp_directory_path() / "qv_bench_fileio_r4.bin").string();
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != kFloats * 4) {
        std::vector<float> row(1 << 20);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        for (std::uint64_t done = 0; f && done < kFloats; done += row.size()) {
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = float((done + i) % 10007) * 0.5f;
            std::fwrite(row.data(), sizeof(float), row.size(), f);
        }
        if (f) {
            // Written back before any timing, so the runs read from a quiet page cache.
            std::fflush(f);
            fsync(fileno(f));
            std::fclose(f);
        }
    }
    return path;
}

void ReadR4(benchmark::State& state, int swap)
{
    CDataSpace space;
    qv::ScopedGlobalDataSpace scope(space);
    OpenFileInfo record;
    record.path = BenchFile();
    record.name = "bench";
    // 4096 x 16384 r4, no skips.
    record.desc.SetTypeRes(qv::kTypeR4, 4096, kFloats / 4096, 1, 1, 1, 1);
    record.swap = swap;
    for (auto _ : state) {
        qv::LoadSession session(3, &record, 1);
        session.data_name = std::string(1, 'a');
        if (!qv::ReadBinaryData(session, record)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(session.target->GetBuffer());
        space.DelData(session.target);
    }
}

} // namespace

BENCHMARK_CAPTURE(ReadR4, plain, 0)->Name("binary_read")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadR4, swap, 1)->Name("binary_read_swap")->UseRealTime()->Unit(benchmark::kMillisecond);
