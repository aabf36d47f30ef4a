#pragma once
// MAT files through the bridge library libveskar.so: MatlabDll binds the library for one use,
// MatlabFiles counts, reads and writes one file with it.

#include "veskar/veskar.h"

#include <functional>
#include <string>

struct OpenFileInfo;

namespace qv {

struct HeaderContext;

// The library loaded from files/matlab/ beside the executable, its nine exports bound in
// order; Init called. Throws std::runtime_error with the failure text.
class MatlabDll {
public:
    MatlabDll();
    // For tests: the library at this absolute path.
    explicit MatlabDll(const std::string& libraryPath);
    MatlabDll(const MatlabDll&) = delete;
    MatlabDll& operator=(const MatlabDll&) = delete;
    // Free, then the library is unloaded.
    ~MatlabDll();

    // files/matlab/libveskar.so in the executable's folder.
    static std::string DefaultPath();

    void* module = nullptr;
    veskar::InitFn Init = nullptr;
    veskar::FreeFn Free = nullptr;
    veskar::MatlabOpenFileFn MatlabOpenFile = nullptr;
    veskar::NewArrayFn NewArray = nullptr;
    veskar::CountArraysFn CountArrays = nullptr;
    veskar::ReadNextArraysFn ReadNextArrays = nullptr;
    veskar::CloseArrayFn CloseArray = nullptr;
    veskar::SaveArrayFn SaveArray = nullptr;
    veskar::MatlabCloseFileFn MatlabCloseFile = nullptr;

private:
    void bind(const std::string& libraryPath);
};

inline constexpr const char* kNoDataToWrite = "can not find data";

class MatlabFiles {
public:
    // Binds the library; a binding failure is thrown to the caller. message is the caller's
    // status text, overwritten with each result.
    MatlabFiles(const std::string& path, std::string& message);

    // The number of compatible arrays (0 on failure); message "%lld bytes in %d out of %d
    // compatible array(s)" or the failure.
    int CountArrays();
    // Every compatible variable into a new array of the global data space; 0 on success, 1 on
    // failure. A variable that can't be read is left out, the others are read, and the result
    // is 1 with every refusal ("Error reading array NAME: reason", joined by "; ") and how
    // many could not be read as the message; a file of which nothing usable was read is a
    // failure too. Version 7.3 files are read in a process of their own (mat_reader_child.h).
    int ReadFile(int xySwap);
    // The arrays of the global data space selected with 0x200 into a new file; mode "w4",
    // "wL" or "w". 1 on success, 0 on failure; without data to write (HasDataToWrite) the
    // path is not touched and the message is kNoDataToWrite.
    int WriteFile(const char* mode, int allDoubles, int xySwap);
    // At least one array selected with 0x200 holds data: a write makes a file with content.
    static bool HasDataToWrite();

    // The open dialog's header step for a MAT file: 1 when at least one compatible array.
    static int OpenInfo(HeaderContext& context, OpenFileInfo& record);
    // The open dialog's data step: reads each named record's file in turn while reading
    // succeeds; on failure the first record's status is the message. 0 on success.
    static int ReadSelected(std::string& status, OpenFileInfo* records, int count, int xySwap,
        const std::function<void()>& refresh);

private:
    // A version 7.3 file, through the reader program (mat_reader_child.h).
    int countThroughReader();
    int readThroughReader(int xySwap);

    std::string path_;
    std::string& message_;
    MatlabDll dll_;
};

// The name an array is written under: "num_" in front when it begins with a digit, every
// character other than a letter, a digit or "_" replaced by "_".
std::string MatlabArrayName(const char* name);

} // namespace qv
