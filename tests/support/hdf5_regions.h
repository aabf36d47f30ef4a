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
                      // "symbol node", "local heap", "chunk b-tree", "chunk address" (a
                      // chunk's 8-byte address in its index, from the superblock), "raw data"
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

// Damage of the kinds a byte flip makes, in the message of one object (its link's path):
// false when the file has no such message.
// The size of one element in its datatype message.
bool setElementSize(std::vector<char>& file, const std::string& object, uint32_t bytes);
// Chunk size dim (HDF5 order, last MAT dimension first) in its layout message.
bool setChunkSize(std::vector<char>& file, const std::string& object, int dim, uint32_t size);
// Size dim (HDF5 order) of its dataspace message, and its largest size too.
bool setDatasetSize(std::vector<char>& file, const std::string& object, int dim, uint64_t size);
// The end byte of the name of its attribute name overwritten.
bool unendAttributeName(
    std::vector<char>& file, const std::string& object, const std::string& name);

} // namespace qv::test
