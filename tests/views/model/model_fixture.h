#pragma once
// A fresh global data space and window space and a recording host for the model tests.

#include "core/data_space.h"
#include "core/window_space.h"
#include "tests/support/recording_host.h"
#include "tests/views/tool_link_double.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qv::test {

class ViewsModelTest : public ::testing::Test {
protected:
    CDataSpace data;
    CWindowSpace windows;
    qv::ScopedGlobalDataSpace globalData { data };
    qv::ScopedGlobalWindowSpace globalWindows { windows };
    RecordingHostScope rec;
    // What the views ask of the tools.
    ToolLinkScope links;

    void SetUp() override
    {
        data.InitReservedData();
        data.SetUniqueNames();
    }

    // A float array with values f(i) in memory order.
    template <class F>
    COstData* floats(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, F f,
        std::uint64_t nt = 1)
    {
        COstData* a = data.NewData(8, nx, ny, nz, nt, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < a->GetCount(); ++i)
            p[i] = f(i);
        return a;
    }
};

// The text a writer puts into a temporary file.
template <class W> std::string writeToText(W write)
{
    std::FILE* f = std::tmpfile();
    write(f);
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// A file holding text, rewound (the caller closes it).
inline std::FILE* textFile(const std::string& text)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

} // namespace qv::test
