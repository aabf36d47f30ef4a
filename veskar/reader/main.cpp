// veskar_reader: reads version 7.3 MAT files for the program on request, in a process of its
// own, so that a fault of HDF5 on a damaged file ends this process and not the program.
// Requests arrive on standard input, replies leave on standard output (reader_protocol.h).
//
// Usage: veskar_reader [--data-limit BYTES]
//   --data-limit  the most memory of its own (heap and private mappings) the reader may
//                 take; an allocation past it fails, and the variable being read is refused.

#include "veskar/reader/serve.h"

#include "veskar/mat_support.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_READER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_READER_ASAN 1
#endif
#endif

int main(int argc, char** argv)
{
    // A reader that ends on a fault leaves no core file behind.
    const rlimit noCore = { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);
    if ((argc - 1) % 2 != 0)
        return 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data-limit") != 0)
            return 2;
        char* end = nullptr;
        const unsigned long long bytes = std::strtoull(argv[i + 1], &end, 10);
        if (!end || *end != '\0' || bytes == 0)
            return 2;
#if !defined(QV_READER_ASAN)
        // (The address sanitizer's shadow memory counts against this limit; its builds go
        // without it.)
        const rlimit data = { static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes) };
        setrlimit(RLIMIT_DATA, &data);
#endif
    }
    // A program that went away ends the loop through a failed write, not through a signal.
    std::signal(SIGPIPE, SIG_IGN);
    qv::veskar::quietMatioLog();
    return qv::veskar::reader::serve(0, 1);
}
