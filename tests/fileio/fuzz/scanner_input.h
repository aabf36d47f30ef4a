#pragma once
// Arbitrary bytes as a file of one of the later open types (7 raw scanner data, 8 pulsegen,
// 9 plotpulse, 12 scanner image) through its header step and, when that succeeds, its data
// step: the entry of the fuzz targets and of the corpus replay.

#include <cstddef>
#include <cstdint>

namespace qv::test {

void RunScannerInput(int openType, const std::uint8_t* data, std::size_t size);

} // namespace qv::test
