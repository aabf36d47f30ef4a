#include "core/plain_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace qv {
namespace {

// The file systems through which the kernel shows and takes its own state.
constexpr unsigned long kKernelFileSystems[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC, SECURITYFS_MAGIC,
    CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,
    0x62656570ul, // configfs
};

bool IsKernelFileSystem(const struct statfs& fs)
{
    const auto type = static_cast<unsigned long>(fs.f_type);
    for (unsigned long kernel : kKernelFileSystems)
        if (type == kernel)
            return true;
    return false;
}

// The kind word of a file by its mode; "" for a regular file.
const char* KindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (!S_ISREG(mode))
        return "a special file";
    return "";
}

// Whether an open's failure may be the kind's: a pipe without a reader or a socket (ENXIO),
// a folder opened for writing (EISDIR), a kernel file that refuses this user. The name is
// then asked what it holds; nothing was opened.
bool MayBeTheKinds(int error)
{
    return error != ENOENT && error != ENOTDIR && error != ENAMETOOLONG && error != ELOOP;
}

std::string Reason(const std::string& path, const std::string& kind)
{
    return kind.empty() ? kind : path + " is " + kind;
}

// The kind word of what the name holds; "" for a regular file or a name that names nothing.
const char* KindOfName(const char* path)
{
    struct stat st { };
    if (!*path || stat(path, &st) != 0)
        return "";
    if (const char* kind = KindOfMode(st.st_mode); *kind)
        return kind;
    struct statfs fs { };
    return statfs(path, &fs) == 0 && IsKernelFileSystem(fs) ? "a kernel file" : "";
}

// Closes fd keeping errno, and answers -1.
int CloseKeepingErrno(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

} // namespace

std::string SpecialFileKind(const std::string& path)
{
    return KindOfName(path.c_str());
}

std::string SpecialFileReason(const std::string& path)
{
    return Reason(path, SpecialFileKind(path));
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int OpenPlainFd(const char* path, int flags, mode_t mode, const char** kindOut) noexcept
{
    if (kindOut)
        *kindOut = "";
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    const bool truncate = (flags & O_TRUNC) != 0;
    // Without O_NONBLOCK a pipe waits in open() for its other end and a device may wait for
    // its line; without O_TRUNC nothing is cut before the file is judged.
    const int openFlags = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path, openFlags, mode);
    if (fd < 0) {
        const int error = errno;
        if (kindOut && MayBeTheKinds(error))
            *kindOut = KindOfName(path);
        errno = error;
        return -1;
    }
    struct stat st { };
    if (fstat(fd, &st) != 0)
        return CloseKeepingErrno(fd);
    const char* kind = KindOfMode(st.st_mode);
    if (!*kind) {
        struct statfs fs { };
        if (fstatfs(fd, &fs) == 0 && IsKernelFileSystem(fs))
            kind = "a kernel file";
    }
    if (*kind) {
        ::close(fd);
        if (kindOut)
            *kindOut = kind;
        errno = EPERM;
        return -1;
    }
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0
        || (truncate && ftruncate(fd, 0) != 0))
        return CloseKeepingErrno(fd);
    return fd;
}

UniqueFd OpenPlainFile(const std::string& path, int flags, mode_t mode, std::string& why, std::string* kindOut)
{
    const char* kind = "";
    UniqueFd fd(OpenPlainFd(path.c_str(), flags, mode, &kind));
    const int error = errno;
    why = Reason(path, kind);
    if (kindOut)
        *kindOut = kind;
    errno = error;
    return fd;
}

std::FILE* OpenPlainStream(const std::string& path, const char* mode, std::string& why)
{
    why.clear();
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = update ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    UniqueFd fd = OpenPlainFile(path, flags, 0666, why);
    if (!fd)
        return nullptr;
    std::FILE* f = fdopen(fd.get(), mode);
    if (f)
        fd.release();
    return f;
}

std::FILE* OpenPlainStreamToSave(const std::string& path, const char* mode)
{
    std::string why;
    std::FILE* f = OpenPlainStream(path, mode, why);
    if (!f && !why.empty())
        throw NotPlainFileError(why);
    return f;
}

std::string DescriptorPath(int fd)
{
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    return name;
}

} // namespace qv
