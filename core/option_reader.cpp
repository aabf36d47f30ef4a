/*
 * Reads settings from a text stream, one key and its values at a time, and writes font and window
 * entries back as text. NextToken stores a word, and the keyed readers are then tried on it: each
 * returns 0 without touching the file when the word is not its key, and otherwise consumes the
 * value and returns 1. All of them share the file position and the stored token, so the token must
 * be read first. The scanners look one character ahead and push it back, which leaves the
 * separator for the next reader. An early end of the file is mostly reported by throwing an int,
 * though the plain Read functions for several numbers return a count.
 */
#include "core/option_reader.h"

#include "core/number_read.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// Callers must catch int for this. NextToken with flag 1 also throws it for an overlong word, and
// ReadInt when there is no number.
constexpr int kEnd = -1; // the integer thrown at the end of the file

// EOF is not a space, which is what ends the loop of skipSpace at the end of the file.
bool isSpace(int c)
{
    return c != EOF && std::isspace(static_cast<unsigned char>(c));
}

// 99 is above every base in use, so the digit loop in scanInt64 stops on any other character and
// on EOF with one comparison.
int digitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647.
int clampInt(std::int64_t v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

OptionReader::OptionReader(std::FILE* file, int newFormat)
    : m_file(file)
    , m_newFormat(newFormat)
{
}

// A null file behaves like an empty one.
int OptionReader::getChar()
{
    return m_file ? std::fgetc(m_file) : EOF;
}

// The C library guarantees just one character of pushback, so no scanner may return two characters
// in a row.
void OptionReader::ungetChar(int c)
{
    if (c != EOF && m_file)
        std::ungetc(c, m_file);
}

// The next character of a line: "\r\n" reads as one line end.
int OptionReader::lineChar()
{
    int c = getChar();
    if (c == '\r') {
        // A lone "\r" stays an ordinary character and the one after it goes back. If that was EOF
        // nothing is pushed, and the next read meets the end again.
        int n = getChar();
        if (n == '\n')
            return '\n';
        ungetChar(n);
    }
    return c;
}

// Crosses line ends, so a value may stand on a later line than its key.
void OptionReader::skipSpace()
{
    int c;
    do
        c = getChar();
    while (isSpace(c));
    ungetChar(c);
}

// Only spaces are skipped, not line ends. The line readers depend on this: an empty value must not
// pull in the following line.
void OptionReader::skipBlanks()
{
    int c;
    do
        c = getChar();
    while (c == ' ');
    ungetChar(c);
}

// Returns 1 with the word in m_token, or 0 with an empty token at the end of the file or for an
// overlong word; flag 1 turns that 0 into a throw. The separator goes back, so a line reader still
// sees the line end after a key.
int OptionReader::NextToken(int flag)
{
    skipSpace();
    int c = getChar();
    std::size_t n = 0;
    bool tooLong = false;
    while (c != EOF && !isSpace(c)) {
        // An overlong word is read to its end, so its tail can't turn up as the next token. It is
        // then stored as empty and not cut, since a cut word could match a key by accident.
        if (n < qv::kTokenBytes - 2)
            m_token[n++] = static_cast<char>(c);
        else
            tooLong = true;
        c = getChar();
    }
    ungetChar(c);
    m_token[tooLong ? 0 : n] = 0;
    if (n == 0 || tooLong) {
        if (flag == 1)
            throw kEnd;
        return 0;
    }
    return 1;
}

int OptionReader::IsKey(const char* key) const
{
    return key && std::strcmp(m_token, key) == 0;
}

// Gives exactly -1, 0 or 1, and compares a null key as the empty text.
int OptionReader::CompareKey(const char* key) const
{
    int r = std::strcmp(m_token, key ? key : ""); // byte order as unsigned bytes
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// One integer as scanf reads it: 1 read, 0 no number (the offending character stays in the
// file), -1 the end of the file before anything. base 10 or 16, or 0 for "%i" (0x hex,
// leading 0 octal). Saturates instead of overflowing.
int OptionReader::scanInt64(std::int64_t& out, int base)
{
    skipSpace();
    int c = getChar();
    if (c == EOF)
        return -1;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = getChar();
    }
    bool any = false;
    // The leading 0 already counts as a digit, so "0" alone is a valid number. With base 0, "0x1F"
    // gives 31, "017" gives 15 and "17" gives 17; with base 16 the prefix is optional.
    if ((base == 16 || base == 0) && c == '0') {
        any = true;
        c = getChar();
        if (c == 'x' || c == 'X') {
            base = 16;
            c = getChar();
        } else if (base == 0) {
            base = 8;
        }
    }
    if (base == 0)
        base = 10;
    std::uint64_t value = 0;
    bool saturated = false;
    while (digitValue(c) < base) {
        any = true;
        if (!saturated) {
            // next may wrap around, but it is used only when the division below shows that value *
            // base + digit fits. After saturation the digits are still consumed, so the rest of a
            // long number isn't read as another one.
            std::uint64_t next = value * unsigned(base) + unsigned(digitValue(c));
            if (value > (UINT64_MAX - unsigned(digitValue(c))) / unsigned(base))
                saturated = true;
            else
                value = next;
        }
        c = getChar();
    }
    ungetChar(c);
    if (!any)
        return 0;
    // The negative range reaches one further, to 2^63. Negating in unsigned arithmetic lets
    // -9223372036854775808 through without signed overflow.
    const std::uint64_t limit = std::uint64_t(INT64_MAX) + (negative ? 1 : 0);
    if (saturated || value > limit)
        value = limit;
    out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    return 1;
}

// One "%f" value, of any length, read by the one number parse: beyond the float range +-inf,
// below it a signed 0.
int OptionReader::scanFloat(float& out)
{
    skipSpace();
    std::string text;
    int c = getChar();
    if (c == EOF)
        return -1;
    if (c == '+' || c == '-') {
        text += char(c);
        c = getChar();
    }
    // The letters are collected up to the first other character and consumed even when they form
    // no number.
    if (c == 'i' || c == 'I' || c == 'n' || c == 'N') {
        // inf, infinity, nan
        while (std::isalpha(c)) {
            text += char(c);
            c = getChar();
        }
        ungetChar(c);
        // The whole word must be one of them: "info" is no number.
        return qv::ParseReal(text, out) ? 1 : 0;
    }
    // At least one digit before or after the point is required: "5." and ".5" are numbers, "." is
    // not.
    bool digits = false;
    while (c >= '0' && c <= '9') {
        digits = true;
        text += char(c);
        c = getChar();
    }
    if (c == '.') {
        text += char(c);
        c = getChar();
        while (c >= '0' && c <= '9') {
            digits = true;
            text += char(c);
            c = getChar();
        }
    }
    if (digits && (c == 'e' || c == 'E')) {
        text += char(c);
        c = getChar();
        if (c == '+' || c == '-') {
            text += char(c);
            c = getChar();
        }
        // An e without digits can't be returned to the file, as only one character may go back. It
        // is consumed together with its sign and removed from the text: "1e+" is parsed as "1".
        bool exponentDigits = false;
        while (c >= '0' && c <= '9') {
            exponentDigits = true;
            text += char(c);
            c = getChar();
        }
        if (!exponentDigits) // "1e" and "1e+" read as the mantissa
            text.erase(text.find_last_of("eE"));
    }
    ungetChar(c);
    if (!digits)
        return 0;
    return qv::ParseReal(text, out) ? 1 : 0;
}

// One "%s" word into a buffer of size bytes; the rest of a longer word is dropped.
int OptionReader::scanWord(char* buffer, std::size_t size)
{
    // Returns -1 only if no word follows; the buffer is then unchanged.
    skipSpace();
    int c = getChar();
    if (c == EOF)
        return -1;
    std::size_t n = 0;
    while (c != EOF && !isSpace(c)) {
        // One byte is kept for the terminator: with size 4, "abcdef" is stored as "abc".
        if (buffer && n + 1 < size)
            buffer[n++] = static_cast<char>(c);
        c = getChar();
    }
    ungetChar(c);
    if (buffer && size > 0)
        buffer[n] = 0;
    return 1;
}

// Several conversions in a row, as one scanf call: the count read, or -1 when the file ended
// before the first. A trailing "\n" in the format skips any white space after the last.
template <class T, class F>
int OptionReader::scanMany(T* const* outputs, int n, F scanOne, bool trailingSpace)
{
    // Stops at the first output that can't be read; earlier ones keep their new values and the
    // rest are untouched. Three integers from "4 5 x" give 2, with the x still in the file.
    // Trailing space is skipped only after a full set.
    int count = 0;
    for (int i = 0; i < n; ++i) {
        int r = scanOne(*outputs[i]);
        if (r < 0)
            return count == 0 ? -1 : count;
        if (r == 0)
            return count;
        ++count;
    }
    if (trailingSpace)
        skipSpace();
    return count;
}

int OptionReader::ints(int* const* outputs, int n, bool trailingSpace)
{
    return scanMany(
        outputs, n,
        [this](int& out) {
            // The 64-bit value is clamped and not cut, and out changes only after a successful
            // read.
            std::int64_t v = 0;
            int r = scanInt64(v, 10);
            if (r == 1)
                out = clampInt(v);
            return r;
        },
        trailingSpace);
}

int OptionReader::floats(float* const* outputs, int n, bool trailingSpace)
{
    return scanMany(
        outputs, n, [this](float& out) { return scanFloat(out); }, trailingSpace);
}

namespace {

// Any count from 0 up becomes 1, meaning that the key was recognised. A key followed by something
// that is no number therefore returns 1 and leaves the outputs as they were.
int throwAtEnd(int count)
{
    if (count < 0)
        throw kEnd;
    return 1;
}

} // namespace

// The keyed readers of numbers: 0 unless the token is key; then up to n values of T (int
// decimal, float, unsigned hexadecimal) and 1; -1 is thrown when the file ends before the
// first value.
template <class T> int OptionReader::scanKeyed(const char* key, T* const* outputs, int n)
{
    if (!IsKey(key))
        return 0;
    if constexpr (std::is_same_v<T, int>)
        return throwAtEnd(ints(outputs, n, false));
    else if constexpr (std::is_same_v<T, float>)
        return throwAtEnd(floats(outputs, n, false));
    else
        return throwAtEnd(scanMany(
            outputs, n,
            [this](unsigned& out) {
                std::int64_t v = 0;
                int r = scanInt64(v, 16);
                // Keeps the low 32 bits: "FFFFFFFF" gives 4294967295 and "-1" gives the same bits.
                if (r == 1)
                    out = static_cast<unsigned>(static_cast<std::uint64_t>(v));
                return r;
            },
            false));
}

// The array behind the list lives until the caller's full expression ends, which covers the whole
// scan.
template <class T> int OptionReader::scanKeyed(const char* key, std::initializer_list<T*> outputs)
{
    return scanKeyed(key, outputs.begin(), int(outputs.size()));
}

int OptionReader::ScanInt(const char* key, int& a)
{
    return scanKeyed(key, { &a });
}
// The strict form of ScanInt: a value that is missing or out of range throws OptionFieldError with
// the key and the range in its message, and a is written only after both tests pass. The end of
// the file still throws the int.
int OptionReader::ScanIntIn(const char* key, int& a, int lo, int hi)
{
    if (!IsKey(key))
        return 0;
    std::int64_t v = 0;
    const int r = scanInt64(v, 10);
    if (r < 0)
        throw kEnd;
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    if (r == 0)
        throw qv::OptionFieldError(std::string(key) + " is not a whole number from " + range);
    // Compared in 64 bits before narrowing, so 5000000000 is reported as outside instead of
    // wrapping into the range.
    if (v < lo || v > hi)
        throw qv::OptionFieldError(std::string(key) + " " + std::to_string(v) + " is outside " + range);
    a = static_cast<int>(v);
    return 1;
}

int OptionReader::ScanInt2(const char* key, int& a, int& b)
{
    return scanKeyed(key, { &a, &b });
}
int OptionReader::ScanInt3(const char* key, int& a, int& b, int& c)
{
    return scanKeyed(key, { &a, &b, &c });
}
int OptionReader::ScanInt4(const char* key, int& a, int& b, int& c, int& d)
{
    return scanKeyed(key, { &a, &b, &c, &d });
}
int OptionReader::ScanFloat(const char* key, float& a)
{
    return scanKeyed(key, { &a });
}
int OptionReader::ScanFloat2(const char* key, float& a, float& b)
{
    return scanKeyed(key, { &a, &b });
}
int OptionReader::ScanFloat3(const char* key, float& a, float& b, float& c)
{
    return scanKeyed(key, { &a, &b, &c });
}
int OptionReader::ScanHex(const char* key, unsigned& a)
{
    return scanKeyed(key, { &a });
}
// If fewer than sixteen values follow, the remaining entries keep what they held.
int OptionReader::ScanHex16(const char* key, unsigned (&values)[16])
{
    unsigned* o[16];
    for (int i = 0; i < 16; ++i)
        o[i] = &values[i];
    return scanKeyed(key, o, 16);
}

int OptionReader::ScanWords2(
    const char* key, char* first, std::size_t firstSize, char* second, std::size_t secondSize)
{
    if (!IsKey(key))
        return 0;
    int r = scanWord(first, firstSize);
    if (r < 0)
        throw kEnd;
    // The second word is optional: if the file ends before it, second stays unchanged and the
    // result is still 1.
    if (scanWord(second, secondSize) == 1)
        skipSpace();
    return 1;
}

// The number is a colour value in the new format and a palette index in the old one. If no number
// follows, colour is kept.
int OptionReader::ScanColor(const char* key, std::uint32_t& colour)
{
    if (!IsKey(key))
        return 0;
    int value = 0;
    int* o[] = { &value };
    int r = ints(o, 1, true);
    if (r < 0)
        throw kEnd;
    if (r == 0)
        return 1;
    if (m_newFormat) {
        colour = static_cast<std::uint32_t>(value);
        return 1;
    }
    if (value <= 9) // 9 means "unchanged"; lower indices have no colour
        return 1;
    static const std::uint32_t level[3] = { 255, 199, 0 };
    // The index less 9 is read as three base-3 digits, lowest first, each choosing a level for one
    // byte from the low end. Index 10 gives digits 1, 0, 0 and so 0xFFFFC7; index 22 gives 1, 1, 1
    // and 0xC7C7C7. Indices above 35 repeat the colours.
    std::uint32_t a = static_cast<std::uint32_t>(value - 9);
    colour = level[a % 3] | (level[(a / 3) % 3] << 8) | (level[(a / 9) % 3] << 16);
    return 1;
}

// The new format lists the fields as numbers in the order PrintfFont writes them. The old format
// is a name with parts separated by dashes, from which face, weight and slant are picked. Fields
// the text doesn't give keep the caller's values.
int OptionReader::ScanFont(const char* key, qv::FontRecord& font)
{
    if (!IsKey(key))
        return 0;
    if (m_newFormat) {
        std::int32_t* words[]
            = { &font.height, &font.width, &font.escapement, &font.orientation, &font.weight };
        std::uint8_t* bytes[] = { &font.italic, &font.underline, &font.strikeOut, &font.charSet,
            &font.outPrecision, &font.clipPrecision, &font.quality, &font.pitchAndFamily };
        int count = ints(words, 5, false);
        if (count < 0)
            throw kEnd;
        if (count < 5)
            return 1;
        count = scanMany(
            bytes, 8,
            [this](std::uint8_t& out) {
                std::int64_t v = 0;
                int r = scanInt64(v, 10);
                // The byte fields keep the low 8 bits instead of clamping, so 300 is stored as 44.
                if (r == 1)
                    out = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v));
                return r;
            },
            false);
        // The name is read only after a full set of bytes; otherwise the position in the line is
        // uncertain.
        if (count == 8)
            scanWord(font.faceName, sizeof font.faceName);
        return 1;
    }
    // Consumes one character, the separator that NextToken pushed back.
    if (getChar() == EOF)
        throw kEnd;
    char line[qv::kTokenBytes];
    readLineInto(line, sizeof line - 1, nullptr);
    if (!std::strchr(line, '-'))
        return 1;
    struct Weight {
        const char* word;
        int weight;
    };
    static const Weight weights[] = { { "demi", 600 }, { "demibold", 600 }, { "medium", 500 },
        { "light", 300 }, { "bold", 700 } };
    for (const Weight& w : weights)
        if (std::strstr(line, w.word))
            font.weight = w.weight;
    // Italic is only ever switched on here; without a match the earlier value remains.
    if (std::strstr(line, "-i-") || std::strstr(line, "-o-"))
        font.italic = 1;
    // The face is the text before the first dash: "courier-medium-i" gives "courier". It is cut to
    // leave room for the terminator.
    std::size_t faceLength = std::strcspn(line, "-");
    if (faceLength >= sizeof font.faceName)
        faceLength = sizeof font.faceName - 1;
    std::memcpy(font.faceName, line, faceLength);
    font.faceName[faceLength] = 0;
    return 1;
}

// Stores the rest of the line (up to length - 1 characters into buffer, or up to
// kMaxOptionText into text) and drops what does not fit; throws -1 when the file ends before
// the line end.
void OptionReader::readLineInto(char* buffer, std::size_t length, std::string* text)
{
    // text is appended to and not cleared, because ScanString has already put the first character
    // in it.
    std::size_t n = 0;
    if (buffer && length > 0)
        buffer[0] = 0;
    int c = lineChar();
    while (c != '\n') {
        if (c == EOF) {
            // The partial line is terminated before the throw, so the buffer still holds a proper
            // string.
            if (buffer && length > 0)
                buffer[n] = 0;
            throw kEnd;
        }
        if (buffer && n + 1 < length)
            buffer[n++] = static_cast<char>(c);
        if (text && text->size() < qv::kMaxOptionText)
            text->push_back(static_cast<char>(c));
        c = lineChar();
    }
    if (buffer && length > 0)
        buffer[n] = 0;
}

int OptionReader::ScanString(const char* key, std::string& text)
{
    if (!IsKey(key))
        return 0;
    text.clear();
    skipBlanks();
    // The first character is read separately, so an empty line returns 1 with an empty text and
    // the next line stays unread.
    int c = lineChar();
    if (c == EOF)
        throw kEnd;
    if (c == '\n')
        return 1;
    text.push_back(static_cast<char>(c));
    readLineInto(nullptr, 0, &text);
    return 1;
}

int OptionReader::ScanStrings4(
    const char* key, std::string& a, std::string& b, std::string& c, std::string& d)
{
    if (!IsKey(key))
        return 0;
    std::string* texts[4] = { &a, &b, &c, &d };
    for (std::string* t : texts)
        t->clear();
    skipBlanks();
    int index = 0;
    bool blank = false;
    for (;;) {
        int ch = lineChar();
        if (ch == EOF)
            throw kEnd;
        if (ch == '\n')
            return 1;
        // A run of spaces counts as one separator, so "a  b" puts b in the second text. Leading
        // spaces were skipped above, which keeps the first word at index 0.
        if (ch == ' ') {
            if (!blank)
                ++index;
            blank = true;
            continue;
        }
        blank = false;
        // The rest of the line stays in the file for the next read.
        if (index >= 4)
            return 1; // a fifth word: its first character is dropped
        if (texts[index]->size() < qv::kMaxOptionText)
            texts[index]->push_back(static_cast<char>(ch));
    }
}

int OptionReader::ScanLine(const char* key, char* buffer, std::size_t length)
{
    if (!IsKey(key))
        return 0;
    ReadLine(buffer, length);
    return 1;
}

// The buffer is emptied first, so it is a valid string even if the file ends before the line.
void OptionReader::ReadLine(char* buffer, std::size_t length)
{
    if (buffer && length > 0)
        buffer[0] = 0;
    skipBlanks();
    int c = getChar();
    if (c == EOF)
        throw kEnd;
    ungetChar(c);
    readLineInto(buffer, length, nullptr);
}

// The length comes first and then exactly that many characters, which may include spaces and line
// ends: "5 ab cd" gives "ab cd". White space between the length and the text is skipped and not
// counted.
int OptionReader::ScanCountedText(const char* key, char* buffer, std::size_t length)
{
    if (!IsKey(key))
        return 0;
    std::int64_t count = 0;
    int r = scanInt64(count, 0);
    if (r < 0)
        throw kEnd;
    if (r == 0)
        return 1;
    skipSpace();
    if (count < 0)
        count = 0;
    std::size_t n = 0;
    // Characters that don't fit are still consumed, so the file position follows the count and not
    // the buffer size. Here getChar is used, so "\r\n" counts as two.
    for (std::int64_t i = 0; i < count; ++i) {
        int c = getChar();
        if (c == EOF) {
            if (buffer && length > 0)
                buffer[n] = 0;
            throw kEnd;
        }
        if (buffer && n + 1 < length)
            buffer[n++] = static_cast<char>(c);
    }
    if (buffer && length > 0)
        buffer[n] = 0;
    return 1;
}

int OptionReader::ReadInt()
{
    int value = 0;
    int* o[] = { &value };
    if (ints(o, 1, false) != 1)
        throw kEnd;
    // The character after the number is consumed as its separator; a file that ends right after
    // the number throws too.
    if (getChar() == EOF)
        throw kEnd;
    return value;
}

// Doesn't throw: the caller gets the count read, or -1 at the end of the file, and must check it.
int OptionReader::ReadInts3(int& a, int& b, int& c)
{
    int* o[] = { &a, &b, &c };
    return ints(o, 3, true);
}

int OptionReader::ReadInts4(int& a, int& b, int& c, int& d)
{
    int* o[] = { &a, &b, &c, &d };
    return ints(o, 4, true);
}

int OptionReader::ReadInts6(int& a, int& b, int& c, int& d, int& e, int& f)
{
    int* o[] = { &a, &b, &c, &d, &e, &f };
    return ints(o, 6, true);
}

int OptionReader::ReadFloats4(float& a, float& b, float& c, float& d)
{
    float* o[] = { &a, &b, &c, &d };
    return floats(o, 4, true);
}

int OptionReader::ReadFloats6(float& a, float& b, float& c, float& d, float& e, float& f)
{
    float* o[] = { &a, &b, &c, &d, &e, &f };
    return floats(o, 6, true);
}

// The end of the file ends the line as "\n" does, so 0 can mean an empty line or no line. The
// result is the number of characters stored, not the length of the line.
int OptionReader::ReadLineChars(char* buffer, std::size_t length)
{
    std::size_t n = 0;
    int c = lineChar();
    while (c != '\n' && c != EOF) {
        if (buffer && n + 1 < length)
            buffer[n++] = static_cast<char>(c);
        c = lineChar();
    }
    if (buffer && length > 0)
        buffer[n] = 0;
    return static_cast<int>(n);
}

int OptionReader::ScanRes(std::uint64_t& x, std::uint64_t& y, std::uint64_t& z, std::uint64_t& t,
    std::uint64_t& u, std::uint64_t& v)
{
    // Sizes the file doesn't give count as 1, so a shorter list still describes a full set of
    // dimensions.
    x = y = z = t = u = v = 1;
    std::uint64_t* o[] = { &x, &y, &z, &t, &u, &v };
    // The count depends on the token read last: the old format has three sizes, the key "res="
    // four, any other key six.
    int n = !m_newFormat ? 3 : (IsKey("res=") ? 4 : 6);
    return scanMany(
        o, n,
        [this](std::uint64_t& out) {
            std::int64_t value = 0;
            int r = scanInt64(value, 10);
            if (r == 1 && value >= 0) // a negative size is no size: the output keeps 1
                out = static_cast<std::uint64_t>(value);
            return r;
        },
        true);
}

// Under "mm=" four values follow, and u and v become 1. For other keys six are read, and those not
// found keep the caller's values.
int OptionReader::ScanMm(float& x, float& y, float& z, float& t, float& u, float& v)
{
    float* o[] = { &x, &y, &z, &t, &u, &v };
    if (IsKey("mm=")) {
        u = v = 1.0f;
        return floats(o, 4, true);
    }
    return floats(o, 6, true);
}

// Writes the order that ScanFont reads in the new format: five integers, eight bytes, then the
// face name, limited to 31 characters. The bytes are widened so that they print as numbers.
void PrintfFont(std::FILE* file, const char* key, const qv::FontRecord& font)
{
    std::fprintf(file, "%s %d %d %d %d %d %u %u %u %u %u %u %u %u %.31s\n", key, font.height,
        font.width, font.escapement, font.orientation, font.weight, unsigned(font.italic),
        unsigned(font.underline), unsigned(font.strikeOut), unsigned(font.charSet),
        unsigned(font.outPrecision), unsigned(font.clipPrecision), unsigned(font.quality),
        unsigned(font.pitchAndFamily), font.faceName);
}

void PrintfWindowLoc(
    std::FILE* file, const char* stateKey, const char* placeKey, const qv::WindowLocation& window)
{
    // The state key selects the flag: one that contains "full" saves maximized, any other saves
    // minimized. Both keys are passed without the "=", which is added when printing.
    bool state = std::strstr(stateKey, "full") ? window.maximized : window.minimized;
    std::fprintf(file, "%s= %d\n", stateKey, state ? 1 : 0);
    std::fprintf(
        file, "%s= %d %d %d %d\n", placeKey, window.top, window.left, window.bottom, window.right);
}
