// The library against scipy: files that scipy.io.savemat wrote are counted and read through the
// exports, and files written through the exports are read by scipy.io.loadmat.

#include "tests/support/peer.h"
#include "tests/veskar/veskar_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace qv::test {
namespace {

// The build has to supply QV_VESKAR_PEER_DIR. The Python helpers are read from that directory when
// a test runs, and two of them also get the path of peer_common.py from it as an argument.
const std::string kPeerDir = QV_VESKAR_PEER_DIR;

// Returns the text of a helper script, which runPython takes as its program. A file that can not
// be opened gives an empty string and no error here. The callers then stop at their checks of the
// output: four files, three files or "OK".
std::string script(const std::string& name)
{
    std::ifstream in(kPeerDir + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// gtest builds a new fixture for each test, so each one gets its own Init, Free and temporary
// directory. The ASSERT in SetUp keeps the test body from running when Init fails. Free runs in
// TearDown, before the members are destroyed, so the directory still exists at that point.
class VeskarScipyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(api.Init(), 0); }
    void TearDown() override { EXPECT_EQ(api.Free(), 0); }

    const VeskarApi& api = veskar();
    TempDir dir;
};

struct Variable {
    ArraySpec spec; // classId: as written; readClass: as the file holds it
    // The rule by which the tests expect the library to count a variable and hand out its data: a
    // class from 6 (double) to 13 (uint32) and at most six dimensions. A double array with seven
    // dimensions is therefore listed but not usable. The class tested is the one held in the file,
    // which may differ from the one written.
    bool usable() const
    {
        const int32_t cls = spec.readClass;
        return cls >= 6 && cls <= 13 && spec.dims.size() <= 6;
    }
};

// Counts the file (its variables, the usable ones and their bytes as given), then opens it
// for reading.
void countThenOpen(const VeskarApi& api, const std::string& path, int32_t variables,
    int32_t usable, int64_t bytes)
{
    // An ASSERT leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well. On success the file stays open and the caller must close it. The number of
    // variables is asserted again after opening because the callers then read exactly that many.
    auto count = countRecord(path);
    ASSERT_EQ(api.CountArrays(&count), 0) << count.message;
    EXPECT_EQ(count.error, 0);
    EXPECT_EQ(count.variableCount, variables);
    EXPECT_EQ(count.usableCount, usable);
    EXPECT_EQ(count.usableBytes, bytes);
    auto open = openRecord(false, "", path);
    ASSERT_EQ(api.MatlabOpenFile(&open), 0) << open.message;
    ASSERT_EQ(open.variableCount, variables);
}

// The script writes the files and prints one line for each variable. Those lines become the
// expectations, from which the test works out the totals for CountArrays and then checks every
// variable read.
TEST_F(VeskarScipyTest, ReadsFilesWrittenByScipy)
{
    const auto peer = runPython(
        script("peer_make_files.py"), { dir.path().string(), kPeerDir + "/peer_common.py" });
    ASSERT_EQ(peer.exitCode, 0) << peer.err;

    // The vector keeps each file's variables in the order printed. ReadNextArrays takes no name to
    // look up, so that order has to be the order in the file.
    std::map<std::string, std::vector<Variable>> files;
    std::istringstream lines(peer.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string file;
        Variable v;
        int complex = 0;
        std::size_t ndim = 0;
        in >> file >> v.spec.name >> v.spec.classId >> v.spec.readClass >> complex >> ndim;
        v.spec.complex = complex != 0;
        v.spec.dims.resize(ndim);
        for (auto& d : v.spec.dims)
            in >> d;
        // A missing field or a word in place of a number leaves the stream failed, so a malformed
        // line stops the test here and does not become a wrong expectation.
        ASSERT_TRUE(in) << line;
        files[file].push_back(v);
    }
    ASSERT_EQ(files.size(), 4u);

    for (const auto& [file, variables] : files) {
        SCOPED_TRACE(file);
        const auto path = (dir / file).string();
        int32_t usable = 0;
        int64_t bytes = 0;
        for (const auto& v : variables)
            if (v.usable()) {
                ++usable;
                // Elements times bytes per element, doubled for complex: a 2x5 complex single
                // array gives 10 * 4 * 2 = 80 bytes.
                bytes += static_cast<int64_t>(
                    v.spec.elements() * classBytes(v.spec.readClass) * (v.spec.complex ? 2 : 1));
            }
        ASSERT_NO_FATAL_FAILURE(countThenOpen(
            api, path, static_cast<int32_t>(variables.size()), usable, bytes));
        for (const auto& v : variables) {
            SCOPED_TRACE(v.spec.name);
            MatArrayRecord r;
            // The filler makes the pointers non-null beforehand. The null checks below pass only
            // if the library really sets them, not because the record started out as zeros.
            std::memset(&r, 0x33, sizeof r);
            ASSERT_EQ(api.ReadNextArrays(&r), 0) << r.message;
            EXPECT_EQ(std::string(r.name), v.spec.name);
            EXPECT_EQ(r.dimensionCount, static_cast<int64_t>(v.spec.dims.size()));
            if (v.usable()) {
                EXPECT_TRUE(matches(r, v.spec));
            } else {
                // Passed over by the caller: no data is handed out.
                EXPECT_EQ(r.realData, nullptr);
                EXPECT_EQ(r.imagData, nullptr);
                // For more than six dimensions only the name, the dimension count and the null
                // pointers are compared, not the class.
                if (v.spec.dims.size() <= 6) {
                    EXPECT_EQ(r.classId, v.spec.readClass);
                }
            }
            EXPECT_EQ(api.CloseArray(), 0);
        }
        EXPECT_EQ(api.MatlabCloseFile(), 0);
    }
}

// SciPy's own files with function handles: a handle is a structure holding an opaque element
// (no dimensions of its own). The handles are listed as a class the caller passes over; the
// numeric variables around them are read with scipy's values.
TEST_F(VeskarScipyTest, ReadsScipysFilesWithFunctionHandles)
{
    // The first word of each printed line is used below as the path to open, so the script has to
    // print paths without spaces.
    const auto peer = runPython(script("peer_function_handles.py"),
        { "some_functions.mat", "sqr.mat", "parabola.mat" });
    ASSERT_EQ(peer.exitCode, 0) << peer.err;

    struct Peer {
        std::string name;
        int32_t classId = 0;
        std::vector<int64_t> dims;
        std::vector<double> values;
    };
    // Files stay in the order printed. A new entry starts whenever the path differs from the last
    // one, so all lines of one file must follow each other.
    std::vector<std::pair<std::string, std::vector<Peer>>> files;
    std::istringstream lines(peer.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string file;
        Peer v;
        std::size_t ndim = 0;
        in >> file >> v.name >> v.classId >> ndim;
        v.dims.resize(ndim);
        for (auto& d : v.dims)
            in >> d;
        // The values run to the end of the line, where the failed read that ends the loop is
        // expected. That is why only bad() is tested below, not the stream's state as a whole.
        for (double x; in >> x;)
            v.values.push_back(x);
        ASSERT_FALSE(in.bad()) << line;
        if (files.empty() || files.back().first != file)
            files.push_back({ file, {} });
        files.back().second.push_back(v);
    }
    ASSERT_EQ(files.size(), 3u);

    int handles = 0;
    std::map<std::string, double> scalars;
    for (const auto& [path, variables] : files) {
        SCOPED_TRACE(path);
        int32_t usable = 0;
        int64_t bytes = 0;
        for (const auto& v : variables)
            if (v.classId >= 6 && v.classId <= 13) {
                ++usable;
                // There is no factor for complex data here: each printed value counts as one
                // element, so the numeric variables are taken to be real.
                bytes += static_cast<int64_t>(v.values.size() * classBytes(v.classId));
            }
        ASSERT_NO_FATAL_FAILURE(countThenOpen(
            api, path, static_cast<int32_t>(variables.size()), usable, bytes));
        for (const auto& v : variables) {
            SCOPED_TRACE(v.name);
            MatArrayRecord r;
            std::memset(&r, 0x33, sizeof r);
            ASSERT_EQ(api.ReadNextArrays(&r), 0) << r.message;
            // Fatal on a mismatch, since the loop below indexes the sizes by the expected number
            // of dimensions.
            ASSERT_EQ(r.dimensionCount, static_cast<int64_t>(v.dims.size()));
            for (std::size_t d = 0; d < v.dims.size(); ++d)
                EXPECT_EQ(r.sizes[d], v.dims[d]) << d;
            if (v.classId == 16) {
                ++handles;
                EXPECT_EQ(std::string(r.name), v.name);
                EXPECT_EQ(r.classId, 16);
                EXPECT_EQ(r.realData, nullptr);
                EXPECT_EQ(r.imagData, nullptr);
            } else {
                // The handles' shared workspace has no name in the file; scipy names it.
                if (v.name != "__function_workspace__") {
                    EXPECT_EQ(std::string(r.name), v.name);
                }
                // Class and pointer are settled first, so that valueAt is not asked for elements
                // of a record without data or of another class.
                ASSERT_EQ(r.classId, v.classId);
                ASSERT_NE(r.realData, nullptr);
                for (std::size_t k = 0; k < v.values.size(); ++k)
                    ASSERT_EQ(valueAt(r, k), v.values[k]) << k;
                if (v.values.size() == 1)
                    scalars[v.name] = v.values[0];
            }
            EXPECT_EQ(api.CloseArray(), 0);
        }
        EXPECT_EQ(api.MatlabCloseFile(), 0);
    }
    EXPECT_EQ(handles, 5); // sqr, parabola and nCf; sqr; parabola
    // Independent of the walk: what the files are known to hold.
    EXPECT_EQ(scalars["a"], -3.9);
    EXPECT_EQ(scalars["b"], 52.0);
    EXPECT_EQ(scalars["c"], 0.0);
}

TEST_F(VeskarScipyTest, ScipyReadsFilesWrittenThroughTheLibrary)
{
    struct Case {
        const char* mode;
        std::vector<ArraySpec> specs;
    };
    // Level 4 stores two-dimensional matrices of a few number types only, hence its own list. Mode
    // w7.3 is absent because loadmat does not read HDF5 files.
    const Case cases[] = { { "w4", version4Specs() }, { "wL", allClassSpecs(true, 6) },
        { "w", allClassSpecs(true, 6) } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string name = c.mode;
        name += ".mat";
        const auto file = dir / name;
        ASSERT_TRUE(writeArrays(file, c.mode, c.specs));
        const auto manifest = dir / "manifest.txt";
        {
            // The inner block closes the stream, which flushes the manifest before Python opens
            // it. Each case overwrites the previous manifest. A complex single array c of 2x5
            // becomes the line "c 7 1 2 2 5": name, class, complex flag, number of dimensions,
            // sizes.
            std::ofstream out(manifest);
            for (const auto& s : c.specs) {
                out << s.name << ' ' << s.classId << ' ' << (s.complex ? 1 : 0) << ' '
                    << s.dims.size();
                for (const auto d : s.dims)
                    out << ' ' << d;
                out << '\n';
            }
        }
        const auto peer = runPython(script("peer_check_written.py"),
            { file.string(), manifest.string(), kPeerDir + "/peer_common.py" });
        ASSERT_EQ(peer.exitCode, 0) << peer.err;
        EXPECT_EQ(peer.out, "OK\n");
    }
}

TEST_F(VeskarScipyTest, ExportsOnlyTheNineFunctions)
{
    // nm prints the name as the last field of each line, after address and type, so the script
    // keeps just that field.
    const auto peer = runPython(
        "import subprocess, sys\n"
        "out = subprocess.run(['nm', '-D', '--defined-only', sys.argv[1]], check=True,\n"
        "                     capture_output=True, text=True).stdout\n"
        "print('\\n'.join(l.split()[-1] for l in out.splitlines() if l.strip()))\n",
        { QV_VESKAR_LIBRARY });
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    std::set<std::string> symbols;
    std::istringstream in(peer.out);
    for (std::string s; std::getline(in, s);) {
        // Sanitizer builds add the runtime's own hooks.
        if (s.starts_with("__asan") || s.starts_with("__odr_asan") || s.starts_with("__ubsan")
            || s.starts_with("__sanitizer") || s.starts_with("__sancov"))
            continue;
        symbols.insert(s);
    }
    const std::set<std::string> nine = { "Init", "Free", "MatlabOpenFile", "NewArray",
        "CountArrays", "ReadNextArrays", "CloseArray", "SaveArray", "MatlabCloseFile" };
    // Comparing whole sets catches a helper that became visible by accident as well as an export
    // that went missing.
    EXPECT_EQ(symbols, nine);
}

TEST_F(VeskarScipyTest, LinksOnlyMatioAndTheRuntimes)
{
    // readelf -d lists only the direct dependencies, so libraries that matio itself pulls in do
    // not appear. The pattern takes the name between the brackets, for example libm.so.6.
    const auto peer
        = runPython("import re, subprocess, sys\n"
                    "out = subprocess.run(['readelf', '-d', sys.argv[1]], check=True,\n"
                    "                     capture_output=True, text=True).stdout\n"
                    "print('\\n'.join(re.findall(r'Shared library: \\[([^\\]]+)\\]', out)))\n",
            { QV_VESKAR_LIBRARY });
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    std::istringstream in(peer.out);
    bool matio = false;
    for (std::string lib; std::getline(in, lib);) {
        matio = matio || lib.starts_with("libmatio.so");
        // Prefixes are compared so that the version suffix of a library does not matter.
        const bool allowed = lib.starts_with("libmatio.so") || lib.starts_with("libstdc++.so")
            || lib.starts_with("libm.so") || lib.starts_with("libgcc_s.so")
            || lib.starts_with("libc.so") || lib.starts_with("libasan.so")
            || lib.starts_with("libubsan.so");
        EXPECT_TRUE(allowed) << lib;
    }
    // Also fails when the script printed nothing, a case in which the loop above would check no
    // library at all.
    EXPECT_TRUE(matio);
}

} // namespace
} // namespace qv::test
