#pragma once
// What one run of the library leaves in module state for the next: the static
// sequence-number cells of the estimators and the synthesis cache of synth_image. A run
// that ends in an error (host_error_exit) leaves them holding numbers and pointers of the
// run that failed; reset_run_state puts them back to their state at program start, and
// ResetInversionParams, which the tool runs before every run, calls it.

namespace qv {

// Registers a static sequence-number cell (it must live as long as the program; repeated
// registrations of one cell count once).
void register_sequence_cell(int* cell);

// A static sequence-number cell that registers itself on construction:
//     static qv::SequenceCell frequency;
//     ADD_weighted_sum(&frequency.number, ...);
struct SequenceCell {
    int number = 0;
    SequenceCell() { register_sequence_cell(&number); }
    SequenceCell(const SequenceCell&) = delete;
    SequenceCell& operator=(const SequenceCell&) = delete;
};

// Every registered cell back to 0, freeing the sequence it still names; the synthesis
// cache and its owned output forgotten.
void reset_run_state();

// The synthesis cache of synth_image released and its owned output forgotten.
void synth_image_reset();

} // namespace qv
