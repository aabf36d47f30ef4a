#pragma once
// Running a reference peer (Debian's /usr/bin/python3 with NumPy, SciPy, scikit-image,
// nibabel, pydicom) from a test, and temporary folders for the files exchanged with it.

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// Debian's interpreter: the python3 first on PATH may lack the packages.
inline constexpr const char* kPython = "/usr/bin/python3";

struct PeerResult {
    int exitCode = -1;
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs /usr/bin/python3 -c code arg... without a shell and collects its output.
PeerResult runPython(const std::string& code, const std::vector<std::string>& args = {});

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Whole-file helpers for fixtures exchanged with a peer.
std::vector<char> readFileBytes(const std::filesystem::path& file);
void writeFileBytes(const std::filesystem::path& file, const void* data, std::size_t size);

// The process's peak resident memory so far, in kilobytes (each test runs in its own process).
long peakKilobytes();

} // namespace qv::test
