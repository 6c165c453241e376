// The baseline through the knots at every sample, the residual it leaves,
// and the residual check with its stop.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "baseline_fixtures.h"

namespace {

using namespace baseline_test;

// Knots 0.9, 1.0, 1.001, 1.5 with dt = 0.001: the narrow interval 1.0 ..
// 1.001 is evaluated as 0.998 .. 1.003 and takes samples up to 1.003.
TEST(baseline_eval, worked_interpolation_with_a_narrow_interval) {
    // Knot values set far apart, so the mix of two of them in each sample shows which interval
    // took it; a itself is never reached, since no sample lies strictly inside 0.9 .. 1.0.
    const double a = 1, b = 2, c = 10, d = -4;
    // The sample 0.5 lies before the first knot, 1.0 sits on a knot, 1.0005 and 1.002 fall in the
    // widened 0.998 .. 1.003, and 1.2 falls in the last interval; every amplitude is 5, so each
    // residual is 5 minus the baseline.
    time_history th = make_history({0.5, 1.0, 1.0005, 1.002, 1.2}, {5, 5, 5, 5, 5}, 0.001);
    auto ts = make_trial(th.n);
    set_knots(*ts, {0.9, 1.0, 1.001, 1.5}, {a, b, c, d});
    eval_baseline(*ts, th, ts->baseline);

    // Widened by 2 dt = 0.002 on each side, because 1.001 - 1.0 is narrower than 2 dt; the
    // interpolation runs from b at lo to c at hi, not between the knots themselves.
    const double lo = 1.0 - 0.002, hi = 1.001 + 0.002;  // the widened interval
    // f2 = 0.0025 / 0.005 = 0.5 and f3 = 0.004 / 0.005 = 0.8, which the two near checks below
    // confirm independently of the formula.
    const double f2 = (1.0005 - lo) / (hi - lo), f3 = (1.002 - lo) / (hi - lo);
    // 1.001 .. 1.5 is wider than 2 dt and keeps its own ends: f4 = 0.199 / 0.499, about 0.399,
    // mixing c and d.
    const double f4 = (1.2 - 1.001) / (1.5 - 1.001);
    // Sample 0 gets 0, being in no interval; sample 1 at the knot 1.0 is taken by 0.9 .. 1.0,
    // whose right end gives b.
    const double expected[5] = {0.0, b, (1 - f2) * b + f2 * c, (1 - f3) * b + f3 * c, (1 - f4) * c + f4 * d};
    // Compared bit for bit, so the expected values are formed the same way, (1 - f) * left + f *
    // right.
    for (int i = 0; i < 5; ++i) EXPECT_SAME_BITS(expected[i], ts->baseline[i]) << "sample " << i;
    EXPECT_NEAR((b + c) / 2, ts->baseline[2], 1e-9);
    EXPECT_NEAR(0.2 * b + 0.8 * c, ts->baseline[3], 1e-9);

    // make_trial fills with 777, so an entry the evaluation did not touch still reads 777.
    EXPECT_EQ(777.0, ts->residual[0]) << "a sample before the first knot keeps its residual";
    for (int i = 1; i < 5; ++i) EXPECT_SAME_BITS(5.0 - expected[i], ts->residual[i]) << "sample " << i;
    // The largest residual is 5 - b = 3 at sample 1; the smallest, 5 - 8.4 = -3.4, is at sample 3,
    // where the baseline is 0.2 b + 0.8 c.
    EXPECT_EQ(3.0, ts->resid_max);
    EXPECT_SAME_BITS(5.0 - expected[3], ts->resid_min);
    double ms = 0;
    // ms is the plain sum of squares over the samples inside an interval, taken in sample order;
    // it is divided by n only in the residual check.
    for (int i = 1; i < 5; ++i) ms = ms + (5.0 - expected[i]) * (5.0 - expected[i]);
    EXPECT_SAME_BITS(ms, ts->ms);
}

// Which interval takes a sample, and the value it gives there.
TEST(baseline_eval, interval_rules) {
    // Just above 0.25, so 2 dt is just above 0.5 and the interval 0 .. 0.5 counts as narrower than
    // 2 dt.
    const double dt_above = std::nextafter(0.25, 1.0);
    struct row {
        const char* what;
        std::vector<double> t, y;
        double dt, sample, expected, tolerance;
    };
    // With dt_above, 0 .. 0.5 widens to about -0.5 .. 1.0, so 0.125 gives 4 * 0.625 / 1.5 = 5/3
    // and 0.75, past the knot, gives 4 * 1.25 / 1.5 = 10/3. Equal knots at 1 with dt = 0.1 widen
    // to 0.8 .. 1.2 over 5 .. 9, so 1.1 gives 8; 1.3 lies in 1 .. 2 over 9 .. 2 and gives 6.9.
    const row rows[] = {
        {"sample at an interior knot takes its value", {0.3, 0.7, 1.9}, {1.7, -2.9, 4.3}, 0.001, 0.7, -2.9, 0},
        {"sample at the first knot", {0.3, 0.7, 1.9}, {1.7, -2.9, 4.3}, 0.001, 0.3, 1.7, 0},
        {"sample at the last knot", {0.3, 0.7, 1.9}, {1.7, -2.9, 4.3}, 0.001, 1.9, 4.3, 0},
        {"interval exactly 2 dt wide is not widened", {0, 0.5, 1.0}, {0, 4, 8}, 0.25, 0.125, 1.0, 0},
        {"and leaves the next interval its samples", {0, 0.5, 1.0}, {0, 4, 8}, 0.25, 0.75, 6.0, 0},
        {"interval just under 2 dt is widened", {0, 0.5, 1.0}, {0, 4, 8}, dt_above, 0.125, 5.0 / 3.0, 1e-12},
        {"widened interval takes the next interval's samples", {0, 0.5, 1.0}, {0, 4, 8}, dt_above, 0.75, 10.0 / 3.0,
         1e-12},
        {"equal knots: the interval before wins at the knot", {0, 1, 1, 2}, {0, 5, 9, 2}, 0.1, 1.0, 5.0, 0},
        {"equal knots: zero width widened to 0.8 .. 1.2", {0, 1, 1, 2}, {0, 5, 9, 2}, 0.1, 1.1, 8.0, 1e-12},
        {"equal knots: past the widened interval", {0, 1, 1, 2}, {0, 5, 9, 2}, 0.1, 1.3, 6.9, 1e-12},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        // One sample at the row's time with amplitude 100, so its residual is 100 minus the
        // baseline.
        time_history th = make_history({w.sample}, {100.0}, w.dt);
        auto ts = make_trial(1);
        set_knots(*ts, w.t, w.y);
        eval_baseline(*ts, th, ts->baseline);
        // A zero tolerance marks the rows whose value must come out exact.
        if (w.tolerance == 0) {
            EXPECT_EQ(w.expected, ts->baseline[0]);
        } else {
            EXPECT_NEAR(w.expected, ts->baseline[0], w.tolerance);
        }
        EXPECT_SAME_BITS(100.0 - ts->baseline[0], ts->residual[0]);
    }
}

// Samples that lie in no interval (possible when the time column goes back
// or runs past the last knot) get baseline 0, keep their residual and are
// left out of the statistics. Knot entries from nn on are not read.
TEST(baseline_eval, samples_outside_every_interval) {
    // Sample -5 goes back before the first knot and 4 runs past the last; their amplitudes 100 and
    // -100 would dominate the statistics if they were counted.
    time_history th = make_history({0, 1, 2, -5, 3, 4}, {1, -1, 5, 100, 3, -100}, 0.01);
    auto ts = make_trial(th.n);
    // Values equal to the knot times, so inside 0 .. 3 the baseline equals the time.
    set_knots(*ts, {0, 3}, {0, 3});
    ts->knot_t[2] = 10;  // beyond nn: an interval 3 .. 10 would take the sample at 4
    ts->knot_y[2] = 1000;
    eval_baseline(*ts, th, ts->baseline);
    const double baseline[6] = {0, 1, 2, 0, 3, 0};
    // Amplitude minus time, 1, -2, 3 and 0, inside; the two outside samples keep the fill 777.
    const double residual[6] = {1, -2, 3, 777, 0, 777};
    for (int i = 0; i < 6; ++i) {
        EXPECT_SAME_BITS(baseline[i], ts->baseline[i]) << "sample " << i;
        EXPECT_SAME_BITS(residual[i], ts->residual[i]) << "sample " << i;
    }
    EXPECT_EQ(3.0, ts->resid_max);
    EXPECT_EQ(-2.0, ts->resid_min);
    // 1 + 4 + 9 + 0; the outside samples add nothing.
    EXPECT_EQ(14.0, ts->ms);

    check_residual(*ts, th.n);
    // From resid_max 3 and resid_min -2: every row of the range test below fits |resid_max +
    // resid_min| / |resid_min|, here 1 / 2.
    EXPECT_EQ(0.5, ts->peak_sym);
    // Divided by all 6 samples, though only 4 of them went into ms.
    EXPECT_EQ(std::sqrt(14.0 / 6.0), ts->rms) << "n counts every sample";
}

// With no samples the statistics are only reset, and the rms is not a
// number: the check stops the run.
TEST(baseline_eval, empty_record_resets_and_fails) {
    auto ts = make_trial(0);
    // Stale statistics, which the evaluation must reset even when there is no sample.
    ts->ms = 5;
    ts->resid_max = 1;
    ts->resid_min = -1;
    set_knots(*ts, {0, 1}, {0, 0});
    eval_baseline(*ts, make_history({}, {}, 0.001), ts->baseline);
    EXPECT_EQ(0.0, ts->ms);
    // Sentinels that any real residual replaces.
    EXPECT_EQ(-1e90, ts->resid_max);
    EXPECT_EQ(1e90, ts->resid_min);
    // ms / n is 0 / 0, a NaN that fails the range test, so the check throws run_stop.
    EXPECT_THROW(check_residual(*ts, 0), run_stop);
    EXPECT_EQ(0u, ts->console.str().find("\n rms=")) << ts->console.str();
    EXPECT_NE(std::string::npos, ts->console.str().find("nan")) << ts->console.str();
}

// peak_sym from the residual's extremes, and the rms range 1e-20 .. 1e20
// with both bounds included.
TEST(residual_check, peak_symmetry_and_rms_range) {
    // The nearest doubles just outside each bound.
    const double low_out = std::nextafter(1e-20, 0.0), high_out = std::nextafter(1e20, 1e300);
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        const char* what;
        double resid_max, resid_min, ms;
        int32_t n;
        double peak_sym, rms;
        bool passes;
    };
    const row rows[] = {
        {"symmetric peaks", 3, -3, 4, 1, 0, 2, true},
        {"largest twice the smallest", 4, -2, 9, 4, 1, 1.5, true},
        {"largest a quarter of the smallest", 1, -4, 1, 1, 0.75, 1, true},
        {"smallest residual zero", 5, 0, 1, 1, inf, 1, true},
        {"rms exactly 1e-20", 1, -1, 1e-20 * 1e-20, 1, 0, 1e-20, true},
        {"rms exactly 1e20", 1, -1, 1e20 * 1e20, 1, 0, 1e20, true},
        {"rms just below 1e-20", 1, -1, low_out * low_out, 1, 0, low_out, false},
        {"rms just above 1e20", 1, -1, high_out * high_out, 1, 0, high_out, false},
        {"rms zero", 1, -1, 0, 5, 0, 0, false},
        {"no sample in any interval", -1e90, 1e90, 0, 4, 0, 0, false},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        // Guards the table itself: squaring low_out and high_out rounds, so each row's rms must be
        // what sqrt(ms / n) really gives.
        ASSERT_EQ(w.rms, std::sqrt(w.ms / w.n));
        auto ts = make_trial(0);
        // Knots are set because a failing check prints them.
        set_knots(*ts, {0.0, 1.0}, {0.0, 2.0});
        ts->resid_max = w.resid_max;
        ts->resid_min = w.resid_min;
        ts->ms = w.ms;
        bool stopped = false;
        try {
            check_residual(*ts, w.n);
        } catch (const run_stop& s) {
            stopped = true;
            EXPECT_EQ(1, s.status);
        }
        EXPECT_EQ(!w.passes, stopped);
        EXPECT_EQ(w.peak_sym, ts->peak_sym);
        EXPECT_EQ(w.rms, ts->rms);
        if (w.passes) {
            // A passing check writes nothing to the console.
            EXPECT_EQ("", ts->console.str());
        }
    }
}

// rms and ms are printed in fields of 8, each knot as its time and value in fields of 13 separated
// by a tab.
TEST(residual_check, failure_message_lists_the_knots) {
    auto ts = make_trial(0);
    set_knots(*ts, {-0.5, 0.0, 0.25}, {0.0, 0.0, 1.5});
    ts->ms = 0;
    EXPECT_THROW(check_residual(*ts, 5), run_stop);
    EXPECT_EQ(
        "\n rms=       0 \n\n"
        "\n rms error  ms=       0  n=5  nn=3\n"
        "         -0.5 \t            0 \n"
        "            0 \t            0 \n"
        "         0.25 \t          1.5 \n",
        ts->console.str());

    auto low = make_trial(0);
    set_knots(*low, {0.0, 1.0}, {0.0, 2.0});
    // Just below 1e-20: the check fails, yet the message prints the rms as 1e-20 and ms as 1e-40
    // at its precision.
    const double y = std::nextafter(1e-20, 0.0);
    low->ms = y * y;
    EXPECT_THROW(check_residual(*low, 1), run_stop);
    EXPECT_EQ(
        "\n rms=   1e-20 \n\n"
        "\n rms error  ms=   1e-40  n=1  nn=2\n"
        "            0 \t            0 \n"
        "            1 \t            2 \n",
        low->console.str());
}

// An input whose amplitudes are all zero gives zero knot values, baseline
// and residual, and so stops the first trial.
TEST(residual_check, all_zero_record_stops_the_first_trial) {
    // Nine samples from -0.5 to 0.5 in steps of 0.125, every amplitude 0.
    std::vector<double> t, amp;
    for (int i = 0; i <= 8; ++i) {
        t.push_back(-0.5 + 0.125 * i);
        amp.push_back(0.0);
    }
    time_history th = make_history(t, amp, 0.125);
    auto ts = make_trial(th.n);
    rng r;
    discard_draws(r, 0);
    answers ans;
    ans.max_points = 22;
    ans.max_exponent = -1.0;
    draw_knots(*ts, r, ans, th);
    set_knot_values(*ts, th);
    eval_baseline(*ts, th, ts->baseline);
    for (int i = 0; i < th.n; ++i) {
        EXPECT_EQ(0.0, ts->baseline[i]);
        EXPECT_EQ(0.0, ts->residual[i]);
    }
    EXPECT_THROW(check_residual(*ts, th.n), run_stop);
    // nn depends on the draws, so the expected header reads it from the trial.
    const std::string head = "\n rms=       0 \n\n\n rms error  ms=       0  n=9  nn=" + std::to_string(ts->nn) + "\n";
    const std::string& con = ts->console.str();
    ASSERT_EQ(head, con.substr(0, head.size()));
    std::vector<std::string> knot_lines;
    // Splits the text after the header into lines, each kept with its newline.
    for (size_t at = head.size(); at < con.size();) {
        size_t end = con.find('\n', at);
        knot_lines.push_back(con.substr(at, end + 1 - at));
        at = end + 1;
    }
    ASSERT_EQ(static_cast<size_t>(ts->nn), knot_lines.size());
    // Dropping the 13-character time field leaves the value field, which must read 0 for every
    // knot.
    for (const std::string& line : knot_lines) EXPECT_EQ(" \t            0 \n", line.substr(13)) << line;
}

}  // namespace
