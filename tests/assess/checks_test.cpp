// The checks on records and spectra built so that each must pass, warn or fail.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "assess/checks.h"
#include "assess/fixes.h"
#include "assess/windows.h"
#include "error_of.h"
#include "records.h"

namespace {

using namespace basetrim::assess;
using namespace assess_test;

// A 100 Hz sine decaying at 5 % damping from 0.25 s, zero before: it comes
// to rest (its velocity settles) long before the tail at 0.8 s.
std::vector<double> ringing(const std::vector<double>& t) {
    const double w = 2 * std::numbers::pi * 100;
    std::vector<double> a(t.size(), 0.0);
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] >= drop_start) a[i] = 100 * std::exp(-0.05 * w * (t[i] - drop_start)) * std::sin(w * (t[i] - drop_start));
    return a;
}

// The ringing plus c from `from` (s) on.
std::vector<double> shifted(const std::vector<double>& t, double c, double from) {
    std::vector<double> a = ringing(t);
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] >= from) a[i] += c;
    return a;
}

struct velocity_case {
    const char* what;
    std::vector<double> a;
    std::vector<double> b;  // empty: the record as it is
    check::verdict at_event, in_tail;
};

void PrintTo(const velocity_case& c, std::ostream* os) { *os << c.what; }

class velocity_checks : public ::testing::TestWithParam<velocity_case> {};

TEST_P(velocity_checks, judge_drift_before_the_shock_and_in_the_tail) {
    const velocity_case& c = GetParam();
    const std::vector<double> t = times(8192);
    const event_windows w = windows_at(t, ringing(t), drop_start);
    const check event = check_event_velocity(t, c.a, c.b, w);
    const check tail = check_tail_drift(t, c.a, c.b, w);
    EXPECT_EQ(event.result, c.at_event) << event.value << " " << event.unit;
    EXPECT_EQ(tail.result, c.in_tail) << tail.value << " " << tail.unit;
    EXPECT_EQ(event.limit, 5.0);
    EXPECT_EQ(tail.unit, "%");
}

const std::vector<double> t1 = times(8192);

INSTANTIATE_TEST_SUITE_P(
    assess, velocity_checks,
    ::testing::Values(
        velocity_case{"comes to rest", ringing(t1), {}, check::pass, check::pass},
        velocity_case{"step at the event", shifted(t1, 1, drop_start), {}, check::pass, check::fail},
        velocity_case{"small offset throughout", shifted(t1, 0.02, 0), {}, check::pass, check::pass},
        velocity_case{"offset throughout", shifted(t1, 0.1, 0), {}, check::warn, check::warn},
        velocity_case{"large offset throughout", shifted(t1, 1, 0), {}, check::fail, check::fail}));

TEST(assess_velocity_checks, pass_once_the_step_is_taken_away) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = shifted(t, 1, drop_start);
    std::vector<double> b(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) b[i] = t[i] >= drop_start ? 1 : 0;
    const event_windows w = windows_at(t, a, drop_start);
    EXPECT_EQ(check_tail_drift(t, a, b, w).result, check::pass);
    EXPECT_LT(check_tail_drift(t, a, b, w).value, 1e-3);
    EXPECT_EQ(check_event_velocity(t, a, b, w).value, 0.0);
}

// A step that recovers (time constant 0.1 s), starting as the ringing has
// died away (0.35 s) and over before the tail at 0.8 s: the tail drift
// passes, but the velocity after the shock does not settle where the tail
// lies.
TEST(assess_settling, sees_a_slow_acceleration_that_is_over_before_the_tail) {
    const std::vector<double> t = times(8192);
    std::vector<double> a = ringing(t), s(t.size(), 0.0);
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] >= 0.35) s[i] = 4 * std::exp(-(t[i] - 0.35) / 0.1);
    for (std::size_t i = 0; i < t.size(); ++i) a[i] += s[i];
    const event_windows w = windows_at(t, ringing(t), drop_start);
    EXPECT_EQ(check_tail_drift(t, a, {}, w).result, check::pass);
    const check before = check_settling(t, a, {}, w);
    EXPECT_EQ(before.result, check::fail) << before.value;
    EXPECT_EQ(before.unit, "%");
    const check after = check_settling(t, a, s, w);
    EXPECT_EQ(after.result, check::pass) << after.value;
    EXPECT_LT(after.value, 1.0);
    EXPECT_EQ(check_settling(t, ringing(t), {}, w).result, check::pass);
}

// White noise of rms 8 (8 % of the ringing's peak) from a fixed
// generator: its velocity is a random walk that wanders by some 25 % of the
// shock's velocity change over the tail, which alone would make the
// untouched record warn. The velocity checks allow for what the noise
// gives, and still see a step that the noise does not explain.
TEST(assess_velocity_checks, allow_for_the_velocity_noise_gives) {
    const std::vector<double> t = times(8192);
    std::vector<double> noise(t.size());
    uint64_t state = 12345;
    const auto uniform = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    };
    for (double& x : noise) x = 8 * std::sqrt(-2 * std::log(uniform())) * std::cos(2 * std::numbers::pi * uniform());
    std::vector<double> a = ringing(t), stepped = shifted(t, 1, drop_start);
    for (std::size_t i = 0; i < t.size(); ++i) {
        a[i] += noise[i];
        stepped[i] += noise[i];
    }
    const event_windows w = windows_at(t, ringing(t), drop_start);
    for (const check& c : {check_event_velocity(t, a, {}, w), check_tail_drift(t, a, {}, w), check_settling(t, a, {}, w)})
        EXPECT_EQ(c.result, check::pass) << c.name << " " << c.value << ": " << c.meaning;
    EXPECT_NE(std::string::npos, check_tail_drift(t, a, {}, w).meaning.find("noise gives"));
    EXPECT_EQ(check_tail_drift(t, stepped, {}, w).result, check::fail);
    EXPECT_EQ(check_settling(t, stepped, {}, w).result, check::fail);
}

// A rectangular pulse of 64 over 16 samples at 8192 Hz changes the velocity
// by exactly 64 * 16 / 8192 = 0.125.
struct change_case {
    double expected;
    double departure;  // %
    check::verdict result;
};

class velocity_change : public ::testing::TestWithParam<change_case> {};

TEST_P(velocity_change, against_the_expected) {
    const change_case& c = GetParam();
    const std::vector<double> t = times(8192);
    std::vector<double> a(t.size(), 0.0);
    for (std::size_t i = 2048; i < 2064; ++i) a[i] = 64;
    const check result = check_velocity_change(t, a, {}, find_windows(t, a), c.expected);
    EXPECT_NEAR(result.value, c.departure, 1e-9);
    EXPECT_EQ(result.result, c.result);
}

INSTANTIATE_TEST_SUITE_P(assess, velocity_change,
                         ::testing::Values(change_case{0.125, 0, check::pass}, change_case{0.125 / 1.08, 8, check::pass},
                                           change_case{0.125 / 1.2, 20, check::warn}, change_case{0.25, 50, check::fail}));

TEST(assess_velocity_change, refuses_an_expected_change_not_above_zero) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = drop(t);
    EXPECT_EQ(error_of([&] { check_velocity_change(t, a, {}, find_windows(t, a), 0); }),
              "the expected velocity change must be positive; 0 was given");
}

TEST(assess_baseline_size, is_the_peak_share) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = drop(t);  // peak 100
    const std::vector<std::pair<double, check::verdict>> cases{{5, check::pass}, {20, check::warn}, {50, check::fail}};
    for (const auto& [size, verdict] : cases) {
        const check c = check_baseline_size(a, std::vector<double>(a.size(), -size));
        EXPECT_DOUBLE_EQ(c.value, size);
        EXPECT_EQ(c.result, verdict) << size;
    }
    EXPECT_EQ(check_baseline_size(a, {}).value, 0.0);
}

TEST(assess_baseline_bend, passes_smooth_baselines_and_fails_one_that_follows_the_shock) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = drop(t);
    const event_windows w = find_windows(t, a);
    std::vector<double> ramp(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) ramp[i] = 3 - 2 * t[i];
    EXPECT_LT(check_baseline_bend(t, a, ramp, w).value, 1e-9);
    const check highpass = check_baseline_bend(t, a, highpass_baseline(t, a, 10), w);
    EXPECT_EQ(highpass.result, check::pass) << highpass.value;
    const check follows = check_baseline_bend(t, a, a, w);
    EXPECT_EQ(follows.result, check::fail) << follows.value;
    // A step inside the shock, as large as the shock itself, on a ramp: a
    // zero shift's shape, taken whole.
    std::vector<double> step = ramp;
    for (std::size_t i = (w.event + w.shock_end) / 2; i < t.size(); ++i) step[i] += 100;
    EXPECT_LT(check_baseline_bend(t, a, step, w).value, 1e-6);
    // Half of the pulse and a step: the pulse's half is not a step's shape.
    std::vector<double> half_and_step = step;
    for (std::size_t i = 0; i < t.size(); ++i) half_and_step[i] += 0.5 * a[i];
    EXPECT_EQ(check_baseline_bend(t, a, half_and_step, w).result, check::fail);
}

// Spectra on a sixth-octave grid from 10 Hz: 37 points up to 640 Hz.
struct spectrum_store {
    std::vector<double> fn, pos, neg;
    spectrum_arrays view() const { return {fn, pos, neg}; }
};

// pos = shape(f), neg = -pos * 10^(-split/20).
spectrum_store spectrum_of(const std::function<double(double)>& shape, double split_db = 0) {
    spectrum_store s;
    for (int k = 0; k <= 36; ++k) {
        const double f = 10 * std::pow(2.0, k / 6.0);
        s.fn.push_back(f);
        s.pos.push_back(shape(f));
        s.neg.push_back(-shape(f) * std::pow(10.0, -split_db / 20));
    }
    return s;
}

// Rises as f to 160 Hz and stays there: half its peak at 80 Hz.
double rising(double f) { return std::min(f, 160.0); }

TEST(assess_choose_band, ends_where_the_spectrum_reaches_half_its_peak) {
    const spectrum_store s = spectrum_of(rising);
    const band low = choose_band(s.view());
    EXPECT_EQ(low.f1, 10.0);
    EXPECT_EQ(low.f2, 80.0);
    const spectrum_store flat = spectrum_of([](double) { return 7.0; });
    EXPECT_EQ(choose_band(flat.view()).f2, flat.fn[2]);  // at least three points
}

struct split_case {
    double split_db;
    check::verdict result;
};

class agreement : public ::testing::TestWithParam<split_case> {};

TEST_P(agreement, is_the_largest_split_in_the_band) {
    const split_case& c = GetParam();
    const spectrum_store s = spectrum_of(rising, c.split_db);
    const check result = check_agreement(s.view(), choose_band(s.view()));
    EXPECT_NEAR(result.value, std::abs(c.split_db), 1e-12);
    EXPECT_EQ(result.result, c.result);
}

INSTANTIATE_TEST_SUITE_P(assess, agreement,
                         ::testing::Values(split_case{0, check::pass}, split_case{2.5, check::pass}, split_case{-4, check::warn},
                                           split_case{8, check::fail}));

// A spectrum rising as f^p has a slope of 20 log10(2) p dB per octave.
struct slope_case {
    double power;
    check::verdict result;
};

class low_slope : public ::testing::TestWithParam<slope_case> {};

TEST_P(low_slope, of_a_power_law) {
    const slope_case& c = GetParam();
    const spectrum_store s = spectrum_of([&](double f) { return std::pow(f, c.power); });
    const check result = check_low_slope(s.view(), band{10, 80});
    EXPECT_NEAR(result.value, 20 * std::log10(2.0) * c.power, 1e-9);
    EXPECT_EQ(result.result, c.result);
    EXPECT_EQ(result.unit, "dB/octave");
}

INSTANTIATE_TEST_SUITE_P(assess, low_slope,
                         ::testing::Values(slope_case{1, check::pass}, slope_case{2, check::pass}, slope_case{0.5, check::warn},
                                           slope_case{0, check::fail}, slope_case{-0.5, check::fail}));

// Above the band the record's spectrum is 160 at every point; a baseline
// of peak P may move it by 20 log10(1 + 2 P / 160) dB (a step's response)
// before the move counts.
struct moved_case {
    double baseline_peak, moved_db, value;
    check::verdict verdict;
};

TEST(assess_spectrum_moved, counts_only_the_points_above_the_band_and_beyond_a_step_s_response) {
    const spectrum_store record = spectrum_of(rising);
    const band low{10, 80};
    const double step_8 = 20 * std::log10(1 + 2 * 8 / 160.0);
    const moved_case cases[] = {{0, 0.5, 0.5, check::pass},        {0, -2, 2, check::warn},
                                {0, 5, 5, check::fail},            {8, 2, 2 - step_8, check::warn},
                                {8, -0.5, 0, check::pass},         {80, 5, 0, check::pass}};
    for (const moved_case& c : cases) {
        spectrum_store corrected = record;
        for (std::size_t i = 0; i < corrected.fn.size(); ++i) {
            const double db = corrected.fn[i] <= low.f2 ? 20 : c.moved_db;  // the band itself may change freely
            corrected.pos[i] *= std::pow(10.0, db / 20);
            if (i % 2) corrected.neg[i] *= std::pow(10.0, db / 20);
        }
        const check m = check_spectrum_moved(record.view(), corrected.view(), low, c.baseline_peak);
        EXPECT_NEAR(m.value, c.value, 1e-12) << c.baseline_peak << " " << c.moved_db;
        EXPECT_EQ(m.result, c.verdict) << c.baseline_peak << " " << c.moved_db;
    }
}

TEST(assess_spectral_checks, refuse_arrays_they_cannot_read) {
    spectrum_store s = spectrum_of(rising);
    spectrum_store short_neg = s;
    short_neg.neg.pop_back();
    EXPECT_EQ(error_of([&] { choose_band(short_neg.view()); }),
              "the spectrum has 37 frequencies but 37 positive and 36 negative values");
    spectrum_store falling = s;
    falling.fn[5] = falling.fn[4];
    EXPECT_EQ(error_of([&] { choose_band(falling.view()); }),
              "the spectrum's frequencies are not positive and rising at grid point 5 (15.874 Hz)");
    spectrum_store zero = s;
    zero.neg[3] = 0;
    EXPECT_EQ(error_of([&] { check_agreement(zero.view(), band{10, 80}); }),
              "the spectrum is zero at 14.1421 Hz, so it has no level in dB");
    EXPECT_EQ(error_of([&] { check_spectrum_moved(s.view(), s.view(), band{10, 700}, 0); }),
              "no grid frequency lies above the band's upper end 700 Hz");
    EXPECT_EQ(error_of([&] { check_spectrum_moved(s.view(), s.view(), band{10, 80}, -1); }),
              "the baseline's peak must be a finite number not below zero; -1 was given");
    EXPECT_EQ(error_of([&] { check_low_slope(s.view(), band{10, 11}); }),
              "one grid point in the band 10 Hz to 11 Hz gives no slope");
    EXPECT_EQ(error_of([&] { check_agreement(s.view(), band{1, 5}); }), "no grid frequency lies in the band 1 Hz to 5 Hz");
}

}  // namespace
