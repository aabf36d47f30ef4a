#pragma once
// Plain files: regular files on a disk's file system, whose reading ends and gives what was
// stored. A pipe or a socket waits for its other end, a device may never end, and the kernel's
// own file systems (/proc, /sys and their kin) hold files that look regular but whose reading
// waits for events (/proc/kmsg) and whose writing makes the kernel act. What the program reads
// or writes by a name it opens through OpenPlainFile, which looks at the file it opened (not
// at the name before), so nothing else can take the name's place between the look and the
// open.
//
// This file uses nothing but the C library: it is a library of its own (qv_plain_file), which
// the program's libraries and the outside libraries (veskar, dorvex, tessmar) link alike.

#include <sys/types.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace qv {

// What the file at path is when it is not a plain file: "a folder", "a pipe", "a device",
// "a socket", "a special file" or "a kernel file". "" for a plain file, and for a path that
// names nothing (its reader or writer reports that in its own words). Symbolic links are
// followed. A judgement on a name only: what is then opened is judged by OpenPlainFile.
std::string SpecialFileKind(const std::string& path);
// "PATH is KIND" for a path that SpecialFileKind names, else "": a question asked of a name
// before anything is opened (a dialog's early answer).
std::string SpecialFileReason(const std::string& path);

// An owned file descriptor, closed with its owner.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) { }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) { }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Opens path with the open(2) flags and mode when what it opens is a plain file. The open
// never waits (a pipe, a device or a socket is opened without blocking, or not at all) and
// the opened descriptor is what is judged; O_TRUNC cuts a plain file only after that
// judgement, so a refused file is never touched. The descriptor is blocking again and closed
// on exec. On a refusal the answer is empty and why is "PATH is KIND" (KIND as in
// SpecialFileKind, also given in *kind when asked); on any other failure the answer is
// empty, why is "" and errno tells.
UniqueFd OpenPlainFile(const std::string& path, int flags, mode_t mode, std::string& why,
    std::string* kind = nullptr);

// The check of OpenPlainFile made of system calls alone, for a signal handler (async-signal-
// safe, nothing allocated): the descriptor, or -1 with errno. A refusal is errno EPERM, or the
// open's own error when the name could not be opened, with *kind (when asked) the kind word
// as in SpecialFileKind ("" otherwise).
int OpenPlainFd(const char* path, int flags, mode_t mode, const char** kind = nullptr) noexcept;

// OpenPlainFile with an fopen mode ("rb", "wb", "r+b", "ab", with or without "b"): the
// stream, or null with why and errno as there.
std::FILE* OpenPlainStream(const std::string& path, const char* mode, std::string& why);

class NotPlainFileError;

// OpenPlainStream for a writer that saves what the user chose: a refusal throws
// NotPlainFileError (below) with its reason; null with errno on any other failure.
std::FILE* OpenPlainStreamToSave(const std::string& path, const char* mode);

// The name under which a library that wants a name (not a descriptor) opens the file behind
// fd again, the same file: "/proc/self/fd/N".
std::string DescriptorPath(int fd);

// A refused file met while saving: what() is the user's text ("PATH is a pipe: not saved"
// unless told otherwise), why() the reason alone ("PATH is a pipe").
class NotPlainFileError : public std::runtime_error {
public:
    explicit NotPlainFileError(const std::string& why) : NotPlainFileError(why, why + ": not saved") { }
    NotPlainFileError(const std::string& why, const std::string& text)
        : std::runtime_error(text)
        , why_(why)
    {
    }
    const std::string& why() const { return why_; }

private:
    std::string why_;
};

} // namespace qv
