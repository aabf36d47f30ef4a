#pragma once
// Where the parts of a version 7.3 MAT file lie, as the bridge library writes them (HDF5
// superblock version 0, object headers version 1, 8-byte addresses and lengths): the
// superblock, the root group's B-tree, symbol nodes and local heap, every object header of the
// root group's objects (and of the objects in its groups) with each of its messages, the
// chunk B-tree nodes and the raw data. The tests damage a file one message at a time with it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct Hdf5Region {
    std::string object; // the link's path below the root ("big", "#refs#/0"); "" for the file's own
    std::string kind; // "superblock", "object header", "dataspace", "datatype", "fill value",
                      // "layout", "filter pipeline", "attribute", "modification time",
                      // "continuation", "symbol table", "message N", "group b-tree",
                      // "symbol node", "local heap", "chunk b-tree", "raw data"
    std::size_t offset = 0; // of the region's first byte in the file (a message: its data)
    std::size_t size = 0;
    uint16_t type = 0; // a message's type
    std::string name; // an attribute's name
};

// Every region found; an empty list when the file is not laid out as above.
std::vector<Hdf5Region> hdf5Regions(const std::vector<char>& file);

// The first region of kind of object, or null. With a name, only the attribute of that name.
const Hdf5Region* findRegion(const std::vector<Hdf5Region>& regions, const std::string& object,
    const std::string& kind, const std::string& name = {});

// Offset in the file of the name of an attribute message (its first byte).
std::size_t attributeNameOffset(const Hdf5Region& attribute);

} // namespace qv::test
