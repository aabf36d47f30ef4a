#pragma once
// Binds the seven exports of libdorvex.so, loaded with dlopen by absolute path, the way the
// program does. The library stays loaded until the process ends.

#include "dorvex/dorvex.h"

#include <cstdint>
#include <string>

namespace qv::test {

struct DorvexApi {
    qv::dorvex::ReadDicomInfoFn ReadDicomInfo = nullptr;
    qv::dorvex::ReadDicomImageFn ReadDicomImage = nullptr;
    qv::dorvex::ReadMreDicomInfoFn ReadMreDicomInfo = nullptr;
    qv::dorvex::DcmtkImageFn dcmtk_image = nullptr;
    uint64_t* image_bytes = nullptr;
    qv::dorvex::FreeFn Free = nullptr;
    qv::dorvex::InitFn Init = nullptr;
};

// Loads the library once per process; throws std::runtime_error with dlerror's text or the
// name of the first missing export.
const DorvexApi& loadDorvex(const std::string& path = QV_DORVEX_LIBRARY);

// The record's text field as a string; traps (test failure) when it lacks its NUL.
std::string recordText(const char (&field)[qv::dorvex::kTextBytes]);

} // namespace qv::test
