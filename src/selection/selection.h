// Trial selection: the trial record file, the ranking and the result files.
#pragma once

#include <cstdint>
#include <vector>

#include "baseline/trial_state.h"
#include "core/answers.h"
#include "core/output.h"
#include "core/text_in.h"
#include "input/time_history.h"
#include "spectrum/plan.h"

namespace basetrim {

inline constexpr const char* trial_file_name = "temp_file.out";  // trial records, in the working directory

// The trial file: written while the trials run, read back afterwards.
struct trial_file {
    out_stream out;
    text_in in;
};

// The four result files of a run.
struct result_files {
    out_stream baseline_file;   // output file 1
    out_stream corrected_file;  // output file 2
    out_stream srs_file;        // output file 3
    out_stream coef_file;       // knot list
};

// The records read back from the trial file, and the ranking.
struct selection {
    std::vector<double> peak_sym;    // per trial
    std::vector<int32_t> rec_trial;  // per slot: trial number as written
    std::vector<double> rec_dmax;    // per slot: dmax as read back
    std::vector<double> rec_slope;   // per slot: ave_slope as read back
    int32_t rec_nn = 0;              // knot count of the record read last
    int32_t mj = 0;                  // last slot ranked
    std::vector<int32_t> ord_dmax, ord_slope, ord_peak;
    std::vector<uint32_t> p, q;      // per slot: rank on dmax and on ave_slope
    std::vector<double> sum;         // per slot: score
    int32_t best_case = 0;           // the chosen slot
};

// Appends the trial's block to ts.block: marker, record line and knot lines
// for a trial whose ave_slope is at most 100000, the knot lines alone (and a
// warning in ts.console) otherwise.
void write_trial_record(trial_state& ts);

// Closes the trial file, reopens it and reads every record back into the
// slots of `sel`, in file order. Stops the run when the file cannot be
// written, reopened or read, or a record does not parse.
void read_trial_records(selection& sel, trial_file& tf, int32_t ntrials, out_text& con);

// Ranks the slots on dmax and on ave_slope with the exchange-sort order,
// scores them with the weights and chooses the lowest score, printing every
// table. Stops the run with "mj Error" when fewer than two records exist.
void rank_trials(selection& sel, const answers& ans, out_text& con);

// Reads the chosen slot's knots back from the trial file into ts, echoing
// each pair on the console and writing it to the coefficient file. Stops the
// run when the file ends before them or a line does not parse.
void fetch_chosen_knots(trial_state& ts, selection& sel, trial_file& tf, out_stream& coef_file, out_text& con);

// Builds the results from the chosen trial: the knot list, the baseline and
// corrected files, the spectrum of the corrected record and its file; closes
// the four files and, once all four are complete, commits them in place of
// the earlier results; prints the best-case line and the closing prompt.
// Stops the run when a result file cannot be written or the spectrum stops.
void write_results(trial_state& ts, selection& sel, const time_history& th, const spectrum_plan& plan,
                   trial_file& tf, result_files& rf, out_text& con);

}  // namespace basetrim
