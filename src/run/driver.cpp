#include "run/driver.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <system_error>

#include "baseline/trial_state.h"
#include "core/dialogue.h"
#include "core/limits.h"
#include "core/random.h"
#include "input/header.h"
#include "input/samples.h"
#include "run/files.h"
#include "run/progress.h"
#include "run/run_data.h"
#include "search/team.h"
#include "search/trials.h"
#include "selection/selection.h"
#include "spectrum/plan.h"

namespace basetrim {

namespace {

// The dialogue after the file names, up to the start of the trials: the
// weights, the record, the trial count and the draws discarded, the
// reference coordinates and the spectrum plan, the knot limits. Stops the
// run on an answer that does not convert or lies out of range, and on the
// stops of the record and of the plan.
void ask_and_set_up(run_data& rd, run_files& f, dialogue& d, rng& r) {
    answers& ans = rd.ans;
    ans.dmax_weight = d.ask_real(answer_dmax_weight);
    ans.slope_weight = d.ask_real(answer_slope_weight);
    d.con.put("\n");

    int64_t header_count = count_header_lines(f.input_file, d.con);
    read_samples(rd.th, f.input_file, d.con, header_count);

    ans.ntrials = d.ask_int(answer_ntrials);
    if (ans.ntrials > max_trials)
        stop_run(d.con, stop_concern::answer, "the number of trials %ld is above the limit of %ld",
                 static_cast<long>(ans.ntrials), static_cast<long>(max_trials));
    ans.seed_skip = d.ask_int(answer_seed);
    discard_draws(r, ans.seed_skip);
    d.con.put("\n\n");

    ans.ref_freq[0] = d.ask_real(answer_freq1);
    ans.ref_amp[0] = d.ask_real(answer_amp1);
    ans.ref_freq[1] = d.ask_real(answer_freq2);
    ans.ref_amp[1] = d.ask_real(answer_amp2);
    d.con.put("\n ref 2 \n");
    plan_spectrum(rd.plan, ans, rd.th, d.con);
    d.con.printf("\n ntrials=%ld \n", static_cast<long>(ans.ntrials));

    ans.max_exponent = d.ask_real(answer_max_exponent);
    ans.max_exponent = -1.0;  // the knot draw always uses this scale
    ans.max_points = d.ask_int(answer_max_points);
    if (ans.max_points < min_points) ans.max_points = min_points;
    if (ans.max_points > max_knots)
        stop_run(d.con, stop_concern::answer, "the maximum number of points %ld is above the limit of %ld",
                 static_cast<long>(ans.max_points), static_cast<long>(max_knots));
}

void print_start_time(out_text& con, time_t start_time) {
    char text[64];
    std::tm local{};
    localtime_r(&start_time, &local);
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y\n", &local);
    con.printf("\n\n Current time and date: \n   %s", text);
}

}  // namespace

run_options default_options() {
    run_options opt;
    opt.threads = worker_count();
    opt.target = straightforward ? bank_target::scalar : best_bank_target();
    return opt;
}

int run_basetrim(const run_options& opt) {
    dialogue d;
    d.attach_std();
    run_data rd;
    run_files f;
    rng r;
    selection sel;
    int status = 0;
    bool stopped = false;  // a Stop line or the program's own diagnostics ended the run
    remove_new_files_on_signals();
    try {
        d.con.put("\n basetrim, ver 2.0, June 12, 2008");
        d.con.put("\n\n baseline correction of shock time histories");
        d.con.put("\n by the basetrim developers");

        open_files(f, rd.ans, d);
        ask_and_set_up(rd, f, d, r);
        f.input_file.close();
        if (bank_target_available(opt.target)) rd.plan.target = opt.target;

        const time_t start_time = std::time(nullptr);
        print_start_time(d.con, start_time);

        {
            // The line erases itself before the transcript is written.
            progress_bar bar(rd.ans.ntrials, d.out);
            run_trials(trial_loop{rd.ans, rd.th, rd.plan, sel, r, f.trials, d.con, &bar, start_time}, opt.threads);
        }

        read_trial_records(sel, f.trials, rd.ans.ntrials, d.con);
        rank_trials(sel, rd.ans, d.con);
        auto chosen = std::make_unique<trial_state>();
        chosen->residual = rd.th.amp_in;
        write_results(*chosen, sel, rd.th, rd.plan, f.trials, f.results, d.con);
        status = d.read_key();
    } catch (const run_stop& stop) {
        status = stop.status;
        stopped = true;
        // The program's own diagnostic lines say what was wrong in its own
        // terms; a line on standard error says it in words.
        if (stop.own_lines && !stop.message.empty())
            std::fprintf(stderr, "basetrim: %s\n", stop.message.c_str());
    } catch (const std::bad_alloc&) {
        d.con.put("\n Stop: not enough memory for this record and these answers \n");
        status = 1;
        stopped = true;
    } catch (const std::system_error& e) {
        d.con.printf("\n Stop: the system refused what the run needs (%s) \n", e.what());
        status = 1;
        stopped = true;
    } catch (const std::exception& e) {
        d.con.printf("\n Stop: %s \n", e.what());
        status = 1;
        stopped = true;
    }
    // A run that did not complete leaves the earlier results as they were:
    // the new files it began are removed.
    for (out_stream* s : {&f.results.baseline_file, &f.results.corrected_file, &f.results.srs_file,
                          &f.results.coef_file})
        if (s->pending()) s->discard();
    // Whatever way the run ended, everything written so far reaches its
    // file. A file that cannot be written stops a run that has not stopped
    // yet; one Stop line says so, not one per file.
    for (out_stream* s : {&f.results.baseline_file, &f.results.corrected_file, &f.results.srs_file, &f.trials.out,
                          &f.results.coef_file})
        if (s->is_open() && !s->close() && !stopped) {
            d.con.printf("\n Stop: cannot write %s (%s) \n", s->name().c_str(), error_text(s->error()).c_str());
            status = 1;
            stopped = true;
        }
    d.flush();
    if (d.out.failed()) {
        std::fprintf(stderr, "basetrim: cannot write standard output (%s)\n", error_text(d.out.error()).c_str());
        return 1;
    }
    return status;
}

}  // namespace basetrim
