// The usual fixes against records whose baseline is known in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assess/fit.h"
#include "assess/fixes.h"
#include "assess/limits.h"
#include "assess/windows.h"
#include "error_of.h"
#include "records.h"

namespace {

using namespace basetrim::assess;
using namespace assess_test;

// Largest |x - y| over the samples [first, last).
double largest_difference(const std::vector<double>& x, const std::vector<double>& y, std::size_t first = 0,
                          std::size_t last = static_cast<std::size_t>(-1)) {
    double d = 0;
    for (std::size_t i = first; i < std::min({x.size(), y.size(), last}); ++i) d = std::max(d, std::abs(x[i] - y[i]));
    return d;
}

TEST(assess_pre_event_mean, recovers_an_offset_under_the_shock) {
    const std::vector<double> t = times(8192);
    std::vector<double> a = drop(t);
    for (double& x : a) x += 2.5;
    EXPECT_EQ(pre_event_mean(t, a, find_windows(t, a)), std::vector<double>(a.size(), 2.5));
    // No pre-event window: the first 2 ms, before the shock of this record.
    EXPECT_EQ(pre_event_mean(t, a, windows_at(t, a, 0.0)), std::vector<double>(a.size(), 2.5));
}

TEST(assess_linear_detrend, recovers_a_ramp) {
    const std::vector<double> t = times(8192);
    std::vector<double> a(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) a[i] = 0.7 + 3.1 * t[i];
    EXPECT_LT(largest_difference(linear_detrend(t, a), a), 1e-13);
}

// The step's baseline: zero before sample 2048 (0.25 s), 1.5 from it on.
std::vector<double> step(const std::vector<double>& t) {
    std::vector<double> a(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) a[i] = t[i] < drop_start ? 0 : 1.5;
    return a;
}

class velocity_polynomial_orders : public ::testing::TestWithParam<unsigned> {};

TEST_P(velocity_polynomial_orders, recover_an_offset_and_a_step_at_the_event) {
    const unsigned order = GetParam();
    const std::vector<double> t = times(8192);
    const std::vector<double> offset(t.size(), 2.5);
    EXPECT_LT(largest_difference(velocity_polynomial(t, offset, windows_at(t, offset, drop_start), order), offset), 1e-11);
    const std::vector<double> a = step(t);
    EXPECT_LT(largest_difference(velocity_polynomial(t, a, windows_at(t, a, drop_start), order), a), 1e-11);
}

INSTANTIATE_TEST_SUITE_P(assess, velocity_polynomial_orders, ::testing::Values(1u, 2u, 3u));

// A step at the event with an exponential recovery, its time constant the
// spline's knot spacing, under the drop: the settled spline follows the
// recovery, which no settled polynomial of order up to 3 does as well.
TEST(assess_settled_velocity_spline, recovers_an_offset_a_step_and_a_recovering_step) {
    const std::vector<double> t = times(8192);
    const std::vector<double> offset(t.size(), 2.5);
    EXPECT_LT(largest_difference(settled_velocity_spline(t, offset, windows_at(t, offset, drop_start)), offset), 1e-9);
    std::vector<double> a = drop(t), shift = step(t);
    for (std::size_t i = 0; i < t.size(); ++i) a[i] += shift[i];
    EXPECT_LT(largest_difference(settled_velocity_spline(t, a, windows_at(t, a, drop_start)), shift), 1e-9);

    a = drop(t);
    for (std::size_t i = 0; i < t.size(); ++i) {
        shift[i] = t[i] < drop_start ? 0 : 1.5 * std::exp(-(t[i] - drop_start) / spline_spacing);
        a[i] += shift[i];
    }
    const event_windows w = windows_at(t, a, drop_start);
    const double spline_error = largest_difference(settled_velocity_spline(t, a, w), shift, w.shock_end);
    EXPECT_LT(spline_error, 0.02 * 1.5);
    EXPECT_GT(largest_difference(settled_velocity_polynomial(t, a, w, 3), shift, w.shock_end), 3 * spline_error);
}

// A shift that drifts before the event too: the velocity fits follow it
// there by their pre-event line, not only after the event.
TEST(assess_velocity_fits, recover_a_ramp_that_starts_before_the_event) {
    const std::vector<double> t = times(8192);
    std::vector<double> ramp(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) ramp[i] = 0.4 - 1.3 * t[i];
    std::vector<double> a = drop(t);
    for (std::size_t i = 0; i < t.size(); ++i) a[i] += ramp[i];
    const event_windows w = windows_at(t, a, drop_start);
    // Orders 2 and 3 hold a straight line's derivative; order 1 only a constant.
    for (unsigned order : {2u, 3u}) {
        EXPECT_LT(largest_difference(settled_velocity_polynomial(t, a, w, order), ramp), 1e-9) << order;
        EXPECT_LT(largest_difference(settled_velocity_polynomial(t, a, w, order), ramp, 0, w.event), 1e-12) << order;
    }
    EXPECT_LT(largest_difference(settled_velocity_spline(t, a, w), ramp), 1e-9);
}

// Least-squares splines of every interval count are exact on a cubic, and
// their slopes on its derivative, also beyond the knots; two knots apart
// the fit follows what a single cubic cannot.
TEST(assess_fit_spline, is_exact_on_a_cubic_and_follows_a_bend) {
    const std::vector<double> x = times(2000, 1000);
    const auto cubic = [](double v) { return 0.5 - 2 * v + 3 * v * v - 1.25 * v * v * v; };
    const auto cubic_slope = [](double v) { return -2 + 6 * v - 3.75 * v * v; };
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = cubic(x[i]);
    for (unsigned intervals : {1u, 2u, 7u, 40u}) {
        const spline s = fit_spline(x, y, intervals);
        ASSERT_EQ(intervals + 3, s.coefficients.size());
        for (double at : {-0.1, 0.0, 0.3337, 1.0, 1.999, 2.2}) {
            EXPECT_NEAR(cubic(at), s.value(at), 1e-10) << intervals << " at " << at;
            EXPECT_NEAR(cubic_slope(at), s.slope(at), 1e-9) << intervals << " at " << at;
        }
    }
    // An exponential recovery with a time constant of a tenth of the span.
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = std::exp(-x[i] / 0.2);
    double single = 0, several = 0;
    const spline one = fit_spline(x, y, 1), many = fit_spline(x, y, 20);
    for (std::size_t i = 0; i < x.size(); ++i) {
        single = std::max(single, std::abs(one.value(x[i]) - y[i]));
        several = std::max(several, std::abs(many.value(x[i]) - y[i]));
    }
    EXPECT_GT(single, 0.03);
    EXPECT_LT(several, 1e-4);
}

TEST(assess_fit_spline, refuses_what_cannot_fix_it) {
    const std::vector<double> x = times(10, 1000), y(10, 1.0);
    EXPECT_EQ(error_of([&] { fit_spline(x, y, 0); }), "a spline needs at least one interval");
    EXPECT_EQ(error_of([&] { fit_spline(x, y, 8); }), "a spline of 8 intervals needs at least 11 points; 10 were given");
    EXPECT_EQ(error_of([&] { fit_spline(x, std::vector<double>(9, 1.0), 2); }),
              "a fit was given 10 abscissae but 9 values");
    // Enough points, but all in the first interval of four.
    std::vector<double> bunched = times(10, 1000);
    bunched.back() = 1.0;
    EXPECT_EQ(error_of([&] { fit_spline(bunched, y, 4); }),
              "a spline of 4 intervals cannot be fitted: an interval holds too few points");
}

TEST(assess_linear_detrend, does_not_recover_a_step) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = step(t);
    EXPECT_GT(largest_difference(linear_detrend(t, a), a), 0.3);
}

TEST(assess_velocity_polynomial, refuses_orders_outside_one_to_three) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = drop(t);
    const event_windows w = find_windows(t, a);
    EXPECT_EQ(error_of([&] { velocity_polynomial(t, a, w, 0); }), "the velocity polynomial's order is 0; it must be 1, 2 or 3");
    EXPECT_EQ(error_of([&] { velocity_polynomial(t, a, w, 4); }), "the velocity polynomial's order is 4; it must be 1, 2 or 3");
}

TEST(assess_highpass_baseline, takes_a_constant_whole) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a(t.size(), -3.25);
    for (double corner : {1.0, 10.0, 1000.0})
        EXPECT_LT(largest_difference(highpass_baseline(t, a, corner), a), 1e-12) << corner << " Hz";
}

// One wild sample at each end of a quiet record: reflected about those
// samples, the baseline starts near +1 and ends near -1 and takes a corner
// period to come back; reflected about each end's fitted level it stays
// within a few hundredths.
TEST(assess_highpass_baseline, is_not_set_by_one_end_sample) {
    const std::vector<double> t = times(20001, 20000);
    std::vector<double> a(t.size(), 0.0);
    a.front() = 1;
    a.back() = -1;
    for (double corner : {1.0, 10.0}) {
        const std::vector<double> b = highpass_baseline(t, a, corner);
        double largest = 0;
        for (std::size_t i = 1; i + 1 < b.size(); ++i) largest = std::max(largest, std::abs(b[i]));
        EXPECT_LT(largest, 0.1) << corner << " Hz";
    }
}

// Forward and backward, the order-4 Butterworth high-pass (bilinear,
// pre-warped) passes a sine at f with gain 1 / (1 + (tan(pi fc/fs) / tan(pi f/fs))^8).
struct gain_case {
    double fs, corner, f, seconds;
};

void PrintTo(const gain_case& c, std::ostream* os) { *os << c.f << " Hz through " << c.corner << " Hz at " << c.fs << " Hz"; }

class highpass_gains : public ::testing::TestWithParam<gain_case> {};

TEST_P(highpass_gains, match_the_butterworth_response) {
    const gain_case& c = GetParam();
    const std::vector<double> t = times(static_cast<std::size_t>(c.fs * c.seconds) + 1, c.fs);
    std::vector<double> a(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) a[i] = std::sin(2 * std::numbers::pi * c.f * t[i]);
    const std::vector<double> b = highpass_baseline(t, a, c.corner);
    // Amplitude of what passes, over whole periods in the middle half.
    const std::size_t period = static_cast<std::size_t>(std::llround(c.fs / c.f));
    const std::size_t first = t.size() / 4;
    const std::size_t count = (t.size() / 2) / period * period;
    double power = 0;
    for (std::size_t i = first; i < first + count; ++i) power += (a[i] - b[i]) * (a[i] - b[i]);
    const double amplitude = std::sqrt(2 * power / static_cast<double>(count));
    const double ratio = std::tan(std::numbers::pi * c.corner / c.fs) / std::tan(std::numbers::pi * c.f / c.fs);
    EXPECT_NEAR(amplitude, 1 / (1 + std::pow(ratio, 8)), 2e-3);
}

INSTANTIATE_TEST_SUITE_P(assess, highpass_gains,
                         ::testing::Values(gain_case{1000, 1, 1, 20}, gain_case{1000, 1, 0.5, 20}, gain_case{1000, 1, 2, 20},
                                           gain_case{1000, 10, 50, 4},
                                           // 1 Hz at 51.2 kHz: a corner of 2e-5 of the sample rate
                                           gain_case{51200, 1, 1, 20}, gain_case{51200, 2, 4, 10}));

TEST(assess_highpass_baseline, refuses_corners_it_cannot_run) {
    const std::vector<double> t = times(1001, 1000);  // one second at 1 kHz: Nyquist 500 Hz
    const std::vector<double> a = half_sine(t, 0.25, 0.004, 100);
    EXPECT_EQ(error_of([&] { highpass_baseline(t, a, 500); }),
              "the high-pass corner 500 Hz is at or above the Nyquist frequency 500 Hz");
    EXPECT_EQ(error_of([&] { highpass_baseline(t, a, 0.5); }), "the high-pass corner 0.5 Hz is below 1 / duration = 0.999001 Hz");
    EXPECT_EQ(error_of([&] { highpass_baseline(t, a, std::nan("")); }),
              "the high-pass corner must be a positive number of Hz; nan was given");
}

TEST(assess_highpass_baseline, takes_one_hertz_on_a_second_of_times_printed_to_microseconds) {
    std::vector<double> t = times(51200, 51200);
    for (double& x : t) x = std::round(x * 1e6) / 1e6;
    EXPECT_NO_THROW(highpass_baseline(t, drop(t), 1));
}

TEST(assess_choose_corner, fits_five_periods_after_the_event) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = drop(t);
    EXPECT_EQ(choose_corner(t, windows_at(t, a, drop_start)), 5 / (t.back() - drop_start));
    const std::vector<double> short_t = times(8, 1000);
    const std::vector<double> short_a{0, 5, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(error_of([&] { choose_corner(short_t, find_windows(short_t, short_a)); }),
              "5 periods after the event need a corner of 714.286 Hz, at or above the Nyquist frequency 500 Hz");
}

// A baseline that is piecewise linear with its knots at the knots of the
// fit, under the drop: the fit gives it back everywhere, the shock included.
class piecewise_knots : public ::testing::TestWithParam<unsigned> {};

TEST_P(piecewise_knots, recover_a_piecewise_linear_baseline_under_the_shock) {
    const unsigned count = GetParam();
    const std::vector<double> t = times(8192);
    std::vector<double> a = drop(t);
    const event_windows w = find_windows(t, a);
    const std::vector<double> knots = baseline_knots(t, w, count);
    ASSERT_EQ(knots.size(), count);
    EXPECT_EQ(knots.front(), t.front());
    EXPECT_EQ(knots.back(), t.back());
    for (double k : knots) EXPECT_FALSE(k > w.event_time && k < w.shock_end_time) << k;

    std::vector<double> truth(t.size());
    std::size_t j = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        while (j + 2 < count && t[i] > knots[j + 1]) ++j;
        const double value_j = std::cos(3.0 * j), value_next = std::cos(3.0 * (j + 1));  // any knot values
        truth[i] = value_j + (value_next - value_j) * (t[i] - knots[j]) / (knots[j + 1] - knots[j]);
        a[i] += truth[i];
    }
    EXPECT_LT(largest_difference(piecewise_linear(t, a, w, count), truth), 1e-11);
}

INSTANTIATE_TEST_SUITE_P(assess, piecewise_knots, ::testing::Values(2u, 3u, 6u, 25u));

TEST(assess_piecewise_linear, refuses_too_few_knots_and_no_room) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = drop(t);
    EXPECT_EQ(error_of([&] { piecewise_linear(t, a, find_windows(t, a), 1); }),
              "a piecewise-linear baseline needs at least 2 knots; 1 were asked");
    event_windows whole = find_windows(t, a);
    whole.event = 0;
    whole.event_time = t.front();
    whole.shock_end = whole.tail_start = t.size();
    whole.shock_end_time = whole.tail_start_time = t.back();
    EXPECT_EQ(error_of([&] { piecewise_linear(t, a, whole, 4); }),
              "the shock covers the whole record: there is no room for knots outside it");
    EXPECT_NE(error_of([&] { piecewise_linear(t, a, find_windows(t, a), 8192); }).find("use fewer knots"), std::string::npos);
}

}  // namespace
