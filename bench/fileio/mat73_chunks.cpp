// Version 7.3 files of many chunks listed and read whole through the reader in its child
// process, as File > Open reads them: one int32 variable of 1 x 16N in N uncompressed chunks of
// 1 x 16 (N = 10,000, 100,000 and 1,000,000; the chunk index's B-tree of more levels as N
// grows) beside a small variable. The peer of each case is the read of the 10,000-chunk file
// N / 10,000 times in a row: a ratio near 1 says the time grows linearly with the chunks.

#include "fileio/formats/mat_reader_child.h"

#include <benchmark/benchmark.h>
#include <hdf5.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The file of n chunks, written once with the HDF5 library (a 512-byte user block with the MAT
// header, the class attribute) into the temporary folder.
std::string ChunksFile(std::int64_t n)
{
    const std::string path
        = (std::filesystem::temp_directory_path() / ("qv_bench_mat73_chunks_" + std::to_string(n) + ".mat"))
              .string();
    if (std::filesystem::exists(path))
        return path;
    const std::string part = path + ".part";
    const hid_t fcpl = H5Pcreate(H5P_FILE_CREATE);
    H5Pset_userblock(fcpl, 512);
    const hid_t f = H5Fcreate(part.c_str(), H5F_ACC_TRUNC, fcpl, H5P_DEFAULT);
    H5Pclose(fcpl);
    auto variable = [&](const char* name, hsize_t cols, hsize_t chunkCols) {
        const hsize_t dims[2] = { cols, 1 }; // HDF5 keeps the last MAT size first
        const hsize_t chunk[2] = { chunkCols, 1 };
        const hid_t space = H5Screate_simple(2, dims, nullptr);
        const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        H5Pset_chunk(dcpl, 2, chunk);
        const hid_t d = H5Dcreate2(f, name, H5T_STD_I32LE, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
        std::vector<std::int32_t> values(cols);
        for (hsize_t i = 0; i < cols; ++i)
            values[i] = std::int32_t(i * 7 + 1);
        H5Dwrite(d, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
        const hid_t word = H5Tcopy(H5T_C_S1);
        H5Tset_size(word, 5);
        const hid_t scalar = H5Screate(H5S_SCALAR);
        const hid_t a = H5Acreate2(d, "MATLAB_class", word, scalar, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(a, word, "int32");
        H5Aclose(a);
        H5Sclose(scalar);
        H5Tclose(word);
        H5Dclose(d);
        H5Pclose(dcpl);
        H5Sclose(space);
    };
    variable("many", hsize_t(n) * 16, 16);
    variable("small", 40, 8);
    H5Fclose(f);
    char header[128];
    std::memset(header, ' ', 116);
    const char text[] = "MATLAB 7.3 MAT-file, written by the HDF5 library for a benchmark";
    std::memcpy(header, text, sizeof text - 1);
    std::memset(header + 116, 0, 8);
    header[124] = 0x00;
    header[125] = 0x02;
    header[126] = 'I';
    header[127] = 'M';
    {
        std::fstream out(part, std::ios::binary | std::ios::in | std::ios::out);
        out.write(header, sizeof header);
    }
    std::filesystem::rename(part, path);
    return path;
}

// Takes every variable's data into one buffer of its own, as the open dialog does.
struct Keep : qv::MatReaderSink {
    std::vector<unsigned char> buffer;
    int loaded = 0;
    void Listed(int) override { }
    void* Begin(const qv::MatReaderVariable& v) override
    {
        buffer.resize(static_cast<std::size_t>(v.dataBytes));
        return buffer.data();
    }
    void Loaded(const qv::MatReaderVariable&) override { ++loaded; }
    void Refused(const std::string&, const std::string&) override { }
};

bool ReadOnce(const std::string& path)
{
    Keep keep;
    const qv::MatReaderOutcome o = qv::ReadThroughMatReader(path, true, keep);
    benchmark::DoNotOptimize(keep.buffer.data());
    return o.kind == qv::MatReaderOutcome::Read && keep.loaded == 2;
}

// times: how often the file is read per iteration.
void ReadChunks(benchmark::State& state, std::int64_t chunks, int times)
{
    qv::matReaderSettings().program = QV_VESKAR_READER;
    const std::string path = ChunksFile(chunks);
    for (auto _ : state)
        for (int t = 0; t < times; ++t)
            if (!ReadOnce(path)) {
                state.SkipWithError("read failed");
                return;
            }
}

BENCHMARK_CAPTURE(ReadChunks, mat73_chunks_10000, 10000, 1)
    ->Name("mat73_chunks_10000")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadChunks, mat73_chunks_10000_peer, 10000, 1)
    ->Name("mat73_chunks_10000.peer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadChunks, mat73_chunks_100000, 100000, 1)
    ->Name("mat73_chunks_100000")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadChunks, mat73_chunks_100000_peer, 10000, 10)
    ->Name("mat73_chunks_100000.peer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadChunks, mat73_chunks_1000000, 1000000, 1)
    ->Name("mat73_chunks_1000000")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ReadChunks, mat73_chunks_1000000_peer, 10000, 100)
    ->Name("mat73_chunks_1000000.peer")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
