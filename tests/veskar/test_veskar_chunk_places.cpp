// Version 7.3 files whose chunk index points a chunk at bytes that are not its own, through the
// nine exports: every chunk's address in its index set, one at a time, to every other chunk's
// address (of its own variable and of another) and a few bytes before and after it, onto the
// superblock, to the end of the file and past it. Each variable either reads exactly as
// written or is named as not read; never another chunk's values, nor the superblock's bytes.
// Once with the compressed chunks the library writes, once with uncompressed chunks written
// here with the HDF5 library (a chunk size set without a filter).
//
// Two chunks whose addresses are swapped make a file that is sound in every byte HDF5 reads: no
// reader can tell it from a file written so, and it is not among the cases.

#include "tests/support/hdf5_regions.h"
#include "tests/support/peer.h"
#include "tests/veskar/damaged_7_3.h"
#include "tests/veskar/hdf5_written.h"

#include <hdf5.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

namespace qv::test {
namespace {

constexpr uint64_t kUserBlock = 512; // HDF5 addresses count from the superblock, after it

// "p" double 4 x 6 in chunks of 4 x 2 (three chunks), "q" int32 1 x 20 in chunks of 1 x 8
// (three, the last part full), written without a filter.
const std::vector<ArraySpec>& uncompressedSpecs()
{
    static const std::vector<ArraySpec> specs = {
        { "p", 6, false, { 4, 6 } },
        { "q", 12, false, { 1, 20 } },
    };
    return specs;
}

// With skipped, "p" is stored through a deflate filter and its first chunk written as its bytes
// lie, with the filter marked as skipped in the chunk index.
::testing::AssertionResult writeChunked(const std::filesystem::path& file, bool skipped)
{
    const hid_t fcpl = H5Pcreate(H5P_FILE_CREATE);
    H5Pset_userblock(fcpl, kUserBlock);
    const hid_t f = H5Fcreate(file.c_str(), H5F_ACC_TRUNC, fcpl, H5P_DEFAULT);
    H5Pclose(fcpl);
    if (f < 0)
        return ::testing::AssertionFailure() << "can't create " << file;
    struct Layout {
        const ArraySpec* spec;
        const char* className;
        hid_t memType, fileType;
        hsize_t chunk[2]; // HDF5 order
    };
    const Layout layouts[] = {
        { &uncompressedSpecs()[0], "double", H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, { 2, 4 } },
        { &uncompressedSpecs()[1], "int32", H5T_NATIVE_INT32, H5T_STD_I32LE, { 8, 1 } },
    };
    bool ok = true;
    for (const Layout& l : layouts) {
        const hsize_t dims[2] = { hsize_t(l.spec->dims[1]), hsize_t(l.spec->dims[0]) };
        const hid_t space = H5Screate_simple(2, dims, nullptr);
        const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        H5Pset_chunk(dcpl, 2, l.chunk);
        const bool skip = skipped && l.spec == &uncompressedSpecs()[0];
        if (skip)
            H5Pset_deflate(dcpl, 6);
        const hid_t d = H5Dcreate2(f, l.spec->name.c_str(), l.fileType, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
        std::vector<double> real(l.spec->elements());
        for (uint64_t i = 0; i < real.size(); ++i)
            real[i] = expectedValue(l.spec->classId, i, false);
        std::vector<int32_t> whole(real.begin(), real.end());
        ok = ok && d >= 0
            && H5Dwrite(d, l.memType, H5S_ALL, H5S_ALL, H5P_DEFAULT,
                   l.spec->classId == 6 ? static_cast<const void*>(real.data()) : whole.data())
                >= 0;
        if (skip) {
            const hsize_t first[2] = { 0, 0 };
            const std::size_t n = std::size_t(l.chunk[0] * l.chunk[1]);
            ok = ok
                && H5Dwrite_chunk(d, H5P_DEFAULT, 1, first, n * sizeof(double), real.data()) >= 0;
        }
        ok = ok && writeClassAttribute(d, l.className);
        H5Dclose(d);
        H5Pclose(dcpl);
        H5Sclose(space);
    }
    ok = H5Fclose(f) >= 0 && ok;
    if (!ok)
        return ::testing::AssertionFailure() << "can't write " << file;
    return writeMatUserBlock(file, "MATLAB 7.3 MAT-file, written by the chunk place test");
}

::testing::AssertionResult writeUncompressed(const std::filesystem::path& file)
{
    return writeChunked(file, false);
}

uint64_t addressAt(const std::vector<char>& f, std::size_t at)
{
    uint64_t v = 0;
    std::memcpy(&v, f.data() + at, 8);
    return v;
}

// How each variable of the file came out of the library.
struct Outcome {
    int refused = 0; // variables named as not read
    int exact = 0;
};

// Reads every variable: each one reads as written or is named as not read.
Outcome readEach(const std::filesystem::path& path, const std::vector<ArraySpec>& specs)
{
    const VeskarApi& api = veskar();
    Outcome out;
    auto open = openRecord(false, "", path.string());
    EXPECT_EQ(api.MatlabOpenFile(&open), 0) << open.message;
    if (open.error)
        return out;
    EXPECT_EQ(open.variableCount, int(specs.size()));
    for (const ArraySpec& spec : specs) {
        SCOPED_TRACE(spec.name);
        MatArrayRecord r;
        std::memset(&r, 0, sizeof r);
        if (api.ReadNextArrays(&r) == 0) {
            EXPECT_TRUE(matches(r, spec));
            ++out.exact;
        } else {
            EXPECT_EQ(std::string(r.name), spec.name);
            const std::string message = r.message;
            EXPECT_EQ(message.rfind("Error reading array " + spec.name + ": ", 0), 0u) << message;
            EXPECT_EQ(r.realData, nullptr);
            ++out.refused;
        }
        EXPECT_EQ(api.CloseArray(), 0);
    }
    EXPECT_EQ(api.MatlabCloseFile(), 0);
    return out;
}

// Every chunk address of the file set to every target; the number of cases and of refusals.
void sweep(const std::filesystem::path& path, const std::vector<ArraySpec>& specs,
    int& cases, int& refusals)
{
    const std::vector<char> sound = readFileBytes(path);
    const std::vector<Hdf5Region> regions = hdf5Regions(sound);
    std::vector<const Hdf5Region*> addresses;
    std::set<uint64_t> chunks;
    for (const Hdf5Region& r : regions)
        if (r.kind == "chunk address") {
            addresses.push_back(&r);
            chunks.insert(addressAt(sound, r.offset));
        }
    ASSERT_GE(addresses.size(), 4u);
    const Outcome whole = readEach(path, specs);
    ASSERT_EQ(whole.exact, int(specs.size()));

    // Into the chunks (their first bytes and their middles), onto the superblock and its
    // middle, to the end of the file, across it and far past it.
    const uint64_t end = sound.size() - kUserBlock;
    const std::set<uint64_t> outside = { 0, 40, end, end - 4, end + 4096, uint64_t(1) << 40,
        UINT64_MAX - 1 };
    const auto patched = path.parent_path() / "patched.mat";
    for (const Hdf5Region* a : addresses) {
        const uint64_t own = addressAt(sound, a->offset);
        std::set<uint64_t> targets = outside;
        for (const uint64_t c : chunks)
            if (c != own)
                targets.insert({ c, c + 4, c - 4 });
        for (const uint64_t target : targets) {
            SCOPED_TRACE(a->object + "'s chunk at " + std::to_string(own) + " pointed at "
                + std::to_string(target));
            std::vector<char> bytes = sound;
            std::memcpy(bytes.data() + a->offset, &target, 8);
            writeFileBytes(patched, bytes.data(), bytes.size());
            const Outcome o = readEach(patched, specs);
            EXPECT_GE(o.refused, 1); // no target is another place of the same bytes
            ++cases;
            refusals += o.refused;
        }
    }
}

class ChunkPlaces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(veskar().Init(), 0); }
    void TearDown() override { EXPECT_EQ(veskar().Free(), 0); }
    TempDir dir;
};

// The compressed chunks the library writes, and uncompressed ones.
TEST_F(ChunkPlaces, AChunkPointedAtOtherBytesIsRefusedByName)
{
    const struct {
        const char* what;
        ::testing::AssertionResult (*write)(const std::filesystem::path&);
        const std::vector<ArraySpec>& specs;
    } files[] = {
        { "compressed", writeChunkIndexFixture, chunkIndexFixtureSpecs() },
        { "uncompressed", writeUncompressed, uncompressedSpecs() },
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        const auto path = dir / (std::string(file.what) + ".mat");
        ASSERT_TRUE(file.write(path));
        int cases = 0, refusals = 0;
        sweep(path, file.specs, cases, refusals);
        EXPECT_GT(cases, 50);
    }
}

// A chunk whose filter the index marks as skipped would be read as its bytes lie: its variable
// is refused by name, the others read.
TEST_F(ChunkPlaces, AChunkWithItsFilterSkippedIsRefusedByName)
{
    const auto path = dir / "skipped.mat";
    ASSERT_TRUE(writeChunked(path, true));
    const Outcome o = readEach(path, uncompressedSpecs());
    EXPECT_EQ(o.refused, 1);
    EXPECT_EQ(o.exact, 1);
}

} // namespace
} // namespace qv::test
