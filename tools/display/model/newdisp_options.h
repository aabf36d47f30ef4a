#pragma once
// The new-display owners' preference blocks: the 1-D and 2-D owners write theirs, the RGB
// and x-y owners only read their keys. Each Scanf reads one token's value when the token is
// one of its keys and answers 1; values out of range leave the field as it was.

#include "views/model/display_options.h"

#include <cstdio>

class OptionReader;

namespace qv::display {

// The largest plot side (pixels) and scroll period (ms) a preferences file may set.
inline constexpr int kMaxPlotSide = 16384;
inline constexpr int kMaxScrollTime = 3600000;

void PrintfNew1dOptions(std::FILE* file, const CNew1d& o);
int ScanfNew1dOption(OptionReader& reader, CNew1d& o);
void PrintfNew2dOptions(std::FILE* file, const CNew2d& o);
int ScanfNew2dOption(OptionReader& reader, CNew2d& o);
int ScanfNewRgbOption(OptionReader& reader, CNewRgb& o);
int ScanfNewXyOption(OptionReader& reader, CNewXy& o);

// A scroll time or plot side read from outside: kept only when positive and at most limit.
bool InRange(int value, int limit);

} // namespace qv::display
