#pragma once
// CLook: how one data view looks apart from its data: kind, legend, plot area, axes, arrows,
// free texts, plot lines, scroll period, ROI colour, units and radians, and the image planes
// with their window/level and palettes. Saved in workspace files as the text block from
// "look=" to "endlook" (PrintfLook / ScanfLook).
//
// The block is outside input: ScanfLook bounds every count and text and throws the integer 1
// for a damaged block (the workspace reader then stops as for a damaged file); the end of the
// file throws -1 from the token reader.

#include "core/option_reader.h"
#include "views/model/palette.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class COstData;
class CLook;
struct CNew1d;

// The default font of legends, axes and texts.
qv::FontRecord DefaultLookFont();

struct WindowLevel {
    float window = 0.0f;
    float level = 0.0f;
    std::int32_t inv = 0;
    std::int32_t wlcycles = 1;
    std::int32_t wscale = 0; // 0 linear, 1 logarithmic, 2 exponential
    float nonlin = 5.0f;
    float datamax = 0.0f;
    float datamin = 0.0f;

    static void Copy(WindowLevel& destination, const WindowLevel& source) { destination = source; }
};

class CLookPlane {
public:
    CLookPlane() = default;
    CLookPlane(const CLookPlane&) = delete;
    CLookPlane& operator=(const CLookPlane&) = delete;

    std::int32_t component = 0; // 0 value, 1 imaginary, 2 magnitude, 3 phase
    WindowLevel wl;
    float zoomX = 100.0f;
    float zoomY = 100.0f;
    std::int32_t panX = 0;
    std::int32_t panY = 0;
    std::unique_ptr<CPal> palette; // owned; null for none

    // Component, zoom, pan and window/level; the palette becomes a clone of the source's.
    static void Copy(CLookPlane& destination, const CLookPlane& source);

    // Data range of every finite element (all planes) in the plane's component.
    void FindDataRange(const COstData& array);
    // Window and level from the data: the bulk of the values over the palette, outliers and
    // empty borders left out (order statistics by selection, never a full sort).
    void AutoWindowLevel(const COstData& array);
};

struct LookLegend {
    std::int32_t show = 0;
    float posX = 0.0f;
    float posY = 0.0f;
    float length = 0.0f;
    std::int32_t spaceX = 2;
    std::int32_t spaceY = 2;
    qv::FontRecord font = DefaultLookFont();
};

struct LookScreen {
    float userX[2] = { 0.0f, 0.0f };
    float userY[2] = { 0.0f, 0.0f };
    std::int32_t marginRight = 0, marginLeft = 0, marginTop = 0, marginBottom = 0;
    std::int32_t pixWidth = 256;
    std::int32_t pixHeight = 120;
    std::int32_t clip[2] = { 0, 0 };
    std::int32_t zoom = 0;
    std::uint32_t background = 0;
};

struct LookArrow {
    float start[2] = { 0.0f, 0.0f };
    float end[2] = { 0.0f, 0.0f };
    std::int32_t arrow0 = 0;
    std::int32_t arrow1 = 0;
    std::int32_t thick = 0;
    std::int32_t size = 0;
    std::uint32_t color = 0;
};

struct LookText {
    static constexpr std::size_t kTextBytes = 80; // at most 79 characters
    float pos[2] = { 0.0f, 0.0f };
    std::int32_t hv = 0;
    char str[kTextBytes] = {};
    qv::FontRecord font = DefaultLookFont();
    std::uint32_t color = 0;
};

struct CLookLine {
    CLookLine(); // from the 1-D display defaults
    std::int32_t symbol = 0;
    std::int32_t line = 1;
    std::uint32_t color = 0;
    std::int32_t thick = 1;
    std::int32_t symsize = 2;
    float overlay = 0.0f;
    std::int32_t iqmp = 2;
    std::int32_t iqmpy = 2;
    std::int32_t errY = 0;
    std::int32_t errWings = 0;
    std::uint32_t errColor = 0;
    std::int32_t errXy = 0;
    char text[128] = {}; // the line's label
};

struct CLookAxis {
    CLookAxis();
    std::int32_t enable = 1;
    std::int32_t show = 1;
    std::int32_t xyz = 1; // 1 bottom, 2 left, 3 top, 4 right
    float range[2] = { 0.0f, 0.0f };
    std::int32_t showtick = 1;
    float tick = 0.0f;
    std::int32_t ticklen[2] = { 0, 0 };
    std::int32_t showmtick = 0;
    float minortick = 0.0f;
    std::int32_t mticklen[2] = { 0, 0 };
    std::int32_t axThick = 1;
    std::int32_t tkThick = 1;
    std::int32_t mtkThick = 1; // minor-tick thickness; not carried by the block
    std::int32_t skipinter = 0;
    std::int32_t label = 0;
    std::int32_t textat = 0;
    std::int32_t clip = 0; // "clip data": lines stop at the axis ends; not carried by the block
    std::int32_t grid = 0;
    float crossat = 0.0f;
    float tickoff = 0.0f;
    float tickscale = 1.0f;
    char tickformat[128] = "default";
    std::uint32_t color = 0;
    qv::FontRecord font;

    // Every field but xyz.
    static void Copy(CLookAxis& destination, const CLookAxis& source);
    // x axes lie at the bottom (1) or the top (3).
    bool IsX() const { return xyz == 1 || xyz == 3; }
    // Nice steps for the axis values low..high and the range rounded outward to the step;
    // answers the new high end.
    float AutoRange(float low, float high);
    // Whether a tick label is drawn at value (no label where a shown perpendicular axis
    // crosses when skipinter is set).
    static bool LabelTick(const CLook& look, const CLookAxis& axis, float value);
    // The reset an axis block starts from.
    void ResetForBlock();
};

class CLook {
public:
    // Bounds of the counts a block may state.
    static constexpr int kMaxAxes = 4;
    static constexpr int kMaxItems = 4096; // arrows, texts, lines

    explicit CLook(int kind);
    CLook(const CLook&) = delete;
    CLook& operator=(const CLook&) = delete;
    ~CLook();

    // A deep copy sharing nothing (palettes cloned); null when memory runs out.
    std::unique_ptr<CLook> Copy() const;

    void PrintfLook(std::FILE* file) const;
    // Reads the block after its "look=" token up to "endlook". A display component its users
    // can't take is refused: the block is still read to its end, then qv::OptionFieldError
    // names the first such field.
    void ScanfLook(OptionReader& reader);
    // One window/level key ("window=", "level=", "datamin=", ...) at the reader's token into
    // wl; false when the token is none of them.
    static bool ScanWindowLevel(OptionReader& reader, WindowLevel& wl);

    // Replaces the lines by n lines in the kind's default styles and options (components,
    // bands, colours, widths, symbols); false when memory runs out (the look has no lines).
    bool NewLines(int n);
    // n lines; the first kept copy the old lines cyclically, the added ones get the 1-D line
    // colour, component and band.
    bool GrowLines(int kept, int n);
    // n lines whose styles repeat the old lines cyclically.
    bool SetLineCount(int n);
    void SetLineColor(std::uint32_t color);
    void SetLineIqmp(int iqmp);
    void SetLineIqmpY(int iqmp);
    void SetLineSymbol(int symbol);
    void SetLineSymsize(int size);
    void SetLineThick(int thick);
    // Every line in band 0 when overlayed, else line i in band i.
    void SetLineOverlayStep(int overlayed);
    void SetLineOverlay(float delta);
    // The first line colour for all, or (with a colour count of 2) a ramp to the second.
    void SetLineColors(const CNew1d& options);
    // Range of the finite values of a component over the whole array, widened when it is
    // empty or relatively below 1e-6.
    static void FindRange(const COstData& array, int component, float& maximum, float& minimum);
    // Axes, screen ranges and legend fitted to the data of a 1-D look, or of an x-y look.
    void FitAxes1d(const COstData& array);
    void FitAxesXy(const COstData& x, const COstData& y);
    // The default axes of 1-D and x-y looks (from the kind's display defaults).
    void DefaultAxes();
    int AxisCount() const;

    int kind;
    LookLegend legend;
    LookScreen screen;
    std::array<std::unique_ptr<CLookAxis>, 4> axes; // slot k: the axis with xyz k + 1
    std::vector<std::unique_ptr<LookArrow>> arrows;
    std::vector<CLookLine> lines;
    std::vector<std::unique_ptr<LookText>> texts;
    std::int32_t scrollTime = 100;
    std::uint32_t roiColor = 255;
    std::int32_t radians = 1;
    std::int32_t units = 0;
    // ORDER: palette, red, green, blue.
    std::array<CLookPlane, 4> planes;

    CLookPlane& PalPlane() { return planes[0]; }
    const CLookPlane& PalPlane() const { return planes[0]; }

    // The scroll timer's period: the scroll time, 100 ms when it is not positive.
    int ScrollPeriod() const { return scrollTime > 0 ? scrollTime : 100; }

private:
    void scanAxes(OptionReader& reader);
    void scanAxisBlock(OptionReader& reader, CLookAxis& axis);
    void scanOldAxis(OptionReader& reader, bool xAxis);
    void scanArrows(OptionReader& reader);
    void scanTexts(OptionReader& reader);
    void scanLines(OptionReader& reader, std::string& refused);
    void scanLegend(OptionReader& reader);
    void scanScreen(OptionReader& reader);
    void scanPlane(OptionReader& reader, CLookPlane& plane, std::string& refused);
};

// Unit names of the units index (0 pixels).
const char* UnitName(int units);
