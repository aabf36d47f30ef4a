#pragma once
// The fuzz entry over tessmar's file decoding, shared by the libFuzzer target and the plain
// test that replays the corpus.

#include <cstddef>
#include <cstdint>

namespace qv::test {

// Decodes the bytes as a NIfTI file in every mode and aborts when a reply breaks its own
// rules (a payload that differs from the reply's byte count, an unterminated text).
void RunTessmarInput(const std::uint8_t* data, std::size_t size);

} // namespace qv::test
