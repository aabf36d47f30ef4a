/*
 * Turns a DICOM file into a record's sizes and preview, and later into arrays of samples. Both
 * steps first ask the library for the file's info, then pass the same info record back to fetch
 * image bytes. The header step leaves sizes, type and colour flag in the record; the data step
 * refuses a file that no longer agrees with those sizes and that flag. Helpers stop by throwing
 * StepError, which the two entry functions turn into a status text, failed = 1 and a return of 0.
 * The data step notes the arrays it creates, so that a failure can delete them.
 */
#include "fileio/formats/dicom_steps.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/dicom_reader.h"
#include "fileio/formats/format_bytes.h"
#include "fileio/formats/load_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qv {
namespace {

// A failure with the text to show.
struct StepError {
    std::string text;
};

[[noreturn]] void fail(const std::string& text)
{
    throw StepError { text };
}

std::string recordMessage(const DicomInfoRecord& r)
{
    return std::string(r.message, strnlen(r.message, sizeof r.message));
}

std::string recordText(const char (&field)[qv::dorvex::kTextBytes])
{
    return std::string(field, strnlen(field, qv::dorvex::kTextBytes));
}

// The element type of the samples: n1/n2/n4, signed i1/i2/i4; -1 for other sample sizes.
int sampleType(const DicomInfoRecord& r)
{
    switch (r.sampleBytes) {
    case 1:
        return r.isSigned ? kTypeI1 : kTypeN1;
    case 2:
        return r.isSigned ? kTypeI2 : kTypeN2;
    case 4:
        return r.isSigned ? kTypeI4 : kTypeN4;
    default:
        return -1;
    }
}

// x * y * z * sample bytes (* 3 for colour), which the record's requested bytes must equal.
std::uint64_t imageBytes(const DicomInfoRecord& r, std::uint64_t frames)
{
    if (r.x <= 0 || r.y <= 0 || frames == 0)
        fail("no image in file");
    std::uint64_t n = 0;
    // A negative sample size becomes 0 and is refused. Example: 512 x 512 grey pixels of 2 bytes
    // in 10 frames give 262144 * 10 * 2 = 5242880 bytes. Colour counts 3 bytes a pixel whatever
    // sampleBytes says.
    const std::uint64_t e = r.rgb ? 3 : static_cast<std::uint64_t>(std::max(r.sampleBytes, 0));
    if (e == 0
        || !MultiplyChecked(
            static_cast<std::uint64_t>(r.x) * static_cast<std::uint64_t>(r.y), frames, &n)
        || !MultiplyChecked(n, e, &n))
        fail(kDicomSizeMismatch);
    // readImage sizes its buffer from requestedBytes, while the copies that follow walk it by x, y
    // and frames. This equality keeps those copies inside the buffer, so imageBytes must run
    // before readImage.
    if (r.requestedBytes < 0 || static_cast<std::uint64_t>(r.requestedBytes) != n)
        fail(kDicomSizeMismatch);
    return n;
}

void readImage(DicomReaderDll& dll, DicomInfoRecord& r, std::vector<unsigned char>& buffer)
{
    buffer.assign(static_cast<std::size_t>(r.requestedBytes), 0);
    if (dll.ReadDicomImage(r, buffer.data()) != 0 || r.error)
        fail(recordMessage(r));
}

// Element index of (0, 0, at_z, at_t, at_u, at_v) in target, which must hold count more
// elements from there, with the file's x and y.
std::uint64_t placeIn(const COstData& target, const OpenFileInfo& record, std::uint64_t x,
    std::uint64_t y, std::uint64_t count)
{
    std::uint64_t index = 0;
    // The x and y must match because the file's data are copied as one contiguous run. With 512 x
    // 512 planes and at_z = 5 the index is 5 * 262144 = 1310720, counted in elements, not bytes.
    if (!target.GetBuffer() || target.GetRes(0) != x || target.GetRes(1) != y
        || !fmt::StackStart(target, record, count, index))
        fail(kReadFailed);
    return index;
}

float sampleValue(const unsigned char* p, int sampleBytes, bool isSigned)
{
    switch (sampleBytes) {
    case 1:
        return isSigned ? static_cast<float>(static_cast<std::int8_t>(*p)) : static_cast<float>(*p);
    case 2: {
        std::uint16_t v;
        // memcpy avoids a misaligned read through the byte pointer; the value is taken in the
        // machine's byte order.
        std::memcpy(&v, p, 2);
        return isSigned ? static_cast<float>(static_cast<std::int16_t>(v)) : static_cast<float>(v);
    }
    default: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return isSigned ? static_cast<float>(static_cast<std::int32_t>(v)) : static_cast<float>(v);
    }
    }
}

} // namespace

// ---------------------------------------------------------------- header step

int ReadDicomHeader(HeaderContext& context, OpenFileInfo& record)
{
    try {
        COstData& d = record.desc;
        // Defaults go in before the library is asked, so a failed info call leaves a 0 x 0 image
        // with unit spacing and no sizes of an earlier file.
        d.SetTypeRes(d.GetType(), 0, 0, 1, 1, 1, 1);
        d.SetSpacing(1, 1, 1, 1, 1, 1);
        record.skip_x = record.skip_y = record.skip_z = record.skip_t = record.skip_u
            = record.skip_v = 0;
        record.swap = 0;
        record.rgb = 0;

        DicomReaderDll dll;
        DicomInfoRecord r {};
        const bool preview = context.options.preview != 0;
        r.request = preview ? qv::dorvex::kRequestPreview : qv::dorvex::kRequestHeader;
        if (dll.ReadDicomInfo(record.path, r) != 0 || r.error)
            fail(recordMessage(r));
        if (r.x < 0 || r.y < 0 || r.z < 1)
            fail("no image in file");
        const int type = sampleType(r);
        // An unsupported sample size keeps the type the record had, so the sizes are still filled
        // in; readGrey refuses such a file later.
        d.SetTypeRes(type >= 0 ? static_cast<ElementType>(type) : d.GetType(),
            static_cast<std::uint64_t>(r.x), static_cast<std::uint64_t>(r.y),
            static_cast<std::uint64_t>(r.z), 1, 1, 1);
        record.exam = r.exam;
        record.series = r.series;
        record.image = r.image;
        record.rgb = r.rgb ? 1 : 0;

        if (preview) {
            std::vector<unsigned char> image;
            const std::uint64_t x = static_cast<std::uint64_t>(r.x);
            const std::uint64_t y = static_cast<std::uint64_t>(r.y);
            if (record.rgb) {
                // Colour previews of images beyond 4096 x 4096 pixels are not drawn.
                if (x <= kPreviewLimit && y <= kPreviewLimit) {
                    // One frame is expected here even when z is larger, so requestedBytes must
                    // describe a single frame for a preview request.
                    imageBytes(r, 1);
                    readImage(dll, r, image);
                    context.rgbPreview = std::move(image);
                    context.rgbWidth = r.x;
                    context.rgbHeight = r.y;
                    context.drawPreview = true;
                }
            } else if (type >= 0 && context.preview) {
                imageBytes(r, 1);
                readImage(dll, r, image);
                COstData& p = *context.preview;
                // Larger images are cropped to their first 4096 columns and rows, not scaled down.
                const std::uint64_t w = std::min(x, kPreviewLimit);
                const std::uint64_t h = std::min(y, kPreviewLimit);
                p.FreeData();
                p.SetTypeRes(static_cast<ElementType>(type), w, h, 1, 1, 1, 1);
                if (p.Allocate()) {
                    const std::uint64_t e = static_cast<std::uint64_t>(r.sampleBytes);
                    // The source keeps its full row length x, the preview has w. For x = 5000, w =
                    // 4096 and 2-byte samples, row 1 is copied from byte 10000 to byte 8192.
                    for (std::uint64_t j = 0; j < h; ++j)
                        std::memcpy(static_cast<unsigned char*>(p.GetBuffer()) + j * w * e,
                            image.data() + j * x * e, w * e);
                }
                context.drawPreview = true;
            }
        }
        char text[700];
        std::snprintf(text, sizeof text, "%s %s\nexam %d series %d image %d",
            recordText(r.text1).c_str(), recordText(r.text2).c_str(), r.exam, r.series, r.image);
        context.status = text;
        // Reached only when a requested preview worked too: one that cannot be read fails the
        // whole header step.
        record.failed = 0;
        return 1;
    } catch (const StepError& e) {
        context.status = e.text;
    } catch (const DicomBindingError& e) {
        context.status = e.what();
    } catch (...) {
        context.status = "error";
    }
    record.failed = 1;
    return 0;
}

// ---------------------------------------------------------------- data step

namespace {

// The image a data step reads: the library's record and the sizes it gives.
struct DataImage {
    DicomInfoRecord info {};
    std::uint64_t x = 0, y = 0, z = 0;
    std::uint64_t bytes = 0; // of the whole image as the library hands it over
    std::uint64_t count = 0; // elements (pixels of every frame)
    float slope = 1, intercept = 0; // DICOM scaling, as the info call gave them
};

// Asks the library for the data of the record's file; the image must still have the x, y, z
// and colour the header step saw, since the arrays were sized from them.
DataImage dataImage(DicomReaderDll& dll, const OpenFileInfo& record)
{
    DataImage image;
    DicomInfoRecord& r = image.info;
    r.request = qv::dorvex::kRequestData;
    if (dll.ReadDicomInfo(record.path, r) != 0 || r.error)
        fail(recordMessage(r));
    // Kept apart from info because the image call gets the same record again and may write to it.
    image.slope = r.slope;
    image.intercept = r.intercept;
    if (r.z < 1)
        fail("no image in file");
    image.x = static_cast<std::uint64_t>(std::max(r.x, 0));
    image.y = static_cast<std::uint64_t>(std::max(r.y, 0));
    image.z = static_cast<std::uint64_t>(r.z);
    image.bytes = imageBytes(r, image.z);
    // imageBytes has already refused a grey sample size of 0 or less, so the divisor is never 0.
    // For 100 x 50 colour pixels in one frame, 15000 / 3 gives 5000 elements.
    image.count = image.bytes / (r.rgb ? 3 : static_cast<std::uint64_t>(r.sampleBytes));
    const COstData& d = record.desc;
    if (d.GetRes(0) != image.x || d.GetRes(1) != image.y || d.GetRes(2) != image.z
        || (r.rgb != 0) != (record.rgb != 0))
        fail(kReadFailed);
    return image;
}

// The array called name: a new one from make(name), noted in created, or in stack mode the
// existing one.
template <class Make>
COstData* dataArray(const LoadSession& session, const std::string& name,
    std::vector<COstData*>& created, Make make)
{
    // An array found by name is left out of created, so a failing step in stack mode does not
    // delete it; LoadInStack does that. Callers must handle a null result from either way.
    if (!session.new_array)
        return globalDataSpace().FindData(name.c_str());
    COstData* a = make(name.c_str());
    if (a)
        created.push_back(a);
    return a;
}

// Colour: the n1 arrays "<name>.r", ".g", ".b" take byte 0, 1 and 2 of each pixel.
void readColour(DicomReaderDll& dll, DataImage& image, LoadSession& session,
    const OpenFileInfo& record, std::vector<COstData*>& created)
{
    const COstData& d = record.desc;
    const auto make = [&](const char* name) {
        return globalDataSpace().NewData(
            kTypeN1, image.x, image.y, image.z, d.GetRes(3), d.GetRes(4), d.GetRes(5), name);
    };
    const char* suffix[3] = { ".r", ".g", ".b" };
    COstData* planes[3] = { nullptr, nullptr, nullptr };
    for (int c = 0; c < 3; ++c) {
        planes[c] = dataArray(session, session.data_name + suffix[c], created, make);
        if (!planes[c] || planes[c]->GetType() != kTypeN1)
            fail(kAllocFailed);
    }
    // All three positions are checked before any pixel is fetched, so a plane that does not fit
    // fails the step with none of them written.
    std::uint64_t start[3];
    for (int c = 0; c < 3; ++c)
        start[c] = placeIn(*planes[c], record, image.x, image.y, image.count);
    std::vector<unsigned char> pixels;
    readImage(dll, image.info, pixels);
    for (int c = 0; c < 3; ++c) {
        unsigned char* to = static_cast<unsigned char*>(planes[c]->GetBuffer()) + start[c];
        // Pixels are interleaved: for pixel 2 and plane 1 (green) the byte is pixels[7].
        for (std::uint64_t i = 0; i < image.count; ++i)
            to[i] = pixels[3 * i + static_cast<std::uint64_t>(c)];
    }
    session.red = planes[0];
    session.green = planes[1];
    session.blue = planes[2];
}

// The image's grey samples as float sample * slope + intercept.
void storeScaled(float* to, const unsigned char* samples, const DataImage& image)
{
    const DicomInfoRecord& r = image.info;
    const std::size_t e = static_cast<std::size_t>(r.sampleBytes);
    // Samples become float before scaling, so 32-bit values beyond 2^24 may be rounded. With slope
    // 2 and intercept -1000, a sample of 600 becomes 200.
    for (std::uint64_t i = 0; i < image.count; ++i)
        to[i] = sampleValue(samples + i * e, r.sampleBytes, r.isSigned != 0) * image.slope
            + image.intercept;
}

// Grey: one array of the sample type, or r4 with DICOM scaling.
void readGrey(DicomReaderDll& dll, DataImage& image, LoadSession& session, OpenFileInfo& record,
    std::vector<COstData*>& created)
{
    const int type = sampleType(image.info);
    if (type < 0)
        fail("unsupported sample size");
    // Changing the record's type first makes NewData create a floating point array. In stack mode
    // LoadInStack has done this on the first record, and the array already exists.
    if (session.new_array && record.dicom_scale)
        record.desc.ToFloat();
    COstData* target = dataArray(session, session.data_name, created,
        [&](const char* name) { return globalDataSpace().NewData(&record.desc, name); });
    if (!target)
        fail(kAllocFailed);
    // Without scaling the bytes are copied as they are, so the array must have exactly the file's
    // sample type. In a scaled stack the sample types may differ from file to file, because each
    // is converted to r4, but a file without dicom_scale fails.
    if (target->GetType() != (record.dicom_scale ? kTypeR4 : type))
        fail(kReadFailed);
    const std::uint64_t start = placeIn(*target, record, image.x, image.y, image.count);
    std::vector<unsigned char> samples;
    readImage(dll, image.info, samples);
    if (record.dicom_scale)
        storeScaled(static_cast<float*>(target->GetBuffer()) + start, samples.data(), image);
    else
        std::memcpy(static_cast<unsigned char*>(target->GetBuffer())
                + start * static_cast<std::uint64_t>(target->GetElementSize()),
            samples.data(), image.bytes);
    // Runs for each file of a stack, so the last file read sets the array's spacing.
    target->CopySpacing(record.desc);
    session.target = target;
}

// A failed data step leaves none of the arrays it made.
void discardArrays(LoadSession& session, const std::vector<COstData*>& created)
{
    for (COstData* c : created)
        globalDataSpace().DelData(c);
    // With nothing created, the session's pointers are left alone: in stack mode they refer to
    // arrays that LoadInStack made and removes itself.
    if (!created.empty()) {
        session.target = nullptr;
        session.red = session.green = session.blue = nullptr;
    }
}

} // namespace

int ReadDicomData(LoadSession& session, OpenFileInfo& record)
{
    std::vector<COstData*> created;
    try {
        DicomReaderDll dll;
        DataImage image = dataImage(dll, record);
        if (record.rgb)
            readColour(dll, image, session, record, created);
        else
            readGrey(dll, image, session, record, created);
        record.status = kReadComplete;
        return 1;
    } catch (const StepError& e) {
        record.status = e.text;
    } catch (const DicomBindingError& e) {
        record.status = e.what();
    } catch (...) {
        record.status = kAllocFailed;
    }
    discardArrays(session, created);
    record.failed = 1;
    return 0;
}

} // namespace qv
