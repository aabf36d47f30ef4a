// Order filters and morphology: the median and the sorted order of every line along one axis,
// the circular median over a box, and the running maximum (dilate) and minimum (erode).

#include "lang/builtins.h"

#include "arrayops/filters/box_filters.h"
#include "arrayops/frame/permute_sort.h"
#include "arrayops/statistics/mean_sd_median.h"
#include "core/data_space.h"
#include "core/ost_data.h"

#include <string>

namespace {

using namespace qv::lang;

using MedianWorker = void (*)(COstData&, const COstData&);
constexpr MedianWorker kMedian[kAxisCount]
    = { MedianX, MedianY, MedianZ, MedianT, MedianU, MedianV };

// The display texts of the steps; the t steps keep their historical spelling.
constexpr const char* kMedianText[kAxisCount] = { "median('x')", "median('y')", "median('z')",
    "median('t)", "median('u')", "median('v')" };
constexpr const char* kSortText[kAxisCount]
    = { "sort('x')", "sort('y')", "sort('z')", "sort('t)", "sort('u')", "sort('v')" };

// median step: arguments [d0].
template <int A>
int medianStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction(kMedianText[A]);
    return MessageStyle([&] {
        kMedian[A](*NewResult(result, temporaries), *arguments[0]);
        return 0;
    });
}

// The [before][axis][after] view of an array over its own buffer (owning nothing).
COstData sortView(const COstData& array, int axis)
{
    std::uint64_t before = 1, after = 1;
    for (int k = 0; k < axis; ++k)
        before *= array.GetRes(k);
    for (int k = axis + 1; k < kAxisCount; ++k)
        after *= array.GetRes(k);
    COstData view;
    view.CopyTypeResBuffer(array);
    view.SetRes(before, array.GetRes(axis), after, 1, 1, 1);
    return view;
}

// sort step: arguments [d0]; every line along the axis in ascending order.
template <int A> int sortStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction(kSortText[A]);
    return MessageStyle([&] {
        const COstData& d0 = *arguments[0];
        COstData& r = *NewResult(result, temporaries);
        r.CopyTypeRes(d0);
        r.AllocateOrThrow();
        COstData out = sortView(r, A);
        const COstData in = sortView(d0, A);
        SortLines(out, in);
        return 0;
    });
}

QV_STEP_TABLE(kMedianSteps, medianStep)
QV_STEP_TABLE(kSortSteps, sortStep)

} // namespace

int EvalMedian(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchOneAxis("median()", kMedianSteps, result, temporaries, arguments, count,
        { "EvalMedian", 6667 });
}

int EvalSort(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchOneAxis(
        "sort()", kSortSteps, result, temporaries, arguments, count, { "EvalSort", 9262 });
}

// cmedian(d0, options, res): arguments [res, options, d0]. Box sizes below 1 are refused by
// the filter, sizes of 2^31 or more here.
int EvalCMedian(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("cmedian()");
    return StepHistoryStyle("cmedian()", [&] {
        const COstData& d0 = *arguments[2];
        const COstData& res = *arguments[0];
        std::int32_t box[kAxisCount] = { 1, 1, 1, 1, 1, 1 };
        const std::uint64_t n = res.GetRes(0);
        for (std::uint64_t k = 0; k < n && k < std::uint64_t(kAxisCount); ++k)
            box[k] = SizeArgument32(res, k, kBoxTooLarge);
        const std::int32_t options = FirstInt32(*arguments[1]);
        if (std::uint32_t(options) > 3)
            throw "invalid i,q,mag,phase; must be between 0 and 3";
        MedianFilterCircular(*NewResult(result, temporaries), d0, box[0], box[1], box[2], box[3],
            box[4], box[5], options);
        return 0;
    });
}

// dilate(dim, d0, circular): arguments [circular, d0, dim].
int EvalDilate(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("dilate()");
    return MessageStyle([&] {
        const bool circular = FirstInt32(*arguments[0]) != 0;
        Dilate(*NewResult(result, temporaries), *arguments[2], *arguments[1], circular);
        return 0;
    });
}

int EvalErode(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("erode()");
    return MessageStyle([&] {
        const bool circular = FirstInt32(*arguments[0]) != 0;
        Erode(*NewResult(result, temporaries), *arguments[2], *arguments[1], circular);
        return 0;
    });
}
