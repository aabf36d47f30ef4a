#pragma once
// The options of the save-as dialog (CSaveAs): the text writer's texts, the binary writer's
// output type and byte order, the channel, the picture and movie settings, with their
// preference block.

#include <cstdio>
#include <string>

class OptionReader;

struct CSaveAs {
    std::string txtformat = "%.3f"; // text writer: template for one value (two: complex, polar)
    std::string separator = ", "; // text between two values of a line
    std::string eol = "\\n"; // text after each line, escapes kept as typed
    int stay = 0; // 1: the dialog stays open after a successful save
    int ftype = 0; // save type 0..6
    int iqmp = 2; // channel: 0 i, 1 q, 2 magnitude, 3 phase, 4 complex, 5 polar
    int swap = 0; // binary writer: reverse the bytes of every component
    int dtype = 6; // binary writer: output element type (n4)
    int matVersion = 7; // 4, 6 or 7
    int perline = 0; // 0 "1 x line", 1 "1 y line"
    unsigned nuid = 0; // kept and written back
    float rasinc = 5.0f; // kept and written back
    int fps = 4; // movie writer: frames per second, 1..65535
    int ppt = 0; // movie writer: presentation timing

    // "\n//save options\n" and one line per setting.
    void PrintfOptions(std::FILE* file) const;
    // Offered every token of the preferences file; 1 when it took the token. Stored values
    // out of range fall back to their defaults.
    int ScanfOptions(OptionReader& reader);
};

namespace qv {

// The options of the run.
CSaveAs& saveOptions();

} // namespace qv
