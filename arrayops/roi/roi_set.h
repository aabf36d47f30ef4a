#pragma once
// Setting the ROI arrays from data and gathering the pixels inside the 2-D ROI. All three are
// throwing workers: a failure writes "error caught: <worker>:" and the line to the history and
// goes on to the caller as the same exception (a constant text).
//
// Set1dRoi: "roi_x" := i4 [2] from the source's elements 0 and 1 (x size >= 2, else "x
// resolution must be at least 2"); the 1-D views switch to the x range.
// Set2dRoi: by the exact kind text "draw", "ellip", "rect", "x" or "y" (else "invalid roi
// type"): "roi_draw" complex i4 [nx of the source], "roi_ellip" and "roi_rect" complex i4 [2],
// "roi_x" i4 [2], "roi_y" i4 [1][2] from the source's first elements; the 2-D views switch to
// mode 6, 5, 4, 2 or 3. Values are read as unsigned 64-bit numbers (real sources give
// imaginary parts 0) and converted to the ROI array's type. Each ROI array takes its new
// content as an undoable change labelled "set roi".
// Roi2dPointsTo1d: destination := the source's pixels inside the 2-D views' mask, plane k of
// the source filling row k (x size the mask's pixel count, y size 1), in memory order.

#include "core/ost_data.h"

void Set1dRoi(const COstData& source);
void Set2dRoi(const char* kind, const COstData& source);
void Roi2dPointsTo1d(COstData& destination, const COstData& source);
