// Linear resampling along the selected axes (interp) and phase unwrapping along one axis
// (wrap1d).

#include "lang/builtins.h"

#include "arrayops/fourier/interp.h"
#include "arrayops/unwrap/unwrap1d.h"
#include "core/data_space.h"
#include "core/ost_data.h"

namespace {

using namespace qv::lang;

using InterpWorker = void (*)(COstData&, const COstData&, std::uint64_t);
// Indexed by axis number, so the order x, y, z, t, u, v has to agree with the numbering IsAxis
// uses in EvalInterp.
constexpr InterpWorker kInterp[kAxisCount]
    = { InterpX, InterpY, InterpZ, InterpT, InterpU, InterpV };
using UnwrapWorker = void (*)(COstData&, const COstData&);
constexpr UnwrapWorker kUnwrap[kAxisCount]
    = { Unwrap1dX, Unwrap1dY, Unwrap1dZ, Unwrap1dT, Unwrap1dU, Unwrap1dV };

// wrap1d step: arguments [d0].
template <int A>
int unwrapStep(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    const std::string display = StepText("wrap1d", A);
    SetFunction(display.c_str());
    return StepHistoryStyle(display.c_str(), [&] {
        kUnwrap[A](*NewResult(result, temporaries), *arguments[0]);
        return 0;
    });
}

QV_STEP_TABLE(kUnwrapSteps, unwrapStep)

} // namespace

// interp(direction, d0, res): arguments [res, d0, direction]; every selected axis gets res
// samples, res at least 1.
int EvalInterp(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("interp()");
    return MessageStyle([&] {
        // Converted ahead of the loop, so a value that SizeArgument32 refuses fails the call even
        // when no axis is selected.
        const std::int32_t res = SizeArgument32(*arguments[0]);
        const COstData* direction = arguments[2];
        COstData* current = arguments[1];
        for (int axis = 0; axis < kAxisCount; ++axis) {
            if (!IsAxis(direction, axis))
                continue;
            // Tested only once an axis is selected: with none selected, a res of 0 passes and d0
            // itself becomes the result. The test also keeps a negative res from turning into a
            // huge unsigned size in the cast below.
            if (res < 1)
                throw "resolution must be positive";
            // Each pass writes a new record and the next pass reads it. A 10 by 20 array with x
            // and y selected and res 64 becomes 64 by 20, then 64 by 64.
            COstData* out = nullptr;
            NewResult(&out, temporaries);
            *result = out;
            kInterp[axis](*out, *current, std::uint64_t(res));
            current = out;
        }
        *result = current;
        return 0;
    });
}

int EvalWrap1d(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return DispatchOneAxis("wrap1d()", kUnwrapSteps, result, temporaries, arguments, count,
        { "EvalWrap1d", 10994 });
}
