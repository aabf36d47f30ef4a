#pragma once
// Binds the nine exports of libveskar.so, loaded with dlopen by absolute path, the way the
// program does. The library stays loaded until the process ends.

#include "veskar/veskar.h"

#include <string>

namespace qv::test {

struct VeskarApi {
    qv::veskar::InitFn Init = nullptr;
    qv::veskar::FreeFn Free = nullptr;
    qv::veskar::MatlabOpenFileFn MatlabOpenFile = nullptr;
    qv::veskar::NewArrayFn NewArray = nullptr;
    qv::veskar::CountArraysFn CountArrays = nullptr;
    qv::veskar::ReadNextArraysFn ReadNextArrays = nullptr;
    qv::veskar::CloseArrayFn CloseArray = nullptr;
    qv::veskar::SaveArrayFn SaveArray = nullptr;
    qv::veskar::MatlabCloseFileFn MatlabCloseFile = nullptr;
};

// Loads the library once per process; throws std::runtime_error with dlerror's text or the
// name of the first missing export.
const VeskarApi& loadVeskar(const std::string& path);

} // namespace qv::test
