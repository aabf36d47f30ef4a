#pragma once
// A 64-bit digest of bytes, for telling whether data differ from what was seen before: every
// byte goes through four independent multiply-rotate lanes (then a final mix with the byte
// count), so that, unlike a sum, no edit of some values is undone by edits of others; two
// different inputs share a digest with a chance of about 2^-64.

#include <cstdint>

namespace qv {

// The digest of bytes [data, data + bytes), started from seed.
uint64_t byte_digest(const void* data, uint64_t bytes, uint64_t seed = 0);

// A digest folded with one more word (a size, a type, the digest of a further block).
uint64_t digest_fold(uint64_t digest, uint64_t word);

} // namespace qv
