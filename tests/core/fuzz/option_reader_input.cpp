/*
 * Feeds one byte string to an OptionReader three times and aborts when a result breaks a bound.
 * Each pass opens the bytes as a memory stream and hands token after token to offer, which tries
 * the Scan and Read calls in turn and then the data space's option reader. Texts go into Guarded
 * buffers, whose filler bytes reveal a write past the stated capacity. Passes 0 and 1 end by a
 * thrown -1, pass 2 by NextToken returning 0.
 */
#include "tests/core/fuzz/option_reader_input.h"

#include "core/data_space.h"
#include "core/option_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qv::test {

namespace {

void check(bool ok)
{
    // abort also works where NDEBUG removes assert, and libFuzzer records it as a crash.
    if (!ok)
        std::abort();
}

// A buffer with guard bytes after the part a reader may use.
struct Guarded {
    char bytes[48];
    // An empty text, as the callers pass: a value that does not parse leaves it so.
    Guarded()
    {
        // Filling the usable part as well means that a reader which leaves out the terminator
        // cannot pass by finding an old zero.
        std::memset(bytes, 0x7e, sizeof bytes);
        bytes[0] = 0;
    }
    char* data() { return bytes; }
    static constexpr std::size_t kUsable = 16;
    void verify() const
    {
        // The zero must lie in the first 16 bytes; the 32 bytes after them must still hold the
        // filler.
        check(std::memchr(bytes, 0, kUsable) != nullptr);
        for (std::size_t i = kUsable; i < sizeof bytes; ++i)
            check(bytes[i] == 0x7e);
    }
};

// Offers the current token to every reader, as the owners of the files do.
void offer(OptionReader& r, CDataSpace& space)
{
    int i[4] = {};
    float f[6] = {};
    unsigned u = 0, u16[16] = {};
    std::uint32_t colour = 0;
    qv::FontRecord font;
    std::string s[4];
    Guarded a, b;
    std::uint64_t res[6];

    r.ScanInt("int=", i[0]);
    r.ScanInt2("int2=", i[0], i[1]);
    r.ScanInt3("int3=", i[0], i[1], i[2]);
    r.ScanInt4("int4=", i[0], i[1], i[2], i[3]);
    r.ScanFloat("float=", f[0]);
    r.ScanFloat2("float2=", f[0], f[1]);
    r.ScanFloat3("float3=", f[0], f[1], f[2]);
    r.ScanHex("hex=", u);
    r.ScanHex16("hex16=", u16);
    if (r.ScanWords2("words=", a.data(), Guarded::kUsable, b.data(), Guarded::kUsable)) {
        a.verify();
        b.verify();
    }
    r.ScanColor("color=", colour);
    if (r.ScanFont("font=", font))
        check(std::memchr(font.faceName, 0, sizeof font.faceName) != nullptr);
    if (r.ScanString("string=", s[0]))
        check(s[0].size() <= qv::kMaxOptionText);
    if (r.ScanStrings4("strings4=", s[0], s[1], s[2], s[3]))
        for (const auto& t : s)
            check(t.size() <= qv::kMaxOptionText);
    if (r.ScanLine("line=", a.data(), Guarded::kUsable))
        a.verify();
    if (r.ScanCountedText("counted=", a.data(), Guarded::kUsable))
        a.verify();
    // The Read calls take no key, so IsKey has to pick the token first.
    if (r.IsKey("readint="))
        r.ReadInt();
    if (r.IsKey("ints3="))
        r.ReadInts3(i[0], i[1], i[2]);
    // i has only four slots, so two are passed twice; the values are not checked afterwards.
    if (r.IsKey("ints6="))
        r.ReadInts6(i[0], i[1], i[2], i[3], i[0], i[1]);
    if (r.IsKey("floats4="))
        r.ReadFloats4(f[0], f[1], f[2], f[3]);
    if (r.IsKey("floats6="))
        r.ReadFloats6(f[0], f[1], f[2], f[3], f[4], f[5]);
    if (r.IsKey("readline=")) {
        r.ReadLine(a.data(), Guarded::kUsable);
        a.verify();
    }
    if (r.IsKey("chars=")) {
        int n = r.ReadLineChars(a.data(), Guarded::kUsable);
        // At most 15 characters, which leaves the sixteenth byte for the zero.
        check(n >= 0 && std::size_t(n) < Guarded::kUsable);
        a.verify();
    }
    if (r.IsKey("res=") || r.IsKey("res6="))
        r.ScanRes(res[0], res[1], res[2], res[3], res[4], res[5]);
    if (r.IsKey("mm=") || r.IsKey("mm6="))
        r.ScanMm(f[0], f[1], f[2], f[3], f[4], f[5]);
    space.ScanfOptions(r);
    check(std::strlen(r.GetToken()) <= 126);
}

} // namespace

void RunOptionReaderInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back(0); // fmemopen needs a non-empty buffer; the zero reads as one more byte
    for (int pass = 0; pass < 3; ++pass) {
        std::FILE* f = fmemopen(text.data(), size ? size : 1, "r");
        if (!f)
            return;
        // An empty input is opened as the one added zero; taking it here leaves the reader at the
        // end of the stream.
        if (!size)
            std::fgetc(f);
        OptionReader reader(f, pass == 1 ? 0 : 1);
        CDataSpace space;
        try {
            if (pass < 2) {
                // Only an exception leaves this loop.
                for (;;) {
                    reader.NextToken(1);
                    offer(reader, space);
                }
            } else {
                while (reader.NextToken(0))
                    offer(reader, space);
            }
        } catch (int e) {
            // Another int aborts here, while an exception of another type passes on to the caller.
            check(e == -1);
        }
        std::fclose(f);
    }
}

} // namespace qv::test
