// The assessment against known truth: synthetic shock records made here
// from a clean shock plus a known shift s(t), with fixed seeds; for each,
// the usual fixes judged by assess(), and every candidate's baseline b
// measured against s, its velocity against the clean record's and its
// spectrum against the clean record's. The checks never see the truth; the
// figures here are the only place it is used.
//
//   bench_known_truth [--rate HZ] [--out DIR] [--quiet] [--dump CASE]
//                     [--search TRIALS [--members N]] [--set N] [--shift SHARE]
//
// Prints the per-case table, the per-method medians and, for every case the
// recommendation loses, the checks of the recommended, the best and the
// true baseline side by side. The ratio is the recommendation's rms error
// over the best fixed candidate's (every fix but the searches); "usual" is
// the same over the best usual fix alone, the assessment's own fits to the
// settled velocity (settled_*) left out. A case is lost when its ratio is
// above the target, or when a method that beats the recommendation on the
// median beats it there too. --dump CASE also prints that case's spectra
// (clean, record, each candidate) on the grid. Writes DIR/candidates.tsv
// (default out/known_truth), one line per case and candidate. --search
// TRIALS also runs the search itself on every record, as a run with the
// arbitrary integer 0 and N (default 8) independent searches beside it, and
// judges them with the usual fixes ("run", "search_1"..., "search_median");
// the ratios are still taken against the fixes. --set N (default 0) draws
// the random-walk shifts and the noise from another set of seeds: the same
// kinds of record with other numbers, to check that what was learnt on set
// 0 holds beyond it. --shift SHARE sets the shifts' size, peak |s| as a
// share of the clean peak (default 0.01).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "assess/assessment.h"
#include "assess/error.h"
#include "assess/record.h"
#include "core/answers.h"
#include "core/output.h"
#include "input/time_history.h"
#include "spectrum/engine.h"
#include "spectrum/plan.h"
#include "search/ensemble.h"

namespace {

using namespace basetrim;
namespace as = basetrim::assess;
constexpr double pi = std::numbers::pi;

// --- fixed set-up of the records ---
constexpr double record_length = 1.0;     // s
constexpr double pre_trigger = 0.1;       // s before the event
constexpr double default_shift_share = 0.01;  // size of a shift: peak |s| as a share of the clean peak |a|
constexpr double recovery_tau = 0.1;      // s: time constant of the step's recovery
constexpr double walk_corner = 2.0;       // Hz: low-pass of the random-walk drift
constexpr double ac_corner = 1.0;         // Hz: first-order high-pass of the AC-coupled amplifier
constexpr double noise_share = 0.005;     // rms of the white noise as a share of the clean peak |a|
constexpr double early_span = 0.05;       // s after the event: the early part of the rms error
constexpr unsigned knot_count = 60;
constexpr double target_ratio = 1.25;

// splitmix64 and Box-Muller: the same numbers on every platform.
struct random_source {
    uint64_t state;
    explicit random_source(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return (static_cast<double>(next() >> 11) + 0.5) * (1.0 / 9007199254740992.0); }
    double normal() {
        const double u = uniform(), v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * pi * v);
    }
};

enum class shock_kind { pyro, drop };
enum class shift_kind { step, recovery, drift, walk, ac };
enum class layout { pre_trigger, from_zero };

const char* shock_name(shock_kind k) { return k == shock_kind::pyro ? "pyro" : "drop"; }
const char* shift_name(shift_kind k) {
    switch (k) {
        case shift_kind::step: return "step";
        case shift_kind::recovery: return "step_rec";
        case shift_kind::drift: return "drift";
        case shift_kind::walk: return "walk";
        case shift_kind::ac: return "ac";
    }
    return "?";
}

struct case_spec {
    shock_kind shock;
    shift_kind shift;
    layout lay;
    bool noise;
    std::string name() const {
        return std::string(shock_name(shock)) + "/" + shift_name(shift) + "/" +
               (lay == layout::pre_trigger ? "neg" : "zero") + (noise ? "/noise" : "");
    }
};

// A mode whose velocity (A / wd) e^{-sigma tau} sin(wd tau) starts and ends
// at zero: its acceleration carries no net velocity change. At tau = 0 the
// acceleration jumps to A; the sample there takes half the jump, so the
// trapezoidal velocity also starts from the jump's middle.
double zero_dv_mode(double tau, double f, double amp, double zeta, double dt) {
    if (tau < -0.5 * dt) return 0.0;
    const double w = 2 * pi * f, sigma = zeta * w, wd = w * std::sqrt(1 - zeta * zeta);
    const double x = tau < 0.5 * dt ? 0.0 : tau;
    const double value = amp * std::exp(-sigma * x) * (std::cos(wd * x) - sigma / wd * std::sin(wd * x));
    return tau < 0.5 * dt ? 0.5 * value : value;
}

// The clean shock at sample offset tau from the event.
double clean_at(shock_kind k, double tau, double dt) {
    if (k == shock_kind::pyro) {
        struct mode { double f, amp, zeta; };
        static constexpr mode modes[] = {
            {160, 600, 0.03}, {430, 1200, 0.03}, {950, 2000, 0.02}, {1700, 2500, 0.02}, {2800, 1800, 0.015}};
        double a = 0;
        for (const mode& m : modes) a += zero_dv_mode(tau, m.f, m.amp, m.zeta, dt);
        return a;
    }
    // Drop: a half-sine of 1000 m/s^2 lasting 3 ms, ringing after it.
    constexpr double amp = 1000, width = 3e-3;
    double a = (tau >= 0 && tau <= width) ? amp * std::sin(pi * tau / width) : 0.0;
    a += zero_dv_mode(tau - width, 450, 150, 0.04, dt) + zero_dv_mode(tau - width, 1300, 80, 0.03, dt);
    return a;
}

struct record {
    std::vector<double> t, clean, shift, a;
    std::size_t event = 0;   // index of the true event
    double event_time = 0;   // s
    double peak = 0;         // peak |clean|
    double shift_peak = 0;   // peak |s|
};

record make_record(const case_spec& c, double rate, uint64_t seed, double share) {
    record r;
    const auto n = static_cast<std::size_t>(std::llround(record_length * rate));
    const double dt = 1.0 / rate;
    r.event = static_cast<std::size_t>(std::llround(pre_trigger * rate));
    r.t.resize(n);
    r.clean.resize(n);
    r.shift.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double k = static_cast<double>(i) - static_cast<double>(r.event);
        r.t[i] = c.lay == layout::pre_trigger ? k * dt : static_cast<double>(i) * dt;
        r.clean[i] = clean_at(c.shock, k * dt, dt);
        r.peak = std::max(r.peak, std::fabs(r.clean[i]));
    }
    r.event_time = r.t[r.event];
    const double size = share * r.peak;
    random_source rng(seed);
    switch (c.shift) {
        case shift_kind::step:
            for (std::size_t i = r.event; i < n; ++i) r.shift[i] = size;
            break;
        case shift_kind::recovery:
            for (std::size_t i = r.event; i < n; ++i)
                r.shift[i] = size * std::exp(-static_cast<double>(i - r.event) * dt / recovery_tau);
            break;
        case shift_kind::drift:
            for (std::size_t i = 0; i < n; ++i) r.shift[i] = size * static_cast<double>(i) / static_cast<double>(n - 1);
            break;
        case shift_kind::walk: {
            // Integrated white noise, then two one-pole low-passes at the
            // corner, scaled to the size.
            double x = 0, y1 = 0, y2 = 0;
            const double alpha = 1 - std::exp(-2 * pi * walk_corner * dt);
            for (std::size_t i = 0; i < n; ++i) {
                x += rng.normal() * std::sqrt(dt);
                y1 += alpha * (x - y1);
                y2 += alpha * (y1 - y2);
                r.shift[i] = y2;
            }
            double m = 0;
            for (double v : r.shift) m = std::max(m, std::fabs(v));
            for (double& v : r.shift) v *= size / m;
            break;
        }
        case shift_kind::ac: {
            // The clean record through a first-order RC high-pass from rest,
            // less the clean record.
            const double rc = 1 / (2 * pi * ac_corner), alpha = rc / (rc + dt);
            double y = 0, previous = 0;
            for (std::size_t i = 0; i < n; ++i) {
                y = alpha * (y + r.clean[i] - previous);
                previous = r.clean[i];
                r.shift[i] = y - r.clean[i];
            }
            break;
        }
    }
    for (double v : r.shift) r.shift_peak = std::max(r.shift_peak, std::fabs(v));
    r.a.resize(n);
    const double sigma = noise_share * r.peak;
    for (std::size_t i = 0; i < n; ++i) r.a[i] = r.clean[i] + r.shift[i] + (c.noise ? sigma * rng.normal() : 0.0);
    return r;
}

// The record as the search reads it.
time_history history_of(const record& r) {
    time_history th;
    th.xa = r.t;
    th.amp_in = r.a;
    th.n = static_cast<int32_t>(r.t.size());
    th.xone = r.t.front();
    th.xlast = r.t.back();
    th.dt = (th.xlast - th.xone) / static_cast<double>(th.n - 1);
    th.sr = 1 / th.dt;
    th.ascending = true;
    return th;
}

// The answers of a run on a record: reference amplitudes at 20 Hz and
// 1000 Hz taken from the clean record's spectrum (they only set the
// reference line of ave_slope), weights 1 and 1, knot_count knots at most,
// the arbitrary integer 0.
answers answers_for(const record& r, const time_history& th, spectrum_work& work, int32_t trials) {
    answers ans;
    ans.ref_freq[0] = 20;
    ans.ref_freq[1] = 1000;
    ans.ref_amp[0] = ans.ref_amp[1] = 1;
    ans.dmax_weight = ans.slope_weight = 1;
    ans.ntrials = trials;
    ans.max_points = static_cast<int32_t>(knot_count);
    spectrum_plan plan;
    out_text lines;
    plan_spectrum(plan, ans, th, lines);
    const spectrum_result s = compute_spectrum(work, plan, r.clean);
    auto level_at = [&](double f) {
        int32_t best = 0;
        for (int32_t j = 0; j <= plan.nspec; ++j)
            if (std::fabs(std::log(plan.fn[j] / f)) < std::fabs(std::log(plan.fn[best] / f))) best = j;
        return std::max(std::fabs(s.pos[best]), std::fabs(s.neg[best]));
    };
    ans.ref_amp[0] = level_at(20);
    ans.ref_amp[1] = level_at(1000);
    return ans;
}

std::unique_ptr<spectrum_plan> make_plan(const answers& ans, const time_history& th) {
    auto plan = std::make_unique<spectrum_plan>();
    out_text lines;
    plan_spectrum(*plan, ans, th, lines);
    return plan;
}

// The run's search (integer 0) and `members` independent searches beside
// it, with their median, as the report adds them.
void add_searches(std::vector<as::candidate>& cands, const time_history& th, const answers& ans,
                  const spectrum_plan& plan, int32_t members) {
    std::vector<int32_t> seeds{0};
    for (int32_t s : ensemble_seeds(0, members, ans.ntrials, ans.max_points)) seeds.push_back(s);
    const std::vector<ensemble_member> found = run_ensemble(search_task{th, ans, plan}, seeds);
    std::vector<const std::vector<double>*> baselines;
    std::vector<std::vector<double>> kept;
    unsigned median_freedom = 0;
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (!found[k].ok) continue;
        const std::string name = k == 0 ? "run" : "search_" + std::to_string(k);
        const auto freedom = static_cast<unsigned>(2 * found[k].knot_t.size());
        cands.push_back({name, "the search with the integer " + std::to_string(found[k].seed), found[k].baseline, true,
                         freedom, {}});
        if (k > 0) median_freedom = std::max(median_freedom, freedom);
        if (k > 0) kept.push_back(found[k].baseline);
    }
    for (const std::vector<double>& b : kept) baselines.push_back(&b);
    if (baselines.size() >= 2)
        cands.push_back({"search_median", "the median of the independent searches", as::median_baseline(baselines),
                         true, median_freedom, {}});
}

// What the truth says of one baseline.
struct truth_figures {
    double rms = 0, rms_early = 0, rms_late = 0;  // rms(b - s) / peak |s|
    double dv_end = 0, dv_max = 0;                // m/s
    double low_db = 0;                            // dB: largest |corrected - clean| spectrum difference in the low band
};

truth_figures measure(const record& r, const std::vector<double>& b, const std::vector<double>& pos,
                      const std::vector<double>& neg, const std::vector<double>& clean_pos,
                      const std::vector<double>& clean_neg, const spectrum_plan& plan, as::band low) {
    truth_figures f;
    const std::size_t n = r.a.size();
    const std::size_t early_end = std::min(n, r.event + static_cast<std::size_t>(std::llround(
                                                             early_span / ((r.t.back() - r.t.front()) / (n - 1)))));
    double all = 0, early = 0, late = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = (b[i] - r.shift[i]) * (b[i] - r.shift[i]);
        all += d;
        if (i >= r.event && i < early_end) early += d;
        if (i >= early_end) late += d;
    }
    f.rms = std::sqrt(all / n) / r.shift_peak;
    f.rms_early = std::sqrt(early / (early_end - r.event)) / r.shift_peak;
    f.rms_late = std::sqrt(late / (n - early_end)) / r.shift_peak;
    const std::vector<double> vc = as::velocity(r.t, as::corrected(r.a, b));
    const std::vector<double> v0 = as::velocity(r.t, r.clean);
    for (std::size_t i = 0; i < n; ++i) f.dv_max = std::max(f.dv_max, std::fabs(vc[i] - v0[i]));
    f.dv_end = vc.back() - v0.back();
    if (pos.empty()) {
        f.low_db = std::numeric_limits<double>::quiet_NaN();
    } else {
        for (std::size_t j = 0; j < pos.size(); ++j) {
            if (plan.fn[j] < low.f1 || plan.fn[j] > low.f2) continue;
            f.low_db = std::max({f.low_db, std::fabs(20 * std::log10(std::fabs(pos[j]) / std::fabs(clean_pos[j]))),
                                 std::fabs(20 * std::log10(std::fabs(neg[j]) / std::fabs(clean_neg[j])))});
        }
    }
    return f;
}

double median(std::vector<double> x) {
    std::sort(x.begin(), x.end());
    const std::size_t m = x.size();
    return m % 2 ? x[m / 2] : 0.5 * (x[m / 2 - 1] + x[m / 2]);
}

// One case's outcome.
struct outcome {
    std::string name;
    double shift_peak = 0, shift_pct = 0, event_error_ms = 0;
    std::string band;
    std::vector<std::string> names;
    std::vector<truth_figures> figures;
    std::size_t recommended = 0, best = 0;
    std::size_t best_usual = 0;     // the best of the usual fixes alone (the assessment's own fits left out)
    truth_figures truth;
    as::assessment assessed;        // usual fixes
    as::judged truth_judged;        // the true baseline, judged by the same checks
    bool truth_would_win = false;   // the checks would pick the truth over the recommendation
};

const as::check* find_check(const as::judged& j, const std::string& name) {
    for (const as::check& c : j.checks)
        if (c.name == name) return &c;
    return nullptr;
}

void print_checks_side_by_side(const outcome& o) {
    const as::judged& rec = o.assessed.candidates[o.recommended];
    const as::judged& best = o.assessed.candidates[o.best];
    std::printf("  %-30s %-12s %-12s %-12s\n", "check", rec.name.c_str(), best.name.c_str(), "truth");
    for (const as::check& c : rec.checks) {
        const as::check* b = find_check(best, c.name);
        const as::check* t = find_check(o.truth_judged, c.name);
        auto cell = [](const as::check* x) {
            char buf[32];
            if (!x) return std::string("-");
            std::snprintf(buf, sizeof buf, "%.3g %s", x->value, as::verdict_name(x->result));
            return std::string(buf);
        };
        std::printf("  %-30s %-12s %-12s %-12s\n", as::check_id(c.name), cell(&c).c_str(), cell(b).c_str(),
                    cell(t).c_str());
    }
    std::printf("  %-30s %-12.3g %-12.3g %-12.3g\n", "weighted distance", rec.badness, best.badness,
                o.truth_judged.badness);
    std::printf("  %-30s %-12.3g %-12.3g %-12.3g\n", "rms error / peak|s| (truth)", o.figures[o.recommended].rms,
                o.figures[o.best].rms, o.truth.rms);
}

}  // namespace

// A candidate's checks as id=value/verdict, comma-separated (the TSV's last column).
std::string checks_text(const as::judged& j) {
    std::string out;
    for (const as::check& c : j.checks) {
        char item[96];
        std::snprintf(item, sizeof item, "%s%s=%.6g/%s", out.empty() ? "" : ",", as::check_id(c.name), c.value,
                      as::verdict_name(c.result));
        out += item;
    }
    return out;
}

int main(int argc, char** argv) {
    double rate = 20000;
    std::string out_dir = "out/known_truth";
    bool quiet = false;
    std::string dump;
    int32_t search_trials = 0, search_members = 8;
    uint64_t seed_set = 0;
    double shift_share = default_shift_share;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rate") && i + 1 < argc) {
            rate = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            out_dir = argv[++i];
        } else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc) {
            dump = argv[++i];
        } else if (!std::strcmp(argv[i], "--search") && i + 1 < argc) {
            search_trials = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--members") && i + 1 < argc) {
            search_members = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--shift") && i + 1 < argc) {
            shift_share = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--set") && i + 1 < argc) {
            seed_set = std::strtoull(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--quiet")) {
            quiet = true;
        } else {
            std::fprintf(stderr, "usage: bench_known_truth [--rate HZ] [--out DIR] [--quiet] [--dump CASE] [--search TRIALS [--members N]] [--set N] [--shift SHARE]\n");
            return 2;
        }
    }
    if (!(shift_share > 0 && shift_share < 1)) {
        std::fprintf(stderr, "bench_known_truth: the shift's share of the peak must be between 0 and 1\n");
        return 2;
    }
    if (!(rate > 1000)) {
        std::fprintf(stderr, "bench_known_truth: the rate must be above 1000 Hz\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();

    std::vector<case_spec> cases;
    for (shock_kind shock : {shock_kind::pyro, shock_kind::drop})
        for (shift_kind shift :
             {shift_kind::step, shift_kind::recovery, shift_kind::drift, shift_kind::walk, shift_kind::ac}) {
            if (shift == shift_kind::ac && shock != shock_kind::drop) continue;
            for (bool noise : {false, true})
                for (layout lay : {layout::pre_trigger, layout::from_zero}) cases.push_back({shock, shift, lay, noise});
        }

    std::filesystem::create_directories(out_dir);
    const std::string tsv_name = out_dir + "/candidates.tsv";
    FILE* tsv = std::fopen(tsv_name.c_str(), "w");
    if (!tsv) {
        std::fprintf(stderr, "bench_known_truth: cannot write %s\n", tsv_name.c_str());
        return 1;
    }
    std::fprintf(tsv,
                 "case\tshift_peak\tevent_error_ms\tlow_band_hz\tcandidate\trecommended\tbest\tfails\twarns\tbadness\t"
                 "rms\trms_early\trms_late\tdv_end\tdv_max\tlow_band_db\tchecks\n");

    auto work = std::make_unique<spectrum_work>();
    std::vector<outcome> outcomes;
    for (std::size_t ci = 0; ci < cases.size(); ++ci) {
        const case_spec& c = cases[ci];
        // The seed depends on the shock, the shift and the noise only, so the
        // two layouts of a case hold the same numbers.
        const uint64_t seed = 1000003ull * (1 + static_cast<int>(c.shock)) + 7919ull * static_cast<int>(c.shift) +
                              (c.noise ? 17 : 0) + 1000000007ull * seed_set;
        const record r = make_record(c, rate, seed, shift_share);
        const time_history th = history_of(r);
        const answers ans = answers_for(r, th, *work, search_trials);
        const std::unique_ptr<spectrum_plan> plan = make_plan(ans, th);
        const spectrum_result cs = compute_spectrum(*work, *plan, r.clean);
        const std::vector<double> clean_pos(cs.pos.begin(), cs.pos.end()), clean_neg(cs.neg.begin(), cs.neg.end());

        outcome o;
        o.name = c.name();
        o.shift_peak = r.shift_peak;
        o.shift_pct = 100 * r.shift_peak / r.peak;
        const as::assess_options opt;
        try {
            const as::event_windows w = as::windows_for(r.t, r.a, opt);
            o.event_error_ms = 1e3 * (w.event_time - r.event_time);
            std::vector<as::candidate> usual = as::usual_fixes(r.t, r.a, w, knot_count);
            if (search_trials > 0) add_searches(usual, th, ans, *plan, search_members);
            std::vector<as::candidate> with_truth = usual;
            with_truth.push_back({"truth", "the true shift", r.shift, false, 0, {}});
            o.assessed = as::assess(*plan, r.t, r.a, w, opt, std::move(usual));
            const as::assessment judged_truth = as::assess(*plan, r.t, r.a, w, opt, std::move(with_truth));
            o.truth_judged = judged_truth.candidates.back();
            o.truth_would_win = judged_truth.recommended + 1 == judged_truth.candidates.size();
        } catch (const as::assess_error& e) {
            std::printf("%-24s not assessed: %s\n", o.name.c_str(), e.what());
            continue;
        }
        const as::band low = o.assessed.low;
        char band_text[64];
        std::snprintf(band_text, sizeof band_text, "%.3g-%.3g", low.f1, low.f2);
        o.band = band_text;
        for (const as::judged& j : o.assessed.candidates) {
            o.names.push_back(j.name);
            o.figures.push_back(measure(r, j.baseline, j.pos, j.neg, clean_pos, clean_neg, *plan, low));
        }
        o.truth = measure(r, r.shift, o.truth_judged.pos, o.truth_judged.neg, clean_pos, clean_neg, *plan, low);
        o.recommended = o.assessed.recommended;
        if (o.name == dump) {
            std::printf("spectra of %s (low band %s Hz): fn, clean +/-, then record and each candidate +/-\n", o.name.c_str(),
                        o.band.c_str());
            for (std::size_t j = 0; j < clean_pos.size(); ++j) {
                std::printf("%8.4g  %9.4g %9.4g  %9.4g %9.4g", plan->fn[j], clean_pos[j], -clean_neg[j],
                            o.assessed.record.pos[j], -o.assessed.record.neg[j]);
                for (const as::judged& jj : o.assessed.candidates)
                    if (!jj.pos.empty()) std::printf("  %9.4g %9.4g", jj.pos[j], -jj.neg[j]);
                std::printf("\n");
            }
            std::printf("columns after the record:");
            for (const as::judged& jj : o.assessed.candidates) std::printf(" %s", jj.name.c_str());
            std::printf("\n");
        }
        // The best fixed candidate: the searches are scored beside it, not as
        // it. The best usual fix: the same without the assessment's own fits
        // to the settled velocity (named settled_*), which are not usual.
        for (std::size_t k = 1; k < o.figures.size(); ++k) {
            if (o.assessed.candidates[k].searched) continue;
            if (o.figures[k].rms < o.figures[o.best].rms) o.best = k;
            if (o.names[k].rfind("settled_", 0) != 0 && o.figures[k].rms < o.figures[o.best_usual].rms)
                o.best_usual = k;
        }
        for (std::size_t k = 0; k < o.figures.size(); ++k) {
            const as::judged& j = o.assessed.candidates[k];
            const truth_figures& f = o.figures[k];
            std::fprintf(tsv, "%s\t%.6g\t%.3f\t%s\t%s\t%d\t%d\t%d\t%d\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g",
                         o.name.c_str(), o.shift_peak, o.event_error_ms, o.band.c_str(), j.name.c_str(),
                         k == o.recommended, k == o.best, j.fails, j.warns, j.badness, f.rms, f.rms_early, f.rms_late,
                         f.dv_end, f.dv_max, f.low_db);
            std::fprintf(tsv, "\t%s\n", checks_text(j).c_str());
        }
        std::fprintf(tsv, "%s\t%.6g\t%.3f\t%s\ttruth\t0\t0\t%d\t%d\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\t%s\n",
                     o.name.c_str(), o.shift_peak, o.event_error_ms, o.band.c_str(), o.truth_judged.fails,
                     o.truth_judged.warns, o.truth_judged.badness, o.truth.rms, o.truth.rms_early, o.truth.rms_late,
                     o.truth.dv_end, o.truth.dv_max, o.truth.low_db, checks_text(o.truth_judged).c_str());
        outcomes.push_back(std::move(o));
    }
    std::fclose(tsv);

    std::printf("known-truth cases at %g Hz, %g s records, shift peak %g %% of the clean peak (ac: as the high-pass "
                "gives), noise %g %% rms, seed set %llu; rms = rms(b - s) / peak|s| over the whole record\n",
                rate, record_length, 100 * shift_share, 100 * noise_share, static_cast<unsigned long long>(seed_set));
    std::printf("%-22s %7s %6s %9s | %-16s %6s | %-16s %6s %5s %5s | %6s %6s %6s | %s\n", "case", "|s|", "ev.ms",
                "band Hz", "best fix", "rms", "recommended", "rms", "ratio", "usual", "early", "dv_end", "lowdB",
                "truth F/W");
    int over = 0, over_usual = 0;
    for (const outcome& o : outcomes) {
        const truth_figures& fr = o.figures[o.recommended];
        const double ratio = fr.rms / o.figures[o.best].rms;
        const double ratio_usual = fr.rms / o.figures[o.best_usual].rms;
        if (ratio > target_ratio) ++over;
        if (ratio_usual > target_ratio) ++over_usual;
        const as::judged& rec = o.assessed.candidates[o.recommended];
        std::printf("%-22s %7.3g %6.2f %9s | %-16s %6.3f | %-16s %6.3f %5.2f%s %5.2f%s| %6.3f %6.2f %6.2f | "
                    "%d/%d vs %d/%d%s\n",
                    o.name.c_str(), o.shift_peak, o.event_error_ms, o.band.c_str(), o.names[o.best].c_str(),
                    o.figures[o.best].rms, o.names[o.recommended].c_str(), fr.rms, ratio,
                    ratio > target_ratio ? "*" : " ", ratio_usual, ratio_usual > target_ratio ? "*" : " ",
                    fr.rms_early, fr.dv_end, fr.low_db, o.truth_judged.fails,
                    o.truth_judged.warns, rec.fails, rec.warns, o.truth_would_win ? " (truth wins)" : "");
    }

    // Medians over the cases, per fixed method and for the recommendation.
    std::map<std::string, std::vector<double>> per_method;
    std::vector<std::string> order;
    std::map<std::string, bool> searched;
    std::vector<double> rec_rms;
    for (const outcome& o : outcomes) {
        rec_rms.push_back(o.figures[o.recommended].rms);
        for (std::size_t k = 0; k < o.names.size(); ++k) {
            if (!per_method.count(o.names[k])) order.push_back(o.names[k]);
            searched[o.names[k]] = o.assessed.candidates[k].searched;
            per_method[o.names[k]].push_back(o.figures[k].rms);
        }
    }
    const double rec_median = median(rec_rms);
    std::printf("\nmedian rms error over %zu cases: recommended %.4f\n", outcomes.size(), rec_median);
    std::vector<std::string> beaten_by;
    for (const std::string& m : order) {
        const std::vector<double>& x = per_method[m];
        const double md = median(x);
        const bool fixed = !searched[m];
        std::printf("  %-16s %.4f%s%s%s\n", m.c_str(), md, x.size() < outcomes.size() ? " (not made for every case)" : "",
                    fixed ? "" : " (a search)", md < rec_median ? "  <- better than the recommendation" : "");
        if (fixed && md < rec_median) beaten_by.push_back(m);
    }
    std::printf("cases with ratio above %.2f: %d of %zu (against the best usual fix alone: %d); fixed methods better "
                "on the median: %zu\n", target_ratio, over, outcomes.size(), over_usual, beaten_by.size());

    if (!quiet) {
        std::printf("\nchecks of the cases the recommendation loses (ratio above %.2f, or a method better on the median "
                    "that is better here too)\n", target_ratio);
        for (const outcome& o : outcomes) {
            const double rr = o.figures[o.recommended].rms;
            bool lost = rr / o.figures[o.best].rms > target_ratio;
            for (std::size_t k = 0; k < o.names.size() && !lost; ++k)
                for (const std::string& m : beaten_by)
                    if (o.names[k] == m && o.figures[k].rms * target_ratio < rr) lost = true;
            if (!lost) continue;
            std::printf("%s (low band %s Hz)\n", o.name.c_str(), o.band.c_str());
            print_checks_side_by_side(o);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("\nrun time %.1f s; per-candidate table in %s\n", seconds, tsv_name.c_str());
    return 0;
}
