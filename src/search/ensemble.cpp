/*
 * Runs one record's search under many seeds on a team of workers, and picks seeds whose draws
 * cannot overlap. run_ensemble makes one private temporary folder. Workers then take member
 * indices from a shared counter under a mutex, and each calls search_member. search_member repeats
 * the run's steps on its own copy of the answers, with a one-worker trial loop and its own trial
 * file in that folder. draws_between counts a member's draws from a snapshot of the generator.
 * ensemble_seeds uses first_draw and the draw bounds to space seeds at least one run's worth of
 * draws apart.
 */
#include "search/ensemble.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "baseline/baseline.h"
#include "baseline/trial_state.h"
#include "core/limits.h"
#include "core/random.h"
#include "search/trials.h"
#include "selection/selection.h"

namespace basetrim {

namespace {

// 2^31 is first_draw of the largest int32 seed, INT32_MAX + 1.
constexpr uint64_t position_range = uint64_t{1} << 31;  // draws: first_draw positions run from 0 to this

// A private folder for the members' trial files, removed with what is left
// in it when the ensemble ends.
class trial_folder {
public:
    trial_folder() {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp rewrites the six X's in place, which is why the
        // pattern is a mutable string.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/basetrim-ensemble-XXXXXX";
        // On failure path_ stays empty, which made() reports, and errno is kept for the members'
        // message.
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
        else
            error_ = errno;
    }
    ~trial_folder() {
        // rmdir removes only an empty folder; search_member unlinks its member's file when it
        // finishes.
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    trial_folder(const trial_folder&) = delete;
    trial_folder& operator=(const trial_folder&) = delete;

    bool made() const { return !path_.empty(); }
    int error() const { return error_; }
    // One file per member index, so no two workers share a trial file.
    std::string file(size_t member) const { return path_ + "/member_" + std::to_string(member) + ".out"; }

private:
    std::string path_;
    int error_ = 0;
};

// Draws from state `from` to state `to`: the generator has full period, so
// stepping reaches `to`.
uint64_t draws_between(rng from, const rng& to) {
    // `from` is taken by value, so the caller's snapshot is left untouched. A trial loop that took
    // 372 draws returns 372.
    uint64_t count = 0;
    while (from.rand_seed != to.rand_seed) {
        rand15(from);
        ++count;
    }
    return count;
}

// The search of one member, as the driver runs it from the discard of the
// draws to the baseline of output file 1.
void search_member(ensemble_member& m, const search_task& task, const std::string& trial_path) {
    // Each member gets its own copy, because it changes seed_skip and max_points while other
    // workers read the shared task.
    answers ans = task.ans;
    ans.seed_skip = m.seed;
    ans.max_exponent = -1.0;  // as the run: the knot draw always uses this scale
    if (ans.max_points < min_points) ans.max_points = min_points;
    m.first_draw = first_draw(m.seed);

    out_text con;  // the searches' console text, not kept
    rng r;
    // Discards seed_skip draws, so the first trial starts at position first_draw(seed); start
    // keeps that state for draws_between.
    discard_draws(r, ans.seed_skip);
    const rng start = r;
    selection sel;
    trial_file tf;
    try {
        // These are the limits a run checks. stop_run throws run_stop, which the handler below
        // turns into the member's message.
        if (ans.ntrials > max_trials)
            stop_run(con, stop_concern::answer, "the number of trials %ld is above the limit of %ld",
                     static_cast<long>(ans.ntrials), static_cast<long>(max_trials));
        if (ans.max_points > max_knots)
            stop_run(con, stop_concern::answer, "the maximum number of points %ld is above the limit of %ld",
                     static_cast<long>(ans.max_points), static_cast<long>(max_knots));
        if (!tf.out.open(trial_path, "w"))
            stop_run(con, stop_concern::trial_file, "cannot open the trial file %s (%s)", trial_path.c_str(),
                     error_text(tf.out.error()).c_str());
        try {
            // One worker and a null progress pointer, so the member's trials run one after
            // another; the parallelism comes from the outer team.
            run_trials(trial_loop{ans, task.th, task.plan, sel, r, tf, con, nullptr, std::time(nullptr)}, 1);
        } catch (...) {
            // Records the draws taken up to a stop before the stop is rethrown.
            m.draw_count = draws_between(start, r);
            throw;
        }
        m.draw_count = draws_between(start, r);
        // The console text is cleared after each step, so only a stop's message outlives the
        // search.
        read_trial_records(sel, tf, ans.ntrials, con);
        con.clear();
        rank_trials(sel, ans, con);
        con.clear();
        auto chosen = std::make_unique<trial_state>();
        // The workspace's residual starts as the record's amplitudes, as the trial loop's
        // workspaces do.
        chosen->residual = task.th.amp_in;
        out_stream no_coef_file;  // the coefficient lines go nowhere
        fetch_chosen_knots(*chosen, sel, tf, no_coef_file, con);
        m.baseline.assign(static_cast<size_t>(task.th.n), 0.0);
        eval_baseline(*chosen, task.th, m.baseline);
        m.knot_t.assign(chosen->knot_t, chosen->knot_t + chosen->nn);
        m.knot_y.assign(chosen->knot_y, chosen->knot_y + chosen->nn);
        // best_case indexes the records that rank_trials chose among.
        m.chosen_trial = sel.rec_trial[sel.best_case];
        m.dmax = sel.rec_dmax[sel.best_case];
        m.ave_slope = sel.rec_slope[sel.best_case];
        m.ok = true;
    } catch (const run_stop& stop) {
        m.message = stop.message;
    } catch (const std::exception& e) {
        m.message = std::string("the search failed: ") + e.what();
    }
    // A stopped member keeps its message and draw_count, but no partial knots or baseline.
    if (!m.ok) {
        m.baseline.clear();
        m.knot_t.clear();
        m.knot_y.clear();
    }
    tf.out.close();
    tf.in.close();
    ::unlink(trial_path.c_str());
}

}  // namespace

std::vector<ensemble_member> run_ensemble(const search_task& task, std::span<const int32_t> seeds, int threads) {
    std::vector<ensemble_member> members(seeds.size());
    for (size_t i = 0; i < seeds.size(); ++i) members[i].seed = seeds[i];
    // With no seeds, no folder and no threads are made.
    if (members.empty()) return members;

    trial_folder folder;
    if (!folder.made()) {
        // Without a folder no member can run, so every member gets the same message.
        for (ensemble_member& m : members)
            m.message = "cannot make a folder for the trial files (" + error_text(folder.error()) + ")";
        return members;
    }
    // Never more workers than members and never fewer than one: 8 threads for 3 members gives 3.
    const int workers = std::max(1, std::min<int>(threads, static_cast<int>(members.size())));
    team crew(workers);
    std::mutex m;
    // Workers take the next index under m, so each member runs exactly once. Each worker writes
    // only members[i], so the results need no lock.
    size_t next = 0;  // the member a free worker takes next
    crew.run([&](int) {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> lk(m);
                if (next == members.size()) return;
                i = next++;
            }
            try {
                search_member(members[i], task, folder.file(i));
            } catch (...) {
                members[i].ok = false;
                members[i].message = "the search failed";
            }
        }
    });
    return members;
}

uint64_t first_draw(int32_t seed) { return seed < 0 ? 0 : static_cast<uint64_t>(seed) + 1; }

uint64_t trial_draw_bound(int32_t max_points) {
    // Widened to 64 bits before subtracting. The 2 covers the knot-count draw and the exponent
    // draw, plus 2 draws per random knot.
    const int64_t most = std::max(max_points, min_points);
    return 2 + 2 * static_cast<uint64_t>(most - fixed_knots);  // the first 14 knots and the last are fixed
}

uint64_t run_draw_bound(int32_t ntrials, int32_t max_points) {
    // A negative ntrials counts as zero trials.
    return static_cast<uint64_t>(std::max(ntrials, 0)) * trial_draw_bound(max_points);
}

int32_t ensemble_capacity(int32_t ntrials, int32_t max_points) {
    // Raised to 1 so that zero trials do not divide by zero.
    const uint64_t bound = std::max<uint64_t>(run_draw_bound(ntrials, max_points), 1);
    // For example, a bound of 223200 gives 2^31 / 223200 = 9621 points.
    const uint64_t points = position_range / bound;  // lattice points at least one bound apart
    // One point is left for the run itself, so 9621 points allow 9620 members. A bound of 1 caps
    // the result at INT32_MAX - 1.
    return static_cast<int32_t>(std::min<uint64_t>(points, INT32_MAX) - (points > 0 ? 1 : 0));
}

std::vector<int32_t> ensemble_seeds(int32_t run_seed, int32_t members, int32_t ntrials, int32_t max_points) {
    if (members < 1 || members > ensemble_capacity(ntrials, max_points))
        throw std::invalid_argument("ensemble_seeds: " + std::to_string(members) +
                                    " members do not fit apart beside a run of " + std::to_string(ntrials) +
                                    " trials of at most " + std::to_string(max_points) + " knots");
    const uint64_t points = static_cast<uint64_t>(members) + 1;
    const uint64_t step = position_range / points;
    const uint64_t own = first_draw(run_seed);
    // Example: run_seed 0 with 8 members gives step 238609294, own 1, base 1 and own_point 0.
    // Member k then stands at position 1 + k*238609294, with seed k*238609294; the last seed is
    // 1908874352.
    const uint64_t base = own % step;
    const uint64_t own_point = (own / step) % points;
    std::vector<int32_t> seeds;
    for (uint64_t k = 1; k <= static_cast<uint64_t>(members); ++k) {
        // Takes the points after the run's point, wrapping past the top to point 0, so the run's
        // own point is never used.
        const uint64_t position = base + ((own_point + k) % points) * step;
        // Position p is reached by seed p - 1, because first_draw adds one; position 0 gives seed
        // -1.
        seeds.push_back(static_cast<int32_t>(static_cast<int64_t>(position) - 1));
    }
    return seeds;
}

}  // namespace basetrim
