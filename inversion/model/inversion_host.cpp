/*
 * Moves voxel values between named arrays of a data space and the plain float or byte buffers of
 * the inversion library, and passes on its history and status text. The volume reads check the
 * array in input(), which throws when it is missing or too small, and then convert it through
 * ReadInputValues. Each store runs prepare(), writes at the position it returns, and ends in
 * finish(); a store that can't be placed returns without throwing. The output target carries the
 * state between stores: the first successful prepare() puts the array into `result` and sets
 * `written`, and later calls rely on both.
 */
#include "inversion/model/inversion_host.h"

#include "core/format_check.h"
#include "core/host.h"
#include "core/parallel.h"
#include "core/type_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Not owned. The pointer is used on each status change, so it has to be set back to null before
// the window goes away.
qv::StatusWindow* g_statusWindow = nullptr;
// Kept even with no window registered, and shared by every InversionHost, since it belongs to the
// file and not to an object.
std::string g_status;

void showStatus()
{
    if (g_statusWindow)
        g_statusWindow->setStatusText(g_status);
}

void historyLine(const std::string& text)
{
    qv::host().historyStartLine();
    qv::host().historyText(text + "\r\n");
}

// nx * ny * nz; 0 for a size below 1 or a product past the 64-bit range.
int64_t volumeOf(const inversion_params* rec)
{
    if (rec->nx <= 0 || rec->ny <= 0 || rec->nz <= 0)
        return 0;
    int64_t v = 0;
    // Widened before multiplying: 65536 * 65536 already passes the 32-bit range. Callers take the
    // 0 of an overflow as "nothing to read or store".
    if (__builtin_mul_overflow(int64_t(rec->nx), int64_t(rec->ny), &v)
        || __builtin_mul_overflow(v, int64_t(rec->nz), &v))
        return 0;
    return v;
}

std::string nameOf(const output_target* t)
{
    return t->name ? t->name : "";
}

// Sizes of n images of the record's volume: z and the image count merge into z when
// either is 1.
void imageSizes(const inversion_params* rec, int64_t n, uint64_t& z, uint64_t& t)
{
    // With nz = 1 and n = 5 this gives z = 5, t = 1; nz = 20 and n = 1 gives z = 20, t = 1. The
    // maximum is the product here because one of the two is 1. Otherwise nz = 20 and n = 5 stay
    // apart as z = 20, t = 5.
    if (rec->nz == 1 || n == 1) {
        z = uint64_t(std::max<int64_t>(rec->nz, n));
        t = 1;
    } else {
        z = uint64_t(rec->nz);
        t = uint64_t(n);
    }
}

} // namespace

void host_set_status_window(qv::StatusWindow* window)
{
    // The current line is not sent to the new window; it appears there with the next status
    // change.
    g_statusWindow = window;
}

const std::string& host_status_line()
{
    return g_status;
}

void host_status_int2(const char* format, int a, int b)
{
    if (!format)
        return;
    const auto text
        = qv::FormatCheckedInts(format, { qv::IntArg::Signed(a, 32), qv::IntArg::Signed(b, 32) });
    // Goes through the host and not straight into g_status, so the carriage-return rule is applied
    // in status_text alone.
    if (text)
        qv::mre_host().status_text(text->c_str());
}

namespace qv {

void ReadInputValues(const COstData& array, int selector, uint64_t first, uint64_t count,
    float* out, int64_t outStride)
{
    const int kind = selector >= 0 && selector <= 3 ? selector : kComponentReal;
    const bool real = !array.IsComplex();
    // These components don't exist in a real array, so the zeros are written without touching its
    // buffer.
    if (real && (kind == kComponentImag || kind == kComponentPhase)) {
        for (uint64_t i = 0; i < count; ++i)
            out[int64_t(i) * outStride] = 0.0f;
        return;
    }
    ComponentExtractor x;
    // A real array is extracted as plain values even for the magnitude; the sign is taken off in a
    // second pass below.
    x.InitStrided(kTypeR4, array.GetType(), real ? kComponentReal : kind, outStride, 1);
    x.Apply(out, static_cast<const char*>(array.GetBuffer()) + first * uint64_t(array.GetElementSize()),
        count);
    if (real && kind == kComponentMagnitude)
        for (uint64_t i = 0; i < count; ++i)
            out[int64_t(i) * outStride] = std::fabs(out[int64_t(i) * outStride]);
}

void MagnitudeMinimum(
    const COstData& array, int selector, uint64_t volume, uint64_t offsets, float* out)
{
    // The first offset goes straight into out and is the starting minimum; with one offset the
    // loop below doesn't run and this is the result.
    ReadInputValues(array, selector, 0, volume, out);
    // Every further offset block by block, so the scratch stays small.
    constexpr uint64_t kBlock = 4096;
    float scratch[kBlock];
    for (uint64_t o = 1; o < offsets; ++o)
        for (uint64_t b = 0; b < volume; b += kBlock) {
            // The last block may be short: a volume of 10000 is read as 4096, 4096 and 1808
            // elements.
            const uint64_t m = std::min(kBlock, volume - b);
            ReadInputValues(array, selector, o * volume + b, m, scratch);
            for (uint64_t i = 0; i < m; ++i)
                out[b + i] = std::min(out[b + i], scratch[i]);
        }
}

void MarkNewValues(COstData& array)
{
    array.SetModified(1);
    array.SetRescaleRequest(1);
}

InversionHost::InversionHost(CDataSpace* space)
    : space_(space)
{
}

void InversionHost::history_text(const char* text)
{
    // Unlike historyLine, this adds no line end; the text goes out as it came.
    host().historyStartLine();
    host().historyText(text ? text : "");
}

void InversionHost::status_text(const char* text)
{
    if (!text)
        return;
    // "\rStep 2" replaces the line with "Step 2"; a following " done" makes it "Step 2 done".
    if (text[0] == '\r')
        g_status = text + 1;
    else
        g_status += text;
    showStatus();
}

void InversionHost::spread(
    int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& body)
{
    // Must come before the unsigned cast, which would turn -1 into a huge count. A grain below 1
    // is raised to 1.
    if (count <= 0)
        return;
    ParallelFor(uint64_t(count), uint64_t(std::max<int64_t>(grain, 1)),
        [&](uint64_t begin, uint64_t end) { body(int64_t(begin), int64_t(end)); });
}

void InversionHost::status_clear()
{
    g_status.clear();
    showStatus();
}

// Reading ------------------------------------------------------------------------------------

const COstData& InversionHost::input(const char* name, int64_t needed)
{
    CDataSpace& space = space_ ? *space_ : globalDataSpace();
    COstData* array = name ? space.FindData(name) : nullptr;
    if (!array || !IsValidType(array->GetType()) || !array->GetBuffer()) {
        const std::string text = std::string("array not found: ") + (name ? name : "");
        historyLine(text);
        throw InversionInputError(text);
    }
    // A needed of 0 or less skips the size check and asks only that the array exists with a valid
    // type and a buffer.
    if (needed > 0 && uint64_t(needed) > array->GetCount()) {
        const std::string text = std::string("array too small: ") + name;
        historyLine(text);
        throw InversionInputError(text);
    }
    // Noted only after both checks, so an array that was refused never enters the record.
    if (reads_)
        reads_->Note(name, array);
    return *array;
}

void InversionHost::readComponent(
    const char* name, int selector, int64_t first, int64_t count, float* out, int64_t outStride)
{
    // Looked up even when count is 0 or less, so a missing array throws although nothing would be
    // read.
    const COstData& array = input(name, first >= 0 && count > 0 ? first + count : 0);
    if (count <= 0)
        return;
    // A negative start would become a huge unsigned offset, so it is refused like a range past the
    // end.
    if (first < 0) {
        const std::string text = std::string("array too small: ") + name;
        historyLine(text);
        throw InversionInputError(text);
    }
    ReadInputValues(array, selector, uint64_t(first), uint64_t(count), out, outStride);
}

void InversionHost::read_wave(inversion_params* rec, float* buffer)
{
    const int64_t n = volumeOf(rec);
    if (!buffer || n == 0)
        return;
    // Harmonic input fills elements n to 3n - 1 and leaves the first n alone. For n = 4 the
    // complex flag puts real parts at 4..7 and imaginary parts at 8..11; without it they
    // alternate, real at 4, 6, 8, 10 and imaginary at 5, 7, 9, 11.
    if (rec->harmonic_input) {
        if (rec->wave_complex) {
            readComponent(rec->wave_name, 0, 0, n, buffer + n);
            readComponent(rec->wave_name, 1, 0, n, buffer + 2 * n);
        } else {
            readComponent(rec->wave_name, 0, 0, n, buffer + n, 2);
            readComponent(rec->wave_name, 1, 0, n, buffer + n + 1, 2);
        }
        return;
    }
    // All offsets follow one another, so buffer needs n * n_offsets floats; a negative n_offsets
    // reads nothing.
    readComponent(rec->wave_name, rec->wave_channel[0], 0, n * std::max(rec->n_offsets, 0), buffer);
}

void InversionHost::read_wave_xyz(inversion_params* rec, int component, float* buffer)
{
    const int64_t n = volumeOf(rec);
    if (!buffer || n == 0)
        return;
    // An out-of-range component is clamped, so it can't index past the three names and channels.
    // Harmonic data is always laid out here as separate real and imaginary planes.
    const int c = std::clamp(component, 0, 2);
    const char* names[3] = { rec->wave_name, rec->wave_name_y, rec->wave_name_z };
    if (rec->harmonic_input) {
        readComponent(names[c], 0, 0, n, buffer + n);
        readComponent(names[c], 1, 0, n, buffer + 2 * n);
        return;
    }
    readComponent(names[c], rec->wave_channel[c], 0, n * std::max(rec->n_offsets, 0), buffer);
}

void InversionHost::read_magnitude(inversion_params* rec, float* buffer)
{
    const int64_t n = volumeOf(rec);
    if (!buffer || n == 0)
        return;
    // A count below 1 is read as one offset. However many there are, buffer receives a single
    // volume of n floats.
    const int64_t offsets = std::max(rec->n_mag, 1);
    const COstData& array = input(rec->mag_name, n * offsets);
    MagnitudeMinimum(array, rec->mag_channel, uint64_t(n), uint64_t(offsets), buffer);
}

void InversionHost::read_magnitude_all(inversion_params* rec, float* buffer)
{
    const int64_t n = volumeOf(rec);
    if (!buffer || n == 0)
        return;
    // Keeps every offset instead of reducing them to a minimum, so buffer needs n * n_offsets
    // floats.
    readComponent(rec->mag_name, rec->mag_channel, 0, n * std::max(rec->n_offsets, 0), buffer);
}

// Storing ------------------------------------------------------------------------------------

COstData* InversionHost::CreateImage(
    const inversion_params* rec, const char* name, int64_t n, ElementType type)
{
    CDataSpace& space = space_ ? *space_ : globalDataSpace();
    uint64_t z = 0, t = 0;
    imageSizes(rec, n, z, t);
    COstData* array = nullptr;
    if (volumeOf(rec) > 0 && n > 0)
        array = space.NewData(type, uint64_t(rec->nx), uint64_t(rec->ny), z, t, 1, 1, name);
    // Sizes that give no volume skip the allocation and end in this same line.
    if (!array)
        historyLine("image alloc failed");
    return array;
}

bool InversionHost::ResizeImage(
    COstData* array, const inversion_params* rec, int64_t n, ElementType type)
{
    const int64_t v = volumeOf(rec);
    if (v == 0 || n <= 0)
        return false;
    uint64_t count = 0;
    // Returns with the buffer and sizes untouched, so no new memory is needed when a run is
    // repeated into the same output.
    if (array->GetType() == type && array->GetBuffer()
        && MultiplyChecked(uint64_t(v), uint64_t(n), &count) && array->GetCount() == count)
        return true;
    uint64_t z = 0, t = 0;
    imageSizes(rec, n, z, t);
    // The old buffer is given up before the new one is requested, so the old values are lost even
    // if Allocate fails.
    array->FreeData();
    array->SetTypeRes(type, uint64_t(rec->nx), uint64_t(rec->ny), z, t, 1, 1);
    array->SetSizesChanged(1);
    return array->Allocate() != nullptr;
}

COstData* InversionHost::extend(
    const inversion_params* rec, output_target* t, int64_t images, ElementType type)
{
    CDataSpace& space = space_ ? *space_ : globalDataSpace();
    const std::string name = nameOf(t);
    COstData* array = space.FindData(name.c_str());
    if (!array || !array->GetBuffer())
        return nullptr;
    // At least 1, because prepare() has already turned away an empty volume; the remainder below
    // depends on that.
    const uint64_t nz = uint64_t(rec->nz);
    const bool sameXy = array->GetRes(kAxisX) == uint64_t(rec->nx)
        && array->GetRes(kAxisY) == uint64_t(rec->ny) && array->GetRes(kAxisU) == 1
        && array->GetRes(kAxisV) == 1;
    const uint64_t z = array->GetRes(kAxisZ), tt = array->GetRes(kAxisT);
    // With t = 1 the images are stacked along z, so for nz = 20 a z of 60 counts as three images
    // and passes, while 50 fails. With a longer t each image has its own t index and z must be
    // exactly nz.
    const bool sameZ = tt == 1 ? z % nz == 0 : z == nz;
    if (array->GetType() != type || !sameXy || !sameZ) {
        historyLine("append refused: " + name + " has other sizes or another type");
        return nullptr;
    }
    COstData grown;
    grown.CopyTypeRes(*array);
    uint64_t add = 0;
    if (tt == 1) {
        if (!MultiplyChecked(uint64_t(images), nz, &add))
            return nullptr;
        grown.SetRes(array->GetRes(kAxisX), array->GetRes(kAxisY), z + add, 1, 1, 1);
    } else {
        grown.SetRes(array->GetRes(kAxisX), array->GetRes(kAxisY), z, tt + uint64_t(images), 1, 1);
    }
    if (!grown.Allocate())
        return nullptr;
    // Growth is along the outermost axis in use, so the old elements keep their positions and one
    // copy to the front is enough. The stores fill the rest.
    std::memcpy(grown.GetBuffer(), array->GetBuffer(), array->GetBytes());
    array->NewUndo("append", &grown);
    if (array->GetBuffer() == nullptr)
        return nullptr;
    return array;
}

InversionHost::Store InversionHost::prepare(const inversion_params* rec, output_target* t,
    int64_t imagesPerStep, int64_t index, int64_t perCall, ElementType type, bool fovSpacing)
{
    Store s;
    const int64_t v = volumeOf(rec);
    if (v == 0 || perCall <= 0 || imagesPerStep <= 0)
        return s;
    // The first store makes room for the whole run: n_steps 3, extra_steps 1 and 2 images per step
    // give 8 images.
    const int64_t steps = std::max(t->n_steps, 1) + std::max(t->extra_steps, 0);
    const int64_t images = imagesPerStep * steps;
    CDataSpace& space = space_ ? *space_ : globalDataSpace();
    COstData* array = nullptr;
    // The array may have been deleted since the first store, so the kept pointer is checked
    // against the space before use.
    if (t->written) {
        array = static_cast<COstData*>(t->result);
        if (!array || !space.IsDataValid(array))
            return s;
    } else if (t->append_offset != 0) {
        array = extend(rec, t, images, type);
        if (!array)
            return s;
    } else {
        const std::string name = nameOf(t);
        array = space.FindData(name.c_str());
        if (array) {
            if (!ResizeImage(array, rec, images, type)) {
                historyLine("image alloc failed");
                return s;
            }
        } else {
            array = CreateImage(rec, name.c_str(), images, type);
            if (!array)
                return s;
            // Only a newly made array asks for a window. Spacing is per axis: a fov of 0.256 over
            // 128 points gives 2 mm.
            if (t->window_kind == 0x20000) {
                const int n[3] = { rec->nx, rec->ny, rec->nz };
                float mm[3] = { 1, 1, 1 };
                if (fovSpacing)
                    for (int i = 0; i < 3; ++i)
                        mm[i] = rec->fov[i] * 1000.0f / float(n[i]);
                array->SetSpacing(mm[0], mm[1], mm[2], 1, 1, 1);
                s.opened = true;
            } else {
                array->SetSpacing(1, 1, 1, 1, 1, 1);
            }
        }
        array->SetModified(1);
    }
    // The write position, checked against the array.
    const uint64_t element = uint64_t(array->GetElementSize());
    // With 6 images per step, step 2 and index 3, writing starts at image 15.
    const int64_t image = std::max(t->step, 0) * imagesPerStep + std::max<int64_t>(index, 0);
    uint64_t offset = 0, bytes = 0;
    // append_offset is added after the multiplication by the element size, so it counts bytes.
    // Testing offset against the array size first keeps the subtraction in the last comparison
    // from wrapping below zero.
    const bool ok = MultiplyChecked(uint64_t(image), uint64_t(v), &offset)
        && MultiplyChecked(offset, element, &offset)
        && !__builtin_add_overflow(offset, t->append_offset, &offset)
        && MultiplyChecked(uint64_t(perCall) * uint64_t(v), element, &bytes) && array->GetBuffer()
        && array->GetType() == type && offset <= array->GetBytes()
        && bytes <= array->GetBytes() - offset;
    // Set even when this write is refused, so later calls go on with the same array and don't
    // extend or re-shape it again. The earlier returns leave it unset, and the next call then
    // starts over.
    t->written = 1;
    t->result = array;
    if (!ok) {
        historyLine("store refused: " + std::string(array->GetName()) + " is too small");
        return s;
    }
    s.array = array;
    s.at = static_cast<char*>(array->GetBuffer()) + offset;
    return s;
}

void InversionHost::finish(Store& s, output_target* t, int component)
{
    // Called after the values are written, so that a window opened here finds them in place.
    // s.array must not be null.
    MarkNewValues(*s.array);
    if (s.opened)
        host().openImageWindow(s.array, t->window, component);
}

void InversionHost::store_planes(
    const float* data, inversion_params* rec, int k, output_target* t, int a, int b)
{
    // Call a of b within a step, each bringing k images: k = 3, a = 1, b = 2 writes images 3 to 5
    // of the step's 6.
    Store s = prepare(rec, t, int64_t(k) * b, int64_t(a) * k, k, kTypeR4, true);
    if (!s.array)
        return;
    std::memcpy(s.at, data, size_t(volumeOf(rec) * k) * sizeof(float));
    finish(s, t, 0);
}

void InversionHost::store_real(const float* data, const unsigned char* mask, inversion_params* rec,
    int k, output_target* t, int a, int b)
{
    Store s = prepare(rec, t, int64_t(k) * b, int64_t(a) * k, k, kTypeR4, false);
    if (!s.array)
        return;
    const int64_t n = volumeOf(rec);
    float* out = reinterpret_cast<float*>(s.at);
    for (int64_t p = 0; p < k; ++p)
        for (int64_t i = 0; i < n; ++i) {
            float value = data[p * n + i];
            // The mask is one volume, used again for each of the k images, and counts only when
            // the target asks for it too.
            if (mask && t->mask)
                value *= float(mask[i]);
            out[p * n + i] = value;
        }
    finish(s, t, 0);
}

void InversionHost::store_complex(const float* data, inversion_params* rec, int k, output_target* t)
{
    Store s = prepare(rec, t, k, 0, k, kTypeComplexR4, true);
    if (!s.array)
        return;
    const int64_t n = volumeOf(rec);
    float* out = reinterpret_cast<float*>(s.at);
    for (int64_t p = 0; p < k; ++p) {
        // The library keeps each image as n real parts followed by n imaginary parts, while the
        // array wants them in pairs. For n = 4, image 1 reads real parts from 8..11 and imaginary
        // parts from 12..15, and fills floats 8..15 alternately.
        const float* re = data + 2 * p * n;
        const float* im = re + n;
        float* o = out + 2 * p * n;
        for (int64_t i = 0; i < n; ++i) {
            o[2 * i] = re[i];
            o[2 * i + 1] = im[i];
        }
    }
    finish(s, t, 2);
}

void InversionHost::store_mask(
    const unsigned char* mask, inversion_params* rec, output_target* t, int a, int b)
{
    // One mask volume per call, stored as image a of the step's b.
    Store s = prepare(rec, t, b, a, 1, kTypeN1, true);
    if (!s.array)
        return;
    std::memcpy(s.at, mask, size_t(volumeOf(rec)));
    finish(s, t, 0);
}

} // namespace qv
