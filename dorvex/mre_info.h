#pragma once
// ReadMreDicomInfo's body: the MRE acquisition values of one file (see dorvex/README.md).

#include "dorvex/dorvex.h"

namespace qv::dorvex {

// The private block that holds the MRE values.
inline constexpr uint16_t kMreGroup = 0x0041;
inline constexpr const char* kMreCreator = "QUILVAR MRE";
inline constexpr uint8_t kMreFrequency = 0x01; // DS, Hz
inline constexpr uint8_t kMreMenc = 0x02; // DS, um/rad
inline constexpr uint8_t kMrePhaseOffsets = 0x03; // IS
inline constexpr uint8_t kMrePhaseRange = 0x04; // DS, 2 values: minimum, maximum

int readMreInfo(const char* path, MreDicomInfoRecord* record);

} // namespace qv::dorvex
