#pragma once
// The DICOM files of the file tests: committed fixtures (tests/data/dicom/, made by
// tests/tools/make_dicom_fixtures.py) that pydicom wrote and DCMTK's tools compressed, each
// with the image pydicom's pixel_array gives (<name>.expect) and its slope and intercept as
// pydicom reads them (index.txt).

#include "tests/support/peer.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qv::test {

struct DicomPeerFile {
    int x = 0, y = 0, z = 0, sampleBytes = 0, isSigned = 0, rgb = 0;
    double slope = 1, intercept = 0;
};

class DicomPeerFiles {
public:
    static DicomPeerFiles& get()
    {
        static DicomPeerFiles files;
        return files;
    }
    bool ok() const { return !files_.empty(); }
    std::string error() const { return "no index in " + dir_.string(); }
    std::string path(const std::string& name) const { return (dir_ / (name + ".dcm")).string(); }
    const DicomPeerFile& info(const std::string& name) const { return files_.at(name); }
    const std::map<std::string, DicomPeerFile>& all() const { return files_; }
    std::vector<char> expect(const std::string& name) const
    {
        return readFileBytes(dir_ / (name + ".expect"));
    }

private:
    DicomPeerFiles()
    {
        std::ifstream in(dir_ / "index.txt");
        for (std::string line; std::getline(in, line);) {
            std::istringstream l(line);
            std::string name;
            DicomPeerFile f;
            if (l >> name >> f.x >> f.y >> f.z >> f.sampleBytes >> f.isSigned >> f.rgb >> f.slope
                >> f.intercept)
                files_[name] = f;
        }
    }
    std::filesystem::path dir_ = std::filesystem::path(QV_TEST_DATA_DIR) / "dicom";
    std::map<std::string, DicomPeerFile> files_;
};

} // namespace qv::test
