#pragma once
// Synthetic wave phantoms for the estimator tests: plane shear waves of known wavelength
// in 2-D and 3-D (real snapshots, complex harmonics and wrapped phase), a damped wave,
// and two regions of different wavelength joined with a continuous phase.
//
// Geometry: nx x ny (x nz) samples, x fastest; the field of view fov[a] in metres along
// axis a, so the pixel size is fov[a]/n[a]. Wavelengths are given in pixels along the
// direction of travel (pixel size of x).
//
// Also the helpers the step tests share: the record of a grid, output targets that live
// with the fixture and the planes of the outputs stored in the in-memory host.

#include "mrelib/params.h"
#include "tests/mrelib/memory_host.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

struct PhantomGrid {
    int nx = 128, ny = 128, nz = 1;
    float fov[3] = { 0.2f, 0.2f, 0.2f };

    int64_t size() const { return int64_t(nx) * ny * nz; }
    double pixel(int axis) const
    {
        return double(fov[axis]) / (axis == 0 ? nx : axis == 1 ? ny : nz);
    }
};

// A harmonic wave field u = A(r) exp(i phi(r)): the real and imaginary images (len each).
struct WaveField {
    std::vector<float> re, im;
    // re followed by im: the split (harmonic pair) layout.
    std::vector<float> pair() const;
    // The wrapped phase atan2(im, re).
    std::vector<float> phase() const;
};

// A plane wave of the given wavelength (metres) travelling along the unit direction
// (dx, dy, dz) (normalised here), amplitude 1, phase offset phi0; damping alpha (1/m)
// multiplies the amplitude by exp(-alpha * distance along the direction).
WaveField planeWave(const PhantomGrid& g, double wavelength, double dx, double dy, double dz,
    double phi0 = 0.0, double alpha = 0.0);

// A damped shear wave travelling along (dx, dy, dz) with the program's harmonic convention
// u(t) = Re(U exp(i omega t)): U = exp(-(alpha + i k) s), s the distance along the
// direction, so its complex wavenumber is k - i alpha and its attenuation alpha (1/m).
WaveField dampedWave(
    const PhantomGrid& g, double wavelength, double dx, double dy, double dz, double alpha);

// Two regions along an axis (0 x, 1 y, 2 z), the wave travelling along it: wavelength l1
// for index < split and l2 from split on (metres), the phase continuous across the split
// and linear in each region up to and including the split; amplitude 1.
WaveField twoRegions(const PhantomGrid& g, double l1, double l2, int split, int axis = 0);

// The grid of the pipeline-driver phantoms (and of the help pages' error table): pixels of
// 1.5625 mm, 128 x 48 in 2-D, 128 x 32 x 6 in 3-D.
PhantomGrid driverGrid(bool d3);

// An all-ones mask of len bytes with 0 within `border` samples of every edge of the
// grid (in z only when nz > 1).
std::vector<unsigned char> interiorMask(const PhantomGrid& g, int border);

// Statistics of values over the samples whose mask byte is non-zero.
struct Stats {
    double mean = 0, min = 0, max = 0, maxRelErr = 0;
    int64_t count = 0;
};
Stats statsInside(
    const std::vector<float>& v, const std::vector<unsigned char>& mask, double truth = 0.0);
Stats statsInside(const float* v, const std::vector<unsigned char>& mask, double truth = 0.0);

// A step's record for grid g: its sizes and field of view, the rest at their defaults.
inversion_params gridRecord(const PhantomGrid& g);
// A single-component driver's record for grid g: n offsets of the array "wave", magnitude
// "mag" (one offset) above a mask threshold of 40, one step, 60 Hz.
inversion_params driverRecord(const PhantomGrid& g, int n);

// The tool's end-of-run clean-up: every registered block, the FFT layer's tables and plans
// and the run's state.
void endOfRunCleanUp();

// The n offset images Re(U exp(i 2 pi h t / n)), t = 0 .. n-1, of a harmonic field U, one
// after another.
std::vector<float> offsetSeries(const WaveField& w, int n, int h = 1);

// Output targets owned by a test fixture: add(name) makes the target of one step named
// name (a text that outlives the target).
class OutputTargets {
public:
    output_target* add(const char* name);
    void clear() { targets_.clear(); }

private:
    std::vector<std::unique_ptr<output_target>> targets_;
};

// The stored output `name`; an empty array, and a failure of the running test, when the
// host has none.
const MemArray& outputOf(const MemoryHost& host, const std::string& name);

// Plane k of the stored output `name` (the imaginary parts with imag); empty, and a
// failure of the running test, when the host has no such output.
std::vector<float> outputPlane(
    const MemoryHost& host, const std::string& name, int64_t k, bool imag = false);

} // namespace qv::test
