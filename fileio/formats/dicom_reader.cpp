/*
 * Loads the DICOM library at run time and forwards calls to it through resolved function pointers.
 * Construction either yields a fully bound and initialised object or throws with the library
 * unloaded again. The folder comes from a process-wide override or from the program's folder, and
 * is looked up once per construction. Image reads are first checked against the size the library
 * itself publishes.
 */
#include "fileio/formats/dicom_reader.h"

#include "core/host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace qv {
namespace {

std::string& folderOverride()
{
    static std::string folder;
    return folder;
}

// Cuts text that is too long and fills the rest with zeros, so the field ends in a NUL and keeps
// nothing of an earlier message.
void setText(char (&to)[qv::dorvex::kTextBytes], std::string_view text)
{
    const std::size_t n = std::min(text.size(), sizeof to - 1);
    std::memcpy(to, text.data(), n);
    std::memset(to + n, 0, sizeof to - n);
}

} // namespace

std::string DicomLibraryFolder()
{
    if (!folderOverride().empty())
        return folderOverride();
    const std::string folder = host().appPath(Host::Path::ProgramFolder);
    // An unknown program folder stays empty instead of becoming "/files/dcmtk", so that the
    // constructor reports the folder error.
    return folder.empty() ? std::string() : folder + "/files/dcmtk";
}

void SetDicomLibraryFolder(const std::string& folder)
{
    // Affects only readers constructed afterwards; one that exists keeps the library it has
    // loaded.
    folderOverride() = folder;
}

DicomReaderDll::DicomReaderDll()
{
    const std::string folder = DicomLibraryFolder();
    std::error_code ec;
    // The error_code form does not throw, so a folder that can't be examined also ends in the
    // binding error.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        throw DicomBindingError("SetDllDirectory error");
    const std::string path = folder + "/libdorvex.so";
    // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols from serving libraries loaded later.
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_)
        throw DicomBindingError("LoadLibrary(dorvex.dll) error");
    // ORDER: as the library's entry points are listed.
    auto resolve = [&](const char* name) {
        void* p = dlsym(module_, name);
        if (!p) {
            // A constructor that throws gets no destructor call, so the library must be closed
            // here.
            dlclose(module_);
            module_ = nullptr;
            throw DicomBindingError(std::string("GetProcAddress('") + name + "') failed");
        }
        return p;
    };
    ReadDicomInfo_ = reinterpret_cast<qv::dorvex::ReadDicomInfoFn>(resolve("ReadDicomInfo"));
    ReadDicomImage_ = reinterpret_cast<qv::dorvex::ReadDicomImageFn>(resolve("ReadDicomImage"));
    ReadMreDicomInfo_
        = reinterpret_cast<qv::dorvex::ReadMreDicomInfoFn>(resolve("ReadMreDicomInfo"));
    dcmtk_image_ = reinterpret_cast<qv::dorvex::DcmtkImageFn>(resolve("dcmtk_image"));
    // This is a variable inside the library, not a function: each read through the pointer sees
    // its current value, as long as the library stays loaded.
    image_bytes_ = static_cast<std::uint64_t*>(resolve("image_bytes"));
    Free_ = reinterpret_cast<qv::dorvex::FreeFn>(resolve("Free"));
    Init_ = reinterpret_cast<qv::dorvex::InitFn>(resolve("Init"));
    Init_();
}

DicomReaderDll::~DicomReaderDll()
{
    // Free is code inside the library, so it has to run before dlclose.
    if (Free_)
        Free_();
    if (module_)
        dlclose(module_);
}

int DicomReaderDll::ReadDicomInfo(const std::string& path, DicomInfoRecord& record)
{
    return ReadDicomInfo_(path.c_str(), &record);
}

int DicomReaderDll::ReadDicomImage(DicomInfoRecord& record, void* buffer)
{
    record.error = 0;
    // The sign is tested first, since the cast would turn -1 into 18446744073709551615.
    if (record.requestedBytes < 0
        || static_cast<std::uint64_t>(record.requestedBytes) != *image_bytes_) {
        record.error = 1;
        setText(record.message, kDicomSizeMismatch);
        return 1;
    }
    try {
        return ReadDicomImage_(&record, buffer);
    } catch (...) {
        // An exception from the library becomes an ordinary error record, so callers have one way
        // of failure to handle.
        record.error = 1;
        setText(record.message, "unknown error");
        return 1;
    }
}

int DicomReaderDll::ReadMreDicomInfo(const std::string& path, MreDicomInfoRecord& record)
{
    return ReadMreDicomInfo_(path.c_str(), &record);
}

} // namespace qv
