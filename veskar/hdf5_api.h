/*
 * Declares a table of HDF5 entry points, filled at run time, and two scope guards for working with
 * it. The two name lists are expanded here to declare the slots and in hdf5_api.cpp to look them
 * up, so a name added to a list gets its slot and its look-up together. A caller takes the table
 * from hdf5, checks bound, then calls through the slots. Identifiers that such calls return can go
 * into an Hdf5Id with the matching close slot, and a QuietHdf5Errors can surround calls that may
 * fail.
 */
#pragma once
// The HDF5 functions and type constants that the bridge library uses, taken from the HDF5
// library that matio itself loaded: the library links matio alone, and reads each file with
// the same HDF5 as matio writes it.

#include <hdf5.h>

namespace qv::veskar {

// ORDER: every name here is bound by the same name in hdf5_api.cpp.
#define QV_HDF5_FUNCTIONS(X)                                                                       \
    X(H5open)                                                                                      \
    X(H5get_libversion)                                                                            \
    X(H5free_memory)                                                                               \
    X(H5Eget_auto2)                                                                                \
    X(H5Eset_auto2)                                                                                \
    X(H5Fopen)                                                                                     \
    X(H5Fclose)                                                                                    \
    X(H5Gget_info)                                                                                 \
    X(H5Literate)                                                                                  \
    X(H5Oopen_by_addr)                                                                             \
    X(H5Oclose)                                                                                    \
    X(H5Iget_type)                                                                                 \
    X(H5Dget_type)                                                                                 \
    X(H5Dget_space)                                                                                \
    X(H5Dget_create_plist)                                                                         \
    X(H5Dget_storage_size)                                                                         \
    X(H5Dget_num_chunks)                                                                           \
    X(H5Dget_chunk_storage_size)                                                                   \
    X(H5Dget_chunk_info_by_coord)                                                                  \
    X(H5Dget_offset)                                                                               \
    X(H5Dread)                                                                                     \
    X(H5Dread_chunk)                                                                               \
    X(H5Tget_class)                                                                                \
    X(H5Tget_size)                                                                                 \
    X(H5Tget_nmembers)                                                                             \
    X(H5Tget_member_name)                                                                          \
    X(H5Tget_member_type)                                                                          \
    X(H5Tcreate)                                                                                   \
    X(H5Tinsert)                                                                                   \
    X(H5Tequal)                                                                                    \
    X(H5Tis_variable_str)                                                                          \
    X(H5Tclose)                                                                                    \
    X(H5Sget_simple_extent_type)                                                                   \
    X(H5Sget_simple_extent_ndims)                                                                  \
    X(H5Sget_simple_extent_dims)                                                                   \
    X(H5Sget_simple_extent_npoints)                                                                \
    X(H5Screate_simple)                                                                            \
    X(H5Sselect_hyperslab)                                                                         \
    X(H5Sclose)                                                                                    \
    X(H5Pget_layout)                                                                               \
    X(H5Pget_chunk)                                                                                \
    X(H5Pget_nfilters)                                                                             \
    X(H5Pget_external_count)                                                                       \
    X(H5Pclose)                                                                                    \
    X(H5Aexists)                                                                                   \
    X(H5Aopen)                                                                                     \
    X(H5Aget_type)                                                                                 \
    X(H5Aget_space)                                                                                \
    X(H5Aread)                                                                                     \
    X(H5Aclose)

// The predefined types, global identifiers that HDF5 sets when it starts (H5open).
#define QV_HDF5_TYPES(X)                                                                           \
    X(H5T_NATIVE_SCHAR_g)                                                                          \
    X(H5T_NATIVE_UCHAR_g)                                                                          \
    X(H5T_NATIVE_SHORT_g)                                                                          \
    X(H5T_NATIVE_USHORT_g)                                                                         \
    X(H5T_NATIVE_INT_g)                                                                            \
    X(H5T_NATIVE_UINT_g)                                                                           \
    X(H5T_NATIVE_FLOAT_g)                                                                          \
    X(H5T_NATIVE_DOUBLE_g)                                                                         \
    X(H5T_NATIVE_ULLONG_g)                                                                         \
    X(H5T_IEEE_F32LE_g)                                                                            \
    X(H5T_IEEE_F32BE_g)                                                                            \
    X(H5T_IEEE_F64LE_g)                                                                            \
    X(H5T_IEEE_F64BE_g)                                                                            \
    X(H5T_STD_I8LE_g)                                                                              \
    X(H5T_STD_I8BE_g)                                                                              \
    X(H5T_STD_U8LE_g)                                                                              \
    X(H5T_STD_U8BE_g)                                                                              \
    X(H5T_STD_I16LE_g)                                                                             \
    X(H5T_STD_I16BE_g)                                                                             \
    X(H5T_STD_U16LE_g)                                                                             \
    X(H5T_STD_U16BE_g)                                                                             \
    X(H5T_STD_I32LE_g)                                                                             \
    X(H5T_STD_I32BE_g)                                                                             \
    X(H5T_STD_U32LE_g)                                                                             \
    X(H5T_STD_U32BE_g)                                                                             \
    X(H5T_STD_I64LE_g)                                                                             \
    X(H5T_STD_I64BE_g)                                                                             \
    X(H5T_STD_U64LE_g)                                                                             \
    X(H5T_STD_U64BE_g)

// A default table has null functions, identifiers of -1 and bound false. When the binding stops
// partway some slots may already be set, so bound is the test for the whole table, not a single
// slot that isn't null.
struct Hdf5 {
// decltype does not evaluate its operand, so ::name takes the signature from hdf5.h without making
// this library link to HDF5. The leading colons reach the global function rather than the member
// of the same name being declared.
#define QV_HDF5_SLOT(name) decltype(&::name) name = nullptr;
    QV_HDF5_FUNCTIONS(QV_HDF5_SLOT)
#undef QV_HDF5_SLOT
    // The predefined types' identifiers, read once HDF5 has started.
#define QV_HDF5_TYPE_SLOT(name) hid_t name = -1;
    QV_HDF5_TYPES(QV_HDF5_TYPE_SLOT)
#undef QV_HDF5_TYPE_SLOT
    bool bound = false;
};

// The binding, made once; bound is false when one name can't be found.
const Hdf5& hdf5();

// An HDF5 identifier closed by its own close function.
class Hdf5Id {
public:
    Hdf5Id() = default;
    // Takes ownership of id: close must be the function that fits its kind, such as H5Tclose for
    // an identifier from H5Dget_type. A negative id, which HDF5 returns on failure, may be passed
    // straight in; it is then not valid and is not closed.
    Hdf5Id(hid_t id, herr_t (*close)(hid_t))
        : id_(id)
        , close_(close)
    {
    }
    // The result of the close is lost here; a caller that must know of a failed close calls reset
    // first.
    ~Hdf5Id() { reset(); }
    Hdf5Id(Hdf5Id&& other) noexcept
        : id_(other.id_)
        , close_(other.close_)
    {
        // Without this the moved-from object's destructor would close the identifier that the new
        // object now holds.
        other.id_ = -1;
    }
    // Closes the identifier held so far before taking the other's, and drops the result of that
    // close.
    Hdf5Id& operator=(Hdf5Id&& other) noexcept
    {
        // On self-assignment reset would close the identifier and set it to -1, and the object
        // would end up empty.
        if (this != &other) {
            reset();
            id_ = other.id_;
            close_ = other.close_;
            other.id_ = -1;
        }
        return *this;
    }
    // A copy would close the same identifier a second time.
    Hdf5Id(const Hdf5Id&) = delete;
    Hdf5Id& operator=(const Hdf5Id&) = delete;

    // Zero counts as valid, since HDF5 reports failure with negative identifiers.
    bool valid() const { return id_ >= 0; }
    // Lends the identifier without giving up ownership: the caller must not close it, nor use it
    // after this object is reset, assigned to or destroyed.
    hid_t get() const { return id_; }
    // Closes now; the result of the close (0 when there was nothing to close).
    herr_t reset()
    {
        herr_t result = 0;
        // Both tests matter: a negative identifier has nothing to close, and an object given no
        // close function lets its identifier go without a call.
        if (id_ >= 0 && close_)
            result = close_(id_);
        // Cleared even when the close failed, so a second reset or the destructor doesn't try
        // again. If close returns -1, this call returns -1 and the next one returns 0.
        id_ = -1;
        return result;
    }

private:
    hid_t id_ = -1;
    herr_t (*close_)(hid_t) = nullptr;
};

// HDF5 prints the failures of its calls by default; the library shows nothing. The caller's
// setting comes back when the object ends.
class QuietHdf5Errors {
public:
    // h must be bound, because both the constructor and the destructor call through its slots
    // without a test for null.
    explicit QuietHdf5Errors(const Hdf5& h);
    // Objects may be nested when they end in reverse order: the inner one puts back the silent
    // setting it found, the outer one the caller's.
    ~QuietHdf5Errors();
    // A copy would restore the saved setting twice, the second time perhaps over a newer one.
    QuietHdf5Errors(const QuietHdf5Errors&) = delete;
    QuietHdf5Errors& operator=(const QuietHdf5Errors&) = delete;

private:
    // A reference, so the table must outlive this object; the one from hdf5 is static and does.
    const Hdf5& h_;
    // The handler and its data pointer are saved and restored as a pair, since HDF5 hands data_ to
    // func_ when it reports an error.
    H5E_auto2_t func_ = nullptr;
    void* data_ = nullptr;
};

} // namespace qv::veskar
