/*
 * Turns .npy files into arrays of a data space and back, moving the elements as one raw block with
 * no conversion or byte swapping. One text form of the element type serves both directions: the
 * writer puts descrOf's string in the header, and the reader finds the type whose descrOf string
 * equals the header's. Axis order is reversed on the way in and out, while the bytes stay as they
 * are. The reader checks header, type, shape and file length before it creates the array, so a
 * refused file leaves the space unchanged.
 */
#include "tests/lang/npy.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace qv::test {
namespace {

// NumPy's name of each element type's component, in type order 0..9.
const char* const kComponent[10] = {"i1", "i2", "i4", "i8", "u1", "u2", "u4", "u8", "f4", "f8"};

// One-byte components (i1 and u1, bases 0 and 4) have no byte order, hence '|'; the wider ones are
// marked little-endian, as in "<i2".
std::string componentDescr(int base)
{
    std::string c(1, base == 0 || base == 4 ? '|' : '<');
    c.append(kComponent[base]);
    return c;
}

std::string quoted(const std::string& text)
{
    std::string q(1, '\'');
    q.append(text);
    q.push_back('\'');
    return q;
}

// The tens of a type number tell real from complex and the last digit names the component: type 1
// gives '<i2' and type 11 gives [('re', '<i2'), ('im', '<i2')]. The quotes and brackets belong to
// the string, because typeOf compares it with text cut from a header.
std::string descrOf(ElementType type)
{
    const int base = type % 10;
    if (type < 10)
        return quoted(componentDescr(base));
    if (base == 8)
        return quoted("<c8");
    if (base == 9)
        return quoted("<c16");
    std::string d("[('re', ");
    d.append(quoted(componentDescr(base)));
    d.append("), ('im', ");
    d.append(quoted(componentDescr(base)));
    d.append(")]");
    return d;
}

// A type is found by building each candidate's description and comparing whole strings, so spacing
// matters too. A big-endian description such as '>f4' matches nothing and gives -1.
ElementType typeOf(const std::string& descr)
{
    for (ElementType t = 0; t < kTypeCount; ++t)
        if (descrOf(t) == descr)
            return t;
    // The byte-order mark of one-byte types may be either.
    for (ElementType t = 0; t < kTypeCount; ++t) {
        std::string d = descrOf(t);
        for (auto& ch : d)
            if (ch == '|')
                ch = '<';
        if (d == descr)
            return t;
    }
    return -1;
}

} // namespace

COstData* ReadNpy(const std::filesystem::path& file, CDataSpace& space, const char* name,
    std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    char magic[8];
    // Six of the eight bytes are the signature; the last two are the format version, of which just
    // the major number, magic[6], is used.
    if (!in.read(magic, 8) || std::memcmp(magic, "\x93NUMPY", 6) != 0) {
        error = "not a .npy file";
        return nullptr;
    }
    std::uint32_t headerLength = 0;
    if (magic[6] == 1) {
        unsigned char b[2];
        in.read(reinterpret_cast<char*>(b), 2);
        headerLength = b[0] | (b[1] << 8);
    } else if (magic[6] == 2 || magic[6] == 3) {
        unsigned char b[4];
        in.read(reinterpret_cast<char*>(b), 4);
        headerLength = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
    } else {
        error = "unknown .npy version";
        return nullptr;
    }
    // A failed length read is caught here as well, and the cap of 1 MiB holds before the header
    // string is allocated.
    if (!in || headerLength > (1u << 20)) {
        error = "bad .npy header";
        return nullptr;
    }
    std::string header(headerLength, '\0');
    if (!in.read(header.data(), headerLength)) {
        error = "short .npy header";
        return nullptr;
    }
    // The value after a key of the header's dictionary, up to its closing character.
    auto valueOf = [&](const char* key, char open, char close) -> std::string {
        // The result keeps both delimiters, as typeOf needs. The closing search starts at b + 1,
        // since for a quoted value the two delimiters are the same character.
        std::size_t k = header.find(key);
        if (k == std::string::npos)
            return {};
        std::size_t b = header.find(open, k + std::strlen(key));
        std::size_t e = b == std::string::npos ? b : header.find(close, b + 1);
        return e == std::string::npos ? std::string() : header.substr(b, e - b + 1);
    };
    std::string descr = valueOf("'descr':", '\'', '\'');
    const std::size_t colon = header.find("'descr':");
    // A '[' ahead of the next quote means a structured type. Without any '[' find gives npos, the
    // largest value, so the comparison is false and the quoted form stands.
    if (colon != std::string::npos && header.find('[', colon) < header.find('\'', colon + 8))
        descr = valueOf("'descr':", '[', ']');
    const ElementType type = typeOf(descr);
    if (type < 0) {
        error = "unsupported element type " + descr;
        return nullptr;
    }
    if (header.find("'fortran_order': True") != std::string::npos) {
        error = "Fortran order";
        return nullptr;
    }
    const std::string shape = valueOf("'shape':", '(', ')');
    if (shape.empty()) {
        error = "no shape";
        return nullptr;
    }
    std::vector<std::uint64_t> dims;
    for (std::size_t i = 0; i < shape.size();) {
        if (shape[i] < '0' || shape[i] > '9') {
            ++i;
            continue;
        }
        std::uint64_t d = 0;
        for (; i < shape.size() && shape[i] >= '0' && shape[i] <= '9'; ++i) {
            // Up to this bound d * 10 + 9 still fits in 64 bits, so the next digit cannot wrap.
            if (d > (UINT64_MAX - 9) / 10) {
                error = "size out of range";
                return nullptr;
            }
            d = d * 10 + std::uint64_t(shape[i] - '0');
        }
        dims.push_back(d);
    }
    if (dims.size() > 6) {
        error = "more than six axes";
        return nullptr;
    }
    std::uint64_t sizes[6] = {1, 1, 1, 1, 1, 1};
    std::uint64_t count = 1;
    for (std::size_t k = 0; k < dims.size(); ++k) {
        // Shape (3, 5) becomes sizes 5, 3, 1, 1, 1, 1; an empty shape () leaves every size at 1, a
        // single element.
        sizes[k] = dims[dims.size() - 1 - k];
        if (sizes[k] == 0 || !MultiplyChecked(count, sizes[k], &count)) {
            error = "empty or oversized array";
            return nullptr;
        }
    }
    std::uint64_t bytes = 0;
    if (!MultiplyChecked(count, std::uint64_t(GetElementSizeOf(type)), &bytes)) {
        error = "oversized array";
        return nullptr;
    }
    const std::uint64_t offset = static_cast<std::uint64_t>(in.tellg());
    std::error_code ec;
    const std::uint64_t fileSize = std::filesystem::file_size(file, ec);
    // The order matters: fileSize < offset is ruled out first, so the unsigned subtraction cannot
    // wrap. Bytes beyond the array are tolerated.
    if (ec || fileSize < offset || fileSize - offset < bytes) {
        error = "file shorter than its shape";
        return nullptr;
    }
    COstData* array
        = space.NewData(type, sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], name);
    if (!array || !array->GetBuffer()) {
        error = "out of memory";
        return nullptr;
    }
    if (!in.read(static_cast<char*>(array->GetBuffer()), static_cast<std::streamsize>(bytes))) {
        // The array already belongs to the space, so it is removed rather than left partly filled.
        space.DelData(array);
        error = "short read";
        return nullptr;
    }
    return array;
}

bool WriteNpy(const std::filesystem::path& file, const COstData& array, std::string& error)
{
    if (!IsValidType(array.GetType()) || !array.GetBuffer()) {
        error = "array without elements";
        return false;
    }
    // Trailing axes of size 1 are dropped: 5 x 3 is written as (3, 5), a single element as (1,).
    // ReadNpy fills the dropped axes with 1 again.
    int highest = 0;
    for (int a = 0; a < 6; ++a)
        if (array.GetRes(a) != 1)
            highest = a;
    std::string shape;
    for (int a = highest; a >= 0; --a)
        shape += std::to_string(array.GetRes(a)) + ", ";
    if (highest > 0)
        shape.erase(shape.size() - 2); // "(3, 4)"; one axis keeps its comma: "(3,)"
    else
        shape.erase(shape.size() - 1);
    std::string header = "{'descr': " + descrOf(array.GetType())
        + ", 'fortran_order': False, 'shape': (" + shape + "), }";
    // Counts the 10-byte preamble and the final newline, so that the data start at a multiple of
    // 64. A 59-character header gives 70, gets 58 spaces and ends at 128; the outer % 64 adds none
    // when the sum already fits.
    const std::size_t unpadded = 10 + header.size() + 1;
    header.append((64 - unpadded % 64) % 64, ' ');
    header += '\n';

    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const auto length = static_cast<std::uint16_t>(header.size());
    const char preamble[10] = {'\x93', 'N', 'U', 'M', 'P', 'Y', 1, 0,
        static_cast<char>(length & 0xff), static_cast<char>(length >> 8)};
    out.write(preamble, 10);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(static_cast<const char*>(array.GetBuffer()),
        static_cast<std::streamsize>(array.GetBytes()));
    // Flushing before the test brings out errors of data still buffered; an earlier failed write
    // also shows here, as the stream keeps its error state.
    if (!out.flush()) {
        error = "write failed";
        return false;
    }
    return true;
}

} // namespace qv::test
