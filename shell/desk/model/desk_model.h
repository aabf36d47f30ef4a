#pragma once
// The data desktop's plain rules: sizes in a unit, the row icon, the space text, the
// desktop's preferences block, the allocate rows and the checks of the rename tool.

#include "core/data_space.h"

#include <cstdint>
#include <cstdio>
#include <string>

class OptionReader;

namespace qv::desk {

// A byte count in the unit (0 bytes, 1 kbytes, 2 mbytes), rounded to the nearest whole
// number. Counts stay 64-bit throughout: past 2 GiB an int would overflow.
std::int64_t BytesInUnit(std::uint64_t bytes, int unit);
// The column titles of the byte columns in a unit: "bytes"/"kbytes"/"mbytes" and "undo ...".
const char* BytesTitle(int unit);
const char* UndoBytesTitle(int unit);

// The row icon from an array's view flags masked by the kind mask: 12 for two or more views,
// else the kind's icon; -1 when nothing is left (the array is not listed).
int IconFor(int viewFlags, unsigned kindMask, const char* name);

// "data space %d; undo space %d; total bytes %d" over the space, in the unit.
std::string SpaceText(CDataSpace& space, int unit, const char* totalWord = "total bytes");

// The desktop's settings kept between runs.
struct DesktopSettings {
    static constexpr int kPaths = 5;
    static constexpr std::size_t kPathChars = 260;
    int viewFlag = 1; // read from "view_desktop="
    int displayed = 0; // written to "view_desktop="
    int minimized = 0;
    int top = 25, left = 25, bottom = 258, right = 550;
    int details = 1;
    int unit = 0;
    int channel = 2;
    int npath = 0;
    int selpath = 0;
    std::string paths[kPaths];
    std::string editor = "c:\\windows\\notepad.exe";

    // Brings every value into its range (hostile preference files).
    void Clamp();
    void Printf(std::FILE* file) const;
    // One keyed value from the reader; 1 when the token was one of the desktop's keys.
    int Scanf(OptionReader& reader);
};

// One row of the allocate form.
struct AllocRow {
    std::string name;
    std::int64_t x = 1, y = 1, z = 1, t = 1;
    int type = 4;
};
// Allocates the rows with a name, zero-filled, under unique names. Answers "allocate
// successful", or "alloc failed" at the first row that cannot be made (negative sizes, a byte
// count past 64 bits, an invalid type, no memory); earlier rows stay.
std::string AllocateRows(CDataSpace& space, const AllocRow* rows, int count);

// A window name cut to 127 bytes without splitting a UTF-8 character.
std::string CutWindowName(const std::string& name);

// A script name that may become a file name in the script folder: not empty, not "." or "..",
// no path separator.
bool IsSafeScriptName(const std::string& name);
// Moves folder/oldName to folder/newName; never replaces an existing file. Empty on success,
// else the reason.
std::string MoveScriptFile(
    const std::string& folder, const std::string& oldName, const std::string& newName);

} // namespace qv::desk
