// Data management, printing and random data: malloc makes a zero-filled array, free deletes a
// global array (closing the view that shows it), printf prints an array into the history
// through the checked formatter, select keeps the elements a mask marks, get_rgb hands back a
// palette's colours, and rand, srand and noise fill complex arrays with random numbers.

#include "lang/builtins.h"
#include "lang/palette_source.h"

#include "arrayops/frame/axes.h"
#include "arrayops/frame/complex_print.h"
#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/gather_scatter.h"
#include "arrayops/random/random.h"
#include "core/cursors.h"
#include "core/data_space.h"
#include "core/element_type.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/window_space.h"

#include <cstring>
#include <string>

namespace {

using namespace qv::lang;

PaletteLookup g_paletteLookup = nullptr;

// The view command that closes a view's frame and leaves its array alone.
constexpr int kCloseKeepData = 25516;
// Views that show an array in their first, second or third data slot.
constexpr int kAnySlot = 0x100000 | 0x400000 | 0x800000;

// The sizes x .. v of a resolution list: its first x-size elements (at most six) as 32-bit
// integers (the real part of complex elements; 2^31 or more refused); sizes it does not give
// are 1.
qv::Sizes listSizes(const COstData& list)
{
    if (!list.GetBuffer() || list.GetCount() == 0 || !qv::IsValidType(list.GetType()))
        throw "invalid value";
    qv::Sizes s;
    for (int k = 0; k < kAxisCount; ++k)
        s[k] = 1;
    const std::uint64_t n
        = list.GetRes(0) < std::uint64_t(kAxisCount) ? list.GetRes(0) : std::uint64_t(kAxisCount);
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::int32_t v = SizeArgument32(list, k);
        if (v < 1)
            throw "resolution must be positive";
        s[int(k)] = std::uint64_t(v);
    }
    return s;
}

void setSizes(COstData& r, ElementType type, const qv::Sizes& s)
{
    r.SetTypeRes(type, s[0], s[1], s[2], s[3], s[4], s[5]);
}

} // namespace

PaletteLookup SetPaletteLookup(PaletteLookup lookup)
{
    PaletteLookup previous = g_paletteLookup;
    g_paletteLookup = lookup;
    return previous;
}

void PaletteByName(const char* name, std::uint8_t rgb[256][3])
{
    if (g_paletteLookup) {
        g_paletteLookup(name ? name : "", rgb);
        return;
    }
    for (int k = 0; k < 256; ++k)
        rgb[k][0] = rgb[k][1] = rgb[k][2] = std::uint8_t(k);
}

// malloc: arguments [t, z, y, x, type].
int EvalMalloc(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("malloc()");
    return MessageStyle([&] {
        std::uint64_t n[4];
        for (int k = 0; k < 4; ++k)
            n[k] = qv::FirstAsUInt64(*arguments[3 - k]);
        std::string name;
        const ElementType type
            = ReadText(arguments[4], name) ? ParseTypeName(name.c_str()) : ElementType(-1);
        static const char* const kZero[4]
            = { "x resolution must be positive", "y resolution must be positive",
                  "z resolution must be positive", "t resolution must be positive" };
        for (int k = 0; k < 4; ++k)
            if (n[k] == 0)
                throw kZero[k];
        COstData& r = *NewResult(result, temporaries);
        r.SetTypeRes(type, n[0], n[1], n[2], n[3], 1, 1);
        // Refuses an unknown type and sizes whose byte count does not fit ("out of memory").
        r.AllocateOrThrow();
        std::memset(r.GetBuffer(), 0, std::size_t(r.GetBytes()));
        return 0;
    });
}

// free: arguments [d0]. No result.
int EvalFree(COstData** result, CDataSpace*, COstData** arguments, int)
{
    SetFunction("free()");
    *result = nullptr;
    COstData* array = arguments[0];
    CDataSpace& global = qv::globalDataSpace();
    // The array a name of the global space stands for (the equation form's "this") is the one
    // the running tool goes on to work with: it stays.
    if (global.IsDataValid(array) && array->IsHeldByName(&global)) {
        SetText(eval_err_message, "can not free data in use");
        return 1;
    }
    // The first view that shows the array closes keeping its data; deleting the array below
    // closes every other view of it before the record goes.
    if (CMdiView* view = qv::globalWindowSpace().FindView(array, kAnySlot))
        view->HandleCommand(kCloseKeepData);
    // Only the argument itself goes: an intermediate result, a script's own array or a
    // selection is no entry of the global space, even when it carries the name of one.
    // Names that stood for the array (a script's formals) lose it with it.
    if (global.DelData(array))
        return 0;
    HistoryCheck("eval_free", 5466);
    SetText(eval_err_message, "could not find data");
    return 1;
}

// printf: arguments [d0, format]. The format goes only through the checked formatter: one
// text conversion, or up to two floating conversions; anything else is refused. No result.
int EvalPrintf(COstData** result, CDataSpace*, COstData** arguments, int)
{
    SetFunction("printf()");
    *result = nullptr;
    return MessageStyle([&] {
        std::string format;
        if (!ReadText(arguments[1], format))
            throw "invalid print format";
        PrintF(format.c_str(), *arguments[0]);
        return 0;
    });
}

// select: arguments [d0, mask].
int EvalSelect(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("select()");
    return MessageStyle([&] {
        COstData& r = *NewResult(result, temporaries);
        Select(r, *arguments[1], *arguments[0]);
        return 0;
    });
}

// get_rgb: arguments [name]. n1 [3][256]: red, green and blue of each entry.
int EvalGetRgb(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("get_rgb()");
    return MessageStyle([&] {
        std::string name;
        ReadText(arguments[0], name);
        std::uint8_t rgb[256][3];
        PaletteByName(name.c_str(), rgb);
        COstData& r = *NewResult(result, temporaries);
        r.SetTypeRes(qv::kTypeN1, 3, 256, 1, 1, 1, 1);
        r.AllocateOrThrow();
        std::memcpy(r.GetBuffer(), rgb, sizeof rgb);
        return 0;
    });
}

// rand: arguments [list]. Failures go to the history.
int EvalRand(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("rand()");
    return HistoryStyle("rand", [&] {
        COstData& r = *NewResult(result, temporaries);
        setSizes(r, qv::kTypeComplexR4, listSizes(*arguments[0]));
        r.AllocateOrThrow();
        Rand(r);
        return 0;
    });
}

// srand: arguments [seed, list]. The seed is read first.
int EvalSRand(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("srand()");
    return HistoryStyle("srand", [&] {
        const auto seed = qv::FirstInteger<std::int32_t>(*arguments[0]);
        COstData& r = *NewResult(result, temporaries);
        setSizes(r, qv::kTypeComplexR4, listSizes(*arguments[1]));
        r.AllocateOrThrow();
        SRand(r, seed);
        return 0;
    });
}

// noise: arguments [res, sd, distribution]. Every failure, an unknown distribution included,
// is traced; the message is the thrown reason, or "noise() failed".
int EvalNoise(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("noise()");
    const char* reason = "noise() failed";
    try {
        COstData& r = *NewResult(result, temporaries);
        setSizes(r, qv::kTypeComplexR4, listSizes(*arguments[0]));
        std::string distribution;
        ReadText(arguments[2], distribution);
        NoiseNormal(r, distribution.c_str(), *arguments[1]);
        return 0;
    } catch (const char* text) {
        if (text)
            reason = text;
    } catch (...) {
        reason = UntextedReason(reason);
    }
    HistoryCheck("EvalNoise", 7910);
    SetText(eval_err_message, reason);
    return 1;
}
