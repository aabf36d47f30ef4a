// Benchmark of NIfTI reading through the converter: a 128 MiB r4 NIfTI-1 file (256 x 256 x 64
// x 8) from the page cache, one request through the pipe into a new buffer. The file is made
// once and shared with the peer script (nibabel's dataobj into a NumPy array).

#include "fileio/formats/nifti_pipe.h"
#include "tessmar/serve.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t kX = 256, kY = 256, kZ = 64, kT = 8; // 128 MiB of r4

// A NIfTI-1 single file: the 348-byte header, 4 bytes of extension flags, then the data.
std::string NiftiBenchFile()
{
    const std::string path = (std::filesystem::temp_directory_path() / "qv_bench_fileio_r4.nii").string();
    const std::uint64_t bytes = std::uint64_t(kX * kY * kZ * kT) * 4;
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == bytes + 352)
        return path;
    unsigned char header[352] = {};
    auto put32 = [&](int at, const void* v) { std::memcpy(header + at, v, 4); };
    auto put16 = [&](int at, std::int16_t v) { std::memcpy(header + at, &v, 2); };
    const std::int32_t size = 348;
    put32(0, &size);
    const std::int16_t dims[8] = { 4, kX, kY, kZ, kT, 1, 1, 1 };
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

// One data request for the file through a running converter into buffer (a new one in each
// run when fresh, as the program reads into a new array).
void ReadThroughPipe(benchmark::State& state, bool fresh)
{
    const std::string path = NiftiBenchFile();
    qv::NiftiPipeReader reader;
    reader.program = QV_TESSMAR_PROGRAM;
    char message[256] = {};
    reader.Start(message, sizeof message);
    const std::size_t bytes = std::size_t(kX * kY * kZ * kT) * 4;
    std::unique_ptr<char[]> kept(fresh ? nullptr : new char[bytes]);
    if (kept)
        std::memset(kept.get(), 0, bytes);
    for (auto _ : state) {
        std::unique_ptr<char[]> made(fresh ? new char[bytes] : nullptr);
        char* buffer = fresh ? made.get() : kept.get();
        reader.SendRequest(path, message, sizeof message, 1, 2);
        qv::NiftiPipeHeader header;
        reader.ReadHeader(header);
        if (header.error || reader.ReadData(header, buffer, bytes)) {
            state.SkipWithError(header.text);
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    reader.Stop();
}

// The whole read, into a new buffer each time.
void nifti_read(benchmark::State& state)
{
    ReadThroughPipe(state, true);
}
BENCHMARK(nifti_read)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same into one buffer touched before: the pipe and the converter without our first touch
// of fresh pages.
void nifti_read_kept_buffer(benchmark::State& state)
{
    ReadThroughPipe(state, false);
}
BENCHMARK(nifti_read_kept_buffer)->UseRealTime()->Unit(benchmark::kMillisecond);

// The converter's side alone: its request loop in this process, the reply written to
// /dev/null (no pipe, no reader).
void nifti_read_converter(benchmark::State& state)
{
    const std::string path = NiftiBenchFile();
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        int request[2];
        if (sink < 0 || pipe2(request, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const qv::NiftiPipeRequest head = { qv::kNiftiRequestMagic, 1, 2,
            static_cast<std::int32_t>(path.size()) };
        const qv::NiftiPipeRequest stop = { qv::kNiftiRequestMagic, 0, 0, 0 };
        std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
        bytes += path;
        bytes.append(reinterpret_cast<const char*>(&stop), sizeof stop);
        const bool written = write(request[1], bytes.data(), bytes.size()) == ssize_t(bytes.size());
        close(request[1]);
        const int served = written ? tessmar::ServeRequests(request[0], sink) : 1;
        close(request[0]);
        if (served != 0) {
            state.SkipWithError("converter failed");
            break;
        }
    }
    if (sink >= 0)
        close(sink);
}
BENCHMARK(nifti_read_converter)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
