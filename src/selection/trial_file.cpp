/*
 * Writes each trial's record into its block, and later reads the trial file back. A record is a
 * marker line, then a line with trial number, dmax, ave_slope and knot count, then one line per
 * knot. read_trial_records closes the written file, reopens it and stores each record's numbers in
 * the next slot. fetch_chosen_knots rewinds, walks the markers again to the slot rank_trials chose
 * and reads its knots. Slots count recorded trials only, so an unrecorded trial shifts later
 * trials down a slot, and rec_trial keeps their trial numbers.
 */
#include <cmath>

#include "core/format.h"
#include "core/limits.h"
#include "selection/selection.h"

namespace basetrim {

void write_trial_record(trial_state& ts) {
    ts.dmax = std::fabs(ts.dmax);
    ts.ave_slope = std::fabs(ts.ave_slope);
    const char* record = "%ld \t %8.4g \t %8.4g \t %ld \n";
    // After fabs, a NaN ave_slope fails both tests and takes the warning branch, as a value above
    // slope_limit does; no marker is written, so it gets no slot.
    if (ts.ave_slope >= 0 && ts.ave_slope <= slope_limit) {
        ts.block.put("case \n");
        ts.block.printf(record, static_cast<long>(ts.trial), ts.dmax, ts.ave_slope, static_cast<long>(ts.nn));
    } else {
        ts.console.put("\n Warning:  ave_slope \n");
        ts.console.printf(record, static_cast<long>(ts.trial), ts.dmax, ts.ave_slope, static_cast<long>(ts.nn));
    }
    // " %12.6g \t %12.6g \n"
    for (int32_t k = 0; k < ts.nn; ++k) {
        ts.block.put(' ');
        put_g(ts.block, ts.knot_t[k], 12, 6);
        ts.block.put(" \t ");
        put_g(ts.block, ts.knot_y[k], 12, 6);
        ts.block.put(" \n");
    }
}

namespace {

// Any line containing a 'c' counts as a marker. Knot lines never contain one, since %g writes only
// digits, signs, points, e, inf or nan.
bool is_marker(std::string_view line) { return line.find('c') != std::string_view::npos; }

// Parses the record after a marker: trial number, dmax, ave_slope, knot count.
void parse_record(text_in& in, selection& sel, int64_t slot, bool store, out_text& con) {
    int64_t trial, nn;
    double dmax, slope;
    // Both integers are read as 64-bit values and refused outside the 32-bit range before they are
    // narrowed.
    if (!in.scan_long(trial) || !in.scan_double(dmax) || !in.scan_double(slope) || !in.scan_long(nn) ||
        trial < INT32_MIN || trial > INT32_MAX || nn < INT32_MIN || nn > INT32_MAX)
        stop_run(con, stop_concern::trial_file, "record %ld of the trial file %s does not parse", static_cast<long>(slot + 1),
                 in.name().c_str());
    if (store) {
        sel.rec_trial.push_back(static_cast<int32_t>(trial));
        sel.rec_dmax.push_back(dmax);
        sel.rec_slope.push_back(slope);
    }
    // rec_nn is set even when not storing, so after fetch_chosen_knots it holds the chosen
    // record's knot count.
    sel.rec_nn = static_cast<int32_t>(nn);
}

}  // namespace

void read_trial_records(selection& sel, trial_file& tf, int32_t ntrials, out_text& con) {
    if (!tf.out.close())
        stop_run(con, stop_concern::trial_file, "cannot write the trial file %s (%s)", tf.out.name().c_str(),
                 error_text(tf.out.error()).c_str());
    if (!tf.in.open(tf.out.name()))
        stop_run(con, stop_concern::trial_file, "cannot reopen the trial file %s (%s)", tf.out.name().c_str(),
                 error_text(tf.in.error()).c_str());
    text_in& in = tf.in;
    sel.rec_trial.clear();
    sel.rec_dmax.clear();
    sel.rec_slope.clear();
    int64_t k = 0;
    while (in.read_line()) {
        if (!is_marker(in.line())) continue;
        // A file with more records than ntrials stops the run before any slot past the trials is
        // filled.
        if (k >= ntrials)
            stop_run(con, stop_concern::trial_file, "the trial file %s holds more records than the %ld trials run", in.name().c_str(),
                     static_cast<long>(ntrials));
        parse_record(in, sel, k, true, con);
        ++k;
    }
    if (in.failed())
        stop_run(con, stop_concern::trial_file, "cannot read the trial file %s (%s)", in.name().c_str(), error_text(in.error()).c_str());
}

void fetch_chosen_knots(trial_state& ts, selection& sel, trial_file& tf, out_stream& coef_file, out_text& con) {
    text_in& in = tf.in;
    if (!in.rewind())
        stop_run(con, stop_concern::trial_file, "cannot go back to the start of the trial file %s (%s)", in.name().c_str(),
                 error_text(in.error()).c_str());
    int64_t k = 0;
    bool found = false;
    while (in.read_line()) {
        if (!is_marker(in.line())) continue;
        parse_record(in, sel, k, false, con);
        // k counts markers the same way read_trial_records does, so marker k is slot k.
        if (k == sel.best_case) {
            found = true;
            break;
        }
        ++k;
    }
    if (!found)
        stop_run(con, stop_concern::trial_file, "the trial file %s ends before record %ld", in.name().c_str(),
                 static_cast<long>(sel.best_case + 1));
    // The count is checked against max_knots before any knot is read into ts's arrays.
    if (sel.rec_nn > max_knots)
        stop_run(con, stop_concern::trial_file, "record %ld of the trial file %s has %ld knots; at most %ld are possible",
                 static_cast<long>(sel.best_case + 1), in.name().c_str(), static_cast<long>(sel.rec_nn),
                 static_cast<long>(max_knots));
    for (int32_t j = 0; j < sel.rec_nn; ++j) {
        if (!in.scan_double(ts.knot_t[j]) || !in.scan_double(ts.knot_y[j]))
            stop_run(con, stop_concern::trial_file, "knot %ld of record %ld in the trial file %s is missing or does not parse",
                     static_cast<long>(j + 1), static_cast<long>(sel.best_case + 1), in.name().c_str());
        // The knot writer: console, then the coefficient file.
        out_text line;
        line.printf("%lf %lf \n", ts.knot_t[j], ts.knot_y[j]);
        con.put(line.str());
        coef_file.write(line.str());
    }
    ts.nn = sel.rec_nn;
}

}  // namespace basetrim
