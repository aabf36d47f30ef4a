#pragma once
// The fuzz entry of the expression language: arbitrary bytes as one typed line (or lines ended
// by ";") through the top-level evaluator, in a fresh data space holding a few arrays of
// different types and shapes (a: r4 5 x 3, b: complex r4 4 x 2 x 2, m: i2 3 x 4, v: r8 7,
// s: n1 scalar, e: r4 0 x 3, no elements). The bytes after the first zero byte are the text
// of the script fz.txt, after a second zero byte that of fz2.txt; the script folder also
// holds fixed scripts that call, nest, free their arguments and recurse (lang_input.cpp).

#include <cstddef>
#include <cstdint>

namespace qv::test {

void RunLangInput(const std::uint8_t* data, std::size_t size);

} // namespace qv::test
