#include "fileio/formats/matlab_files.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/type_convert.h"
#include "core/ready_pages.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/mat_reader_child.h"
#include "fileio/formats/open_file_info.h"
#include "veskar/mat73_header.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>

namespace qv {
namespace {

// MAT class id and element type (real form), in class order 6 .. 15. The 64-bit integer
// classes (14, 15) are written only: the library does not read them.
constexpr ElementType kClassTypes[10] = { 9, 8, 0, 4, 1, 5, 2, 6, 3, 7 };

int classOfType(ElementType base)
{
    for (int i = 0; i < 10; ++i)
        if (kClassTypes[i] == base)
            return veskar::kClassDouble + i;
    return -1;
}

// A name beside path that no file bears yet, for a file being written.
std::string partialPathFor(const std::string& path)
{
    std::error_code ec;
    for (int n = 0;; ++n) {
        std::string candidate = path + ".partial" + (n ? std::to_string(n) : std::string());
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
            return candidate;
    }
}

// Copies text into a fixed field; false (nothing cut) when it does not fit.
template <std::size_t N> bool fitText(char (&field)[N], const std::string& text)
{
    if (text.size() >= N)
        return false;
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
    return true;
}

std::string fieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// A variable the reader can take: its element type and its sizes in the file's order (first
// dimension first, missing ones 1).
struct VariableShape {
    ElementType base = 0; // the class's real element type
    ElementType type = 0; // base, or its complex form
    std::uint64_t sizes[6] = { 1, 1, 1, 1, 1, 1 };
    std::uint64_t count = 1; // elements
    std::uint64_t bytes = 0; // of all elements
};

// False for a variable that is passed over: more than six dimensions, a class outside double
// .. uint32, or sizes whose elements or bytes overflow. sizes: the first n, first dimension
// first.
bool convertibleShape(std::int32_t classId, bool complex, std::int64_t n,
    const std::uint64_t* sizes, VariableShape& shape)
{
    if (n < 0 || n > 6 || !veskar::isUsableClass(classId))
        return false;
    for (int i = 0; i < n; ++i) {
        shape.sizes[i] = sizes[i];
        if (!MultiplyChecked(shape.count, shape.sizes[i], &shape.count))
            return false;
    }
    shape.base = kClassTypes[classId - veskar::kClassDouble];
    shape.type = complex ? shape.base + 10 : shape.base;
    return MultiplyChecked(
        shape.count, static_cast<std::uint64_t>(GetElementSizeOf(shape.type)), &shape.bytes);
}

// The same for what the library read into a record: its data there too.
bool convertibleShape(const MatArrayRecord& array, VariableShape& shape)
{
    const std::int64_t n = array.dimensionCount;
    std::uint64_t sizes[6] = { 1, 1, 1, 1, 1, 1 };
    for (int i = 0; i < n && i < 6; ++i) {
        if (array.sizes[i] < 0)
            return false;
        sizes[i] = static_cast<std::uint64_t>(array.sizes[i]);
    }
    return array.realData && (!array.complexFlag || array.imagData)
        && convertibleShape(array.classId, array.complexFlag != 0, n, sizes, shape);
}

// The new array of the data space for a variable: x and y from the file's first two
// dimensions (swapped with xySwap). Null when it can't be made.
COstData* newArrayFor(const VariableShape& shape, bool xySwap, const std::string& name)
{
    const std::uint64_t* d = shape.sizes;
    COstData* out = globalDataSpace().NewData(shape.type, xySwap ? d[1] : d[0],
        xySwap ? d[0] : d[1], d[2], d[3], d[4], d[5], name.c_str());
    if (out && shape.count > 0 && !out->GetBuffer())
        return nullptr;
    return out;
}

// Copies a variable's real and imaginary parts (the second null for real data), whose
// elements lie stride bytes apart in the file's order, into the array's components: in the
// file's order, or with xySwap with the file's first dimension along y, plane after plane.
void copyVariable(const void* realPart, const void* imagPart, std::int64_t stride,
    const VariableShape& shape, bool xySwap, COstData& out)
{
    const std::int64_t cs = GetComponentSizeOf(shape.type);
    const std::int64_t es = GetElementSizeOf(shape.type);
    const ConvertRun copy = ConvertRunFor(shape.base, shape.base);
    const std::uint64_t nx = out.GetRes(0), ny = out.GetRes(1);
    char* dst = static_cast<char*>(out.GetBuffer());
    const int components = imagPart ? 2 : 1;
    for (int c = 0; c < components && shape.count; ++c) {
        const char* src = static_cast<const char*>(c ? imagPart : realPart);
        if (!xySwap) {
            copy(dst + c * cs, src, es, stride, shape.count);
            continue;
        }
        const std::uint64_t planes = shape.count / (nx * ny);
        for (std::uint64_t p = 0; p < planes; ++p)
            for (std::uint64_t y = 0; y < ny; ++y)
                copy(dst + ((p * ny + y) * nx) * es + c * cs, src + (p * nx * ny + y) * stride, es,
                    static_cast<std::int64_t>(ny) * stride, nx);
    }
}

// What one read of a file gave: the variables it lists, the arrays made, the refusals; and
// the message and result it ends with.
class ReadTally {
public:
    void listed(std::uint64_t n) { listed_ += n; }
    void loaded() { ++loaded_; }
    void refused(std::string text) { refusals_.push_back(std::move(text)); }

    // 0 with "reading complete" when something was read and nothing refused; else 1 with
    // every refusal and how many could not be read, or that nothing could be read.
    int finish(std::string& message) const
    {
        char count[96];
        if (!refusals_.empty()) {
            message.clear();
            for (const std::string& r : refusals_)
                message += (message.empty() ? "" : "; ") + r;
            std::snprintf(count, sizeof count, " (%zu of %llu array(s) could not be read)",
                refusals_.size(), static_cast<unsigned long long>(std::max<std::uint64_t>(listed_, refusals_.size())));
            message += count;
            return 1;
        }
        if (loaded_ == 0) {
            std::snprintf(count, sizeof count, "nothing read: 0 out of %llu compatible array(s)",
                static_cast<unsigned long long>(listed_));
            message = count;
            return 1;
        }
        message = "reading complete";
        return 0;
    }

private:
    std::uint64_t listed_ = 0;
    int loaded_ = 0;
    std::vector<std::string> refusals_;
};

// A version 7.3 file's variables from the reader into new arrays of the data space.
class ArraySink : public MatReaderSink {
public:
    ArraySink(bool xySwap, ReadTally& tally)
        : xySwap_(xySwap)
        , tally_(tally)
    {
    }
    ~ArraySink() override { drop(); }

    bool allocFailed() const { return allocFailed_; }

    void Listed(int count) override { tally_.listed(static_cast<std::uint64_t>(count)); }

    void* Begin(const MatReaderVariable& v) override
    {
        drop();
        shape_ = VariableShape();
        if (!convertibleShape(v.classId, v.complex, v.dimensionCount, v.sizes, shape_))
            return nullptr; // passed over by its class or dimensions
        pending_ = newArrayFor(shape_, xySwap_, v.name);
        if (!pending_ || pending_->GetBytes() != v.dataBytes) {
            drop();
            allocFailed_ = true;
            return nullptr;
        }
        if (v.dataBytes == 0)
            return nullptr;
        if (!xySwap_) {
            readyPages(pending_->GetBuffer(), v.dataBytes);
            return pending_->GetBuffer();
        }
        // Swapped: the file's order first, then each plane turned into the array.
        swapped_.reset(std::malloc(static_cast<std::size_t>(v.dataBytes)));
        if (!swapped_) {
            drop();
            allocFailed_ = true;
        }
        return swapped_.get();
    }

    void Loaded(const MatReaderVariable&) override
    {
        if (!pending_)
            return;
        if (swapped_) {
            const char* from = static_cast<const char*>(swapped_.get());
            const std::int64_t es = GetElementSizeOf(shape_.type);
            copyVariable(from, shape_.type >= 10 ? from + GetComponentSizeOf(shape_.type) : nullptr,
                es, shape_, true, *pending_);
        }
        swapped_.reset();
        pending_ = nullptr;
        tally_.loaded();
    }

    void Refused(const std::string& name, const std::string& reason) override
    {
        drop();
        tally_.refused("Error reading array " + name + ": " + reason);
    }

private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    // The array of a variable that is not read whole goes again.
    void drop()
    {
        if (pending_)
            globalDataSpace().DelData(pending_);
        pending_ = nullptr;
        swapped_.reset();
    }

    const bool xySwap_;
    ReadTally& tally_;
    VariableShape shape_;
    COstData* pending_ = nullptr;
    std::unique_ptr<void, Free> swapped_;
    bool allocFailed_ = false;
};

// A version 7.3 file's count: the usable variables and their bytes, from their headers.
class CountSink : public MatReaderSink {
public:
    int listed = 0;
    int usable = 0;
    std::uint64_t bytes = 0;

    void Listed(int count) override { listed = count; }
    void* Begin(const MatReaderVariable& v) override
    {
        VariableShape shape;
        if (convertibleShape(v.classId, v.complex, v.dimensionCount, v.sizes, shape)) {
            ++usable;
            bytes = bytes + shape.bytes < bytes ? UINT64_MAX : bytes + shape.bytes;
        }
        return nullptr;
    }
    void Loaded(const MatReaderVariable&) override { }
    void Refused(const std::string&, const std::string&) override { }
};

// A failure to open or list a file, with its reason after the path.
std::string withReason(const std::string& text, const std::string& reason)
{
    return reason.empty() ? text : text + " (" + reason + ")";
}

// A failure of a whole file: its words ("Error opening file", with or without the library's
// ": "), ": ", the path, and the reason when there is one.
std::string fileFailure(std::string words, const std::string& path, const std::string& reason = {})
{
    if (words.size() < 2 || words.compare(words.size() - 2, 2, ": ") != 0)
        words += ": ";
    return withReason(words + path, reason);
}

// Why a path can't go to the library in its record's path field of N bytes, where the name
// handed over is the path and suffix more bytes.
template <std::size_t N> std::string pathTooLong(const char (&)[N], std::size_t suffix = 0)
{
    return "the path is longer than " + std::to_string(N - 1 - std::min(suffix, N - 1)) + " bytes";
}

// What a count of a file found, of every version.
std::string countText(std::uint64_t bytes, int usable, int listed)
{
    char text[160];
    std::snprintf(text, sizeof text, "%llu bytes in %d out of %d compatible array(s)",
        static_cast<unsigned long long>(bytes), usable, listed);
    return text;
}

} // namespace

std::string MatlabDll::DefaultPath()
{
    const std::string folder = host().appPath(Host::Path::ProgramFolder);
    return folder.empty() ? std::string() : folder + "/files/matlab/libveskar.so";
}

MatlabDll::MatlabDll()
{
    const std::string path = DefaultPath();
    if (path.empty())
        throw std::runtime_error("SetDllDirectory error");
    bind(path);
}

MatlabDll::MatlabDll(const std::string& libraryPath)
{
    bind(libraryPath);
}

void MatlabDll::bind(const std::string& libraryPath)
{
    // Only an absolute path: the library is never searched for.
    if (libraryPath.empty() || libraryPath[0] != '/')
        throw std::runtime_error("SetDllDirectory error");
    module = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module)
        throw std::runtime_error("LoadLibrary(veskar.dll) error");
    struct Entry {
        const char* name;
        void** slot;
    };
    const Entry entries[] = {
        { "Init", reinterpret_cast<void**>(&Init) },
        { "Free", reinterpret_cast<void**>(&Free) },
        { "MatlabOpenFile", reinterpret_cast<void**>(&MatlabOpenFile) },
        { "NewArray", reinterpret_cast<void**>(&NewArray) },
        { "CountArrays", reinterpret_cast<void**>(&CountArrays) },
        { "ReadNextArrays", reinterpret_cast<void**>(&ReadNextArrays) },
        { "CloseArray", reinterpret_cast<void**>(&CloseArray) },
        { "SaveArray", reinterpret_cast<void**>(&SaveArray) },
        { "MatlabCloseFile", reinterpret_cast<void**>(&MatlabCloseFile) },
    };
    for (const Entry& e : entries) {
        *e.slot = dlsym(module, e.name);
        if (!*e.slot) {
            dlclose(module);
            module = nullptr;
            throw std::runtime_error(std::string("GetProcAddress('") + e.name + "') failed");
        }
    }
    Init();
}

MatlabDll::~MatlabDll()
{
    if (!module)
        return;
    Free();
    dlclose(module);
}

std::string MatlabArrayName(const char* name)
{
    std::string out;
    if (name && std::isdigit(static_cast<unsigned char>(name[0])))
        out = "num_";
    for (const char* p = name; p && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        out += std::isalnum(c) || c == '_' ? static_cast<char>(c) : '_';
    }
    return out;
}

MatlabFiles::MatlabFiles(const std::string& path, std::string& message)
    : path_(path)
    , message_(message)
{
}

int MatlabFiles::CountArrays()
{
    try {
        if (veskar::isMat73File(path_.c_str()))
            return countThroughReader();
        MatCountRecord record {};
        // A path that does not fit is refused, never cut.
        if (!fitText(record.path, path_)) {
            message_ = fileFailure("Error opening file", path_, pathTooLong(record.path));
            return 0;
        }
        dll_.CountArrays(&record);
        if (record.error) {
            message_ = fileFailure(fieldText(record.message, sizeof record.message), path_);
            return 0;
        }
        // The library's byte total is never negative.
        message_
            = countText(static_cast<std::uint64_t>(std::max<std::int64_t>(record.usableBytes, 0)),
                record.usableCount, record.variableCount);
        return record.usableCount;
    } catch (...) {
        host().historyText("MatlabFiles::CountArrays() failed\r\n");
        return 0;
    }
}

int MatlabFiles::countThroughReader()
{
    CountSink sink;
    const MatReaderOutcome outcome = ReadThroughMatReader(path_, false, sink);
    if (outcome.kind == MatReaderOutcome::CanNotOpen || outcome.kind == MatReaderOutcome::CanNotList) {
        message_ = fileFailure(outcome.kind == MatReaderOutcome::CanNotOpen
                ? "Error opening file"
                : "Error reading directory of file",
            path_, outcome.reason);
        return 0;
    }
    message_ = countText(sink.bytes, sink.usable, sink.listed);
    return sink.usable;
}

int MatlabFiles::readThroughReader(int xySwap)
{
    ReadTally tally;
    ArraySink sink(xySwap != 0, tally);
    const MatReaderOutcome outcome = ReadThroughMatReader(path_, true, sink);
    switch (outcome.kind) {
    case MatReaderOutcome::CanNotOpen:
        message_ = fileFailure("Error opening file", path_, outcome.reason);
        return 1;
    case MatReaderOutcome::CanNotList:
        message_ = fileFailure("Error reading directory of file", path_, outcome.reason);
        return 1;
    case MatReaderOutcome::Stopped:
        message_ = "alloc failed";
        return 1;
    case MatReaderOutcome::Read:
        break;
    }
    if (sink.allocFailed()) {
        message_ = "alloc failed";
        return 1;
    }
    if (outcome.unlisted > 0) {
        tally.listed(outcome.unlisted);
        tally.refused(fileFailure("Error reading directory of file", path_,
            std::to_string(outcome.unlisted) + " of its variables can not be listed"));
    }
    if (outcome.closeResult != 0) {
        message_ = "Error closing file";
        return 1;
    }
    return tally.finish(message_);
}

int MatlabFiles::ReadFile(int xySwap)
{
    try {
        if (veskar::isMat73File(path_.c_str()))
            return readThroughReader(xySwap);
        MatOpenRecord open {};
        open.write = 0;
        if (!fitText(open.path, path_)) {
            message_ = fileFailure("Error opening file", path_, pathTooLong(open.path));
            return 1;
        }
        // The library sets the error flag only when the file can't be opened; its other
        // failures (a directory that can't be read, a failed close or reopen) are its result.
        if (dll_.MatlabOpenFile(&open) != 0 || open.error) {
            message_ = fileFailure(fieldText(open.message, sizeof open.message), path_);
            dll_.MatlabCloseFile();
            return 1;
        }
        // A variable the library refuses under its name (sizes the file can't hold, data that
        // can't be read) is left out and the others are read; every refusal is in the result.
        ReadTally tally;
        tally.listed(static_cast<std::uint64_t>(std::max(open.variableCount, 0)));
        for (int v = 0; v < open.variableCount; ++v) {
            MatArrayRecord array {};
            if (dll_.ReadNextArrays(&array)) {
                message_ = fieldText(array.message, sizeof array.message);
                if (array.name[0] != '\0') {
                    tally.refused(message_);
                    dll_.CloseArray();
                    continue;
                }
                dll_.MatlabCloseFile();
                return 1;
            }
            const std::string name = fieldText(array.name, sizeof array.name);
            message_ = name;
            VariableShape shape;
            if (!convertibleShape(array, shape)) {
                dll_.CloseArray();
                continue;
            }
            COstData* out = newArrayFor(shape, xySwap != 0, name);
            if (!out) {
                dll_.CloseArray();
                dll_.MatlabCloseFile();
                message_ = "alloc failed";
                return 1;
            }
            copyVariable(array.realData, array.complexFlag ? array.imagData : nullptr,
                GetComponentSizeOf(shape.type), shape, xySwap != 0, *out);
            dll_.CloseArray();
            tally.loaded();
        }
        if (dll_.MatlabCloseFile() != 0) {
            message_ = "Error closing file";
            return 1;
        }
        return tally.finish(message_);
    } catch (...) {
        host().historyText("MatlabFiles::ReadFile() failed\r\n");
        return 1;
    }
}

bool MatlabFiles::HasDataToWrite()
{
    CDataSpace& space = globalDataSpace();
    const int selected = space.CountSel(0x200);
    for (int i = 0; i < selected; ++i) {
        const COstData* a = space.GetSel(0x200, i);
        if (a && a->GetBytes() != 0 && a->GetBuffer() && classOfType(a->GetType() % 10) >= 0)
            return true;
    }
    return false;
}

int MatlabFiles::WriteFile(const char* mode, int allDoubles, int xySwap)
{
    // A file without a single array would take the place of whatever the path holds.
    if (!HasDataToWrite()) {
        message_ = kNoDataToWrite;
        return 0;
    }
    // The file is made beside the target under a name of its own and takes the target's
    // place only when it is complete: a refused array or a failed write leaves whatever the
    // path held before.
    // A link keeps pointing where it did: the file it names is the one replaced.
    std::error_code ec;
    std::string target = path_;
    if (std::filesystem::is_symlink(path_, ec)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path_, ec);
        if (!ec)
            target = resolved.string();
    }
    const std::string partial = partialPathFor(target);
    MatOpenRecord open {};
    open.write = 1;
    const std::string modeText = std::string(mode ? mode : "").substr(0, 5);
    if (!fitText(open.mode, modeText) || !fitText(open.path, partial)) {
        message_ = fileFailure(
            "Error opening file", path_, pathTooLong(open.path, partial.size() - target.size()));
        return 0;
    }
    if (dll_.MatlabOpenFile(&open) != 0 || open.error) {
        std::remove(partial.c_str());
        message_ = fileFailure("Error opening file", path_);
        return 0;
    }
    CDataSpace& space = globalDataSpace();
    const int selected = space.CountSel(0x200);
    for (int i = 0; i < selected; ++i) {
        COstData* a = space.GetSel(0x200, i);
        if (!a || a->GetBytes() == 0 || !a->GetBuffer())
            continue;
        const ElementType source = a->GetType();
        const ElementType sourceBase = source % 10;
        const int classId = allDoubles ? veskar::kClassDouble : classOfType(sourceBase);
        if (classId < 0)
            continue;
        const ElementType classBase = kClassTypes[classId - veskar::kClassDouble];
        const std::uint64_t nx = a->GetRes(0), ny = a->GetRes(1);
        MatArrayRecord array {};
        array.sizes[0] = static_cast<std::int64_t>(xySwap ? ny : nx);
        array.sizes[1] = static_cast<std::int64_t>(xySwap ? nx : ny);
        for (int axis = 2; axis < 6; ++axis)
            array.sizes[axis] = static_cast<std::int64_t>(a->GetRes(axis));
        int dims = 6;
        while (dims > 2 && array.sizes[dims - 1] == 1)
            --dims;
        if (dims == 2 && array.sizes[1] == 1)
            dims = 1;
        array.dimensionCount = dims;
        array.classId = classId;
        array.complexFlag = a->IsComplex() ? 1 : 0;
        const std::string name = MatlabArrayName(a->GetName());
        std::memcpy(array.name, name.c_str(), std::min(name.size(), sizeof array.name - 1));
        if (dll_.NewArray(&array) || !array.realData || (array.complexFlag && !array.imagData)) {
            // An array the file can't hold (the 64-bit integers in a version 4 file, say):
            // nothing of the new file stays.
            dll_.MatlabCloseFile();
            std::remove(partial.c_str());
            message_ = std::string("can not generate matlab array for: ") + a->GetName();
            return 0;
        }
        const std::uint64_t count = a->GetCount();
        const std::int64_t bs = a->GetComponentSize();
        const std::int64_t es = a->GetElementSize();
        const std::int64_t ks = GetComponentSizeOf(classBase);
        const ConvertRun convert = ConvertRunFor(sourceBase, classBase);
        const char* src = static_cast<const char*>(a->GetBuffer());
        for (int c = 0; c < (array.complexFlag ? 2 : 1); ++c) {
            char* dst = static_cast<char*>(c ? array.imagData : array.realData);
            if (!xySwap) {
                convert(dst, src + c * bs, ks, es, count);
                continue;
            }
            const std::uint64_t planes = count / (nx * ny);
            for (std::uint64_t p = 0; p < planes; ++p)
                for (std::uint64_t x = 0; x < nx; ++x)
                    convert(dst + (p * nx * ny + x * ny) * ks,
                        src + (p * nx * ny + x) * es + c * bs, ks,
                        static_cast<std::int64_t>(nx) * es, ny);
        }
        if (dll_.SaveArray() != 0) {
            dll_.MatlabCloseFile();
            std::remove(partial.c_str());
            message_ = "write failed";
            return 0;
        }
    }
    if (dll_.MatlabCloseFile() != 0 || std::rename(partial.c_str(), target.c_str()) != 0) {
        std::remove(partial.c_str());
        message_ = "Error closing file";
        return 0;
    }
    return 1;
}

int MatlabFiles::OpenInfo(HeaderContext& context, OpenFileInfo& record)
{
    record.rgb = 0;
    int count = 0;
    try {
        MatlabFiles files(record.path, context.status);
        count = files.CountArrays();
    } catch (const std::exception&) {
        context.status = "can not load matlab dll";
    }
    if (count == 0)
        record.failed = 1;
    return count > 0 ? 1 : 0;
}

int MatlabFiles::ReadSelected(std::string& status, OpenFileInfo* records, int count, int xySwap,
    const std::function<void()>& refresh)
{
    int result = 0;
    for (int i = 0; records && i < count; ++i) {
        if (records[i].name.empty())
            continue;
        try {
            MatlabFiles files(records[i].path, status);
            result = files.ReadFile(xySwap);
        } catch (const std::exception&) {
            status = "can not load matlab dll";
            result = 1;
        }
        if (refresh)
            refresh();
        if (result) {
            records[0].status = status;
            break;
        }
    }
    return result;
}

} // namespace qv
