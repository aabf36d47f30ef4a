/*
 * Looks up scroll buttons, turns axis codes into the view's own constants, and reads and steps the
 * numbers used for scrolling. Input outside the known range gets a neutral answer: null,
 * kScrollNone, an empty text or an empty optional, so a caller tests the result instead of
 * catching an error.
 */
#include "tools/display/model/scroll_model.h"

#include "core/mdi_view.h"

#include <charconv>

namespace qv::display {

const ScrollButton* FindScrollButton(int id)
{
    for (const ScrollButton& b : kScrollButtons)
        if (b.id == id)
            return &b;
    return nullptr;
}

int ViewScrollAxis(int code)
{
    switch (code) {
    case 2:
        return CMdiView::kScrollZ;
    case 3:
        return CMdiView::kScrollT;
    case 4:
        return CMdiView::kScrollU;
    case 5:
        return CMdiView::kScrollV;
    case 6:
        return CMdiView::kScrollAll;
    default:
        return CMdiView::kScrollNone;
    }
}

const char* ScrollPresetText(int index)
{
    static const char* const texts[kScrollPresetCount]
        = { "50", "100", "200", "500", "1000", "2000", "5000", "10000" };
    return index >= 0 && index < kScrollPresetCount ? texts[index] : "";
}

std::optional<int> ReadScrollRate(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    int value = 0;
    // from_chars accepts neither leading blanks nor a plus sign, hence the skipping above. It
    // stops at the first non-digit, so "50 ms" gives 50; a number too large for int sets ec.
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end == first || value < 1)
        return std::nullopt;
    return value;
}

std::uint64_t StepPosition(std::uint64_t position, int delta)
{
    if (delta == -1)
        return position + 1;
    // The position is unsigned: without the test, stepping down from 0 would wrap to the largest
    // value.
    return position > 0 ? position - 1 : 0;
}

} // namespace qv::display
