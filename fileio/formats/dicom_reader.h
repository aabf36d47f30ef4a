#pragma once
// DicomReaderDll: the binding of the DICOM reader library libdorvex.so. It loads the library
// by absolute path from files/dcmtk/ beside the executable, resolves its entry points and
// wraps the calls. A binding calls Init once after loading and Free once before unloading.
//
// Binding failures are thrown as DicomBindingError with the texts "SetDllDirectory error"
// (the folder can't be found), "LoadLibrary(dorvex.dll) error" and
// "GetProcAddress('<name>') failed".

#include "dorvex/dorvex.h"

#include <stdexcept>
#include <string>

namespace qv {

struct DicomBindingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDicomSizeMismatch = "image size does not match requested size";

class DicomReaderDll {
public:
    DicomReaderDll();
    ~DicomReaderDll();
    DicomReaderDll(const DicomReaderDll&) = delete;
    DicomReaderDll& operator=(const DicomReaderDll&) = delete;

    // The library's ReadDicomInfo; whatever goes wrong inside is the library's to report.
    int ReadDicomInfo(const std::string& path, DicomInfoRecord& record);
    // Clears the record's error; refuses (error 1, kDicomSizeMismatch) a record whose
    // requested bytes differ from the library's image_bytes; else the library writes the
    // image into buffer (requested bytes long).
    int ReadDicomImage(DicomInfoRecord& record, void* buffer);
    int ReadMreDicomInfo(const std::string& path, MreDicomInfoRecord& record);

    std::uint64_t ImageBytes() const { return *image_bytes_; }

private:
    void* module_ = nullptr;
    qv::dorvex::ReadDicomInfoFn ReadDicomInfo_ = nullptr;
    qv::dorvex::ReadDicomImageFn ReadDicomImage_ = nullptr;
    qv::dorvex::ReadMreDicomInfoFn ReadMreDicomInfo_ = nullptr;
    qv::dorvex::InitFn Init_ = nullptr;
    qv::dorvex::FreeFn Free_ = nullptr;
    qv::dorvex::DcmtkImageFn dcmtk_image_ = nullptr;
    std::uint64_t* image_bytes_ = nullptr;
};

// The folder the library is loaded from: files/dcmtk below the executable's folder, unless a
// folder was set (tests).
std::string DicomLibraryFolder();
void SetDicomLibraryFolder(const std::string& folder); // empty: back to the default

} // namespace qv
