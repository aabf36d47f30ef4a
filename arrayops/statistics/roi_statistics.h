#pragma once
// ROI statistics of the data views: mean and sample standard deviation, minimum and maximum
// of the displayed component inside the ROI, over one row of the current plane (X), the
// current plane (Xy) or every plane along the view's scroll axis (Xyz).
//
// The values come through the view cursor (bound to the view's array and placed at the
// current plane); before the pixels of row y are read the cursor takes the component the
// view shows for row y (plot line y of a 1-D view, the image's component of a 2-D view). The
// mask is the one ROI mask of the view's kind, fetched once and applied to every plane.
// Values that are not finite are left out, with one warning line in the history.
//
// The mean/sd operations answer the number of finite values used (mean in single precision,
// sd = sqrt(sum of squared deviations / (n - 1)) in double); the min/max operations answer
// the number of ROI pixels visited, finite or not. Without a mask all answer 0 and leave
// their outputs unchanged, except MinMaxXyz, which then visits every element (so the value
// range of an x-y plot covers all its data). An array with a size of 0 on any axis has no
// element: every operation visits none (not one plane of it) and answers 0. An exception is traced ("error caught: MeanSdXy:"
// and the line) and answers 0.

#include <cstdint>

class ViewCursor;

std::int64_t MeanSdX(ViewCursor& cursor, std::uint64_t line, float& mean, float& sd);
std::int64_t MeanSdXy(ViewCursor& cursor, float& mean, float& sd);
std::int64_t MeanSdXyz(ViewCursor& cursor, float& mean, float& sd);
std::int64_t MinMaxX(ViewCursor& cursor, std::uint64_t line, float& minimum, float& maximum);
std::int64_t MinMaxXy(ViewCursor& cursor, float& minimum, float& maximum);
std::int64_t MinMaxXyz(ViewCursor& cursor, float& minimum, float& maximum);
