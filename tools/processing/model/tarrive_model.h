#pragma once
// The time-arrival tool's arithmetic without widgets: per pixel of a time series along z, the
// time at which the signal first exceeds a row-dependent threshold, peaks, or rises most.

#include "core/ost_data.h"

#include <cstdint>

namespace qv::proc {

// ORDER: the "show" combo.
enum ArrivalMeasure : int { kFirstArrive = 0, kPeak = 1, kBiggestSlope = 2 };
// ORDER: the "background" combo.
enum ArrivalBackground : int { kOriginalValue = 0, kZero = 1, kIntervalBeforeStart = 2 };

struct ArrivalParams {
    float start = 0;
    float interval = 0;
    float from = 0; // threshold at row 0
    float to = 0;   // threshold reached at row ny
    int measure = kFirstArrive;
    int background = kOriginalValue;
};

// The arrival time of one series of n samples under threshold thr.
float ArrivalTime(const float* v, std::uint64_t n, float thr, const ArrivalParams& p);

// Fills work (already typed and sized nx x ny, allocated) from the first x-y-z volume of the
// input: real types by value, complex ones by magnitude; times converted to work's type.
void MapArrivalTimes(const COstData& input, COstData& work, const ArrivalParams& p);

} // namespace qv::proc
