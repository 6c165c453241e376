// The checks of the time domain: velocity and baseline.
#include "assess/checks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assess/error.h"
#include "assess/fit.h"
#include "assess/grade.h"
#include "assess/limits.h"
#include "assess/record.h"
#include "assess/text.h"

namespace basetrim::assess {

// A second difference takes away any slow baseline, and the median ignores
// the few samples of a leftover transient; for white noise of rms sigma the
// median absolute second difference is 0.6745 * sqrt(6) * sigma.
double noise_rms(std::span<const double> a, const event_windows& w) {
    const std::size_t n = a.size();
    const std::size_t first = std::min(w.tail_start, n - std::min(n, std::max<std::size_t>(3, n / 5)));
    std::vector<double> d;
    for (std::size_t i = std::max<std::size_t>(first, 1); i + 1 < n; ++i)
        d.push_back(std::abs(a[i + 1] - 2 * a[i] + a[i - 1]));
    if (d.empty()) return 0;
    std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
    return d[d.size() / 2] / (0.6745 * std::sqrt(6.0));
}

namespace {

// The velocity of a - b, after checking that record, baseline and windows fit.
std::vector<double> corrected_velocity(std::span<const double> t, std::span<const double> a,
                                       std::span<const double> b, const event_windows& w) {
    check_record(t, a);
    check_windows(w, a.size());
    const std::vector<double> c = corrected(a, b);
    return velocity(t, c);
}

// Largest |v - v(event)| over the shock window (its end sample included).
double scale_of(std::span<const double> v, const event_windows& w) {
    const std::size_t last = std::min(w.shock_end, v.size() - 1);
    double scale = 0;
    for (std::size_t i = w.event; i <= last; ++i) scale = std::max(scale, std::abs(v[i] - v[w.event]));
    if (!(scale > 0)) throw assess_error("the velocity does not change in the shock: there is no scale for the velocity checks");
    return scale;
}

// What broadband noise alone gives a velocity check: integrated white noise
// of rms sigma is a random walk whose variance grows by sigma^2 dt per
// second; `spans` is the variance of the checked quantity in those units
// (s). A drift within noise_sigmas standard deviations of that is not
// counted, so that a correction is not rewarded for following the noise
// (the true shift of a noisy record would otherwise warn).
double noise_allowance(std::span<const double> t, std::span<const double> a, const event_windows& w, double spans) {
    const double dt = (t.back() - t.front()) / static_cast<double>(t.size() - 1);
    return noise_sigmas * noise_rms(a, w) * std::sqrt(dt * spans);
}

// |x| less the allowance, not below zero.
double beyond(double x, double allowance) { return std::max(0.0, std::abs(x) - allowance); }

// How much of the sum of squares of `rest` (the residual of a least-squares
// line through samples at times ts) a step placed at the best sample
// explains, fitted together with the line. With q0, q1 the orthonormal
// constant and line over the samples, the step from sample p, h, leaves
// |h|^2 - (h.q0)^2 - (h.q1)^2 off them, and explains (rest.h)^2 of that;
// sums from the end give every p at once.
double step_share(std::span<const double> ts, std::span<const double> rest) {
    const std::size_t count = ts.size();
    double mean_t = 0;
    for (double x : ts) mean_t += x;
    mean_t /= static_cast<double>(count);
    double spread = 0;
    for (double x : ts) spread += (x - mean_t) * (x - mean_t);
    if (!(spread > 0)) return 0;
    const double q0 = 1 / std::sqrt(static_cast<double>(count));
    const double q1_scale = 1 / std::sqrt(spread);
    double best = 0, along_rest = 0, along_q1 = 0;
    for (std::size_t p = count - 1; p >= 1; --p) {
        along_rest += rest[p];
        along_q1 += (ts[p] - mean_t) * q1_scale;
        const double from_end = static_cast<double>(count - p);
        const double left = from_end - (from_end * q0) * (from_end * q0) - along_q1 * along_q1;
        if (left > 1e-9 * from_end) best = std::max(best, along_rest * along_rest / left);
    }
    return best;
}

}  // namespace

double shock_velocity(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                      const event_windows& w) {
    return scale_of(corrected_velocity(t, a, b, w), w);
}

check check_event_velocity(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                           const event_windows& w) {
    const std::vector<double> v = corrected_velocity(t, a, b, w);
    // The velocity at the event wanders with the noise over the pre-event span.
    const double allowance = noise_allowance(t, a, w, t[w.event] - t.front());
    const double scale = scale_of(v, w);
    const double value = 100 * beyond(v[w.event], allowance) / scale;
    return {"velocity at the event", value, event_velocity_pass, at_most(value, event_velocity_pass, event_velocity_warn),
            "%",
            text("velocity gathered before the shock beyond what the record's noise gives (%.3g %%), as a share of "
                 "the shock's velocity change; warn up to %g %%", 100 * allowance / scale, event_velocity_warn)};
}

check check_tail_drift(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                       const event_windows& w) {
    const std::vector<double> v = corrected_velocity(t, a, b, w);
    const double scale = scale_of(v, w);
    check c{"velocity drift in the tail", 0, tail_drift_pass, check::pass, "%",
            text("change of the velocity's trend line over the settled tail, as a share of the shock's velocity "
                 "change; warn up to %g %%", tail_drift_warn)};
    if (v.size() - w.tail_start < 2) {
        c.value = std::numeric_limits<double>::quiet_NaN();
        c.result = check::warn;
        c.meaning = "the shock lasts to the record's end: there is no settled tail to judge";
        return c;
    }
    const polynomial line = fit_polynomial(t.subspan(w.tail_start), std::span<const double>(v).subspan(w.tail_start), 1);
    // A random walk over a span L gives its least-squares line a change
    // over L of variance 6/5 L in the walk's units.
    const double span = t.back() - t[w.tail_start];
    const double allowance = noise_allowance(t, a, w, 1.2 * span);
    c.value = 100 * beyond(line.slope(t.back()) * span, allowance) / scale;
    c.meaning += text("; beyond what the record's noise gives (%.3g %%)", 100 * allowance / scale);
    c.result = at_most(c.value, tail_drift_pass, tail_drift_warn);
    return c;
}

check check_settling(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                     const event_windows& w) {
    const std::vector<double> v = corrected_velocity(t, a, b, w);
    const double scale = scale_of(v, w);
    check c{"velocity settling after the shock", 0, settling_pass, check::pass, "%",
            text("mean velocity between the shock's end and the tail against the mean velocity in the tail, as a "
                 "share of the shock's velocity change; warn up to %g %%", settling_warn)};
    // Means over both spans, not single samples: a velocity that carries
    // broadband noise wanders as a random walk, and a mean over a span
    // follows it far less than one sample does.
    if (v.size() - w.tail_start < 2 || w.tail_start - w.shock_end < 2) {
        c.value = std::numeric_limits<double>::quiet_NaN();
        c.result = check::warn;
        c.meaning = "there is no span between the shock's end and the tail, or no tail: settling cannot be judged";
        return c;
    }
    const auto mean_of = [&](std::size_t first, std::size_t last) {
        double sum = 0;
        for (std::size_t i = first; i < last; ++i) sum += v[i];
        return sum / static_cast<double>(last - first);
    };
    // A random walk's means over two adjoining spans L1 and L2 differ with
    // variance (L1 + L2) / 3 in the walk's units.
    const double allowance = noise_allowance(t, a, w, (t.back() - t[w.shock_end]) / 3);
    c.value = 100 * beyond(mean_of(w.shock_end, w.tail_start) - mean_of(w.tail_start, v.size()), allowance) / scale;
    c.meaning += text("; beyond what the record's noise gives (%.3g %%)", 100 * allowance / scale);
    c.result = at_most(c.value, settling_pass, settling_warn);
    return c;
}

check check_velocity_change(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                            const event_windows& w, double expected) {
    if (!(expected > 0) || !std::isfinite(expected))
        throw assess_error(text("the expected velocity change must be positive; %g was given", expected));
    const std::vector<double> v = corrected_velocity(t, a, b, w);
    const double change = std::abs(v[std::min(w.shock_end, v.size() - 1)] - v[w.event]);
    const double value = 100 * std::abs(change - expected) / expected;
    return {"velocity change against the expected", value, velocity_change_pass,
            at_most(value, velocity_change_pass, velocity_change_warn), "%",
            text("the shock's velocity change is %g against %g expected; departure as a share of the expected, "
                 "warn up to %g %%", change, expected, velocity_change_warn)};
}

check check_baseline_size(std::span<const double> a, std::span<const double> b) {
    if (!b.empty() && b.size() != a.size())
        throw assess_error(text("the baseline has %zu values but the record %zu", b.size(), a.size()));
    double peak_a = 0, peak_b = 0;
    for (double x : a) peak_a = std::max(peak_a, std::abs(x));
    for (double x : b) peak_b = std::max(peak_b, std::abs(x));
    if (!(peak_a > 0)) throw assess_error("the record is all zero: there is no shock to assess");
    const double value = 100 * peak_b / peak_a;
    return {"baseline size", value, baseline_size_pass, at_most(value, baseline_size_pass, baseline_size_warn), "%",
            text("peak |baseline| as a share of peak |record|; warn up to %g %%", baseline_size_warn)};
}

check check_baseline_bend(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                          const event_windows& w) {
    check_record(t, a);
    if (!b.empty() && b.size() != a.size())
        throw assess_error(text("the baseline has %zu values but the record %zu", b.size(), a.size()));
    check_windows(w, a.size());
    check c{"baseline bend in the shock", 0, baseline_bend_pass, check::pass, "%",
            text("rms of the baseline off a straight line and a step in the shock window (a zero shift is often a "
                 "step there), as a share of the record's rms there; warn up to %g %%", baseline_bend_warn)};
    const std::size_t count = w.shock_end - w.event;
    if (b.empty() || count < 3) return c;
    const auto ts = t.subspan(w.event, count);
    const auto bs = b.subspan(w.event, count);
    const polynomial line = fit_polynomial(ts, bs, 1);
    double off = 0, record = 0;
    std::vector<double> rest(count);  // b off its line
    for (std::size_t i = 0; i < count; ++i) {
        rest[i] = bs[i] - line.value(ts[i]);
        off += rest[i] * rest[i];
        const double r = a[w.event + i] - w.pre_level;
        record += r * r;
    }
    if (!(record > 0)) throw assess_error("the record does not depart from its pre-event level in the shock window");
    c.value = 100 * std::sqrt(std::max(0.0, off - step_share(ts, rest)) / record);
    c.result = at_most(c.value, baseline_bend_pass, baseline_bend_warn);
    return c;
}

}  // namespace basetrim::assess
