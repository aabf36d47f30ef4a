/*
 * Moves a view's z, t, u, v position through its data and words that position for display. The
 * stepping functions and the position texts take their limits from ViewSize, so an axis counts as
 * present only when its size is above 1. StepForward, StepBackward, WrapPosition and
 * ResetScrollPosition change m_position in place, while the text functions only read it.
 * ComputeAxisMapping is separate arithmetic that turns an orientation mode, such as
 * OrientationMode returns, into sizes and strides.
 */
#include "views/model/stack_scroll.h"

#include "core/mdi_view.h"
#include "core/number_text.h"
#include "core/ost_data.h"
#include "resources/command_ids.h"

#include <cstdio>

namespace qv::views {

std::uint64_t ViewSize(const CMdiView& view, int axis)
{
    if (axis < 2 || axis > 5)
        return 0;
    std::uint64_t size = 0;
    const int slots = view.SlotCount();
    // Only x-y and RGB views look at every slot; other kinds take slot 0, and a view without slots
    // gets size 0.
    const int used = (view.m_kind == CMdiView::kKindXy || view.m_kind == CMdiView::kKindRgb) ? slots : (slots ? 1 : 0);
    for (int s = 0; s < used; ++s)
        if (const COstData* d = view.m_data[s])
            if (d->GetRes(axis) > size)
                size = d->GetRes(axis);
    return size;
}

namespace {

std::uint64_t axisLength(CMdiView& view)
{
    return view.AxisLength();
}

} // namespace

void StepForward(CMdiView& view)
{
    std::uint64_t* p = view.m_position;
    const int axis = view.m_scrollAxis;
    if (axis >= CMdiView::kScrollZ && axis <= CMdiView::kScrollV) {
        // The scroll axis doubles as an index into m_position, so the z to v constants must stay
        // consecutive and in that order.
        std::uint64_t& c = p[axis - CMdiView::kScrollZ];
        ++c;
        // Testing with >= also brings a position already past the end, or one on an empty axis,
        // back to 0.
        if (c >= axisLength(view))
            c = 0;
        return;
    }
    if (axis != CMdiView::kScrollAll)
        return;
    // An axis that overflows is cleared and carries into the next. With 3 z and 2 t positions,
    // (2,0) goes to (0,1) and (2,1) returns to (0,0). Axes of size 0 or 1 simply pass the carry
    // on.
    for (int a = 0; a < 4; ++a) {
        ++p[a];
        if (p[a] < ViewSize(view, 2 + a))
            return;
        p[a] = 0;
    }
}

void StepBackward(CMdiView& view)
{
    std::uint64_t* p = view.m_position;
    const int axis = view.m_scrollAxis;
    if (axis >= CMdiView::kScrollZ && axis <= CMdiView::kScrollV) {
        std::uint64_t& c = p[axis - CMdiView::kScrollZ];
        if (c > 0) {
            --c;
        } else {
            const std::uint64_t n = axisLength(view);
            // An empty axis stays at 0, since 0 - 1 would wrap to a huge unsigned position.
            c = n ? n - 1 : 0;
        }
        return;
    }
    if (axis != CMdiView::kScrollAll)
        return;
    // The reverse of the forward carry: an axis at 0 goes to its last position and borrows from
    // the next, so (0,1) with 3 z positions becomes (2,0).
    for (int a = 0; a < 4; ++a) {
        if (p[a] > 0) {
            --p[a];
            return;
        }
        const std::uint64_t n = ViewSize(view, 2 + a);
        p[a] = n ? n - 1 : 0;
    }
}

void WrapPosition(CMdiView& view)
{
    for (int a = 0; a < 4; ++a) {
        const std::uint64_t n = ViewSize(view, 2 + a);
        // The zero test prevents a division by zero on an empty axis; position 7 on an axis of 5
        // becomes 2.
        view.m_position[a] = n ? view.m_position[a] % n : 0;
    }
}

void ResetScrollPosition(CMdiView& view)
{
    const int axis = view.m_scrollAxis;
    if (axis >= CMdiView::kScrollZ && axis <= CMdiView::kScrollV)
        view.m_position[axis - CMdiView::kScrollZ] = 0;
}

namespace {

std::string bracket(std::uint64_t v)
{
    char b[32];
    std::snprintf(b, sizeof b, "[%d]", static_cast<int>(v));
    return b;
}

std::string bracketScaled(std::uint64_t v, float spacing)
{
    std::string t;
    // Index times spacing with no origin added: index 3 at spacing 2.5 reads 7.5.
    FormatFloat(t, "default", static_cast<float>(v) * spacing);
    return "[" + t + "]";
}

} // namespace

std::string PositionText(const CMdiView& view, bool units)
{
    const std::uint64_t* p = view.m_position;
    const COstData* first = view.m_data[0];
    // Tested from the outermost axis inwards, so a long v axis also shows z, t and u even where
    // their size is 1. Units apply only when neither u nor v is longer than 1.
    if (ViewSize(view, 5) > 1)
        return bracket(p[0]) + bracket(p[1]) + bracket(p[2]) + bracket(p[3]);
    if (ViewSize(view, 4) > 1)
        return bracket(p[0]) + bracket(p[1]) + bracket(p[2]);
    if (ViewSize(view, 3) > 1) {
        // Slot 0 can be empty while another slot supplies the size; plain indices are shown then,
        // as there is no spacing to use.
        if (units && first)
            return bracketScaled(p[0], first->GetSpacingOf(2)) + bracketScaled(p[1], first->GetSpacingOf(3));
        return bracket(p[0]) + bracket(p[1]);
    }
    if (ViewSize(view, 2) > 1) {
        if (units && first)
            return bracketScaled(p[0], first->GetSpacingOf(2));
        return bracket(p[0]);
    }
    return std::string();
}

// The stepped axis is shown even when its size is 1. Sizes above 1 further out decide which
// brackets follow it, and the numbers are plain indices.
std::string StepPositionText(const CMdiView& view, std::uint64_t n)
{
    const std::uint64_t* p = view.m_position;
    const bool hasV = ViewSize(view, 5) > 1, hasU = ViewSize(view, 4) > 1, hasT = ViewSize(view, 3) > 1;
    switch (view.m_scrollAxis) {
    case CMdiView::kScrollZ:
        if (hasV)
            return bracket(n) + bracket(p[1]) + bracket(p[2]) + bracket(p[3]);
        if (hasU)
            return bracket(n) + bracket(p[1]) + bracket(p[2]);
        if (hasT)
            return bracket(n) + bracket(p[1]);
        return bracket(n);
    case CMdiView::kScrollT:
        if (hasV)
            return bracket(p[0]) + bracket(n) + bracket(p[2]) + bracket(p[3]);
        if (hasU)
            return bracket(p[0]) + bracket(n) + bracket(p[2]);
        return bracket(p[0]) + bracket(n);
    case CMdiView::kScrollU:
        if (hasV)
            return bracket(p[0]) + bracket(p[1]) + bracket(n) + bracket(p[3]);
        return bracket(p[0]) + bracket(p[1]) + bracket(n);
    case CMdiView::kScrollV:
        return bracket(p[0]) + bracket(p[1]) + bracket(p[2]) + bracket(n);
    case CMdiView::kScrollAll:
        return bracket(n);
    default:
        return std::string();
    }
}

int StatusScrollMode(int scrollAxis)
{
    return scrollAxis >= CMdiView::kScrollZ && scrollAxis <= CMdiView::kScrollAll ? scrollAxis + 1 : 0;
}

bool ComputeAxisMapping(int mode, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
    std::uint64_t nt, std::uint64_t nu, std::uint64_t nv, AxisMapping& m)
{
    const auto X = std::int64_t(nx), Y = std::int64_t(ny), Z = std::int64_t(nz), T = std::int64_t(nt);
    // Data axes shown as view x, y, z, t, with their strides.
    std::int64_t d[4], s[4];
    // Strides count elements in the stored order, x fastest. For 4 x 3 x 2 x 1 they are 1, 4, 12
    // and 24, and mode 5 shows sizes 3, 2, 4, 1 with strides 4, 12, 1, 24.
    const std::int64_t sx = 1, sy = X, sz = X * Y, st = X * Y * Z;
    switch (mode) {
    case 0:
        d[0] = X, d[1] = Y, d[2] = Z, d[3] = T;
        s[0] = sx, s[1] = sy, s[2] = sz, s[3] = st;
        break;
    case 1:
        d[0] = X, d[1] = Z, d[2] = Y, d[3] = T;
        s[0] = sx, s[1] = sz, s[2] = sy, s[3] = st;
        break;
    case 2:
        d[0] = X, d[1] = T, d[2] = Y, d[3] = Z;
        s[0] = sx, s[1] = st, s[2] = sy, s[3] = sz;
        break;
    case 5:
        d[0] = Y, d[1] = Z, d[2] = X, d[3] = T;
        s[0] = sy, s[1] = sz, s[2] = sx, s[3] = st;
        break;
    case 6:
        d[0] = Y, d[1] = T, d[2] = X, d[3] = Z;
        s[0] = sy, s[1] = st, s[2] = sx, s[3] = sz;
        break;
    case 9:
        d[0] = Z, d[1] = T, d[2] = X, d[3] = Y;
        s[0] = sz, s[1] = st, s[2] = sx, s[3] = sy;
        break;
    default:
        // Returns before m is touched, so a refused mode leaves the caller's mapping intact.
        return false;
    }
    m.mode = mode;
    for (int a = 0; a < 4; ++a) {
        m.dims[a] = d[a];
        m.strides[a] = s[a];
    }
    m.dims[4] = std::int64_t(nu);
    m.dims[5] = std::int64_t(nv);
    // No mode permutes u and v, so their strides follow from the full x y z t block.
    m.strides[4] = st * T;
    m.strides[5] = st * T * std::int64_t(nu);
    return true;
}

int OrientationMode(int id)
{
    switch (id) {
    case qv::CmdOrientXyzt:
        return 0;
    case qv::CmdOrientXzyt:
        return 1;
    case qv::CmdOrientXtyz:
        return 2;
    case qv::CmdOrientYzxt:
        return 5;
    case qv::CmdOrientYtxz:
        return 6;
    case qv::CmdOrientZtxy:
        return 9;
    default:
        // Unknown ids give -1 because 0 is a real mode; ComputeAxisMapping refuses -1.
        return -1;
    }
}

} // namespace qv::views
