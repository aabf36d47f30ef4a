/*
 * Fills the table of HDF5 function pointers and type identifiers, and silences HDF5's error
 * printing for a scope. The first call of hdf5 builds the table, and later calls return the same
 * one. The quiet objects call through that table, so they need one whose bound is true.
 */
#include "veskar/hdf5_api.h"

#include <matio.h>

#include <dlfcn.h>
#include <type_traits>

namespace qv::veskar {

const Hdf5& hdf5()
{
    static const Hdf5 api = [] {
        Hdf5 a;
        // Looked up in matio and the libraries it depends on.
        Dl_info info {};
        if (!dladdr(reinterpret_cast<void*>(&Mat_Open), &info) || !info.dli_fname)
            return a;
        // RTLD_NOLOAD yields a handle only when matio is already in the process; it still counts
        // as a reference, which the dlclose below gives back.
        void* matio = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (!matio)
            return a;
        bool all = true;
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(matio, name));
            all = all && slot;
        };
#define QV_HDF5_BIND(name) bind(a.name, #name);
        QV_HDF5_FUNCTIONS(QV_HDF5_BIND)
#undef QV_HDF5_BIND
        hid_t* types[] = {
#define QV_HDF5_TYPE_ADDRESS(name) static_cast<hid_t*>(dlsym(matio, #name)),
            QV_HDF5_TYPES(QV_HDF5_TYPE_ADDRESS)
#undef QV_HDF5_TYPE_ADDRESS
        };
        // The library stays loaded as a dependency of this one.
        dlclose(matio);
        for (hid_t* t : types)
            all = all && t;
        // The predefined types are set when the library starts.
        if (!all || a.H5open() < 0)
            return a;
        // k follows the same list that filled types, so each slot reads its own global.
        int k = 0;
#define QV_HDF5_TYPE_READ(name) a.name = *types[k++];
        QV_HDF5_TYPES(QV_HDF5_TYPE_READ)
#undef QV_HDF5_TYPE_READ
        a.bound = true;
        return a;
    }();
    return api;
}

QuietHdf5Errors::QuietHdf5Errors(const Hdf5& h)
    : h_(h)
{
    h_.H5Eget_auto2(H5E_DEFAULT, &func_, &data_);
    h_.H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

QuietHdf5Errors::~QuietHdf5Errors()
{
    h_.H5Eset_auto2(H5E_DEFAULT, func_, data_);
}

} // namespace qv::veskar
