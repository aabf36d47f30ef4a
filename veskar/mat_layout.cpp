#include "veskar/mat_layout.h"

#include "core/plain_file.h"
#include "core/ready_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <sys/stat.h>
#include <zlib.h>

namespace qv::veskar {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

uint32_t swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}

bool readAt(std::FILE* f, uint64_t offset, void* out, std::size_t n)
{
    if (offset > static_cast<uint64_t>(INT64_MAX)
        || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(out, 1, n, f) == n;
}

// Where the walk reads from: the file itself, or the inflated stream of one compressed
// element. Reads come in rising offsets, except that a read may repeat bytes already read.
class Source {
public:
    virtual ~Source() = default;
    virtual bool read(uint64_t offset, void* out, std::size_t n) = 0;
};

class FileSource : public Source {
public:
    explicit FileSource(std::FILE* f)
        : f_(f)
    {
    }
    bool read(uint64_t offset, void* out, std::size_t n) override { return readAt(f_, offset, out, n); }

private:
    std::FILE* f_;
};

constexpr std::size_t kChunk = 16384;

// The inflated stream of a compressed element, inflated again as the walk reads on; reads
// stop at limit (what the first inflation gave).
class InflatedSource : public Source {
public:
    InflatedSource(std::FILE* f, uint64_t offset, uint64_t bytes, std::size_t chunk = kChunk)
        : f_(f)
        , offset_(offset)
        , bytes_(bytes)
        , chunk_(chunk)
        , in_(new unsigned char[chunk])
    {
        ok_ = inflateInit(&zs_) == Z_OK;
    }
    ~InflatedSource() override { inflateEnd(&zs_); }
    InflatedSource(const InflatedSource&) = delete;
    InflatedSource& operator=(const InflatedSource&) = delete;

    bool read(uint64_t offset, void* out, std::size_t n) override
    {
        // Bytes already given are kept in a small window (a tag read again as its data).
        if (offset < pos_) {
            if (pos_ - offset > sizeof window_ || offset + n > pos_)
                return false;
            std::memcpy(out, window_ + (sizeof window_ - (pos_ - offset)), n);
            return true;
        }
        unsigned char skip[256];
        while (pos_ < offset) {
            const std::size_t k = static_cast<std::size_t>(std::min<uint64_t>(sizeof skip, offset - pos_));
            if (!produce(skip, k))
                return false;
        }
        return produce(static_cast<unsigned char*>(out), n);
    }

    // Inflates the rest of the stream, keeping nothing: whether it is sound, that is ends with
    // a good checksum exactly at the element's end without giving more than the deflate bound
    // of its size.
    bool finish()
    {
        const uint64_t cap = (bytes_ + 1) * kMaxDeflateRatio;
        unsigned char scratch[4096];
        while (ok_ && !ended_ && pos_ <= cap) {
            const auto k = static_cast<std::size_t>(std::min<uint64_t>(sizeof scratch, cap + 1 - pos_));
            zs_.next_out = scratch;
            zs_.avail_out = static_cast<uInt>(k);
            inflateSome();
            pos_ += k - zs_.avail_out;
        }
        return ok_ && ended_ && pos_ <= cap && zs_.avail_in == 0 && consumed_ == bytes_;
    }

private:
    // One step of inflation into the output set in zs_, reading input as needed.
    void inflateSome()
    {
        if (zs_.avail_in == 0 && consumed_ < bytes_) {
            const auto k = static_cast<std::size_t>(std::min<uint64_t>(chunk_, bytes_ - consumed_));
            if (!readAt(f_, offset_ + consumed_, in_.get(), k)) {
                ok_ = false;
                return;
            }
            consumed_ += k;
            zs_.next_in = in_.get();
            zs_.avail_in = static_cast<uInt>(k);
        }
        const int status = inflate(&zs_, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            ended_ = true;
        else if (status != Z_OK)
            ok_ = false;
    }

    bool produce(unsigned char* out, std::size_t n)
    {
        zs_.next_out = out;
        zs_.avail_out = static_cast<uInt>(n);
        while (ok_ && !ended_ && zs_.avail_out > 0)
            inflateSome();
        if (zs_.avail_out != 0)
            ok_ = false;
        if (!ok_)
            return false;
        pos_ += n;
        // Keep the last bytes given.
        if (n >= sizeof window_) {
            std::memcpy(window_, out + n - sizeof window_, sizeof window_);
        } else {
            std::memmove(window_, window_ + n, sizeof window_ - n);
            std::memcpy(window_ + sizeof window_ - n, out, n);
        }
        return true;
    }

    std::FILE* f_;
    uint64_t offset_;
    uint64_t bytes_;
    uint64_t consumed_ = 0;
    std::size_t chunk_;
    uint64_t pos_ = 0;
    z_stream zs_ {};
    bool ok_ = false;
    bool ended_ = false;
    std::unique_ptr<unsigned char[]> in_;
    unsigned char window_[16] = {};
};

// Level 5 data elements: an 8-byte tag (type, byte count) or a small element (byte count in
// the upper half of the first word, up to 4 bytes of data in the second).
struct Tag {
    uint32_t type = 0;
    uint64_t bytes = 0; // of data
    uint64_t data = 0; // offset of the data
    uint64_t end = 0; // offset after the element, padding included
};

constexpr uint32_t kMiInt8 = 1;
constexpr uint32_t kMiInt32 = 5;
constexpr uint32_t kMiUInt32 = 6;
constexpr uint32_t kMiMatrix = 14;
constexpr uint32_t kMiCompressed = 15;
// Nesting of cells and structures that the walk follows before it gives up.
constexpr int kMaxDepth = 64;
// Entries of cells and structures in one variable: matio makes a record for each of them
// before it reads any data.
constexpr uint64_t kMaxEntries = uint64_t(1) << 20;

// Bytes of one stored element of a numeric data element; 0 for other types.
uint64_t storedBytes(uint32_t type)
{
    switch (type) {
    case 1: // int8
    case 2: // uint8
        return 1;
    case 3: // int16
    case 4: // uint16
        return 2;
    case 5: // int32
    case 6: // uint32
    case 7: // single
        return 4;
    case 9: // double
    case 12: // int64
    case 13: // uint64
        return 8;
    default:
        return 0;
    }
}

void swapElements(unsigned char* p, uint64_t count, uint64_t size)
{
    for (uint64_t i = 0; i < count; ++i, p += size)
        std::reverse(p, p + size);
}

// A stored value in the variable's class. Floating-point data stored for an integer class
// saturate at the class's limits and NaN becomes 0; a plain conversion of those is undefined.
template <class To, class From> To convertValue(From v)
{
    if constexpr (std::is_integral_v<To> && std::is_floating_point_v<From>) {
        if (std::isnan(v))
            return 0;
        if (v <= static_cast<From>(std::numeric_limits<To>::min()))
            return std::numeric_limits<To>::min();
        if (v >= static_cast<From>(std::numeric_limits<To>::max()))
            return std::numeric_limits<To>::max();
    }
    return static_cast<To>(v);
}

template <class To, class From> void convertFrom(const unsigned char* in, To* out, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        From v;
        std::memcpy(&v, in + i * sizeof(From), sizeof(From));
        out[i] = convertValue<To>(v);
    }
}

template <class To> void convertTo(uint32_t from, const unsigned char* in, void* out, uint64_t count)
{
    auto* o = static_cast<To*>(out);
    switch (from) {
    case 1: return convertFrom<To, int8_t>(in, o, count);
    case 2: return convertFrom<To, uint8_t>(in, o, count);
    case 3: return convertFrom<To, int16_t>(in, o, count);
    case 4: return convertFrom<To, uint16_t>(in, o, count);
    case 5: return convertFrom<To, int32_t>(in, o, count);
    case 6: return convertFrom<To, uint32_t>(in, o, count);
    case 7: return convertFrom<To, float>(in, o, count);
    case 9: return convertFrom<To, double>(in, o, count);
    case 12: return convertFrom<To, int64_t>(in, o, count);
    case 13: return convertFrom<To, uint64_t>(in, o, count);
    default: return;
    }
}

// count stored elements of type from into out as type to, each cast as a C cast does.
void convertElements(uint32_t from, const unsigned char* in, uint32_t to, void* out, uint64_t count)
{
    switch (to) {
    case 1: return convertTo<int8_t>(from, in, out, count);
    case 2: return convertTo<uint8_t>(from, in, out, count);
    case 3: return convertTo<int16_t>(from, in, out, count);
    case 4: return convertTo<uint16_t>(from, in, out, count);
    case 5: return convertTo<int32_t>(from, in, out, count);
    case 6: return convertTo<uint32_t>(from, in, out, count);
    case 7: return convertTo<float>(from, in, out, count);
    case 9: return convertTo<double>(from, in, out, count);
    case 12: return convertTo<int64_t>(from, in, out, count);
    case 13: return convertTo<uint64_t>(from, in, out, count);
    default: return;
    }
}

class Level5Walk {
public:
    Level5Walk(std::FILE* f, uint64_t size, bool swap, bool checkStreams = true)
        : f_(f)
        , size_(size)
        , swap_(swap)
        , checkStreams_(checkStreams)
    {
    }

    bool complete(std::vector<bool>& sound, std::vector<MatLayoutReport::Stream>* streams)
    {
        FileSource file(f_);
        uint64_t offset = 128;
        while (offset < size_) {
            Tag tag;
            if (!readTag(file, offset, size_, tag))
                return false;
            bool dataSound = true;
            entries_ = 0;
            if (tag.type == kMiMatrix) {
                if (!matrix(file, tag, 0, &dataSound))
                    return false;
            } else if (tag.type == kMiCompressed) {
                if (!compressed(tag, dataSound))
                    return false;
            } else {
                return false; // the top level holds variables only
            }
            sound.push_back(dataSound);
            if (streams)
                streams->push_back(tag.type == kMiCompressed
                        ? MatLayoutReport::Stream { tag.data, tag.bytes, true }
                        : MatLayoutReport::Stream { offset, tag.end - offset, false });
            offset = tag.type == kMiCompressed ? tag.data + tag.bytes : tag.end;
        }
        return offset == size_;
    }

    uint32_t word(const unsigned char* p) const
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return swap_ ? swap32(v) : v;
    }

    // The data of the variable of stream read once into target; a compressed stream is
    // inflated once and then checked to its end (see readVariableData).
    bool readVariable(const MatLayoutReport::Stream& stream, const VariableTarget& target)
    {
        if (!stream.compressed) {
            FileSource file(f_);
            return readElement(file, stream.offset, stream.offset + stream.bytes, target);
        }
        InflatedSource inflated(f_, stream.offset, stream.bytes, kReadChunk);
        return readElement(inflated, 0, (stream.bytes + 1) * kMaxDeflateRatio, target)
            && inflated.finish();
    }

private:
    static constexpr std::size_t kReadChunk = std::size_t(1) << 18;
    static constexpr uint64_t kReadyWindow = uint64_t(1) << 23;

    // The miMATRIX element at offset (ending by limit): its data parts into target.
    bool readElement(Source& src, uint64_t offset, uint64_t limit, const VariableTarget& target)
    {
        Tag inner, flags, dims, name;
        if (!readTag(src, offset, limit, inner) || inner.type != kMiMatrix)
            return false;
        limit = inner.data + inner.bytes;
        if (target.real && target.count > 0) {
            if (!readTag(src, inner.data, limit, flags) || !readTag(src, flags.end, limit, dims)
                || !readTag(src, dims.end, limit, name))
                return false;
            offset = name.end;
            for (void* out : { target.real, target.imag }) {
                if (!out)
                    break;
                Tag part;
                if (!readTag(src, offset, limit, part) || !readPart(src, part, target, out))
                    return false;
                offset = part.end;
            }
        }
        return true;
    }

    // One data part into out, converted from its stored type to the target's.
    bool readPart(Source& src, const Tag& part, const VariableTarget& target, void* out) const
    {
        const uint64_t stored = storedBytes(part.type);
        const uint64_t each = storedBytes(target.type);
        uint64_t needed = 0;
        if (stored == 0 || each == 0 || __builtin_mul_overflow(target.count, stored, &needed)
            || part.bytes < needed)
            return false;
        auto* dst = static_cast<unsigned char*>(out);
        // The pages of the variable are made ready a window ahead of the data as it arrives,
        // never all at once: data that stops short leaves the rest of the buffer untouched.
        uint64_t ready = 0;
        auto readyUpTo = [&](uint64_t end) {
            const uint64_t total = target.count * each;
            if (end <= ready)
                return;
            end = std::min(total, std::max(end, ready + kReadyWindow));
            qv::readyPages(dst + ready, end - ready);
            ready = end;
        };
        if (part.type == target.type && (!swap_ || stored == 1)) {
            // Stored as read: inflated straight into place.
            for (uint64_t done = 0; done < needed;) {
                const auto k = static_cast<std::size_t>(std::min<uint64_t>(needed - done, kReadyWindow));
                readyUpTo(done + k);
                if (!src.read(part.data + done, dst + done, k))
                    return false;
                done += k;
            }
            return true;
        }
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadChunk]);
        const uint64_t perChunk = kReadChunk / stored;
        for (uint64_t done = 0; done < target.count;) {
            const uint64_t k = std::min(perChunk, target.count - done);
            if (!src.read(part.data + done * stored, buffer.get(), static_cast<std::size_t>(k * stored)))
                return false;
            readyUpTo((done + k) * each);
            if (swap_)
                swapElements(buffer.get(), k, stored);
            convertElements(part.type, buffer.get(), target.type, dst + done * each, k);
            done += k;
        }
        return true;
    }

    // A compressed variable: its stream is inflated whole once (nothing kept), then the
    // element inside is walked as it inflates again. A corrupt stream makes the variable's
    // data unsound; what it gave must still be a sound structure. When streams are left to
    // the read, only what the structure needs is inflated, up to the deflate bound: a numeric
    // array's header and the tag of its first data part (the read checks the rest).
    bool compressed(const Tag& tag, bool& dataSound)
    {
        uint64_t produced = (tag.bytes + 1) * kMaxDeflateRatio;
        const bool streamSound = !checkStreams_ || inflateWhole(f_, tag.data, tag.bytes, produced);
        InflatedSource inflated(f_, tag.data, tag.bytes);
        Tag inner;
        firstPartOnly_ = !checkStreams_;
        bool walked = readTag(inflated, 0, UINT64_MAX, inner) && inner.type == kMiMatrix;
        if (walked && inner.bytes > produced - inner.data) {
            // An element claiming more than its stream can give. For a numeric array matio
            // reads no more than the header, and the variable alone is refused when read;
            // anything else (matio reads the entries of cells and structures whole) is not
            // walked further, and the file is refused.
            walked = numericHead(inflated, inner, produced);
            dataSound = false;
        } else if (walked) {
            walked = matrix(inflated, inner, 0, &dataSound);
        }
        firstPartOnly_ = false;
        if (!walked)
            return false;
        dataSound = dataSound && streamSound;
        return true;
    }

    // The flags element that opens a miMATRIX element, ending by limit, and its two words.
    bool readFlags(Source& src, const Tag& element, uint64_t limit, Tag& flags, uint32_t (&words)[2])
    {
        return readTag(src, element.data, limit, flags) && flags.type == kMiUInt32
            && readWords(src, flags, words, 2);
    }

    // The flags, sizes and name of a numeric miMATRIX element, each ending by limit.
    bool numericHead(Source& src, const Tag& element, uint64_t limit)
    {
        constexpr uint32_t kFirstNumeric = 6, kLastNumeric = 15;
        Tag flags, dims, name;
        uint32_t flagWords[2];
        if (!readFlags(src, element, limit, flags, flagWords))
            return false;
        const uint32_t matClass = flagWords[0] & 0xffu;
        return matClass >= kFirstNumeric && matClass <= kLastNumeric
            && readTag(src, flags.end, limit, dims) && dims.type == kMiInt32
            && readTag(src, dims.end, limit, name) && name.type == kMiInt8;
    }

    // Reads the tag at offset; the element must end by limit.
    bool readTag(Source& src, uint64_t offset, uint64_t limit, Tag& tag)
    {
        unsigned char raw[8];
        if (offset > limit || limit - offset < 8 || !src.read(offset, raw, 8))
            return false;
        const uint32_t first = word(raw);
        if ((first >> 16) != 0) {
            tag.type = first & 0xffffu;
            tag.bytes = first >> 16;
            tag.data = offset + 4;
            tag.end = offset + 8;
            return tag.bytes <= 4;
        }
        tag.type = first;
        tag.bytes = word(raw + 4);
        tag.data = offset + 8;
        if (tag.bytes > limit - tag.data)
            return false;
        const uint64_t padded = tag.type == kMiCompressed ? tag.bytes : (tag.bytes + 7) / 8 * 8;
        // The last element of a file or matrix may leave out its padding.
        tag.end = std::min(tag.data + padded, limit);
        return true;
    }

    bool readWords(Source& src, const Tag& tag, uint32_t* out, std::size_t n) const
    {
        unsigned char raw[8];
        if (n > 2 || tag.bytes < 4 * n || !src.read(tag.data, raw, 4 * n))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = word(raw + 4 * i);
        return true;
    }

    // A miMATRIX element: its sub-elements lie inside it, a cell or structure holds no more
    // entries than its bytes can carry (nor more than the cap), and at the top level the data
    // elements of a numeric array hold every element of every part (dataSound).
    bool matrix(Source& src, const Tag& element, int depth, bool* dataSound)
    {
        if (depth > kMaxDepth)
            return false;
        const uint64_t limit = element.data + element.bytes;
        if (element.bytes == 0)
            return true; // an empty entry of a cell or structure
        Tag flags, dims, name;
        uint32_t flagWords[2];
        if (!readFlags(src, element, limit, flags, flagWords))
            return false;
        const uint32_t matClass = flagWords[0] & 0xffu;
        const bool complex = (flagWords[0] & 0x0800u) != 0;
        constexpr uint32_t kCell = 1, kStruct = 2, kObject = 3, kFunction = 16, kOpaque = 17;
        if (matClass == kOpaque)
            return opaque(src, flags.end, limit, depth);
        if (!readTag(src, flags.end, limit, dims) || dims.type != kMiInt32 || dims.bytes % 4 != 0)
            return false;
        uint64_t entries = 1;
        for (uint64_t i = 0; i < dims.bytes / 4; ++i) {
            unsigned char raw[4];
            if (!src.read(dims.data + 4 * i, raw, 4)
                || __builtin_mul_overflow(entries, static_cast<uint64_t>(word(raw)), &entries))
                return false;
        }
        if (!readTag(src, dims.end, limit, name) || name.type != kMiInt8)
            return false;
        uint64_t offset = name.end;

        constexpr uint32_t kFirstNumeric = 6, kLastNumeric = 15;
        // A function handle holds one element, the structure that describes it. matio reads
        // it like a cell, one record per declared entry made before any data, so a handle
        // that declares other than one entry is refused.
        if (matClass == kFunction && entries != 1)
            return false;
        if (matClass == kStruct || matClass == kObject) {
            Tag className, nameLength, fieldNames;
            if (matClass == kObject) {
                if (!readTag(src, offset, limit, className))
                    return false;
                offset = className.end;
            }
            uint32_t length = 0;
            if (!readTag(src, offset, limit, nameLength) || !readWords(src, nameLength, &length, 1)
                || !readTag(src, nameLength.end, limit, fieldNames))
                return false;
            const uint64_t fields = length == 0 ? 0 : fieldNames.bytes / length;
            if (__builtin_mul_overflow(entries, fields, &entries))
                return false;
            offset = fieldNames.end;
        } else if (matClass != kCell && matClass != kFunction) {
            // Numeric, character, logical and sparse data: every part must fit; the parts of
            // a numeric array at the top level must hold all its elements.
            const bool numeric
                = depth == 0 && dataSound && matClass >= kFirstNumeric && matClass <= kLastNumeric;
            int parts = 0;
            while (offset < limit) {
                Tag part;
                if (!readTag(src, offset, limit, part))
                    return false;
                if (numeric && parts < 2) {
                    const uint64_t each = storedBytes(part.type);
                    uint64_t needed = 0;
                    if (each == 0 || __builtin_mul_overflow(entries, each, &needed)
                        || part.bytes < needed)
                        *dataSound = false;
                }
                ++parts;
                offset = part.end;
                // Reaching the next part would inflate this one's data before the read does.
                if (numeric && firstPartOnly_)
                    return true;
            }
            if (numeric && parts < (complex ? 2 : 1))
                *dataSound = false;
            return true;
        }
        // Cells and structures: one miMATRIX per entry, each at least a tag.
        if (entries > (limit - offset) / 8 || entries > kMaxEntries - entries_)
            return false;
        entries_ += entries;
        for (uint64_t i = 0; i < entries; ++i) {
            Tag entry;
            if (!readTag(src, offset, limit, entry) || entry.type != kMiMatrix
                || !matrix(src, entry, depth + 1, nullptr))
                return false;
            offset = entry.end;
        }
        return true;
    }

    // An opaque element (an object of a class the file does not describe, such as a function
    // handle's workspace): no dimensions, three texts (name, kind, class), then one element
    // that holds its data.
    bool opaque(Source& src, uint64_t offset, uint64_t limit, int depth)
    {
        for (int i = 0; i < 3; ++i) {
            Tag text;
            if (!readTag(src, offset, limit, text) || text.type != kMiInt8)
                return false;
            offset = text.end;
        }
        Tag inner;
        if (!readTag(src, offset, limit, inner) || inner.type != kMiMatrix
            || entries_ >= kMaxEntries)
            return false;
        ++entries_;
        return matrix(src, inner, depth + 1, nullptr);
    }

    std::FILE* f_;
    uint64_t size_;
    bool swap_;
    bool checkStreams_;
    bool firstPartOnly_ = false; // walking a top-level stream whose data the read checks
    uint64_t entries_ = 0;
};

// Bytes of one element of a level 4 matrix by its precision digit.
int level4ElementBytes(uint32_t precision)
{
    static const int bytes[] = { 8, 4, 4, 2, 2, 1 };
    return precision < 6 ? bytes[precision] : 0;
}

MatLayout level4Layout(std::FILE* f, uint64_t size)
{
    uint64_t offset = 0;
    if (size == 0)
        return MatLayout::NotMat;
    while (offset < size) {
        // The first matrix must be sound for the file to count as a level 4 file at all.
        const MatLayout broken = offset == 0 ? MatLayout::NotMat : MatLayout::Incomplete;
        uint32_t head[5];
        if (size - offset < sizeof head || !readAt(f, offset, head, sizeof head))
            return broken;
        // The type word's thousands digit tells the byte order: 0 little-, 1 big-endian.
        if (head[0] > 9999) {
            for (auto& v : head)
                v = swap32(v);
            if (head[0] / 1000 != 1)
                return broken;
        } else if (head[0] / 1000 != 0) {
            return broken;
        }
        const int elementBytes = level4ElementBytes((head[0] / 10) % 10);
        if (elementBytes == 0 || head[0] % 10 > 2 || (head[0] / 100) % 10 != 0)
            return broken;
        uint64_t data = 0;
        if (__builtin_mul_overflow(static_cast<uint64_t>(head[1]), head[2], &data)
            || __builtin_mul_overflow(
                data, static_cast<uint64_t>(elementBytes) * (head[3] ? 2 : 1), &data))
            return broken;
        const uint64_t rest = size - offset - sizeof head;
        if (head[4] > rest || data > rest - head[4])
            return broken;
        offset += sizeof head + head[4] + data;
    }
    return offset == size ? MatLayout::Complete : MatLayout::Incomplete;
}

} // namespace

// Inflates the compressed element at [offset, offset + bytes) once, keeping nothing: how many
// bytes it gives (at most the deflate bound of its size) and whether the stream is sound,
// that is ends with a good checksum exactly at the element's end.
bool inflateWhole(std::FILE* f, uint64_t offset, uint64_t bytes, uint64_t& produced)
{
    produced = 0;
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        return false;
    const uint64_t cap = (bytes + 1) * kMaxDeflateRatio;
    std::unique_ptr<unsigned char[]> in(new unsigned char[kChunk]);
    std::unique_ptr<unsigned char[]> out(new unsigned char[kChunk]);
    uint64_t consumed = 0;
    bool sound = false;
    for (;;) {
        if (zs.avail_in == 0 && consumed < bytes) {
            const auto n = static_cast<std::size_t>(std::min<uint64_t>(kChunk, bytes - consumed));
            if (!readAt(f, offset + consumed, in.get(), n))
                break;
            consumed += n;
            zs.next_in = in.get();
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = out.get();
        zs.avail_out = static_cast<uInt>(kChunk);
        const int status = inflate(&zs, Z_NO_FLUSH);
        produced += kChunk - zs.avail_out;
        if (produced > cap) {
            produced = cap;
            break;
        }
        if (status == Z_STREAM_END) {
            sound = zs.avail_in == 0 && consumed == bytes;
            break;
        }
        // Z_OK made progress; anything else is a corrupt stream, a failed checksum or a
        // stream that needs input past its element.
        if (status != Z_OK)
            break;
    }
    inflateEnd(&zs);
    return sound;
}

bool readVariableData(const char* path, const MatLayoutReport::Stream& stream, bool swapped,
    const VariableTarget& target)
{
    std::string why;
    File f(OpenPlainStream(path, "rb", why));
    struct stat st { };
    if (!f || fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return false;
    const auto size = static_cast<uint64_t>(st.st_size);
    if (stream.offset > size || stream.bytes > size - stream.offset)
        return false;
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    return Level5Walk(f.get(), size, swapped).readVariable(stream, target);
}

MatLayoutReport walkMatFile(const char* path, bool checkStreams)
{
    MatLayoutReport report;
    std::string why;
    File f(OpenPlainStream(path, "rb", why));
    struct stat st { };
    if (!f || fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return report;
    const auto size = static_cast<uint64_t>(st.st_size);

    // Level 5 and 7.3: a 128-byte header with the version word at 124 and the byte-order
    // mark "IM" (or "MI" when swapped) at 126.
    unsigned char header[128];
    if (size >= sizeof header && readAt(f.get(), 0, header, sizeof header)) {
        const bool little = header[126] == 'I' && header[127] == 'M';
        const bool big = header[126] == 'M' && header[127] == 'I';
        if (little || big) {
            const unsigned version
                = little ? header[124] | (header[125] << 8) : header[125] | (header[124] << 8);
            if (version == 0x0200) {
                report.layout = MatLayout::Complete;
                return report;
            }
            if (version == 0x0100) {
                const bool complete = Level5Walk(f.get(), size, big, checkStreams)
                                          .complete(report.sound, checkStreams ? nullptr : &report.streams);
                report.layout = complete ? MatLayout::Complete : MatLayout::Incomplete;
                report.swapped = big;
                report.level5 = complete;
                if (!complete) {
                    report.sound.clear();
                    report.streams.clear();
                }
                return report;
            }
        }
    }
    report.layout = level4Layout(f.get(), size);
    return report;
}

MatLayout checkMatLayout(const char* path)
{
    return walkMatFile(path).layout;
}

} // namespace qv::veskar
