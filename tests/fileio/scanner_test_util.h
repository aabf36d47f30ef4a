#pragma once
// The scanner and waveform fixtures (written by tests/tools/make_scanner_fixtures.py into the
// test's folder) and the header and data steps of one file as the dialogs run them.

#include "fileio/formats/open_types.h"
#include "tests/fileio/fileio_test_util.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qv::test {

class ScannerFilesTest : public FileioTest {
protected:
    // The script runs once per test program; each test gets its own copies.
    void makeFixtures()
    {
        static TempDir made;
        static bool ready = false;
        if (!ready) {
            const PeerResult r = runPython(std::string("import runpy; runpy.run_path('")
                    + QV_TEST_TOOLS_DIR + "/make_scanner_fixtures.py', run_name='__main__')",
                { made.path().string() });
            ASSERT_EQ(r.exitCode, 0) << r.err;
            ready = true;
        }
        for (const auto& entry : std::filesystem::directory_iterator(made.path()))
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
    }

    // The header step of a type; the dialog's status text in status.
    int header(int type, OpenFileInfo& record, const std::string& path, COpen options = {},
        COstData* preview = nullptr)
    {
        record.path = path;
        record.name = FileNameOfPath(path);
        HeaderContext context { options, type };
        context.preview = preview;
        const int ok = RunHeaderStep(type, context, record);
        status = context.status;
        return ok;
    }

    // The data step into a new array "a" (or the existing one in stack mode).
    COstData* data(int type, OpenFileInfo& record, bool newArray = true)
    {
        LoadSession session(type, &record, 1);
        session.data_name.assign(1, 'a');
        session.new_array = newArray ? 1 : 0;
        const int ok = FindOpenType(type)->data(session, record);
        EXPECT_EQ(ok != 0, session.target != nullptr) << record.status;
        return ok ? session.target : nullptr;
    }

    std::vector<double> want(const std::string& name) const
    {
        const std::vector<char> bytes = readFileBytes(file(name));
        std::vector<std::int32_t> v(bytes.size() / 4);
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
        return { v.begin(), v.end() };
    }

    // A copy of a fixture with bytes replaced at an offset, or cut to a length.
    std::string patched(const std::string& name, std::size_t at, std::vector<std::uint8_t> bytes,
        const std::string& as)
    {
        std::vector<char> b = readFileBytes(file(name));
        if (at + bytes.size() > b.size())
            b.resize(at + bytes.size());
        std::memcpy(b.data() + at, bytes.data(), bytes.size());
        writeFileBytes(file(as), b.data(), b.size());
        return file(as);
    }
    std::string cut(const std::string& name, std::size_t length, const std::string& as)
    {
        std::vector<char> b = readFileBytes(file(name));
        b.resize(std::min(length, b.size()));
        writeFileBytes(file(as), b.data(), b.size());
        return file(as);
    }

    std::string status;
};

} // namespace qv::test
