#pragma once
// The lines tool's plain part: one property written into a look's line records (all lines
// while locked, else the current one), pasting copied records, deleting a data row with its
// line record, and the line index steps.

#include "views/model/look.h"

#include <cstdint>
#include <string>
#include <vector>

class COstData;

namespace qv::display {

enum class LineProperty { Color = 0, Thick, Iqmp, IqmpY, Overlay, Symbol, Symsize };

// The form's working values.
struct LineWorking {
    std::uint32_t color = 0;
    int thick = 1;
    int iqmp = 0;
    int iqmpy = 0;
    float position = 0.0f; // locked: the offset step between lines; else the line's offset
    int symbol = 0;
    int symsize = 2;
};

// Locked: the look's whole-set operation (the overlay as i x the step); unlocked: only the
// record at current, and nothing when the look has no such record.
void ApplyLineProperty(
    CLook& look, LineProperty property, const LineWorking& working, bool locked, std::uint64_t current);

// The first min(copied, lines) records replaced; an error-bar line index that points past
// the pasted records becomes -1. Answers the number pasted.
std::size_t PasteLines(CLook& look, const std::vector<CLookLine>& copied);

// The offset step the locked position box shows: line 1's offset minus line 0's, line 0's
// offset with one line, 0 without lines.
float OverlayStep(const CLook& look);

// The line after current (wrapping to 0 at count) for delta -1, else the one before
// (wrapping from 0 to the last).
std::uint64_t StepLineIndex(std::uint64_t current, int delta, std::uint64_t count);

// Removes row `row` (y index) from every x-y plane of the array, as one undo step labelled
// "delete line", and the record of that line from the look. False (nothing changed) when
// the array has one row or fewer, row is outside it, or memory runs out.
bool DeleteLineRow(COstData& array, CLook& look, std::uint64_t row);

// The status texts.
std::string LinesCopiedText(std::size_t count);

} // namespace qv::display
