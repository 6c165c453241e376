#include "search/trials.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "baseline/baseline.h"
#include "core/limits.h"
#include "search/team.h"
#include "spectrum/engine.h"

namespace basetrim {

namespace {

constexpr int32_t ring_per_worker = 4;  // trials: between their draw and their output, per worker

// One trial between its draw and its output.
struct trial_slot {
    int32_t trial = 0;
    int32_t nn = 0;
    double knot_t[max_knots];
    out_text console;  // progress line, draw warnings, then the trial's own lines
    out_text block;    // lines of the trial file
    double peak_sym = 0;
    bool stopped = false;
    run_stop stop;     // why the trial stopped the run, when it did
};

// The loop's own state beside what it was given: a workspace per worker,
// the workspace the draws are made on, and the count of the progress lines.
struct loop_state {
    loop_state(const trial_loop& io, int workers) : io(io), drawer(std::make_unique<trial_state>()) {
        for (int w = 0; w < workers; ++w) {
            ws.push_back(std::make_unique<trial_state>());
            ws.back()->residual = io.th.amp_in;
        }
    }
    void update(int32_t done) const {
        if (io.progress) io.progress->update(done);
    }
    void finish() const {
        if (io.progress) io.progress->finish();
    }
    const trial_loop& io;
    std::unique_ptr<trial_state> drawer;
    std::vector<std::unique_ptr<trial_state>> ws;
    int32_t progress = 0;  // trials since the last progress line
};

// The draw of trial `trial` into its slot, with the progress line before it.
void draw_trial(loop_state& ls, trial_slot& slot, int32_t trial) {
    slot.trial = trial;
    slot.stopped = false;
    slot.console.clear();
    slot.block.clear();
    if (++ls.progress == 100) {
        slot.console.printf(" %ld ", static_cast<long>(trial + 1));
        slot.console.printf(" %ld sec\n", static_cast<long>(std::time(nullptr) - ls.io.start_time));
        ls.progress = 0;
    }
    trial_state& drawer = *ls.drawer;
    drawer.console.clear();
    draw_knots(drawer, ls.io.r, ls.io.ans, ls.io.th);
    slot.nn = drawer.nn;
    std::copy(drawer.knot_t, drawer.knot_t + drawer.nn, slot.knot_t);
    slot.console.put(drawer.console.str());
}

// The two halves of a trial after its draw. Where the time column
// decreases, residuals are handed on between them in trial order.
enum class trial_part { residual, judgement, whole };

// The trial body, the one every schedule runs: knot values, baseline and
// residual check (the residual half); spectrum and record (the judgement
// half); then the results go back to the slot. A stop is noted in the slot
// with the message the trial printed; nothing escapes, so this may run on
// any thread.
void compute_trial(trial_slot& slot, trial_state& ws, const trial_loop& io, trial_part part) {
    auto guarded = [&](auto phase) {
        try {
            phase();
        } catch (const run_stop& stop) {
            slot.stop = stop;
            slot.stopped = true;
        } catch (const std::exception& e) {
            try {
                stop_run(ws.console, stop_concern::resources, "trial %ld failed: %s", static_cast<long>(slot.trial),
                         e.what());
            } catch (const run_stop& stop) {
                slot.stop = stop;
            }
            slot.stopped = true;
        }
    };
    if (part != trial_part::judgement) {
        ws.trial = slot.trial;
        ws.nn = slot.nn;
        std::copy(slot.knot_t, slot.knot_t + slot.nn, ws.knot_t);
        ws.console.clear();
        ws.block.clear();
        guarded([&] {
            set_knot_values(ws, io.th);
            eval_baseline(ws, io.th);
            check_residual(ws, io.th.n);
        });
        if (part == trial_part::residual) return;
    }
    if (!slot.stopped)
        guarded([&] {
            const spectrum_result r = checked_spectrum(ws.console, ws.spectrum, io.plan, ws.residual);
            ws.dmax = r.dmax;
            ws.ave_slope = r.ave_slope;
            write_trial_record(ws);
        });
    slot.console.put(ws.console.str());
    ws.console.clear();
    std::swap(slot.block.raw(), ws.block.raw());
    slot.peak_sym = ws.peak_sym;
}

// Writes a slot's output; false when the run stops here.
bool emit(loop_state& ls, trial_slot& slot) {
    ls.io.con.put(slot.console.str());
    if (slot.stopped) return false;
    ls.io.sel.peak_sym.push_back(slot.peak_sym);
    ls.io.tf.out.drain(slot.block);
    return !ls.io.tf.out.failed();
}

// The run ends at this slot: with the trial's own stop, or, when the trial
// file could not be written, with one message and the file closed so that
// nothing reports it again.
[[noreturn]] void stop_after(loop_state& ls, const trial_slot& slot) {
    ls.finish();
    if (slot.stopped) throw slot.stop;
    out_stream& out = ls.io.tf.out;
    const int err = out.error();
    out.close();
    stop_run(ls.io.con, stop_concern::trial_file, "cannot write the trial file %s (%s)", out.name().c_str(),
             error_text(err).c_str());
}

// Ascending times: every sample lies in a knot interval, so a trial depends
// on nothing but its knots. Each worker, holding the lock, writes out the
// finished trials that are next in order, then draws the next trial (draws
// stay in program order) and computes it on its own workspace. At most
// `ring` trials are between their draw and their output.
void schedule_pipeline(loop_state& ls, team& crew) {
    const int32_t ntrials = ls.io.ans.ntrials;
    const int32_t ring = ring_per_worker * crew.size();
    std::vector<trial_slot> slots(static_cast<size_t>(std::min(ring, ntrials)));
    std::vector<char> done(slots.size(), 0);
    std::mutex m;
    std::condition_variable wake;
    int32_t next_draw = 0, next_out = 0;
    int32_t stop_at = -1;  // the trial whose output ends the run

    crew.run([&](int w) {
        trial_state& ws = *ls.ws[w];
        std::unique_lock<std::mutex> lk(m);
        for (;;) {
            while (stop_at < 0 && next_out < next_draw && done[next_out % ring]) {
                if (!emit(ls, slots[next_out % ring])) {
                    stop_at = next_out;
                    break;
                }
                done[next_out % ring] = 0;
                ++next_out;
                ls.update(next_out);
                wake.notify_all();
            }
            if (stop_at >= 0 || next_out == ntrials) {
                wake.notify_all();
                return;
            }
            if (next_draw < ntrials && next_draw - next_out < ring) {
                const int32_t t = next_draw++;
                trial_slot& slot = slots[t % ring];
                draw_trial(ls, slot, t);
                lk.unlock();
                compute_trial(slot, ws, ls.io, trial_part::whole);
                lk.lock();
                done[t % ring] = 1;
                wake.notify_all();
            } else {
                wake.wait(lk);
            }
        }
    });
    if (stop_at >= 0) stop_after(ls, slots[stop_at % ring]);
    ls.finish();
}

// Where no knot interval of the trial holds a sample, its residual is the one
// the trial before left; where one does, the trial leaves its own.
void carry_residual(trial_state& ws, const time_history& th, std::vector<double>& carry) {
    double* res = ws.residual.data();
    double lo, hi;
    knot_coverage(ws, th.dt, lo, hi);
    for (int32_t i = 0; i < th.n; ++i) {
        if (lo <= th.xa[i] && th.xa[i] <= hi)
            carry[i] = res[i];
        else
            res[i] = carry[i];
    }
}

// Times that decrease somewhere: a sample outside every knot interval keeps
// the residual the trial before left there. The trials of a group compute
// their residual halves side by side; then, in trial order, each one takes
// the carried values at its uncovered samples and leaves its own covered
// ones for the next; then the judgement halves run side by side.
void schedule_groups(loop_state& ls, team& crew) {
    const time_history& th = ls.io.th;
    const int32_t ntrials = ls.io.ans.ntrials;
    const int32_t group = crew.size();
    std::vector<trial_slot> slots(static_cast<size_t>(group));
    std::vector<double> carry = th.amp_in;
    for (int32_t g0 = 0; g0 < ntrials; g0 += group) {
        const int32_t gn = std::min(group, ntrials - g0);
        for (int32_t t = 0; t < gn; ++t) draw_trial(ls, slots[t], g0 + t);
        crew.run([&](int w) {
            if (w < gn) compute_trial(slots[w], *ls.ws[w], ls.io, trial_part::residual);
        });
        int32_t live = gn;  // trials of the group before the first stop
        for (int32_t t = 0; t < gn; ++t) {
            if (slots[t].stopped) {
                live = t;
                break;
            }
            carry_residual(*ls.ws[t], th, carry);
        }
        // The trial that stopped in its residual half only hands its message on.
        crew.run([&](int w) {
            if (w < gn && w <= live) compute_trial(slots[w], *ls.ws[w], ls.io, trial_part::judgement);
        });
        for (int32_t t = 0; t <= live && t < gn; ++t)
            if (!emit(ls, slots[t])) stop_after(ls, slots[t]);
        ls.update(g0 + gn);
    }
    ls.finish();
}

}  // namespace

void run_trials(const trial_loop& loop, int threads) {
    const int32_t ntrials = loop.ans.ntrials;
    loop.sel.peak_sym.reserve(ntrials > 0 ? ntrials : 0);
    if (ntrials <= 0) return;
    const int workers = straightforward ? 1 : std::max(1, std::min(threads, ntrials));
    loop_state ls(loop, workers);
    team crew(workers);
    if (loop.th.ascending)
        schedule_pipeline(ls, crew);
    else
        schedule_groups(ls, crew);
}

}  // namespace basetrim
