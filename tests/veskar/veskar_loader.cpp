/*
 * Opens the shared library and resolves each export into a table of typed function pointers, which
 * loadVeskar builds on its first successful call and hands out by reference afterwards.
 */
#include "tests/veskar/veskar_loader.h"

#include <dlfcn.h>
#include <stdexcept>

namespace qv::test {

namespace {

template <class Fn> void bind(void* handle, const char* name, Fn& slot)
{
    void* symbol = dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("missing export ") + name);
    slot = reinterpret_cast<Fn>(symbol);
}

VeskarApi bindAll(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(dlerror());
    VeskarApi api;
    bind(handle, "Init", api.Init);
    bind(handle, "Free", api.Free);
    bind(handle, "MatlabOpenFile", api.MatlabOpenFile);
    bind(handle, "NewArray", api.NewArray);
    bind(handle, "CountArrays", api.CountArrays);
    bind(handle, "ReadNextArrays", api.ReadNextArrays);
    bind(handle, "CloseArray", api.CloseArray);
    bind(handle, "SaveArray", api.SaveArray);
    bind(handle, "MatlabCloseFile", api.MatlabCloseFile);
    return api;
}

} // namespace

const VeskarApi& loadVeskar(const std::string& path)
{
    // Only the first successful call uses its path; later calls get the same table whatever path
    // they pass. If bindAll throws, the static stays uninitialised and the next call tries again.
    static const VeskarApi api = bindAll(path);
    return api;
}

} // namespace qv::test
