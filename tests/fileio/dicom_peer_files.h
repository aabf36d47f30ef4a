#pragma once
// The DICOM files of the file tests: written once per test program by pydicom (and compressed
// by DCMTK's tools) with tests/dorvex/peer_make_dicom.py, each with the image the reader must
// deliver (<name>.expect) and its slope and intercept as pydicom reads them.

#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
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
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    std::string path(const std::string& name) const { return (dir_ / (name + ".dcm")).string(); }
    const DicomPeerFile& info(const std::string& name) const { return files_.at(name); }
    std::vector<char> expect(const std::string& name) const
    {
        return readFileBytes(dir_ / (name + ".expect"));
    }

private:
    DicomPeerFiles()
    {
        std::ifstream in(std::string(QV_DORVEX_PEER_DIR) + "/peer_make_dicom.py");
        const std::string script((std::istreambuf_iterator<char>(in)), {});
        const PeerResult r = runPython(script, { dir_.path().string() });
        ok_ = r.exitCode == 0;
        error_ = r.err;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream l(line);
            std::string name;
            DicomPeerFile f;
            l >> name >> f.x >> f.y >> f.z >> f.sampleBytes >> f.isSigned >> f.rgb >> f.slope
                >> f.intercept;
            files_[name] = f;
        }
    }
    TempDir dir_;
    bool ok_ = false;
    std::string error_;
    std::map<std::string, DicomPeerFile> files_;
};

} // namespace qv::test
