#pragma once
// Bytes per element of each MATLAB class id the veskar tests use (6 double, 7 single,
// 8/9 int8/uint8, 10/11 int16/uint16, 12/13 int32/uint32): the tests' own table, shared by
// the test utilities and the fuzz body, which links without GoogleTest.

#include <cstddef>
#include <cstdint>

namespace qv::test {

inline std::size_t classBytes(std::int32_t classId)
{
    switch (classId) {
    case 6:
        return 8;
    case 7:
    case 12:
    case 13:
        return 4;
    case 10:
    case 11:
        return 2;
    default:
        return 1;
    }
}

} // namespace qv::test
