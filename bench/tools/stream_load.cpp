// A memory-streaming load for the benchmarks: copies between two buffers far larger than any
// cache until it is stopped, so that a benchmark running beside it meets the memory latency
// and bandwidth of a machine with slow memory. bench/run starts and stops it
// (bench/run AREA --stream-load).
//
//   stream_load [MIB]   buffer size in MiB per buffer (default 128)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    long mib = 128;
    if (argc > 1) {
        char* end = nullptr;
        mib = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || mib < 1 || mib > 16384) {
            std::fprintf(stderr, "stream_load: buffer size must be 1 to 16384 MiB\n");
            return 2;
        }
    }
    const std::size_t bytes = static_cast<std::size_t>(mib) << 20;
    std::vector<char> a(bytes, 1), b(bytes, 2);
    // Alternating directions keep both buffers streaming; the checksum keeps the copies.
    volatile char sink = 0;
    for (unsigned long pass = 0;; ++pass) {
        if (pass & 1)
            std::memcpy(a.data(), b.data(), bytes);
        else
            std::memcpy(b.data(), a.data(), bytes);
        sink = static_cast<char>(sink + a[pass % bytes]);
    }
}
