// Benchmark of NIfTI reading through the converter: a 256 MiB r4 NIfTI-1 file from the page
// cache, one request through the pipe into a buffer. The file is made once and shared with
// the peer script (nibabel's dataobj into a NumPy array).

#include "fileio/formats/nifti_pipe.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t kX = 512, kY = 512, kZ = 256; // 256 MiB of r4

// A NIfTI-1 single file: the 348-byte header, 4 bytes of extension flags, then the data.
std::string NiftiBenchFile()
{
    const std::string path = (std::filesystem::temp_directory_path() / "qv_bench_fileio_r4.nii").string();
    const std::uint64_t bytes = std::uint64_t(kX * kY * kZ) * 4;
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == bytes + 352)
        return path;
    unsigned char header[352] = {};
    auto put32 = [&](int at, const void* v) { std::memcpy(header + at, v, 4); };
    auto put16 = [&](int at, std::int16_t v) { std::memcpy(header + at, &v, 2); };
    const std::int32_t size = 348;
    put32(0, &size);
    const std::int16_t dims[8] = { 3, kX, kY, kZ, 1, 1, 1, 1 };
    for (int i = 0; i < 8; ++i)
        put16(40 + 2 * i, dims[i]);
    put16(70, 16); // FLOAT32
    put16(72, 32);
    const float one = 1.0f, offset = 352.0f;
    for (int i = 0; i < 8; ++i)
        put32(76 + 4 * i, &one);
    put32(108, &offset);
    std::memcpy(header + 344, "n+1", 4);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return path;
    std::fwrite(header, 1, sizeof header, f);
    std::vector<float> row(1 << 20);
    for (std::uint64_t done = 0; done < bytes / 4; done += row.size()) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = float((done + i) % 10007) * 0.5f;
        std::fwrite(row.data(), sizeof(float), row.size(), f);
    }
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
    return path;
}

void nifti_read(benchmark::State& state)
{
    const std::string path = NiftiBenchFile();
    qv::NiftiPipeReader reader;
    reader.program = QV_TESSMAR_PROGRAM;
    char message[256] = {};
    reader.Start(message, sizeof message);
    std::vector<char> buffer(std::size_t(kX * kY * kZ) * 4);
    for (auto _ : state) {
        reader.SendRequest(path, message, sizeof message, 1, 2);
        qv::NiftiPipeHeader header;
        reader.ReadHeader(header);
        if (header.error || reader.ReadData(header, buffer.data(), buffer.size())) {
            state.SkipWithError(header.text);
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    reader.Stop();
}
BENCHMARK(nifti_read)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
