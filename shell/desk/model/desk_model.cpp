/*
 * Holds the rules of the desktop that need no widgets: byte counts in a unit, the choice of a row
 * icon, the settings block, the allocation of rows and the file side of a script rename. The
 * functions keep no changeable state of their own and work on the space, reader or strings they
 * are given. Printf() and Scanf() are a pair that share the key names, and both rely on Clamp() to
 * keep the path count within the array. AllocateRows() and MoveScriptFile() report a failure as
 * text for the caller.
 */
#include "shell/desk/model/desk_model.h"

#include "core/element_type.h"
#include "core/option_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qv::desk {

// Divides as a double and rounds halves up, so in kbytes 511 gives 0, 512 gives 1 and 1536 gives
// 2. A unit other than 1 or 2 counts as bytes.
std::int64_t BytesInUnit(std::uint64_t bytes, int unit)
{
    double value = static_cast<double>(bytes);
    if (unit == 1)
        value /= 1024.0;
    else if (unit == 2)
        value /= 1048576.0;
    return std::llround(value);
}

const char* BytesTitle(int unit)
{
    return unit == 1 ? "kbytes" : unit == 2 ? "mbytes" : "bytes";
}

const char* UndoBytesTitle(int unit)
{
    return unit == 1 ? "undo kbytes" : unit == 2 ? "undo mbytes" : "undo bytes";
}

// The mask is applied before the views are counted, so a filter can change the icon. Flags 0x12
// under mask 0x1FF keep two views and give 12; under 0x10 one is left and gives 6; under 1 nothing
// is left and the answer is -1.
int IconFor(int viewFlags, unsigned kindMask, const char* name)
{
    unsigned f = static_cast<unsigned>(viewFlags) & kindMask;
    constexpr unsigned kViews = 0x1FE;
    if (std::popcount(f & kViews) >= 2)
        return 12;
    static const struct {
        unsigned bit;
        int icon;
    } order[] = { { 0x100, 11 }, { 0x80, 10 }, { 0x40, 9 }, { 0x20, 8 }, { 0x10, 6 }, { 8, 5 },
        { 4, 3 }, { 2, 2 } };
    for (const auto& o : order)
        if (f & o.bit)
            return o.icon;
    // Reached only when no view bit is left. A null name is taken as not reserved and gives 1.
    if (f & 1)
        return name && IsReservedName(name) ? 0 : 1;
    return -1;
}

std::string SpaceText(CDataSpace& space, int unit, const char* totalWord)
{
    std::uint64_t data = 0, undo = 0;
    for (int i = 0; i < space.GetCount(); ++i) {
        const COstData* d = space.GetListItem(i);
        if (!d)
            continue;
        data += d->GetBytes();
        undo += d->GetUndoBytes();
    }
    // The total is rounded from the sum and not added up from the rounded parts, so the figures
    // may not add up: 600 data and 600 undo bytes in kbytes show as 1, 1 and a total of 1.
    char text[160];
    std::snprintf(text, sizeof text, "data space %lld; undo space %lld; %s %lld",
        static_cast<long long>(BytesInUnit(data, unit)),
        static_cast<long long>(BytesInUnit(undo, unit)), totalWord,
        static_cast<long long>(BytesInUnit(data + undo, unit)));
    return text;
}

void DesktopSettings::Clamp()
{
    auto clamp = [](int& v, int lo, int hi) { v = std::clamp(v, lo, hi); };
    clamp(viewFlag, 0, 1);
    clamp(displayed, 0, 1);
    clamp(minimized, 0, 1);
    clamp(details, 0, 1);
    clamp(unit, 0, 2);
    clamp(channel, 0, 3);
    // npath has to be in range before selpath, whose upper limit depends on it: 9 and 7 become 5
    // and 4. With no paths the limit would be -1, below the lower one, so selpath is set to 0
    // without a clamp.
    clamp(npath, 0, kPaths);
    selpath = npath > 0 ? std::clamp(selpath, 0, npath - 1) : 0;
    for (auto& p : paths)
        if (p.size() > kPathChars)
            p.resize(kPathChars);
    if (editor.size() > kPathChars)
        editor.resize(kPathChars);
}

void DesktopSettings::Printf(std::FILE* file) const
{
    // Clamping a copy leaves the live settings alone and keeps the path loop below within the
    // array.
    DesktopSettings s = *this;
    s.Clamp();
    std::fprintf(file, "\n// desktop options\n");
    std::fprintf(file, "view_desktop= %d\n", s.displayed);
    std::fprintf(file, "desktop_minimized= %d\n", s.minimized);
    std::fprintf(file, "desktop_loc= %d %d %d %d\n", s.top, s.left, s.bottom, s.right);
    std::fprintf(file, "desktop_details= %d\n", s.details);
    std::fprintf(file, "desktop_bytes= %d\n", s.unit);
    std::fprintf(file, "desktop_iqmp= %d\n", s.channel);
    std::fprintf(file, "desktop_npath= %d\n", s.npath);
    std::fprintf(file, "desktop_selpath= %d\n", s.selpath);
    for (int i = 0; i < s.npath; ++i)
        std::fprintf(file, "desktop_path%d= %s\n", i, s.paths[i].c_str());
    std::fprintf(file, "desktop_script_editor= %s\n", s.editor.c_str());
}

// The chain stops at the first key that matches, so one call takes in one setting. Clamp() runs
// after each hit, so desktop_npath has to be read before desktop_selpath: with npath still 0, a
// selpath of 3 would become 0. Printf() writes them in that order.
int DesktopSettings::Scanf(OptionReader& reader)
{
    int hit = reader.ScanInt("view_desktop=", viewFlag)
        || reader.ScanInt4("desktop_loc=", top, left, bottom, right)
        || reader.ScanInt("desktop_minimized=", minimized)
        || reader.ScanInt("desktop_details=", details) || reader.ScanInt("desktop_bytes=", unit)
        || reader.ScanInt("desktop_iqmp=", channel) || reader.ScanInt("desktop_npath=", npath)
        || reader.ScanInt("desktop_selpath=", selpath);
    char line[kPathChars + 1];
    for (int i = 0; !hit && i < kPaths; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "desktop_path%d=", i);
        if (reader.ScanLine(key, line, sizeof line)) {
            paths[i] = line;
            hit = 1;
        }
    }
    if (!hit && reader.ScanLine("desktop_script_editor=", line, sizeof line)) {
        editor = line;
        hit = 1;
    }
    if (hit)
        Clamp();
    return hit;
}

std::string AllocateRows(CDataSpace& space, const AllocRow* rows, int count)
{
    for (int i = 0; i < count; ++i) {
        const AllocRow& r = rows[i];
        if (r.name.empty())
            continue;
        if (r.x < 0 || r.y < 0 || r.z < 0 || r.t < 0 || !IsValidType(r.type))
            return "alloc failed";
        // The byte count is built up with a check at each factor before anything is allocated.
        // Sizes of 4294967296 by 4294967296 reach 2^64 and fail here instead of wrapping to a
        // small number. The test for negative sizes comes earlier because the cast would turn them
        // into huge ones.
        std::uint64_t bytes = static_cast<std::uint64_t>(GetElementSizeOf(r.type));
        for (std::int64_t n : { r.x, r.y, r.z, r.t })
            if (__builtin_mul_overflow(bytes, static_cast<std::uint64_t>(n), &bytes))
                return "alloc failed";
        COstData* d = space.NewData(r.type, static_cast<std::uint64_t>(r.x),
            static_cast<std::uint64_t>(r.y), static_cast<std::uint64_t>(r.z),
            static_cast<std::uint64_t>(r.t), 1, 1, r.name.c_str());
        if (!d)
            return "alloc failed";
        if (d->GetBuffer() && bytes)
            std::memset(d->GetBuffer(), 0, static_cast<std::size_t>(bytes));
    }
    return "allocate successful";
}

std::string CutWindowName(const std::string& name)
{
    constexpr std::size_t kMax = qv::kNameBytes - 1;
    if (name.size() <= kMax)
        return name;
    // name[n] is the first byte to be dropped. If a two-byte character sits at 126 and 127, byte
    // 127 is a continuation byte, n goes back to 126 and the whole character is left out.
    std::size_t n = kMax;
    // Back up over continuation bytes so the cut falls before a character's lead byte.
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return name.substr(0, n);
}

bool IsSafeScriptName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // A std::string can hold a zero byte but a C path ends there, so such a name would reach the
    // disk shortened.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos
        && name.find('\0') == std::string::npos;
}

std::string MoveScriptFile(
    const std::string& folder, const std::string& oldName, const std::string& newName)
{
    if (!IsSafeScriptName(oldName) || !IsSafeScriptName(newName))
        return "invalid script name";
    // Linking a file to its own name would fail because the target exists, so an unchanged name
    // ends here as a success.
    if (oldName == newName)
        return {};
    std::string from = folder + "/" + oldName;
    std::string to = folder + "/" + newName;
    // A hard link fails when the target exists, so nothing is ever replaced.
    if (::link(from.c_str(), to.c_str()) != 0)
        return std::string("rename failed: ") + std::strerror(errno);
    if (::unlink(from.c_str()) != 0) {
        // errno is saved first because the second unlink can overwrite it. That unlink takes the
        // new name away again, so a failed move does not leave the file under two names.
        int e = errno;
        ::unlink(to.c_str());
        return std::string("rename failed: ") + std::strerror(e);
    }
    return {};
}

} // namespace qv::desk
