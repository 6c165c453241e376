// The trial loop: every trial's knots drawn in program order, the trials
// computed side by side on the workers' workspaces, and each trial's console
// lines and trial-file block written in trial order from one place.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/answers.h"
#include "core/output.h"
#include "core/random.h"
#include "input/time_history.h"
#include "selection/selection.h"
#include "spectrum/plan.h"

namespace basetrim {

// Told how far the loop has come: update after trials have been written out
// (`done` of them in all), finish once at the end and before a stop ends the
// loop. A live progress line is one; the loop works without any.
class trial_progress {
public:
    virtual void update(int32_t done) = 0;
    virtual void finish() = 0;

protected:
    ~trial_progress() = default;
};

// What a trial loop reads and where its output goes.
struct trial_loop {
    const answers& ans;         // ntrials, max_points, max_exponent
    const time_history& th;     // the record
    const spectrum_plan& plan;  // what every trial is judged on
    selection& sel;             // gathers each trial's peak-symmetry value
    rng& r;                     // the draws, taken in program order
    trial_file& tf;             // each trial's block is appended to tf.out
    out_text& con;              // progress lines and each trial's console lines
    trial_progress* progress;   // told of the trials written out; may be null
    time_t start_time;          // of the progress lines' elapsed seconds
};

// Runs trials 0 .. ntrials-1 on `threads` workers. A fatal condition in
// trial k stops the run after the output of trials 0 .. k-1 and trial k's
// message: exactly what a run of one trial after the other leaves.
void run_trials(const trial_loop& loop, int threads);

}  // namespace basetrim
