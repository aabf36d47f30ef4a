// The ROI built-ins: the regions drawn in the views live as reserved arrays of the global data
// space ("roi_x", "roi_y", "roi_rect", "roi_ellip", "roi_draw", "roi_mask"), so a line can cut
// data out by them (crop1d, crop2d, points2d), overwrite their inside or outside (fill1d,
// fill2d, strip1d, strip2d) or define them from data as if drawn (set1droi, set2droi).

#include "lang/builtins.h"

#include "arrayops/roi/roi_model.h"
#include "arrayops/roi/roi_set.h"
#include "core/ost_data.h"

#include <string>

namespace {

using namespace qv::lang;

using RoiWorker = int (CRoi::*)(COstData&, const COstData&, const COstData&);

// fill1d, fill2d, strip1d, strip2d: arguments [fill, d0]; the worker reports its own failures.
int fillWorker(RoiWorker worker, COstData** result, CDataSpace* temporaries, COstData** arguments)
{
    COstData& r = *NewResult(result, temporaries);
    return (qv::roiModel().*worker)(r, *arguments[1], *arguments[0]);
}

} // namespace

// crop1d: arguments [d0]. Only while the 1-D views show the x range.
int EvalCrop1d(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("crop1d()");
    return MessageStyle([&] {
        if (qv::Overlay1d() != kRoiXRange)
            throw "define roi for 1d plots";
        COstData& r = *NewResult(result, temporaries);
        return qv::roiModel().Crop1dRoi(r, *arguments[0]);
    });
}

// crop2d: arguments [d0]. Only while the 2-D views' ROI mode has its ROI.
int EvalCrop2d(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("crop2d()");
    return MessageStyle([&] {
        if (!qv::RoiDefined2d())
            throw "define roi for 2d image";
        COstData& r = *NewResult(result, temporaries);
        return qv::roiModel().Crop2dRoi(r, *arguments[0]);
    });
}

int EvalFill1d(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("fill1d()");
    return MessageStyle(
        [&] { return fillWorker(&CRoi::Fill1dRoiAll, result, temporaries, arguments); });
}

int EvalFill2d(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("fill2d()");
    return MessageStyle(
        [&] { return fillWorker(&CRoi::Fill2dRoiAll, result, temporaries, arguments); });
}

int EvalStrip1d(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("strip1d()");
    return HistoryStyle(
        "strip1d", [&] { return fillWorker(&CRoi::Keep1dRoiAll, result, temporaries, arguments); });
}

int EvalStrip2d(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("strip2d()");
    return HistoryStyle(
        "strip2d", [&] { return fillWorker(&CRoi::Keep2dRoiAll, result, temporaries, arguments); });
}

// points2d: arguments [d0]. [n][1][z][t][u][v]: the pixels inside the 2-D ROI, per plane.
int EvalPoints2d(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("points2d()");
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        Roi2dPointsTo1d(r, *arguments[0]);
        return 0;
    });
}

// set1droi: arguments [d0]. Sets "roi_x" and yields no value.
int EvalSet1dRoi(COstData** result, CDataSpace*, COstData** arguments, int)
{
    SetFunction("set1droi()");
    *result = nullptr;
    return MessageStyle([&] {
        Set1dRoi(*arguments[0]);
        return 0;
    });
}

// set2droi: arguments [d0, type]. Sets the ROI of that type and yields no value.
int EvalSet2dRoi(COstData** result, CDataSpace*, COstData** arguments, int)
{
    SetFunction("set2droi()");
    *result = nullptr;
    return MessageStyle([&] {
        std::string kind;
        if (!ReadText(arguments[1], kind))
            throw "invalid roi type";
        Set2dRoi(kind.c_str(), *arguments[0]);
        return 0;
    });
}
