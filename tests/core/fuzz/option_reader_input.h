#pragma once
// The entry shared by the libFuzzer target and the corpus test: runs one arbitrary text
// through every reader of OptionReader and the data space's options reader.

#include <cstddef>
#include <cstdint>

namespace qv::test {

// Reads the text twice (new and old format) in the preferences way (NextToken with flag 1
// until the thrown -1) and once in the workspace way (flag 0 until 0). Aborts on anything a
// reader must not do: another exception, a text not zero-terminated inside its buffer.
void RunOptionReaderInput(const std::uint8_t* data, std::size_t size);

} // namespace qv::test
