#include "tessmar/nifti_decode.h"

#include <nifti2_io.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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
    case DT_INT8: return { kI1, 1, 1, false };
    case DT_INT16: return { kI2, 1, 2, false };
    case DT_INT32: return { kI4, 1, 4, false };
    case DT_INT64: return { kI8, 1, 8, false };
    case DT_UINT8: return { kN1, 1, 1, false };
    case DT_UINT16: return { kN2, 1, 2, false };
    case DT_UINT32: return { kN4, 1, 4, false };
    case DT_UINT64: return { kN8, 1, 8, false };
    case DT_FLOAT32: return { kR4, 1, 4, false };
    case DT_FLOAT64: return { kR8, 1, 8, false };
    case DT_COMPLEX64: return { kComplexR4, 2, 4, false };
    case DT_COMPLEX128: return { kComplexR8, 2, 8, false };
    case DT_RGB24: return { kN1, 3, 1, true };
    default: return {};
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
    case DT_INT8: return get(std::int8_t {});
    case DT_INT16: return get(std::int16_t {});
    case DT_INT32: return get(std::int32_t {});
    case DT_INT64: return get(std::int64_t {});
    case DT_UINT8: return get(std::uint8_t {});
    case DT_UINT16: return get(std::uint16_t {});
    case DT_UINT32: return get(std::uint32_t {});
    case DT_UINT64: return get(std::uint64_t {});
    case DT_FLOAT32:
    case DT_COMPLEX64: return get(float {});
    default: return get(double {});
    }
}

// Reads bytes from the image file at the data offset, in pieces, so that a header that
// claims more than the file holds fails at the file's end rather than at the allocation.
bool ReadImageBytes(const nifti_image& nim, std::uint64_t bytes, std::vector<unsigned char>& out,
    std::string& why)
{
    znzFile fp = znzopen(nim.iname, "rb", nifti_is_gzfile(nim.iname));
    if (znz_isnull(fp)) {
        why = "can't open the image file";
        return false;
    }
    // A compressed file reports the new position, a plain one 0.
    bool ok = nim.iname_offset >= 0 && znzseek(fp, nim.iname_offset, SEEK_SET) >= 0;
    constexpr std::uint64_t kPiece = std::uint64_t(4) << 20;
    out.clear();
    while (ok && out.size() < bytes) {
        const std::uint64_t n = std::min<std::uint64_t>(kPiece, bytes - out.size());
        const std::size_t at = out.size();
        out.resize(at + n);
        ok = znzread(out.data() + at, 1, n, fp) == n;
    }
    znzclose(fp);
    if (!ok)
        why = "the file holds less data than its header gives";
    return ok;
}

// The library trusts dim[0] of a header it reads and overruns its own arrays when it is
// beyond 7. The header is looked at here first: its size field (348 for NIfTI-1, 540 for
// NIfTI-2, in either byte order) and dim[0] (1 .. 7).
bool CheckHeaderStart(const std::string& path, std::string& why)
{
    why = "can't read NIfTI header of '" + path + "'";
    char* found = nifti_findhdrname(path.c_str());
    if (!found)
        return true; // no file: the library reports it on standard error
    const std::string name = found;
    std::free(found);
    znzFile fp = znzopen(name.c_str(), "rb", nifti_is_gzfile(name.c_str()));
    if (znz_isnull(fp))
        return false;
    unsigned char h[48] = {};
    const bool whole = znzread(h, 1, sizeof h, fp) == sizeof h;
    znzclose(fp);
    if (!whole)
        return false;
    // An unsigned value of n bytes at an offset, in the header's byte order.
    auto get = [&h](int offset, int n, bool swapped) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t(h[offset + (swapped ? n - 1 - i : i)]) << (8 * i);
        return v;
    };
    const bool swapped = get(0, 4, false) != 348 && get(0, 4, false) != 540;
    const std::uint64_t size = get(0, 4, swapped);
    std::int64_t dim0 = 0;
    if (size == 348)
        dim0 = static_cast<std::int16_t>(get(40, 2, swapped));
    else if (size == 540)
        dim0 = static_cast<std::int64_t>(get(16, 8, swapped));
    else
        return false;
    if (dim0 < 1 || dim0 > 7) {
        why = "bad NIfTI dimensions";
        return false;
    }
    return true;
}

} // namespace

Decoded DecodeNiftiFile(const std::string& path, int mode)
{
    if (mode < kModeHeader || mode > kModeData)
        return Fail("bad request mode");
    std::string why;
    if (!CheckHeaderStart(path, why))
        return Fail(why);
    ImagePtr nim(nifti_image_read(path.c_str(), 0));
    if (!nim)
        return Fail("can't read NIfTI header of '" + path + "'");
    const TypeInfo info = MapType(nim->datatype);
    if (info.type < 0)
        return Fail(std::string("unsupported NIfTI data type ") + nifti_datatype_string(nim->datatype));

    Decoded d;
    HeaderReply& h = d.header;
    h.fileType = nim->datatype;
    const std::int64_t dims[7] = { nim->nx, nim->ny, nim->nz, nim->nt, nim->nu, nim->nv, nim->nw };
    const std::int64_t ndim = nim->ndim;
    if (ndim >= 7 && dims[6] > 1)
        return Fail("more than 6 dimensions");
    std::uint64_t count = 1;
    for (int a = 0; a < 6; ++a) {
        const std::int64_t n = a < ndim ? dims[a] : 1;
        if (n < 1 || n > INT32_MAX)
            return Fail("bad NIfTI dimensions");
        h.sizes[a] = static_cast<std::int32_t>(n);
        const double spacing = a < ndim ? nim->pixdim[a + 1] : 1.0;
        h.spacings[a] = static_cast<float>(spacing);
        if (__builtin_mul_overflow(count, static_cast<std::uint64_t>(n), &count))
            return Fail("bad NIfTI dimensions");
    }
    h.rgb = info.rgb ? 1 : 0;

    // Scaling: a finite non-zero slope other than (1, 0) gives values raw x slope + inter in
    // double precision, sent as r8 for r8 data and r4 otherwise (complex: complex r8 / r4).
    const double slope = nim->scl_slope;
    const double inter = nim->scl_inter;
    bool scaled = !info.rgb && slope != 0 && std::isfinite(slope) && !(slope == 1 && inter == 0);
    if (scaled && !std::isfinite(inter))
        return Fail("valid slope but invalid intercept");
    std::int32_t outType = info.type;
    if (scaled) {
        const bool wide = nim->datatype == DT_FLOAT64 || nim->datatype == DT_COMPLEX128;
        if (info.components == 2)
            outType = wide ? kComplexR8 : kComplexR4;
        else
            outType = wide ? kR8 : kR4;
    }
    h.type = outType;
    const int outComponentBytes = scaled ? (outType == kR8 || outType == kComplexR8 ? 8 : 4) : info.componentBytes;
    const std::uint64_t outElementBytes = std::uint64_t(outComponentBytes) * info.components;
    const std::uint64_t inElementBytes = std::uint64_t(info.componentBytes) * info.components;
    if (static_cast<std::uint64_t>(nim->nbyper) != inElementBytes)
        return Fail("bad NIfTI element size");

    const std::uint64_t elements = mode == kModePreview
        ? std::uint64_t(h.sizes[0]) * std::uint64_t(h.sizes[1])
        : count;
    std::uint64_t outBytes = 0;
    if (__builtin_mul_overflow(elements, outElementBytes, &outBytes) || outBytes > INT32_MAX) {
        if (mode == kModeHeader) {
            h.dataBytes = 0;
            return d;
        }
        return Fail("data too large for one reply (over 2 GiB)");
    }
    h.dataBytes = static_cast<std::int32_t>(outBytes);
    if (mode == kModeHeader)
        return d;

    std::vector<unsigned char> raw;

    if (!ReadImageBytes(*nim, elements * inElementBytes, raw, why))
        return Fail(why);
    if (nim->byteorder != nifti_short_order() && info.componentBytes > 1)
        nifti_swap_Nbytes(static_cast<int64_t>(elements * info.components), info.componentBytes, raw.data());
    if (!scaled) {
        d.data = std::move(raw);
        return d;
    }
    d.data.resize(outBytes);
    const std::uint64_t values = elements * info.components;
    const unsigned char* from = raw.data();
    unsigned char* to = d.data.data();
    for (std::uint64_t i = 0; i < values; ++i, from += info.componentBytes, to += outComponentBytes) {
        // Two roundings, as the reference computation does: the product, then the sum.
        volatile double product = ComponentValue(nim->datatype, from) * slope;
        // The intercept is real: it goes to the real part of a complex value only.
        const bool imaginary = info.components == 2 && (i & 1);
        const double value = imaginary ? product : product + inter;
        if (outComponentBytes == 8) {
            std::memcpy(to, &value, 8);
        } else {
            const float f = static_cast<float>(value);
            std::memcpy(to, &f, 4);
        }
    }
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
