// lang_probe DIR TEXT: a test driver of the language.
//
// Loads every DIR/NAME.npy as the global array NAME (the last NumPy axis is x), runs TEXT as
// one evaluation of the equation bar (a top-level CEvalLines), saves the result as
// DIR/result.npy and every global array as DIR/NAME.npy, also after a failure. result.npy is
// the result's slot: it is not loaded, and an array named result is not saved over it. On failure it
// prints the status line of the error on stderr and exits with 1.

#include "core/data_space.h"
#include "lang/grammars.h"
#include "tests/lang/npy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lang_probe DIR TEXT\n");
        return 2;
    }
    const fs::path dir = argv[1];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "lang_probe: %s is no folder\n", argv[1]);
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
        status = eval.Run(&result, nullptr, argv[2], nullptr);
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
