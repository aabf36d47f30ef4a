#pragma once
// The entry shared by the workspace fuzz target and its corpus test: reads one arbitrary file
// as a workspace into a fresh data space, with a view side that restores every section.

#include <cstddef>
#include <cstdint>

namespace qv::test {

// Aborts on anything the reader must not do: another result than 0 or 1, an unknown message,
// an array whose buffer does not hold its bytes.
void RunWorkspaceInput(const std::uint8_t* data, std::size_t size);

} // namespace qv::test
