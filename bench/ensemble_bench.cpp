// Wall time of an ensemble: `members` searches of one record side by side
// on all cores (OMP_NUM_THREADS or all), each with the answers of a run.
//
//   bench_ensemble RECORD NTRIALS MAX_POINTS MEMBERS F1 A1 F2 A2
//
// prints the wall and CPU seconds (the CPU time of all threads: on a
// machine that others share, wall time / CPU time shows the cores it got),
// then one line per member: its arbitrary integer, the
// chosen trial, its dmax and ave_slope, the knot count (or the stop).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/text_in.h"
#include "input/header.h"
#include "input/samples.h"
#include "search/ensemble.h"
#include "spectrum/plan.h"

int main(int argc, char** argv) {
    using namespace basetrim;
    if (argc != 9) {
        std::fprintf(stderr, "usage: bench_ensemble RECORD NTRIALS MAX_POINTS MEMBERS F1 A1 F2 A2\n");
        return 2;
    }
    answers ans;
    ans.dmax_weight = 1;
    ans.slope_weight = 1;
    ans.ntrials = std::atoi(argv[2]);
    ans.max_points = std::atoi(argv[3]);
    const int32_t members = std::atoi(argv[4]);
    ans.ref_freq[0] = std::atof(argv[5]);
    ans.ref_amp[0] = std::atof(argv[6]);
    ans.ref_freq[1] = std::atof(argv[7]);
    ans.ref_amp[1] = std::atof(argv[8]);

    time_history th;
    spectrum_plan plan;
    out_text con;
    try {
        text_in in;
        if (!in.open(argv[1])) {
            std::fprintf(stderr, "bench_ensemble: cannot open %s\n", argv[1]);
            return 2;
        }
        read_samples(th, in, con, count_header_lines(in, con));
        plan_spectrum(plan, ans, th, con);
    } catch (const run_stop& stop) {
        std::fprintf(stderr, "bench_ensemble: %s\n", stop.message.c_str());
        return 2;
    }
    plan.target = best_bank_target();

    const std::vector<int32_t> seeds = ensemble_seeds(0, members, ans.ntrials, ans.max_points);
    const int threads = worker_count();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<ensemble_member> result = run_ensemble(search_task{th, ans, plan}, seeds, threads);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const double cpu = use.ru_utime.tv_sec + use.ru_utime.tv_usec * 1e-6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec * 1e-6;

    std::printf("wall %.3f s  cpu %.3f s  %d members of %d trials, %d knots at most, %d samples, %d threads\n", wall, cpu, members,
                ans.ntrials, ans.max_points, th.n, threads);
    for (const ensemble_member& m : result) {
        if (m.ok)
            std::printf("  %11d  trial %5d  dmax %8.4g  ave_slope %8.4g  %zu knots\n", m.seed, m.chosen_trial, m.dmax,
                        m.ave_slope, m.knot_t.size());
        else
            std::printf("  %11d  stopped: %s\n", m.seed, m.message.c_str());
    }
    return 0;
}
