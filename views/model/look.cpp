/*
 * Builds, copies and releases the look of a data view. The constructor takes starting values from
 * the shared display defaults of the view's kind, so later changes to those defaults don't reach
 * an existing look. Axes, arrows, texts and palettes are owned through pointers, which is why
 * copying goes through explicit routines that duplicate each one.
 */
#include "views/model/look.h"

#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "views/model/display_options.h"

#include <new>

namespace {

const char* const kUnitNames[10] = { "pixels", "um", "mm", "m", "us", "ms", "s", "Hz", "KHz", "MHz" };

} // namespace

// Lets the member initialisers in the header use the default font without including the display
// options.
qv::FontRecord DefaultLookFont()
{
    return qv::views::DefaultFont();
}

const char* UnitName(int units)
{
    // An index outside 0..9 reads as "pixels", so the answer is never null.
    return units >= 0 && units < 10 ? kUnitNames[units] : kUnitNames[0];
}

void CLookPlane::Copy(CLookPlane& d, const CLookPlane& s)
{
    d.component = s.component;
    d.zoomX = s.zoomX;
    d.zoomY = s.zoomY;
    d.panX = s.panX;
    d.panY = s.panY;
    WindowLevel::Copy(d.wl, s.wl);
    // The clone keeps the two planes independent; the destination's former palette is freed by the
    // assignment.
    d.palette = s.palette ? s.palette->Clone() : nullptr;
}

CLookLine::CLookLine()
{
    const CNew1d& o = CNew1d::Instance();
    symbol = o.symbol;
    color = o.linecolor;
    thick = o.thick;
    symsize = o.symsize;
    iqmp = iqmpy = o.iqmp;
    errColor = qv::views::kWindowTextColor;
}

CLookAxis::CLookAxis()
    : color(qv::views::kWindowTextColor)
    , font(qv::views::DefaultFont())
{
}

// xyz says which side the axis is on and must stay in step with its slot in CLook::axes, so it
// survives the assignment.
void CLookAxis::Copy(CLookAxis& d, const CLookAxis& s)
{
    const std::int32_t xyz = d.xyz;
    d = s;
    d.xyz = xyz;
}

// Range, tick step, tick lengths, label, crossing point, clip and minor-tick thickness are not
// reset and keep their earlier values.
void CLookAxis::ResetForBlock()
{
    std::snprintf(tickformat, sizeof tickformat, "%s", "default");
    font = qv::views::DefaultFont();
    show = enable = showtick = 1;
    tickscale = 1.0f;
    color = qv::views::kWindowTextColor;
    axThick = tkThick = 1;
    minortick = 0.0f;
    skipinter = textat = grid = showmtick = 0;
    tickoff = 0.0f;
}

// A kind without a case here keeps the initialisers from the class, apart from the legend font.
CLook::CLook(int k)
    : kind(k)
{
    legend.font = qv::views::DefaultFont();
    switch (kind) {
    case CMdiView::kKind1d: {
        const CNew1d& o = CNew1d::Instance();
        scrollTime = o.scrollTime;
        roiColor = o.roicolor;
        units = o.units;
        DefaultAxes();
        break;
    }
    case CMdiView::kKind2d: {
        const CNew2d& o = CNew2d::Instance();
        CLookPlane& p = PalPlane();
        p.component = o.iqmp;
        p.palette = std::make_unique<CPal>();
        p.palette->SelectByName(o.palname);
        scrollTime = o.scrollTime;
        roiColor = o.roicolor;
        radians = o.radians;
        units = o.units;
        break;
    }
    case CMdiView::kKindRgb: {
        const CNewRgb& o = CNewRgb::Instance();
        scrollTime = o.scrollTime;
        roiColor = o.roicolor;
        radians = o.radians;
        units = o.units;
        for (int c = 0; c < 3; ++c)
            planes[std::size_t(c + 1)].component = o.iqmp[c];
        break;
    }
    case CMdiView::kKindXy: {
        const CNewXy& o = CNewXy::Instance();
        scrollTime = o.scrollTime;
        units = o.units;
        roiColor = o.roicolor;
        DefaultAxes();
        break;
    }
    case CMdiView::kKindEdit:
        scrollTime = 1000;
        break;
    default:
        break;
    }
}

CLook::~CLook()
{
    // Everything owned is released inside the guarded call, so the member destructors that run
    // afterwards find empty containers and null pointers.
    qv::Guarded("CLook::~CLook", [&] {
        for (auto& a : axes)
            a.reset();
        arrows.clear();
        texts.clear();
        lines.clear();
        for (auto& p : planes)
            p.palette.reset();
    });
}

void CLook::DefaultAxes()
{
    const CNew1d& o = kind == CMdiView::kKindXy ? CNewXy::Instance() : CNew1d::Instance();
    // ORDER: xyz 1 bottom, 2 left, 3 top, 4 right; the options keep left, right, bottom, top.
    static const int kOptionSlot[4] = { 2, 0, 3, 1 };
    for (int k = 0; k < 4; ++k) {
        auto a = std::make_unique<CLookAxis>();
        a->xyz = k + 1;
        a->show = o.axisOn[kOptionSlot[k]];
        a->label = o.axisText[kOptionSlot[k]];
        a->color = o.axiscolor;
        a->font = o.axisfont;
        const bool low = k < 2; // bottom and left
        a->ticklen[0] = low ? 0 : 4;
        a->ticklen[1] = low ? 4 : 0;
        a->mticklen[0] = low ? 0 : 2;
        a->mticklen[1] = low ? 2 : 0;
        axes[std::size_t(k)] = std::move(a);
    }
}

int CLook::AxisCount() const
{
    int n = 0;
    for (const auto& a : axes)
        n += a ? 1 : 0;
    return n;
}


std::unique_ptr<CLook> CLook::Copy() const
{
    try {
        // The kind passed here is only a placeholder; the real kind is assigned next without
        // running its defaults, since the fields are copied from this look.
        auto c = std::make_unique<CLook>(0);
        c->kind = kind;
        c->legend = legend;
        c->screen = screen;
        for (std::size_t k = 0; k < axes.size(); ++k)
            c->axes[k] = axes[k] ? std::make_unique<CLookAxis>(*axes[k]) : nullptr;
        for (const auto& a : arrows)
            c->arrows.push_back(std::make_unique<LookArrow>(*a));
        c->lines = lines;
        for (const auto& t : texts)
            c->texts.push_back(std::make_unique<LookText>(*t));
        c->scrollTime = scrollTime;
        c->roiColor = roiColor;
        c->radians = radians;
        c->units = units;
        for (std::size_t p = 0; p < planes.size(); ++p)
            CLookPlane::Copy(c->planes[p], planes[p]);
        return c;
    } catch (const std::bad_alloc&) {
        // The partly built copy has already been freed by its unique_ptr; other exceptions pass
        // through to the caller.
        return nullptr;
    }
}
