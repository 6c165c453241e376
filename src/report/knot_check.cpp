#include "report/knot_check.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "report/request.h"

namespace basetrim::report {

namespace {

constexpr double coef_half_unit = 5e-7;  // "%lf" keeps 6 decimals of a knot time or value
constexpr double knot_digits = 5e-6;     // ratio: a run keeps its knots to 6 significant digits ("%12.6g")
constexpr double base_print = 1e-7;      // ratio: "%14.7e" keeps 8 digits of a baseline value
constexpr double arithmetic = 1e-12;     // ratio: another order of the same arithmetic

const char* not_this_run = "; the coefficient file is not from this run";

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", v);
    return text;
}

// How far a knot time or value in the coefficient file can be from the one
// the run evaluated its baseline with.
double printed_slack(double v) { return coef_half_unit + 8 * DBL_EPSILON * std::fabs(v); }

// Finite numbers in time order.
void check_form(const std::vector<double>& kt, const std::vector<double>& ky, const std::string& coef_name) {
    for (size_t k = 0; k < kt.size(); ++k) {
        if (!std::isfinite(kt[k]) || !std::isfinite(ky[k]))
            throw report_error(coef_name + ": knot " + std::to_string(k + 1) + " is not a pair of finite numbers: time " +
                               num(kt[k]) + ", value " + num(ky[k]));
        if (k > 0 && !(kt[k] >= kt[k - 1]))
            throw report_error(coef_name + ": knot " + std::to_string(k + 1) + " at " + num(kt[k]) +
                               " s comes before knot " + std::to_string(k) + " at " + num(kt[k - 1]) +
                               " s; the knots of a run are in time order");
    }
}

// The first and last knot where a run on this record places them, and
// values within the record's amplitudes.
void check_range(const std::vector<double>& kt, const std::vector<double>& ky, const time_history& th,
                 const std::string& coef_name) {
    const double first = std::fmin(std::fmin(th.xone, th.xlast), std::fmin(0.0, -0.9 * std::fabs(th.xone))) + 0.0;
    const double last = std::fmax(std::fmax(th.xone, th.xlast), 0.0);
    const double t_size = std::fmax(std::fabs(first), std::fabs(last));
    const double t_slack = knot_digits * t_size + printed_slack(t_size);
    const size_t nn = kt.size();
    if (nn == 0) return;
    for (size_t k = 0; k < nn; ++k)
        if (!(kt[k] >= first - t_slack && kt[k] <= last + t_slack))
            throw report_error(coef_name + ": knot " + std::to_string(k + 1) + " at " + num(kt[k]) +
                               " s lies outside " + num(first) + " to " + num(last) +
                               " s, where a run places the knots of this record" + not_this_run);
    if (!(kt[0] <= first + t_slack))
        throw report_error(coef_name + ": the knots begin at " + num(kt[0]) + " s, a run on this record begins them at " +
                           num(first) + " s" + not_this_run);
    if (!(kt[nn - 1] >= last - t_slack))
        throw report_error(coef_name + ": the knots end at " + num(kt[nn - 1]) + " s (knot " + std::to_string(nn) +
                           "), a run on this record ends them at " + num(last) + " s" + not_this_run);

    // A knot's value is 0, a mean of samples or the last sample.
    double lo = 0, hi = 0;
    for (double a : th.amp_in) {
        lo = std::fmin(lo, a);
        hi = std::fmax(hi, a);
    }
    const double y_slack = knot_digits * std::fmax(-lo, hi) + printed_slack(std::fmax(-lo, hi));
    for (size_t k = 0; k < nn; ++k)
        if (!(ky[k] >= lo - y_slack && ky[k] <= hi + y_slack))
            throw report_error(coef_name + ": knot " + std::to_string(k + 1) + " has the value " + num(ky[k]) +
                               ", outside " + num(lo) + " to " + num(hi) + ", the record's amplitudes and 0" +
                               not_this_run);
}

// The baseline file against the interpolation of the knots. A run takes,
// for each sample, the first knot interval that holds it, an interval
// narrower than two sample intervals widened by two sample intervals at each
// end, and 0 where none does. A sample is compared where the knot rounding
// cannot change that choice: well inside an interval that is wider than two
// sample intervals however the knots were rounded, and more than two sample
// intervals past its left knot, which no narrower interval before it reaches.
void check_interpolation(const std::vector<double>& kt, const std::vector<double>& ky,
                         const std::vector<double>& baseline, const time_history& th, const std::string& coef_name,
                         const std::string& base_name) {
    const size_t nn = kt.size();
    const double w2 = 2.0 * th.dt;
    const double inf = std::numeric_limits<double>::infinity();
    const double reach_lo = nn >= 2 ? kt[0] - w2 - 2 * printed_slack(kt[0]) : inf;
    const double reach_hi = nn >= 2 ? kt[nn - 1] + w2 + 2 * printed_slack(kt[nn - 1]) : -inf;
    for (int32_t i = 0; i < th.n; ++i) {
        const double x = th.xa[i], b = baseline[i];
        double expected = 0, tolerance = 0;
        if (x >= reach_lo && x <= reach_hi) {
            size_t j = static_cast<size_t>(std::upper_bound(kt.begin(), kt.end(), x) - kt.begin());
            if (j == 0 || j == nn) continue;
            --j;  // kt[j] <= x < kt[j + 1]
            const double t0 = kt[j], t1 = kt[j + 1], e0 = printed_slack(t0), e1 = printed_slack(t1);
            const double span = t1 - t0;
            if (!(span >= w2 + 2 * (e0 + e1) && x > t0 + w2 + 2 * e0 && x < t1 - 2 * e1)) continue;
            const double y0 = ky[j], y1 = ky[j + 1];
            const double f = (x - t0) / span;
            expected = (1 - f) * y0 + f * y1;
            // Knot values off by their print slack move the baseline by as
            // much; knot times off by theirs move it along the slope.
            tolerance = std::fmax(printed_slack(y0), printed_slack(y1)) +
                        3 * std::fmax(e0, e1) * std::fabs(y1 - y0) / (span - e0 - e1) + base_print * std::fabs(b) +
                        arithmetic * (std::fabs(y0) + std::fabs(y1) + std::fabs(b));
        }
        if (!(std::fabs(b - expected) <= tolerance))
            throw report_error(coef_name + ": at sample " + std::to_string(i + 1) + " (" + num(x) +
                               " s) the knots give the baseline " + num(expected) + ", " + base_name + " holds " +
                               num(b) + not_this_run);
    }
}

}  // namespace

void check_knots(const std::vector<double>& knot_t, const std::vector<double>& knot_y,
                 const std::vector<double>& baseline, const time_history& th, const std::string& coef_name,
                 const std::string& base_name) {
    check_form(knot_t, knot_y, coef_name);
    check_range(knot_t, knot_y, th, coef_name);
    check_interpolation(knot_t, knot_y, baseline, th, coef_name, base_name);
}

}  // namespace basetrim::report
