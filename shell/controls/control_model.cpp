/*
 * Works out what the shell's controls show and how a choice changes their state, using plain
 * strings, numbers and masks instead of widgets. Most functions depend only on their arguments.
 * PickNames is different: it reads the global window and data spaces and the script source that
 * SetScriptNames stores. Its result is a list whose positions become menu ids, and ApplyPick then
 * puts the chosen name into the text.
 */
#include "shell/controls/control_model.h"

#include "core/data_space.h"
#include "core/window_space.h"

#include <algorithm>
#include <utility>

namespace qv::controls {

namespace {

// Length of the text without its last UTF-8 sequence.
std::size_t dropLastChar(std::string_view text)
{
    std::size_t n = text.size();
    if (n == 0)
        return 0;
    --n;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so the walk goes back to its lead
    // byte. "aμ" is 61 CE BC: n goes 3, 2, 1 and 1 is returned, keeping "a".
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

ScriptNames& scriptNames()
{
    static ScriptNames names;
    return names;
}

} // namespace

// With 10 pixels a character, "abcdef" in width 50 loses characters until "ab" (20) plus the dots
// (30) fits, giving "ab...".
std::string ShortenText(std::string_view text, int width, const MeasureText& measure)
{
    if (!measure || measure(text) <= width)
        return std::string(text);
    const int dots = measure("...");
    std::size_t keep = text.size();
    for (;;) {
        const std::size_t shorter = dropLastChar(text.substr(0, keep));
        if (shorter == 0)
            break; // at least one character stays
        keep = shorter;
        if (measure(text.substr(0, keep)) + dots <= width)
            break;
    }
    return std::string(text.substr(0, keep)) + "...";
}

std::vector<AxisTick> WalkAxis(int a0, int a1, float min, float max, float step)
{
    std::vector<AxisTick> ticks;
    const float span = max - min;
    const auto at = [&](float v) {
        if (span == 0.0f)
            return a0;
        return static_cast<int>(static_cast<float>(a0) + (v - min) * static_cast<float>(a1 - a0) / span);
    };
    float v = min;
    ticks.push_back({ v, at(v) });
    if (!(step > 0.0f) || span == 0.0f)
        return ticks;
    // The tenth of a step lets the last tick through when rounding in the repeated float additions
    // carries v slightly past max.
    const float limit = max + 0.1f * step;
    for (;;) {
        const float next = v + step;
        // A step too small to change v would loop forever. The negated comparison also ends the
        // walk when a value is NaN.
        if (next == v || !(next <= limit))
            break;
        v = next;
        ticks.push_back({ v, at(v) });
    }
    return ticks;
}

int ChannelButton(int channel, bool sixButtons)
{
    if (channel >= 0 && channel < 4)
        return kChannelButtons[channel];
    if (sixButtons && (channel == 4 || channel == 5))
        return kChannelButtons[channel];
    return 0;
}

int ChannelOfButton(int checkedButton, bool sixButtons)
{
    // Starts at 1 because channel 0 and "no button" give the same answer, 0.
    for (int c = 1; c < (sixButtons ? 6 : 4); ++c)
        if (kChannelButtons[c] == checkedButton)
            return c;
    return 0;
}

std::vector<SiftItem> SiftMenu(std::uint32_t fullMask)
{
    std::vector<SiftItem> items;
    for (const SiftItem& item : kSiftItems)
        if (fullMask & item.bit)
            items.push_back(item);
    return items;
}

// For mask 0x6 and bit 0x2, an exclusive pick gives 0x2 and a toggle gives 0x4.
std::uint32_t SiftPick(std::uint32_t mask, std::uint32_t bit, bool exclusive)
{
    return exclusive ? bit : mask ^ bit;
}

void SetScriptNames(ScriptNames names)
{
    scriptNames() = std::move(names);
}

std::vector<std::string> PickNames(std::uint32_t kindMask, bool scriptPick)
{
    std::vector<std::string> names;
    if (scriptPick) {
        if (scriptNames())
            names = scriptNames()();
        return names;
    }
    // Windows come before arrays: a mask with bits of both groups lists windows only.
    if (kindMask & 0xF0000) {
        CWindowSpace& windows = qv::globalWindowSpace();
        for (int i = 0; i < windows.GetCount(); ++i)
            if (const WindowItem* item = windows.GetData(i); item && (std::uint32_t(item->kind) & kindMask))
                names.emplace_back(item->name);
        return names;
    }
    if (kindMask & 0x1FF) {
        CDataSpace& data = qv::globalDataSpace();
        CWindowSpace& windows = qv::globalWindowSpace();
        for (int i = 0; i < data.GetCount(); ++i) {
            const COstData* a = data.GetListItem(i);
            if (a && (std::uint32_t(windows.GetViewFlags(a)) & kindMask) && a->GetBytes() != 0)
                names.emplace_back(a->GetName());
        }
    }
    return names;
}

int ApplyPick(std::string& text, int selStart, int selEnd, const std::string& name, bool replace)
{
    // Without replace the selected text stays: "a+b" with 0..1 selected and the name "wave"
    // becomes "awave+b", caret 5.
    if (replace) {
        text = name;
        return static_cast<int>(text.size());
    }
    const int size = static_cast<int>(text.size());
    const int end = std::clamp(std::max(selStart, selEnd), 0, size);
    text.insert(static_cast<std::size_t>(end), name);
    return end + static_cast<int>(name.size());
}

} // namespace qv::controls
