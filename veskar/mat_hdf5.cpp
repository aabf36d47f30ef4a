#include "veskar/mat_hdf5.h"

#include "veskar/mat_layout.h"

#include <hdf5.h>
#include <matio.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <type_traits>

namespace qv::veskar {

namespace {

// The HDF5 functions used here, taken from the HDF5 library that matio itself loaded: the
// bridge library links matio alone, and reads each file with the same HDF5 as matio.
struct Hdf5 {
    decltype(&H5Fopen) Fopen = nullptr;
    decltype(&H5Fclose) Fclose = nullptr;
    decltype(&H5Dopen2) Dopen2 = nullptr;
    decltype(&H5Dclose) Dclose = nullptr;
    decltype(&H5Dget_type) Dget_type = nullptr;
    decltype(&H5Dget_create_plist) Dget_create_plist = nullptr;
    decltype(&H5Dget_space) Dget_space = nullptr;
    decltype(&H5Dget_storage_size) Dget_storage_size = nullptr;
    decltype(&H5Dget_num_chunks) Dget_num_chunks = nullptr;
    decltype(&H5Tget_size) Tget_size = nullptr;
    decltype(&H5Tclose) Tclose = nullptr;
    decltype(&H5Pget_nfilters) Pget_nfilters = nullptr;
    decltype(&H5Pget_layout) Pget_layout = nullptr;
    decltype(&H5Pget_chunk) Pget_chunk = nullptr;
    decltype(&H5Pclose) Pclose = nullptr;
    decltype(&H5Sclose) Sclose = nullptr;
    decltype(&H5Eget_auto2) Eget_auto2 = nullptr;
    decltype(&H5Eset_auto2) Eset_auto2 = nullptr;
    bool bound = false;
};

const Hdf5& hdf5()
{
    static const Hdf5 api = [] {
        Hdf5 a;
        // Looked up in matio and the libraries it depends on.
        Dl_info info {};
        if (!dladdr(reinterpret_cast<void*>(&Mat_Open), &info) || !info.dli_fname)
            return a;
        void* matio = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (!matio)
            return a;
        bool all = true;
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(matio, name));
            all = all && slot;
        };
        bind(a.Fopen, "H5Fopen");
        bind(a.Fclose, "H5Fclose");
        bind(a.Dopen2, "H5Dopen2");
        bind(a.Dclose, "H5Dclose");
        bind(a.Dget_type, "H5Dget_type");
        bind(a.Dget_create_plist, "H5Dget_create_plist");
        bind(a.Dget_space, "H5Dget_space");
        bind(a.Dget_storage_size, "H5Dget_storage_size");
        bind(a.Dget_num_chunks, "H5Dget_num_chunks");
        bind(a.Tget_size, "H5Tget_size");
        bind(a.Tclose, "H5Tclose");
        bind(a.Pget_nfilters, "H5Pget_nfilters");
        bind(a.Pget_layout, "H5Pget_layout");
        bind(a.Pget_chunk, "H5Pget_chunk");
        bind(a.Pclose, "H5Pclose");
        bind(a.Sclose, "H5Sclose");
        bind(a.Eget_auto2, "H5Eget_auto2");
        bind(a.Eset_auto2, "H5Eset_auto2");
        // The library stays loaded as a dependency of this one.
        dlclose(matio);
        a.bound = all;
        return a;
    }();
    return api;
}

// An HDF5 identifier closed by its own close function.
class Id {
public:
    Id(hid_t id, herr_t (*close)(hid_t))
        : id_(id)
        , close_(close)
    {
    }
    ~Id()
    {
        if (id_ >= 0)
            close_(id_);
    }
    Id(const Id&) = delete;
    Id& operator=(const Id&) = delete;
    bool valid() const { return id_ >= 0; }
    hid_t get() const { return id_; }

private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

// HDF5 prints the failures of the calls below by default; the library shows nothing. The
// caller's setting comes back when the look ends.
class QuietErrors {
public:
    explicit QuietErrors(const Hdf5& h)
        : h_(h)
    {
        h_.Eget_auto2(H5E_DEFAULT, &func_, &data_);
        h_.Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~QuietErrors() { h_.Eset_auto2(H5E_DEFAULT, func_, data_); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    const Hdf5& h_;
    H5E_auto2_t func_ = nullptr;
    void* data_ = nullptr;
};

uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    uint64_t p = 0;
    return __builtin_mul_overflow(a, b, &p) ? UINT64_MAX : p;
}

} // namespace

std::optional<uint64_t> hdf5ElementCapacity(const char* path, const char* name)
{
    // A variable is a link of the root group: a name that is a path names no variable.
    const Hdf5& h = hdf5();
    if (!h.bound || !path || !name || !*name || std::strchr(name, '/'))
        return std::nullopt;
    QuietErrors quiet(h);
    constexpr unsigned kReadOnly = 0; // H5F_ACC_RDONLY, whose macro calls into the library
    const Id file(h.Fopen(path, kReadOnly, H5P_DEFAULT), h.Fclose);
    if (!file.valid())
        return std::nullopt;
    const Id set(h.Dopen2(file.get(), name, H5P_DEFAULT), h.Dclose);
    if (!set.valid())
        return std::nullopt;
    const Id type(h.Dget_type(set.get()), h.Tclose);
    const Id plist(h.Dget_create_plist(set.get()), h.Pclose);
    if (!type.valid() || !plist.valid())
        return std::nullopt;
    const std::size_t typeBytes = h.Tget_size(type.get());
    const int filters = h.Pget_nfilters(plist.get());
    if (typeBytes == 0 || filters < 0)
        return std::nullopt;

    // Stored bytes, inflated at most at deflate's ratio when a filter packs them.
    const uint64_t stored = h.Dget_storage_size(set.get());
    const uint64_t ratio = filters > 0 ? kMaxDeflateRatio : 1;
    uint64_t capacity = saturatingProduct(stored, ratio) / typeBytes;

    if (h.Pget_layout(plist.get()) == H5D_CHUNKED) {
        // Every element a file holds lies in a stored chunk; the rest would be fill values.
        hsize_t chunk[H5S_MAX_RANK] = {};
        const int rank = h.Pget_chunk(plist.get(), H5S_MAX_RANK, chunk);
        const Id space(h.Dget_space(set.get()), h.Sclose);
        hsize_t chunks = 0;
        if (rank <= 0 || !space.valid() || h.Dget_num_chunks(set.get(), space.get(), &chunks) < 0)
            return std::nullopt;
        uint64_t perChunk = 1;
        for (int i = 0; i < rank; ++i)
            perChunk = saturatingProduct(perChunk, chunk[i]);
        // A stored chunk always holds a whole chunk, edge chunks too: chunk sizes that the
        // stored bytes can't give are a lie of their own, and HDF5 would read past the data
        // it inflated.
        const uint64_t chunkBytes = saturatingProduct(perChunk, typeBytes);
        if (saturatingProduct(chunks, chunkBytes) > saturatingProduct(stored, ratio))
            return 0;
        capacity = std::min(capacity, saturatingProduct(chunks, perChunk));
    }
    return capacity;
}

} // namespace qv::veskar
