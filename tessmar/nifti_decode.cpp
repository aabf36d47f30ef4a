#include "tessmar/nifti_decode.h"

#include "core/plain_file.h"

#include <nifti2_io.h>

#include <fcntl.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tessmar {
namespace {

struct ImageFree {
    void operator()(nifti_image* nim) const { nifti_image_free(nim); }
};
using ImagePtr = std::unique_ptr<nifti_image, ImageFree>;

Decoded Fail(std::string text)
{
    Decoded d;
    d.header.error = 1;
    d.header.text = std::move(text);
    return d;
}

// The file's data type: the reader's element type and the components per element; -1 when the
// type has no element type here.
struct TypeInfo {
    std::int32_t type = -1;
    int components = 1; // 2 for complex
    int componentBytes = 0;
    bool rgb = false;
};

TypeInfo MapType(int datatype)
{
    switch (datatype) {
    case DT_INT8:
        return { kI1, 1, 1, false };
    case DT_INT16:
        return { kI2, 1, 2, false };
    case DT_INT32:
        return { kI4, 1, 4, false };
    case DT_INT64:
        return { kI8, 1, 8, false };
    case DT_UINT8:
        return { kN1, 1, 1, false };
    case DT_UINT16:
        return { kN2, 1, 2, false };
    case DT_UINT32:
        return { kN4, 1, 4, false };
    case DT_UINT64:
        return { kN8, 1, 8, false };
    case DT_FLOAT32:
        return { kR4, 1, 4, false };
    case DT_FLOAT64:
        return { kR8, 1, 8, false };
    case DT_COMPLEX64:
        return { kComplexR4, 2, 4, false };
    case DT_COMPLEX128:
        return { kComplexR8, 2, 8, false };
    case DT_RGB24:
        return { kN1, 3, 1, true };
    default:
        return {};
    }
}

// One stored component as a double.
double ComponentValue(int datatype, const unsigned char* at)
{
    auto get = [at](auto sample) {
        std::memcpy(&sample, at, sizeof sample);
        return static_cast<double>(sample);
    };
    switch (datatype) {
    case DT_INT8:
        return get(std::int8_t {});
    case DT_INT16:
        return get(std::int16_t {});
    case DT_INT32:
        return get(std::int32_t {});
    case DT_INT64:
        return get(std::int64_t {});
    case DT_UINT8:
        return get(std::uint8_t {});
    case DT_UINT16:
        return get(std::uint16_t {});
    case DT_UINT32:
        return get(std::uint32_t {});
    case DT_UINT64:
        return get(std::uint64_t {});
    case DT_FLOAT32:
    case DT_COMPLEX64:
        return get(float {});
    default:
        return get(double {});
    }
}

// The library trusts dim[0] of a header it reads and overruns its own arrays when it is
// beyond 7. The header is looked at here first: its size field (348 for NIfTI-1, 540 for
// NIfTI-2, in either byte order) and dim[0] (1 .. 7).
//
// Every file is opened through the plain-file check: a pipe, a device or a kernel file under
// a header's or an image's name is refused ("PATH is a pipe: not read") and never waited on.
znzFile OpenChecked(const std::string& name, std::string& refusal)
{
    std::string why;
    qv::UniqueFd fd = qv::OpenPlainFile(name, O_RDONLY, 0, why);
    if (!fd) {
        if (!why.empty())
            refusal = why + ": not read";
        return nullptr;
    }
    // Opened again by the descriptor's name: the same file, whatever the name holds by now.
    return znzopen(qv::DescriptorPath(fd.get()).c_str(), "rb", nifti_is_gzfile(name.c_str()));
}

// The library looks for a file by opening it (a pipe there would keep it waiting in open()),
// under the name asked for and under the names of the other half of a header/image pair.
// Those names are asked what they hold first: "" when none is a pipe, a device, a socket or a
// kernel file, else the reason ("PATH is a pipe: not read"). The files read are then opened
// through the plain-file check itself (OpenChecked).
std::string SpecialNameOfPair(const std::string& path)
{
    std::string base = path;
    auto endsWith = [&base](const char* tail) {
        const std::size_t n = std::strlen(tail);
        if (base.size() < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(base[base.size() - n + i])) != tail[i])
                return false;
        return true;
    };
    std::vector<std::string> names { path };
    if (endsWith(".gz"))
        base.resize(base.size() - 3);
    for (const char* ext : { ".nii", ".hdr", ".img", ".nia" }) {
        if (endsWith(ext)) {
            base.resize(base.size() - 4);
            break;
        }
    }
    for (const char* ext : { ".nii", ".hdr", ".img", ".nia", ".NII", ".HDR", ".IMG", ".NIA" })
        for (const char* gz : { "", ".gz" })
            names.push_back(base + ext + gz);
    for (const std::string& name : names)
        if (std::string why = qv::SpecialFileReason(name); !why.empty())
            return why + ": not read";
    return "";
}

// An unsigned value of n bytes at an offset of a header, in the header's byte order.
std::uint64_t HeaderValue(const unsigned char* h, int offset, int n, bool swapped)
{
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= std::uint64_t(h[offset + (swapped ? n - 1 - i : i)]) << (8 * i);
    return v;
}

// The data offset of a header of size 348 (version 1) or 540 (version 2): a single file's
// data start after its header and the four bytes of its extension flag (352 or 544), a pair's
// image file's anywhere from 0; in a plain (not compressed) file no later than its end. The
// library would move an offset inside the header to the header's end and read the image
// shifted; the offset is refused instead, with the reason in why.
bool CheckDataOffset(
    const std::string& name, const unsigned char* h, std::uint64_t size, bool swapped, std::string& why)
{
    auto get = [h, swapped](int offset, int n) { return HeaderValue(h, offset, n, swapped); };
    const bool two = size == 540;
    const unsigned char* magic = h + (two ? 4 : 344);
    const bool single = magic[1] == '+';
    double offset = 0;
    if (two) {
        offset = static_cast<double>(static_cast<std::int64_t>(get(168, 8)));
    } else {
        const auto bits = static_cast<std::uint32_t>(get(108, 4));
        float f = 0;
        std::memcpy(&f, &bits, 4);
        offset = f;
    }
    char text[160];
    if (!std::isfinite(offset)) {
        why = "the NIfTI data offset is not a number";
        return false;
    }
    const double least = single ? static_cast<double>(size + 4) : 0.0;
    if (offset < least) {
        std::snprintf(text, sizeof text, "the NIfTI data offset %.17g is inside the header (%s %.0f)",
            offset, single ? "the data of a single file start at" : "the least is", least);
        why = text;
        return false;
    }
    if (single && !nifti_is_gzfile(name.c_str())) {
        const std::int64_t length = nifti_get_filesize(name.c_str());
        if (length >= 0 && offset >= static_cast<double>(length)) {
            std::snprintf(text, sizeof text,
                "the NIfTI data offset %.17g is past the end of the file (%lld bytes)", offset,
                static_cast<long long>(length));
            why = text;
            return false;
        }
    }
    return true;
}

bool CheckHeaderStart(const std::string& path, std::string& why)
{
    if (std::string refused = SpecialNameOfPair(path); !refused.empty()) {
        why = std::move(refused);
        return false;
    }
    why = "can't read NIfTI header of '" + path + "'";
    char* found = nifti_findhdrname(path.c_str());
    if (!found)
        return true; // no file: the library reports it on standard error
    const std::string name = found;
    std::free(found);
    znzFile fp = OpenChecked(name, why);
    if (znz_isnull(fp))
        return false;
    // The whole header of either version (the first 544 bytes of a single file of version 2).
    unsigned char h[544] = {};
    const std::size_t got = znzread(h, 1, sizeof h, fp);
    znzclose(fp);
    if (got < 48)
        return false;
    auto get = [&h](int offset, int n, bool swapped) { return HeaderValue(h, offset, n, swapped); };
    const bool swapped = get(0, 4, false) != 348 && get(0, 4, false) != 540;
    const std::uint64_t size = get(0, 4, swapped);
    std::int64_t dim0 = 0;
    if (size == 348)
        dim0 = static_cast<std::int16_t>(get(40, 2, swapped));
    else if (size == 540)
        dim0 = static_cast<std::int64_t>(get(16, 8, swapped));
    else
        return false;
    if (got < size)
        return false;
    if (dim0 < 1 || dim0 > 7) {
        why = "bad NIfTI dimensions";
        return false;
    }
    return CheckDataOffset(name, h, size, swapped, why);
}

} // namespace

struct NiftiSource::Plan {
    ImagePtr nim;
    TypeInfo info;
    bool scaled = false;
    double slope = 0, inter = 0;
    int outComponentBytes = 0;
    std::uint64_t inElementBytes = 0;
    std::uint64_t elements = 0; // of the payload
    std::uint64_t done = 0; // elements sent so far
    bool compressed = false;
    znzFile fp = nullptr;
};

NiftiSource::NiftiSource(const std::string& path, int mode)
    : plan_(std::make_unique<Plan>())
{
    auto fail = [this](std::string text) {
        header_ = HeaderReply {};
        header_.error = 1;
        header_.text = std::move(text);
    };
    if (mode < kModeHeader || mode > kModeData) {
        fail("bad request mode");
        return;
    }
    std::string why;
    if (!CheckHeaderStart(path, why)) {
        fail(why);
        return;
    }
    Plan& p = *plan_;
    p.nim.reset(nifti_image_read(path.c_str(), 0));
    if (!p.nim) {
        fail("can't read NIfTI header of '" + path + "'");
        return;
    }
    const nifti_image& nim = *p.nim;
    p.info = MapType(nim.datatype);
    if (p.info.type < 0) {
        fail(std::string("unsupported NIfTI data type ") + nifti_datatype_string(nim.datatype));
        return;
    }

    HeaderReply& h = header_;
    h.fileType = nim.datatype;
    const std::int64_t dims[7] = { nim.nx, nim.ny, nim.nz, nim.nt, nim.nu, nim.nv, nim.nw };
    const std::int64_t ndim = nim.ndim;
    if (ndim >= 7 && dims[6] > 1) {
        fail("more than 6 dimensions");
        return;
    }
    std::uint64_t count = 1;
    for (int a = 0; a < 6; ++a) {
        const std::int64_t n = a < ndim ? dims[a] : 1;
        if (n < 1 || n > INT32_MAX) {
            fail("bad NIfTI dimensions");
            return;
        }
        h.sizes[a] = static_cast<std::int32_t>(n);
        const double spacing = a < ndim ? nim.pixdim[a + 1] : 1.0;
        h.spacings[a] = static_cast<float>(spacing);
        if (__builtin_mul_overflow(count, static_cast<std::uint64_t>(n), &count)) {
            fail("bad NIfTI dimensions");
            return;
        }
    }
    h.rgb = p.info.rgb ? 1 : 0;

    // Scaling: a finite non-zero slope other than (1, 0) gives values raw x slope + inter in
    // double precision, sent as r8 for r8 data and r4 otherwise (complex: complex r8 / r4).
    p.slope = nim.scl_slope;
    p.inter = nim.scl_inter;
    p.scaled
        = !p.info.rgb && p.slope != 0 && std::isfinite(p.slope) && !(p.slope == 1 && p.inter == 0);
    if (p.scaled && !std::isfinite(p.inter)) {
        fail("valid slope but invalid intercept");
        return;
    }
    std::int32_t outType = p.info.type;
    if (p.scaled) {
        const bool wide = nim.datatype == DT_FLOAT64 || nim.datatype == DT_COMPLEX128;
        if (p.info.components == 2)
            outType = wide ? kComplexR8 : kComplexR4;
        else
            outType = wide ? kR8 : kR4;
    }
    h.type = outType;
    p.outComponentBytes
        = p.scaled ? (outType == kR8 || outType == kComplexR8 ? 8 : 4) : p.info.componentBytes;
    const std::uint64_t outElementBytes = std::uint64_t(p.outComponentBytes) * p.info.components;
    p.inElementBytes = std::uint64_t(p.info.componentBytes) * p.info.components;
    if (static_cast<std::uint64_t>(nim.nbyper) != p.inElementBytes) {
        fail("bad NIfTI element size");
        return;
    }

    p.elements
        = mode == kModePreview ? std::uint64_t(h.sizes[0]) * std::uint64_t(h.sizes[1]) : count;
    std::uint64_t outBytes = 0;
    if (__builtin_mul_overflow(p.elements, outElementBytes, &outBytes) || outBytes > INT32_MAX) {
        if (mode == kModeHeader) {
            h.dataBytes = 0;
            p.elements = 0;
            return;
        }
        {
            fail("data too large for one reply (over 2 GiB)");
            return;
        }
    }
    h.dataBytes = static_cast<std::int32_t>(outBytes);
    if (mode == kModeHeader) {
        p.elements = 0;
        return;
    }
    // A plain file must hold the data before the header reply promises them; a compressed
    // one shows its length only while it is read.
    p.compressed = nifti_is_gzfile(nim.iname) != 0;
    if (nim.iname_offset < 0) {
        fail("bad NIfTI data offset");
        return;
    }
    std::string refusal = "can't open the image file";
    p.fp = OpenChecked(nim.iname, refusal);
    if (znz_isnull(p.fp)) {
        fail(refusal);
        return;
    }
    if (!p.compressed) {
        const std::int64_t length = nifti_get_filesize(nim.iname);
        std::uint64_t end = 0;
        if (length < 0
            || __builtin_add_overflow(
                static_cast<std::uint64_t>(nim.iname_offset), p.elements * p.inElementBytes, &end)
            || end > static_cast<std::uint64_t>(length)) {
            fail("the file holds less data than its header gives");
            return;
        }
    }
    // A compressed file reports the new position, a plain one 0.
    if (znzseek(p.fp, nim.iname_offset, SEEK_SET) < 0) {
        fail("can't reach the image data");
        return;
    }
}

NiftiSource::~NiftiSource()
{
    if (plan_ && plan_->fp)
        znzclose(plan_->fp);
}

bool NiftiSource::Streams() const
{
    return !header_.error && !plan_->compressed;
}

bool NiftiSource::RawSpan(std::string& path, std::uint64_t& offset, std::uint64_t& bytes) const
{
    const Plan& p = *plan_;
    if (header_.error || failed_ || !p.fp || p.compressed || p.scaled || p.done != 0 || !p.nim)
        return false;
    const nifti_image& nim = *p.nim;
    if (nim.byteorder != nifti_short_order() && p.info.componentBytes > 1)
        return false;
    path = nim.iname;
    offset = static_cast<std::uint64_t>(nim.iname_offset);
    bytes = p.elements * p.inElementBytes;
    return true;
}

bool NiftiSource::Next(std::vector<unsigned char>& piece)
{
    Plan& p = *plan_;
    if (header_.error || failed_ || p.done >= p.elements || !p.fp)
        return false;
    constexpr std::uint64_t kPieceBytes = std::uint64_t(4) << 20;
    const std::uint64_t n
        = std::min(p.elements - p.done, std::max<std::uint64_t>(1, kPieceBytes / p.inElementBytes));
    const std::uint64_t rawBytes = n * p.inElementBytes;
    std::vector<unsigned char>& raw = p.scaled ? raw_ : piece;
    raw.resize(rawBytes);
    if (znzread(raw.data(), 1, rawBytes, p.fp) != rawBytes) {
        failed_ = true;
        why_ = "the file holds less data than its header gives";
        return false;
    }
    p.done += n;
    const nifti_image& nim = *p.nim;
    if (nim.byteorder != nifti_short_order() && p.info.componentBytes > 1)
        nifti_swap_Nbytes(
            static_cast<int64_t>(n * p.info.components), p.info.componentBytes, raw.data());
    if (!p.scaled)
        return true;
    const std::uint64_t values = n * p.info.components;
    piece.resize(values * p.outComponentBytes);
    const unsigned char* from = raw.data();
    unsigned char* to = piece.data();
    for (std::uint64_t i = 0; i < values;
         ++i, from += p.info.componentBytes, to += p.outComponentBytes) {
        // Two roundings, as the reference computation does: the product, then the sum.
        volatile double product = ComponentValue(nim.datatype, from) * p.slope;
        // The intercept is real: it goes to the real part of a complex value only (a piece
        // holds whole elements, so i's parity is the component).
        const bool imaginary = p.info.components == 2 && (i & 1);
        const double value = imaginary ? product : product + p.inter;
        if (p.outComponentBytes == 8) {
            std::memcpy(to, &value, 8);
        } else {
            const float f = static_cast<float>(value);
            std::memcpy(to, &f, 4);
        }
    }
    return true;
}

Decoded DecodeNiftiFile(const std::string& path, int mode)
{
    NiftiSource source(path, mode);
    Decoded d;
    d.header = source.header();
    if (d.header.error || mode == kModeHeader)
        return d;
    if (source.Streams())
        d.data.reserve(static_cast<std::size_t>(d.header.dataBytes));
    std::vector<unsigned char> piece;
    while (source.Next(piece))
        d.data.insert(d.data.end(), piece.begin(), piece.end());
    if (source.Failed())
        return Fail(source.Why());
    if (d.data.size() != static_cast<std::size_t>(d.header.dataBytes))
        return Fail("the file holds less data than its header gives");
    return d;
}

Decoded DecodeNiftiBytes(const unsigned char* bytes, std::size_t size, int mode, bool gz)
{
    char path[] = "/tmp/tessmar_fuzz_XXXXXX.nii.gz";
    const int suffix = gz ? 7 : 4;
    if (!gz)
        path[sizeof path - 4] = 0; // ".nii"
    const int fd = mkstemps(path, suffix);
    if (fd < 0)
        return Fail("can't make a temporary file");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    Decoded d = done == size ? DecodeNiftiFile(path, mode) : Fail("can't write a temporary file");
    unlink(path);
    return d;
}

} // namespace tessmar
