#pragma once
// The fuzz entry of the look block reader: arbitrary bytes read as a look block of every
// kind, in the new and the old format; then written and read back.

#include <cstddef>
#include <cstdint>

namespace qv::test {

void RunLookInput(const std::uint8_t* data, std::size_t size);

} // namespace qv::test
