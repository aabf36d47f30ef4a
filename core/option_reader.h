#pragma once
// OptionReader: the token reader of the preferences file, the workspace and crash files, the
// look blocks and the inversion parameter sets.
//
// The owner reads a token with NextToken and offers it to every component's scanner; a keyed
// reader whose key equals the token reads the value after it from the file and answers 1,
// every other keyed reader answers 0 and touches nothing. The end of the file is signalled by
// throwing the integer -1 (NextToken with flag 1, and every keyed reader that finds the end
// where its value should be); values that do not parse are ignored.
//
// Every text read is bounded: tokens at 126 characters, words and lines at the caller's
// buffer, text objects at kMaxOptionText characters; longer input is consumed and dropped.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace qv {

inline constexpr std::size_t kTokenBytes = 128; // a token holds at most 126 characters
inline constexpr std::size_t kMaxOptionText = 4096; // longest text object a reader stores

// The fields of a platform font description.
struct FontRecord {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    char faceName[32] = {};
};

// What PrintfWindowLoc writes of a window: its state and its normal (restored) rectangle.
struct WindowLocation {
    bool maximized = false;
    bool minimized = false;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A field whose value its users can't take (they index a table with it): what() names the field
// and the value, "iqmp= 4 is outside 0 to 3". The reader of the file adds the file's name.
class OptionFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qv

class OptionReader {
public:
    // Binds the reader to an open text file (not owned); the token is empty.
    OptionReader(std::FILE* file, int newFormat);

    // Reads the next blank-separated word into the token. Flag 1: answers 1, or throws -1 at
    // the end of the file or for a word of 127 characters or more. Flag 0: answers 0 at the
    // end (or for a word too long) and 1 otherwise.
    int NextToken(int flag);
    int IsKey(const char* key) const;
    int CompareKey(const char* key) const;
    int IsNewFormat() const { return m_newFormat; }
    const char* GetToken() const { return m_token; }

    // Keyed readers: 0 unless the token equals key; then the value is read and 1 answered.
    int ScanInt(const char* key, int& a);
    // ScanInt for a field that its users index with: the value must be a whole number from lo
    // to hi; anything else (a value past either end, no number at all) throws
    // qv::OptionFieldError and leaves a unchanged.
    int ScanIntIn(const char* key, int& a, int lo, int hi);
    int ScanInt2(const char* key, int& a, int& b);
    int ScanInt3(const char* key, int& a, int& b, int& c);
    int ScanInt4(const char* key, int& a, int& b, int& c, int& d);
    int ScanFloat(const char* key, float& a);
    int ScanFloat2(const char* key, float& a, float& b);
    int ScanFloat3(const char* key, float& a, float& b, float& c);
    int ScanHex(const char* key, unsigned& a);
    int ScanHex16(const char* key, unsigned (&values)[16]);
    int ScanWords2(
        const char* key, char* first, std::size_t firstSize, char* second, std::size_t secondSize);
    // A colour: red in the low byte, then green, then blue (old files: a 27-colour index).
    int ScanColor(const char* key, std::uint32_t& colour);
    int ScanFont(const char* key, qv::FontRecord& font);
    int ScanString(const char* key, std::string& text);
    int ScanStrings4(
        const char* key, std::string& a, std::string& b, std::string& c, std::string& d);
    int ScanLine(const char* key, char* buffer, std::size_t length);
    int ScanCountedText(const char* key, char* buffer, std::size_t length = 128);

    // Unkeyed readers.
    int ReadInt();
    int ReadInts3(int& a, int& b, int& c);
    int ReadInts4(int& a, int& b, int& c, int& d);
    int ReadInts6(int& a, int& b, int& c, int& d, int& e, int& f);
    int ReadFloats4(float& a, float& b, float& c, float& d);
    int ReadFloats6(float& a, float& b, float& c, float& d, float& e, float& f);
    void ReadLine(char* buffer, std::size_t length);
    int ReadLineChars(char* buffer, std::size_t length = 128);
    // A sizes entry after the token "res=" or "res6="; every output starts at 1.
    int ScanRes(std::uint64_t& x, std::uint64_t& y, std::uint64_t& z, std::uint64_t& t,
        std::uint64_t& u, std::uint64_t& v);
    // A spacings entry after the token "mm=" or "mm6=".
    int ScanMm(float& x, float& y, float& z, float& t, float& u, float& v);

private:
    int getChar();
    void ungetChar(int c);
    int lineChar();
    void skipSpace();
    void skipBlanks();
    int scanInt64(std::int64_t& out, int base);
    int scanFloat(float& out);
    int scanWord(char* buffer, std::size_t size);
    template <class T, class F>
    int scanMany(T* const* outputs, int n, F scanOne, bool trailingSpace);
    int ints(int* const* outputs, int n, bool trailingSpace);
    int floats(float* const* outputs, int n, bool trailingSpace);
    template <class T> int scanKeyed(const char* key, T* const* outputs, int n);
    template <class T> int scanKeyed(const char* key, std::initializer_list<T*> outputs);
    void readLineInto(char* buffer, std::size_t length, std::string* text);

    std::FILE* m_file;
    char m_token[qv::kTokenBytes] = {};
    int m_newFormat;
};

// Writes "key height width escapement orientation weight italic underline strike-out
// charset out-precision clip-precision quality pitch-and-family face\n".
void PrintfFont(std::FILE* file, const char* key, const qv::FontRecord& font);
// Writes "stateKey= 0|1\n" (maximised when the key contains "full", else minimised) and
// "placeKey= top left bottom right\n".
void PrintfWindowLoc(
    std::FILE* file, const char* stateKey, const char* placeKey, const qv::WindowLocation& window);
