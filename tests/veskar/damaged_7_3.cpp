/*
 * Builds version 7.3 test files and damages them in two ways. Each entry of the fixed table has a
 * function that edits the loaded bytes in place, or returns false when it finds no place;
 * writeDamagedFile writes the fixture, loads it, runs that function and writes the result back.
 * Chunk index damages are instead listed from the bytes of a given file, and damaged applies one
 * of them to a copy. Spec lists and the table are built on first use and shared by reference. With
 * QV_VESKAR_SEED_DIR set, writeSeed and writeDamagedFile also leave copies in that folder.
 */
#include "tests/veskar/damaged_7_3.h"

#include "tests/support/hdf5_regions.h"
#include "tests/support/peer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qv::test {

const std::vector<ArraySpec>& damageFixtureSpecs()
{
    static const std::vector<ArraySpec> specs = {
        { "a", 6, false, { 4, 3 } },
        { "big", 12, false, { 1, 1000 } },
        { "c", 7, true, { 2, 5 } },
        { "d", 11, false, { 3, 2 } },
        { "z", 10, false, { 2, 2 } },
    };
    return specs;
}

::testing::AssertionResult writeDamageFixture(const std::filesystem::path& file)
{
    return writeArrays(file, "w7.3", damageFixtureSpecs());
}

const std::vector<ArraySpec>& manyVariablesSpecs()
{
    static const std::vector<ArraySpec> specs = [] {
        std::vector<ArraySpec> out;
        // The remainders mix classes, complex flags and sizes: k = 7 gives "vh" of class 13,
        // complex, 3 x 4. By the same formula k = 8 would be 4 x 1; it is made 0 x 3 instead, the
        // one empty variable.
        for (int k = 0; k < 20; ++k) {
            ArraySpec s;
            s.name = std::string("v") + char('a' + k);
            s.classId = 6 + k % 8;
            s.complex = k % 3 == 1;
            s.dims = k == 8 ? std::vector<int64_t> { 0, 3 }
                            : std::vector<int64_t> { 2 + k % 3, 1 + k % 4 };
            out.push_back(s);
        }
        return out;
    }();
    return specs;
}

const std::vector<ArraySpec>& manyChunksSpecs()
{
    // HDF5 keeps m as 600 x 600 in chunks of 512 x 8 (150 chunks), w as 3 x 70 x 100.
    static const std::vector<ArraySpec> specs = {
        { "m", 10, false, { 600, 600 } },
        { "w", 6, true, { 100, 70, 3 } },
    };
    return specs;
}

::testing::AssertionResult writeSeed(
    const std::filesystem::path& file, const std::vector<ArraySpec>& specs, const std::string& name)
{
    if (auto written = writeArrays(file, "w7.3", specs); !written)
        return written;
    if (const char* seeds = std::getenv("QV_VESKAR_SEED_DIR")) {
        // The seed is read back from the finished file, so it holds the very bytes the test reads.
        const std::vector<char> bytes = readFileBytes(file);
        writeFileBytes(std::filesystem::path(seeds) / name, bytes.data(), bytes.size());
    }
    return ::testing::AssertionSuccess();
}

namespace {

// The whole file cut to n bytes (n < 0: that many from its end).
std::function<bool(std::vector<char>&)> cut(long n)
{
    // A negative n counts from the end: -1 on 5000 bytes keeps 4999. A cut that would keep
    // nothing, or would not shorten the file, returns false, so that writeDamagedFile fails
    // instead of passing on an undamaged file.
    return [n](std::vector<char>& f) {
        const long keep = n < 0 ? static_cast<long>(f.size()) + n : n;
        if (keep <= 0 || static_cast<std::size_t>(keep) >= f.size())
            return false;
        f.resize(static_cast<std::size_t>(keep));
        return true;
    };
}

std::function<bool(std::vector<char>&)> byte(std::size_t at, char value)
{
    return [at, value](std::vector<char>& f) {
        if (at >= f.size())
            return false;
        f[at] = value;
        return true;
    };
}

// Two bytes of the first offset of object's second chunk in its chunk index changed from 00 00 to
// 31 ff: the chunk far off its place, while the index still holds as many chunks. The node's
// header takes 24 bytes, the first key and its chunk's address 40 (two dimensions and the
// element's), the second key's chunk size and filter mask 8; its offset 0x200 then.
bool moveSecondChunk(std::vector<char>& f, const std::string& object)
{
    const std::vector<Hdf5Region> regions = hdf5Regions(f);
    const Hdf5Region* node = findRegion(regions, object, "chunk b-tree");
    // The parts add up to 74, the third byte of the offset, so the node must hold at least 76
    // bytes. The offset is little-endian: 00 02 00 00 becomes 00 02 31 ff, which reads 0xff310200
    // instead of 0x200.
    const std::size_t at = node ? node->offset + 24 + 40 + 8 + 2 : 0;
    // Bytes other than 00 00 mean that the node is not laid out as assumed; nothing is changed
    // then.
    if (!node || node->size < 24 + 40 + 8 + 4 || f[at] != 0 || f[at + 1] != 0)
        return false;
    f[at] = 0x31;
    f[at + 1] = static_cast<char>(0xff);
    return true;
}

} // namespace

const std::vector<Damage>& damages()
{
    // One more than the largest int64_t, the type that holds the sizes in ArraySpec.
    constexpr uint64_t k2To63 = uint64_t(1) << 63;
    // The element size and the chunk size are changed by inverting all bits of one byte: 4 becomes
    // 251, 1 becomes 254. Positions from 512 on are in the superblock, which follows the 512-byte
    // user block, so cut(520) leaves only its 8-byte signature. The cut to half needs the file's
    // size, so its cut is made inside the lambda, once the bytes are known.
    static const std::vector<Damage> table = {
        { "element size 4 to 251 in big's datatype message",
            [](std::vector<char>& f) { return setElementSize(f, "big", 251); }, "big",
            "its element size differs from its class's" },
        // HDF5 keeps big's sizes as 1000 x 1, its chunks as 512 x 1.
        { "chunk 512 x 1 to 512 x 254 in big's layout message",
            [](std::vector<char>& f) { return setChunkSize(f, "big", 1, 254); }, "big",
            "its chunk is larger than its sizes" },
        { "big's second chunk moved off its place in its chunk index",
            [](std::vector<char>& f) { return moveSecondChunk(f, "big"); }, "big",
            "its layout contradicts its sizes" },
        { "big's dataspace claims 2^63 elements",
            [](std::vector<char>& f) { return setDatasetSize(f, "big", 0, k2To63); }, "big",
            "its header can not be read" },
        { "the first variable's dataspace claims 2^63 elements",
            [](std::vector<char>& f) { return setDatasetSize(f, "a", 0, k2To63); }, "a",
            "its header can not be read" },
        { "the name of c's class attribute without its end byte",
            [](std::vector<char>& f) { return unendAttributeName(f, "c", "MATLAB_class"); }, "c",
            nullptr, false },
        { "cut to half its length", [](std::vector<char>& f) { return cut(long(f.size() / 2))(f); },
            nullptr, "it is cut short: it holds " },
        { "cut inside its superblock", cut(520), nullptr,
            "it is cut short: it ends before its HDF5 superblock" },
        { "last byte cut off", cut(-1), nullptr, "it is cut short: it holds " },
        { "superblock signature damaged", byte(512 + 1, 'h'), nullptr,
            "its HDF5 superblock is damaged" },
        { "superblock version damaged", byte(512 + 8, 9), nullptr,
            "its HDF5 superblock is damaged" },
        { "superblock address size damaged", byte(512 + 13, 3), nullptr,
            "its HDF5 superblock is damaged" },
    };
    return table;
}

std::vector<Damage> inProcessDamages()
{
    std::vector<Damage> out;
    // Copies the entries in table order; the shared table itself stays whole for tests that use
    // the child process.
    for (const Damage& d : damages())
        if (d.inProcess)
            out.push_back(d);
    return out;
}

::testing::AssertionResult writeDamagedFile(const std::filesystem::path& file, const Damage& damage)
{
    // The fixture is written anew on each call, so damages never add up when a test uses the same
    // path again.
    if (auto written = writeDamageFixture(file); !written)
        return written;
    std::vector<char> bytes = readFileBytes(file);
    // On this failure the file on disk is still the undamaged fixture.
    if (!damage.apply(bytes))
        return ::testing::AssertionFailure() << "no place for the damage: " << damage.what;
    writeFileBytes(file, bytes.data(), bytes.size());
    // The fuzz target's corpus takes these files (see tests/veskar/fuzz/README.md).
    if (const char* seeds = std::getenv("QV_VESKAR_SEED_DIR")) {
        // The description becomes part of the seed's name, so rewording a damage writes a seed
        // under a new name and leaves the older one in the folder.
        const std::string name = "damaged-7-3--" + caseName(damage.what, '-') + ".mat";
        writeFileBytes(std::filesystem::path(seeds) / name, bytes.data(), bytes.size());
    }
    return ::testing::AssertionSuccess();
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of Damage.
void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.what;
}

const std::vector<ArraySpec>& chunkIndexFixtureSpecs()
{
    static const std::vector<ArraySpec> specs = {
        { "a", 6, false, { 3, 2 } },
        { "c", 7, true, { 2, 5 } },
        { "s", 12, false, { 1, 24 } },
        { "t", 12, false, { 24, 3 } },
    };
    return specs;
}

::testing::AssertionResult writeChunkIndexFixture(const std::filesystem::path& file)
{
    return writeArrays(file, "w7.3", chunkIndexFixtureSpecs());
}

std::string ChunkIndexDamage::what() const
{
    // The byte is counted from the start of the node: node 2048 and offset 2122 with bytes 31 ff
    // give "its byte 74 to 31 ff".
    std::string text = variable + "'s chunk index node at " + std::to_string(node) + ", its byte "
        + std::to_string(offset - node) + " to";
    // Room for the space, two hex digits and the NUL.
    char hex[4];
    for (const unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, " %02x", b);
        text += hex;
    }
    return text;
}

std::vector<ChunkIndexDamage> chunkIndexDamages(
    const std::vector<char>& file, const std::string& variable)
{
    std::vector<ChunkIndexDamage> out;
    // The cast keeps a byte such as 0xff from turning negative where char is signed, which would
    // spoil the comparisons and the flips below.
    auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(file[at]); };
    for (const Hdf5Region& r : hdf5Regions(file)) {
        if (r.object != variable || r.kind != "chunk b-tree")
            continue;
        for (std::size_t at = r.offset; at < r.offset + r.size; ++at) {
            const unsigned char b = byteAt(at);
            std::vector<unsigned char> values;
            // Equal results are listed once: 0x01 gives 0x00 and 0x81, since its low bit flipped
            // and the byte cleared are the same, while 0x00 gives 0x01, 0x80 and 0xff.
            for (const unsigned v : { b ^ 0x01u, b ^ 0x80u, b == 0 ? 0xffu : 0x00u })
                if (v != b && std::find(values.begin(), values.end(), v) == values.end())
                    values.push_back(static_cast<unsigned char>(v));
            for (const unsigned char v : values)
                out.push_back({ variable, r.offset, at, { v } });
            // Pairs overlap, so a run of eight zero bytes gives seven of them. The bound keeps a
            // pair from reaching past the end of its node.
            if (at + 1 < r.offset + r.size && b == 0 && byteAt(at + 1) == 0)
                out.push_back({ variable, r.offset, at, { 0x31, 0xff } });
        }
    }
    return out;
}

// The file is taken by value, so one sound copy can serve every damage in turn. Its length never
// changes: bytes that would fall past the end are dropped.
std::vector<char> damaged(std::vector<char> file, const ChunkIndexDamage& damage)
{
    for (std::size_t k = 0; k < damage.bytes.size() && damage.offset + k < file.size(); ++k)
        file[damage.offset + k] = static_cast<char>(damage.bytes[k]);
    return file;
}

} // namespace qv::test
