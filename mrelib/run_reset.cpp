/*
 * Between-run cleanup is a single call, handed on to synth_image_reset.
 */
#include "mrelib/run_reset.h"

namespace qv {

void reset_run_state()
{
    synth_image_reset();
}

} // namespace qv
