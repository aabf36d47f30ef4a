// lang_probe [--scripts FOLDER] DIR TEXT: a test driver of the language.
// lang_probe [--scripts FOLDER] --batch: the same for many cases, read from stdin as
// "DIR\0TEXT\0" pairs; each case runs in a child forked from the started driver (so every
// case begins from the same empty state without the cost of a new process), its stderr goes
// to DIR/probe.stderr, and its exit code is written to stdout as one line.
//
// With --scripts, FOLDER is the default script folder: the script store lists it and, the
// current script folder being empty, script calls read their files from it.
//
// Loads every DIR/NAME.npy as the global array NAME (the last NumPy axis is x), runs TEXT as
// one evaluation of the equation bar (a top-level CEvalLines), saves the result as
// DIR/result.npy and every global array as DIR/NAME.npy, also after a failure. result.npy is
// the result's slot: it is not loaded, and an array named result is not saved over it. On failure it
// prints the status line of the error on stderr and exits with 1.

#include "core/data_space.h"
#include "core/host.h"
#include "lang/grammars.h"
#include "lang/script_space.h"
#include "tests/lang/npy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Names that can serve both as an array name and as a file name in DIR.
bool usableName(const std::string& name)
{
    if (name.empty() || name.size() > 127)
        return false;
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    });
}

// Answers the default script folder; the current script folder stays empty.
class ProbeHost final : public qv::Host {
public:
    explicit ProbeHost(std::string scripts)
        : scripts_(std::move(scripts))
    {
    }
    std::string appPath(Path which) override
    {
        return which == Path::ScriptFolder ? scripts_ : std::string();
    }

private:
    std::string scripts_;
};

// One case: loads DIR's arrays, evaluates text, writes the result and the arrays back.
int runCase(const fs::path& dir, const char* text)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "lang_probe: %s is no folder\n", dir.c_str());
        return 2;
    }

    CDataSpace& global = qv::globalDataSpace();
    global.InitReservedData();
    global.SetUniqueNames();

    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".npy")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = file.stem().string();
        if (name == "result")
            continue; // the slot of the run's result
        if (!usableName(name)) {
            std::fprintf(stderr, "lang_probe: skipping %s\n", file.c_str());
            continue;
        }
        std::string error;
        if (!qv::test::ReadNpy(file, global, name.c_str(), error)) {
            std::fprintf(stderr, "lang_probe: %s: %s\n", file.c_str(), error.c_str());
            return 2;
        }
    }
    fs::remove(dir / "result.npy", ec);

    int status = 0;
    {
        CEvalLines eval;
        COstData* result = nullptr;
        status = eval.Run(&result, nullptr, text, nullptr);
        std::string error;
        if (result && result->GetBuffer() && !qv::test::WriteNpy(dir / "result.npy", *result, error))
            std::fprintf(stderr, "lang_probe: result: %s\n", error.c_str());
        if (status) {
            std::string line;
            FormatEvalError(&eval, line);
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    for (int i = 0; i < global.GetCount(); ++i) {
        COstData* array = global.GetData(i);
        if (!array || !array->GetBuffer() || !usableName(array->GetName())
            || std::string(array->GetName()) == "result")
            continue;
        std::string error;
        const fs::path file = dir / (std::string(array->GetName()) + ".npy");
        if (!qv::test::WriteNpy(file, *array, error))
            std::fprintf(stderr, "lang_probe: %s: %s\n", file.c_str(), error.c_str());
    }
    return status ? 1 : 0;
}

// Runs the cases of stdin one by one, each in a forked child.
int runBatch()
{
    // All of stdin is read before the first fork: a child's exit would otherwise move the
    // shared file offset back to where its copy of the buffer stood.
    std::istringstream cases(std::string(std::istreambuf_iterator<char>(std::cin), {}));
    std::string dir, text;
    while (std::getline(cases, dir, '\0') && std::getline(cases, text, '\0')) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0)
            return 2;
        if (pid == 0) {
            const std::string errPath = (fs::path(dir) / "probe.stderr").string();
            const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 2);
                close(fd);
            }
            // stdout carries the exit codes: nothing of the case may reach it.
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                close(null);
            }
            const int code = runCase(dir, text.c_str());
            std::fflush(nullptr);
            std::exit(code);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::printf("%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string scripts;
    if (argc >= 3 && std::string(argv[1]) == "--scripts") {
        scripts = argv[2];
        argv += 2;
        argc -= 2;
    }
    const bool batch = argc == 2 && std::string(argv[1]) == "--batch";
    if (argc != 3 && !batch) {
        std::fprintf(stderr, "usage: lang_probe [--scripts FOLDER] (DIR TEXT | --batch)\n");
        return 2;
    }
    ProbeHost probeHost(scripts);
    qv::ScopedHost hostGuard(probeHost);
    scriptSpace().ReadDirectory();
    scriptSpace().SetUniqueNames();
    return batch ? runBatch() : runCase(argv[1], argv[2]);
}
