#include "assess/assessment.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "assess/error.h"
#include "assess/fixes.h"
#include "assess/limits.h"
#include "assess/record.h"
#include "assess/text.h"
#include "spectrum/engine.h"

namespace basetrim::assess {

namespace {

// How much each check counts when two candidates have as many failures
// and warnings: the velocity checks measure the shift most directly. The
// low-band agreement is not counted among failures and warnings and
// weighs little: a shock's own positive and negative spectra may differ at
// low frequencies (a pyroshock-like record of known truth differs by
// 7.8 dB at 10 Hz), and agreement is what the search itself aims at, so
// counting it would prefer the search's answer for the wrong reason.
struct check_weight {
    const char* id;    // the check's name in the JSON summary
    const char* name;  // its name in words, as the checks give it
    double weight;
    bool higher_is_better;
    bool counted;      // its verdict counts among failures and warnings
};
constexpr check_weight check_weights[] = {
    {"event_velocity", "velocity at the event", 2.0, false, true},
    {"tail_drift", "velocity drift in the tail", 2.0, false, true},
    {"settling", "velocity settling after the shock", 2.0, false, true},
    {"velocity_change", "velocity change against the expected", 2.0, false, true},
    {"low_band_agreement", "positive/negative agreement", 0.25, false, false},
    {"low_band_slope", "low-frequency slope", 1.0, true, true},
    {"baseline_size", "baseline size", 0.5, false, true},
    {"baseline_bend", "baseline bend in the shock", 1.0, false, true},
    {"spectrum_moved", "spectrum moved above the band", 1.0, false, true},
};
constexpr double badness_cap = 10.0;  // ratio: a check counts at most this many times its limit
// Candidates with as many failures and warnings whose weighted distance is
// within near_share of the closest one's plus near_margin are about as
// good: the checks cannot tell them apart, and the simplest is taken.
constexpr double near_share = 0.25;
constexpr double near_margin = 0.15;

// A check's distance from ideal as a multiple of its pass limit: 0 is
// ideal, 1 is at the limit.
double distance(const check& c, bool higher_is_better) {
    if (!std::isfinite(c.value)) return badness_cap;
    double d;
    if (higher_is_better)
        d = c.value >= reference_slope ? 0.0 : (reference_slope - c.value) / (reference_slope - c.limit);
    else
        d = c.limit > 0 ? std::fabs(c.value) / c.limit : 0.0;
    return std::min(d, badness_cap);
}

void tally(judged& j) {
    j.fails = j.warns = 0;
    j.badness = 0;
    for (const check& c : j.checks)
        for (const check_weight& w : check_weights) {
            if (c.name != w.name) continue;
            if (w.counted && c.result == check::fail) ++j.fails;
            if (w.counted && c.result == check::warn) ++j.warns;
            j.badness += w.weight * distance(c, w.higher_is_better);
        }
}

// The spectrum of a signal on the plan's grid, kept in the judged entry.
void take_spectrum(judged& j, const spectrum_plan& plan, spectrum_work& work, std::span<const double> signal) {
    const spectrum_result r = compute_spectrum(work, plan, signal);
    if (!r.ok()) {
        j.spectrum_problem = describe_spectrum_stop(plan, r);
        return;
    }
    j.pos.assign(r.pos.begin(), r.pos.end());
    j.neg.assign(r.neg.begin(), r.neg.end());
    j.dmax = r.dmax;
    j.ave_slope = r.ave_slope;
}

spectrum_arrays arrays_of(const spectrum_plan& plan, const judged& j) {
    return {std::span<const double>(plan.fn, j.pos.size()), j.pos, j.neg};
}

// A check that could not be made for this candidate: a failure that says why.
check not_made(const std::string& name, const std::string& why) {
    check c;
    c.name = name;
    c.value = std::numeric_limits<double>::quiet_NaN();
    c.result = check::fail;
    c.meaning = why;
    return c;
}

// Every check of a record less a baseline (none for the record itself).
void judge(judged& j, const spectrum_plan& plan, spectrum_work& work, std::span<const double> t,
           std::span<const double> a, const event_windows& w, const assess_options& opt, const band& low,
           const judged* record) {
    const std::vector<double> c = corrected(a, j.baseline);
    j.velocity = velocity(t, c);
    j.v_event = j.velocity[w.event];
    j.v_end = j.velocity.back();
    take_spectrum(j, plan, work, c);

    const std::span<const double> b = j.baseline;
    j.checks.push_back(check_event_velocity(t, a, b, w));
    j.checks.push_back(check_tail_drift(t, a, b, w));
    j.checks.push_back(check_settling(t, a, b, w));
    if (std::isfinite(opt.expected_dv)) j.checks.push_back(check_velocity_change(t, a, b, w, opt.expected_dv));
    if (j.pos.empty()) {
        for (const char* name : {"positive/negative agreement", "low-frequency slope"})
            j.checks.push_back(not_made(name, "no spectrum: " + j.spectrum_problem));
    } else {
        const spectrum_arrays s = arrays_of(plan, j);
        try {
            j.checks.push_back(check_agreement(s, low));
            j.low_dmax = j.checks.back().value;
        } catch (const assess_error& e) {
            j.checks.push_back(not_made("positive/negative agreement", e.what()));
        }
        try {
            j.checks.push_back(check_low_slope(s, low));
        } catch (const assess_error& e) {
            j.checks.push_back(not_made("low-frequency slope", e.what()));
        }
    }
    j.checks.push_back(check_baseline_size(a, b));
    j.checks.push_back(check_baseline_bend(t, a, b, w));
    if (record) {
        if (j.pos.empty() || record->pos.empty()) {
            j.checks.push_back(not_made("spectrum moved above the band", "no spectrum to compare"));
        } else {
            try {
                double peak = 0;
                for (double x : j.baseline) peak = std::max(peak, std::abs(x));
                j.checks.push_back(check_spectrum_moved(arrays_of(plan, *record), arrays_of(plan, j), low, peak));
            } catch (const assess_error& e) {
                j.checks.push_back(not_made("spectrum moved above the band", e.what()));
            }
        }
    }
    tally(j);
}

std::string count_text(int n, const char* what) { return text("%d %s%s", n, what, n == 1 ? "" : "s"); }

// Why the recommended candidate was chosen, in sentences.
std::vector<std::string> reasons_for(const assessment& as) {
    std::vector<std::string> out;
    const judged& best = as.candidates[as.recommended];
    const judged& rec = as.record;
    out.push_back(text("%s passes %zu of its %zu checks, with %s and %s; the record as it is has %s and %s.",
                       best.name.c_str(), best.checks.size() - best.fails - best.warns, best.checks.size(),
                       count_text(best.fails, "failure").c_str(), count_text(best.warns, "warning").c_str(),
                       count_text(rec.fails, "failure").c_str(), count_text(rec.warns, "warning").c_str()));
    const judged& closest = as.candidates[as.closest];
    std::size_t tied = 0;
    for (const judged& j : as.candidates)
        if (&j != &best && j.fails == best.fails && j.warns == best.warns) ++tied;
    if (tied == 0)
        out.push_back("No other candidate has as few failures and warnings.");
    else if (&closest == &best)
        out.push_back(text("%zu other candidate%s %s as many failures and warnings; among them it lies closest to "
                           "the ideal of every check (weighted distance %.3g; the velocity checks count double)%s",
                           tied, tied == 1 ? "" : "s", tied == 1 ? "has" : "have", best.badness,
                           as.simplest == as.recommended ? ", and none about as close is fixed by fewer numbers."
                                                         : "."));
    else
        out.push_back(text("%zu other candidate%s %s as many failures and warnings. %s lies closest to the ideal of "
                           "every check (weighted distance %.3g), but %s is about as close (%.3g, within %g %% and "
                           "%g) and is fixed by fewer numbers (%u against %u): when the checks cannot tell two "
                           "corrections apart, the one with less freedom is less likely to have followed the record "
                           "rather than its shift.",
                           tied, tied == 1 ? "" : "s", tied == 1 ? "has" : "have", closest.name.c_str(),
                           closest.badness, best.name.c_str(), best.badness, 100 * near_share, near_margin,
                           best.freedom, closest.freedom));
    const judged& simplest = as.candidates[as.simplest];
    if (&simplest != &best)
        out.push_back(text("%s, about as close and fixed by fewer numbers (%u against %u), lies farther from the "
                           "record's slow part away from the shock: an rms distance of %.3g against %.3g in the "
                           "record's unit, each charged for how much it follows noise, where differences below %g "
                           "of the record's peak do not count. It leaves part of a shift that changes there.",
                           simplest.name.c_str(), simplest.freedom, best.freedom,
                           std::sqrt(std::max(0.0, simplest.slow_fit)), std::sqrt(std::max(0.0, best.slow_fit)),
                           fit_tolerance));
    for (const judged& j : as.candidates)
        if (j.name == "run" && &j != &best)
            out.push_back(text("The run's own baseline has %s and %s (weighted distance %.3g).",
                               count_text(j.fails, "failure").c_str(), count_text(j.warns, "warning").c_str(),
                               j.badness));
    out.push_back("The choice is made by the checks alone: the true baseline of a measured record is never known.");
    return out;
}

}  // namespace

const char* check_id(const std::string& name) {
    for (const check_weight& w : check_weights)
        if (name == w.name) return w.id;
    return "check";
}

const char* verdict_name(check::verdict v) {
    switch (v) {
        case check::pass:
            return "pass";
        case check::warn:
            return "warn";
        case check::fail:
            return "fail";
    }
    return "?";
}

std::vector<candidate> usual_fixes(std::span<const double> t, std::span<const double> a, const event_windows& w,
                                   unsigned knot_count) {
    std::vector<candidate> out;
    const double duration = t.back() - t.front();
    // A fix this record does not allow is left out; the others stand. Each
    // keeps its method, so that how much it follows noise can be measured.
    const auto add = [&](std::string name, std::string what, unsigned freedom, baseline_method method) {
        try {
            std::vector<double> b = method(t, a);
            out.push_back({std::move(name), std::move(what), std::move(b), false, freedom, std::move(method)});
        } catch (const assess_error&) {
        }
    };
    // A high-pass at corner fc takes about 2 fc T numbers out of a record
    // of duration T: the baseline it removes is that free.
    const auto highpass_freedom = [&](double corner) {
        return static_cast<unsigned>(std::max(1.0, std::ceil(2 * corner * duration)));
    };
    using span = std::span<const double>;
    add("mean", "the mean of the pre-event window removed", 1, [w](span x, span y) { return pre_event_mean(x, y, w); });
    add("detrend", "the least-squares straight line removed", 2, [](span x, span y) { return linear_detrend(x, y); });
    const auto highpass = [](double corner) {
        return [corner](span x, span y) { return highpass_baseline(x, y, corner); };
    };
    for (double corner : {1.0, 2.0, 5.0, 10.0})
        add(text("highpass_%g", corner), text("zero-phase Butterworth high-pass at %g Hz", corner),
            highpass_freedom(corner), highpass(corner));
    try {
        const double corner = choose_corner(t, w);
        add("highpass_record", text("zero-phase Butterworth high-pass at %.3g Hz, the corner the record suggests", corner),
            highpass_freedom(corner), highpass(corner));
    } catch (const assess_error&) {
    }
    // The velocity fits: before the event a line (two numbers) or the
    // pre-event mean (one, counted with the fit's own); after it, the
    // derivative of a velocity polynomial of order k has k coefficients.
    const unsigned before = w.event >= min_line_samples ? 2 : 0;
    for (unsigned order = 1; order <= 3; ++order)
        add(text("velocity_poly_%u", order),
            text("derivative of a velocity polynomial of order %u fitted from the event on", order), before + order,
            [w, order](span x, span y) { return velocity_polynomial(x, y, w, order); });
    for (unsigned order = 1; order <= 3; ++order)
        add(text("settled_poly_%u", order),
            text("derivative of a velocity polynomial of order %u fitted after the shock", order), before + order,
            [w, order](span x, span y) { return settled_velocity_polynomial(x, y, w, order); });
    // A cubic spline of k intervals has k + 3 coefficients; its derivative k + 2.
    try {
        const unsigned intervals = settled_spline_intervals(t, w);
        add("settled_spline",
            text("derivative of a cubic spline of %u intervals fitted to the velocity after the shock", intervals),
            before + intervals + 2, [w](span x, span y) { return settled_velocity_spline(x, y, w); });
    } catch (const assess_error&) {
    }
    add("piecewise", text("least-squares piecewise-linear baseline with %u knots, none inside the shock", knot_count),
        knot_count, [w, knot_count](span x, span y) { return piecewise_linear(x, y, w, knot_count); });
    return out;
}

event_windows windows_for(std::span<const double> t, std::span<const double> a, const assess_options& opt) {
    return std::isfinite(opt.event_time) ? windows_at(t, a, opt.event_time) : find_windows(t, a);
}

std::vector<double> median_baseline(const std::vector<const std::vector<double>*>& baselines) {
    if (baselines.empty()) return {};
    const std::size_t n = baselines.front()->size();
    std::vector<double> out(n), column(baselines.size());
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < baselines.size(); ++k) column[k] = (*baselines[k])[i];
        std::sort(column.begin(), column.end());
        const std::size_t m = column.size();
        out[i] = m % 2 ? column[m / 2] : 0.5 * (column[m / 2 - 1] + column[m / 2]);
    }
    return out;
}

assessment assess(const spectrum_plan& plan, std::span<const double> t, std::span<const double> a,
                  const event_windows& w, const assess_options& opt, std::vector<candidate> candidates) {
    check_record(t, a);
    check_windows(w, a.size());
    if (candidates.empty()) throw assess_error("there is no candidate correction to judge");
    assessment as;
    as.windows = w;
    auto work = std::make_unique<spectrum_work>();

    // The record as it is, whose spectrum also gives the low band.
    as.record.name = "record";
    as.record.what = "the record as it is, without a correction";
    take_spectrum(as.record, plan, *work, a);
    if (std::isfinite(opt.band_f1) || std::isfinite(opt.band_f2)) {
        if (!(opt.band_f1 > 0 && opt.band_f2 > opt.band_f1))
            throw assess_error(text("the low band %g Hz to %g Hz is not a band: give 0 < F1 < F2", opt.band_f1,
                                    opt.band_f2));
        as.low = {opt.band_f1, opt.band_f2};
        as.band_how = text("%g Hz to %g Hz, as given.", opt.band_f1, opt.band_f2);
    } else {
        if (as.record.pos.empty())
            throw assess_error("the record has no spectrum to choose the low band from (" +
                               as.record.spectrum_problem + "); give --low-band F1 F2");
        as.low = choose_band(arrays_of(plan, as.record));
        as.band_how = text("%g Hz to %g Hz: from the first grid frequency up to where the record's spectrum first "
                           "reaches %g %% of its peak.",
                           as.low.f1, as.low.f2, 100 * band_peak_fraction);
    }
    judge(as.record, plan, *work, t, a, w, opt, as.low, nullptr);

    std::vector<baseline_method> methods;
    for (candidate& c : candidates) {
        if (c.baseline.size() != a.size())
            throw assess_error(text("the candidate %s has %zu baseline values for %zu samples", c.name.c_str(),
                                    c.baseline.size(), a.size()));
        judged j;
        j.name = std::move(c.name);
        j.what = std::move(c.what);
        j.searched = c.searched;
        j.freedom = c.freedom;
        j.baseline = std::move(c.baseline);
        judge(j, plan, *work, t, a, w, opt, as.low, &as.record);
        as.candidates.push_back(std::move(j));
        methods.push_back(std::move(c.method));
    }

    // Fewest failures, then fewest warnings, then closest to the checks'
    // ideals; the first in the given order among equals. Then, among the
    // candidates about as good (as many failures and warnings, and nearly
    // as close), the one fixed by fewest numbers: a baseline with more
    // freedom passes the checks more easily without being nearer the truth.
    // But not one that lies farther from the record's slow part away from
    // the shock than another of them by more than fit_tolerance of the
    // record's peak (after the charge for following noise): that one leaves
    // part of a shift that changes there, which the checks see too little.
    const auto better = [](const judged& x, const judged& y) {
        if (x.fails != y.fails) return x.fails < y.fails;
        if (x.warns != y.warns) return x.warns < y.warns;
        return x.badness < y.badness;
    };
    std::size_t closest = 0;
    for (std::size_t k = 1; k < as.candidates.size(); ++k)
        if (better(as.candidates[k], as.candidates[closest])) closest = k;
    as.closest = closest;
    const judged& top = as.candidates[closest];
    const double near = top.badness * (1 + near_share) + near_margin;
    std::vector<std::size_t> equals;
    for (std::size_t k = 0; k < as.candidates.size(); ++k) {
        const judged& c = as.candidates[k];
        if (c.fails == top.fails && c.warns == top.warns && c.badness <= near) equals.push_back(k);
    }
    const auto simpler = [&](std::size_t x, std::size_t y) {
        const judged& p = as.candidates[x];
        const judged& q = as.candidates[y];
        return p.freedom < q.freedom || (p.freedom == q.freedom && p.badness < q.badness);
    };
    as.simplest = closest;
    for (std::size_t k : equals)
        if (simpler(k, as.simplest)) as.simplest = k;
    as.recommended = as.simplest;
    if (equals.size() > 1) {
        std::vector<fit_subject> subjects;
        for (std::size_t k : equals) subjects.push_back({as.candidates[k].baseline, methods[k] ? &methods[k] : nullptr});
        const std::vector<double> fits = slow_fit(t, a, w, subjects);
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t e = 0; e < equals.size(); ++e) {
            as.candidates[equals[e]].slow_fit = fits[e];
            if (std::isfinite(fits[e])) least = std::min(least, fits[e]);
        }
        double peak = 0;
        for (double x : a) peak = std::max(peak, std::abs(x));
        const double allowed = least + (fit_tolerance * peak) * (fit_tolerance * peak);
        as.recommended = closest;
        bool first = true;
        for (std::size_t k : equals) {
            const double f = as.candidates[k].slow_fit;
            if (std::isfinite(f) && f > allowed) continue;
            if (first || simpler(k, as.recommended)) as.recommended = k;
            first = false;
        }
    }
    as.reasons = reasons_for(as);
    return as;
}

}  // namespace basetrim::assess
