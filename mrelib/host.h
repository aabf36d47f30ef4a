#pragma once
// The host callbacks: how the processing library reads its inputs, stores its results,
// writes history lines and the tool's status line. The library never touches the
// application's arrays or windows itself; the wave-inversion tool installs one table of
// functions (a MreHost) before a run, and tests install an in-memory host.
//
// N below is nx * ny * nz of the record passed in.
//
// Store rule that every store entry follows: (1) when the target's `written` is set the
// array is the target's `result` and the step's block starts at plane step*k*b; (2) else
// when `append_offset` is not 0 the array `name` is looked up (missing: nothing stored)
// and grown along its last axis by the planes of the run, the data going after the old
// contents; (3) else when `window_kind` is 0x20000 the array is reshaped to
// nx x ny x nz x k*b*(extra_steps + n_steps), or created so (spacing fov*1000/n mm) and
// shown in a new 2-D window; (4) else reshaped or created with spacing 1. The k planes go
// to plane a*k of the step's block and `written` becomes 1.

#include "mrelib/params.h"

#include <new>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace qv {

// The library's out-of-memory exception. host_error_exit raises it after releasing every
// block that is not kept; it unwinds through the library into the tool.
class mre_out_of_memory : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "out of memory"; }
};

// A run abandoned for a reason of its own (an argument no step can work with); what() is
// the reason. host_abandon_run raises it after releasing every block that is not kept.
class mre_run_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The table of host functions. Every entry has a do-nothing default.
class MreHost {
public:
    MreHost() = default;
    MreHost(const MreHost&) = delete;
    MreHost& operator=(const MreHost&) = delete;
    virtual ~MreHost() = default;

    // k planes of N floats into an "r4" array by the store rule.
    virtual void store_planes(
        const float* data, inversion_params* rec, int k, output_target* t, int a, int b);
    // As store_planes, except that an array created for a new window gets spacing 1 and,
    // when mask is given and the target's `mask` is set, every value is multiplied by its
    // mask byte (the mask repeats for every plane).
    virtual void store_real(const float* data, const unsigned char* mask, inversion_params* rec,
        int k, output_target* t, int a, int b);
    // k harmonic pairs (N real values, then N imaginary values) into a "complex r4" array
    // by the store rule with index 0 and count 1.
    virtual void store_complex(const float* data, inversion_params* rec, int k, output_target* t);
    // N bytes into an "n1" array by the store rule with k = 1.
    virtual void store_mask(
        const unsigned char* mask, inversion_params* rec, output_target* t, int a, int b);
    // The wave array `wave_name` (see host_read_wave below).
    virtual void read_wave(inversion_params* rec, float* buffer);
    // The wave array of component 0..2 (`wave_name`, `wave_name_y`, `wave_name_z`).
    virtual void read_wave_xyz(inversion_params* rec, int component, float* buffer);
    // The first magnitude volume, then the per-pixel minimum with each further one.
    virtual void read_magnitude(inversion_params* rec, float* buffer);
    // All N * n_offsets magnitude values.
    virtual void read_magnitude_all(inversion_params* rec, float* buffer);
    // Appends text to the history log as it stands.
    virtual void history_text(const char* text);
    // Writes to the tool's status line: a text whose first character is a carriage
    // return replaces the line, any other text is appended.
    virtual void status_text(const char* text);
    // Empties the status line.
    virtual void status_clear();
    // Runs body(begin, end) over pieces that together cover [0, count), each of at least
    // grain elements, perhaps at once on several threads (the program's pool); returns when
    // every piece has run. A piece must not throw. The default runs one piece here.
    virtual void spread(int64_t count, int64_t grain,
        const std::function<void(int64_t begin, int64_t end)>& body);
};

// The installed host; never null (a do-nothing host when none is installed).
MreHost& mre_host();

// Runs task(t) for every t in [0, count) through the host's spread, perhaps several at once
// (each task once, as a piece of its own where the pieces allow). A task must not throw.
void spread_tasks(int count, const std::function<void(int task)>& task);
// Installs a host (not owned) and returns the one it replaces; nullptr restores the
// do-nothing host.
MreHost* set_mre_host(MreHost* h);

class ScopedMreHost {
public:
    explicit ScopedMreHost(MreHost& h)
        : previous_(set_mre_host(&h))
    {
    }
    ScopedMreHost(const ScopedMreHost&) = delete;
    ScopedMreHost& operator=(const ScopedMreHost&) = delete;
    ~ScopedMreHost() { set_mre_host(previous_); }

private:
    MreHost* previous_;
};

} // namespace qv

// The callbacks as the library calls them. A null target skips the store without any
// message. The file-handle arguments are never used; the library passes null.
void host_store_planes(
    const float* data, inversion_params* rec, int k, void* file, output_target* t, int a, int b);
void host_store_plane(const float* data, inversion_params* rec, float scale, void* file,
    output_target* t, int a, int b);
void host_store_real(const float* data, const unsigned char* mask, inversion_params* rec, int k,
    float scale, void* file, output_target* t, int a, int b);
void host_store_real_ex(const float* data, const unsigned char* mask, inversion_params* rec, int k,
    float scale, void* file, output_target* t, int extra, int a, int b);
void host_store_complex(const float* data, inversion_params* rec, int k, output_target* t);
void host_store_mask(
    const unsigned char* mask, inversion_params* rec, void* file, output_target* t, int a, int b);

// With harmonic_input and wave_complex: N complex elements, real parts into buffer + N,
// imaginary parts into buffer + 2N. Otherwise the first n_offsets * N values of channel
// wave_channel[0] (0 i, 1 q, 2 magnitude, 3 phase).
void host_read_wave(inversion_params* rec, float* buffer);
void host_read_wave_xyz(inversion_params* rec, int component, float* buffer);
void host_read_magnitude(inversion_params* rec, float* buffer);
void host_read_magnitude_xyz(inversion_params* rec, float* buffer);
void host_read_magnitude_all(inversion_params* rec, float* buffer);

// One history line describing a frequency filter (types 2..7); other types add nothing.
void host_print_filter(const filter_params* f);
// Frees every block that is not kept (mem_free_all(0)) and raises qv::mre_out_of_memory.
[[noreturn]] void host_error_exit();
// Frees every block that is not kept (mem_free_all(0)) and raises qv::mre_run_error with
// the reason.
[[noreturn]] void host_abandon_run(const char* reason);
// History lines: the text (formatted with one or two integers), then "\r\n". The formats
// are the library's own constants.
void host_print_line(const char* text);
void host_print_int(const char* format, int value);
void host_print_int2(const char* format, int value1, int value2);
// Status line: host_status_text and host_status_int replace the line when the text
// (format) begins with a carriage return, else append; host_status_float appends.
void host_status_text(const char* text);
void host_status_int(const char* format, int value);
void host_status_float(const char* format, double value);
void host_status_clear();
