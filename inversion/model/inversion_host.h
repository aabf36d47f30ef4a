#pragma once
// The processing library's host over the data space: it reads the magnitude and phase
// arrays named in the driver record, makes, re-shapes or extends the named output arrays
// that the output targets describe, asks the views for a 2-D window on every new output
// that wants one, sends the library's lines to the history and its progress to the status
// window of the inversion form.
//
// Store rule (one pattern for every store; v = nx * ny * nz, N = the images one store
// call's output holds per step, M = N * the target's step count):
// - first store of a run (`written` 0):
//   - extend (`append_offset` not 0): the array `name` grows by M images (along z when its
//     t size is 1, else along t) with an undo step "append"; an array that is missing, of
//     another element type or of other x, y, z sizes is left alone and nothing is stored;
//   - window (`window_kind` 0x20000): an existing array is re-shaped to M images, a new one
//     is made with spacings fov * 1000 / n mm and shown in a new 2-D window;
//   - otherwise: re-shaped, or made with spacings 1;
// - every store writes at `append_offset` + (step * N + index * images per call) * v
//   elements; a write that would leave the array is refused with a history line.

#include "core/data_space.h"
#include "inversion/model/step_record.h"
#include "mrelib/host.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

// Where the library's progress shows: the inversion form's status line.
class StatusWindow {
public:
    virtual ~StatusWindow() = default;
    virtual void setStatusText(std::string_view text) = 0;
};

// The inversion's one reading of an input array through a component selector (0 value or
// real part, 1 imaginary part, 2 magnitude, 3 phase; any other reads values): count elements
// from element first, as floats, into out with the given stride. A real element is its own
// value, with imaginary part 0, magnitude |value| and phase 0 (a real number has no phase),
// as the element cursors read it; a complex element gives its real or imaginary part, its
// modulus or its angle atan2(im, re), as phase() and mag() give them. The array holds at
// least first + count elements.
void ReadInputValues(const COstData& array, int selector, uint64_t first, uint64_t count,
    float* out, int64_t outStride = 1);

// The magnitude of one volume of `volume` voxels as a run reads it: the selected component
// of offset 0, then voxel by voxel the smaller of it and each further offset's, the offsets
// lying one after another in the array (along t, along z, or z = slices x offsets alike).
// The array holds at least volume x offsets elements.
void MagnitudeMinimum(
    const COstData& array, int selector, uint64_t volume, uint64_t offsets, float* out);

// A step's output holds new values: its views redraw it and take its window and level anew
// from what it now holds.
void MarkNewValues(COstData& array);

// A read of an input array that does not hold what the record asks for.
class InversionInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InversionHost : public MreHost {
public:
    // The arrays live in space (the global data space when null).
    explicit InversionHost(CDataSpace* space = nullptr);

    // Every input array the library reads from now on is noted in record (none when null).
    void NoteReadsIn(StepRecord* record) { reads_ = record; }

    void store_planes(
        const float* data, inversion_params* rec, int k, output_target* t, int a, int b) override;
    void store_real(const float* data, const unsigned char* mask, inversion_params* rec, int k,
        output_target* t, int a, int b) override;
    void store_complex(const float* data, inversion_params* rec, int k, output_target* t) override;
    void store_mask(
        const unsigned char* mask, inversion_params* rec, output_target* t, int a, int b) override;
    void read_wave(inversion_params* rec, float* buffer) override;
    void read_wave_xyz(inversion_params* rec, int component, float* buffer) override;
    void read_magnitude(inversion_params* rec, float* buffer) override;
    void read_magnitude_all(inversion_params* rec, float* buffer) override;
    void history_text(const char* text) override;
    void status_text(const char* text) override;
    void status_clear() override;
    // On the program's pool of threads.
    void spread(int64_t count, int64_t grain,
        const std::function<void(int64_t, int64_t)>& body) override;

    // A new array of n images (nx x ny x nz x n; nz and n merged into z when either is 1);
    // null, with "image alloc failed" in the history, on failure.
    COstData* CreateImage(
        const inversion_params* rec, const char* name, int64_t n, ElementType type);
    // Gives the array those sizes and type, keeping its data when the element count and type
    // already agree; false when no buffer could be had.
    static bool ResizeImage(
        COstData* array, const inversion_params* rec, int64_t n, ElementType type);

private:
    struct Store {
        COstData* array = nullptr;
        char* at = nullptr; // where this call writes
        bool opened = false; // made by this call with a window to open
    };
    // The array and the write position of one store call by the store rule; array null when
    // nothing is to be stored. perCall images of v elements are written at image index.
    Store prepare(const inversion_params* rec, output_target* t, int64_t imagesPerStep,
        int64_t index, int64_t perCall, ElementType type, bool fovSpacing);
    COstData* extend(
        const inversion_params* rec, output_target* t, int64_t images, ElementType type);
    void finish(Store& s, output_target* t, int component);
    // The input array `name`, holding at least needed elements; throws (with a history
    // line) when it is missing or smaller.
    const COstData& input(const char* name, int64_t needed);
    // The input array `name` converted to floats through a component selector: count
    // elements from element first into out (stride 1). Throws when it holds fewer.
    void readComponent(const char* name, int selector, int64_t first, int64_t count, float* out,
        int64_t outStride = 1);

    CDataSpace* space_;
    StepRecord* reads_ = nullptr;
};

} // namespace qv

// The status window the library's progress goes to (null: none); the inversion form
// registers its own while it exists.
void host_set_status_window(qv::StatusWindow* window);
// The status line as it stands.
const std::string& host_status_line();
// Status text formatted with two integers: a format that begins with a carriage return
// replaces the line (without the carriage return), any other is appended. Formats with
// anything but two integer conversions show nothing.
void host_status_int2(const char* format, int a, int b);
