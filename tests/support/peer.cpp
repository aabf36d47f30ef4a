/*
 * Runs a Python child to its end with its output caught in files, and provides the temporary
 * folder and whole-file reads and writes that go with it. Failures to start or wait are thrown; a
 * failing script is only reported in the result.
 */
#include "tests/support/peer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::test {

namespace {

// A file that cannot be opened gives an empty string here, where readFileBytes() throws.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

PeerResult runPython(const std::string& code, const std::vector<std::string>& args)
{
    // Lives until the outputs are read, and goes on a throw as well.
    TempDir dir;
    const auto outPath = dir / "stdout";
    const auto errPath = dir / "stderr";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files rather than pipes: the child cannot block on a full pipe while the parent only waits.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> argv{kPython, "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers are taken once argv is complete, since growing it could move the strings.
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // A sanitizer runtime preloaded into the test must not leak into the peer.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("LD_PRELOAD=") || v.starts_with("ASAN_OPTIONS=") ||
            v.starts_with("UBSAN_OPTIONS="))
            continue;
        env.emplace_back(v);
    }
    std::vector<char*> cenv;
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    pid_t pid = 0;
    // The error comes back as the return value, not in errno. The path is used as given, without a
    // search of PATH.
    int rc = posix_spawn(&pid, kPython, &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + std::string(kPython));

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait; the child is still running then, so wait again.
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    PeerResult r;
    // A child ended by a signal has no exit code and gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readAll(outPath);
    r.err = readAll(errPath);
    return r;
}

TempDir::TempDir()
{
    // mkdtemp() writes the folder's real name over the X's, so it needs a string of its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<char> readFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void writeFileBytes(const std::filesystem::path& file, const void* data, std::size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in kilobytes, so nothing is converted.
    return usage.ru_maxrss;
}

} // namespace qv::test
