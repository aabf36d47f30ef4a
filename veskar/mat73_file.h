#pragma once
// Version 7.3 MAT files (HDF5 behind a 512-byte MAT header), read by the library itself over
// HDF5: the variables are the links of the root group, each opened by its own address, so a
// variable whose header HDF5 can't read is refused under its name and the next one is read.
// Before HDF5 reads a byte of a variable's data the library checks what the file says of it
// against itself: the element type against the class, the chunks and the stored bytes
// against the sizes. The library reads the file's structures itself too (hdf5_places.h): each
// chunk index is walked once, and data lying on the superblock, the root group's structures,
// an object header or a chunk index node is refused. Opening lists the variables alone; they
// are checked one by one afterwards (check()), so that a fault of HDF5 on one variable's
// header, left to the process that reads the file (the program reads these files in a child
// process of their own), costs that variable alone.

#include "core/plain_file.h"
#include "veskar/hdf5_places.h"
#include "veskar/mat73_header.h"
#include "veskar/veskar.h"

#include <hdf5.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::veskar {

// Why a file can't be read at all: whether it can't be opened or its list of variables can't
// be read, and the reason in words.
struct Mat73Failure {
    enum class Stage { Open, Directory };
    Stage stage = Stage::Open;
    std::string reason;
};

// A variable's header as the file gives it, after the library's checks.
struct Mat73Header {
    std::string name;
    int32_t classId = 0; // as the records carry it; 0 when it could not be read
    bool complex = false;
    std::vector<uint64_t> dims; // first MAT dimension first
    std::string refusal; // why the variable can't be read; empty when it can

    // Numeric data of a usable class in at most six dimensions, checked whole.
    bool usable() const
    {
        return refusal.empty() && isUsableClass(classId) && dims.size() <= kMaxDims;
    }
};

// The texts of the refusals.
inline constexpr const char* kRefusedTooBig = "its sizes need more data than the file holds";
inline constexpr const char* kRefusedUnreadable = "its data can not be read";
inline constexpr const char* kRefusedHeader = "its header can not be read";
inline constexpr const char* kRefusedClass = "its class can not be read";
inline constexpr const char* kRefusedElementSize = "its element size differs from its class's";
inline constexpr const char* kRefusedElementType = "its element type does not match its class";
inline constexpr const char* kRefusedChunk = "its chunk is larger than its sizes";
inline constexpr const char* kRefusedLayout = "its layout contradicts its sizes";
inline constexpr const char* kRefusedOutside = "its data lies outside the file";
inline constexpr const char* kRefusedShared = "its data shares bytes of the file with other data";
inline constexpr const char* kRefusedLink = "it is a link, not an array";
inline constexpr const char* kRefusedMetadata = "its data lies on the file's own structures";

// An open variable: its header and, when usable, its data to read.
class Mat73Variable {
public:
    // A run of elements in file order (first MAT dimension fastest): one HDF5 hyperslab.
    struct Slab {
        std::array<hsize_t, H5S_MAX_RANK> start {};
        std::array<hsize_t, H5S_MAX_RANK> count {};
        uint64_t elements = 0;
    };
    enum class Parts {
        Interleaved, // each element whole: a complex one as real then imaginary part
        Real, // the real parts alone
        Imag, // the imaginary parts alone
    };

    // chunksChecked: every chunk's filters were seen applied when its index was walked.
    Mat73Variable(Mat73Header header, hid_t dataset, std::vector<hsize_t> chunk,
        bool chunksChecked = false);
    ~Mat73Variable();
    Mat73Variable(const Mat73Variable&) = delete;
    Mat73Variable& operator=(const Mat73Variable&) = delete;

    const Mat73Header& header() const { return header_; }
    // Elements, and bytes of one part of one element (usable variables).
    uint64_t elements() const;
    std::size_t partBytes() const;
    // The data in runs of about targetBytes (whole elements), in file order; a run never
    // splits a chunk between two reads, so each chunk is read once.
    std::vector<Slab> slabs(uint64_t targetBytes) const;
    // Reads one run (everything when slab is null) into out, as parts says. False when HDF5
    // fails.
    bool read(const Slab* slab, void* out, Parts parts) const;

private:
    Mat73Header header_;
    hid_t dataset_ = -1;
    std::vector<hsize_t> chunk_; // HDF5 order; all 1 when not chunked
    bool chunksChecked_ = false;
};

class Mat73File {
public:
    // Opens the file and lists its variables; null with the failure when it can't.
    static std::unique_ptr<Mat73File> open(const char* path, Mat73Failure& failure);
    ~Mat73File();
    Mat73File(const Mat73File&) = delete;
    Mat73File& operator=(const Mat73File&) = delete;

    // The variables the root group lists, in HDF5's order (by name); #refs# and #subsystem#,
    // which hold the parts of other variables, are none.
    std::size_t size() const { return links_.size(); }
    const std::string& name(std::size_t index) const { return links_[index].name; }
    // Links the root group counts beyond those its list gave before it failed.
    uint64_t unlisted() const { return unlisted_; }

    // Checks every variable's header and storage, one after the other, and then their data
    // against each other and against the file's own structures. progress is told of each
    // variable before HDF5 looks at it (chunks 0), and of the chunks found while its index is
    // walked. Those skip marks are not looked at (HDF5 failed on them before) and are refused.
    using CheckProgress = std::function<void(std::size_t index, uint64_t chunks)>;
    void check(const std::vector<bool>& skip, const CheckProgress& progress);

    // Variable index with its header checked; its refusal says when it can't be read. The
    // variables are checked first when check() has not run.
    std::unique_ptr<Mat73Variable> variable(std::size_t index);

    // Where a piece of a variable's data (a chunk, or the whole of contiguous data) lies in
    // the file: [start, end) in bytes from the file's start; a compressed chunk's bytes once
    // inflated.
    struct Extent {
        uint64_t start = 0;
        uint64_t end = 0;
        bool compressed = false;
        uint64_t inflatedBytes = 0;
    };

    // Closes the file: the result of HDF5's close (0 on success).
    int close();

private:
    struct Link {
        std::string name;
        bool hard = false;
        haddr_t address = 0;
    };
    Mat73File() = default;
    // variable() without the check of its data against the other variables'; with extents,
    // the bytes of its data (each chunk's) are added there, with metadata the bytes of its
    // header and chunk index.
    std::unique_ptr<Mat73Variable> inspect(std::size_t index, std::vector<Extent>* extents,
        std::vector<ByteRange>* metadata, const std::function<void(uint64_t)>* progress) const;
    // Marks the variables whose data share a byte of the file, with another variable's or
    // within their own, or with the file's structures (metadata, merged).
    void findSharedData(const std::vector<ByteRange>& metadata);

    hid_t file_ = -1;
    UniqueFd fd_; // the same file, for the library's own reading
    std::unique_ptr<Hdf5Places> places_;
    bool checked_ = false;
    uint64_t fileBytes_ = 0;
    uint64_t dataStart_ = 0; // the first byte after the user block and the superblock
    std::vector<Link> links_;
    std::vector<std::vector<Extent>> extents_; // by link, while the variables are checked
    std::vector<const char*> shared_; // by link: why its data can't be trusted, or null
    // The variables inspected while the shared data were sought, each handed out once.
    mutable std::vector<std::unique_ptr<Mat73Variable>> inspected_;
    uint64_t unlisted_ = 0;
};

} // namespace qv::veskar
