// The record's velocity, its refusal, and the event and windows found in it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <limits>
#include <string>

#include "assess/error.h"
#include "assess/record.h"
#include "assess/windows.h"
#include "error_of.h"
#include "records.h"

namespace {

using namespace basetrim::assess;
using namespace assess_test;

TEST(assess_velocity, trapezoid_exact_for_constant_and_linear_acceleration) {
    const std::vector<double> t{0, 0.5, 1.5, 1.75};
    EXPECT_EQ(velocity(t, std::vector<double>{2, 2, 2, 2}), (std::vector<double>{0, 1, 3, 3.5}));
    EXPECT_EQ(velocity(t, t), (std::vector<double>{0, 0.125, 1.125, 1.53125}));  // v = t^2 / 2
}

struct refused_case {
    const char* what;
    std::vector<double> t, a;
    const char* message;
};

void PrintTo(const refused_case& c, std::ostream* os) { *os << c.what; }

class refused_records : public ::testing::TestWithParam<refused_case> {};

TEST_P(refused_records, fail_with_their_reason) {
    const refused_case& c = GetParam();
    EXPECT_NE(error_of([&] { find_windows(c.t, c.a); }).find(c.message), std::string::npos)
        << error_of([&] { find_windows(c.t, c.a); });
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const std::vector<double> t8 = times(8);

INSTANTIATE_TEST_SUITE_P(
    assess, refused_records,
    ::testing::Values(
        refused_case{"empty", {}, {}, "the record has 0 samples; at least 8 are needed"},
        refused_case{"seven samples", times(7), {0, 0, 1, 2, 1, 0, 0}, "the record has 7 samples; at least 8"},
        refused_case{"sizes differ", t8, {1, 2, 3}, "the record has 8 times but 3 values"},
        refused_case{"value not a number", t8, {0, 0, 1, nan, 1, 0, 0, 0}, "sample 3 is not a finite number"},
        refused_case{"infinite value", t8, {0, 0, 1, 2, inf, 0, 0, 0}, "sample 4 is not a finite number"},
        refused_case{"time not a number", {0, 1, 2, nan, 4, 5, 6, 7}, {0, 0, 1, 2, 1, 0, 0, 0}, "sample 3 is not a finite"},
        refused_case{"times repeat", {0, 1, 2, 2, 4, 5, 6, 7}, {0, 0, 1, 2, 1, 0, 0, 0},
                     "the sample times do not rise at sample 3 (2 s after 2 s); give evenly spaced times instead"},
        refused_case{"all zero", t8, std::vector<double>(8, 0.0), "the record is all zero"},
        refused_case{"constant", t8, std::vector<double>(8, 3.0),
                     "no shock found: the record never departs from its starting level"}));

// A half-sine from sample 2048 over 32 samples reaches 10 % of its peak at
// sample 2050 (sin(pi/32) < 0.1 < sin(2 pi/32)); the 1 ms margin is 8
// samples at 8192 Hz. It is last 5 % of its peak away from the local level
// (the mean of the 20 ms after a sample) at sample 2079, so the shock window is [2042, 2080); the tail is the last
// 1638 samples, from 6554.
struct onset_case {
    double offset;     // added to every sample
    double amplitude;  // of the half-sine
};

void PrintTo(const onset_case& c, std::ostream* os) { *os << "offset " << c.offset << ", amplitude " << c.amplitude; }

class known_onset : public ::testing::TestWithParam<onset_case> {};

TEST_P(known_onset, found_with_its_windows) {
    const onset_case& c = GetParam();
    const std::vector<double> t = times(8192);
    std::vector<double> a = half_sine(t, drop_start, drop_duration, c.amplitude);
    for (double& x : a) x += c.offset;
    const event_windows w = find_windows(t, a);
    EXPECT_EQ(w.event, 2042u);
    EXPECT_EQ(w.shock_end, 2080u);
    EXPECT_EQ(w.tail_start, 6554u);
    EXPECT_EQ(w.event_time, t[2042]);
    EXPECT_EQ(w.shock_end_time, t[2080]);
    EXPECT_EQ(w.tail_start_time, t[6554]);
    EXPECT_EQ(w.pre_level, c.offset);
    EXPECT_EQ(w.how, "event at 0.249268 s: the onset at 0.250244 s is the first sample 10 % of the peak away from "
                     "the starting level, less a 1 ms margin.");
}

INSTANTIATE_TEST_SUITE_P(assess, known_onset,
                         ::testing::Values(onset_case{0, 100}, onset_case{2.5, 100}, onset_case{-40, -7}));

// The same pulse on a slow wander of a fifth of its size: the wander stays
// more than 5 % of the peak away from any one level for the whole record,
// but not from the level of the 20 ms after each sample, so the shock still
// ends after the pulse.
TEST(assess_windows, a_wandering_shift_does_not_stretch_the_shock) {
    const std::vector<double> t = times(8192);
    std::vector<double> a = half_sine(t, drop_start, drop_duration, 100);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] += 20 * std::sin(2 * std::numbers::pi * 1.3 * t[i] + 0.4);
    const event_windows w = find_windows(t, a);
    EXPECT_GE(w.shock_end, 2080u);
    EXPECT_LE(w.shock_end, 2090u);
    EXPECT_EQ(w.tail_start, 6554u);
}

TEST(assess_given_event, is_the_first_sample_at_or_after_it) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = drop(t);
    const event_windows on_sample = windows_at(t, a, drop_start);
    EXPECT_EQ(on_sample.event, 2048u);
    EXPECT_EQ(on_sample.shock_end, 2080u);
    EXPECT_EQ(on_sample.how, "event at 0.25 s: the first sample at or after the given 0.25 s.");
    EXPECT_EQ(windows_at(t, a, drop_start + 0.5 / rate).event, 2049u);
    EXPECT_EQ(error_of([&] { windows_at(t, a, 1.5); }),
              "the event time 1.5 s lies outside the record's times, 0 s to 0.99987793 s");
    EXPECT_EQ(error_of([&] { windows_at(t, a, -0.1); }),
              "the event time -0.1 s lies outside the record's times, 0 s to 0.99987793 s");
}

TEST(assess_windows, say_when_there_is_no_pre_event_window_or_tail) {
    const std::vector<double> t = times(8192);
    const event_windows at_start = find_windows(t, half_sine(t, 2 / rate, drop_duration, 100));
    EXPECT_EQ(at_start.event, 0u);
    EXPECT_EQ(at_start.pre_level, 0.0);
    EXPECT_NE(at_start.how.find("there is no pre-event window"), std::string::npos) << at_start.how;

    std::vector<double> ringing(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) ringing[i] = t[i] < drop_start ? 0 : std::sin(2 * std::numbers::pi * 50 * t[i]);
    const event_windows to_end = windows_at(t, ringing, drop_start);
    EXPECT_GE(to_end.tail_start, t.size() - 1);
    EXPECT_NE(to_end.how.find("there is no settled tail"), std::string::npos) << to_end.how;
}

}  // namespace
