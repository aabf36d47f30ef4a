/*
 * Connects the processing library to whichever host object is installed. The host_* functions turn
 * library calls into virtual calls on the object that mre_host() returns, and the store functions
 * drop calls that lack a target, a record or data. Until set_mre_host installs something, a
 * do-nothing host stands in, so results and text vanish without an error. The print and status
 * functions format their text here and pass the host finished strings. The two error functions
 * release library memory first and then throw, so control never returns to their caller.
 */
#include "mrelib/host.h"

#include "mrelib/alloc.h"

#include <cstdio>
#include <string>

namespace qv {

void MreHost::store_planes(const float*, inversion_params*, int, output_target*, int, int) { }
void MreHost::store_real(
    const float*, const unsigned char*, inversion_params*, int, output_target*, int, int)
{
}
void MreHost::store_complex(const float*, inversion_params*, int, output_target*) { }
void MreHost::store_mask(const unsigned char*, inversion_params*, output_target*, int, int) { }
void MreHost::read_wave(inversion_params*, float*) { }
void MreHost::read_wave_xyz(inversion_params*, int, float*) { }
void MreHost::read_magnitude(inversion_params*, float*) { }
void MreHost::read_magnitude_all(inversion_params*, float*) { }
void MreHost::history_text(const char*) { }
void MreHost::status_text(const char*) { }
void MreHost::status_clear() { }
// This default ignores the grain and makes a single call on the calling thread; a count of zero or
// less makes no call.
void MreHost::spread(
    int64_t count, int64_t, const std::function<void(int64_t, int64_t)>& body)
{
    if (count > 0)
        body(0, count);
}

void spread_tasks(int count, const std::function<void(int)>& task)
{
    // Task t stands at element 64 t: the pool's pieces start at multiples of 64, so each
    // task can be a piece of its own, and whatever the split it runs in exactly one piece.
    constexpr int64_t kStride = 64;
    if (count <= 0)
        return;
    mre_host().spread(int64_t(count) * kStride, kStride, [&](int64_t begin, int64_t end) {
        // Rounding begin up to a multiple of 64 leaves a task that starts before this piece to the
        // piece holding its first element. A piece [100, 200) starts at t = 163 / 64 = 2 and runs
        // tasks 2 and 3, at elements 128 and 192, then stops because 256 is past its end.
        for (int64_t t = (begin + kStride - 1) / kStride; t * kStride < end; ++t)
            task(int(t));
    });
}

namespace {

MreHost g_nullHost;
// Never null, so callers can dereference it without a check.
MreHost* g_host = &g_nullHost;

// Formats one or two values with a format of the library's own.
template <class... Args> std::string format(const char* fmt, Args... args)
{
    char buf[512];
    // snprintf returns the length of the whole text without its terminator, even when the buffer
    // was too short to hold it.
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    if (n < 0)
        return {};
    // The comparison is strict because the terminator needs a byte too: 511 characters fit in buf,
    // while 512 would be cut and go on to the exact-size pass.
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), fmt, args...);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

MreHost& mre_host()
{
    return *g_host;
}

MreHost* set_mre_host(MreHost* h)
{
    MreHost* previous = g_host == &g_nullHost ? nullptr : g_host;
    g_host = h ? h : &g_nullHost;
    return previous;
}

} // namespace qv

void host_store_planes(
    const float* data, inversion_params* rec, int k, void*, output_target* t, int a, int b)
{
    if (t && data && rec)
        qv::mre_host().store_planes(data, rec, k, t, a, b);
}

void host_store_plane(
    const float* data, inversion_params* rec, float, void*, output_target* t, int a, int b)
{
    host_store_planes(data, rec, 1, nullptr, t, a, b);
}

void host_store_real(const float* data, const unsigned char* mask, inversion_params* rec, int k,
    float, void*, output_target* t, int a, int b)
{
    // The mask is not part of the check: a null one is passed on and means unmasked data.
    if (t && data && rec)
        qv::mre_host().store_real(data, mask, rec, k, t, a, b);
}

void host_store_real_ex(const float* data, const unsigned char* mask, inversion_params* rec, int k,
    float scale, void* file, output_target* t, int, int a, int b)
{
    host_store_real(data, mask, rec, k, scale, file, t, a, b);
}

void host_store_complex(const float* data, inversion_params* rec, int k, output_target* t)
{
    if (t && data && rec)
        qv::mre_host().store_complex(data, rec, k, t);
}

void host_store_mask(
    const unsigned char* mask, inversion_params* rec, void*, output_target* t, int a, int b)
{
    if (t && mask && rec)
        qv::mre_host().store_mask(mask, rec, t, a, b);
}

void host_read_wave(inversion_params* rec, float* buffer)
{
    // Unlike the stores, the reads pass their pointers on unchecked. With the do-nothing host the
    // buffer keeps its former contents.
    qv::mre_host().read_wave(rec, buffer);
}

void host_read_wave_xyz(inversion_params* rec, int component, float* buffer)
{
    qv::mre_host().read_wave_xyz(rec, component, buffer);
}

void host_read_magnitude(inversion_params* rec, float* buffer)
{
    qv::mre_host().read_magnitude(rec, buffer);
}

void host_read_magnitude_xyz(inversion_params* rec, float* buffer)
{
    qv::mre_host().read_magnitude(rec, buffer);
}

void host_read_magnitude_all(inversion_params* rec, float* buffer)
{
    qv::mre_host().read_magnitude_all(rec, buffer);
}

void host_print_filter(const filter_params* f)
{
    if (!f)
        return;
    // Both cuts are read for every type, but only the band-pass texts print the second.
    const double c0 = f->cut[0], c1 = f->cut[1];
    std::string line;
    switch (f->type) {
    case 2:
        line = qv::format(
            "Gaussian LP filter, passing frequencies below %.1f cycles/FOV(x)\r\n", c0);
        break;
    case 3:
        line = qv::format(
            "Gaussian HP filter, Passing frequencies above %.1f cycles/FOV(x)\r\n", c0);
        break;
    case 4:
        line = qv::format(
            "Gaussian BP filter, Passing frequencies between %.1f and %.1f cycles/FOV(x)\r\n", c0,
            c1);
        break;
    case 5:
        line = qv::format(
            "Butterworth LP filter, passing frequencies below %.1f cycles/FOV(x)\r\n", c0);
        break;
    case 6:
        line = qv::format(
            "Butterworth HP filter, Passing frequencies above %.1f cycles/FOV(x)\r\n", c0);
        break;
    case 7:
        line = qv::format(
            "Butterworth BP filter, Passing frequencies between %.1f and %.1f cycles/FOV(x)\r\n",
            c0, c1);
        break;
    default:
        return;
    }
    // The texts above already end in "\r\n", so this bypasses host_print_line, which would add
    // another line end.
    qv::mre_host().history_text(line.c_str());
}

void host_error_exit()
{
    mem_free_all(0);
    throw qv::mre_out_of_memory();
}

void host_abandon_run(const char* reason)
{
    mem_free_all(0);
    // The reason is read after the blocks are freed, so it must not point into a block that
    // mem_free_all(0) releases. A null reason becomes an empty text because std::runtime_error
    // cannot be built from a null pointer.
    throw qv::mre_run_error(reason ? reason : "");
}

void host_print_line(const char* text)
{
    std::string line(text ? text : "");
    line += "\r\n";
    qv::mre_host().history_text(line.c_str());
}

void host_print_int(const char* format, int value)
{
    host_print_line(qv::format(format, value).c_str());
}

void host_print_int2(const char* format, int value1, int value2)
{
    host_print_line(qv::format(format, value1, value2).c_str());
}

void host_status_text(const char* text)
{
    qv::mre_host().status_text(text ? text : "");
}

void host_status_int(const char* format, int value)
{
    qv::mre_host().status_text(qv::format(format, value).c_str());
}

void host_status_float(const char* format, double value)
{
    // The test below looks at the formatted text, not the format: "\r%.1f" with 2.5 is sent as
    // "2.5". Only one leading carriage return is removed.
    std::string text = qv::format(format, value);
    // Always appended, even when the format begins with a carriage return.
    if (!text.empty() && text[0] == '\r')
        text.erase(0, 1);
    qv::mre_host().status_text(text.c_str());
}

void host_status_clear()
{
    qv::mre_host().status_clear();
}
