/*
 * Loads a shared library, turns its named exports into a table of typed pointers, and checks text
 * fields the library filled.
 */
#include "tests/dorvex/dorvex_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace qv::test {

const DorvexApi& loadDorvex(const std::string& path)
{
    // The static is initialised once, so a later call returns the same table and ignores its path.
    // If the lambda throws, the static stays unset and the next call tries again.
    static const DorvexApi api = [&] {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(dlerror());
        auto bind = [&](const char* name) {
            void* p = dlsym(handle, name);
            if (!p)
                throw std::runtime_error(std::string("missing export ") + name);
            return p;
        };
        DorvexApi a;
        a.ReadDicomInfo = reinterpret_cast<qv::dorvex::ReadDicomInfoFn>(bind("ReadDicomInfo"));
        a.ReadDicomImage = reinterpret_cast<qv::dorvex::ReadDicomImageFn>(bind("ReadDicomImage"));
        a.ReadMreDicomInfo
            = reinterpret_cast<qv::dorvex::ReadMreDicomInfoFn>(bind("ReadMreDicomInfo"));
        a.dcmtk_image = reinterpret_cast<qv::dorvex::DcmtkImageFn>(bind("dcmtk_image"));
        a.image_bytes = static_cast<uint64_t*>(bind("image_bytes"));
        a.Free = reinterpret_cast<qv::dorvex::FreeFn>(bind("Free"));
        a.Init = reinterpret_cast<qv::dorvex::InitFn>(bind("Init"));
        return a;
    }();
    return api;
}

std::string recordText(const char (&field)[qv::dorvex::kTextBytes])
{
    // The search is bounded by the field's size; the std::string constructor below runs on to the
    // first NUL, wherever that is.
    const void* nul = std::memchr(field, 0, qv::dorvex::kTextBytes);
    if (!nul)
        __builtin_trap();
    return std::string(field);
}

} // namespace qv::test
