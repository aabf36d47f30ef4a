/*
 * Writes one named array of the global data space to a headerless file, either as raw elements of
 * a chosen type or as formatted text, and builds the file names of volume planes. Both writers
 * find the array and check their options before they open the path, so a refusal at that stage
 * does not touch the file. The binary writer then converts in blocks, while the text writer
 * extracts, formats and buffers one element at a time. Both check the flush and the close before
 * they report success.
 */
#include "fileio/formats/save_writers.h"

#include "core/byte_swap.h"
#include "core/data_space.h"
#include "core/element_type.h"
#include "core/format_check.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "core/plain_file.h"
#include "core/type_convert.h"
#include "fileio/formats/format_bytes.h"
#include "fileio/formats/save_options.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

std::string UnescapeText(std::string_view source)
{
    std::string out;
    out.reserve(source.size());
    // A backslash before any other character, or at the very end, is copied as it is. There is no
    // escape for the backslash itself: two backslashes and an n give one backslash and a line
    // feed, because the second backslash pairs with the n.
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\\' && i + 1 < source.size()) {
            const char n = source[i + 1];
            if (n == 'n' || n == 'r' || n == 't') {
                out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : '\t');
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

namespace {

using File = fmt::FilePtr;

COstData* findTyped(const std::string& name)
{
    COstData* a = globalDataSpace().FindData(name.c_str());
    // An array with elements but no buffer counts as not found. An empty array passes and gives an
    // empty file.
    if (!a || !IsValidType(a->GetType()) || (a->GetCount() > 0 && !a->GetBuffer()))
        return nullptr;
    return a;
}

// The extractor kind for a channel and an output type: complex and polar into a real type
// give their first component (real part, magnitude).
int kindFor(int channel, ElementType output)
{
    if (GetComponentsOf(output) == 1) {
        if (channel == kComponentComplex)
            return kComponentReal;
        if (channel == kComponentPolar)
            return kComponentMagnitude;
    }
    return channel;
}

bool exceedsRange(const COstData& a, int kind, ElementType output)
{
    // Complex and polar values are written as two components, so both must fit: 0 and 1 for
    // complex, 2 and 3 for polar.
    switch (kind) {
    case kComponentComplex:
        return a.ExceedsRange(0, output) || a.ExceedsRange(1, output);
    case kComponentPolar:
        return a.ExceedsRange(2, output) || a.ExceedsRange(3, output);
    default:
        return a.ExceedsRange(kind, output) != 0;
    }
}

int binaryFailed()
{
    // Reports the general failure; a caller with a more exact reason shows it first. The result is
    // always 0, so callers can return it directly.
    host().historyStartLine();
    host().historyText("write failed\r\n");
    host().statusText("write failed");
    return 0;
}

} // namespace

int WriteBinary(const CSaveAs& options, const std::string& path, const std::string& name)
{
    COstData* a = findTyped(name);
    if (!a) {
        host().warning("can not find data");
        return binaryFailed();
    }
    const ElementType output = IsValidType(options.dtype) ? options.dtype : kTypeN4;
    const int channel = options.iqmp >= 0 && options.iqmp <= 5 ? options.iqmp : kComponentMagnitude;
    const int kind = kindFor(channel, output);
    // The question uses the kind after kindFor, so only what will be written is checked: a complex
    // channel going to a real type is tested on its real part alone.
    if (exceedsRange(*a, kind, output)
        && !host().askYesNo("data range to large to fit in output type!\n\nsave anyway?"))
        return binaryFailed();
    File file(OpenPlainStreamToSave(path, "wb"));
    if (!file) {
        host().warning("file create failed");
        return binaryFailed();
    }
    // Magnitude and phase are computed in double and then converted: the extractor computes
    // them in the output's own complex type, where an unsigned output wraps a negative
    // component before the magnitude is taken. Plain components are converted directly, which
    // keeps every bit of 64-bit integers.
    const bool computed = kind == kComponentMagnitude || kind == kComponentPhase
        || kind == kComponentPolar;
    // The stage has as many components as the output, one or two, so the converter changes only
    // the number type. The doubles vector has room for two per element and covers both cases.
    const ElementType stage = GetComponentsOf(output) == 2 ? kTypeComplexR8 : kTypeR8;
    ComponentExtractor extractor;
    extractor.Init(computed ? stage : output, a->GetType(), kind);
    TypeConverter converter;
    if (computed)
        converter.Init(output, stage);
    ByteSwapper swapper;
    swapper.InitForType(output);
    const std::uint64_t count = a->GetCount();
    const int outSize = GetElementSizeOf(output);
    constexpr std::uint64_t kBlock = 4096;
    std::vector<char> buffer(kBlock * static_cast<std::uint64_t>(outSize));
    std::vector<double> doubles(computed ? kBlock * 2 : 0);
    const char* src = static_cast<const char*>(a->GetBuffer());
    bool ok = true;
    for (std::uint64_t done = 0; done < count && ok;) {
        // The last block may be short: 10000 elements go out as 4096, 4096 and 1808.
        const std::uint64_t m = count - done < kBlock ? count - done : kBlock;
        if (computed) {
            // The destination pointer is a fresh copy for each block, while src is moved on only
            // by ApplyAdvance and carries the position through the whole array.
            char* d = reinterpret_cast<char*>(doubles.data());
            extractor.ApplyAdvance(&d, &src, m);
            converter.Apply(buffer.data(), doubles.data(), m);
        } else {
            char* dst = buffer.data();
            extractor.ApplyAdvance(&dst, &src, m);
        }
        // Swapping comes after the conversion because the bytes to reverse are those of the output
        // type, not of the array's type.
        if (options.swap == 1)
            swapper.Swap(buffer.data(), m);
        // fwrite counts whole elements here, so a result below m is a short write and ends the
        // loop.
        ok = std::fwrite(buffer.data(), static_cast<std::size_t>(outSize), m, file.get()) == m;
        done += m;
    }
    // The flush brings out errors of data still held in the stream's buffer, while they can still
    // be reported.
    ok = ok && std::fflush(file.get()) == 0 && !std::ferror(file.get());
    if (!ok) {
        host().warning("write failed");
        return binaryFailed();
    }
    // Closing can fail too, so its result decides the answer. release() gives up ownership first,
    // otherwise the file pointer would close the stream a second time.
    return std::fclose(file.release()) == 0 ? 1 : (host().warning("write failed"), binaryFailed());
}

namespace {

// Text written as a text-mode file does on the systems the format comes from: every line
// feed becomes CR LF.
class TextOut {
public:
    explicit TextOut(std::FILE* f)
        : file_(f)
    {
    }
    void put(std::string_view text)
    {
        // A carriage return already in the text is kept, so an end of line typed as \r\n comes out
        // as CR CR LF; \n alone gives CR LF.
        for (char c : text) {
            if (c == '\n')
                buffer_.push_back('\r');
            buffer_.push_back(c);
        }
        // Keeps memory bounded for large arrays; a flush may fall in the middle of a line.
        if (buffer_.size() > 65536)
            flush();
    }
    bool flush()
    {
        // A failure sticks: later flushes still return false even if their own write succeeds, so
        // one check at the end covers the whole file.
        if (!buffer_.empty()
            && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            failed_ = true;
        buffer_.clear();
        return !failed_;
    }
    bool failed() const { return failed_; }

private:
    // Borrowed: WriteText owns the stream and closes it after the last flush.
    std::FILE* file_;
    std::string buffer_;
    bool failed_ = false;
};

} // namespace

int WriteText(const CSaveAs& options, const std::string& path, const std::string& name)
{
    COstData* a = findTyped(name);
    if (!a) {
        host().warning("can not find data");
        return 0;
    }
    const std::string format = UnescapeText(options.txtformat);
    const std::string separator = UnescapeText(options.separator);
    const std::string eol = UnescapeText(options.eol);
    const int channel = options.iqmp >= 0 && options.iqmp <= 5 ? options.iqmp : kComponentMagnitude;
    const bool pair = channel == kComponentComplex || channel == kComponentPolar;
    // The template may print fewer values than it is given, never more, and only floating
    // conversions.
    const int conversions = CountConversions(format, ConversionClass::Floating);
    // "%.3f %.3f" is accepted for complex and polar but refused for a single channel. A template
    // without conversions is allowed and prints the same text for every element.
    if (conversions < 0 || conversions > (pair ? 2 : 1)) {
        host().warning("invalid format");
        return 0;
    }
    File file(OpenPlainStreamToSave(path, "wb"));
    if (!file) {
        host().warning("file create failed");
        return 0;
    }
    // Values pass through float whatever the array's type, so more digits in the template do not
    // bring back the precision of a double.
    const ElementType output = pair ? kTypeComplexR4 : kTypeR4;
    ComponentExtractor extractor;
    extractor.Init(output, a->GetType(), channel);
    const std::uint64_t esize = static_cast<std::uint64_t>(a->GetElementSize());
    const char* base = static_cast<const char*>(a->GetBuffer());
    TextOut out(file.get());
    auto print = [&](const char* element) {
        float v[2] = { 0.0f, 0.0f };
        extractor.Apply(v, element, 1);
        std::optional<std::string> text;
        if (conversions == 0)
            text = FormatCheckedDoubles(format, {});
        else if (conversions == 1)
            text = FormatCheckedDoubles(format, { static_cast<double>(v[0]) });
        else
            text = FormatCheckedDoubles(format, { static_cast<double>(v[0]), static_cast<double>(v[1]) });
        out.put(text ? *text : std::string());
    };
    const std::uint64_t nx = a->GetRes(0);
    const std::uint64_t ny = a->GetRes(1);
    // All dimensions above the second are folded into one plane count: 4 x 3 x 5 x 2 gives 120 /
    // 12 = 10 planes. The zero test avoids a division by zero and leaves an empty array without
    // lines.
    const std::uint64_t planes = (nx != 0 && ny != 0) ? a->GetCount() / (nx * ny) : 0;
    if (options.perline == 0) {
        // Rows of all planes follow one another without a gap. The failure test runs once per
        // line, so a failed write stops the work early.
        for (std::uint64_t line = 0; line < ny * planes && !out.failed(); ++line) {
            for (std::uint64_t x = 0; x < nx; ++x) {
                if (x)
                    out.put(separator);
                print(base + (line * nx + x) * esize);
            }
            out.put(eol);
        }
    } else if (options.perline == 1) {
        for (std::uint64_t p = 0; p < planes && !out.failed(); ++p) {
            for (std::uint64_t x = 0; x < nx; ++x) {
                for (std::uint64_t y = 0; y < ny; ++y) {
                    if (y)
                        out.put(separator);
                    // The index steps by nx along a column: with nx 4 and ny 3, plane 1, y 2, x 1
                    // is element (3 + 2) * 4 + 1 = 21.
                    print(base + ((p * ny + y) * nx + x) * esize);
                }
                out.put(eol);
            }
        }
    }
    const bool ok = out.flush() && std::fflush(file.get()) == 0;
    // Closed in a statement of its own, so it also happens after a failed flush.
    const bool closed = std::fclose(file.release()) == 0;
    if (!ok || !closed) {
        host().warning("write failed");
        return 0;
    }
    return 1;
}

std::optional<std::string> VolumeFileName(std::string_view name, std::int64_t i)
{
    const int conversions = CountConversions(name, ConversionClass::Integer);
    if (conversions == 0)
        return FormatCheckedInts(name, {});
    // The index goes in as a signed 32-bit argument. Two or more conversions, or a negative count,
    // fall through to nullopt.
    if (conversions == 1)
        return FormatCheckedInts(name, { IntArg::Signed(i, 32) });
    return std::nullopt;
}

} // namespace qv
