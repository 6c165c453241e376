/*
 * Computes baselines for a record, one value per sample, each from a different least-squares fit:
 * a constant pre-event mean, a straight line through everything, the slope of a polynomial or
 * cubic spline fitted to the trapezoidal velocity, or a continuous piecewise-linear fit that
 * leaves out the shock window. Each entry point checks the record and windows before indexing them
 * and throws assess_error for what it refuses. The velocity fits share velocity_fit, which
 * integrates, fits from a chosen sample on, and puts a pre-event line or level before the event.
 * choose_corner only picks the corner that highpass_baseline is given.
 */
#include "assess/fixes.h"

#include <algorithm>
#include <cmath>

#include "assess/error.h"
#include "assess/fit.h"
#include "assess/limits.h"
#include "assess/record.h"
#include "assess/text.h"

namespace basetrim::assess {

std::vector<double> pre_event_mean(std::span<const double> t, std::span<const double> a, const event_windows& w) {
    check_record(t, a);
    check_windows(w, a.size());
    // With a pre-event window its samples are averaged; without one, samples are taken while they
    // lie within quiet_lead of the first, and the first is always taken. At a 0.5 ms spacing this
    // takes about five samples, t up to 2 ms.
    std::size_t count = w.event;
    if (count == 0)
        while (count < a.size() && (count == 0 || t[count] - t[0] <= quiet_lead)) ++count;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += a[i];
    // count is at least 1 here, because check_record guarantees min_samples samples, so the
    // division is never by zero.
    return std::vector<double>(a.size(), sum / static_cast<double>(count));
}

std::vector<double> linear_detrend(std::span<const double> t, std::span<const double> a) {
    check_record(t, a);
    // The rising times and min_samples samples that check_record enforces give fit_polynomial the
    // two distinct times a line needs.
    const polynomial line = fit_polynomial(t, a, 1);
    std::vector<double> b(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) b[i] = line.value(t[i]);
    return b;
}

double choose_corner(std::span<const double> t, const event_windows& w) {
    // The sample count is checked here because there are no values for check_record to refuse.
    if (t.size() < min_samples)
        throw assess_error(text("the record has %zu samples; at least %zu are needed", t.size(), min_samples));
    check_windows(w, t.size());
    const double after = t.back() - t[w.event];
    // The negated test also refuses a NaN span.
    if (!(after > 0)) throw assess_error("the event is the record's last sample: no corner fits after it");
    // Example: corner_periods 5 and 2 s after the event give a 2.5 Hz corner.
    const double corner = corner_periods / after;
    // The mean rate is n - 1 intervals over the span: 10001 samples over 1 s give a Nyquist
    // frequency of 5000 Hz.
    const double nyquist = 0.5 * static_cast<double>(t.size() - 1) / (t.back() - t.front());
    if (corner >= nyquist)
        throw assess_error(text("%g periods after the event need a corner of %g Hz, at or above the Nyquist frequency %g Hz",
                                corner_periods, corner, nyquist));
    return corner;
}

namespace {

// The derivative of a least-squares fit to the velocity from sample `from`
// on, as the baseline from the event on; the pre-event level before it.
// `fit` takes the velocity's times and values from `from` on and returns
// the fitted curve's slope at any time.
template <typename fitter>
std::vector<double> velocity_fit(std::span<const double> t, std::span<const double> a, const event_windows& w,
                                 std::size_t from, std::size_t fewest, const char* from_what, const char* fit_what,
                                 fitter fit) {
    check_record(t, a);
    check_windows(w, a.size());
    const std::vector<double> v = velocity(t, a);
    const std::size_t n = a.size();
    // from > n is tested first so that n - from cannot wrap around as an unsigned value.
    if (from > n || n - from < fewest)
        throw assess_error(text("%zu samples after %s are too few for %s", from > n ? std::size_t{0} : n - from,
                                from_what, fit_what));
    // The fit sees only samples from `from` on, but its slope is read at every sample from the
    // event on. When from is shock_end, the fitted curve is carried back over the shock.
    const auto slope = fit(t.subspan(from), std::span<const double>(v).subspan(from));
    // Samples before the event keep w.pre_level unless the pre-event line below replaces them.
    std::vector<double> b(n, w.pre_level);
    // Before the event the record holds only the shift (and noise): its
    // least-squares line there, when the window holds enough samples to fit
    // one, so a shift that already drifts before the event is followed.
    if (w.event >= min_line_samples) {
        const polynomial line = fit_polynomial(t.first(w.event), a.first(w.event), 1);
        for (std::size_t i = 0; i < w.event; ++i) b[i] = line.value(t[i]);
    }
    for (std::size_t i = w.event; i < n; ++i) b[i] = slope(t[i]);
    return b;
}

std::vector<double> polynomial_fit(std::span<const double> t, std::span<const double> a, const event_windows& w,
                                   unsigned order, std::size_t from, const char* from_what) {
    if (order < 1 || order > 3)
        throw assess_error(text("the velocity polynomial's order is %u; it must be 1, 2 or 3", order));
    // fewest is one sample more than the order + 1 coefficients, so order 3 needs 5 samples. The
    // temporary text lives until velocity_fit returns, which keeps its c_str() valid.
    return velocity_fit(t, a, w, from, order + 2, from_what,
                        text("a velocity polynomial of order %u", order).c_str(),
                        [order](std::span<const double> x, std::span<const double> y) {
                            const polynomial p = fit_polynomial(x, y, order);
                            // p is captured by value, so the returned slope function outlives this
                            // call's fit.
                            return [p](double at) { return p.slope(at); };
                        });
}

// Intervals of a velocity spline over `span` seconds: knots spline_spacing
// apart, at least one interval.
unsigned spline_intervals(double span) {
    // Example: a 1.03 s span gives round(5.15) = 5 intervals. A 0.05 s span rounds to 0 and is
    // raised to 1. A 100 s span would give 500 and is capped at max_spline_intervals.
    return static_cast<unsigned>(std::clamp(std::round(span / spline_spacing), 1.0, double(max_spline_intervals)));
}

std::vector<double> spline_fit(std::span<const double> t, std::span<const double> a, const event_windows& w,
                               std::size_t from, const char* from_what) {
    // The record is checked before t is indexed below, because t.back() needs a non-empty t.
    check_record(t, a);
    check_windows(w, a.size());
    // The index is clamped so that from == n stays in range; velocity_fit then refuses the empty
    // tail.
    const unsigned intervals = spline_intervals(t.back() - t[std::min(from, t.size() - 1)]);
    // Four samples are required per B-spline coefficient, so 5 intervals need 4 * 8 = 32 samples.
    return velocity_fit(t, a, w, from, 4 * (intervals + 3), from_what,
                        text("a velocity spline of %u intervals", intervals).c_str(),
                        [intervals](std::span<const double> x, std::span<const double> y) {
                            const spline s = fit_spline(x, y, intervals);
                            return [s](double at) { return s.slope(at); };
                        });
}

}  // namespace

std::vector<double> velocity_polynomial(std::span<const double> t, std::span<const double> a,
                                        const event_windows& w, unsigned order) {
    return polynomial_fit(t, a, w, order, w.event, "the event");
}

std::vector<double> settled_velocity_polynomial(std::span<const double> t, std::span<const double> a,
                                                const event_windows& w, unsigned order) {
    return polynomial_fit(t, a, w, order, w.shock_end, "the end of the shock");
}

std::vector<double> settled_velocity_spline(std::span<const double> t, std::span<const double> a,
                                            const event_windows& w) {
    return spline_fit(t, a, w, w.shock_end, "the end of the shock");
}

unsigned settled_spline_intervals(std::span<const double> t, const event_windows& w) {
    check_windows(w, t.size());
    // This uses the same span and clamp as spline_fit, so the count it reports matches the spline
    // that is fitted.
    return spline_intervals(t.back() - t[std::min(w.shock_end, t.size() - 1)]);
}

std::vector<double> baseline_knots(std::span<const double> t, const event_windows& w, unsigned knot_count) {
    if (knot_count < 2) throw assess_error(text("a piecewise-linear baseline needs at least 2 knots; %u were asked", knot_count));
    check_windows(w, t.size());
    const double before = w.event_time - t.front();
    const double after = t.back() - w.shock_end_time;
    const double outside = before + after;
    if (!(outside > 0)) throw assess_error("the shock covers the whole record: there is no room for knots outside it");
    std::vector<double> knots(knot_count);
    for (unsigned j = 0; j < knot_count; ++j) {
        // u walks evenly over the time outside the shock. Up to `before` it maps onto the
        // pre-event part, and beyond that onto the time after shock_end_time. Example: with t from
        // 0 to 10 s, the event at 2 s, the shock end at 3 s and 4 knots, u = 0, 3, 6, 9 gives
        // knots 0, 4, 7, 10.
        const double u = outside * static_cast<double>(j) / static_cast<double>(knot_count - 1);
        knots[j] = u <= before ? t.front() + u : w.shock_end_time + (u - before);
    }
    // The ends are set exactly so that rounding in u cannot leave the first or last sample outside
    // the knots. This keeps every hat weight in piecewise_linear within [0, 1].
    knots.front() = t.front();
    knots.back() = t.back();
    // Knots that do not strictly rise are refused, because a zero-width segment would make the hat
    // weights divide by zero.
    for (unsigned j = 1; j < knot_count; ++j)
        if (!(knots[j] > knots[j - 1]))
            throw assess_error(text("%u knots do not fit apart outside the shock", knot_count));
    return knots;
}

std::vector<double> piecewise_linear(std::span<const double> t, std::span<const double> a,
                                     const event_windows& w, unsigned knot_count) {
    check_record(t, a);
    const std::vector<double> knots = baseline_knots(t, w, knot_count);
    const std::size_t n = a.size();
    const std::size_t k = knots.size();

    // Segment of each sample and its two hat weights: the left hat is
    // 1 - h, the right one h.
    std::vector<std::size_t> segment(n);
    std::vector<double> h(n);
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (j + 2 < k && t[i] > knots[j + 1]) ++j;
        segment[i] = j;
        h[i] = (t[i] - knots[j]) / (knots[j + 1] - knots[j]);
    }

    // Normal equations of the hat functions: diagonal, off-diagonal, right side.
    std::vector<double> diagonal(k, 0.0), off(k - 1, 0.0), rhs(k, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Shock-window samples add nothing to the normal equations, but they still receive a
        // baseline value below.
        if (i >= w.event && i < w.shock_end) continue;
        const std::size_t s = segment[i];
        const double left = 1 - h[i];
        const double right = h[i];
        // Each sample touches only its segment's two hats, so the matrix is tridiagonal. The
        // diagonal sums each hat's squares, off[s] sums the products of neighbouring hats, and rhs
        // sums each hat times the values.
        diagonal[s] += left * left;
        diagonal[s + 1] += right * right;
        off[s] += left * right;
        rhs[s] += left * a[i];
        rhs[s + 1] += right * a[i];
    }

    // Cholesky (L D L^T) of the tridiagonal matrix, then the two substitutions.
    std::vector<double> pivot(k), factor(k, 0.0), value(k);
    for (std::size_t m = 0; m < k; ++m) {
        // pivot holds D of L D L^T and factor holds the subdiagonal of L: pivot[m] = diagonal[m] -
        // factor[m-1] * off[m-1], and factor[m] = off[m] / pivot[m].
        pivot[m] = diagonal[m] - (m > 0 ? factor[m - 1] * off[m - 1] : 0.0);
        // A knot whose hat holds no weighted sample has a zero diagonal. A pivot that is tiny next
        // to its diagonal leaves that knot's value nearly undetermined. The negated tests also
        // catch NaN.
        if (!(pivot[m] > 1e-12 * diagonal[m]) || !(diagonal[m] > 0))
            throw assess_error(text("the knot at %.6g s has too few samples outside the shock; use fewer knots", knots[m]));
        if (m + 1 < k) factor[m] = off[m] / pivot[m];
    }
    // Forward substitution with the unit lower factor L.
    for (std::size_t m = 0; m < k; ++m) value[m] = rhs[m] - (m > 0 ? factor[m - 1] * value[m - 1] : 0.0);
    // Back substitution divides by D, then subtracts L^T's part. The m-- > 0 form counts k - 1
    // down to 0 without wrapping the unsigned index.
    for (std::size_t m = k; m-- > 0;)
        value[m] = value[m] / pivot[m] - (m + 1 < k ? factor[m] * value[m + 1] : 0.0);

    std::vector<double> b(n);
    // The baseline is the hats' combination at every sample, shock window included. Because no
    // knot lies strictly inside the shock, the baseline is a straight line across it.
    for (std::size_t i = 0; i < n; ++i)
        b[i] = value[segment[i]] * (1 - h[i]) + value[segment[i] + 1] * h[i];
    return b;
}

}  // namespace basetrim::assess
