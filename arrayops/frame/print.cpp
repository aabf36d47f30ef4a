// PrintF: every element of an array into the history.

#include "arrayops/frame/complex_print.h"
#include "arrayops/frame/print_format.h"
#include "arrayops/frame/worker_frame.h"
#include "core/cursors.h"
#include "core/format_check.h"
#include "core/value_convert.h"

#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr const char* kRefused = "invalid print format";
constexpr std::size_t kTextLimit = 126; // the history's 127-character line buffer

template <class T> void putValue(std::ostringstream& s, T v)
{
    if constexpr (sizeof(T) == 1)
        s << int(v);
    else
        s << v;
}

// The default notation of a text stream for element i.
std::string defaultText(const COstData& a, std::uint64_t i)
{
    std::ostringstream s;
    const char* p = static_cast<const char*>(a.GetBuffer()) + i * std::uint64_t(a.GetElementSize());
    qv::DispatchType<20>(a.GetType(), [&](auto t) {
        constexpr int T = decltype(t)::value;
        using B = qv::BaseT<T>;
        if constexpr (T > 9) {
            s << '(';
            putValue(s, qv::LoadAs<B>(p));
            s << ',';
            putValue(s, qv::LoadAs<B>(p + sizeof(B)));
            s << ") ";
        } else {
            putValue(s, qv::LoadAs<B>(p));
            s << ", ";
        }
    });
    return s.str();
}

void cut(std::string& text)
{
    if (text.size() > kTextLimit)
        text.resize(kTextLimit);
}

// The text of many values goes to the history in a few large pieces, not value by value: each
// append lays the history's last line out again, so one append per value grows with the square
// of the count.
class HistoryText {
public:
    void Add(const std::string& text)
    {
        text_ += text;
        if (text_.size() >= kPiece)
            Flush();
    }
    void Flush()
    {
        if (!text_.empty())
            qv::HistoryPrint(text_.c_str(), false);
        text_.clear();
    }

private:
    static constexpr std::size_t kPiece = std::size_t(1) << 20;
    std::string text_;
};

void print(const char* format, const COstData& a, HistoryText& out)
{
    const std::string_view f = format ? format : "";
    const std::uint64_t n = a.GetCount();
    if (n && !a.GetBuffer())
        throw "invalid data type";
    if (f.empty()) {
        for (std::uint64_t i = 0; i < n; ++i)
            out.Add(defaultText(a, i));
    } else if (qv::HasTextConversion(f)) {
        // The text argument: the array's bytes up to the first zero byte or the array's end.
        const char* bytes = static_cast<const char*>(a.GetBuffer());
        const std::uint64_t size = a.GetBytes();
        const void* zero = bytes ? std::memchr(bytes, 0, size) : nullptr;
        const std::size_t length
            = zero ? std::size_t(static_cast<const char*>(zero) - bytes) : size;
        std::optional<std::string> text
            = qv::FormatCheckedText(f, std::string_view(bytes ? bytes : "", length));
        if (!text)
            throw kRefused;
        cut(*text);
        out.Add(*text);
        out.Flush(); // the text on its own, then the line end
        out.Add("\r\n");
        return;
    } else {
        const int conversions = qv::CountConversions(f, qv::ConversionClass::Floating);
        if (conversions < 0 || conversions > 2)
            throw kRefused;
        FloatCursor c;
        c.Bind(&a);
        for (std::uint64_t i = 0; i < n; ++i) {
            float pair[2] = { 0, 0 };
            c.ReadComplexAt(pair, i);
            std::optional<std::string> text;
            if (conversions == 0)
                text = qv::FormatCheckedDoubles(f, {});
            else if (conversions == 1)
                text = qv::FormatCheckedDoubles(f, { double(pair[0]) });
            else
                text = qv::FormatCheckedDoubles(f, { double(pair[0]), double(pair[1]) });
            if (!text)
                throw kRefused;
            cut(*text);
            out.Add(*text);
        }
    }
    if (n)
        out.Add("\r\n");
}

} // namespace

void PrintF(const char* format, const COstData& array)
{
    qv::CatchThrowingTraced("PrintF", 836, [&] {
        HistoryText out;
        try {
            print(format, array, out);
        } catch (...) {
            out.Flush(); // what was formatted before the failure, as it stood
            throw;
        }
        out.Flush();
    });
}
