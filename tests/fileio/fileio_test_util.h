#pragma once
// Shared set-up of the file tests: a fresh global data space and recording host, a
// temporary folder, and the steps of one binary or text load as the dialogs run them.

#include "core/data_space.h"
#include "core/value_convert.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/load_session.h"
#include "fileio/formats/open_options.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace qv::test {

// Component c (0 the real part, 1 the imaginary) of the element at linear position i of an
// array, as a double.
inline double componentAt(const COstData& a, std::uint64_t i, int c)
{
    const char* p = static_cast<const char*>(a.GetBuffer()) + i * a.GetElementSize()
        + c * a.GetComponentSize();
    double v = 0;
    DispatchType<10>(a.GetBaseType(),
        [&](auto t) { v = static_cast<double>(LoadAs<BaseT<decltype(t)::value>>(p)); });
    return v;
}

class FileioTest : public ::testing::Test {
protected:
    FileioTest()
        : spaceScope_(space)
    {
        space.InitReservedData();
        space.SetUniqueNames();
    }

    // Runs python code with the temporary folder as its one argument; fails the test on error.
    void python(const std::string& code)
    {
        const PeerResult r = runPython(code, { dir.path().string() });
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    std::string file(const std::string& name) const { return (dir / name).string(); }

    // The panel of a binary or text file.
    static COpen panel(int type, std::array<const char*, 6> res, std::array<const char*, 6> skip = {
        "0", "0", "0", "0", "0", "0" }, const char* offset = "0", int swap = 0)
    {
        COpen o;
        o.datatype = type;
        for (int a = 0; a < 6; ++a) {
            o.res[a] = res[a];
            o.skip[a] = skip[a] ? skip[a] : "0";
        }
        o.offset = offset;
        o.swap = swap;
        return o;
    }

    // Header step then data step of one file into an array named "a"; the array or null.
    COstData* load(int openType, const COpen& options, const std::string& path,
        OpenFileInfo* out = nullptr)
    {
        OpenFileInfo record;
        record.path = path;
        record.name = FileNameOfPath(path);
        HeaderContext context { options, openType };
        const int header = openType == 3 ? ReadBinaryHeader(context, record)
                                         : ReadTextHeader(context, record);
        EXPECT_EQ(header, 1) << context.status;
        LoadSession session(openType, &record, 1);
        session.data_name = "a";
        const int ok = openType == 3 ? ReadBinaryData(session, record)
                                     : ReadTextData(session, record);
        if (out)
            *out = record;
        EXPECT_EQ(ok != 0, session.target != nullptr);
        return ok ? session.target : nullptr;
    }

    // Every component of every element as double, in memory order.
    static std::vector<double> values(const COstData& d)
    {
        std::vector<double> out;
        const int base = d.GetBaseType();
        const std::uint64_t n = d.GetCount() * static_cast<std::uint64_t>(d.GetComponents());
        const char* p = static_cast<const char*>(d.GetBuffer());
        for (std::uint64_t i = 0; i < n; ++i, p += d.GetComponentSize()) {
            DispatchType<10>(base, [&](auto t) {
                out.push_back(static_cast<double>(LoadAs<BaseT<decltype(t)::value>>(p)));
            });
        }
        return out;
    }

    static std::vector<double> readDoubles(const std::string& path)
    {
        const std::vector<char> bytes = readFileBytes(path);
        std::vector<double> out(bytes.size() / sizeof(double));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(double));
        return out;
    }

    CDataSpace space;
    RecordingHostScope host;
    TempDir dir;

private:
    ScopedGlobalDataSpace spaceScope_;
};

} // namespace qv::test
