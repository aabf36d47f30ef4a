// Sinc, mean and Gaussian kernels, the radial band-pass and the directional wedge.

#include "arrayops/filters/kernels.h"

#include "arrayops/filters/separable.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// Every element := (product of f(i, n, the axis's parameter) over the six axes, 0).
template <class F> void writePerAxis(COstData& array, const float (&p)[6], F f)
{
    // The parameters are indexed by axis number, so callers must list them in the order x, y, z,
    // t, u, v. An axis of length 1 gets the factor 1 and its parameter is ignored.
    qv::WriteWeights(array, qv::FactorsOf(array, [&](int axis, std::uint64_t i, std::uint64_t n) {
        return f(i, n, p[axis]);
    }));
}

// Samples sin(f pi k) / (pi k) at the distance k from the centre. For n = 5 the centre i = 2 has k
// = 0 and takes the limit f; for n = 4, k runs -1.5, -0.5, 0.5, 1.5 and the limit is not used.
float lowPass(std::uint64_t i, std::uint64_t n, float f)
{
    const double k = double(i) - double(n - 1) / 2.0;
    const float t = float(kPi * k);
    return t != 0.0f ? std::sin(f * t) / t : f;
}

// The full-band sinc minus the low-pass one, with the limit 1 - f at the centre. For odd n, sin(t)
// is nearly 0 off the centre, leaving the negated low-pass; for even n, k is a half-integer and
// sin(t) is about 1 or -1, so the term must stay.
float highPass(std::uint64_t i, std::uint64_t n, float f)
{
    const float k = float(double(i) - double(n - 1) / 2.0);
    const float t = 3.1415927f * k;
    return t != 0.0f ? (std::sin(t) - std::sin(f * t)) / t : 1.0f - f;
}

// w is the distance at which the factor falls to 1/e, about 0.368, not a standard deviation.
float gaussian(std::uint64_t i, std::uint64_t n, float w)
{
    const float d = float(std::fabs(double(i) - double(n - 1) / 2.0));
    return std::exp(-(d * d) / (w * w));
}

} // namespace

void SincLowPass(COstData& array, float fx, float fy, float fz, float ft, float fu, float fv)
{
    writePerAxis(array, { fx, fy, fz, ft, fu, fv }, &lowPass);
}

void SincHighPass(COstData& array, float fx, float fy, float fz, float ft, float fu, float fv)
{
    writePerAxis(array, { fx, fy, fz, ft, fu, fv }, &highPass);
}

void KernelMean(COstData& array)
{
    const float v = 1.0f / float(array.GetCount());
    if (!qv::IsValidType(array.GetType()) || !array.GetBuffer())
        return;
    const int parts = array.GetComponents();
    qv::DispatchType<10>(array.GetBaseType(), [&](auto b) {
        using B = qv::BaseT<decltype(b)::value>;
        B* out = static_cast<B*>(array.GetBuffer());
        for (std::uint64_t i = 0, n = array.GetCount(); i < n; ++i) {
            // Real and imaginary parts are interleaved and the count is in elements, so a complex
            // element becomes (1/N, 0).
            out[i * parts] = qv::ConvertValue<B>(v);
            if (parts == 2)
                out[i * parts + 1] = B(0);
        }
    });
}

void KernelGaussian(COstData& array, float wx, float wy, float wz, float wt, float wu, float wv)
{
    writePerAxis(array, { wx, wy, wz, wt, wu, wv }, &gaussian);
    // The writer above returns silently for an invalid type or a missing buffer, so the test is
    // repeated before the buffer is read back.
    if (!qv::IsValidType(array.GetType()) || !array.GetBuffer())
        return;
    const int parts = array.GetComponents();
    qv::DispatchType<10>(array.GetBaseType(), [&](auto b) {
        using B = qv::BaseT<decltype(b)::value>;
        B* out = static_cast<B*>(array.GetBuffer());
        const std::uint64_t n = array.GetCount();
        // Sums the values as stored, after conversion to the element type. Real parts suffice
        // because the imaginary parts were just set to 0.
        float sum = 0.0f;
        for (std::uint64_t i = 0; i < n; ++i)
            sum += float(out[i * parts]);
        if (sum == 0.0f)
            return; // every product underflowed: the zeros stay
        const float inverse = 1.0f / sum;
        for (std::uint64_t i = 0; i < n; ++i)
            out[i * parts] = qv::ConvertValue<B>(float(out[i * parts]) * inverse);
    });
}

// Computes sqrt(1 / (1 + q^(2 order))), where q is 0 at r^2 = rLow * rHigh and 1 or -1 at the band
// edges. With radii 2 and 8, r = 4 gives 1, and r = 2 gives q = (16 - 4) / (2 * 6) = 1 and so
// 0.707.
void RadialBandpass2d(float* plane, std::uint64_t nx, std::uint64_t ny, float sx, float sy,
    float rLow, float rHigh, std::int32_t order)
{
    const std::int64_t cx = std::int64_t(nx / 2), cy = std::int64_t(ny / 2);
    // Widened before doubling so that no 32-bit order overflows. The power is even, which makes
    // the sign of q irrelevant.
    const std::int64_t power = 2 * std::int64_t(order);
    const std::uint64_t magnitude = std::uint64_t(power < 0 ? -power : power);
    for (std::uint64_t i = 0; i < ny; ++i)
        for (std::uint64_t j = 0; j < nx; ++j) {
            const float x = float(std::int64_t(j) - cx) * sx;
            const float y = float(std::int64_t(i) - cy) * sy;
            const float r2 = x * x + y * y;
            const float r = std::sqrt(r2);
            const float q = (rLow * rHigh - r2) / (r * (rHigh - rLow));
            float p = 1.0f;
            // Order 0 keeps p = 1, so the whole plane becomes 0.707, the centre included.
            if (magnitude != 0) {
                if (q != q) {
                    // 0/0: the centre with a zero radius, or the one radius of a band of
                    // width 0; both are the limit of the pass band.
                    plane[i * nx + j] = 1.0f;
                    continue;
                }
                float base = q;
                // Power by repeated squaring: order 3 gives magnitude 6, binary 110, so p collects
                // base^2 and base^4.
                for (std::uint64_t e = magnitude; e != 0; e >>= 1) {
                    if (e & 1)
                        p *= base;
                    base *= base;
                }
                // A negative order inverts p and turns the pass band into a stop band: q = 0 gives
                // p = infinity and the output 0.
                if (power < 0)
                    p = 1.0f / p;
            }
            plane[i * nx + j] = float(std::sqrt(1.0 / (1.0 + double(p))));
        }
}

void DirectionalFilter2d(float* plane, std::uint64_t nx, std::uint64_t ny, float sx, float sy,
    float angle, float sharpness)
{
    // At 1 the wedge is a half-plane, the widest opening that the two edge tests below can
    // describe.
    const float d = sharpness < 1.0f ? 1.0f : sharpness;
    const double theta = double(angle) / 180.0 * kPi;
    // Half the opening angle: sharpness 3 gives 30 degrees to each side of the direction.
    const double h = kPi / double(2.0f * d);
    const double cLow = std::cos(theta - h), sLow = std::sin(theta - h);
    const double cHigh = std::cos(theta + h), sHigh = std::sin(theta + h);
    const double ax = double(sx) / double(nx), ay = double(sy) / double(ny);
    const std::int64_t cx = std::int64_t(nx / 2), cy = std::int64_t(ny / 2);
    for (std::uint64_t i = 0; i < ny; ++i)
        for (std::uint64_t j = 0; j < nx; ++j) {
            const std::int64_t kx = std::int64_t(j) - cx, ky = std::int64_t(i) - cy;
            float& out = plane[i * nx + j];
            // The centre has no direction; without this case it would pass both edge tests and get
            // a weight that depends on the angle.
            if (kx == 0 && ky == 0) {
                out = 1.0f;
                continue;
            }
            const double X = double(kx) * ax, Y = double(ky) * ay;
            // Signs of cross products with the two edge directions: a point clockwise of the low
            // edge or anticlockwise of the high one is outside. Points exactly on an edge go on to
            // the cosine.
            if (X * sLow > Y * cLow || Y * cHigh > X * sHigh) {
                out = 0.0f;
                continue;
            }
            // Scaling by d puts the zeros of the cosine on the wedge edges. With angle 0 and
            // sharpness 3, a point at 15 degrees gets cos^2(45 degrees) = 0.5.
            const double c = std::cos(double(d) * (std::atan2(Y, X) - theta));
            out = float(c * c);
        }
}
