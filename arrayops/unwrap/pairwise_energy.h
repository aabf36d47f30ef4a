#pragma once
// The reduction of one two-label pairwise term to cut capacities, shared by the 2-D and 3-D
// graph-cut unwrappers. Label 1 (the value shifted by s) means the sink side.

#include <cmath>

namespace qv::unwrap {

// The terms of the pair (p, q) with values vp, vq and step s, all in single precision: t for
// p and u for q (a positive one is a capacity from the source, a negative one one to the
// sink) and w for the link p -> q (counted only when positive). False when a value or an
// energy is not finite: such a pair adds nothing.
inline bool pairTerms(float vp, float vq, float s, float& t, float& u, float& w)
{
    const float e00 = (vp - vq) * (vp - vq);
    const float a10 = (s + vp) - vq;
    const float e10 = a10 * a10;
    const float a01 = vp - (s + vq);
    const float e01 = a01 * a01;
    const float a11 = (s + vp) - (s + vq);
    const float e11 = a11 * a11;
    t = e10 - e00;
    u = e11 - e10;
    w = ((e10 + e01) - e00) - e11;
    return std::isfinite(t) && std::isfinite(u) && std::isfinite(w);
}

// Adds the capacities of the pair (p, q).
inline void addPairEnergy(float vp, float vq, float s, float& sourceP, float& sinkP, float& sourceQ,
    float& sinkQ, float& edge)
{
    float t = 0.0f, u = 0.0f, w = 0.0f;
    if (!pairTerms(vp, vq, s, t, u, w))
        return;
    if (t > 0.0f)
        sourceP += t;
    else
        sinkP += -t;
    if (u > 0.0f)
        sourceQ += u;
    else
        sinkQ += -u;
    if (w > 0.0f)
        edge += w;
}

} // namespace qv::unwrap
