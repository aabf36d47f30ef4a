#include "tests/lang/fuzz/lang_input.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "lang/eval.h"
#include "lang/grammars.h"

#include <cstring>
#include <string>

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

} // namespace

void RunLangInput(const std::uint8_t* data, std::size_t size)
{
    // The evaluator reads a zero-terminated text: a zero byte ends the line as in the editor.
    std::string line(reinterpret_cast<const char*>(data), size);
    line.resize(std::strlen(line.c_str()));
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
