#pragma once
// What the language tests share: a fresh global data space, arrays made from values, and one
// run of a text through a grammar with its result copied out.

#include "core/data_space.h"
#include "lang/eval.h"
#include "lang/grammars.h"
#include "lang/script_space.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <complex>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// The outcome of one run: status, the result's type, sizes and values (as double; complex
// values as re, im pairs), and the four error texts.
struct RunOutcome {
    int status = -1;
    bool hasResult = false;
    ElementType type = -1;
    std::uint64_t sizes[6] = {};
    std::vector<double> values;
    std::string function, message, text, file;
    std::string line; // FormatEvalError

    std::vector<std::uint64_t> shape() const { return {sizes, sizes + 6}; }
};

inline std::vector<double> ValuesOf(const COstData& a)
{
    std::vector<double> out;
    if (!qv::IsValidType(a.GetType()) || !a.GetBuffer())
        return out;
    const std::uint64_t n = a.GetCount() * static_cast<std::uint64_t>(a.GetComponents());
    const char* p = static_cast<const char*>(a.GetBuffer());
    for (std::uint64_t i = 0; i < n; ++i) {
        const char* c = p + i * a.GetComponentSize();
        double v = 0;
        switch (a.GetBaseType()) {
        case 0: v = *reinterpret_cast<const std::int8_t*>(c); break;
        case 1: { std::int16_t x; std::memcpy(&x, c, 2); v = x; break; }
        case 2: { std::int32_t x; std::memcpy(&x, c, 4); v = x; break; }
        case 3: { std::int64_t x; std::memcpy(&x, c, 8); v = double(x); break; }
        case 4: v = *reinterpret_cast<const std::uint8_t*>(c); break;
        case 5: { std::uint16_t x; std::memcpy(&x, c, 2); v = x; break; }
        case 6: { std::uint32_t x; std::memcpy(&x, c, 4); v = x; break; }
        case 7: { std::uint64_t x; std::memcpy(&x, c, 8); v = double(x); break; }
        case 8: { float x; std::memcpy(&x, c, 4); v = x; break; }
        case 9: { double x; std::memcpy(&x, c, 8); v = x; break; }
        }
        out.push_back(v);
    }
    return out;
}

class LangTest : public ::testing::Test {
protected:
    CDataSpace space_;
    ScopedGlobalDataSpace scope_{space_};

    LangTest() { space_.InitReservedData(); space_.SetUniqueNames(); }

    // A global array of type and sizes holding values (each cast to the type's components in
    // storage order; complex types take re, im pairs).
    COstData* Make(const char* name, ElementType type, std::vector<std::uint64_t> sizes,
        const std::vector<double>& values)
    {
        sizes.resize(6, 1);
        COstData* a = space_.NewData(
            type, sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], name);
        EXPECT_NE(a, nullptr);
        const std::uint64_t n = a->GetCount() * static_cast<std::uint64_t>(a->GetComponents());
        EXPECT_EQ(values.size(), n) << name;
        char* p = static_cast<char*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < n && i < values.size(); ++i) {
            char* c = p + i * a->GetComponentSize();
            double v = values[i];
            switch (a->GetBaseType()) {
            case 0: { auto x = std::int8_t(v); std::memcpy(c, &x, 1); break; }
            case 1: { auto x = std::int16_t(v); std::memcpy(c, &x, 2); break; }
            case 2: { auto x = std::int32_t(v); std::memcpy(c, &x, 4); break; }
            case 3: { auto x = std::int64_t(v); std::memcpy(c, &x, 8); break; }
            case 4: { auto x = std::uint8_t(v); std::memcpy(c, &x, 1); break; }
            case 5: { auto x = std::uint16_t(v); std::memcpy(c, &x, 2); break; }
            case 6: { auto x = std::uint32_t(v); std::memcpy(c, &x, 4); break; }
            case 7: { auto x = std::uint64_t(v); std::memcpy(c, &x, 8); break; }
            case 8: { auto x = float(v); std::memcpy(c, &x, 4); break; }
            case 9: std::memcpy(c, &v, 8); break;
            }
        }
        return a;
    }

    // 0, 1, 2, ... n-1 as r4 along x.
    COstData* Ramp(const char* name, std::uint64_t n)
    {
        std::vector<double> v(n);
        for (std::uint64_t i = 0; i < n; ++i)
            v[i] = double(i);
        return Make(name, qv::kTypeR4, {n}, v);
    }

    template <class Grammar = CEvalLines> RunOutcome Run(const std::string& text, bool skip = false)
    {
        RunOutcome o;
        Grammar eval;
        eval.SetSkip(skip ? 1 : 0);
        COstData* result = nullptr;
        o.status = eval.Run(&result, nullptr, text.c_str(), nullptr);
        if (result) {
            o.hasResult = true;
            o.type = result->GetType();
            for (int a = 0; a < 6; ++a)
                o.sizes[a] = result->GetRes(a);
            o.values = ValuesOf(*result);
        }
        o.function = eval_err_function;
        o.message = eval_err_message;
        o.text = eval_err_text;
        o.file = eval_err_file;
        FormatEvalError(&eval, o.line);
        return o;
    }
};

// The recording host that names a folder as the default script folder.
class ScriptFolderHost final : public RecordingHost {
public:
    std::string folder;
    std::string appPath(Path which) override
    {
        return which == Path::ScriptFolder ? folder : std::string();
    }
};

// LangTest with a script folder of its own that the script store lists: Script() writes a
// file into it and lists the folder again.
class ScriptLangTest : public LangTest {
protected:
    ScriptFolderHost host_;
    ScopedHost hostScope_ { host_ };
    TempDir scripts_;

    ScriptLangTest() { host_.folder = scripts_.path().string(); }
    ~ScriptLangTest() override { scriptSpace().DelAllImages(); }

    void Script(const char* name, const char* text)
    {
        std::ofstream(scripts_ / name, std::ios::binary) << text;
        scriptSpace().DelAllImages();
        scriptSpace().ReadDirectory();
    }
};

} // namespace qv::test
