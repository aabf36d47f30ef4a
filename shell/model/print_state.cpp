/*
 * Holds the shared printing state, shifts coordinates into the current print cell and maps them to
 * the preview.
 */
#include "shell/model/print_state.h"

namespace qv {

void PrintState::ToCellRect(PrintRect& rect) const
{
    rect.left += cellX;
    rect.right += cellX;
    rect.top += cellY;
    rect.bottom += cellY;
}

void PrintState::ToCellPoint(int& x, int& y) const
{
    x += cellX;
    y += cellY;
}

void PrintState::ScaleRect(PrintRect& rect) const
{
    if (!preview)
        return;
    // Truncated before the offset is added: 101 at scale 0.5 with previewX 10 gives 60.
    rect.left = int(float(rect.left) * scaleX) + previewX;
    rect.right = int(float(rect.right) * scaleX) + previewX;
    rect.top = int(float(rect.top) * scaleY) + previewY;
    rect.bottom = int(float(rect.bottom) * scaleY) + previewY;
}

void PrintState::EndPage()
{
    cellX = cellY = 0;
    preview = 0;
}

PrintState& printState()
{
    static PrintState state;
    return state;
}

// Restores the earlier value at scope end, so nested jobs keep the flag set until the outermost
// one ends.
PrintingJob::PrintingJob()
    : m_previous(printState().printing)
{
    printState().printing = 1;
}

PrintingJob::~PrintingJob()
{
    printState().printing = m_previous;
}

} // namespace qv
