// The look text block of workspace files: writing and reading.

#include "core/format_check.h"
#include "core/mdi_view.h"
#include "views/model/display_options.h"
#include "views/model/look.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// It is thrown as a plain int, so a caller has to catch int. ScanfLook also turns a failed
// allocation into it.
constexpr int kDamaged = 1; // thrown for a block that cannot be read
// The display components (value or real part, imaginary part, magnitude, phase) index the
// element cursors' routines: a component outside them is refused where it is read.
constexpr int kLastComponent = 3;

// The name is written with its equals sign and must be one of the plane keys ScanfLook knows. The
// palette line is left out when the plane has none, and scanPlane then leaves the palette it finds
// in place.
void printPlane(std::FILE* f, const char* name, const CLookPlane& p)
{
    std::fprintf(f, "%s=\n", name);
    std::fprintf(f, "zoom= %f %f\n", double(p.zoomX), double(p.zoomY));
    std::fprintf(f, "pan= %d %d\n", p.panX, p.panY);
    std::fprintf(f, "iqmp= %d\n", p.component);
    if (p.palette)
        std::fprintf(f, "palname= %s\n", p.palette->GetName().c_str());
    const WindowLevel& w = p.wl;
    std::fprintf(f, "window= %f\n", double(w.window));
    std::fprintf(f, "level= %f\n", double(w.level));
    std::fprintf(f, "datamin= %f\n", double(w.datamin));
    std::fprintf(f, "datamax= %f\n", double(w.datamax));
    std::fprintf(f, "inv= %d\n", w.inv);
    std::fprintf(f, "wscale= %d\n", w.wscale);
    std::fprintf(f, "nonlin= %f\n", double(w.nonlin));
    std::fprintf(f, "wlcycles= %d\n", w.wlcycles);
    std::fprintf(f, "endplane\n");
}

// A display component: a value its users can't take refuses the field, and the block is read
// on to its end so that whoever reads after it stands at the right place; the first refusal
// is kept for ScanfLook to throw once the block is read.
int scanComponent(OptionReader& r, const char* key, int& component, std::string& refused)
{
    try {
        return r.ScanIntIn(key, component, 0, kLastComponent);
    } catch (const qv::OptionFieldError& e) {
        if (refused.empty())
            refused = e.what();
        // 1 tells the caller that the key was recognised, so its chain of alternatives ends here
        // and the loop moves on to the next token.
        return 1;
    }
}

// A stated count: negative or past the limit makes the block damaged.
int checkedCount(int n, int limit)
{
    // The check comes before anything is sized by the count, so a damaged number can't lead to a
    // huge allocation or a long loop. Zero passes.
    if (n < 0 || n > limit)
        throw kDamaged;
    return n;
}

// A text read as a number format keeps only "default", "long_default" or a format of one
// floating conversion.
void sanitizeTickFormat(char* text, std::size_t size)
{
    if (std::strcmp(text, "default") == 0 || std::strcmp(text, "long_default") == 0)
        return;
    // The text ends up as the format for one floating value, so a conversion of another type, or a
    // second one, would read an argument that isn't there. Such a text is replaced by "default"
    // instead of making the whole block unreadable.
    if (!qv::IsFormatAllowed(text, qv::ConversionClass::Floating, 1))
        std::snprintf(text, size, "%s", "default");
}

// Writes key, the text's length, one blank and the text. The reader skips white space after
// the length, so leading white space is left out of what is written (and counted).
void printCounted(std::FILE* f, const char* key, const char* text, std::size_t size)
{
    // The search stops at size - 1, so an array without a terminator isn't read past its end. For
    // the key "str=" and the text "  T2", n is 4 and start is 2, and the line written is "str= 2
    // T2". A text of nothing but white space is written with length 0.
    std::size_t n = strnlen(text, size - 1);
    std::size_t start = 0;
    while (start < n && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n'
               || text[start] == '\r' || text[start] == '\v' || text[start] == '\f'))
        ++start;
    n -= start;
    std::fprintf(f, "%s %zu %.*s\n", key, n, static_cast<int>(n), text + start);
}

} // namespace

// Writes the block that ScanfLook reads, as keys followed by values. Each section ends with its
// own "end" or "endplane" and the block with "endlook", so a key changed here has to be changed in
// the matching scan method too.
void CLook::PrintfLook(std::FILE* f) const
{
    std::fprintf(f, "look= \n");
    std::fprintf(f, "radians= %i\n", radians);
    std::fprintf(f, "scroll_time= %i\n", scrollTime);
    std::fprintf(f, "roi_color= %i\n", static_cast<int>(roiColor));
    std::fprintf(f, "units= %i\n", units);
    // The planes written depend on the kind: slot 0 for a 2-D look, slots 1 to 3 for red, green
    // and blue. Other kinds write none.
    if (kind == CMdiView::kKind2d)
        printPlane(f, "palplane", planes[0]);
    if (kind == CMdiView::kKindRgb) {
        printPlane(f, "rplane", planes[1]);
        printPlane(f, "gplane", planes[2]);
        printPlane(f, "bplane", planes[3]);
    }
    // The count is written even when it is zero, so that reading clears arrows the look already
    // had. The same holds for the texts below.
    std::fprintf(f, "arrows= %i\n", static_cast<int>(arrows.size()));
    for (const auto& a : arrows) {
        std::fprintf(f, "start= %f %f\n", double(a->start[0]), double(a->start[1]));
        std::fprintf(f, "end= %f %f\n", double(a->end[0]), double(a->end[1]));
        std::fprintf(f, "arrow0= %i\n", a->arrow0);
        std::fprintf(f, "arrow1= %i\n", a->arrow1);
        std::fprintf(f, "thick= %i\n", a->thick);
        std::fprintf(f, "size= %i\n", a->size);
        std::fprintf(f, "color= %i\n", static_cast<int>(a->color));
        std::fprintf(f, "end \n");
    }
    std::fprintf(f, "text= %i\n", static_cast<int>(texts.size()));
    for (const auto& t : texts) {
        printCounted(f, "str=", t->str, sizeof t->str);
        std::fprintf(f, "pos= %f %f\n", double(t->pos[0]), double(t->pos[1]));
        PrintfFont(f, "font=", t->font);
        std::fprintf(f, "color= %i\n", static_cast<int>(t->color));
        std::fprintf(f, "hv= %d\n", t->hv);
        std::fprintf(f, "end \n");
    }
    // The value on the section's key line is the show flag itself, which scanLegend takes before
    // it looks for further keys.
    std::fprintf(f, "legend= %d\n", legend.show);
    std::fprintf(f, "pos= %f %f\n", double(legend.posX), double(legend.posY));
    std::fprintf(f, "llen= %f\n", double(legend.length));
    PrintfFont(f, "font=", legend.font);
    std::fprintf(f, "space= %i %i\n", legend.spaceX, legend.spaceY);
    std::fprintf(f, "end \n");
    // An empty list writes no section at all, and reading such a block leaves the lines of the
    // look as they are. A stated count of zero has the same effect in scanLines.
    if (!lines.empty()) {
        std::fprintf(f, "lines= %i\n", static_cast<int>(lines.size()));
        for (const CLookLine& l : lines) {
            // The label as its length, one blank and the label, so it reads back whole.
            printCounted(f, "text=", l.text, sizeof l.text);
            std::fprintf(f, "symbol= %i\n", l.symbol);
            std::fprintf(f, "line= %i\n", l.line);
            std::fprintf(f, "color= %i\n", static_cast<int>(l.color));
            std::fprintf(f, "thick= %i\n", l.thick);
            std::fprintf(f, "symsize= %i\n", l.symsize);
            std::fprintf(f, "overlay= %f\n", double(l.overlay));
            std::fprintf(f, "iqmp= %i\n", l.iqmp);
            std::fprintf(f, "iqmpy= %i\n", l.iqmpy);
            std::fprintf(f, "err_y= %i\n", l.errY);
            std::fprintf(f, "err_wings= %i\n", l.errWings);
            std::fprintf(f, "err_color= %i\n", static_cast<int>(l.errColor));
            std::fprintf(f, "err_xy= %i\n", l.errXy);
            std::fprintf(f, "end \n");
        }
    }
    std::fprintf(f, "screen=\n");
    std::fprintf(f, "pix_range= %d %d\n", screen.pixWidth, screen.pixHeight);
    std::fprintf(f, "usr_xrange= %f %f\n", double(screen.userX[0]), double(screen.userX[1]));
    std::fprintf(f, "usr_yrange= %f %f\n", double(screen.userY[0]), double(screen.userY[1]));
    std::fprintf(f, "zoom= %d\n", screen.zoom);
    std::fprintf(f, "bg= %d\n", static_cast<int>(screen.background));
    std::fprintf(f, "end \n");
    // scanAxes expects exactly this many xyz= blocks, so the count has to agree with the number of
    // filled slots written by the loop.
    std::fprintf(f, "naxis= %d\n", AxisCount());
    for (const auto& ap : axes) {
        if (!ap)
            continue;
        const CLookAxis& a = *ap;
        // xyz must come first in each block: scanAxes uses it to find the slot and treats any
        // other key in its place as damage.
        std::fprintf(f, "xyz= %d\n", a.xyz);
        std::fprintf(f, "show= %d\n", a.show);
        std::fprintf(f, "enable= %d\n", a.enable);
        std::fprintf(f, "ax_range= %f %f\n", double(a.range[0]), double(a.range[1]));
        std::fprintf(f, "showtick= %d\n", a.showtick);
        std::fprintf(f, "tick= %f\n", double(a.tick));
        std::fprintf(f, "ticklen= %d %d\n", a.ticklen[0], a.ticklen[1]);
        std::fprintf(f, "showmtick= %d\n", a.showmtick);
        std::fprintf(f, "minortick= %f\n", double(a.minortick));
        std::fprintf(f, "mticklen= %d %d\n", a.mticklen[0], a.mticklen[1]);
        std::fprintf(f, "ax_thick= %d\n", a.axThick);
        std::fprintf(f, "tk_thick= %d\n", a.tkThick);
        std::fprintf(f, "skipinter= %d\n", a.skipinter);
        std::fprintf(f, "label= %d\n", a.label);
        std::fprintf(f, "grid= %d\n", a.grid);
        std::fprintf(f, "textat= %d\n", a.textat);
        std::fprintf(f, "crossat= %f\n", double(a.crossat));
        std::fprintf(f, "tickoff= %f\n", double(a.tickoff));
        std::fprintf(f, "tickscale= %f\n", double(a.tickscale));
        // The precision caps the text at 127 characters, even if the array held no terminator.
        std::fprintf(f, "tickformat= %.127s\n", a.tickformat);
        PrintfFont(f, "font=", a.font);
        std::fprintf(f, "color= %i\n", static_cast<int>(a.color));
        std::fprintf(f, "end \n");
    }
    std::fprintf(f, "endlook \n");
}

// Tries one key after another against the current token and stops at the first that matches. False
// means the token is none of these, so the caller can go on with its own keys. Both scanPlane and
// the top level of ScanfLook use it.
bool CLook::ScanWindowLevel(OptionReader& r, WindowLevel& w)
{
    return r.ScanFloat("window=", w.window) || r.ScanFloat("level=", w.level)
        || r.ScanFloat("datamin=", w.datamin) || r.ScanFloat("datamax=", w.datamax)
        || r.ScanInt("inv=", w.inv) || r.ScanInt("wscale=", w.wscale)
        || r.ScanFloat("nonlin=", w.nonlin) || r.ScanInt("wlcycles=", w.wlcycles);
}

// Reads keys in whatever order they come until "endplane". A token that matches none of them is
// passed over, so an unknown key doesn't stop the reading. A refused component is noted in refused
// and reading goes on.
void CLook::scanPlane(OptionReader& r, CLookPlane& p, std::string& refused)
{
    char palname[128] = {};
    bool havePal = false;
    for (;;) {
        r.NextToken(1);
        if (r.IsKey("endplane"))
            break;
        if (r.ScanFloat2("zoom=", p.zoomX, p.zoomY))
            continue;
        if (r.ScanLine("palname=", palname, sizeof palname)) {
            havePal = true;
            continue;
        }
        if (ScanWindowLevel(r, p.wl))
            continue;
        if (r.ScanInt2("pan=", p.panX, p.panY))
            continue;
        if (scanComponent(r, "iqmp=", p.component, refused))
            continue;
    }
    // The palette is built once the section is complete, from the last name seen. Without a name
    // the plane keeps the palette it had.
    if (havePal) {
        auto pal = std::make_unique<CPal>();
        pal->SelectByName(palname);
        p.palette = std::move(pal);
    }
}

void CLook::scanAxisBlock(OptionReader& r, CLookAxis& a)
{
    // The reset comes before the keys are read, so a field the block doesn't mention holds its
    // reset value and not one from an earlier axis.
    a.ResetForBlock();
    for (;;) {
        r.NextToken(1);
        if (r.IsKey("end"))
            break;
        if (r.ScanInt("show=", a.show) || r.ScanInt("enable=", a.enable)
            || r.ScanInt("showtick=", a.showtick) || r.ScanInt("showmtick=", a.showmtick)
            || r.ScanFloat2("ax_range=", a.range[0], a.range[1]) || r.ScanFloat("tick=", a.tick)
            || r.ScanInt2("ticklen=", a.ticklen[0], a.ticklen[1])
            || r.ScanFloat("minortick=", a.minortick)
            || r.ScanInt2("mticklen=", a.mticklen[0], a.mticklen[1])
            || r.ScanInt("ax_thick=", a.axThick) || r.ScanInt("tk_thick=", a.tkThick)
            || r.ScanInt("skipinter=", a.skipinter) || r.ScanInt("grid=", a.grid)
            || r.ScanInt("label=", a.label) || r.ScanInt("textat=", a.textat)
            || r.ScanFloat("crossat=", a.crossat) || r.ScanFloat("tickoff=", a.tickoff)
            || r.ScanFloat("tickscale=", a.tickscale) || r.ScanFont("font=", a.font)
            || r.ScanColor("color=", a.color))
            continue;
        // The format stands apart from the chain above because it needs a second step: the text
        // must pass the check before it is used for tick labels.
        if (r.ScanLine("tickformat=", a.tickformat, sizeof a.tickformat))
            sanitizeTickFormat(a.tickformat, sizeof a.tickformat);
    }
}

void CLook::scanAxes(OptionReader& r)
{
    // The count is checked before the old axes are dropped, so a damaged count leaves them in
    // place.
    const int n = checkedCount(r.ReadInt(), kMaxAxes);
    for (auto& a : axes)
        a.reset();
    // The first n slots are filled beforehand, numbered from 1. The blocks that follow choose
    // their slot by their own xyz, so they may come in a different order, and a slot past the
    // first n is made when a block names it.
    for (int k = 0; k < n; ++k) {
        axes[std::size_t(k)] = std::make_unique<CLookAxis>();
        axes[std::size_t(k)]->xyz = k + 1;
    }
    for (int i = 0; i < n; ++i) {
        r.NextToken(1);
        if (!r.IsKey("xyz="))
            throw kDamaged;
        const int k = r.ReadInt();
        // The number becomes an array index as k - 1, so it must be 1 to 4 before the slot is
        // touched.
        if (k < 1 || k > 4)
            throw kDamaged;
        auto& slot = axes[std::size_t(k - 1)];
        if (!slot)
            slot = std::make_unique<CLookAxis>();
        slot->xyz = k;
        scanAxisBlock(r, *slot);
    }
}

// Reads the xaxis= and yaxis= sections, which describe an axis and the plot range together. They
// fill slot 0 or 1 and have no xyz= key.
void CLook::scanOldAxis(OptionReader& r, bool xAxis)
{
    int doAxis = 0;
    r.NextToken(1);
    // The first token is used up whether or not it is doaxis=; without that key the section counts
    // as having no axis.
    if (r.IsKey("doaxis="))
        doAxis = r.ReadInt();
    float plt[2] = { 0.0f, 0.0f };
    bool havePlt = false;
    auto& slot = axes[xAxis ? 0 : 1];
    if (doAxis) {
        if (!slot)
            slot = std::make_unique<CLookAxis>();
        CLookAxis& a = *slot;
        // These sections have no keys for enable, show, showtick, showmtick, label, textat,
        // tickoff or the two thicknesses, so the values set here are the ones the axis ends up
        // with. The other fields are starting values that a key below may replace.
        a.xyz = xAxis ? 1 : 2;
        a.enable = 1;
        a.show = 0;
        a.showtick = 1;
        a.ticklen[0] = 5;
        a.ticklen[1] = 0;
        a.mticklen[0] = 2;
        a.mticklen[1] = 0;
        a.label = 1;
        a.textat = a.skipinter = a.grid = a.showmtick = 0;
        a.minortick = a.tickoff = 0.0f;
        a.tickscale = 1.0f;
        a.axThick = a.tkThick = 1;
        a.font = qv::views::DefaultFont();
        a.color = qv::views::kWindowTextColor;
        for (;;) {
            r.NextToken(1);
            if (r.IsKey("end"))
                break;
            if (r.ScanFloat2("plt_range=", plt[0], plt[1])) {
                havePlt = true;
                continue;
            }
            int fontSize = 0;
            if (r.ScanInt("fontsize=", fontSize)) {
                // fontsize= changes just the height and leaves the rest of the font held so far.
                a.font.height = fontSize;
                continue;
            }
            if (r.ScanFloat2("ax_range=", a.range[0], a.range[1]) || r.ScanFloat("tick=", a.tick)
                || r.ScanInt2("ticklen=", a.ticklen[0], a.ticklen[1])
                || r.ScanFloat("minortick=", a.minortick)
                || r.ScanInt2("mticklen=", a.mticklen[0], a.mticklen[1])
                || r.ScanInt("skipinter=", a.skipinter) || r.ScanInt("grid=", a.grid)
                || r.ScanFloat("crossat=", a.crossat) || r.ScanFloat("tickscale=", a.tickscale)
                || r.ScanFont("font=", a.font) || r.ScanColor("color=", a.color))
                continue;
            if (r.ScanLine("tickformat=", a.tickformat, sizeof a.tickformat))
                sanitizeTickFormat(a.tickformat, sizeof a.tickformat);
        }
    } else {
        // With no axis to fill, the section is still read to its "end" for the sake of plt_range,
        // and a slot filled earlier isn't changed.
        for (;;) {
            r.NextToken(1);
            if (r.IsKey("end"))
                break;
            if (r.ScanFloat2("plt_range=", plt[0], plt[1]))
                havePlt = true;
        }
    }
    // The flag keeps the 0, 0 starting values from overwriting the plot range when the section
    // gave none.
    if (havePlt) {
        float* range = xAxis ? screen.userX : screen.userY;
        range[0] = plt[0];
        range[1] = plt[1];
    }
    // This happens for each such section, with or without an axis. A screen= section that comes
    // later can set these again, while one read earlier loses its pixel size and background.
    screen.pixWidth = screen.pixHeight = 0;
    screen.background = qv::views::kWindowColor;
}

void CLook::scanArrows(OptionReader& r)
{
    // A damaged count is thrown before the present arrows are cleared. Each arrow joins the list
    // only after its "end" has been read, so a block that breaks off halfway adds nothing.
    const int n = checkedCount(r.ReadInt(), kMaxItems);
    arrows.clear();
    for (int i = 0; i < n; ++i) {
        auto a = std::make_unique<LookArrow>();
        a->color = qv::views::kWindowTextColor;
        for (;;) {
            r.NextToken(1);
            if (r.IsKey("end"))
                break;
            (void)(r.ScanFloat2("start=", a->start[0], a->start[1])
                || r.ScanFloat2("end=", a->end[0], a->end[1]) || r.ScanInt("arrow0=", a->arrow0)
                || r.ScanInt("arrow1=", a->arrow1) || r.ScanInt("thick=", a->thick)
                || r.ScanInt("size=", a->size) || r.ScanColor("color=", a->color));
        }
        arrows.push_back(std::move(a));
    }
}

void CLook::scanTexts(OptionReader& r)
{
    const int n = checkedCount(r.ReadInt(), kMaxItems);
    texts.clear();
    for (int i = 0; i < n; ++i) {
        auto t = std::make_unique<LookText>();
        // Font and colour get the window defaults first, for blocks that leave out either key.
        t->font = qv::views::DefaultFont();
        t->color = qv::views::kWindowTextColor;
        for (;;) {
            r.NextToken(1);
            if (r.IsKey("end"))
                break;
            int fontSize = 0;
            if (r.ScanInt("fontsize=", fontSize)) {
                // A bare size sets the height in the font held so far, so where both keys occur
                // their order decides the result.
                t->font.height = fontSize;
                continue;
            }
            (void)(r.ScanCountedText("str=", t->str, sizeof t->str)
                || r.ScanFloat2("pos=", t->pos[0], t->pos[1]) || r.ScanFont("font=", t->font)
                || r.ScanColor("color=", t->color) || r.ScanInt("hv=", t->hv));
        }
        texts.push_back(std::move(t));
    }
}

void CLook::scanLines(OptionReader& r, std::string& refused)
{
    const int n = checkedCount(r.ReadInt(), kMaxItems);
    if (n == 0)
        return;
    // The lines start with the options of the look's kind, which is why kind has to be set before
    // reading. The keys of each block then replace those values one by one, and a key that is
    // absent leaves the option in force.
    NewLines(n);
    for (CLookLine& l : lines) {
        for (;;) {
            r.NextToken(1);
            if (r.IsKey("end"))
                break;
            (void)(r.ScanCountedText("text=", l.text, sizeof l.text)
                || r.ScanInt("symbol=", l.symbol) || r.ScanInt("line=", l.line)
                || r.ScanColor("color=", l.color) || r.ScanInt("thick=", l.thick)
                || r.ScanInt("symsize=", l.symsize) || r.ScanFloat("overlay=", l.overlay)
                || scanComponent(r, "iqmp=", l.iqmp, refused)
                || scanComponent(r, "iqmpy=", l.iqmpy, refused)
                || r.ScanInt("err_y=", l.errY) || r.ScanInt("err_wings=", l.errWings)
                || r.ScanColor("err_color=", l.errColor) || r.ScanInt("err_xy=", l.errXy));
        }
    }
}

// The show flag comes from the number after legend=, and a dolegend= key inside the section can
// still replace it.
void CLook::scanLegend(OptionReader& r)
{
    legend.font = qv::views::DefaultFont();
    legend.show = r.ReadInt();
    for (;;) {
        r.NextToken(1);
        if (r.IsKey("end"))
            break;
        (void)(r.ScanInt("dolegend=", legend.show)
            || r.ScanFloat2("pos=", legend.posX, legend.posY)
            || r.ScanFloat("llen=", legend.length) || r.ScanFont("font=", legend.font)
            || r.ScanInt2("space=", legend.spaceX, legend.spaceY));
    }
}

void CLook::scanScreen(OptionReader& r)
{
    // zoom is 1 for a section without the key, while fitted looks store 0. The pixel size and the
    // user ranges aren't reset and keep their values if their keys are absent.
    screen.zoom = 1;
    screen.background = qv::views::kWindowColor;
    for (;;) {
        r.NextToken(1);
        if (r.IsKey("end"))
            break;
        int clip = 0;
        if (r.ScanInt("clip=", clip)) {
            // The clip value is read in both formats, so its number is never left over as a token,
            // but only in the old format does it count, and there it sets both entries.
            if (!r.IsNewFormat())
                screen.clip[0] = screen.clip[1] = clip;
            continue;
        }
        (void)(r.ScanInt2("pix_range=", screen.pixWidth, screen.pixHeight)
            || r.ScanFloat2("usr_xrange=", screen.userX[0], screen.userX[1])
            || r.ScanFloat2("usr_yrange=", screen.userY[0], screen.userY[1])
            || r.ScanInt("zoom=", screen.zoom) || r.ScanColor("bg=", screen.background));
    }
}

// Each section method reads up to its own end mark, so the next token seen by this loop is again a
// top-level key. That nesting is what lets text= mean a number of texts here and a line's label
// inside scanLines. Sections may come in any order, and those that are absent leave their part of
// the look alone.
void CLook::ScanfLook(OptionReader& r)
{
    int palIndex = -1;
    bool havePalKey = false;
    char palName[128] = {};
    std::string refused;
    try {
        for (;;) {
            r.NextToken(1);
            if (r.IsKey("endlook"))
                break;
            if (r.IsKey("legend=")) {
                scanLegend(r);
            } else if (r.IsKey("screen=")) {
                scanScreen(r);
            } else if (r.IsKey("naxis=")) {
                scanAxes(r);
            } else if (r.IsKey("arrows=")) {
                scanArrows(r);
            } else if (r.IsKey("lines=")) {
                scanLines(r, refused);
            } else if (r.IsKey("text=")) {
                scanTexts(r);
            } else if (r.IsKey("palplane=")) {
                scanPlane(r, planes[0], refused);
            } else if (r.IsKey("rplane=")) {
                scanPlane(r, planes[1], refused);
            } else if (r.IsKey("gplane=")) {
                scanPlane(r, planes[2], refused);
            } else if (r.IsKey("bplane=")) {
                scanPlane(r, planes[3], refused);
            } else if (r.IsKey("xaxis=")) {
                scanOldAxis(r, true);
            } else if (r.IsKey("yaxis=")) {
                scanOldAxis(r, false);
            } else if (r.ScanInt("scroll_time=", scrollTime) || r.ScanInt("radians=", radians)
                || r.ScanInt("units=", units) || r.ScanColor("roi_color=", roiColor)
                || ScanWindowLevel(r, planes[0].wl)) {
            } else if (r.ScanInt("pal=", palIndex)) {
                // The index and the name are only noted here. Either key may come first, and the
                // choice between them is made after the loop.
                havePalKey = true;
            } else if (r.ScanLine("palname=", palName, sizeof palName)
                || r.ScanLine("pal_data=", palName, sizeof palName)) {
                havePalKey = true;
            }
        }
    } catch (const std::bad_alloc&) {
        // A caller thus has one thing to catch for a block that can't be taken in. What was read
        // before the failure stays in the look.
        throw kDamaged;
    }
    if (havePalKey) {
        const char* name = palName;
        // A stated index of 0 or more wins over a name, whichever came first. The resulting
        // palette goes to slot 0 and replaces one that a palplane= section may have set.
        if (palIndex >= 0)
            // A built-in index outside the table names no palette: grey.
            name = palIndex < CPal::kBuiltinCount ? CPal::kNames[palIndex] : "grey";
        auto pal = std::make_unique<CPal>();
        pal->SelectByName(name);
        planes[0].palette = std::move(pal);
    }
    if (!refused.empty())
        throw qv::OptionFieldError(refused);
}
