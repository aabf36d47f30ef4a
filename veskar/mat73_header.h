#pragma once
// Whether a file is a version 7.3 MAT file (HDF5 behind a 512-byte MAT header): its 128-byte
// header gives version 0x0200 in the byte order its mark "IM" (or "MI") at 126 tells. Header
// only: the program asks it too, to choose how a file is read.

#include "core/plain_file.h"

#include <cstdio>
#include <memory>
#include <string>

namespace qv::veskar {

inline bool isMat73File(const char* path)
{
    std::string why; // no plain file there: no MAT file either
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
        path ? OpenPlainStream(path, "rb", why) : nullptr, &std::fclose);
    unsigned char header[128];
    if (!f || std::fread(header, 1, sizeof header, f.get()) != sizeof header)
        return false;
    const bool little = header[126] == 'I' && header[127] == 'M';
    const bool big = header[126] == 'M' && header[127] == 'I';
    const unsigned version
        = little ? header[124] | (header[125] << 8) : header[125] | (header[124] << 8);
    return (little || big) && version == 0x0200;
}

} // namespace qv::veskar
