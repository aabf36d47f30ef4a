#pragma once
// What one run of the library leaves in module state for the next: the synthesis cache of
// synth_image. A run that ends in an error (host_error_exit) leaves it holding pointers of
// the run that failed; reset_run_state puts it back to its state at program start, and
// ResetInversionParams, which the tool runs before every run, calls it. (The estimators'
// sequences live in scoped cells and are released however their step ends.)

namespace qv {

// The synthesis cache and its owned output forgotten.
void reset_run_state();

// The synthesis cache of synth_image released and its owned output forgotten.
void synth_image_reset();

} // namespace qv
