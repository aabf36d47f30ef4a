/*
 * Writes MAT files through the HDF5 C library and offers plain helpers to load and store whole
 * files. writeHdf5Mat reserves a user block, writes each variable as a dataset with its class
 * attribute, closes the file and only then has writeMatUserBlock fill in the MAT header. A failed
 * HDF5 step is remembered while the loop goes on closing its handles, and is reported at the end.
 */
#include "tests/veskar/hdf5_written.h"

#include <hdf5.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qv::test {

::testing::AssertionResult writeHdf5Mat(
    const std::filesystem::path& file, const std::vector<Hdf5Variable>& variables)
{
    const hid_t fcpl = H5Pcreate(H5P_FILE_CREATE);
    // Keeps the first 512 bytes out of HDF5's use; the superblock starts after them.
    H5Pset_userblock(fcpl, 512);
    const hid_t f = H5Fcreate(file.c_str(), H5F_ACC_TRUNC, fcpl, H5P_DEFAULT);
    H5Pclose(fcpl);
    if (f < 0)
        return ::testing::AssertionFailure() << "can't create " << file;
    bool ok = true;
    for (const Hdf5Variable& v : variables) {
        const ArraySpec& s = v.spec;
        const bool isDouble = s.classId == 6;
        const std::size_t rank = s.dims.size();
        std::vector<hsize_t> dims(rank), chunk(rank);
        for (std::size_t d = 0; d < rank; ++d) {
            // MAT sizes 2 x 3 x 4 become 4 x 3 x 2. MAT data runs down the first size and HDF5
            // data along the last, so element i is the same in both and the values need no
            // reordering. A chunk must have as many sizes as the variable.
            dims[d] = hsize_t(s.dims[rank - 1 - d]); // HDF5 keeps the last MAT size first
            if (!v.chunk.empty())
                chunk[d] = hsize_t(v.chunk[rank - 1 - d]);
        }
        const hid_t space = H5Screate_simple(int(rank), dims.data(), nullptr);
        const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        if (!v.chunk.empty())
            H5Pset_chunk(dcpl, int(rank), chunk.data());
        // HDF5 filters work on chunks, so deflate belongs with a chunk.
        if (v.deflate)
            H5Pset_deflate(dcpl, 4);
        // Setting this layout would replace a chunked one, so compact is for variables without a
        // chunk, and for data under 64 KB.
        if (v.compact)
            H5Pset_layout(dcpl, H5D_COMPACT);
        const hid_t d = H5Dcreate2(f, s.name.c_str(), isDouble ? H5T_IEEE_F64LE : H5T_STD_I32LE,
            space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
        const uint64_t n = s.elements();
        std::vector<double> real(n);
        std::vector<int32_t> whole(isDouble ? 0 : n);
        for (uint64_t i = 0; i < n; ++i) {
            real[i] = expectedValue(s.classId, i, false);
            if (!isDouble)
                whole[i] = int32_t(real[i]);
        }
        ok = ok && d >= 0
            && H5Dwrite(d, isDouble ? H5T_NATIVE_DOUBLE : H5T_NATIVE_INT32, H5S_ALL, H5S_ALL,
                   H5P_DEFAULT, isDouble ? static_cast<const void*>(real.data()) : whole.data())
                >= 0;
        ok = ok && writeClassAttribute(d, isDouble ? "double" : "int32");
        H5Dclose(d);
        H5Pclose(dcpl);
        H5Sclose(space);
    }
    // The close comes first in the condition so that it runs even after a failure; it also counts,
    // since data may reach the disk only here.
    ok = H5Fclose(f) >= 0 && ok;
    if (!ok)
        return ::testing::AssertionFailure() << "can't write " << file;
    return writeMatUserBlock(file, "MATLAB 7.3 MAT-file, written by the HDF5 library in a test");
}

bool writeClassAttribute(long long dataset, const char* className)
{
    const hid_t word = H5Tcopy(H5T_C_S1);
    // No byte is left for a NUL: "double" takes 6. An empty name fails, as HDF5 refuses a size of
    // 0.
    H5Tset_size(word, std::strlen(className));
    const hid_t scalar = H5Screate(H5S_SCALAR);
    const hid_t a = H5Acreate2(hid_t(dataset), "MATLAB_class", word, scalar, H5P_DEFAULT, H5P_DEFAULT);
    const bool ok = a >= 0 && H5Awrite(a, word, className) >= 0;
    H5Aclose(a);
    H5Sclose(scalar);
    H5Tclose(word);
    return ok;
}

::testing::AssertionResult writeMatUserBlock(const std::filesystem::path& file, const char* text)
{
    char header[128];
    std::memset(header, ' ', 116);
    // Longer text is cut at 116 bytes, shorter text keeps the spaces after it.
    std::memcpy(header, text, std::min<std::size_t>(std::strlen(text), 116));
    std::memset(header + 116, 0, 8);
    header[124] = 0x00;
    header[125] = 0x02;
    header[126] = 'I';
    header[127] = 'M';
    // Opening for both reading and writing keeps the contents; output alone would empty the file
    // HDF5 wrote.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.write(header, sizeof header);
    return out.good() ? ::testing::AssertionSuccess()
                      : ::testing::AssertionFailure() << "can't write the MAT header of " << file;
}

// A file that can't be opened gives an empty vector, just as an empty file does.
std::vector<char> fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

::testing::AssertionResult writeBytes(const std::filesystem::path& file, const std::vector<char>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out.good() ? ::testing::AssertionSuccess()
                      : ::testing::AssertionFailure() << "can't write " << file;
}

} // namespace qv::test
