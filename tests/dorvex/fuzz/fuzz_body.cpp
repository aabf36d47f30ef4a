/*
 * Feeds one byte sequence to the library as a file: it is written to a scratch path, read twice
 * with different requests, then passed to the second reader, with traps where a result breaks the
 * record's rules. Init comes before the reads and Free after them.
 */
#include "tests/dorvex/fuzz/fuzz_body.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace qv::test {
namespace {

// Images beyond this are not read (the library checks sizes; the fuzzer's memory is bounded).
constexpr uint64_t kMaxImage = uint64_t(64) << 20;

void readOnce(const DorvexApi& api, const std::string& path, int32_t request)
{
    DicomInfoRecord r;
    // Nonzero filler, so a text field that lacks its NUL is not ended by leftover zeros.
    std::memset(&r, 0xa5, sizeof r);
    r.request = request;
    const int result = api.ReadDicomInfo(path.c_str(), &r);
    recordText(r.text1);
    recordText(r.text2);
    recordText(r.message);
    if (result != 0 || r.error != 0)
        return;
    // The sign is tested first because the cast would turn a negative size into a huge one.
    if (r.requestedBytes < 0 || static_cast<uint64_t>(r.requestedBytes) != *api.image_bytes)
        __builtin_trap();
    if (*api.image_bytes > kMaxImage)
        return;
    // The extra byte gives an image of 0 bytes a real buffer address.
    std::vector<unsigned char> image(static_cast<std::size_t>(*api.image_bytes) + 1);
    api.ReadDicomImage(&r, image.data());
    recordText(r.message);
    // Every delivered byte is read, so that a short write shows in the sanitizers.
    unsigned sum = 0;
    for (unsigned char c : image)
        sum += c;
    volatile unsigned sink = sum;
    (void)sink;
}

} // namespace

void runDorvexFuzzInput(
    const DorvexApi& api, const uint8_t* data, std::size_t size, const std::string& scratchPath)
{
    std::FILE* f = std::fopen(scratchPath.c_str(), "wb");
    if (!f)
        return;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    api.Init();
    readOnce(api, scratchPath, qv::dorvex::kRequestData);
    readOnce(api, scratchPath, qv::dorvex::kRequestPreview);
    MreDicomInfoRecord m;
    std::memset(&m, 0xa5, sizeof m);
    api.ReadMreDicomInfo(scratchPath.c_str(), &m);
    if (!std::memchr(m.message, 0, sizeof m.message))
        __builtin_trap();
    api.Free();
}

} // namespace qv::test
