#include "mrelib/run_reset.h"

#include "mrelib/sequence.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<int*>& cells()
{
    static std::vector<int*> registered;
    return registered;
}

} // namespace

namespace qv {

void register_sequence_cell(int* cell)
{
    auto& all = cells();
    if (cell && std::find(all.begin(), all.end(), cell) == all.end())
        all.push_back(cell);
}

void reset_run_state()
{
    for (int* cell : cells()) {
        if (*cell != 0 && find_sequence(*cell))
            free_sequence(cell);
        *cell = 0;
    }
    synth_image_reset();
}

} // namespace qv
