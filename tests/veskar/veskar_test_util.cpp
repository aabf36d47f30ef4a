/*
 * Builds the records the library takes, generates array contents by formula and runs whole write
 * and read passes. One ArraySpec drives both directions: writeArrays turns it into a record, fills
 * the buffers NewArray supplies and saves them, and readBack compares the returned elements with
 * the same formula, so no reference data is stored. SaveArray and MatlabCloseFile take no
 * arguments, so the open file and current array are state inside the library, and the calls must
 * keep the order open, arrays one at a time, close.
 */
#include "tests/veskar/veskar_test_util.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace qv::test {

const VeskarApi& veskar()
{
    return loadVeskar(QV_VESKAR_LIBRARY);
}

uint64_t ArraySpec::elements() const
{
    // Starting at 1 makes an empty dims count as one element; { 2, 3, 4 } gives 24, and a zero
    // dimension gives 0.
    uint64_t n = 1;
    for (const auto d : dims)
        n *= static_cast<uint64_t>(d);
    return n;
}

double expectedValue(int32_t classId, uint64_t index, bool imag)
{
    // Real values stay within 0 to 99 and imaginary ones within 0 to 49, so after the shift below
    // they still fit int8. For index 5, the real part is 38 for uint8, -2 for int8 and -1.75 for
    // double; the fractions are exact in float too.
    double v = imag ? static_cast<double>((index * 3 + 1) % 50)
                    : static_cast<double>((index * 7 + 3) % 100);
    if (classId == 6 || classId == 7 || classId == 8 || classId == 10 || classId == 12)
        v -= 40;
    if (classId == 6 || classId == 7)
        v += imag ? 0.5 : 0.25;
    return v;
}

MatOpenRecord openRecord(bool write, const std::string& mode, const std::string& path)
{
    MatOpenRecord r;
    std::memset(&r, 0, sizeof r);
    r.write = write ? 1 : 0;
    // The record was zeroed and the copy stops one byte short, so a longer string is cut but still
    // ends in a null.
    std::strncpy(r.mode, mode.c_str(), sizeof r.mode - 1);
    std::strncpy(r.path, path.c_str(), sizeof r.path - 1);
    // Non-zero starting values let a test tell a field the library set to 0 from one it never
    // wrote.
    r.variableCount = -7;
    r.error = -7;
    std::memset(r.message, 'x', sizeof r.message);
    return r;
}

MatCountRecord countRecord(const std::string& path)
{
    MatCountRecord r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.path, path.c_str(), sizeof r.path - 1);
    r.error = -7;
    std::memset(r.message, 'x', sizeof r.message);
    return r;
}

MatArrayRecord arrayRecord(const ArraySpec& spec)
{
    MatArrayRecord r;
    std::memset(&r, 0, sizeof r);
    std::memset(r.callerData, 0x5a, sizeof r.callerData);
    // Unused sizes become 1, not 0: dims { 4, 3 } gives 4, 3, 1, 1, 1, 1 with a dimensionCount of
    // 2.
    for (std::size_t i = 0; i < 6; ++i)
        r.sizes[i] = i < spec.dims.size() ? spec.dims[i] : 1;
    r.dimensionCount = static_cast<int64_t>(spec.dims.size());
    r.classId = spec.classId;
    r.complexFlag = spec.complex ? 1 : 0;
    std::strncpy(r.name, spec.name.c_str(), sizeof r.name - 1);
    return r;
}

namespace {

template <class T> void fillTyped(void* data, int32_t classId, uint64_t n, bool imag)
{
    auto* p = static_cast<T*>(data);
    for (uint64_t i = 0; i < n; ++i)
        p[i] = static_cast<T>(expectedValue(classId, i, imag));
}

template <class T>
bool equalTyped(const void* data, int32_t classId, uint64_t n, bool imag, std::string& why)
{
    const auto* p = static_cast<const T*>(data);
    for (uint64_t i = 0; i < n; ++i) {
        // The expected value goes through the same conversion to T as in fillTyped, so exact
        // comparison works for float as well. T is the type in memory, while classId selects the
        // formula, and the two may differ.
        const T want = static_cast<T>(expectedValue(classId, i, imag));
        if (p[i] != want) {
            std::ostringstream s;
            // The unary plus promotes int8 and uint8 to int, so they print as numbers rather than
            // characters.
            s << (imag ? "imaginary" : "real") << " element " << i << " is " << +p[i]
              << ", expected " << +want;
            why = s.str();
            return false;
        }
    }
    return true;
}

// The tag passed to visit carries only a type; its value is unused. Every branch must return the
// same type because the return type is deduced, and ids outside 6 to 12 are treated as uint32.
template <class Visit> auto byClass(int32_t classId, Visit&& visit)
{
    switch (classId) {
    case 6:
        return visit(double {});
    case 7:
        return visit(float {});
    case 8:
        return visit(int8_t {});
    case 9:
        return visit(uint8_t {});
    case 10:
        return visit(int16_t {});
    case 11:
        return visit(uint16_t {});
    case 12:
        return visit(int32_t {});
    default:
        return visit(uint32_t {});
    }
}

} // namespace

double valueAt(const MatArrayRecord& record, uint64_t index)
{
    return byClass(record.classId, [&](auto tag) {
        using T = decltype(tag);
        T v;
        // The index is not checked against the sizes, so the caller must keep it below the element
        // count.
        std::memcpy(&v, static_cast<const char*>(record.realData) + index * sizeof(T), sizeof(T));
        return static_cast<double>(v);
    });
}

void fillValues(const MatArrayRecord& record, const ArraySpec& spec)
{
    byClass(spec.classId, [&](auto tag) {
        using T = decltype(tag);
        fillTyped<T>(record.realData, spec.classId, spec.elements(), false);
        if (spec.complex)
            fillTyped<T>(record.imagData, spec.classId, spec.elements(), true);
        return 0;
    });
}

::testing::AssertionResult matches(const MatArrayRecord& record, const ArraySpec& spec)
{
    auto fail = [&] { return ::testing::AssertionFailure() << spec.name << ": "; };
    if (std::string(record.name) != spec.name)
        return fail() << "name " << record.name;
    if (record.dimensionCount != static_cast<int64_t>(spec.dims.size()))
        return fail() << "dimensions " << record.dimensionCount;
    // A readClass of 0 means the class is unchanged. Otherwise the buffer is read as readClass,
    // but values still follow the written class: element 0 of an int16 array read as double must
    // be -37, without the 0.25 of a true double.
    const int32_t readClass = spec.readClass ? spec.readClass : spec.classId;
    if (record.classId != readClass)
        return fail() << "class " << record.classId;
    if (record.complexFlag != (spec.complex ? 1 : 0))
        return fail() << "complex flag " << record.complexFlag;
    for (std::size_t i = 0; i < spec.dims.size(); ++i)
        if (record.sizes[i] != spec.dims[i])
            return fail() << "size " << i << " is " << record.sizes[i];
    // An imaginary buffer must be present exactly when the spec is complex.
    if (!record.realData || (spec.complex != (record.imagData != nullptr)))
        return fail() << "data pointers";
    std::string why;
    const bool ok = byClass(readClass, [&](auto tag) {
        using T = decltype(tag);
        return equalTyped<T>(record.realData, spec.classId, spec.elements(), false, why)
            && (!spec.complex
                || equalTyped<T>(record.imagData, spec.classId, spec.elements(), true, why));
    });
    if (!ok)
        return fail() << why;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult writeArrays(
    const std::filesystem::path& file, const std::string& mode, const std::vector<ArraySpec>& specs)
{
    const auto& api = veskar();
    auto open = openRecord(true, mode, file.string());
    if (api.MatlabOpenFile(&open) != 0)
        return ::testing::AssertionFailure() << "open: " << open.message;
    for (const auto& spec : specs) {
        auto record = arrayRecord(spec);
        if (api.NewArray(&record) != 0)
            return ::testing::AssertionFailure() << "NewArray: " << record.message;
        // SaveArray receives no record, so the buffers have to be filled between NewArray and this
        // save.
        fillValues(record, spec);
        if (const int rc = api.SaveArray(); rc != 0)
            return ::testing::AssertionFailure() << "SaveArray " << spec.name << ": " << rc;
    }
    if (const int rc = api.MatlabCloseFile(); rc != 0)
        return ::testing::AssertionFailure() << "close: " << rc;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult readBack(
    const std::filesystem::path& file, const std::vector<ArraySpec>& specs)
{
    const auto& api = veskar();
    auto open = openRecord(false, "", file.string());
    if (api.MatlabOpenFile(&open) != 0)
        return ::testing::AssertionFailure() << "open: " << open.message;
    // The count must match exactly, and the loop pairs variables with specs by position, so specs
    // must list the whole file in order.
    if (open.variableCount != static_cast<int32_t>(specs.size()))
        return ::testing::AssertionFailure() << "variable count " << open.variableCount;
    for (const auto& spec : specs) {
        MatArrayRecord record;
        std::memset(&record, 0, sizeof record);
        if (api.ReadNextArrays(&record) != 0)
            return ::testing::AssertionFailure() << "ReadNextArrays: " << record.message;
        // The comparison reads through the record's data pointers, so it runs before CloseArray; a
        // mismatch is returned only once the array is closed.
        auto result = matches(record, spec);
        api.CloseArray();
        if (!result)
            return result;
    }
    if (const int rc = api.MatlabCloseFile(); rc != 0)
        return ::testing::AssertionFailure() << "close: " << rc;
    return ::testing::AssertionSuccess();
}

std::vector<ArraySpec> allClassSpecs(bool complexIntegers, int maxDims)
{
    static const char* names[]
        = { "double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32" };
    static const std::vector<std::vector<int64_t>> shapes = { { 1, 1 }, { 5, 1 }, { 4, 3 },
        { 2, 3, 4 }, { 2, 3, 1, 2 }, { 3, 1, 2, 2, 2 }, { 2, 2, 2, 1, 2, 3 } };
    std::vector<ArraySpec> specs;
    // With six dimensions allowed this yields 112 specs when integers may be complex, otherwise
    // 70.
    for (int32_t cls = 6; cls <= 13; ++cls)
        for (std::size_t shape = 0; shape < shapes.size(); ++shape) {
            const auto& dims = shapes[shape];
            if (static_cast<int>(dims.size()) > maxDims)
                continue;
            for (const bool cx : { false, true }) {
                if (cx && cls > 7 && !complexIntegers)
                    continue;
                ArraySpec s;
                // names follows the order of the class ids from 6. The suffix is the index in
                // shapes, so int16_c_2 is the complex 4 by 3 array whatever maxDims is.
                s.name = std::string(names[cls - 6]) + (cx ? "_c_" : "_r_") + std::to_string(shape);
                s.classId = cls;
                s.complex = cx;
                s.dims = dims;
                specs.push_back(s);
            }
        }
    return specs;
}

std::vector<ArraySpec> version4Specs()
{
    std::vector<ArraySpec> specs;
    for (auto& s : allClassSpecs(true, 2)) {
        // Classes 8 and 13 are left out. The six others, in three shapes of two dimensions, real
        // and complex, make 36 specs.
        const bool v4Class = s.classId == 6 || s.classId == 7 || s.classId == 9 || s.classId == 10
            || s.classId == 11 || s.classId == 12;
        if (v4Class) {
            s.readClass = 6;
            specs.push_back(s);
        }
    }
    return specs;
}

std::string caseName(const char* what, char fill)
{
    std::string name;
    // Each replaced character gives its own fill, so "a, b" becomes "a__b", and descriptions
    // differing only in punctuation can collide. The cast is needed because isalnum is undefined
    // for negative char values.
    for (const char* p = what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : fill;
    return name;
}

} // namespace qv::test
