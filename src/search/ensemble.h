// Ensembles: the search of one record and its answers, run again under many
// arbitrary integers, each member exactly the search basetrim runs with that
// integer; the members side by side on all cores. The spread of their
// answers shows how much a run's answer owes to its draws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/answers.h"
#include "input/time_history.h"
#include "search/team.h"
#include "spectrum/plan.h"

namespace basetrim {

// What every member searches: the record, the answers (ntrials, max_points,
// the two weights; seed_skip, max_exponent and the file names are not read)
// and the spectrum plan made from the record and the reference coordinates.
struct search_task {
    const time_history& th;
    const answers& ans;
    const spectrum_plan& plan;
};

// One member: the search with the arbitrary integer `seed`, and what basetrim
// would make of it: the knots it reads back from the trial file (the
// coefficient file's values) and the baseline through them at every sample
// (output file 1's second column before formatting).
struct ensemble_member {
    int32_t seed = 0;
    bool ok = false;           // false when the search stopped
    std::string message;       // why it stopped, in words (the stop's message)
    std::vector<double> knot_t;    // s: the chosen knots' times, as read back
    std::vector<double> knot_y;    // the chosen knots' values, as read back
    std::vector<double> baseline;  // per sample: the chosen baseline
    int32_t chosen_trial = -1;     // trial number of the chosen record
    double dmax = 0;               // dB: the chosen record's dmax, as printed and read back
    double ave_slope = 0;          // dB: the chosen record's ave_slope, as printed and read back
    uint64_t first_draw = 0;       // position of the member's first draw in the generator's sequence
    uint64_t draw_count = 0;       // draws its trials took (up to a stop)
};

// Runs one member per seed, in the order of `seeds`, on `threads` workers:
// each worker runs one member at a time, its trials one after the other, so
// the members' bytes do not depend on the thread count. Every member is
// what a run of basetrim with answer `seed` for the arbitrary integer
// leaves: the draws discarded, the trials (their records written to a trial
// file in a private temporary folder, removed afterwards), the records read
// back, the ranking, the chosen knots read back, the baseline through them.
// A stop of one member (a trial's rms or spectrum stop, too few records, a
// trial or knot count above the limit) is that member's `message`; the others run
// on. The console text of the searches is not kept.
std::vector<ensemble_member> run_ensemble(const search_task& task, std::span<const int32_t> seeds,
                                          int threads = worker_count());

// The position in the generator's sequence of the first draw of a run with
// arbitrary integer `seed`: the integer only discards seed + 1 draws (none
// for a negative one), so this is seed + 1, or 0.
uint64_t first_draw(int32_t seed);

// The most draws one trial can take with knot counts up to `max_points`
// (raised to min_points as the run raises it): the knot count, the exponent,
// and two for every random knot (a draw whose power reaches 1 is drawn
// again once). The order check after the sort never fails on finite knot
// times, and the record's times are finite, so a trial is drawn once.
uint64_t trial_draw_bound(int32_t max_points);

// The most draws the trials of one run can take: ntrials trial bounds.
uint64_t run_draw_bound(int32_t ntrials, int32_t max_points);

// How many members ensemble_seeds can place beside a run of these answers.
int32_t ensemble_capacity(int32_t ntrials, int32_t max_points);

// Arbitrary integers for `members` members that share no draw with each
// other nor with the run whose integer is `run_seed`; the run itself is not
// among them (it is shown on its own beside the ensemble).
//
// Neighbouring integers are not independent: an integer only discards that
// many draws before the first trial, so runs with 0 and 1 read the same
// sequence one draw apart. As soon as a trial of one starts where a trial of
// the other starts (within some tens of trials, as a rule), every later
// trial is the same in both: in 300 trials of at most 40 to 200 knots, runs
// with 1 to 9 share 60 to 99 % of their trials with the run with 0.
//
// A run's draws are one contiguous stretch of the sequence, from
// first_draw(seed) for at most run_draw_bound(ntrials, max_points) draws, a
// worst case rather than an estimate (a typical trial takes about half its
// bound). The integers reach first_draw positions 0 to 2^31; the members
// stand on the lattice through the run's own position with the step
// 2^31 / (members + 1), rounded down, one point each, in turn after the
// run's point and round from the bottom of the range. Two stretches meet
// only if their first draws are closer than a bound, and the step is at
// least a bound, so no two meet; typical answers leave steps thousands of
// times longer than a run (8 members beside 600 trials of 200 knots: a
// step of 238609294 draws, a run of at most 223200). Every seed lies in
// [-1, 2^31 - 2]; -1 stands for position 0 (no draw discarded). Throws
// std::invalid_argument when members is below 1 or above
// ensemble_capacity(ntrials, max_points).
std::vector<int32_t> ensemble_seeds(int32_t run_seed, int32_t members, int32_t ntrials, int32_t max_points);

}  // namespace basetrim
