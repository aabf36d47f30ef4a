#pragma once
// The NIfTI files that nifti_cases.py writes with nibabel, with what the converter must send
// for each: element type, colour flag, sizes, spacings and the payload bytes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace qv::test {

struct NiftiCase {
    std::string name;
    std::string file; // full path
    int type = -1;
    int rgb = 0;
    std::int64_t sizes[6] = {};
    float spacings[6] = {};
    std::vector<char> expect; // the payload (mode 2)
};

inline std::vector<NiftiCase> ReadNiftiCases(const std::filesystem::path& folder)
{
    std::vector<NiftiCase> cases;
    std::ifstream list(folder / "cases.txt");
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty())
            continue;
        std::istringstream in(line);
        NiftiCase c;
        std::string file;
        in >> c.name >> file >> c.type >> c.rgb;
        for (auto& s : c.sizes)
            in >> s;
        for (auto& s : c.spacings) {
            double d = 0;
            in >> d;
            s = static_cast<float>(d);
        }
        c.file = (folder / file).string();
        std::ifstream bytes(folder / (c.name + ".expect"), std::ios::binary);
        c.expect.assign(std::istreambuf_iterator<char>(bytes), {});
        cases.push_back(std::move(c));
    }
    return cases;
}

} // namespace qv::test
