/*
 * Serves the reads and writes of an inversion run from named arrays in memory, and records status
 * and history text for later inspection. Every store goes through target(), which finds or creates
 * the output array, sizes it for the run and gives the first plane to write; the store then copies
 * its data there. The first store marks the output_target as written and leaves the array in its
 * result, so later steps reach the same array without a lookup by name. The wave and magnitude
 * reads all go through readChannel(), which derives one real channel from an input's real and
 * imaginary parts.
 */
#include "tests/mrelib/memory_host.h"

#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::test {

// Complex arrays interleave their parts: element i has its real part at 2 * i and its imaginary
// part at 2 * i + 1. For the other types imag is ignored. An index past the end throws, because
// the vectors are read with at().
float MemArray::at(int64_t p, int64_t v, bool imag) const
{
    const int64_t i = p * planeSize() + v;
    if (type == "complex r4")
        return values.at(static_cast<size_t>(2 * i + (imag ? 1 : 0)));
    if (type == "n1")
        return bytes.at(static_cast<size_t>(i));
    return values.at(static_cast<size_t>(i));
}

namespace {

// The first factor is widened so that the whole product is computed in 64 bits.
int64_t volume(const inversion_params* rec)
{
    return int64_t(rec->nx) * rec->ny * rec->nz;
}

// Elements that still fit keep their values and new ones are zero. The type must be set
// beforehand, since it selects the buffer and doubles the length for complex data.
void resize(MemArray& a, int64_t planes)
{
    a.planes = planes;
    const auto n = static_cast<size_t>(a.planeSize() * planes);
    if (a.type == "n1")
        a.bytes.resize(n);
    else
        a.values.resize(a.type == "complex r4" ? 2 * n : n);
}

} // namespace

// Returns null when appending to a name that does not exist or when creation is refused, so
// callers must check before using firstPlane. The result points into outputs, so the entry has to
// stay there until the target's last step.
MemArray* MemoryHost::target(inversion_params* rec, int k, output_target* t, int a, int b,
    const std::string& type, bool fovSpacing, int64_t& firstPlane)
{
    const int64_t runPlanes = int64_t(k) * b * (t->extra_steps + t->n_steps);
    MemArray* arr = nullptr;
    if (t->written) {
        arr = static_cast<MemArray*>(t->result);
    } else if (t->append_offset != 0) {
        auto it = outputs.find(t->name ? t->name : "");
        if (it == outputs.end())
            return nullptr;
        arr = &it->second;
        // base takes the old plane count before resize() raises it, so the run's planes land
        // behind the existing ones.
        arr->base = arr->planes;
        resize(*arr, arr->planes + runPlanes);
        arr->undo.emplace_back("append");
    } else {
        const std::string name = t->name ? t->name : "";
        auto it = outputs.find(name);
        if (it == outputs.end()) {
            // Only a new name can be refused; overwriting an existing array goes ahead.
            if (refuseCreate) {
                history.emplace_back("image alloc failed");
                return nullptr;
            }
            arr = &outputs[name];
            arr->type = type;
            if (t->window_kind == 0x20000) {
                arr->window = true;
                arr->look = t->window;
                const int n[3] = { rec->nx, rec->ny, rec->nz };
                // With fovSpacing, a fov of 0.2 over 100 points gives a spacing of 2.
                for (int i = 0; i < 3; ++i)
                    arr->spacing[i] = fovSpacing ? rec->fov[i] * 1000.0f / float(n[i]) : 1.0f;
            }
        } else {
            arr = &it->second;
        }
        arr->type = type;
        arr->nx = rec->nx;
        arr->ny = rec->ny;
        arr->nz = rec->nz;
        arr->base = 0;
        resize(*arr, runPlanes);
    }
    if (!arr)
        return nullptr;
    // Each step holds b blocks of k planes, and a selects the block. With base 0, k = 2, b = 3,
    // step = 1 and a = 2 the first plane is 6 + 4 = 10.
    firstPlane = arr->base + int64_t(t->step) * k * b + int64_t(a) * k;
    // A store beyond the planes the run reserved grows the array rather than overflowing.
    if (firstPlane + k > arr->planes)
        resize(*arr, firstPlane + k);
    arr->modified = true;
    t->written = 1;
    t->result = arr;
    return arr;
}

void MemoryHost::store_planes(
    const float* data, inversion_params* rec, int k, output_target* t, int a, int b)
{
    int64_t first = 0;
    MemArray* arr = target(rec, k, t, a, b, "r4", true, first);
    if (!arr)
        return;
    const int64_t n = volume(rec) * k;
    std::copy(data, data + n, arr->values.begin() + first * volume(rec));
}

// The mask covers one volume and is applied to each of the k planes, but only if the target asks
// for it too.
void MemoryHost::store_real(const float* data, const unsigned char* mask, inversion_params* rec,
    int k, output_target* t, int a, int b)
{
    int64_t first = 0;
    MemArray* arr = target(rec, k, t, a, b, "r4", false, first);
    if (!arr)
        return;
    const int64_t n = volume(rec);
    float* out = arr->values.data() + first * n;
    for (int64_t p = 0; p < k; ++p)
        for (int64_t i = 0; i < n; ++i) {
            float v = data[p * n + i];
            if (mask && t->mask)
                v *= float(mask[i]);
            out[p * n + i] = v;
        }
}

void MemoryHost::store_complex(const float* data, inversion_params* rec, int k, output_target* t)
{
    int64_t first = 0;
    MemArray* arr = target(rec, k, t, 0, 1, "complex r4", true, first);
    if (!arr)
        return;
    const int64_t n = volume(rec);
    float* out = arr->values.data() + 2 * first * n;
    for (int64_t p = 0; p < k; ++p)
        for (int64_t i = 0; i < n; ++i) {
            // The source holds, per plane, n real values followed by n imaginary ones; the output
            // interleaves them. With n = 4, p = 1 and i = 2, data[10] and data[14] go to out[12]
            // and out[13].
            out[2 * (p * n + i)] = data[2 * p * n + i];
            out[2 * (p * n + i) + 1] = data[2 * p * n + n + i];
        }
}

void MemoryHost::store_mask(
    const unsigned char* mask, inversion_params* rec, output_target* t, int a, int b)
{
    int64_t first = 0;
    MemArray* arr = target(rec, 1, t, a, b, "n1", true, first);
    if (!arr)
        return;
    const int64_t n = volume(rec);
    std::copy(mask, mask + n, arr->bytes.begin() + first * n);
}

// Channel 1 is the imaginary part, 2 the magnitude, 3 the phase and any other the real part. An
// input without imaginary data counts as 0 there. If the input is shorter than count, the rest of
// the buffer is left untouched.
void MemoryHost::readChannel(const char* name, int channel, int64_t count, float* buffer)
{
    const MemInput& in = inputs.at(name ? name : "");
    for (int64_t i = 0; i < count && i < int64_t(in.re.size()); ++i) {
        const float re = in.re[size_t(i)];
        const float im = in.im.empty() ? 0.0f : in.im[size_t(i)];
        switch (channel) {
        case 1:
            buffer[i] = im;
            break;
        case 2:
            buffer[i] = std::hypot(re, im);
            break;
        case 3:
            buffer[i] = std::atan2(im, re);
            break;
        default:
            buffer[i] = re;
        }
    }
}

void MemoryHost::read_wave(inversion_params* rec, float* buffer)
{
    const int64_t n = volume(rec);
    // Harmonic complex input fills the second and third volumes of the buffer and leaves the first
    // one alone, so the buffer needs room for 3 * n floats.
    if (rec->harmonic_input && rec->wave_complex) {
        readChannel(rec->wave_name, 0, n, buffer + n);
        readChannel(rec->wave_name, 1, n, buffer + 2 * n);
        return;
    }
    readChannel(rec->wave_name, rec->wave_channel[0], n * rec->n_offsets, buffer);
}

void MemoryHost::read_wave_xyz(inversion_params* rec, int component, float* buffer)
{
    const char* names[3] = { rec->wave_name, rec->wave_name_y, rec->wave_name_z };
    const int c = std::clamp(component, 0, 2);
    const int64_t n = volume(rec);
    if (rec->harmonic_input) {
        readChannel(names[c], 0, n, buffer + n);
        readChannel(names[c], 1, n, buffer + 2 * n);
        return;
    }
    readChannel(names[c], rec->wave_channel[c], n * rec->n_offsets, buffer);
}

// Reduces the n_mag volumes to their voxelwise minimum: 5, 2 and 4 at a voxel give 2. With n_mag
// of 1 or less the first volume stands as read.
void MemoryHost::read_magnitude(inversion_params* rec, float* buffer)
{
    const int64_t n = volume(rec);
    readChannel(rec->mag_name, rec->mag_channel, n, buffer);
    std::vector<float> all(size_t(n * std::max(rec->n_mag, 1)));
    readChannel(rec->mag_name, rec->mag_channel, int64_t(all.size()), all.data());
    for (int v = 1; v < rec->n_mag; ++v)
        for (int64_t i = 0; i < n; ++i)
            buffer[i] = std::min(buffer[i], all[size_t(v * n + i)]);
}

void MemoryHost::read_magnitude_all(inversion_params* rec, float* buffer)
{
    readChannel(rec->mag_name, rec->mag_channel, volume(rec) * rec->n_offsets, buffer);
}

void MemoryHost::status_text(const char* text)
{
    statusCalls.emplace_back(text);
    // A leading carriage return replaces the current status, other text is appended: "10%"
    // followed by "\r20%" leaves "20%".
    if (text[0] == '\r')
        status = text + 1;
    else
        status += text;
}

void MemoryHost::spread(
    int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& body)
{
    // A negative count would turn into a huge one in the unsigned cast below.
    if (count <= 0)
        return;
    ParallelFor(uint64_t(count), uint64_t(std::max<int64_t>(grain, 1)),
        [&](uint64_t begin, uint64_t end) { body(int64_t(begin), int64_t(end)); });
}

void MemoryHost::status_clear()
{
    // The marker keeps the clearing visible in its place among the recorded texts.
    statusCalls.emplace_back("<clear>");
    status.clear();
}

std::string MemoryHost::historyLog() const
{
    std::string all;
    for (const auto& h : history)
        all += h;
    return all;
}

// Returns null for an unknown name, without creating an entry.
const MemArray* MemoryHost::output(const std::string& name) const
{
    auto it = outputs.find(name);
    return it == outputs.end() ? nullptr : &it->second;
}

} // namespace qv::test
