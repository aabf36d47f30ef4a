/*
 * Keeps the settings of the script list and does the file work in the chosen folder. One combo
 * index ties the settings together: 0 is the default folder, 1 to folderCount are the remembered
 * ones, and browse and none follow. FolderOf and ChooseEntry turn that index into a path, where an
 * empty path means no folder and makes the file functions give up early. NewScript and
 * DuplicateScript get a name from FreshName and then create the file exclusively, so a file that
 * appears in between is not overwritten.
 */
#include "tools/processing/model/script_list.h"

#include "core/host.h"
#include "core/option_reader.h"
#include "core/plain_file.h"
#include "lang/script_space.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qv::proc {

namespace {

// Only line ends go; trailing spaces stay, as they can belong to a path.
void TrimLineEnd(std::string& text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
}

// A fresh name made from base by the store's unique-name rule, checked against the folder's
// files as well.
std::string FreshName(const std::string& folder, const std::string& base)
{
    CScriptSpace& store = scriptSpace();
    CScriptItem* item = store.NewData(base.c_str());
    if (!item)
        return {};
    std::string name = item->name;
    // The store may not list every file of the folder (it was read before a file appeared).
    std::error_code ec;
    // Each round adds ".new" and lets the store make the result unique again. If the name is still
    // taken after 20 rounds, the exclusive create in the callers fails instead of overwriting.
    for (int tries = 0; tries < 20 && std::filesystem::exists(ScriptPath(folder, name), ec);
         ++tries) {
        name += ".new";
        store.UniqueName(item, name.c_str());
        name = item->name;
    }
    return IsValidScriptName(name) ? name : std::string();
}

} // namespace

void ScriptSettings::PrintfOptions(std::FILE* file) const
{
    std::fprintf(file, "\n// script options\n");
    // Written from displayed, but ScanfOptions reads it into viewOnStart and leaves displayed
    // alone.
    std::fprintf(file, "view_script= %d\n", displayed);
    std::fprintf(file, "script_minimized= %d\n", minimized);
    std::fprintf(file, "script_loc= %d %d %d %d\n", top, left, bottom, right);
    std::fprintf(file, "script_details= %d\n", details);
    std::fprintf(file, "script_bytes= %d\n", sizeUnit);
    std::fprintf(file, "script_iqmp= %d\n", iqmp);
    std::fprintf(file, "script_npath= %d\n", folderCount);
    std::fprintf(file, "script_selpath= %d\n", selected);
    for (int i = 0; i < folderCount && i < kScriptFolders; ++i)
        std::fprintf(file, "script_path%d= %s\n", i, folders[std::size_t(i)].c_str());
    std::fprintf(file, "script_script_editor= %s\n", editor.c_str());
}

void ScriptSettings::ScanfOptions(OptionReader& reader)
{
    int v = 0;
    if (reader.ScanInt("view_script=", v))
        viewOnStart = v;
    // Scanned into copies, so the four fields change together or not at all. The order top, left,
    // bottom, right must match PrintfOptions.
    int t = top, l = left, b = bottom, r = right;
    if (reader.ScanInt4("script_loc=", t, l, b, r)) {
        top = t;
        left = l;
        bottom = b;
        right = r;
    }
    if (reader.ScanInt("script_minimized=", v))
        minimized = v;
    if (reader.ScanInt("script_details=", v))
        details = v != 0 ? 1 : 0;
    if (reader.ScanInt("script_bytes=", v))
        sizeUnit = std::clamp(v, 0, 2);
    if (reader.ScanInt("script_iqmp=", v))
        iqmp = v;
    if (reader.ScanInt("script_npath=", v))
        folderCount = std::clamp(v, 0, kScriptFolders);
    if (reader.ScanInt("script_selpath=", v))
        selected = std::clamp(v, 0, kScriptFolders);
    std::string text;
    // Every slot is looked up, whatever folderCount says. An overlong path is dropped and the slot
    // keeps its old value.
    for (int i = 0; i < kScriptFolders; ++i) {
        const std::string key = "script_path" + std::to_string(i) + "=";
        if (reader.ScanString(key.c_str(), text)) {
            TrimLineEnd(text);
            if (text.size() <= kMaxFolderChars)
                folders[std::size_t(i)] = text;
        }
    }
    if (reader.ScanString("script_script_editor=", text)) {
        TrimLineEnd(text);
        if (text.size() <= kMaxFolderChars)
            editor = text;
    }
}

std::vector<std::string> ScriptSettings::ComboEntries(const std::string& defaultFolder) const
{
    // The order here is the meaning of selected. With two remembered folders, 0 is the default, 1
    // and 2 are the folders, 3 is browse and 4 is none.
    std::vector<std::string> entries { defaultFolder };
    for (int i = 0; i < folderCount; ++i)
        entries.push_back(folders[std::size_t(i)]);
    entries.emplace_back("browse ...");
    entries.emplace_back("---none---");
    return entries;
}

std::string ScriptSettings::FolderOf(const std::string& defaultFolder) const
{
    if (selected == 0)
        return defaultFolder;
    // Entry 1 is slot 0, hence the minus one. An index beyond the remembered folders yields the
    // empty path.
    if (selected <= folderCount)
        return folders[std::size_t(selected - 1)];
    return {};
}

std::string ScriptSettings::ChooseEntry(
    int k, const std::string& chosen, const std::string& defaultFolder, const std::string& current)
{
    if (k == BrowseEntry()) {
        // A cancelled or overlong choice changes neither the list nor the selection.
        if (chosen.empty() || chosen.size() > kMaxFolderChars)
            return current;
        // Shifts from the back so that each slot is read before it is overwritten; when the list
        // is full, the oldest folder drops out.
        for (int i = kScriptFolders - 1; i > 0; --i)
            folders[std::size_t(i)] = folders[std::size_t(i - 1)];
        folders[0] = chosen;
        folderCount = std::min(folderCount + 1, kScriptFolders);
        selected = 1;
        return chosen;
    }
    if (k == NoneEntry()) {
        selected = k;
        return {};
    }
    if (k == 0) {
        selected = 0;
        return defaultFolder;
    }
    if (k > 0 && k <= folderCount) {
        // Has to be a copy, because the shift below overwrites this slot. Choosing entry 3 of A,
        // B, C gives C, A, B, and the selection moves to 1 with it.
        const std::string folder = folders[std::size_t(k - 1)];
        for (int i = k - 1; i > 0; --i)
            folders[std::size_t(i)] = folders[std::size_t(i - 1)];
        folders[0] = folder;
        selected = 1;
        return folder;
    }
    return current;
}

bool IsValidScriptName(const std::string& name)
{
    // A slash or a dot name would lead out of the folder or name a folder itself, and a null
    // character would cut the path short in system calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

std::string ScriptPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

void RereadScripts(const std::string& folder)
{
    CScriptSpace& store = scriptSpace();
    // The list is emptied even without a folder, so scripts of the previous one do not linger.
    store.DelAllImages();
    if (!folder.empty())
        store.ReadDirectory(folder);
}

std::string NewScript(const std::string& folder)
{
    if (folder.empty())
        return {};
    const std::string name = FreshName(folder, ".new");
    if (name.empty())
        return {};
    // Created only when no file of that name is there.
    std::string why;
    if (!OpenPlainFile(ScriptPath(folder, name), O_WRONLY | O_CREAT | O_EXCL, 0644, why))
        return {};
    return name;
}

namespace {

// Copies the plain file from into a new file to (made only when no file of that name is
// there): 0, or the system's error number (EPERM when from is no plain file, which is never
// read: a pipe would wait for ever).
int CopyPlainFile(const std::string& from, const std::string& to)
{
    std::string why;
    const UniqueFd in = OpenPlainFile(from, O_RDONLY, 0, why);
    if (!in)
        return errno ? errno : EPERM;
    UniqueFd out = OpenPlainFile(to, O_WRONLY | O_CREAT | O_EXCL, 0644, why);
    if (!out)
        return errno ? errno : EPERM;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        // A failed read starts at -1, which skips the write loop and shares the cleanup below.
        ssize_t done = n < 0 ? -1 : 0;
        while (done >= 0 && done < n) {
            // A write may take only part of the block: if 60 of 100 bytes went out, the next call
            // sends the 40 from offset 60.
            const ssize_t w = ::write(out.get(), block + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            done = w < 0 ? -1 : done + w;
        }
        if (done < 0) {
            // Saved first, since closing and unlinking can change errno. The unlink removes only a
            // file this function created.
            const int error = errno ? errno : EIO;
            out.reset();
            ::unlink(to.c_str());
            return error;
        }
    }
    // Closed by hand because some write errors are reported only here; release() gives up
    // ownership so that the descriptor is not closed twice.
    if (::close(out.release()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

} // namespace

std::string DuplicateScript(const std::string& folder, const std::string& name)
{
    if (folder.empty() || !IsValidScriptName(name))
        return {};
    const std::string copy = FreshName(folder, name + ".dup");
    if (copy.empty())
        return {};
    const std::string from = ScriptPath(folder, name);
    const std::string to = ScriptPath(folder, copy);
    const int error = CopyPlainFile(from, to);
    const bool ok = error == 0;
    char line[64];
    // Logged for success and failure alike: "status 0 0 2" after a copy, -1 and the error number
    // otherwise.
    std::snprintf(line, sizeof line, "status %ld %d %d\n", ok ? 0L : -1L, error, 2);
    host().historyStartLine();
    host().historyText(line);
    host().historyText(from + "\n" + to + "\n");
    return ok ? copy : std::string();
}

bool DeleteScript(const std::string& folder, const std::string& name)
{
    if (folder.empty() || !IsValidScriptName(name))
        return false;
    std::error_code ec;
    const std::string path = ScriptPath(folder, name);
    // A folder listed in the store is not removed.
    if (std::filesystem::is_directory(path, ec))
        return false;
    return std::filesystem::remove(path, ec);
}

std::string SizeText(long long bytes, int unit)
{
    // Units 0, 1 and 2 divide by 1, 1024 and 1048576. Halves round up for sizes: 1536 bytes in
    // unit 1 are 1.5 and show as 2, while 500 bytes show as 0.
    const double divisor = unit == 2 ? 1048576.0 : unit == 1 ? 1024.0 : 1.0;
    return std::to_string(static_cast<long long>(std::llround(double(bytes) / divisor)));
}

std::string ScriptStatusText(long long totalBytes, int unit)
{
    const std::string total = SizeText(totalBytes, unit);
    return "data space " + total + "; undo space 0; total bytes " + total;
}

} // namespace qv::proc
