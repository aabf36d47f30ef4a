#include "tests/veskar/fuzz/fuzz_body.h"

#include "tests/veskar/veskar_classes.h"
#include "veskar/mat73_header.h"

#include <cstdio>
#include <cstring>

namespace qv::test {

namespace {

volatile unsigned touchedSum = 0; // keeps the reads of the element data

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool terminated(const char* field, std::size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

// Reads every byte of a part's element data.
unsigned touch(const void* data, uint64_t bytes)
{
    const auto* p = static_cast<const volatile unsigned char*>(data);
    unsigned sum = 0;
    for (uint64_t i = 0; i < bytes; ++i)
        sum += p[i];
    return sum;
}

} // namespace

void runVeskarFuzzInput(
    const VeskarApi& api, const uint8_t* data, std::size_t size, const std::string& scratchPath)
{
    if (std::FILE* f = std::fopen(scratchPath.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return;
    }
    // Version 7.3 files meet HDF5, whose faults on damaged files no check of the library can
    // cover: the program reads them in the reader's child process, and they are fuzzed and
    // replayed that way (tests/fileio/fuzz/mat_reader_fuzz.cpp).
    if (veskar::isMat73File(scratchPath.c_str()))
        return;

    api.Init();
    MatCountRecord count;
    std::memset(&count, 0, sizeof count);
    std::snprintf(count.path, sizeof count.path, "%s", scratchPath.c_str());
    const int counted = api.CountArrays(&count);
    require(terminated(count.message, sizeof count.message));
    require(counted == 0 || count.error == 1);

    MatOpenRecord open;
    std::memset(&open, 0, sizeof open);
    std::snprintf(open.path, sizeof open.path, "%s", scratchPath.c_str());
    const int opened = api.MatlabOpenFile(&open);
    require(terminated(open.message, sizeof open.message));
    if (opened == 0) {
        unsigned sum = 0;
        for (int32_t i = 0; i < open.variableCount && i < 512; ++i) {
            MatArrayRecord r;
            std::memset(&r, 0, sizeof r);
            const int read = api.ReadNextArrays(&r);
            require(terminated(r.message, sizeof r.message));
            require(terminated(r.name, 256));
            if (read != 0) {
                // A variable refused under its name leaves the next one to read.
                require(r.realData == nullptr && r.imagData == nullptr);
                if (r.name[0] == '\0')
                    break;
                api.CloseArray();
                continue;
            }
            if (r.dimensionCount <= 6 && r.classId >= 6 && r.classId <= 13) {
                uint64_t bytes = classBytes(r.classId);
                for (int64_t d = 0; d < r.dimensionCount; ++d) {
                    require(r.sizes[d] >= 0);
                    require(
                        !__builtin_mul_overflow(bytes, static_cast<uint64_t>(r.sizes[d]), &bytes));
                }
                require(bytes == 0 || r.realData != nullptr);
                require((r.complexFlag != 0) == (r.imagData != nullptr) || bytes == 0);
                if (bytes > 0) {
                    sum += touch(r.realData, bytes);
                    if (r.complexFlag)
                        sum += touch(r.imagData, bytes);
                }
            } else {
                require(r.realData == nullptr && r.imagData == nullptr);
            }
            api.CloseArray();
        }
        api.MatlabCloseFile();
        touchedSum = touchedSum + sum;
    }
    api.Free();
}

} // namespace qv::test
