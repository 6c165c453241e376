// Ensembles: every member is the search a whole run of the program makes
// with the member's arbitrary integer, the members share no trial with each
// other or with the run, the thread count changes no byte, and the chosen
// integers stay apart for every answer the program accepts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "baseline/baseline.h"
#include "baseline/trial_state.h"
#include "core/limits.h"
#include "core/random.h"
#include "core/text_in.h"
#include "input/header.h"
#include "input/samples.h"
#include "run/whole_run.h"
#include "search/ensemble.h"
#include "spectrum/plan.h"
#include "support/harness.h"

namespace {

using namespace basetrim_test;
using basetrim::ensemble_member;

// A record and answers set up as the run sets them up before its trials.
struct search_setup {
    basetrim::time_history th;
    basetrim::answers ans;
    basetrim::spectrum_plan plan;
    basetrim::search_task task() const { return {th, ans, plan}; }
};

// Reads `record` with the program's reader and plans its spectrum from
// answers `a` (their seed is not used: the members bring their own).
void set_up(search_setup& s, const std::string& record, const run_answers& a) {
    basetrim::text_in in;
    ASSERT_TRUE(in.open(record)) << record;
    basetrim::out_text con;
    auto real = [](const std::string& t) { return std::stod(t); };
    s.ans.dmax_weight = real(a.dmax_weight);
    s.ans.slope_weight = real(a.slope_weight);
    s.ans.ntrials = std::stoi(a.ntrials);
    s.ans.max_points = std::stoi(a.max_points);
    std::sscanf(a.coord1.c_str(), "%lf %lf", &s.ans.ref_freq[0], &s.ans.ref_amp[0]);
    std::sscanf(a.coord2.c_str(), "%lf %lf", &s.ans.ref_freq[1], &s.ans.ref_amp[1]);
    const int64_t header = basetrim::count_header_lines(in, con);
    basetrim::read_samples(s.th, in, con, header);
    basetrim::plan_spectrum(s.plan, s.ans, s.th, con);
    s.plan.target = basetrim::best_bank_target();
}

// Output file 1 as the program writes it from a member's baseline.
std::string baseline_file(const search_setup& s, const ensemble_member& m) {
    std::string text;
    char line[80];
    for (size_t i = 0; i < m.baseline.size(); ++i) {
        std::snprintf(line, sizeof line, "%14.7e \t %14.7e \n", s.th.xa[i], m.baseline[i]);
        text += line;
    }
    return text;
}

// The coefficient file as the program writes it from a member's knots.
std::string coef_file(const ensemble_member& m) {
    std::string text;
    char line[120];
    for (size_t k = 0; k < m.knot_t.size(); ++k) {
        std::snprintf(line, sizeof line, "%lf %lf \n", m.knot_t[k], m.knot_y[k]);
        text += line;
    }
    return text;
}

// Everything a member holds, every real by its bits.
std::string member_bytes(const ensemble_member& m) {
    std::string b = format("%d %d [%s] %d %a %a %llu %llu |", m.seed, m.ok, m.message.c_str(), m.chosen_trial,
                           m.dmax, m.ave_slope, static_cast<unsigned long long>(m.first_draw),
                           static_cast<unsigned long long>(m.draw_count));
    for (const auto* v : {&m.knot_t, &m.knot_y, &m.baseline}) {
        for (double x : *v) b += format(" %a", x);
        b += " |";
    }
    return b;
}

// The knot times of every trial in a trial file, one text per trial (the
// first column of its knot lines), in file order.
std::vector<std::string> trial_knot_times(const std::string& trial_text) {
    std::vector<std::string> trials;
    const std::vector<std::string> lines = split_lines(trial_text);
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        if (lines[k] != "case ") continue;
        long trial = 0, nn = 0;
        double dmax = 0, slope = 0;
        if (std::sscanf(lines[k + 1].c_str(), "%ld %lf %lf %ld", &trial, &dmax, &slope, &nn) != 4) continue;
        std::string times;
        for (long j = 0; j < nn && k + 2 + j < lines.size(); ++j)
            times += lines[k + 2 + j].substr(0, lines[k + 2 + j].find('\t')) + ";";
        trials.push_back(times);
    }
    return trials;
}

// shock_record() with samples 500 and 501 exchanged: the time column
// decreases once, so the trials run in groups.
std::string record_with_a_step_back() {
    std::vector<std::string> lines = split_lines(whole_run::shock_record());
    std::swap(lines[500], lines[501]);
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// A whole run of the program in its own folder.
struct program_run {
    run_result result;
    std::string base, coef, trials;
};

program_run run_program_on(const std::string& record_text, const run_answers& a) {
    temp_dir dir("search_run");
    write_file(dir.file("in.txt"), record_text);
    program_run p;
    p.result = run_program(dir.path(), a.text());
    p.base = read_file(dir.file("base.txt"));
    p.coef = read_file(dir.file("coef.txt"));
    p.trials = read_file(dir.file("temp_file.out"));
    return p;
}

TEST(ensemble_member, reproduces_the_frozen_example_run) {
    const std::string frozen = std::string(BASETRIM_TEST_DATA) + "/whole/example/";
    run_answers a;
    a.ntrials = "120";
    a.seed = "0";
    a.coord1 = "20 8";
    a.coord2 = "1000 400";
    a.max_points = "60";
    search_setup s;
    set_up(s, std::string(BASETRIM_SOURCE_DIR) + "/examples/shock.txt", a);
    const int32_t seeds[] = {0};
    const std::vector<ensemble_member> m = basetrim::run_ensemble(s.task(), seeds, 1);
    ASSERT_EQ(1u, m.size());
    ASSERT_TRUE(m[0].ok) << m[0].message;
    EXPECT_EQ(read_file(frozen + "base.txt"), baseline_file(s, m[0]));
    EXPECT_EQ(read_file(frozen + "coef.txt"), coef_file(m[0]));
    // The chosen record as the trial file holds it.
    const std::string record = format("case \n%d \t %8.4g \t %8.4g \t %zu \n", m[0].chosen_trial, m[0].dmax,
                                      m[0].ave_slope, m[0].knot_t.size());
    EXPECT_NE(std::string::npos, read_file(frozen + "temp_file.out").find(record)) << record;
    EXPECT_NE(std::string::npos, read_file(frozen + "stdout.txt").find(format("best case = %d ", m[0].chosen_trial)));
}

// Integers far apart, negative and the largest, on a record with ascending
// times (the pipeline) and one whose times step back once (the groups).
TEST(ensemble_member, reproduces_whole_runs_under_other_integers) {
    const int32_t seeds[] = {123457, -3, INT32_MAX};
    const std::pair<const char*, std::string> records[] = {
        {"ascending", whole_run::shock_record()},
        {"step back", record_with_a_step_back()},
    };
    for (const auto& [name, record] : records) {
        SCOPED_TRACE(name);
        run_answers a;
        a.ntrials = "30";
        temp_dir dir("search_record");
        write_file(dir.file("in.txt"), record);
        search_setup s;
        set_up(s, dir.file("in.txt"), a);
        const std::vector<ensemble_member> m = basetrim::run_ensemble(s.task(), seeds, 2);
        ASSERT_EQ(3u, m.size());
        for (size_t i = 0; i < m.size(); ++i) {
            SCOPED_TRACE(seeds[i]);
            a.seed = std::to_string(seeds[i]);
            const program_run p = run_program_on(record, a);
            ASSERT_EQ(97, p.result.status) << p.result.out;
            ASSERT_TRUE(m[i].ok) << m[i].message;
            EXPECT_EQ(seeds[i], m[i].seed);
            EXPECT_EQ(p.base, baseline_file(s, m[i]));
            EXPECT_EQ(p.coef, coef_file(m[i]));
        }
    }
}

// A member that stops says why in the words of the run's stop, and the
// members beside it are not touched.
TEST(ensemble_member, stops_with_the_runs_message) {
    const std::string rms_data = std::string(BASETRIM_TEST_DATA) + "/whole/rms_stop";
    {
        // The frozen run stops at the rms check of trial 15 with integer 4.
        run_answers a;
        a.ntrials = "40";
        a.coord1 = "20 4.237e-20";
        a.coord2 = "400 4.237e-19";
        a.max_points = "30";
        search_setup s;
        set_up(s, rms_data + "/in.txt", a);
        const int32_t seeds[] = {4};
        const std::vector<ensemble_member> m = basetrim::run_ensemble(s.task(), seeds, 1);
        EXPECT_FALSE(m[0].ok);
        EXPECT_EQ("the rms of the residual is outside [1e-20, 1e20]: the record is all zero, far too small or too "
                  "large, or not finite; check its amplitude column",
                  m[0].message);
        EXPECT_TRUE(m[0].baseline.empty() && m[0].knot_t.empty());
    }
    const std::string record = whole_run::shock_record();
    temp_dir dir("search_stop");
    write_file(dir.file("in.txt"), record);
    const int32_t seeds[] = {0, 9, 77};
    {
        // Too many knots: the run's " Stop:" line holds the message.
        run_answers a;
        a.max_points = "1001";
        search_setup s;
        set_up(s, dir.file("in.txt"), a);
        const program_run p = run_program_on(record, a);
        const std::vector<ensemble_member> m = basetrim::run_ensemble(s.task(), seeds, 2);
        for (const ensemble_member& x : m) {
            EXPECT_FALSE(x.ok);
            EXPECT_EQ(whole_run::final_stop(p.result.out), "\n Stop: " + x.message + " \n");
            EXPECT_EQ(0u, x.draw_count);
        }
    }
    {
        // One trial leaves nothing to rank.
        run_answers a;
        a.ntrials = "1";
        search_setup s;
        set_up(s, dir.file("in.txt"), a);
        const program_run p = run_program_on(record, a);
        ASSERT_NE(std::string::npos, p.result.out.find("\n mj Error \n"));
        const std::vector<ensemble_member> m = basetrim::run_ensemble(s.task(), seeds, 2);
        for (const ensemble_member& x : m) {
            EXPECT_FALSE(x.ok);
            EXPECT_EQ(0u, x.message.find("fewer than 2 trials were recorded, so there is nothing to rank")) << x.message;
        }
    }
}

// The run with integer 7 and members chosen beside it: whole runs of the
// program with those integers write trial files in which no trial's knots
// appear twice, and the members' draws are stretches that do not meet.
// Integers 7 and 8, by contrast, share nearly every trial.
TEST(ensemble, members_share_no_trial_with_each_other_or_the_run) {
    run_answers a;
    a.ntrials = "60";
    a.max_points = "40";
    const std::string record = whole_run::shock_record();
    std::vector<int32_t> seeds = {7};
    for (int32_t s : basetrim::ensemble_seeds(7, 3, 60, 40)) seeds.push_back(s);

    std::map<std::string, int32_t> owner;  // a trial's knot times: the integer of the run that drew it
    for (int32_t seed : seeds) {
        a.seed = std::to_string(seed);
        const program_run p = run_program_on(record, a);
        ASSERT_EQ(97, p.result.status);
        const std::vector<std::string> trials = trial_knot_times(p.trials);
        ASSERT_EQ(60u, trials.size());
        for (const std::string& t : trials) {
            auto [at, added] = owner.emplace(t, seed);
            EXPECT_TRUE(added || at->second == seed) << "integers " << at->second << " and " << seed << " share a trial";
        }
    }

    temp_dir dir("search_apart");
    write_file(dir.file("in.txt"), record);
    search_setup s;
    set_up(s, dir.file("in.txt"), a);
    const std::vector<ensemble_member> m = basetrim::run_ensemble(s.task(), seeds, 2);
    for (size_t i = 0; i < m.size(); ++i) {
        ASSERT_TRUE(m[i].ok) << m[i].message;
        EXPECT_EQ(basetrim::first_draw(seeds[i]), m[i].first_draw);
        EXPECT_GE(basetrim::run_draw_bound(60, 40), m[i].draw_count);
        EXPECT_LE(60u * (2 + 20 - 15), m[i].draw_count);  // at least the smallest trials
        for (size_t j = 0; j < i; ++j)
            EXPECT_TRUE(m[i].first_draw + m[i].draw_count <= m[j].first_draw ||
                        m[j].first_draw + m[j].draw_count <= m[i].first_draw)
                << "members " << i << " and " << j;
    }

    // Neighbouring integers: their runs read the sequence one draw apart
    // until a trial of one starts where a trial of the other starts (here
    // trial 38 of the run with 8 where trial 39 of the run with 7 starts);
    // from there on they draw the same trials, up to the end of the shorter
    // stretch.
    a.seed = "7";
    const std::vector<std::string> t7 = trial_knot_times(run_program_on(record, a).trials);
    a.seed = "8";
    const std::vector<std::string> t8 = trial_knot_times(run_program_on(record, a).trials);
    const std::set<std::string> in7(t7.begin(), t7.end());
    std::string shared;  // per trial of the run with 8: whether the run with 7 drew it too
    for (const std::string& t : t8) shared += in7.count(t) ? 'x' : '.';
    EXPECT_EQ(std::string(38, '.') + std::string(21, 'x') + ".", shared);
    for (size_t t = 38; t < 59; ++t) EXPECT_EQ(t7[t + 1], t8[t]) << t;
}

TEST(ensemble, same_bytes_on_one_and_two_threads) {
    const std::pair<const char*, std::string> records[] = {
        {"ascending", whole_run::shock_record()},
        {"step back", record_with_a_step_back()},
    };
    for (const auto& [name, record] : records) {
        SCOPED_TRACE(name);
        run_answers a;
        a.ntrials = "50";
        temp_dir dir("search_threads");
        write_file(dir.file("in.txt"), record);
        search_setup s;
        set_up(s, dir.file("in.txt"), a);
        const std::vector<int32_t> seeds = basetrim::ensemble_seeds(0, 5, 50, 40);
        const std::vector<ensemble_member> one = basetrim::run_ensemble(s.task(), seeds, 1);
        const std::vector<ensemble_member> two = basetrim::run_ensemble(s.task(), seeds, 2);
        ASSERT_EQ(5u, one.size());
        ASSERT_EQ(5u, two.size());
        for (size_t i = 0; i < seeds.size(); ++i) {
            ASSERT_TRUE(one[i].ok) << one[i].message;
            EXPECT_EQ(member_bytes(one[i]), member_bytes(two[i])) << "member " << i;
        }
    }
}

// The positions of the runs' first draws: the run's own and the members'.
std::vector<uint64_t> positions(int32_t run_seed, const std::vector<int32_t>& seeds) {
    std::vector<uint64_t> p = {basetrim::first_draw(run_seed)};
    for (int32_t s : seeds) p.push_back(basetrim::first_draw(s));
    return p;
}

TEST(ensemble_seeds, keep_the_largest_runs_apart_within_int32) {
    const int32_t ntrials = basetrim::max_trials, points = basetrim::max_knots;
    const uint64_t bound = basetrim::run_draw_bound(ntrials, points);
    EXPECT_EQ(1972u, basetrim::trial_draw_bound(points));
    EXPECT_EQ(197200000u, bound);
    EXPECT_EQ(9, basetrim::ensemble_capacity(ntrials, points));
    for (int32_t run_seed : {INT32_MIN, -1, 0, 1, 1000, 214748363, 214748364, 1073741823, INT32_MAX - 1, INT32_MAX}) {
        SCOPED_TRACE(run_seed);
        const std::vector<int32_t> seeds = basetrim::ensemble_seeds(run_seed, 9, ntrials, points);
        ASSERT_EQ(9u, seeds.size());
        for (int32_t s : seeds) EXPECT_TRUE(s >= -1 && s <= INT32_MAX - 1) << s;
        const std::vector<uint64_t> p = positions(run_seed, seeds);
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_LE(p[i] + bound, uint64_t{1} << 32);  // no stretch wraps round the sequence
            for (size_t j = 0; j < i; ++j) EXPECT_GE(p[i] > p[j] ? p[i] - p[j] : p[j] - p[i], bound) << i << " " << j;
        }
        EXPECT_THROW(basetrim::ensemble_seeds(run_seed, 10, ntrials, points), std::invalid_argument);
    }
    EXPECT_THROW(basetrim::ensemble_seeds(0, 0, 600, 200), std::invalid_argument);
}

TEST(ensemble_seeds, spread_evenly_from_the_run) {
    // 2^31 / 9 = 238609294: the step of eight members beside the run.
    const int32_t step = 238609294;
    std::vector<int32_t> from_zero, from_top;
    for (int32_t k = 1; k <= 8; ++k) {
        from_zero.push_back(k * step);      // the run's first draw at 1
        from_top.push_back(1 + k * step);   // the run's first draw at 2^31, 9 steps above 2
    }
    EXPECT_EQ(from_zero, basetrim::ensemble_seeds(0, 8, 600, 200));
    EXPECT_EQ(from_top, basetrim::ensemble_seeds(INT32_MAX, 8, 600, 200));
    // A run in the middle, four members: steps of 2^31 / 5 = 429496729 on
    // the lattice through the run's first draw, 1000000001 = 141006543 + 2
    // steps; the members after it, then round from the bottom.
    const int32_t step5 = 429496729, base = 141006543;
    const std::vector<int32_t> middle = {base + 3 * step5 - 1, base + 4 * step5 - 1, base - 1, base + step5 - 1};
    EXPECT_EQ(middle, basetrim::ensemble_seeds(1000000000, 4, 600, 200));
    // A negative integer discards nothing: its first draw is at 0, like -1.
    EXPECT_EQ(basetrim::ensemble_seeds(-1, 3, 600, 200), basetrim::ensemble_seeds(-77, 3, 600, 200));
}

// The bound is reached: a knot-count draw of 32767 gives the largest count,
// an exponent draw of 32767 the exponent 0, and then every random knot's
// power is 1 and the knot is drawn again.
TEST(ensemble_seeds, the_trial_bound_is_reached) {
    const uint32_t a = basetrim::rng_mul, c = basetrim::rng_add;
    uint32_t inverse = a;  // of a modulo 2^32, by Newton's iteration
    for (int i = 0; i < 5; ++i) inverse *= 2 - a * inverse;
    ASSERT_EQ(1u, a * inverse);
    auto top_draw = [](uint32_t state) { return ((state >> 16) & 0x7FFF) == 0x7FFF; };
    uint32_t first = 0;
    bool found = false;
    for (uint32_t high = 0; high < 2 && !found; ++high)
        for (uint32_t low = 0; low < 65536 && !found; ++low) {
            first = (high << 31) | (0x7FFFu << 16) | low;
            found = top_draw(a * first + c);
        }
    ASSERT_TRUE(found);
    basetrim::rng r;
    r.rand_seed = inverse * (first - c);  // the state before the knot-count draw
    const basetrim::rng start = r;
    basetrim::time_history th;
    th.xone = 0;
    th.xlast = 1;
    basetrim::answers ans;
    ans.max_points = basetrim::max_knots;
    ans.max_exponent = -1.0;
    auto ts = std::make_unique<basetrim::trial_state>();
    basetrim::draw_knots(*ts, r, ans, th);
    EXPECT_EQ(basetrim::max_knots, ts->nn);
    uint64_t draws = 0;
    for (basetrim::rng probe = start; probe.rand_seed != r.rand_seed; basetrim::rand15(probe)) ++draws;
    EXPECT_EQ(basetrim::trial_draw_bound(basetrim::max_knots), draws);
}

}  // namespace
