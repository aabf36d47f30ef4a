// Version 7.3 files written by the HDF5 C library, damaged afterwards, read through the real
// reader in its child process: a fault in one variable (a damaged attribute, a chunk index
// that leads back to itself, data aimed at the file's own structures or at unused bytes) costs
// that variable alone, named; every other variable arrives exactly as written. Sound files of
// many chunks read whole.

#include "core/data_space.h"
#include "fileio/formats/mat_reader_child.h"
#include "fileio/formats/matlab_files.h"
#include "tests/fileio/fileio_test_util.h"
#include "tests/support/hdf5_regions.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"
#include "tests/veskar/hdf5_written.h"
#include "tests/veskar/veskar_loader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {
namespace {

constexpr uint64_t kHdf5Base = 512; // HDF5's addresses count from the superblock after it

// What one read through the reader gave: each variable's bytes, or why it was refused.
struct Delivered : MatReaderSink {
    std::map<std::string, std::vector<unsigned char>> data;
    std::map<std::string, std::string> refused;
    MatReaderVariable current;
    std::vector<unsigned char> buffer;
    void Listed(int) override { }
    void* Begin(const MatReaderVariable& v) override
    {
        current = v;
        buffer.assign(static_cast<std::size_t>(v.dataBytes), 0);
        return buffer.data();
    }
    void Loaded(const MatReaderVariable& v) override { data[v.name] = buffer; }
    void Refused(const std::string& name, const std::string& reason) override
    {
        refused[name] = reason;
        data.erase(name);
    }
};

// The bytes a variable of spec reads as.
std::vector<unsigned char> written(const ArraySpec& spec)
{
    std::vector<unsigned char> out;
    for (uint64_t i = 0; i < spec.elements(); ++i) {
        const double v = expectedValue(spec.classId, i, false);
        unsigned char b[8];
        std::size_t n = 8;
        if (spec.classId == 6) {
            std::memcpy(b, &v, 8);
        } else {
            const auto w = int32_t(v);
            std::memcpy(b, &w, 4);
            n = 4;
        }
        out.insert(out.end(), b, b + n);
    }
    return out;
}

class Mat73EachVariable : public ::testing::Test {
protected:
    Mat73EachVariable() { saved_ = matReaderSettings(); }
    ~Mat73EachVariable() override { matReaderSettings() = saved_; }

    Delivered read(const std::filesystem::path& path)
    {
        Delivered d;
        const MatReaderOutcome o = ReadThroughMatReader(path.string(), true, d);
        EXPECT_EQ(o.kind, MatReaderOutcome::Read) << o.reason;
        return d;
    }

    // Every variable of specs but refusedName exact, that one refused (none: all exact).
    // With sharedAllowed, another variable may be refused as sharing bytes with it: of two
    // uncompressed ranges over one another, neither shows whose bytes they are.
    static void expectAllBut(const Delivered& d, const std::vector<Hdf5Variable>& vars,
        const std::string& refusedName, const char* reasonStart = nullptr,
        bool sharedAllowed = false)
    {
        for (const Hdf5Variable& v : vars) {
            SCOPED_TRACE(v.spec.name);
            if (sharedAllowed && v.spec.name != refusedName && d.refused.count(v.spec.name)) {
                EXPECT_EQ(d.refused.at(v.spec.name), "its data shares bytes of the file with other data");
                continue;
            }
            if (v.spec.name == refusedName) {
                ASSERT_EQ(d.refused.count(v.spec.name), 1u);
                EXPECT_EQ(d.data.count(v.spec.name), 0u);
                if (reasonStart) {
                    EXPECT_EQ(d.refused.at(v.spec.name).rfind(reasonStart, 0), 0u)
                        << d.refused.at(v.spec.name);
                }
                continue;
            }
            ASSERT_EQ(d.data.count(v.spec.name), 1u)
                << (d.refused.count(v.spec.name) ? d.refused.at(v.spec.name) : "");
            EXPECT_TRUE(d.data.at(v.spec.name) == written(v.spec));
        }
    }

    RecordingHostScope host;
    TempDir dir;

private:
    MatReaderSettings saved_;
};

// a 4 x 6 double, b 10 x 10 double in chunks of 5 x 5, deflated, c 1 x 20 int32.
const std::vector<Hdf5Variable>& threeVariables()
{
    static const std::vector<Hdf5Variable> vars = {
        { { "a", 6, false, { 4, 6 } }, {}, false, false },
        { { "b", 6, false, { 10, 10 } }, { 5, 5 }, true, false },
        { { "c", 12, false, { 1, 20 } }, {}, false, false },
    };
    return vars;
}

// Each byte of b's class attribute set to 0xff in turn (with HDF5 1.10 two of them end the
// reader on a fault in HDF5's attribute look-up, which now comes after the listing): a and c
// read exactly every time, b exactly or named.
TEST_F(Mat73EachVariable, ADamagedClassAttributeCostsItsVariableAlone)
{
    const auto path = dir / "three.mat";
    ASSERT_TRUE(writeHdf5Mat(path, threeVariables()));
    const std::vector<char> sound = fileBytes(path);
    const Hdf5Region* attribute = nullptr;
    const std::vector<Hdf5Region> regions = hdf5Regions(sound);
    attribute = findRegion(regions, "b", "attribute", "MATLAB_class");
    ASSERT_NE(attribute, nullptr);
    const auto damaged = dir / "damaged.mat";
    int refused = 0;
    for (std::size_t at = attribute->offset - 8; at < attribute->offset + attribute->size; ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        std::vector<char> bytes = sound;
        bytes[at] = char(0xff);
        ASSERT_TRUE(writeBytes(damaged, bytes));
        const Delivered d = read(damaged);
        refused += int(d.refused.count("b"));
        expectAllBut(d, threeVariables(), d.refused.count("b") ? "b" : "");
    }
    EXPECT_GT(refused, 0);
}

// The byte of b's class attribute on which HDF5 ends the reader on a fault, read through the
// open dialog's data step into the data space: a and c become arrays, b is named with the
// reader's end. (Skipped where the HDF5 installed survives every such byte.)
TEST_F(Mat73EachVariable, AReaderThatCrashesOnOneHeaderCostsThatArrayInTheDataSpace)
{
    const auto path = dir / "three.mat";
    ASSERT_TRUE(writeHdf5Mat(path, threeVariables()));
    const std::vector<char> sound = fileBytes(path);
    const std::vector<Hdf5Region> regions = hdf5Regions(sound);
    const Hdf5Region* attribute = findRegion(regions, "b", "attribute", "MATLAB_class");
    ASSERT_NE(attribute, nullptr);
    const auto damaged = dir / "damaged.mat";
    bool crashing = false;
    std::string reason; // the reader's end, as the read names it
    for (std::size_t at = attribute->offset - 8; at < attribute->offset + attribute->size && !crashing; ++at) {
        std::vector<char> bytes = sound;
        bytes[at] = char(0xff);
        ASSERT_TRUE(writeBytes(damaged, bytes));
        const Delivered d = read(damaged);
        crashing = d.refused.count("b") && d.refused.at("b").find("ended on signal") != std::string::npos;
        if (crashing)
            reason = d.refused.at("b");
    }
    if (!crashing)
        GTEST_SKIP() << "no byte of the attribute ends this HDF5 on a fault";
    CDataSpace space;
    space.InitReservedData();
    space.SetUniqueNames();
    ScopedGlobalDataSpace scope(space);
    std::string status;
    MatlabFiles files(damaged.string(), status);
    EXPECT_EQ(files.ReadFile(0), 1);
    // (Signal 11 in a plain build; the address sanitizer's builds abort on it.)
    EXPECT_EQ(status.rfind("Error reading array b: " + reason, 0), 0u) << status;
    EXPECT_EQ(reason.rfind("the reader of " + damaged.string() + " ended on signal", 0), 0u) << reason;
    EXPECT_NE(status.find("(1 of 3 array(s) could not be read)"), std::string::npos) << status;
    EXPECT_EQ(space.FindData("b"), nullptr);
    for (const char* name : { "a", "c" }) {
        const COstData* array = space.FindData(name);
        ASSERT_NE(array, nullptr) << name;
        const ArraySpec& spec = name[0] == 'a' ? threeVariables()[0].spec : threeVariables()[2].spec;
        EXPECT_EQ(array->GetRes(0), uint64_t(spec.dims[0]));
        EXPECT_EQ(array->GetRes(1), uint64_t(spec.dims[1]));
        const std::vector<unsigned char> want = written(spec);
        EXPECT_EQ(std::memcmp(array->GetBuffer(), want.data(), want.size()), 0) << name;
    }
}

// Five doubles written by the program's own writer, the chunk index of one pointing at its own
// node: that variable named, the four others read.
TEST_F(Mat73EachVariable, AChunkIndexNodeThatPointsAtItselfCostsItsVariableAlone)
{
    const auto path = dir / "five.mat";
    std::vector<ArraySpec> specs;
    std::vector<Hdf5Variable> vars;
    for (const char* name : { "v1", "v2", "v3", "v4", "v5" }) {
        specs.push_back({ name, 6, false, { 30, 400 } });
        vars.push_back({ specs.back(), {}, false, false });
    }
    ASSERT_TRUE(writeArrays(path, "w7.3", specs));
    std::vector<char> bytes = fileBytes(path);
    const std::vector<Hdf5Region> regions = hdf5Regions(bytes);
    const Hdf5Region* node = findRegion(regions, "v3", "chunk b-tree");
    ASSERT_NE(node, nullptr);
    // The first child's address, after the node's head and first key (two dimensions and the
    // element's: 8 + 3 x 8 bytes).
    const uint64_t self = node->offset - kHdf5Base;
    std::memcpy(bytes.data() + node->offset + 24 + 32, &self, 8);
    const auto damaged = dir / "damaged.mat";
    ASSERT_TRUE(writeBytes(damaged, bytes));
    expectAllBut(read(damaged), vars, "v3");
}

// Five 4 x 300 doubles in uncompressed chunks of 4 x 100; the first chunk of vc aimed at every
// eighth byte from the end of the superblock to 1000 (the root group's header and B-tree, the
// local heap, the headers of the variables): vc is named every time, never read as those
// bytes; the other variables read exactly.
TEST_F(Mat73EachVariable, AChunkAimedAtTheFilesStructuresIsNamed)
{
    std::vector<Hdf5Variable> vars;
    for (const char* name : { "va", "vb", "vc", "vd", "ve" })
        vars.push_back({ { name, 6, false, { 4, 300 } }, { 4, 100 }, false, false });
    const auto path = dir / "five.mat";
    ASSERT_TRUE(writeHdf5Mat(path, vars));
    const std::vector<char> sound = fileBytes(path);
    const std::vector<Hdf5Region> regions = hdf5Regions(sound);
    const Hdf5Region* address = findRegion(regions, "vc", "chunk address");
    ASSERT_NE(address, nullptr);
    uint64_t firstData = UINT64_MAX;
    for (const Hdf5Region& r : regions)
        if (r.kind == "raw data")
            firstData = std::min<uint64_t>(firstData, r.offset - kHdf5Base);
    ASSERT_GT(firstData, 1000u);
    ASSERT_GT(firstData, 200u + 3200u);
    const auto damaged = dir / "damaged.mat";
    for (uint64_t target = 96; target < 1000; target += 8) {
        SCOPED_TRACE("aimed at " + std::to_string(target));
        std::vector<char> bytes = sound;
        std::memcpy(bytes.data() + address->offset, &target, 8);
        ASSERT_TRUE(writeBytes(damaged, bytes));
        const Delivered d = read(damaged);
        // A chunk of 3,200 bytes aimed late in the span reaches into the data of others.
        expectAllBut(d, vars, "vc", target == 200 ? "its data lies on the file's own structures" : nullptr,
            target + 3200 > firstData);
    }
}

// Three contiguous doubles of 20; a's data moved into bytes no structure of the file uses (the
// unused end of the root group's B-tree node, zeros): a is named, b and c read.
TEST_F(Mat73EachVariable, ContiguousDataMovedIntoUnusedBytesIsNamed)
{
    std::vector<Hdf5Variable> vars;
    for (const char* name : { "a", "b", "c" })
        vars.push_back({ { name, 6, false, { 4, 5 } }, {}, false, false });
    const auto path = dir / "three.mat";
    ASSERT_TRUE(writeHdf5Mat(path, vars));
    std::vector<char> bytes = fileBytes(path);
    const std::vector<Hdf5Region> regions = hdf5Regions(bytes);
    const Hdf5Region* layout = findRegion(regions, "a", "layout");
    const Hdf5Region* tree = findRegion(regions, "", "group b-tree");
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(tree, nullptr);
    // Version 3, class 1 (contiguous), then the data's address.
    ASSERT_EQ(bytes[layout->offset + 1], 1);
    const uint64_t unused = tree->offset + tree->size + 16 - kHdf5Base;
    for (std::size_t i = 0; i < 160; ++i)
        ASSERT_EQ(bytes[unused + kHdf5Base + i], 0);
    std::memcpy(bytes.data() + layout->offset + 2, &unused, 8);
    const auto damaged = dir / "damaged.mat";
    ASSERT_TRUE(writeBytes(damaged, bytes));
    expectAllBut(read(damaged), vars, "a", "its data lies on the file's own structures");
}

// A 4 x 3,000,000 double in 60,000 chunks of 4 x 50 beside two 4 x 10: all three exact (the
// reader tells of its progress while it walks the chunks, so a long check is no silence).
TEST_F(Mat73EachVariable, SixtyThousandChunksBesideTwoSmallVariablesReadExactly)
{
    const std::vector<Hdf5Variable> vars = {
        { { "big", 6, false, { 4, 3000000 } }, { 4, 50 }, false, false },
        { { "s1", 6, false, { 4, 10 } }, {}, false, false },
        { { "s2", 6, false, { 4, 10 } }, { 4, 5 }, true, false },
    };
    const auto path = dir / "big.mat";
    ASSERT_TRUE(writeHdf5Mat(path, vars));
    matReaderSettings().limits.statusAfterMs = 0; // as if the read had taken long
    expectAllBut(read(path), vars, "");
    // The status line told what the reader checked, and then what it read.
    bool checking = false, reading = false;
    for (const std::string& s : host->status) {
        checking = checking || s.rfind("checking big (1 of 3)", 0) == 0;
        reading = reading || s == "reading big";
    }
    EXPECT_TRUE(checking);
    EXPECT_TRUE(reading);
}

// 100,000 deflated chunks of 1 x 10 int32, read exactly.
TEST_F(Mat73EachVariable, AHundredThousandChunksReadExactly)
{
    const std::vector<Hdf5Variable> vars = {
        { { "many", 12, false, { 1, 1000000 } }, { 1, 10 }, true, false },
        { { "next", 6, false, { 3, 7 } }, {}, false, true },
    };
    const auto path = dir / "many.mat";
    ASSERT_TRUE(writeHdf5Mat(path, vars));
    expectAllBut(read(path), vars, "");
}


// How each variable came out of one read: exact, refused, or read wrong (what no damage may
// make of a variable it does not touch).
enum class Came { Exact, Refused, Wrong, Missing, Shared };

// How a read through the library's exports came out, one line a variable: "e NAME" exact,
// "r NAME" refused, "s NAME" refused for sharing bytes, "w NAME" read wrong; "! file" when the
// file itself was refused.
std::string readThroughExports(const std::filesystem::path& path, const std::vector<Hdf5Variable>& vars)
{
    std::ostringstream out;
    const VeskarApi& api = veskar();
    auto open = openRecord(false, "", path.string());
    if (api.MatlabOpenFile(&open) != 0 || open.error) {
        out << "! file\n";
        return out.str();
    }
    for (int i = 0; i < open.variableCount; ++i) {
        MatArrayRecord r;
        std::memset(&r, 0, sizeof r);
        const int result = api.ReadNextArrays(&r);
        const std::string name(r.name, strnlen(r.name, sizeof r.name));
        char came = std::strstr(r.message, "shares bytes") ? 's' : 'r';
        if (result == 0) {
            came = 'w';
            for (const Hdf5Variable& v : vars)
                if (v.spec.name == name && matches(r, v.spec))
                    came = 'e';
        }
        out << came << ' ' << name << '\n';
        api.CloseArray();
    }
    api.MatlabCloseFile();
    return out.str();
}

bool writeAll(int fd, const std::string& text)
{
    return write(fd, text.data(), text.size()) == ssize_t(text.size());
}

// The results of reading files 0 .. count - 1 (make(i) writes file i and gives its path), each
// through the library's exports in a child of the test's own process (no reader started:
// thousands of files in seconds). One child reads file after file; a file on which HDF5 ends
// the child, or that takes it more than 3 s, gets no result (it is left to the real reader)
// and a new child goes on with the next. Forking once per file instead costs minutes in the
// sanitizer build, where every fork copies the tables of a large shadow memory.
std::vector<std::optional<std::string>> readEachForked(
    std::size_t count, const std::function<std::filesystem::path(std::size_t)>& make,
    const std::vector<Hdf5Variable>& vars)
{
    std::vector<std::optional<std::string>> results(count);
    for (std::size_t from = 0; from < count;) {
        int fds[2];
        if (pipe(fds) != 0)
            return results;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            for (std::size_t i = from; i < count; ++i) {
                const std::filesystem::path path = make(i);
                if (!writeAll(fds[1], "b " + std::to_string(i) + "\n"))
                    _exit(1);
                alarm(3);
                const std::string text = readThroughExports(path, vars);
                alarm(0);
                if (!writeAll(fds[1], text + "d\n"))
                    _exit(1);
            }
            _exit(0);
        }
        close(fds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, std::size_t(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // "b I", the lines of file I, "d": a file begun and never done ended the child.
        std::istringstream lines(text);
        std::string line, body;
        std::size_t begun = count;
        bool open = false;
        while (std::getline(lines, line)) {
            if (line.rfind("b ", 0) == 0) {
                begun = std::size_t(std::stoull(line.substr(2)));
                body.clear();
                open = true;
            } else if (line == "d") {
                results[begun] = body;
                open = false;
            } else {
                body += line + '\n';
            }
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !open)
            break;
        from = open ? begun + 1 : (begun == count ? count : begun + 1);
    }
    return results;
}

// What readThroughExports said of each variable; fileRefused when it refused the file.
std::map<std::string, Came> cameOf(const std::string& text, bool& fileRefused)
{
    std::map<std::string, Came> out;
    fileRefused = false;
    std::istringstream lines(text);
    std::string came, name;
    while (lines >> came >> name) {
        if (came == "!")
            fileRefused = true;
        else
            out[name] = came == "e" ? Came::Exact
                : came == "r"       ? Came::Refused
                : came == "s"       ? Came::Shared
                                    : Came::Wrong;
    }
    if (fileRefused)
        out["!"] = Came::Refused;
    return out;
}

// Every byte of the file's structures (superblock, the root group's B-tree, symbol node and
// heap, every variable's object header, the chunk indexes) set in turn to 0x00, 0xff and 0x80,
// in a file of variables stored every way: deflated chunks, uncompressed chunks, contiguous and
// compact. Every variable the byte does not belong to arrives exactly as written; the one it
// belongs to arrives exactly or is named; none is ever read wrong. A byte of the file's own
// structures may cost the whole file, never a wrong value. Files the library's exports can't
// read in a child of the test (HDF5 ends it on a fault) go through the real reader.
TEST_F(Mat73EachVariable, EveryStructureByteDamagedCostsOnlyItsOwnVariable)
{
    const std::vector<Hdf5Variable> vars = {
        { { "k", 6, false, { 4, 30 } }, { 4, 10 }, true, false },
        { { "u", 12, false, { 3, 40 } }, { 3, 10 }, false, false },
        { { "g", 6, false, { 2, 10 } }, {}, false, false },
        { { "m", 12, false, { 2, 5 } }, {}, false, true },
    };
    const auto path = dir / "four.mat";
    ASSERT_TRUE(writeHdf5Mat(path, vars));
    const std::vector<char> sound = fileBytes(path);
    const std::vector<Hdf5Region> regions = hdf5Regions(sound);
    // Each structure byte's owner: a variable's name, "" for the file's own.
    std::map<std::size_t, std::string> owner;
    std::map<std::size_t, std::string> kindOf;
    for (const Hdf5Region& r : regions) {
        if (r.kind == "raw data")
            continue;
        std::size_t from = r.offset, to = r.offset + r.size;
        if (r.kind.find("message") == 0 || r.kind == "dataspace" || r.kind == "datatype"
            || r.kind == "layout" || r.kind == "attribute" || r.kind == "fill value"
            || r.kind == "filter pipeline" || r.kind == "modification time"
            || r.kind == "continuation" || r.kind == "symbol table")
            from -= 8; // the message's own head
        for (std::size_t at = from; at < to; ++at) {
            // (The root group's symbol node lists every variable: its bytes are the file's.)
            const std::string who = r.object;
            if (!owner.count(at) || owner[at].empty()) {
                owner[at] = who;
                kindOf[at] = r.kind;
            }
        }
    }
    ASSERT_GT(owner.size(), 1000u);
    bool whole = false;
    const auto sound1 = readEachForked(1, [&](std::size_t) { return path; }, vars);
    ASSERT_TRUE(sound1[0].has_value());
    const auto all = cameOf(*sound1[0], whole);
    for (const Hdf5Variable& v : vars)
        ASSERT_EQ(all.count(v.spec.name) ? all.at(v.spec.name) : Came::Missing, Came::Exact) << v.spec.name;

    auto storedCompressed = [&](const std::string& name) {
        for (const Hdf5Variable& v : vars)
            if (v.spec.name == name)
                return v.deflate || v.compact; // (compact data is no range of its own)
        return false;
    };
    const auto damaged = dir / "damaged.mat";
    matReaderSettings().limits.wait = { 10, 300 }; // a reader silent for 3 s is hung
    // Every damaged file, in the order of the bytes.
    struct Damage {
        std::size_t at;
        unsigned char value;
    };
    std::vector<Damage> damages;
    for (const auto& entry : owner)
        for (const unsigned char value : { 0x00, 0xff, 0x80 })
            if (static_cast<unsigned char>(sound[entry.first]) != value)
                damages.push_back({ entry.first, value });
    auto makeDamaged = [&](std::size_t i) {
        std::vector<char> bytes = sound;
        bytes[damages[i].at] = char(damages[i].value);
        if (!writeBytes(damaged, bytes))
            _exit(1);
        return damaged;
    };
    const auto results = readEachForked(damages.size(), makeDamaged, vars);
    int cases = 0, viaReader = 0, refusals = 0;
    for (std::size_t i = 0; i < damages.size(); ++i) {
        const std::size_t at = damages[i].at;
        const int value = damages[i].value;
        const std::string& who = owner.at(at);
        {
            ++cases;
            bool fileRefused = false;
            std::map<std::string, Came> came;
            if (results[i])
                came = cameOf(*results[i], fileRefused);
            else {
                ++viaReader;
                std::vector<char> bytes = sound;
                bytes[at] = char(value);
                ASSERT_TRUE(writeBytes(damaged, bytes));
                Delivered d;
                const MatReaderOutcome o = ReadThroughMatReader(damaged.string(), true, d);
                fileRefused = o.kind != MatReaderOutcome::Read;
                for (const Hdf5Variable& v : vars) {
                    if (d.data.count(v.spec.name))
                        came[v.spec.name] = d.data.at(v.spec.name) == written(v.spec) ? Came::Exact : Came::Wrong;
                    else if (d.refused.count(v.spec.name))
                        came[v.spec.name] = d.refused.at(v.spec.name).find("shares bytes") != std::string::npos
                            ? Came::Shared
                            : Came::Refused;
                }
            }
            for (const Hdf5Variable& v : vars) {
                const Came c = came.count(v.spec.name) ? came.at(v.spec.name) : Came::Missing;
                refusals += c != Came::Exact;
                if (c == Came::Exact)
                    continue;
                SCOPED_TRACE("byte " + std::to_string(at) + " (" + kindOf[at] + ") of " + (who.empty() ? "the file" : who)
                    + " set to " + std::to_string(int(value)) + ": " + v.spec.name + " came "
                    + std::to_string(int(c)) + (fileRefused ? " file refused" : ""));
                if (who.empty()) {
                    // The file's own structures: the file refused, the variable named, or
                    // its name in the list damaged (it is listed under another one, or the
                    // list ends before it); never read wrong under its name.
                    EXPECT_TRUE(fileRefused || c != Came::Wrong);
                } else if (who == v.spec.name) {
                    // Its own header: named, or read as the damaged header now says (other
                    // sizes, or the values of a compact variable, which its header holds).
                } else if (c == Came::Shared && !storedCompressed(who) && !storedCompressed(v.spec.name)) {
                    // Uncompressed data moved onto other uncompressed data: neither shows
                    // whose bytes they are, and both are named.
                } else {
                    ADD_FAILURE() << "another variable's byte cost it";
                }
            }
        }
    }
    EXPECT_GT(cases, 3000);
    EXPECT_GT(refusals, 0);
    std::printf("%d damaged files, %d through the real reader\n", cases, viaReader);
}

} // namespace
} // namespace qv::test
