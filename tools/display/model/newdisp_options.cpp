/*
 * Turns the new-display owners' settings into preference lines and reads them back one token at a
 * time. Two shared readers do the matching: one for the 1-D and x-y owners, one for the 2-D and
 * RGB owners, each building its keys from an owner prefix. The public readers first try a key of
 * their own where they have one, then pass the token on. A reader stops at the first key that
 * matches, so one call consumes at most one option. Keys are written and read as literal text, so
 * a key changed in a writer must change in its reader too.
 */
#include "tools/display/model/newdisp_options.h"

#include "core/option_reader.h"

#include <string>

namespace qv::display {

// Zero fails as well as negatives, and the limit itself passes: with limit 16384, 1 and 16384 are
// kept, 0 and 16385 are not.
bool InRange(int value, int limit)
{
    return value > 0 && value <= limit;
}

namespace {

// The keys the 1-D and x-y owners share, with the owner's prefix ("1d_" or "xy_").
int scanLineOptions(OptionReader& r, CNew1d& o, const char* prefix)
{
    // Returns a temporary string, so c_str() on it is valid only until the end of the full
    // expression; each result goes straight into a scan call and is never stored.
    auto key = [prefix](const char* rest) { return std::string(prefix) + rest; };
    unsigned hex = 0;
    struct HexField {
        const char* key;
        std::uint32_t* field;
    };
    // The table points into the caller's record, so a match writes the owner's field directly. A
    // new colour needs one more entry here and, for the 1-D owner, a line in its writer.
    const HexField hexFields[] = { { "roicolor=", &o.roicolor }, { "linecolor=", &o.linecolor },
        { "linecolor2=", &o.linecolor2 }, { "axiscolor=", &o.axiscolor },
        { "backcolor=", &o.backcolor } };
    for (const HexField& f : hexFields)
        if (r.ScanHex(key(f.key).c_str(), hex)) {
            *f.field = hex;
            return 1;
        }
    struct IntField {
        const char* key;
        std::int32_t* field;
    };
    // ORDER: the options keep the axes as left, right, bottom, top.
    const IntField intFields[] = { { "iqmp=", &o.iqmp }, { "ncolor=", &o.ncolor },
        { "thick=", &o.thick }, { "symbol=", &o.symbol }, { "symsize=", &o.symsize },
        { "axis_left=", &o.axisOn[0] }, { "axis_right=", &o.axisOn[1] },
        { "axis_bottom=", &o.axisOn[2] }, { "axis_top=", &o.axisOn[3] },
        { "axis_left_text=", &o.axisText[0] }, { "axis_right_text=", &o.axisText[1] },
        { "axis_bottom_text=", &o.axisText[2] }, { "axis_top_text=", &o.axisText[3] },
        { "lines_overlayed=", &o.linesOverlayed } };
    for (const IntField& f : intFields)
        if (r.ScanInt(key(f.key).c_str(), *f.field))
            return 1;
    // Values with a limit are read into locals first, because scanning straight into the record
    // would overwrite the old setting before the check.
    int a = 0, b = 0;
    if (r.ScanInt(key("scroll_time(ms)=").c_str(), a)) {
        if (InRange(a, kMaxScrollTime))
            o.scrollTime = a;
        // Answers 1 even when the value was rejected: the token was this key and has been used up,
        // so no other reader should be offered it.
        return 1;
    }
    if (r.ScanInt2(key("plotsize(pixels)=").c_str(), a, b)) {
        // Both sides must pass or neither is stored: "800 0" leaves the old width and height
        // together.
        if (InRange(a, kMaxPlotSide) && InRange(b, kMaxPlotSide)) {
            o.plotWidth = a;
            o.plotHeight = b;
        }
        return 1;
    }
    if (r.ScanFont(key("axisfont=").c_str(), o.axisfont)) {
        // Forces a terminator into the last byte, so later code can treat the face name as a C
        // string however long the name read was.
        o.axisfont.faceName[sizeof o.axisfont.faceName - 1] = 0;
        return 1;
    }
    // The last key tried, so its answer also tells the caller whether the token belonged to this
    // owner at all.
    return r.ScanLine(key("nameformat=").c_str(), o.nameformat, sizeof o.nameformat);
}

} // namespace

// The names after "1d_" must stay equal to the keys in scanLineOptions, or a saved value is not
// found on reading. Colours go out in hexadecimal because they are read with ScanHex.
void PrintfNew1dOptions(std::FILE* f, const CNew1d& o)
{
    std::fprintf(f, "\n// 1d plot options\n");
    std::fprintf(f, "1d_nameformat= %.127s\n", o.nameformat);
    std::fprintf(f, "1d_roicolor= %x\n", unsigned(o.roicolor));
    std::fprintf(f, "1d_ncolor= %d\n", o.ncolor);
    std::fprintf(f, "1d_thick= %d\n", o.thick);
    std::fprintf(f, "1d_symbol= %d\n", o.symbol);
    std::fprintf(f, "1d_symsize= %d\n", o.symsize);
    std::fprintf(f, "1d_linecolor= %x\n", unsigned(o.linecolor));
    std::fprintf(f, "1d_linecolor2= %x\n", unsigned(o.linecolor2));
    std::fprintf(f, "1d_axiscolor= %x\n", unsigned(o.axiscolor));
    std::fprintf(f, "1d_backcolor= %x\n", unsigned(o.backcolor));
    std::fprintf(f, "1d_scroll_time(ms)= %d\n", o.scrollTime);
    std::fprintf(f, "1d_plotsize(pixels)= %d %d\n", o.plotWidth, o.plotHeight);
    // The lines run top, bottom, left, right while the arrays hold left, right, bottom, top, hence
    // the indices 3, 2, 0, 1.
    std::fprintf(f, "1d_axis_top= %d\n", o.axisOn[3]);
    std::fprintf(f, "1d_axis_bottom= %d\n", o.axisOn[2]);
    std::fprintf(f, "1d_axis_left= %d\n", o.axisOn[0]);
    std::fprintf(f, "1d_axis_right= %d\n", o.axisOn[1]);
    std::fprintf(f, "1d_axis_top_text= %d\n", o.axisText[3]);
    std::fprintf(f, "1d_axis_bottom_text= %d\n", o.axisText[2]);
    std::fprintf(f, "1d_axis_left_text= %d\n", o.axisText[0]);
    std::fprintf(f, "1d_axis_right_text= %d\n", o.axisText[1]);
    std::fprintf(f, "1d_lines_overlayed= %d\n", o.linesOverlayed);
    PrintfFont(f, "1d_axisfont=", o.axisfont);
}

int ScanfNew1dOption(OptionReader& reader, CNew1d& o)
{
    return scanLineOptions(reader, o, "1d_");
}

int ScanfNewXyOption(OptionReader& reader, CNewXy& o)
{
    if (reader.ScanInt("xy_iqmp_y=", o.iqmpY))
        return 1;
    return scanLineOptions(reader, o, "xy_");
}

void PrintfNew2dOptions(std::FILE* f, const CNew2d& o)
{
    std::fprintf(f, "\n// 2d plot options\n");
    std::fprintf(f, "2d_nameformat= %.127s\n", o.nameformat);
    std::fprintf(f, "2d_iqmp= %d\n", o.iqmp);
    std::fprintf(f, "2d_palname= %.127s\n", o.palname);
    std::fprintf(f, "2d_roicolor= %x\n", unsigned(o.roicolor));
    std::fprintf(f, "2d_scroll_time(ms)= %d\n", o.scrollTime);
    std::fprintf(f, "2d_radians= %d\n", o.radians);
    std::fprintf(f, "2d_units= %d\n", o.units);
}

namespace {

// A template because it serves two record types; R needs roicolor, scrollTime, radians, units and
// nameformat. The iqmp keys come in complete rather than prefixed, since the RGB ones start with
// "r_", "g_" and "b_" instead of "rgb_". Both iqmps and iqmpKeys must hold nIqmp entries.
template <class R>
int scanImageOptions(OptionReader& r, R& o, const char* prefix, std::int32_t* iqmps,
    const char* const* iqmpKeys, int nIqmp)
{
    auto key = [prefix](const char* rest) { return std::string(prefix) + rest; };
    for (int i = 0; i < nIqmp; ++i)
        if (r.ScanInt(iqmpKeys[i], iqmps[i]))
            return 1;
    unsigned hex = 0;
    if (r.ScanHex(key("roicolor=").c_str(), hex)) {
        o.roicolor = hex;
        return 1;
    }
    int a = 0;
    if (r.ScanInt(key("scroll_time(ms)=").c_str(), a)) {
        if (InRange(a, kMaxScrollTime))
            o.scrollTime = a;
        return 1;
    }
    if (r.ScanInt(key("radians=").c_str(), o.radians) || r.ScanInt(key("units=").c_str(), o.units))
        return 1;
    return r.ScanLine(key("nameformat=").c_str(), o.nameformat, sizeof o.nameformat);
}

} // namespace

int ScanfNew2dOption(OptionReader& reader, CNew2d& o)
{
    static const char* const keys[] = { "2d_iqmp=" };
    if (reader.ScanLine("2d_palname=", o.palname, sizeof o.palname))
        return 1;
    return scanImageOptions(reader, o, "2d_", &o.iqmp, keys, 1);
}

int ScanfNewRgbOption(OptionReader& reader, CNewRgb& o)
{
    // The key order fixes the slots: "r_iqmp=" fills o.iqmp[0], "g_iqmp=" o.iqmp[1] and "b_iqmp="
    // o.iqmp[2].
    static const char* const keys[] = { "r_iqmp=", "g_iqmp=", "b_iqmp=" };
    return scanImageOptions(reader, o, "rgb_", o.iqmp, keys, 3);
}

} // namespace qv::display
