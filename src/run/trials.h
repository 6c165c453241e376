// The trial loop: every trial's knots drawn in program order, the trials
// computed side by side on the workers' workspaces, and each trial's console
// lines and trial-file block written in trial order from one place.
#pragma once

#include <ctime>

#include "core/dialogue.h"
#include "core/random.h"
#include "run/run_data.h"
#include "selection/selection.h"

namespace basetrim {

// What a trial loop reads and where its output goes.
struct trial_loop {
    const run_data& rd;
    selection& sel;     // gathers each trial's peak-symmetry value
    rng& r;             // the draws, taken in program order
    trial_file& tf;     // each trial's block is appended to tf.out
    dialogue& d;        // progress lines and each trial's console lines
    time_t start_time;  // of the progress lines' elapsed seconds
};

// Runs trials 0 .. ntrials-1 on `threads` workers. A fatal condition in
// trial k stops the run after the output of trials 0 .. k-1 and trial k's
// message: exactly what a run of one trial after the other leaves.
void run_trials(const trial_loop& loop, int threads);

}  // namespace basetrim
