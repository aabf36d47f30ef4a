#pragma once
// Plain files: regular files on a disk's file system, whose reading ends and gives what was
// stored. A pipe or a socket waits for its other end, a device may never end, and the kernel's
// own file systems (/proc, /sys and their kin) hold files that look regular but whose reading
// waits for events (/proc/kmsg) and whose writing makes the kernel act. What a user names in a
// file dialog is read or written only when it is a plain file.

#include <string>

namespace qv {

// What the file at path is when it is not a plain file: "a folder", "a pipe", "a device",
// "a socket", "a special file" or "a kernel file". "" for a plain file, and for a path that
// names nothing (its reader or writer reports that in its own words). Symbolic links are
// followed.
std::string SpecialFileKind(const std::string& path);

} // namespace qv
