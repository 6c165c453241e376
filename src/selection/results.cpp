/*
 * Turns the chosen trial into the run's four result files. fetch_chosen_knots loads the trial's
 * knots into ts and writes the knot list, and eval_baseline evaluates them into a baseline over
 * the whole record. The baseline, the corrected record and the corrected record's spectrum are
 * formatted into one text buffer and drained into their files. rank_trials must have set
 * sel.best_case before this runs.
 */
#include <cmath>
#include <vector>

#include "baseline/baseline.h"
#include "core/format.h"
#include "selection/selection.h"
#include "spectrum/engine.h"

namespace basetrim {

namespace {

// Both helpers stop the run on a file that cannot be finished, naming the file and its error.
void close_checked(out_stream& s, const char* what, out_text& con) {
    if (!s.close())
        stop_run(con, stop_concern::result_file, "cannot write %s %s (%s)", what, s.name().c_str(), error_text(s.error()).c_str());
}

void commit_checked(out_stream& s, const char* what, out_text& con) {
    if (!s.commit())
        stop_run(con, stop_concern::result_file, "cannot write %s %s (%s)", what, s.name().c_str(), error_text(s.error()).c_str());
}

}  // namespace

void write_results(trial_state& ts, selection& sel, const time_history& th, const spectrum_plan& plan,
                   trial_file& tf, result_files& rf, out_text& con) {
    const int32_t n = th.n;

    fetch_chosen_knots(ts, sel, tf, rf.coef_file, con);
    std::vector<double> baseline(n);
    eval_baseline(ts, th, baseline);

    // Baseline and corrected files; residual becomes the corrected record.
    out_text lines;
    // "%14.7e \t %14.7e \n"
    auto put_pair = [&lines](double a, double b) {
        put_e(lines, a, 14, 7);
        lines.put(" \t ");
        put_e(lines, b, 14, 7);
        lines.put(" \n");
    };
    for (int32_t i = 0; i < n; ++i) {
        put_pair(th.xa[i], baseline[i]);
        // The shared buffer is drained once it holds 65536 or more characters, and again after
        // each loop, so each file gets only its own lines.
        if (lines.size() >= (1 << 16)) rf.baseline_file.drain(lines);
    }
    rf.baseline_file.drain(lines);
    for (int32_t i = 0; i < n; ++i) {
        // ts.residual is overwritten with the corrected record, and the spectrum below is computed
        // on it.
        ts.residual[i] = th.amp_in[i] - baseline[i];
        put_pair(th.xa[i], ts.residual[i]);
        if (lines.size() >= (1 << 16)) rf.corrected_file.drain(lines);
    }
    rf.corrected_file.drain(lines);

    // Spectrum of the corrected record, with a trial's warnings and stops.
    const spectrum_result r = checked_spectrum(con, ts.spectrum, plan, ts.residual);
    for (int32_t j = 0; j <= plan.nspec; ++j)
        lines.printf(" %12.5g \t %8.4g \t %8.4g \n", plan.fn[j], r.pos[j], std::fabs(r.neg[j]));
    rf.srs_file.drain(lines);

    // Every file is closed before any is committed, so a failed close stops the run with the
    // earlier results still in place.
    close_checked(rf.baseline_file, "output file 1", con);
    close_checked(rf.corrected_file, "output file 2", con);
    close_checked(rf.srs_file, "SRS output file 3", con);
    close_checked(rf.coef_file, "the coefficient file", con);
    // All four are complete: only now do they replace the earlier results.
    commit_checked(rf.baseline_file, "output file 1", con);
    commit_checked(rf.corrected_file, "output file 2", con);
    commit_checked(rf.srs_file, "SRS output file 3", con);
    commit_checked(rf.coef_file, "the coefficient file", con);

    con.printf("\n best case = %ld  sum=%8.4g  p=%ld  q=%ld\n", static_cast<long>(sel.best_case),
               sel.sum[sel.best_case], static_cast<long>(sel.p[sel.best_case]),
               static_cast<long>(sel.q[sel.best_case]));
    con.put("\n\n Calculation complete. \n Press any key to exit.");
}

}  // namespace basetrim
