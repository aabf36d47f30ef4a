#pragma once
// Progress and timing: the percentages the estimators show on the tool's status line
// with an estimate of the time remaining over all passes of a run, the run context, the
// stopwatch that times steps and the dot printer handed to the filter banks.

// index -1: a driver starts a pass (context in the last four arguments); index 0: an
// estimator starts; index 1..4 (1 LFE, 2 phase gradient, 3 matched filter, 4 direct
// inversion): that estimator has finished `done` of `total` units. Other indices are
// ignored. At most ten redisplays per second.
void show_progress(
    int index, int done, int total, int component, int n_components, int step, int n_steps);

// i = 0 stores the four values and returns -1; i = 1..4 return component, components,
// step, steps; i = 5 returns components * steps; any other i returns -1.
int run_context(int i, int component = 0, int n_components = 0, int step = 0, int n_steps = 0);

// i = 0 starts the stopwatch (steady clock) and returns 0; i = 1 returns the seconds since
// the last start. Other values return 0.
double stopwatch(int i);

// A new text, a followed by b, stored into *owner and registered as a kept block.
char* concat_kept(char** owner, const char* a, const char* b);

// One "." on the status line: the filter banks' per-band callback.
void progress_dot();

namespace qv {

// Test seams: the clock of the stopwatch in milliseconds (nullptr restores the steady
// clock), and a return of the reporter to its state at program start (labels freed).
void stopwatch_set_clock(double (*clock_ms)());
void progress_reset();

} // namespace qv
