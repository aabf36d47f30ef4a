/*
 * Applies edits from a working record to the line records of a look, pastes copied records, steps
 * the current line and removes a line together with its data row. Line records and rows of the
 * array are matched by index, so deletion has to change both. Indexes are checked against the
 * current sizes before use, because a look may hold fewer records than the caller expects.
 */
#include "tools/display/model/lines_model.h"

#include "core/ost_data.h"

#include <algorithm>
#include <cstring>

namespace qv::display {

// When locked, the look's own setters do the work and current is ignored. Otherwise one record is
// written, and an index past the end changes nothing.
void ApplyLineProperty(
    CLook& look, LineProperty property, const LineWorking& w, bool locked, std::uint64_t current)
{
    if (locked) {
        switch (property) {
        case LineProperty::Color:
            look.SetLineColor(w.color);
            break;
        case LineProperty::Thick:
            look.SetLineThick(w.thick);
            break;
        case LineProperty::Iqmp:
            look.SetLineIqmp(w.iqmp);
            break;
        case LineProperty::IqmpY:
            look.SetLineIqmpY(w.iqmpy);
            break;
        case LineProperty::Overlay:
            look.SetLineOverlay(w.position);
            break;
        case LineProperty::Symbol:
            look.SetLineSymbol(w.symbol);
            break;
        case LineProperty::Symsize:
            look.SetLineSymsize(w.symsize);
            break;
        }
        return;
    }
    if (current >= look.lines.size())
        return;
    CLookLine& l = look.lines[static_cast<std::size_t>(current)];
    switch (property) {
    case LineProperty::Color:
        l.color = w.color;
        break;
    case LineProperty::Thick:
        l.thick = w.thick;
        break;
    case LineProperty::Iqmp:
        l.iqmp = w.iqmp;
        break;
    case LineProperty::IqmpY:
        l.iqmpy = w.iqmpy;
        break;
    case LineProperty::Overlay:
        l.overlay = w.position;
        break;
    case LineProperty::Symbol:
        l.symbol = w.symbol;
        break;
    case LineProperty::Symsize:
        l.symsize = w.symsize;
        break;
    }
}

std::size_t PasteLines(CLook& look, const std::vector<CLookLine>& copied)
{
    // Extra copied records are dropped and extra target lines keep their look. With 5 copied onto
    // 3 lines, k is 3: an errY of 4 becomes -1, while 2 stays.
    const std::size_t k = std::min(copied.size(), look.lines.size());
    for (std::size_t i = 0; i < k; ++i) {
        look.lines[i] = copied[i];
        if (look.lines[i].errY >= static_cast<std::int64_t>(k))
            look.lines[i].errY = -1;
    }
    return k;
}

// Overlays of 0.5 and 2.0 give a step of 1.5; later lines aren't looked at.
float OverlayStep(const CLook& look)
{
    if (look.lines.size() >= 2)
        return look.lines[1].overlay - look.lines[0].overlay;
    return look.lines.empty() ? 0.0f : look.lines[0].overlay;
}

std::uint64_t StepLineIndex(std::uint64_t current, int delta, std::uint64_t count)
{
    if (count == 0)
        return 0;
    // Delta -1 moves to the next higher index. With 3 lines, 2 wraps to 0; any other delta goes
    // down, so 0 wraps to 2, as does a stale 7.
    if (delta == -1)
        return current + 1 >= count ? 0 : current + 1;
    return current == 0 || current > count ? count - 1 : current - 1;
}

bool DeleteLineRow(COstData& array, CLook& look, std::uint64_t row)
{
    const std::uint64_t ny = array.GetRes(1);
    // The last remaining row can't be deleted. Up to NewUndo, each failure returns with array and
    // look unchanged.
    if (ny <= 1 || row >= ny || !array.GetBuffer())
        return false;
    COstData smaller;
    smaller.SetTypeRes(array.GetType(), array.GetRes(0), ny - 1, array.GetRes(2), array.GetRes(3),
        array.GetRes(4), array.GetRes(5));
    if (!smaller.Allocate())
        return false;
    const std::uint64_t rowBytes = array.GetBytesX();
    const std::uint64_t planes = ny == 0 ? 0 : array.GetCount() / (array.GetRes(0) * ny);
    const auto* from = static_cast<const char*>(array.GetBuffer());
    auto* to = static_cast<char*>(smaller.GetBuffer());
    for (std::uint64_t p = 0; p < planes; ++p)
        for (std::uint64_t y = 0; y < ny; ++y) {
            if (y == row)
                continue;
            // Rows of all planes lie one after another. With ny 3 and row 1, the second plane
            // copies rows 3 and 5; to advances only for kept rows, which closes the gap.
            std::memcpy(to, from + (p * ny + y) * rowBytes, rowBytes);
            to += rowBytes;
        }
    smaller.CopySpacing(array);
    array.NewUndo("delete line", &smaller);
    // The look may have fewer records than the array has rows, hence the check.
    if (row < look.lines.size())
        look.lines.erase(look.lines.begin() + static_cast<std::ptrdiff_t>(row));
    return true;
}

std::string LinesCopiedText(std::size_t count)
{
    return std::to_string(count) + " lines copied";
}

} // namespace qv::display
