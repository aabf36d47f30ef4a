#pragma once
// The script list's plain part: its settings and their "// script options" block, the
// folder combo (the default script folder, up to five remembered folders, "browse ...",
// "---none---"), the file commands on the current folder and the texts the list shows.
//
// Script names are file names inside the current folder: a name holding "/" or equal to
// "." or ".." is refused, and with no current folder ("---none---") the file commands do
// nothing.

#include <array>
#include <cstdio>
#include <string>
#include <vector>

class OptionReader;

namespace qv::proc {

inline constexpr int kScriptFolders = 5;
inline constexpr std::size_t kMaxFolderChars = 259;
inline constexpr int kScriptSelectionBit = 0x4000;

struct ScriptSettings {
    // The frame's normal rectangle.
    int top = 25, left = 25, bottom = 258, right = 450;
    int minimized = 0;
    int viewOnStart = 1; // read from "view_script="
    int displayed = 0; // written as "view_script="
    int details = 1;
    std::array<int, 3> widths { 175, 50, 200 };
    int sizeUnit = 0; // 0 bytes, 1 kbytes, 2 mbytes
    int iqmp = 2;
    int folderCount = 0; // remembered folders, 0..5
    int selected = 0; // 0 the default folder, k the k-th remembered one, past them: none
    std::array<std::string, kScriptFolders> folders; // most recent first
    std::string editor = "xdg-open";

    // The block, byte for byte ("\n" line ends).
    void PrintfOptions(std::FILE* file) const;
    // One token of the preferences reader; other tokens are left alone.
    void ScanfOptions(OptionReader& reader);

    // The folder combo's entries: the default folder, the remembered ones, "browse ...",
    // "---none---".
    std::vector<std::string> ComboEntries(const std::string& defaultFolder) const;
    // The current folder the selection stands for (empty for none).
    std::string FolderOf(const std::string& defaultFolder) const;
    // Entry k chosen in the combo. For "browse ..." chosen is the folder picked (empty when
    // the browser was cancelled). Returns the new current folder; current is kept when
    // nothing changes.
    std::string ChooseEntry(int k, const std::string& chosen, const std::string& defaultFolder,
        const std::string& current);
    int BrowseEntry() const { return folderCount + 1; }
    int NoneEntry() const { return folderCount + 2; }
};

// Whether name can name a script file: not empty, no "/", not "." or "..".
bool IsValidScriptName(const std::string& name);
// folder + "/" + name.
std::string ScriptPath(const std::string& folder, const std::string& name);

// Empties the script store and fills it from folder (nothing for an empty folder).
void RereadScripts(const std::string& folder);
// "new script": an empty file under a fresh name made from ".new"; the name or empty.
std::string NewScript(const std::string& folder);
// "duplicate": copies the script to a fresh name made from name ".dup" (never over a file),
// logging "status %ld %d %d\n" and both paths; the new name or empty.
std::string DuplicateScript(const std::string& folder, const std::string& name);
// "delete from disk" of one script; true when the file went.
bool DeleteScript(const std::string& folder, const std::string& name);

// The size column: bytes in the unit, rounded, "%d".
std::string SizeText(long long bytes, int unit);
// The status line: "data space %d; undo space %d; total bytes %d".
std::string ScriptStatusText(long long totalBytes, int unit);

} // namespace qv::proc
