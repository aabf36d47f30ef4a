#pragma once
// An in-memory host for the processing library's tests: outputs land in a map by name,
// inputs are read from a map the test fills, and every history line and status text is
// recorded. Installed for the lifetime of a MemoryHostScope.

#include "mrelib/host.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qv::test {

// One output array: "r4", "complex r4" (interleaved pairs) or "n1".
struct MemArray {
    std::string type;
    int64_t nx = 0, ny = 0, nz = 0, planes = 0; // planes = size of the fourth axis
    std::vector<float> values; // r4 and complex r4
    std::vector<unsigned char> bytes; // n1
    float spacing[3] = { 1, 1, 1 };
    bool window = false; // a new 2-D window was opened for it
    std::string look; // the look of that window
    bool modified = false;
    int64_t base = 0; // first plane of the current run (after the old contents on append)
    std::vector<std::string> undo; // undo labels of replacing changes ("append")

    int64_t planeSize() const { return nx * ny * nz; }
    // Value v of plane p (complex: the real part of element v; imag = true for the other).
    float at(int64_t p, int64_t v, bool imag = false) const;
};

// One input array: real values, or complex when im is not empty.
struct MemInput {
    std::vector<float> re, im;
};

class MemoryHost : public MreHost {
public:
    std::map<std::string, MemArray> outputs;
    std::map<std::string, MemInput> inputs;
    std::vector<std::string> history; // each history_text call as given
    std::string status; // the status line as it stands
    std::vector<std::string> statusCalls; // every status_text call; "<clear>" for a clear
    bool refuseCreate = false; // array creation fails ("image alloc failed")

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
    void history_text(const char* text) override { history.emplace_back(text); }
    void status_text(const char* text) override;
    void status_clear() override;
    // On the pool of threads, as the program runs it.
    void spread(int64_t count, int64_t grain,
        const std::function<void(int64_t, int64_t)>& body) override;

    std::string historyLog() const;
    const MemArray* output(const std::string& name) const;

private:
    // The array of a store by the store rule and the first plane of the step's block;
    // null when nothing is to be stored.
    MemArray* target(inversion_params* rec, int k, output_target* t, int a, int b,
        const std::string& type, bool fovSpacing, int64_t& firstPlane);
    void readChannel(const char* name, int channel, int64_t count, float* buffer);
};

class MemoryHostScope {
public:
    MemoryHostScope()
        : scope_(host_)
    {
    }
    MemoryHost& operator*() { return host_; }
    MemoryHost* operator->() { return &host_; }

private:
    MemoryHost host_;
    ScopedMreHost scope_;
};

} // namespace qv::test
