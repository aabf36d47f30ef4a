#include "veskar/mat73_file.h"

#include "core/plain_file.h"
#include "veskar/hdf5_api.h"
#include "veskar/mat_layout.h"
#include "veskar/mat_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::veskar {

namespace {

constexpr uint64_t kMatHeaderBytes = 512; // the MAT header and the rest of the user block

uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    uint64_t p = 0;
    return __builtin_mul_overflow(a, b, &p) ? UINT64_MAX : p;
}

// The size of a regular file, or nothing.
std::optional<uint64_t> regularFileBytes(const char* path)
{
    struct stat st { };
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool readBytesAt(std::FILE* f, uint64_t offset, void* to, std::size_t n)
{
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(to, 1, n, f) == n;
}

uint64_t littleEndian(const unsigned char* p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// What the superblock that follows the MAT header says against the file: empty when HDF5 may
// open it, else why not; end gets the first byte after the superblock. HDF5 itself would only
// fail to open a cut or damaged file.
std::string superblockProblem(const char* path, uint64_t fileBytes, uint64_t& end)
{
    std::string why;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenPlainStream(path, "rb", why), &std::fclose);
    unsigned char sb[64] = {};
    constexpr unsigned char kSignature[8] = { 0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n' };
    if (!f)
        return "it can not be read";
    if (fileBytes < kMatHeaderBytes + 48)
        return "it is cut short: it ends before its HDF5 superblock";
    const std::size_t got
        = static_cast<std::size_t>(std::min<uint64_t>(sizeof sb, fileBytes - kMatHeaderBytes));
    if (!readBytesAt(f.get(), kMatHeaderBytes, sb, got) || std::memcmp(sb, kSignature, 8) != 0)
        return "its HDF5 superblock is damaged";
    const unsigned version = sb[8];
    unsigned offsets = 0, eofAt = 0;
    if (version == 0 || version == 1) {
        offsets = sb[13];
        eofAt = (version == 0 ? 24 : 28) + 2 * offsets;
    } else if (version == 2 || version == 3) {
        offsets = sb[9];
        eofAt = 12 + 2 * offsets;
    } else {
        return "its HDF5 superblock is damaged";
    }
    if (offsets != 2 && offsets != 4 && offsets != 8 && offsets != 16 && offsets != 32)
        return "its HDF5 superblock is damaged";
    // Version 0 and 1: the fixed fields, four addresses and the root group's symbol table entry
    // (two addresses and 24 bytes); 2 and 3: the fixed fields, four addresses and a checksum.
    end = kMatHeaderBytes
        + (version < 2 ? (version == 0 ? 24u : 28u) + 6u * offsets + 24u : 16u + 4u * offsets);
    // Only 8-byte addresses are checked against the file's size.
    if (offsets == 8 && eofAt + 8 <= got) {
        const uint64_t eof = littleEndian(sb + eofAt, 8);
        if (eof == UINT64_MAX)
            return "its HDF5 superblock is damaged";
        if (eof > fileBytes) {
            char text[160];
            std::snprintf(text, sizeof text, "it is cut short: it holds %llu of its %llu bytes",
                static_cast<unsigned long long>(fileBytes), static_cast<unsigned long long>(eof));
            return text;
        }
    }
    return {};
}

// Where a variable's data may lie: after the user block and the superblock, before the end.
struct DataBounds {
    uint64_t start = 0;
    uint64_t end = 0;
    // A range of n bytes at absolute address at lies inside (n > 0).
    bool holds(uint64_t at, uint64_t n) const
    {
        uint64_t last = 0;
        return n > 0 && at >= start && !__builtin_add_overflow(at, n, &last) && last <= end;
    }
};

// HDF5 gives chunk addresses from the start of its data (after the user block) before version
// 1.14.4, from the file's start since; dataset offsets from the file's start in all.
uint64_t chunkAddressBase(const Hdf5& h)
{
    static const uint64_t base = [&h] {
        unsigned major = 0, minor = 0, release = 0;
        if (h.H5get_libversion(&major, &minor, &release) < 0)
            return kMatHeaderBytes;
        const bool fromFileStart
            = major > 1 || (major == 1 && (minor > 14 || (minor == 14 && release >= 4)));
        return fromFileStart ? uint64_t(0) : kMatHeaderBytes;
    }();
    return base;
}

Hdf5Id dataspaceOf(const Hdf5& h, hid_t dataset)
{
    return Hdf5Id(h.H5Dget_space(dataset), h.H5Sclose);
}

// The attribute name of obj as a short text, when it is one fixed-length string.
std::optional<std::string> stringAttribute(const Hdf5& h, hid_t obj, const char* name)
{
    if (h.H5Aexists(obj, name) <= 0)
        return std::nullopt;
    const Hdf5Id attr(h.H5Aopen(obj, name, H5P_DEFAULT), h.H5Aclose);
    if (!attr.valid())
        return std::nullopt;
    const Hdf5Id type(h.H5Aget_type(attr.get()), h.H5Tclose);
    const Hdf5Id space(h.H5Aget_space(attr.get()), h.H5Sclose);
    if (!type.valid() || !space.valid() || h.H5Tget_class(type.get()) != H5T_STRING
        || h.H5Tis_variable_str(type.get()) != 0
        || h.H5Sget_simple_extent_npoints(space.get()) != 1)
        return std::nullopt;
    const std::size_t bytes = h.H5Tget_size(type.get());
    if (bytes == 0 || bytes > 64)
        return std::nullopt;
    char text[65] = {};
    if (h.H5Aread(attr.get(), type.get(), text) < 0)
        return std::nullopt;
    return std::string(text, strnlen(text, bytes));
}

// A standard integer type (either byte order, 1 to 8 bytes, signed or not).
bool standardInteger(const Hdf5& h, hid_t type)
{
    for (const hid_t t : { h.H5T_STD_I8LE_g, h.H5T_STD_I8BE_g, h.H5T_STD_U8LE_g, h.H5T_STD_U8BE_g,
             h.H5T_STD_I16LE_g, h.H5T_STD_I16BE_g, h.H5T_STD_U16LE_g, h.H5T_STD_U16BE_g,
             h.H5T_STD_I32LE_g, h.H5T_STD_I32BE_g, h.H5T_STD_U32LE_g, h.H5T_STD_U32BE_g,
             h.H5T_STD_I64LE_g, h.H5T_STD_I64BE_g, h.H5T_STD_U64LE_g, h.H5T_STD_U64BE_g })
        if (h.H5Tequal(type, t) > 0)
            return true;
    return false;
}

// The integer attribute name of obj, when it is one value of a standard integer type.
std::optional<uint64_t> integerAttribute(const Hdf5& h, hid_t obj, const char* name)
{
    if (h.H5Aexists(obj, name) <= 0)
        return std::nullopt;
    const Hdf5Id attr(h.H5Aopen(obj, name, H5P_DEFAULT), h.H5Aclose);
    if (!attr.valid())
        return std::nullopt;
    const Hdf5Id type(h.H5Aget_type(attr.get()), h.H5Tclose);
    const Hdf5Id space(h.H5Aget_space(attr.get()), h.H5Sclose);
    if (!type.valid() || !space.valid() || !standardInteger(h, type.get())
        || h.H5Sget_simple_extent_npoints(space.get()) != 1)
        return std::nullopt;
    unsigned long long value = 0;
    if (h.H5Aread(attr.get(), h.H5T_NATIVE_ULLONG_g, &value) < 0)
        return std::nullopt;
    return value;
}

struct ClassName {
    const char* name;
    int32_t id;
};
// ORDER: none; the class words a version 7.3 file gives its variables.
constexpr ClassName kClassNames[] = {
    { "double", kClassDouble },
    { "single", kClassSingle },
    { "int8", kClassInt8 },
    { "uint8", kClassUInt8 },
    { "int16", kClassInt16 },
    { "uint16", kClassUInt16 },
    { "int32", kClassInt32 },
    { "uint32", kClassUInt32 },
    { "int64", kClassInt64 },
    { "uint64", kClassUInt64 },
    { "char", kClassChar },
    { "logical", kClassLogical },
    { "cell", 1 },
    { "struct", 2 },
    { "function_handle", 16 },
};

std::optional<int32_t> classIdOfWord(const std::string& word)
{
    for (const ClassName& c : kClassNames)
        if (word == c.name)
            return c.id;
    return std::nullopt;
}

// The types of a usable class: those the file may store it as (the class's own, in either
// byte order) and the one its data is read into.
struct ClassTypes {
    std::array<hid_t, 2> stored;
    hid_t memory;
};

ClassTypes classTypes(const Hdf5& h, int32_t classId)
{
    switch (classId) {
    case kClassDouble:
        return { { h.H5T_IEEE_F64LE_g, h.H5T_IEEE_F64BE_g }, h.H5T_NATIVE_DOUBLE_g };
    case kClassSingle:
        return { { h.H5T_IEEE_F32LE_g, h.H5T_IEEE_F32BE_g }, h.H5T_NATIVE_FLOAT_g };
    case kClassInt8:
        return { { h.H5T_STD_I8LE_g, h.H5T_STD_I8BE_g }, h.H5T_NATIVE_SCHAR_g };
    case kClassUInt8:
        return { { h.H5T_STD_U8LE_g, h.H5T_STD_U8BE_g }, h.H5T_NATIVE_UCHAR_g };
    case kClassInt16:
        return { { h.H5T_STD_I16LE_g, h.H5T_STD_I16BE_g }, h.H5T_NATIVE_SHORT_g };
    case kClassUInt16:
        return { { h.H5T_STD_U16LE_g, h.H5T_STD_U16BE_g }, h.H5T_NATIVE_USHORT_g };
    case kClassInt32:
        return { { h.H5T_STD_I32LE_g, h.H5T_STD_I32BE_g }, h.H5T_NATIVE_INT_g };
    default:
        return { { h.H5T_STD_U32LE_g, h.H5T_STD_U32BE_g }, h.H5T_NATIVE_UINT_g };
    }
}

// Empty when the part type (a whole real element, or one member of a complex one) is the
// class's own; else the refusal.
const char* partTypeProblem(const Hdf5& h, hid_t type, int32_t classId, std::size_t partBytes)
{
    const H5T_class_t kind = h.H5Tget_class(type);
    if ((kind == H5T_INTEGER || kind == H5T_FLOAT) && h.H5Tget_size(type) != partBytes)
        return kRefusedElementSize;
    for (const hid_t t : classTypes(h, classId).stored)
        if (h.H5Tequal(type, t) > 0)
            return nullptr;
    return kRefusedElementType;
}

// Empty when the dataset's element type is what its class and complexity need; else the
// refusal. complex: the element is a compound of the members "real" and "imag".
const char* elementTypeProblem(
    const Hdf5& h, hid_t type, int32_t classId, bool complex, std::size_t partBytes)
{
    if (!complex)
        return partTypeProblem(h, type, classId, partBytes);
    if (h.H5Tget_nmembers(type) != 2)
        return kRefusedElementType;
    if (h.H5Tget_size(type) != 2 * partBytes)
        return kRefusedElementSize;
    static const char* const kMembers[2] = { "real", "imag" };
    for (unsigned m = 0; m < 2; ++m) {
        char* name = h.H5Tget_member_name(type, m);
        const bool named = name && std::strcmp(name, kMembers[m]) == 0;
        if (name)
            h.H5free_memory(name);
        if (!named)
            return kRefusedElementType;
        const Hdf5Id member(h.H5Tget_member_type(type, m), h.H5Tclose);
        if (!member.valid())
            return kRefusedElementType;
        if (const char* problem = partTypeProblem(h, member.get(), classId, partBytes))
            return problem;
    }
    return nullptr;
}

struct Dataspace {
    std::vector<hsize_t> dims; // HDF5 order
    std::vector<hsize_t> maxDims;
};

std::optional<Dataspace> readDataspace(const Hdf5& h, hid_t dataset)
{
    const Hdf5Id space = dataspaceOf(h, dataset);
    if (!space.valid())
        return std::nullopt;
    Dataspace out;
    const H5S_class_t kind = h.H5Sget_simple_extent_type(space.get());
    if (kind == H5S_SCALAR) {
        out.dims = { 1, 1 };
        out.maxDims = out.dims;
        return out;
    }
    const int rank = h.H5Sget_simple_extent_ndims(space.get());
    if (kind != H5S_SIMPLE || rank < 1 || rank > H5S_MAX_RANK)
        return std::nullopt;
    out.dims.resize(static_cast<std::size_t>(rank));
    out.maxDims.resize(static_cast<std::size_t>(rank));
    if (h.H5Sget_simple_extent_dims(space.get(), out.dims.data(), out.maxDims.data()) != rank)
        return std::nullopt;
    return out;
}

// The sizes an empty variable keeps as its data (first MAT dimension first); nothing when
// they can't be read.
std::optional<std::vector<uint64_t>> emptyDims(const Hdf5& h, hid_t dataset)
{
    const Hdf5Id type(h.H5Dget_type(dataset), h.H5Tclose);
    const Hdf5Id space = dataspaceOf(h, dataset);
    if (!type.valid() || !space.valid() || !standardInteger(h, type.get()))
        return std::nullopt;
    const hssize_t n = h.H5Sget_simple_extent_npoints(space.get());
    if (n < 1 || n > H5S_MAX_RANK)
        return std::nullopt;
    unsigned long long dims[H5S_MAX_RANK] = {};
    if (h.H5Dread(dataset, h.H5T_NATIVE_ULLONG_g, H5S_ALL, H5S_ALL, H5P_DEFAULT, dims) < 0)
        return std::nullopt;
    return std::vector<uint64_t>(dims, dims + n);
}

// Calls place with the first element of each chunk of the run [start, start + count) (HDF5
// order) of a dataset in chunks of the sizes chunk, the last dimension fastest, while it
// returns true; false when one returned false.
template <class Place>
bool everyChunkPlace(std::size_t rank, const hsize_t* chunk, const hsize_t* start,
    const hsize_t* count, Place&& place)
{
    std::array<hsize_t, H5S_MAX_RANK> at {};
    for (std::size_t i = 0; i < rank; ++i) {
        if (count[i] == 0)
            return true;
        at[i] = start[i] / chunk[i] * chunk[i];
    }
    for (;;) {
        if (!place(at.data()))
            return false;
        std::size_t i = rank;
        for (; i > 0; --i) {
            at[i - 1] += chunk[i - 1];
            if (at[i - 1] < start[i - 1] + count[i - 1])
                break;
            at[i - 1] = start[i - 1] / chunk[i - 1] * chunk[i - 1];
        }
        if (i == 0)
            return true;
    }
}

// Empty when every place of the chunk grid of a chunked dataset's sizes (HDF5 order) holds
// its own stored chunk where HDF5's reading looks for it, the chunk's bytes inside the file's
// data, and no chunk is stored elsewhere; else the refusal. HDF5 reads a place whose chunk it
// can't find as fill values, and a chunk where its address points. stored: the chunks the
// index holds. With extents, each chunk's bytes are added there.
const char* chunkIndexProblem(const Hdf5& h, hid_t dataset, const std::vector<hsize_t>& dims,
    const std::vector<hsize_t>& chunk, uint64_t stored, uint64_t grid, uint64_t chunkBytes,
    bool filtered, const DataBounds& bounds, std::vector<Mat73File::Extent>* extents)
{
    // Fewer leave places to fill values; more lie off the grid, outside the array or on a
    // place of another.
    if (stored < grid)
        return kRefusedTooBig;
    if (stored > grid)
        return kRefusedLayout;
    // Each place is looked up as the reading looks it up, and finds only a chunk of exactly
    // that place: with one stored chunk for each place, every stored chunk is the one of its
    // place.
    const std::vector<hsize_t> origin(dims.size(), 0);
    const uint64_t base = chunkAddressBase(h);
    const char* problem = nullptr;
    everyChunkPlace(dims.size(), chunk.data(), origin.data(), dims.data(), [&](const hsize_t* at) {
        unsigned mask = 0;
        haddr_t address = HADDR_UNDEF;
        hsize_t size = 0;
        uint64_t start = 0;
        if (h.H5Dget_chunk_info_by_coord(dataset, at, &mask, &address, &size) < 0 || size == 0
            || address == HADDR_UNDEF)
            problem = kRefusedLayout;
        else if (__builtin_add_overflow(address, base, &start) || !bounds.holds(start, size))
            problem = kRefusedOutside;
        else if (!filtered && size != chunkBytes)
            problem = kRefusedLayout;
        else if (extents)
            extents->push_back({ start, start + size, filtered, chunkBytes });
        return !problem;
    });
    return problem;
}

// True when each chunk of the run [start, start + count) (HDF5 order) of a dataset in chunks of
// the sizes chunk went through every filter of the dataset when it was stored. HDF5 reads a
// chunk whose filters are marked as skipped as its bytes lie: as values never written.
bool filtersApplied(const Hdf5& h, hid_t dataset, const std::vector<hsize_t>& chunk,
    const hsize_t* start, const hsize_t* count)
{
    const Hdf5Id plist(h.H5Dget_create_plist(dataset), h.H5Pclose);
    if (!plist.valid())
        return false;
    if (h.H5Pget_layout(plist.get()) != H5D_CHUNKED || h.H5Pget_nfilters(plist.get()) == 0)
        return true;
    std::vector<unsigned char> bytes; // one chunk as stored
    return everyChunkPlace(chunk.size(), chunk.data(), start, count, [&](const hsize_t* at) {
        hsize_t size = 0;
        uint32_t skipped = 0;
        if (h.H5Dget_chunk_storage_size(dataset, at, &size) < 0 || size == 0)
            return false;
        bytes.resize(static_cast<std::size_t>(size));
        return h.H5Dread_chunk(dataset, H5P_DEFAULT, at, &skipped, bytes.data()) >= 0
            && skipped == 0;
    });
}

// What the library read of a dataset itself, for the checks of its storage.
struct OwnLook {
    const Hdf5Places* places = nullptr;
    const ObjectPlaces* object = nullptr;
    std::vector<ByteRange>* metadata = nullptr; // gets the chunk index's nodes
    const std::function<void(uint64_t)>* progress = nullptr;
    bool chunksChecked = false; // set when the chunk index was walked and every chunk checked
};

// chunkIndexProblem over the chunk index the library walked itself, once: every stored chunk
// on its own place of the grid (the places sorted, so none twice), its bytes inside the file's
// data, of a whole chunk unless filtered, its filters applied. Linear in the chunks but for
// the sort.
const char* walkedChunksProblem(const OwnLook& look, const std::vector<hsize_t>& dims,
    const std::vector<hsize_t>& chunk, uint64_t grid, uint64_t chunkBytes, bool filtered,
    const DataBounds& bounds, std::vector<Mat73File::Extent>* extents)
{
    std::vector<StoredChunk> chunks;
    std::vector<ByteRange> nodes;
    const std::string problem = look.places->walkChunks(look.object->dataAddress,
        look.object->chunk, chunks, nodes, look.progress ? *look.progress : nullptr);
    if (look.metadata)
        look.metadata->insert(look.metadata->end(), nodes.begin(), nodes.end());
    if (!problem.empty())
        return kRefusedLayout;
    if (chunks.size() < grid)
        return kRefusedTooBig;
    if (chunks.size() > grid)
        return kRefusedLayout;
    const std::size_t rank = dims.size();
    std::vector<uint64_t> places;
    places.reserve(chunks.size());
    for (const StoredChunk& c : chunks) {
        if (c.offset.size() != rank + 1 || c.offset[rank] != 0)
            return kRefusedLayout;
        uint64_t place = 0;
        for (std::size_t d = 0; d < rank; ++d) {
            if (c.offset[d] % chunk[d] != 0 || c.offset[d] >= dims[d])
                return kRefusedLayout;
            place = place * ((dims[d] - 1) / chunk[d] + 1) + c.offset[d] / chunk[d];
        }
        places.push_back(place);
        if (c.bytes == 0)
            return kRefusedLayout;
        if (c.start == UINT64_MAX || !bounds.holds(c.start, c.bytes))
            return kRefusedOutside;
        if (!filtered && c.bytes != chunkBytes)
            return kRefusedLayout;
        if (filtered && saturatingProduct(c.bytes, kMaxDeflateRatio) < chunkBytes)
            return kRefusedLayout;
        // HDF5 reads a chunk whose filters are marked as skipped as its bytes lie.
        if (filtered && c.skippedFilters != 0)
            return kRefusedUnreadable;
    }
    std::sort(places.begin(), places.end());
    if (std::adjacent_find(places.begin(), places.end()) != places.end())
        return kRefusedLayout;
    if (extents)
        for (const StoredChunk& c : chunks)
            extents->push_back({ c.start, c.start + c.bytes, filtered, chunkBytes });
    return nullptr;
}

// Empty when the dataset's storage agrees with its sizes (HDF5 order) and element bytes;
// else the refusal. chunk gets the chunk sizes (all 1 when not chunked).
const char* storageProblem(const Hdf5& h, hid_t dataset, const Dataspace& space,
    std::size_t elementBytes, const DataBounds& bounds, std::vector<hsize_t>& chunk,
    std::vector<Mat73File::Extent>* extents, OwnLook& look)
{
    const Hdf5Id plist(h.H5Dget_create_plist(dataset), h.H5Pclose);
    if (!plist.valid())
        return kRefusedHeader;
    const std::size_t rank = space.dims.size();
    chunk.assign(rank, 1);
    uint64_t elements = 1;
    for (const hsize_t d : space.dims)
        if (__builtin_mul_overflow(elements, d, &elements))
            return kRefusedTooBig;
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(elements, elementBytes, &bytes))
        return kRefusedTooBig;
    // Raw data kept in other files is not read.
    if (h.H5Pget_external_count(plist.get()) != 0)
        return kRefusedOutside;
    const int filters = h.H5Pget_nfilters(plist.get());
    if (filters < 0)
        return kRefusedHeader;
    const H5D_layout_t layout = h.H5Pget_layout(plist.get());
    // The library's own reading of the header must agree with HDF5's.
    const ObjectPlaces* own = look.object && look.object->read ? look.object : nullptr;
    if (own && own->layouts != 1)
        return kRefusedLayout;
    if (own && own->layoutClass >= 0 && own->layoutClass != static_cast<int>(layout))
        return kRefusedLayout;
    const bool walk = own && own->layoutClass == 2 && look.places;
    // HDF5 counts a chunked dataset's bytes over its chunk index: that index is walked here
    // first, once.
    uint64_t stored = 0;
    if (!walk)
        stored = h.H5Dget_storage_size(dataset);

    if (layout == H5D_COMPACT || layout == H5D_CONTIGUOUS) {
        if (elements == 0)
            return nullptr;
        // Storage never written reads as fill values: nothing of the data is in the file.
        if (stored == 0)
            return kRefusedTooBig;
        if (stored != bytes || filters != 0)
            return kRefusedLayout;
        if (layout == H5D_CONTIGUOUS) {
            const haddr_t at = h.H5Dget_offset(dataset);
            if (own && own->layoutClass == 1 && (own->dataAddress != at || own->dataBytes != stored))
                return kRefusedLayout;
            if (at == HADDR_UNDEF || !bounds.holds(at, stored))
                return kRefusedOutside;
            if (extents)
                extents->push_back({ at, at + stored, false, stored });
        }
        return nullptr;
    }
    if (layout != H5D_CHUNKED)
        return kRefusedLayout;

    // Chunked: one chunk size per dimension, none larger than a size that can't grow.
    std::array<hsize_t, H5S_MAX_RANK> sizes {};
    if (h.H5Pget_chunk(plist.get(), H5S_MAX_RANK, sizes.data()) != static_cast<int>(rank))
        return kRefusedLayout;
    uint64_t perChunk = 1;
    uint64_t grid = 1;
    for (std::size_t i = 0; i < rank; ++i) {
        const hsize_t c = sizes[i];
        const hsize_t d = space.dims[i];
        const hsize_t most
            = space.maxDims[i] == H5S_UNLIMITED ? UINT64_MAX : std::max(d, space.maxDims[i]);
        if (c == 0)
            return kRefusedLayout;
        if (c > most)
            return kRefusedChunk;
        chunk[i] = c;
        perChunk = saturatingProduct(perChunk, c);
        grid = saturatingProduct(grid, d == 0 ? 0 : (d - 1) / c + 1);
    }
    const uint64_t chunkBytes = saturatingProduct(perChunk, elementBytes);
    // HDF5 keeps a chunk's byte count in 32 bits.
    if (chunkBytes > UINT32_MAX)
        return kRefusedLayout;
    if (elements == 0)
        return nullptr;
    if (walk) {
        // The index keeps the sizes with the element's bytes last.
        if (own->chunk.size() != rank + 1 || own->chunk[rank] != elementBytes)
            return kRefusedLayout;
        for (std::size_t i = 0; i < rank; ++i)
            if (own->chunk[i] != chunk[i])
                return kRefusedLayout;
        const char* problem = walkedChunksProblem(
            look, space.dims, chunk, grid, chunkBytes, filters > 0, bounds, extents);
        look.chunksChecked = !problem;
        return problem;
    }
    hsize_t chunks = 0;
    const Hdf5Id fileSpace = dataspaceOf(h, dataset);
    if (!fileSpace.valid() || h.H5Dget_num_chunks(dataset, fileSpace.get(), &chunks) < 0)
        return kRefusedHeader;
    // Every stored chunk lies on the grid of the sizes.
    if (chunks > grid)
        return kRefusedLayout;
    // Every element a file holds lies in a stored chunk; the rest would be fill values. A
    // stored chunk holds a whole chunk, edge chunks too, in no fewer bytes than deflate packs
    // it into: chunk sizes the stored bytes can't give are a lie of their own, and HDF5 would
    // read past the data it inflated.
    const uint64_t ratio = filters > 0 ? kMaxDeflateRatio : 1;
    const uint64_t inflated = saturatingProduct(stored, ratio);
    if (saturatingProduct(chunks, chunkBytes) > inflated)
        return kRefusedLayout;
    if (elements > saturatingProduct(chunks, perChunk) || elements > inflated / elementBytes)
        return kRefusedTooBig;
    return chunkIndexProblem(
        h, dataset, space.dims, chunk, chunks, grid, chunkBytes, filters > 0, bounds, extents);
}

} // namespace

// ---- Mat73Variable --------------------------------------------------------------------------

Mat73Variable::Mat73Variable(
    Mat73Header header, hid_t dataset, std::vector<hsize_t> chunk, bool chunksChecked)
    : header_(std::move(header))
    , dataset_(dataset)
    , chunk_(std::move(chunk))
    , chunksChecked_(chunksChecked)
{
}

Mat73Variable::~Mat73Variable()
{
    if (dataset_ >= 0)
        hdf5().H5Oclose(dataset_);
}

uint64_t Mat73Variable::elements() const
{
    return elementCount(header_.dims.data(), static_cast<int>(header_.dims.size())).value_or(0);
}

std::size_t Mat73Variable::partBytes() const
{
    const auto info = usableClassInfo(header_.classId);
    return info ? info->elementBytes : 0;
}

std::vector<Mat73Variable::Slab> Mat73Variable::slabs(uint64_t targetBytes) const
{
    std::vector<Slab> out;
    const std::size_t rank = chunk_.size();
    const uint64_t n = elements();
    if (!header_.usable() || rank == 0 || n == 0)
        return out;
    // HDF5 keeps the sizes last MAT dimension first.
    std::vector<hsize_t> dims(header_.dims.rbegin(), header_.dims.rend());
    const uint64_t elementBytes = partBytes() * (header_.complex ? 2 : 1);
    std::vector<uint64_t> inner(rank, 1); // elements of one index of dimension k
    for (std::size_t k = rank - 1; k > 0; --k)
        inner[k - 1] = inner[k] * dims[k];
    // The dimension the runs step along: the outermost whose one index is small enough, but
    // never past one whose chunks span more than one index (that would split chunks).
    std::size_t d = 0;
    while (d + 1 < rank && chunk_[d] == 1 && inner[d] * elementBytes > targetBytes)
        ++d;
    const uint64_t perRow = std::max<uint64_t>(inner[d] * elementBytes, 1);
    uint64_t rows = std::max<uint64_t>(targetBytes / perRow, 1);
    rows = std::max<uint64_t>(rows / chunk_[d] * chunk_[d], chunk_[d]);
    rows = std::min<uint64_t>(rows, dims[d]);
    uint64_t outer = 1;
    for (std::size_t k = 0; k < d; ++k)
        outer *= dims[k];
    for (uint64_t o = 0; o < outer; ++o) {
        Slab s;
        uint64_t rest = o;
        for (std::size_t k = d; k-- > 0;) {
            s.start[k] = rest % dims[k];
            s.count[k] = 1;
            rest /= dims[k];
        }
        for (std::size_t k = d + 1; k < rank; ++k) {
            s.start[k] = 0;
            s.count[k] = dims[k];
        }
        for (uint64_t row = 0; row < dims[d]; row += rows) {
            s.start[d] = row;
            s.count[d] = std::min<uint64_t>(rows, dims[d] - row);
            s.elements = s.count[d] * inner[d];
            out.push_back(s);
        }
    }
    return out;
}

bool Mat73Variable::read(const Slab* slab, void* out, Parts parts) const
{
    const Hdf5& h = hdf5();
    if (!header_.usable() || dataset_ < 0 || !out)
        return false;
    if (elements() == 0)
        return true;
    QuietHdf5Errors quiet(h);
    const hid_t part = classTypes(h, header_.classId).memory;
    const std::size_t bytes = partBytes();
    Hdf5Id compound;
    hid_t type = part;
    if (header_.complex) {
        // Members are matched by name: a compound of only one of them reads that part alone.
        const std::size_t size = parts == Parts::Interleaved ? 2 * bytes : bytes;
        compound = Hdf5Id(h.H5Tcreate(H5T_COMPOUND, size), h.H5Tclose);
        if (!compound.valid())
            return false;
        if (parts != Parts::Imag && h.H5Tinsert(compound.get(), "real", 0, part) < 0)
            return false;
        if (parts != Parts::Real
            && h.H5Tinsert(compound.get(), "imag", parts == Parts::Interleaved ? bytes : 0, part)
                < 0)
            return false;
        type = compound.get();
    } else if (parts == Parts::Imag) {
        return false;
    }
    // Every chunk of the run is checked before HDF5 reads it.
    const std::vector<hsize_t> dims(header_.dims.rbegin(), header_.dims.rend()); // HDF5 order
    const std::vector<hsize_t> origin(chunk_.size(), 0);
    if (!chunksChecked_ && chunk_.size() == dims.size()
        && !filtersApplied(h, dataset_, chunk_, slab ? slab->start.data() : origin.data(),
            slab ? slab->count.data() : dims.data()))
        return false;
    // A run of all elements is the whole dataset (a scalar one too).
    if (!slab || slab->elements == elements())
        return h.H5Dread(dataset_, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, out) >= 0;
    const Hdf5Id fileSpace = dataspaceOf(h, dataset_);
    // The run in memory has the run's own shape: its elements lie as in the file, and HDF5
    // moves whole rows of a chunk at a time instead of one element.
    const Hdf5Id memSpace(
        h.H5Screate_simple(static_cast<int>(chunk_.size()), slab->count.data(), nullptr),
        h.H5Sclose);
    if (!fileSpace.valid() || !memSpace.valid()
        || h.H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, slab->start.data(), nullptr,
               slab->count.data(), nullptr)
            < 0)
        return false;
    return h.H5Dread(dataset_, type, memSpace.get(), fileSpace.get(), H5P_DEFAULT, out) >= 0;
}

// ---- Mat73File ------------------------------------------------------------------------------

std::unique_ptr<Mat73File> Mat73File::open(const char* path, Mat73Failure& failure)
{
    const Hdf5& h = hdf5();
    failure = {};
    auto fail = [&](Mat73Failure::Stage stage, std::string reason) {
        failure.stage = stage;
        failure.reason = std::move(reason);
        return nullptr;
    };
    // The file is judged once, opened; HDF5 then opens that same file by its descriptor's name.
    std::string why, kind;
    const UniqueFd checked = path ? OpenPlainFile(path, O_RDONLY, 0, why, &kind) : UniqueFd();
    if (!kind.empty())
        return fail(Mat73Failure::Stage::Open, "it is " + kind);
    const std::string name = checked ? DescriptorPath(checked.get()) : std::string();
    path = name.c_str();
    const auto bytes = checked ? regularFileBytes(path) : std::nullopt;
    if (!bytes)
        return fail(Mat73Failure::Stage::Open, "it is not a file that can be read");
    if (!h.bound)
        return fail(Mat73Failure::Stage::Open, "the HDF5 library can not be used");
    uint64_t dataStart = 0;
    if (std::string problem = superblockProblem(path, *bytes, dataStart); !problem.empty())
        return fail(Mat73Failure::Stage::Open, problem);

    QuietHdf5Errors quiet(h);
    std::unique_ptr<Mat73File> file(new Mat73File);
    file->fileBytes_ = *bytes;
    file->dataStart_ = dataStart;
    file->fd_ = UniqueFd(dup(checked.get()));
    constexpr unsigned kReadOnly = 0; // H5F_ACC_RDONLY, whose macro calls into the library
    file->file_ = h.H5Fopen(path, kReadOnly, H5P_DEFAULT);
    if (file->file_ < 0)
        return fail(Mat73Failure::Stage::Open, "HDF5 can not open it");

    H5G_info_t group {};
    if (h.H5Gget_info(file->file_, &group) < 0)
        return fail(Mat73Failure::Stage::Directory, "its list of variables can not be read");
    // Every link takes more than 8 bytes of the file.
    if (group.nlinks > *bytes / 8)
        return fail(Mat73Failure::Stage::Directory,
            "its list of variables claims more entries than the file can hold");
    struct Walk {
        Mat73File* file;
        uint64_t seen = 0; // links given so far
        uint64_t most = 0;
    } walk { file.get(), 0, group.nlinks };
    hsize_t index = 0;
    const herr_t walked = h.H5Literate(
        file->file_, H5_INDEX_NAME, H5_ITER_INC, &index,
        [](hid_t, const char* name, const H5L_info_t* info, void* data) -> herr_t {
            auto& w = *static_cast<Walk*>(data);
            if (w.seen >= w.most || !name || !info)
                return -1;
            ++w.seen;
            // The parts of cells, structures and objects; no variables of their own.
            if (std::strcmp(name, "#refs#") == 0 || std::strcmp(name, "#subsystem#") == 0)
                return 0;
            Link link;
            link.name.assign(name, strnlen(name, kNameCopyBytes - 1));
            link.hard = info->type == H5L_TYPE_HARD;
            link.address = link.hard ? info->u.address : 0;
            w.file->links_.push_back(std::move(link));
            return 0;
        },
        &walk);
    if (walked < 0) {
        // What the list gave before it failed is read; the rest is counted.
        if (walk.seen == 0)
            return fail(Mat73Failure::Stage::Directory, "its list of variables can not be read");
        file->unlisted_ = std::max<uint64_t>(group.nlinks - walk.seen, 1);
    }
    if (file->links_.size() > static_cast<std::size_t>(INT32_MAX))
        return fail(Mat73Failure::Stage::Directory,
            "its list of variables claims more entries than the file can hold");
    file->places_ = std::make_unique<Hdf5Places>(file->fd_.get(), *bytes, kMatHeaderBytes);
    return file;
}

void Mat73File::check(const std::vector<bool>& skip, const CheckProgress& progress)
{
    std::vector<ByteRange> metadata;
    if (places_)
        metadata = places_->fileMetadata();
    inspected_.clear();
    extents_.assign(links_.size(), {});
    for (std::size_t i = 0; i < links_.size(); ++i) {
        if (i < skip.size() && skip[i]) {
            Mat73Header header;
            header.name = links_[i].name;
            header.refusal = kRefusedHeader;
            inspected_.push_back(
                std::make_unique<Mat73Variable>(std::move(header), -1, std::vector<hsize_t> {}));
            continue;
        }
        if (progress)
            progress(i, 0);
        const std::function<void(uint64_t)> chunks = [&](uint64_t n) {
            if (progress)
                progress(i, n);
        };
        inspected_.push_back(inspect(i, &extents_[i], &metadata, &chunks));
        if (!inspected_.back()->header().refusal.empty())
            extents_[i].clear();
    }
    mergeRanges(metadata);
    findSharedData(metadata);
    extents_.clear();
    checked_ = true;
}

void Mat73File::findSharedData(const std::vector<ByteRange>& metadata)
{
    // Every variable's data ranges, by owner: the bytes HDF5 would read for it.
    struct Owned {
        Extent extent;
        std::size_t owner;
        int whole = -1; // whether its bytes show they are its own; -1 until looked at
    };
    shared_.assign(links_.size(), nullptr);
    std::vector<Owned> all;
    for (std::size_t i = 0; i < extents_.size(); ++i)
        for (const Extent& e : extents_[i]) {
            // Bytes HDF5 reads as the file's structure are no variable's data.
            if (overlapsAny(metadata, e.start, e.end))
                shared_[i] = kRefusedMetadata;
            all.push_back({ e, i });
        }
    std::sort(all.begin(), all.end(),
        [](const Owned& a, const Owned& b) { return a.extent.start < b.extent.start; });
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(nullptr, &std::fclose);
    if (const int copy = fd_ ? dup(fd_.get()) : -1; copy >= 0) {
        f.reset(fdopen(copy, "rb"));
        if (!f)
            ::close(copy);
    }
    // A compressed chunk whose stream ends, sound, exactly at its end and gives a whole chunk
    // shows by its own bytes that they are its own; of two ranges that share bytes, only one
    // that can't show it is refused, else both (uncompressed data show nothing).
    // Each range is inflated at most once, however many ranges it meets.
    auto whole = [&f](Owned& o) {
        if (o.whole < 0) {
            const Extent& e = o.extent;
            uint64_t produced = 0;
            o.whole = f && e.compressed && inflateWhole(f.get(), e.start, e.end - e.start, produced)
                && produced == e.inflatedBytes;
        }
        return o.whole == 1;
    };
    auto mark = [&](std::size_t owner) {
        if (!shared_[owner])
            shared_[owner] = kRefusedShared;
    };
    // In the order of their starts, a range shares bytes with every range begun before it that
    // ends after its start. So many ranges over one another are all refused without a look.
    constexpr std::size_t kMostOverlapping = 64;
    std::vector<Owned*> open;
    for (Owned& o : all) {
        std::erase_if(open, [&](const Owned* p) { return p->extent.end <= o.extent.start; });
        if (open.size() > kMostOverlapping) {
            for (Owned* p : open)
                mark(p->owner);
            mark(o.owner);
        } else {
            for (Owned* p : open) {
                const bool mine = whole(o), theirs = whole(*p);
                // A compressed range whose bytes are no whole stream of its own is the one
                // out of place (a sound one always is): it alone is refused.
                const bool mineBroken = o.extent.compressed && !mine;
                const bool theirsBroken = p->extent.compressed && !theirs;
                if (mineBroken || theirsBroken) {
                    if (mineBroken)
                        mark(o.owner);
                    if (theirsBroken)
                        mark(p->owner);
                    continue;
                }
                if (!mine || theirs)
                    mark(o.owner);
                if (!theirs || mine)
                    mark(p->owner);
            }
        }
        open.push_back(&o);
    }
}

Mat73File::~Mat73File()
{
    close();
}

int Mat73File::close()
{
    inspected_.clear(); // their datasets first
    if (file_ < 0)
        return 0;
    const Hdf5& h = hdf5();
    QuietHdf5Errors quiet(h);
    const herr_t result = h.H5Fclose(file_);
    file_ = -1;
    return result < 0 ? 1 : 0;
}

std::unique_ptr<Mat73Variable> Mat73File::variable(std::size_t index)
{
    if (!checked_)
        check({}, nullptr);
    std::unique_ptr<Mat73Variable> v;
    if (index < inspected_.size())
        v = std::move(inspected_[index]);
    if (!v)
        v = inspect(index, nullptr, nullptr, nullptr);
    if (v->header().refusal.empty() && index < shared_.size() && shared_[index]) {
        Mat73Header header = v->header();
        header.refusal = shared_[index];
        return std::make_unique<Mat73Variable>(std::move(header), -1, std::vector<hsize_t> {});
    }
    return v;
}

std::unique_ptr<Mat73Variable> Mat73File::inspect(std::size_t index, std::vector<Extent>* extents,
    std::vector<ByteRange>* metadata, const std::function<void(uint64_t)>* progress) const
{
    const Hdf5& h = hdf5();
    Mat73Header header;
    if (index >= links_.size() || file_ < 0) {
        header.refusal = kRefusedHeader;
        return std::make_unique<Mat73Variable>(std::move(header), -1, std::vector<hsize_t> {});
    }
    const Link& link = links_[index];
    header.name = link.name;
    auto refused = [&](const char* reason, hid_t object = -1) {
        if (object >= 0)
            h.H5Oclose(object);
        header.refusal = reason;
        return std::make_unique<Mat73Variable>(std::move(header), -1, std::vector<hsize_t> {});
    };
    // A soft or external link would be followed by name, perhaps into another file.
    if (!link.hard)
        return refused(kRefusedLink);
    // The header as the library reads it itself: its bytes are the file's structure.
    ObjectPlaces own;
    if (places_ && places_->known())
        own = places_->object(link.address);
    if (metadata)
        metadata->insert(metadata->end(), own.metadata.begin(), own.metadata.end());
    if (own.read && !own.consistent)
        return refused(kRefusedHeader);
    QuietHdf5Errors quiet(h);
    const hid_t object = h.H5Oopen_by_addr(file_, link.address);
    if (object < 0)
        return refused(kRefusedHeader);
    const H5I_type_t kind = h.H5Iget_type(object);
    if (kind != H5I_DATASET && kind != H5I_GROUP)
        return refused("it is not an array", object);

    const auto word = stringAttribute(h, object, "MATLAB_class");
    std::optional<int32_t> classId = word ? classIdOfWord(*word) : std::nullopt;
    if (word && !classId && h.H5Aexists(object, "MATLAB_object_decode") > 0)
        classId = 18; // an object of a class of its own
    if (!classId)
        return refused(kRefusedClass, object);
    header.classId = *classId;

    auto passedOver = [&] {
        h.H5Oclose(object);
        return std::make_unique<Mat73Variable>(std::move(header), -1, std::vector<hsize_t> {});
    };
    if (kind == H5I_GROUP) {
        // Structures, sparse arrays and objects; a group holds no numeric array of its own.
        if (h.H5Aexists(object, "MATLAB_sparse") > 0)
            header.classId = kClassSparse;
        else if (header.classId != 2 && header.classId != 16 && header.classId != 18)
            return refused(kRefusedClass, object);
        header.dims = { 1, 1 };
        return passedOver();
    }

    if (const auto empty = integerAttribute(h, object, "MATLAB_empty"); empty && *empty != 0) {
        const auto dims = emptyDims(h, object);
        if (!dims)
            return refused(kRefusedHeader, object);
        header.dims = *dims;
        const auto n = elementCount(header.dims.data(), static_cast<int>(header.dims.size()));
        if (!n || *n != 0)
            return refused(kRefusedLayout, object);
        return std::make_unique<Mat73Variable>(
            std::move(header), object, std::vector<hsize_t>(header.dims.size(), 1));
    }

    const auto space = readDataspace(h, object);
    if (!space)
        return refused(kRefusedHeader, object);
    header.dims.assign(space->dims.rbegin(), space->dims.rend());
    const Hdf5Id type(h.H5Dget_type(object), h.H5Tclose);
    if (!type.valid())
        return refused(kRefusedHeader, object);
    header.complex = h.H5Tget_class(type.get()) == H5T_COMPOUND;
    if (!header.usable())
        return passedOver(); // by its class or its number of dimensions

    const std::size_t partBytes = usableClassInfo(header.classId)->elementBytes;
    if (const char* problem
        = elementTypeProblem(h, type.get(), header.classId, header.complex, partBytes))
        return refused(problem, object);
    std::vector<hsize_t> chunk;
    const DataBounds bounds { dataStart_, fileBytes_ };
    OwnLook look { places_ && places_->known() ? places_.get() : nullptr, &own, metadata, progress };
    if (const char* problem = storageProblem(
            h, object, *space, partBytes * (header.complex ? 2 : 1), bounds, chunk, extents, look))
        return refused(problem, object);
    return std::make_unique<Mat73Variable>(
        std::move(header), object, std::move(chunk), look.chunksChecked);
}

} // namespace qv::veskar
