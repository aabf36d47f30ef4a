#include "core/plain_file.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace qv {
namespace {

// The file systems through which the kernel shows and takes its own state.
constexpr unsigned long kKernelFileSystems[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC, SECURITYFS_MAGIC,
    CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,
    0x62656570ul, // configfs
};

bool OnKernelFileSystem(const std::string& path)
{
    struct statfs fs { };
    if (statfs(path.c_str(), &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    for (unsigned long kernel : kKernelFileSystems)
        if (type == kernel)
            return true;
    return false;
}

} // namespace

std::string SpecialFileKind(const std::string& path)
{
    struct stat st { };
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return "";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISFIFO(st.st_mode))
        return "a pipe";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (!S_ISREG(st.st_mode))
        return "a special file";
    return OnKernelFileSystem(path) ? "a kernel file" : "";
}

} // namespace qv
