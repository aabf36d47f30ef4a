// The nine exports of the bridge library and its module state: one open MAT file, one current
// array (read from the file or created for writing) and the record of the array being written.

#include "veskar/veskar.h"

#include "core/guarded_export.h"
#include "core/plain_file.h"

#include "veskar/mat73_file.h"
#include "veskar/mat_layout.h"
#include "veskar/mat_support.h"

#include <fcntl.h>

#include <array>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

using namespace qv::veskar;

namespace {

// The array being read or written.
struct CurrentArray {
    MatVar var; // set while reading through matio
    bool read = false; // read (through matio, or from a version 7.3 file into real and imag)
    // set while writing, or while reading a version 7.3 file
    Buffer real;
    Buffer imag;
    mat_complex_split_t split {};
    ClassInfo info {};
    int rank = 0;
    std::array<size_t, kMaxDims> dims {};
};

struct ModuleState {
    mat_t* file = nullptr;
    mat_ft version = MAT_FT_UNDEFINED;
    matio_compression compression = MAT_COMPRESSION_NONE;
    uint64_t fileBytes = 0;
    // Which variables of the file open for reading hold data that can be trusted, and the
    // index of the variable the next read gives.
    MatLayoutReport layout;
    std::size_t nextVariable = 0;
    // A version 7.3 file open for reading, read by the library itself (state.file stays null).
    std::unique_ptr<Mat73File> h5;
    // The file open for reading as the program named it, judged plain when opened; path is
    // the name of that descriptor, under which matio opens the same file again.
    qv::UniqueFd checked;
    std::string path;
    std::unique_ptr<CurrentArray> array;
    MatArrayRecord* record = nullptr;
};

ModuleState state;

void closeCurrentFile()
{
    if (state.file)
        Mat_Close(state.file);
    state.file = nullptr;
    state.h5.reset();
    state.version = MAT_FT_UNDEFINED;
    state.layout = {};
    state.nextVariable = 0;
    state.path.clear();
    state.checked.reset();
}

void releaseAll()
{
    closeCurrentFile();
    state.array.reset();
    state.record = nullptr;
}

struct WriteMode {
    mat_ft version;
    matio_compression compression;
};

std::optional<WriteMode> parseWriteMode(std::string_view mode)
{
    if (mode == "w4")
        return WriteMode { MAT_FT_MAT4, MAT_COMPRESSION_NONE };
    if (mode == "wL")
        return WriteMode { MAT_FT_MAT5, MAT_COMPRESSION_NONE };
    if (mode == "w" || mode == "wz")
        return WriteMode { MAT_FT_MAT5, MAT_COMPRESSION_ZLIB };
    if (mode == "w7.3")
        return WriteMode { MAT_FT_MAT73, MAT_COMPRESSION_ZLIB };
    return std::nullopt;
}

uint64_t fileBytes(const char* path)
{
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(n);
}

// The number of variables of a complete file: a level 5 file's from the walk, the others'
// from matio's listing (the name list belongs to the handle and goes with it).
bool variableCount(mat_t* file, const MatLayoutReport& report, size_t& count)
{
    count = 0;
    if (report.level5)
        count = report.sound.size();
    else if (!Mat_GetDir(file, &count) && count != 0)
        return false;
    return count <= static_cast<size_t>(INT32_MAX);
}

// Whether the data that the header of variable index claims can be in the file: each stored
// element takes at least one byte of a level 4 or plain level 5 file (whose walk found every
// variable's data whole in it), or of a compressed variable's stream once inflated. A header
// that claims more is refused before anything is allocated by it. (A version 7.3 file's
// variables are checked by Mat73File.)
bool dataFitsFile(
    uint64_t fileBytes, const MatLayoutReport& report, std::size_t index, const matvar_t& var)
{
    const auto n = elementCount(var.dims, var.rank);
    uint64_t stored = 0;
    if (!n || __builtin_mul_overflow(*n, var.isComplex ? 2u : 1u, &stored))
        return false;
    if (*n == 0)
        return true;
    const MatLayoutReport::Stream* stream = report.deferredStream(index);
    uint64_t limit = fileBytes;
    if (stream && stream->compressed
        && __builtin_mul_overflow(stream->bytes + 1, kMaxDeflateRatio, &limit))
        return true;
    return stored <= limit;
}

// The file a record names, opened for reading (or created for writing) only when it is a
// plain file, and the name under which the libraries open that same file again. A refusal
// names the kind ("a pipe", ...): nothing waits on a pipe and nothing is written into one.
struct CheckedFile {
    qv::UniqueFd fd;
    std::string name; // "/proc/self/fd/N"
    std::string kind; // set when refused
};

CheckedFile openChecked(const char* path, bool write)
{
    CheckedFile f;
    std::string why;
    f.fd = qv::OpenPlainFile(path, write ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY, 0666, why, &f.kind);
    if (f.fd)
        f.name = qv::DescriptorPath(f.fd.get());
    return f;
}

// ---- MatlabOpenFile -------------------------------------------------------------------------

int openFile(MatOpenRecord* record)
{
    record->error = 0;
    copyText(record->message, "");
    // A file or array left over from an earlier use is released, never leaked.
    releaseAll();

    auto openFailed = [&] {
        copyText(record->message, "Error opening file: ");
        record->error = 1;
        return 1;
    };
    if (!boundedLength(record->path, kOpenPathBytes))
        return openFailed();
    // A write's mode is read before its file is made: a bad mode makes none.
    std::optional<WriteMode> mode;
    if (record->write != 0) {
        const auto modeLength = boundedLength(record->mode, kModeBytes);
        mode = modeLength ? parseWriteMode({ record->mode, *modeLength }) : std::nullopt;
        if (!mode)
            return openFailed();
    }
    CheckedFile checked = openChecked(record->path, record->write != 0);
    if (!checked.fd) {
        if (!checked.kind.empty()) {
            const std::string text = "Error opening file (" + checked.kind + "): ";
            copyText(record->message, text);
            record->error = 1;
            return 1;
        }
        return openFailed();
    }
    const char* path = checked.name.c_str();

    if (record->write == 0 && isMat73File(path)) {
        Mat73Failure failure;
        state.h5 = Mat73File::open(path, failure);
        if (!state.h5) {
            if (failure.stage == Mat73Failure::Stage::Open)
                return openFailed();
            copyText(record->message, "Error reading directory of file: ");
            return 1;
        }
        record->variableCount = static_cast<int32_t>(state.h5->size());
        state.version = MAT_FT_MAT73;
        state.path = checked.name;
        state.checked = std::move(checked.fd);
        state.nextVariable = 0;
        return 0;
    }

    if (mode) {
        state.file = Mat_CreateVer(path, nullptr, mode->version);
        if (!state.file)
            return openFailed();
        state.version = mode->version;
        state.compression = mode->compression;
        return 0;
    }

    // Compressed streams are checked as their variables are read, so each is inflated once.
    MatLayoutReport report = walkMatFile(path, false);
    const MatLayout layout = report.layout;
    if (layout == MatLayout::NotMat)
        return openFailed();
    state.file = Mat_Open(path, MAT_ACC_RDONLY);
    if (!state.file)
        return openFailed();
    size_t count = 0;
    if (layout != MatLayout::Complete || !variableCount(state.file, report, count)) {
        copyText(record->message, "Error reading directory of file: ");
        return 1;
    }
    record->variableCount = static_cast<int32_t>(count);
    const int closed = Mat_Close(state.file);
    state.file = nullptr;
    if (closed != 0) {
        copyText(record->message, "Error closing file: ");
        return 1;
    }
    state.file = Mat_Open(path, MAT_ACC_RDONLY);
    if (!state.file) {
        copyText(record->message, "Error reopening file: ");
        return 1;
    }
    state.version = Mat_GetVersion(state.file);
    state.fileBytes = fileBytes(path);
    state.path = checked.name;
    state.checked = std::move(checked.fd);
    state.layout = std::move(report);
    state.nextVariable = 0;
    return 0;
}

// ---- CountArrays ----------------------------------------------------------------------------

// A version 7.3 file: the variables the library would read, with their bytes.
int countMat73(MatCountRecord* record, const char* path)
{
    auto fail = [&](const char* text) {
        record->error = 1;
        copyText(record->message, text);
        return 1;
    };
    Mat73Failure failure;
    const auto file = Mat73File::open(path, failure);
    if (!file)
        return fail(failure.stage == Mat73Failure::Stage::Open ? "Error opening file"
                                                               : "Error reading directory of file");
    int32_t usable = 0;
    int64_t bytes = 0;
    for (std::size_t i = 0; i < file->size(); ++i) {
        const auto variable = file->variable(i);
        const Mat73Header& header = variable->header();
        if (!header.usable())
            continue;
        const auto n = dataBytes(header.dims.data(), static_cast<int>(header.dims.size()),
            variable->partBytes(), header.complex);
        if (!n || *n > static_cast<uint64_t>(INT64_MAX)
            || __builtin_add_overflow(bytes, static_cast<int64_t>(*n), &bytes))
            return fail("Error reading header");
        ++usable;
    }
    record->variableCount = static_cast<int32_t>(file->size());
    record->usableCount = usable;
    record->usableBytes = bytes;
    return 0;
}

int countArrays(MatCountRecord* record)
{
    record->error = 0;
    copyText(record->message, "");
    auto fail = [&](const char* text) {
        record->error = 1;
        copyText(record->message, text);
        return 1;
    };
    if (!boundedLength(record->path, kCountPathBytes))
        return fail("Error opening file");
    const CheckedFile checked = openChecked(record->path, false);
    if (!checked.fd) {
        const std::string text = "Error opening file" + (checked.kind.empty() ? "" : " (" + checked.kind + ")");
        return fail(text.c_str());
    }
    const char* path = checked.name.c_str();
    if (isMat73File(path))
        return countMat73(record, path);

    // Only the structure is walked: a compressed stream is inflated once, when its variable
    // is read, and a corrupt one is refused there (ReadNextArrays).
    const MatLayoutReport report = walkMatFile(path, false);
    const MatLayout layout = report.layout;
    if (layout == MatLayout::NotMat)
        return fail("Error opening file");
    MatFile file(Mat_Open(path, MAT_ACC_RDONLY));
    if (!file)
        return fail("Error opening file");
    size_t count = 0;
    if (layout != MatLayout::Complete || !variableCount(file.get(), report, count))
        return fail("Error reading directory of file");
    if (Mat_Close(file.release()) != 0)
        return fail("Error closing file");
    file.reset(Mat_Open(path, MAT_ACC_RDONLY));
    if (!file)
        return fail("Error reopening file");

    const uint64_t totalBytes = fileBytes(path);
    int32_t usable = 0;
    int64_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        MatVar header(Mat_VarReadNextInfo(file.get()));
        if (!header)
            return fail("Error reading header");
        if (header->rank < 0 || (header->rank > 0 && !header->dims))
            return fail("Error reading header");
        // What ReadNextArrays refuses for its header or structure is not counted.
        if (header->rank > kMaxDims || !report.variableSound(i))
            continue;
        const auto info = usableClassInfo(classIdOf(*header));
        if (!info || !dataFitsFile(totalBytes, report, i, *header))
            continue;
        const auto n
            = dataBytes(header->dims, header->rank, info->elementBytes, header->isComplex != 0);
        if (!n || __builtin_add_overflow(bytes, static_cast<int64_t>(*n), &bytes))
            return fail("Error reading header");
        ++usable;
    }
    if (Mat_Close(file.release()) != 0)
        return fail("Error closing file");

    record->variableCount = static_cast<int32_t>(count);
    record->usableCount = usable;
    record->usableBytes = bytes;
    return 0;
}

// ---- ReadNextArrays -------------------------------------------------------------------------

// Reads a usable variable's data once (inflating a compressed stream once) into newly
// allocated data of its class, as matio would have filled it.
bool readVariableInto(matvar_t& var, const ClassInfo& info, uint64_t n,
    const MatLayoutReport::Stream& stream)
{
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(n, info.elementBytes, &bytes) || bytes > SIZE_MAX)
        return false;
    if (n == 0)
        return readVariableData(state.path.c_str(), stream, state.layout.swapped, {});
    Buffer real(std::malloc(static_cast<size_t>(bytes)));
    Buffer imag(var.isComplex ? std::malloc(static_cast<size_t>(bytes)) : nullptr);
    Buffer split(var.isComplex ? std::malloc(sizeof(mat_complex_split_t)) : nullptr);
    if (!real || (var.isComplex && (!imag || !split)))
        return false;
    const VariableTarget target { static_cast<uint32_t>(info.matType), n, real.get(), imag.get() };
    if (!readVariableData(state.path.c_str(), stream, state.layout.swapped, target))
        return false;
    if (var.isComplex) {
        auto* parts = static_cast<mat_complex_split_t*>(split.get());
        parts->Re = real.release();
        parts->Im = imag.release();
        var.data = split.release();
    } else {
        var.data = real.release();
    }
    var.data_type = info.matType;
    var.data_size = static_cast<int>(info.elementBytes);
    var.nbytes = static_cast<size_t>(bytes);
    return true;
}

// Reads the element data of a usable variable whose header is in var; false when the data is
// missing, corrupt or not of the variable's class. stream: where the variable lies in a level
// 5 file.
bool readUsableData(matvar_t& var, const ClassInfo& info, const MatLayoutReport::Stream* stream)
{
    const auto n = elementCount(var.dims, var.rank);
    if (!n)
        return false;
    if (stream) {
        if (var.data)
            return false;
        if (!readVariableInto(var, info, *n, *stream))
            return false;
    } else if (Mat_VarReadDataAll(state.file, &var) != 0) {
        return false;
    }
    if (*n == 0)
        return true;
    uint64_t bytes = 0;
    if (!var.data || var.data_type != info.matType
        || var.data_size != static_cast<int>(info.elementBytes)
        || __builtin_mul_overflow(*n, info.elementBytes, &bytes) || var.nbytes != bytes)
        return false;
    if (var.isComplex) {
        const auto* split = static_cast<const mat_complex_split_t*>(var.data);
        return split->Re && split->Im;
    }
    return true;
}

// A variable whose header was read (its name is in the record) but whose data can't be had
// is refused under its name; the next read gives the next variable.
int refuseArray(MatArrayRecord* record, const char* reason)
{
    state.array.reset();
    copyText(record->message, std::string("Error reading array ") + record->name + ": " + reason);
    return 1;
}

// The next variable of a version 7.3 file, read whole into buffers of its class.
int readNextMat73(MatArrayRecord* record)
{
    const std::size_t index = state.nextVariable++;
    if (index >= state.h5->size()) {
        copyText(record->message, "Error reading array");
        return 1;
    }
    const auto variable = state.h5->variable(index);
    const Mat73Header& header = variable->header();
    copyText(record->name, kNameCopyBytes, header.name);
    if (!header.refusal.empty())
        return refuseArray(record, header.refusal.c_str());
    auto array = std::make_unique<CurrentArray>();
    array->read = true;
    record->dimensionCount = static_cast<int64_t>(header.dims.size());
    record->realData = nullptr;
    record->imagData = nullptr;
    if (header.dims.size() > static_cast<std::size_t>(kMaxDims)) {
        // Passed over by the caller: only the name and the number of dimensions count.
        record->classId = 0;
        record->complexFlag = 0;
        state.array = std::move(array);
        return 0;
    }
    for (int i = 0; i < kMaxDims; ++i) {
        const uint64_t size = i < static_cast<int>(header.dims.size()) ? header.dims[i] : 1;
        if (size > static_cast<uint64_t>(INT64_MAX))
            return refuseArray(record, kRefusedTooBig);
        record->sizes[i] = static_cast<int64_t>(size);
    }
    record->classId = header.classId;
    record->complexFlag = header.complex ? 1 : 0;
    if (header.usable()) {
        uint64_t bytes = 0;
        if (__builtin_mul_overflow(variable->elements(), variable->partBytes(), &bytes)
            || bytes > SIZE_MAX)
            return refuseArray(record, kRefusedTooBig);
        // Zero bytes still give a buffer, so that a usable variable always has its data.
        array->real.reset(std::malloc(std::max<size_t>(static_cast<size_t>(bytes), 1)));
        if (header.complex)
            array->imag.reset(std::malloc(std::max<size_t>(static_cast<size_t>(bytes), 1)));
        const bool read = array->real && (!header.complex || array->imag)
            && variable->read(nullptr, array->real.get(),
                header.complex ? Mat73Variable::Parts::Real : Mat73Variable::Parts::Interleaved)
            && (!header.complex
                || variable->read(nullptr, array->imag.get(), Mat73Variable::Parts::Imag));
        if (!read)
            return refuseArray(record, kRefusedUnreadable);
        record->realData = array->real.get();
        record->imagData = array->imag.get();
    }
    state.array = std::move(array);
    return 0;
}

int readNextArray(MatArrayRecord* record)
{
    auto fail = [&] {
        state.array.reset();
        copyText(record->message, "Error reading array");
        return 1;
    };
    state.array.reset();
    record->name[0] = '\0';
    if (state.h5)
        return readNextMat73(record);
    if (!state.file)
        return fail();
    const std::size_t index = state.nextVariable++;
    const bool sound = state.layout.variableSound(index);
    const MatLayoutReport::Stream* stream = state.layout.deferredStream(index);
    MatVar var(Mat_VarReadNextInfo(state.file));
    if (!var || var->rank < 0 || (var->rank > 0 && !var->dims))
        return fail();
    copyText(record->name, kNameCopyBytes, var->name ? var->name : "");
    // A level 5 variable whose data elements are shorter than its sizes.
    if (!sound)
        return refuseArray(record, kRefusedTooBig);
    const bool usable = var->rank <= kMaxDims && usableClassInfo(classIdOf(*var)).has_value();
    // The stream of a compressed variable whose data is not read is still checked whole.
    if (stream && stream->compressed && !usable && !readVariableData(state.path.c_str(), *stream, state.layout.swapped, {}))
        return refuseArray(record, kRefusedUnreadable);

    record->dimensionCount = var->rank;
    record->realData = nullptr;
    record->imagData = nullptr;
    if (var->rank > kMaxDims) {
        // Passed over by the caller: only the name and the number of dimensions count.
        record->classId = 0;
        record->complexFlag = 0;
        state.array = std::make_unique<CurrentArray>();
        state.array->var = std::move(var);
        state.array->read = true;
        return 0;
    }

    for (int i = 0; i < kMaxDims; ++i) {
        if (i < var->rank) {
            if (var->dims[i] > static_cast<size_t>(INT64_MAX))
                return refuseArray(record, kRefusedTooBig);
            record->sizes[i] = static_cast<int64_t>(var->dims[i]);
        } else {
            record->sizes[i] = 1;
        }
    }
    record->classId = classIdOf(*var);
    record->complexFlag = var->isComplex ? 1 : 0;

    if (const auto info = usableClassInfo(record->classId)) {
        if (!dataFitsFile(state.fileBytes, state.layout, index, *var))
            return refuseArray(record, kRefusedTooBig);
        if (!readUsableData(*var, *info, stream))
            return refuseArray(record, kRefusedUnreadable);
        if (var->isComplex) {
            const auto* split = static_cast<const mat_complex_split_t*>(var->data);
            record->realData = split ? split->Re : nullptr;
            record->imagData = split ? split->Im : nullptr;
        } else {
            record->realData = var->data;
        }
    }
    state.array = std::make_unique<CurrentArray>();
    state.array->var = std::move(var);
    state.array->read = true;
    return 0;
}

// ---- NewArray and SaveArray -----------------------------------------------------------------

// The record's name when it is a name a MAT file can hold.
std::optional<std::string_view> validName(const MatArrayRecord& record)
{
    const auto length = boundedLength(record.name, kNameBytes);
    if (!length || *length == 0 || *length > kMaxMatName)
        return std::nullopt;
    return std::string_view(record.name, *length);
}

// Checks the record and allocates the zeroed element buffers of the array to write.
std::unique_ptr<CurrentArray> createArray(const MatArrayRecord& record)
{
    if (!validName(record))
        return nullptr;
    const auto info = writableClassInfo(record.classId);
    if (!info || record.dimensionCount < 1 || record.dimensionCount > kMaxDims)
        return nullptr;

    auto array = std::make_unique<CurrentArray>();
    array->info = *info;
    // Arrays have at least two dimensions; trailing sizes of 1 beyond the second are dropped.
    int rank = static_cast<int>(record.dimensionCount);
    for (int i = 0; i < kMaxDims; ++i) {
        const int64_t size = i < rank ? record.sizes[i] : 1;
        if (size < 0)
            return nullptr;
        array->dims[i] = static_cast<size_t>(size);
    }
    rank = std::max(rank, 2);
    while (rank > 2 && array->dims[rank - 1] == 1)
        --rank;
    array->rank = rank;

    // A level 4 file holds matrices of two dimensions and these classes only.
    if (state.file && state.version == MAT_FT_MAT4) {
        const bool v4Class = record.classId == kClassDouble || record.classId == kClassSingle
            || record.classId == kClassInt32 || record.classId == kClassInt16
            || record.classId == kClassUInt16 || record.classId == kClassUInt8;
        if (!v4Class || rank > 2)
            return nullptr;
    }

    const bool complex = record.complexFlag != 0;
    const auto bytes = dataBytes(array->dims.data(), rank, info->elementBytes, false);
    if (!bytes || *bytes > SIZE_MAX)
        return nullptr;
    if (*bytes > 0) {
        array->real.reset(std::calloc(static_cast<size_t>(*bytes), 1));
        if (!array->real)
            return nullptr;
        if (complex) {
            array->imag.reset(std::calloc(static_cast<size_t>(*bytes), 1));
            if (!array->imag)
                return nullptr;
        }
    }
    array->split.Re = array->real.get();
    array->split.Im = array->imag.get();
    return array;
}

int newArray(MatArrayRecord* record)
{
    state.record = record;
    state.array.reset();
    auto array = createArray(*record);
    if (!array) {
        closeCurrentFile();
        state.record = nullptr;
        const auto length = boundedLength(record->name, kNameBytes).value_or(kNameBytes - 1);
        std::string text = "can not generate matlab array for: ";
        text.append(record->name, length);
        copyText(record->message, text);
        return 1;
    }
    record->realData = array->real.get();
    record->imagData = record->complexFlag != 0 ? array->imag.get() : nullptr;
    state.array = std::move(array);
    return 0;
}

int saveArray()
{
    std::unique_ptr<CurrentArray> array = std::move(state.array);
    MatArrayRecord* record = state.record;
    state.record = nullptr;
    if (!state.file || !array || array->read || !record)
        return 1;
    const auto name = validName(*record);
    if (!name)
        return 1;
    const std::string nameText(*name);
    const bool complex = record->complexFlag != 0;
    void* data = complex ? static_cast<void*>(&array->split) : array->real.get();
    MatVar var(
        Mat_VarCreate(nameText.c_str(), array->info.matClass, array->info.matType, array->rank,
            array->dims.data(), data, MAT_F_DONT_COPY_DATA | (complex ? MAT_F_COMPLEX : 0)));
    if (!var)
        return 1;
    return Mat_VarWrite(state.file, var.get(), state.compression);
}

} // namespace

// ---- the exports ----------------------------------------------------------------------------

extern "C" {

int Init()
{
    return qv::GuardedExport(
        [] {
            quietMatioLog();
            releaseAll();
            return 0;
        },
        [] { return 0; });
}

int Free()
{
    return qv::GuardedExport(
        [] {
            releaseAll();
            return 0;
        },
        [] { return 0; });
}

int MatlabOpenFile(MatOpenRecord* record)
{
    if (!record)
        return 1;
    return qv::GuardedExport(
        [&] {
            quietMatioLog();
            return openFile(record);
        },
        [&] {
            copyText(record->message, "Error opening file: ");
            record->error = 1;
            return 1;
        });
}

int NewArray(MatArrayRecord* record)
{
    if (!record)
        return 1;
    return qv::GuardedExport([&] { return newArray(record); },
        [&] {
            state.array.reset();
            state.record = nullptr;
            closeCurrentFile();
            copyText(record->message, "can not generate matlab array for: ");
            return 1;
        });
}

int CountArrays(MatCountRecord* record)
{
    if (!record)
        return 1;
    return qv::GuardedExport(
        [&] {
            quietMatioLog();
            return countArrays(record);
        },
        [&] {
            record->error = 1;
            copyText(record->message, "Error reading header");
            return 1;
        });
}

int ReadNextArrays(MatArrayRecord* record)
{
    if (!record)
        return 1;
    return qv::GuardedExport([&] { return readNextArray(record); },
        [&] {
            state.array.reset();
            copyText(record->message, "Error reading array");
            return 1;
        });
}

int CloseArray()
{
    state.array.reset();
    state.record = nullptr;
    return 0;
}

int SaveArray()
{
    return qv::GuardedExport([] { return saveArray(); }, [] { return 1; });
}

int MatlabCloseFile()
{
    if (state.h5) {
        const int result = state.h5->close();
        closeCurrentFile();
        return result;
    }
    if (!state.file)
        return 0;
    const int result = Mat_Close(state.file);
    state.file = nullptr;
    state.version = MAT_FT_UNDEFINED;
    return result;
}

} // extern "C"
