#pragma once
// The options of the open dialog (COpen) and of the load dialog (CLoad): the panel's settings,
// the name choice of new arrays and what is shown after a load, with their preference blocks.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

class OptionReader;

struct COpen {
    int preview = 0; // draw a preview of the current file
    // Panel texts x, y, z, t, u, v; u and v are not kept in the preferences.
    std::array<std::string, 6> res { "256", "256", "1", "1", "1", "1" };
    std::array<std::string, 6> skip { "0", "0", "0", "0", "0", "0" };
    std::string offset = "0";
    int baselines[3] = { 1, 0, 0 }; // ignore, add, subtract
    int swap = 0;
    int swapxy = 0;
    int datatype = 8; // r4
    int filetype = 3; // binary file
    int perline = 0; // 0 "1 x line", 1 "1 y line"
    int dicomScale = 0;
    int stay = 0;

    // "\n//open and save options\n" and one line per setting.
    void PrintfOptions(std::FILE* file) const;
    // Offered every token of the preferences file; 1 when it took the token. Stored values
    // out of range fall back to their defaults.
    int ScanfOptions(OptionReader& reader);
};

struct CLoad {
    std::string dataFormat = "d%02d"; // name format of "use format", one integer conversion
    int nameIsFile = 1; // 1 file name, 2 exam/s/i, 3 use format, 4 other
    int display[3] = { 1, 0, 0 }; // no display, 1d, 2d
    int report = 0; // log each file's path to the history
    unsigned count = 0; // running number of "use format" (not stored)

    void PrintfOptions(std::FILE* file) const;
    int ScanfOptions(OptionReader& reader);
};

namespace qv {

// The options of the run.
COpen& openOptions();
CLoad& loadOptions();

// The texts of the per-line list, by index.
inline constexpr const char* kPerLineTexts[2] = { "1 x line", "1 y line" };

// A size, skip or offset text of the panel: base 10 with optional blanks and sign before the
// digits, anything after them ignored. No digits and negative values give 0; a value beyond
// 2147483647 gives -1, which the steps treat as a layout that makes no sense.
std::int64_t PanelNumber(const std::string& text);

} // namespace qv
