#include "tests/lang/fuzz/lang_input.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "lang/eval.h"
#include "lang/grammars.h"
#include "lang/script_space.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace qv::test {

namespace {

void Define(CDataSpace& space, const char* name, ElementType type, std::uint64_t nx,
    std::uint64_t ny, std::uint64_t nz)
{
    COstData* d = space.NewData(type, nx, ny, nz, 1, 1, 1, name);
    if (!d || !d->GetBuffer())
        return;
    // Distinct small values, some negative, so that divisions, logarithms and indices vary.
    const std::uint64_t bytes = d->GetCount() * std::uint64_t(d->GetComponents()) * d->GetComponentSize();
    auto* p = static_cast<unsigned char*>(d->GetBuffer());
    for (std::uint64_t i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(i * 37 + 11);
    if (type == qv::kTypeR4) {
        auto* f = static_cast<float*>(d->GetBuffer());
        for (std::uint64_t i = 0; i < d->GetCount(); ++i)
            f[i] = 0.5f * float(i) - 3.0f;
    }
}

// The scripts every input can call: argument passing, nested calls, results handed back
// through the arguments, free of an argument (also in a nested call and through catmd), a
// bare script that frees, recursion without end and a script without formals. fz.txt and
// fz2.txt hold the input's own scripts.
const char* const kScripts[][2] = {
    { "call.txt", "script (d, s) { d = s * 2 + 1; }\n" },
    { "nest.txt", "script (d, s) {\n  call.txt(d, s);\n  call.txt(d, d);\n}\n" },
    { "ret.txt", "script (d, s) { d = cat(\"x\", s, s); d = d[0:1]; }\n" },
    { "frees.txt", "script (d) { free(d); d = 1; }\n" },
    { "freeuse.txt", "script (d, s) {\n  free(s);\n  d = s + 1;\n}\n" },
    { "freenest.txt", "script (d) {\n  frees.txt(d);\n  d[0] = 2;\n}\n" },
    { "freecat.txt", "script (p, w) {\n  c = catmd(\"x\", p, w);\n  p = c;\n}\n" },
    { "rec.txt", "script (d) { d = d + 1; rec.txt(d); }\n" },
    { "own.txt", "script () { t = 5; free(t); }\n" },
    { "lines.txt", "t1 = a + 1;\nfree(t1);\nt2 = {1, 2};\n" },
    { "fz.txt", "" },
    { "fz2.txt", "" },
};

// The folder of the scripts, made once per process and removed at its end.
struct ScriptFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("qv_lang_fuzz_" + std::to_string(::getpid()));
    ScriptFolder()
    {
        std::filesystem::create_directories(path);
        for (const auto& script : kScripts)
            std::ofstream(path / script[0], std::ios::binary) << script[1];
    }
    ~ScriptFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& scriptFolder()
{
    static const ScriptFolder folder;
    return folder.path;
}

class FuzzScriptHost final : public Host {
public:
    std::string appPath(Path which) override
    {
        return which == Path::ScriptFolder ? scriptFolder().string() : std::string();
    }
};

// The script store lists the folder (refilled when something else changed it).
void listScripts()
{
    CScriptSpace& store = scriptSpace();
    const int count = int(sizeof kScripts / sizeof kScripts[0]);
    if (store.GetCount() == count && store.FindData("fz2.txt") && store.FindData("call.txt"))
        return;
    store.DelAllImages();
    store.ReadDirectory();
}

} // namespace

void RunLangInput(const std::uint8_t* data, std::size_t size)
{
    // The evaluator reads a zero-terminated text: a zero byte ends the line as in the editor.
    // What follows the first zero byte is the text of fz.txt, after a second one of fz2.txt.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    for (std::size_t k = 0, at = 0; k < 3 && at <= input.size(); ++k) {
        const std::size_t end
            = k < 2 ? std::min(input.find('\0', at), input.size()) : input.size();
        parts[k] = input.substr(at, end - at);
        at = end + 1;
    }
    const std::string& line = parts[0];
    FuzzScriptHost host;
    ScopedHost hostScope(host);
    std::ofstream(scriptFolder() / "fz.txt", std::ios::binary | std::ios::trunc) << parts[1];
    std::ofstream(scriptFolder() / "fz2.txt", std::ios::binary | std::ios::trunc) << parts[2];
    listScripts();
    CDataSpace space;
    ScopedGlobalDataSpace scope(space);
    space.InitReservedData();
    space.SetUniqueNames();
    Define(space, "a", qv::kTypeR4, 5, 3, 1);
    Define(space, "b", qv::kTypeComplexR4, 4, 2, 2);
    Define(space, "m", qv::kTypeI2, 3, 4, 1);
    Define(space, "v", qv::kTypeR8, 7, 1, 1);
    Define(space, "s", qv::kTypeN1, 1, 1, 1);
    Define(space, "e", qv::kTypeR4, 0, 3, 1);
    try {
        CEvalLines eval;
        COstData* result = nullptr;
        eval.Run(&result, nullptr, line.c_str(), nullptr);
        std::string error;
        FormatEvalError(&eval, error);
    } catch (...) {
        // What the equation bar does with an escaping exception: its text becomes the status.
    }
}

} // namespace qv::test
