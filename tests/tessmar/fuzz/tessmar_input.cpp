/*
 * Decodes the same bytes once per mode; a refusal that carries no data is a valid outcome, while
 * an inconsistent reply kills the process.
 */
#include "tests/tessmar/fuzz/tessmar_input.h"

#include "tessmar/nifti_decode.h"

#include <cstdlib>

namespace qv::test {

namespace {

// Unlike assert, this still fires when NDEBUG is defined.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

void RunTessmarInput(const std::uint8_t* data, std::size_t size)
{
    for (int mode = tessmar::kModeHeader; mode <= tessmar::kModeData; ++mode) {
        const tessmar::Decoded d = tessmar::DecodeNiftiBytes(data, size, mode, false);
        const tessmar::HeaderReply& h = d.header;
        if (h.error) {
            check(d.data.empty());
            continue;
        }
        check(h.dataBytes >= 0);
        // Header mode still reports the byte count, 48 for a 4 x 3 x 2 int16 file, but carries no
        // payload.
        check(mode == tessmar::kModeHeader ? d.data.empty()
                                           : d.data.size() == static_cast<std::size_t>(h.dataBytes));
        for (int a = 0; a < 6; ++a)
            check(h.sizes[a] >= 1);
        check(h.type >= 0 && h.type <= 19);
    }
}

} // namespace qv::test
