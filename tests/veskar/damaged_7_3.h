#pragma once
// Version 7.3 files that the library wrote, each damaged afterwards as one flipped byte or a
// cut would damage it: in a variable's datatype, layout, dataspace or attribute message, in
// the superblock, or the file cut short. Every level of the reading is tested with the same
// table: the library's own exports, the program's reader in its child process, File > Open.

#include "tests/veskar/veskar_test_util.h"

#include <functional>
#include <string>
#include <vector>

namespace qv::test {

// The file before its damage: "a" double 4 x 3, "big" int32 1 x 1000 (stored in chunks of 512
// x 1), "c" complex single 2 x 5, "d" uint16 3 x 2, "z" int16 2 x 2; HDF5 lists them by name.
const std::vector<ArraySpec>& damageFixtureSpecs();
::testing::AssertionResult writeDamageFixture(const std::filesystem::path& file);

// Sound files of other shapes: many variables (the root group's list in several nodes), an
// empty one among them; and variables of many chunks (chunk indexes of more than one node),
// complex ones too.
const std::vector<ArraySpec>& manyVariablesSpecs();
const std::vector<ArraySpec>& manyChunksSpecs();
// Writes the specs as version 7.3, and into the fuzz corpus as name when QV_VESKAR_SEED_DIR
// names a folder.
::testing::AssertionResult writeSeed(const std::filesystem::path& file,
    const std::vector<ArraySpec>& specs, const std::string& name);

struct Damage {
    const char* what;
    std::function<bool(std::vector<char>&)> apply; // false when the file has no place for it
    // The variable refused, or null when the file is refused whole.
    const char* variable;
    // How the refusal's reason begins; null where it depends on how HDF5 fails (the variable
    // is refused by name all the same).
    const char* reason;
    // The library's exports can read the file in the test's own process: false where HDF5
    // itself reads past a buffer (the address sanitizer stops it there), which only the
    // reader's child process may meet.
    bool inProcess = true;
};
const std::vector<Damage>& damages();
// Those the library's exports read in the test's own process.
std::vector<Damage> inProcessDamages();
// The fixture with the damage applied, at file.
::testing::AssertionResult writeDamagedFile(
    const std::filesystem::path& file, const Damage& damage);

void PrintTo(const Damage& d, std::ostream* os);

// A file of several variables whose chunk indexes are damaged: "a" double 3 x 2, "s" int32 1 x
// 24 (stored in two chunks of 16, the second one part full), "t" int32 24 x 3 (HDF5 keeps it as
// 3 x 24 in three chunks), "c" complex single 2 x 5.
const std::vector<ArraySpec>& chunkIndexFixtureSpecs();
::testing::AssertionResult writeChunkIndexFixture(const std::filesystem::path& file);

// One damage of a variable's chunk index: bytes put at offset of the file, in the index's
// B-tree node that begins at node.
struct ChunkIndexDamage {
    std::string variable;
    std::size_t node = 0;
    std::size_t offset = 0;
    std::vector<unsigned char> bytes;
    std::string what() const;
};
// Every damage of the chunk index of variable in file: each byte of its B-tree nodes flipped
// in its lowest and its highest bit and cleared (0xff when it is clear), and every two bytes
// 00 00 made 31 ff. Empty when the file has no chunk index of that variable.
std::vector<ChunkIndexDamage> chunkIndexDamages(
    const std::vector<char>& file, const std::string& variable);
// The file with the damage applied.
std::vector<char> damaged(std::vector<char> file, const ChunkIndexDamage& damage);

} // namespace qv::test
