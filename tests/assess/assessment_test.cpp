// The judgement as a whole: every candidate judged, and the recommendation
// on records where one correction is plainly right.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assess/assessment.h"
#include "assess/error.h"
#include "assess/fixes.h"
#include "core/output.h"
#include "error_of.h"
#include "records.h"

namespace {

using namespace basetrim;
using namespace assess_test;
using assess::assess_options;
using assess::assessment;
using assess::event_windows;
using assess::judged;
using assess::median_baseline;
using assess::usual_fixes;
using assess::windows_for;

// A decaying 300 Hz and 1100 Hz ring from 0.25 s, which comes to rest with
// no net velocity change, plus a shift.
struct shifted {
    std::vector<double> t, a, shift;
};

enum class shift_kind { offset, step, ramp };

shifted ring_with(shift_kind kind, double size) {
    shifted r;
    r.t = times(8192);
    const double start = drop_start;
    for (double ti : r.t) {
        const double s = ti - start;
        double ring = 0;
        if (s >= 0)
            ring = std::exp(-25 * s) * (40 * std::sin(2 * M_PI * 300 * s) + 25 * std::sin(2 * M_PI * 1100 * s));
        double sh = 0;
        switch (kind) {
            case shift_kind::offset:
                sh = size;
                break;
            case shift_kind::step:
                sh = s >= 0 ? size : 0;
                break;
            case shift_kind::ramp:
                sh = size * ti;
                break;
        }
        r.a.push_back(ring + sh);
        r.shift.push_back(sh);
    }
    return r;
}

std::unique_ptr<spectrum_plan> plan_for(const std::vector<double>& t) {
    time_history th;
    th.n = static_cast<int32_t>(t.size());
    th.xa = t;
    th.xone = t.front();
    th.xlast = t.back();
    th.dt = (t.back() - t.front()) / (t.size() - 1);
    th.sr = 1 / th.dt;
    answers ans;
    ans.ref_freq[0] = 20;
    ans.ref_amp[0] = 1;
    ans.ref_freq[1] = 500;
    ans.ref_amp[1] = 50;
    auto plan = std::make_unique<spectrum_plan>();
    out_text sink;
    plan_spectrum(*plan, ans, th, sink);
    return plan;
}

double rms_error(const std::vector<double>& b, const std::vector<double>& truth) {
    double sum = 0;
    for (size_t i = 0; i < b.size(); ++i) sum += (b[i] - truth[i]) * (b[i] - truth[i]);
    return std::sqrt(sum / b.size());
}

struct plain_case {
    const char* name;
    shift_kind kind;
    double size;
};

void PrintTo(const plain_case& c, std::ostream* os) { *os << c.name; }

class assess_recommendation : public ::testing::TestWithParam<plain_case> {};

// A shift one of the usual fixes removes exactly: the recommended
// correction comes within a small share of the shift of the truth, while
// the record as it is fails its checks.
TEST_P(assess_recommendation, comes_near_the_truth_where_a_fix_is_plainly_right) {
    const plain_case& c = GetParam();
    const shifted r = ring_with(c.kind, c.size);
    const auto plan = plan_for(r.t);
    const event_windows w = windows_for(r.t, r.a, {});
    EXPECT_NEAR(drop_start, w.event_time, 0.002);
    const assessment as = assess::assess(*plan, r.t, r.a, w, {}, usual_fixes(r.t, r.a, w, 30));
    ASSERT_FALSE(as.candidates.empty());
    EXPECT_GT(as.record.fails, 0) << "the shifted record fails some check";
    const judged& best = as.candidates[as.recommended];
    EXPECT_EQ(0, best.fails) << best.name;
    EXPECT_LT(rms_error(best.baseline, r.shift), 0.1 * std::fabs(c.size)) << best.name;
    EXPECT_FALSE(as.reasons.empty());
    // Every candidate has every check, each with a verdict.
    for (const judged& j : as.candidates) {
        EXPECT_EQ(as.candidates.front().checks.size(), j.checks.size()) << j.name;
        EXPECT_EQ(r.a.size(), j.velocity.size()) << j.name;
    }
}

INSTANTIATE_TEST_SUITE_P(shifts, assess_recommendation,
                         ::testing::Values(plain_case{"offset_throughout", shift_kind::offset, 0.5},
                                           plain_case{"step_at_the_event", shift_kind::step, 0.8},
                                           plain_case{"ramp_throughout", shift_kind::ramp, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// When the checks cannot tell two corrections apart, the one fixed by fewer
// numbers is recommended, and the reasons say so; a simpler one that the
// checks find plainly worse is not.
TEST(assess_recommendation_rule, takes_the_simplest_of_corrections_the_checks_cannot_tell_apart) {
    const shifted r = ring_with(shift_kind::ramp, 1.0);
    const auto plan = plan_for(r.t);
    const event_windows w = windows_for(r.t, r.a, {});
    std::vector<double> half = r.shift;
    for (double& x : half) x *= 0.5;
    const assessment tied = assess::assess(*plan, r.t, r.a, w, {},
                                           {{"free", "the truth, held by many numbers", r.shift, false, 50, {}},
                                            {"half", "half the truth, held by one", half, false, 1, {}},
                                            {"simple", "the truth, held by two numbers", r.shift, false, 2, {}}});
    EXPECT_EQ("free", tied.candidates[tied.closest].name);
    EXPECT_EQ("simple", tied.candidates[tied.recommended].name);
    bool said = false;
    for (const std::string& reason : tied.reasons) said |= reason.find("fixed by fewer numbers (2 against 50)") != std::string::npos;
    EXPECT_TRUE(said);

    const assessment apart = assess::assess(*plan, r.t, r.a, w, {},
                                            {{"free", "the truth", r.shift, false, 50, {}},
                                             {"half", "half the truth", half, false, 1, {}}});
    EXPECT_EQ("free", apart.candidates[apart.recommended].name);
}

// A wander between the shock and the tail whose velocity, one sine period,
// starts and ends at zero and averages zero: the velocity checks cannot see
// it, so the pre-event mean and a piecewise-linear fit are near equals.
// Where the wander is large against the record's peak, the mean lies far
// from the record's slow part away from the shock and the piecewise fit is
// taken; where it is below the fit tolerance, the simpler mean is.
struct wander_case {
    double size;           // peak of the wander's acceleration
    const char* expected;  // the recommended candidate
};

void PrintTo(const wander_case& c, std::ostream* os) { *os << "wander " << c.size; }

class hidden_wander : public ::testing::TestWithParam<wander_case> {};

TEST_P(hidden_wander, is_left_only_when_it_is_below_the_fit_tolerance) {
    shifted r = ring_with(shift_kind::offset, 0);
    constexpr double first = 0.5, period = 0.2;
    for (std::size_t i = 0; i < r.t.size(); ++i) {
        const double u = (r.t[i] - first) / period;
        r.shift[i] = u >= 0 && u < 1 ? GetParam().size * std::cos(2 * M_PI * u) : 0;
        r.a[i] += r.shift[i];
    }
    const auto plan = plan_for(r.t);
    const event_windows w = windows_for(r.t, r.a, {});
    ASSERT_LT(w.shock_end_time, first);
    ASSERT_GT(w.tail_start_time, first + period);
    using span = std::span<const double>;
    const assess::baseline_method mean = [w](span t, span a) { return assess::pre_event_mean(t, a, w); };
    const assess::baseline_method piecewise = [w](span t, span a) { return assess::piecewise_linear(t, a, w, 40); };
    const assessment as = assess::assess(*plan, r.t, r.a, w, {},
                                         {{"mean", "the pre-event mean", mean(r.t, r.a), false, 1, mean},
                                          {"piecewise", "40 knots", piecewise(r.t, r.a), false, 40, piecewise}});
    EXPECT_EQ(as.candidates[0].fails, as.candidates[1].fails);
    EXPECT_EQ(as.candidates[0].warns, as.candidates[1].warns);
    EXPECT_EQ(GetParam().expected, as.candidates[as.recommended].name);
    EXPECT_EQ("mean", as.candidates[as.simplest].name);
    bool said = false;
    for (const std::string& reason : as.reasons) said |= reason.find("lies farther from the record's slow part") != std::string::npos;
    EXPECT_EQ(said, as.recommended != as.simplest);
}

INSTANTIATE_TEST_SUITE_P(assess, hidden_wander,
                         ::testing::Values(wander_case{0.5, "piecewise"}, wander_case{0.001, "mean"}));

// The low-band agreement is shown with its verdict but not counted among
// the failures and warnings: a shock's own spectra may differ at low
// frequencies, and agreement is what the search aims at. The true step
// under a half-sine, whose residual spectrum has a notch where its primary
// one has none: its failures are those of the other checks.
TEST(assess_recommendation_rule, does_not_count_the_low_band_agreement) {
    const std::vector<double> t = times(8192);
    std::vector<double> a = drop(t), shift(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) a[i] += shift[i] = t[i] < drop_start ? 0 : 0.3;
    const auto plan = plan_for(t);
    const event_windows w = windows_for(t, a, {});
    assess_options opt;
    opt.band_f1 = 300;
    opt.band_f2 = 450;
    const assessment as = assess::assess(*plan, t, a, w, opt, {{"truth", "the true shift", shift, false, 2, {}}});
    const judged& truth = as.candidates.front();
    int counted = 0;
    bool agreement_failed = false;
    for (const assess::check& c : truth.checks) {
        const bool agreement = std::string(assess::check_id(c.name)) == "low_band_agreement";
        if (agreement) agreement_failed = c.result == assess::check::fail;
        else counted += c.result == assess::check::fail;
    }
    ASSERT_TRUE(agreement_failed) << "the fixture should split its low band";
    EXPECT_EQ(counted, truth.fails);
}

TEST(assess_median_baseline, takes_the_middle_value_at_every_sample) {
    const std::vector<double> a = {1, 5, 3}, b = {2, 4, 9}, c = {3, 6, 0}, d = {10, 0, 1};
    EXPECT_EQ((std::vector<double>{2, 5, 3}), median_baseline({&a, &b, &c}));
    EXPECT_EQ((std::vector<double>{2.5, 4.5, 2}), median_baseline({&a, &b, &c, &d}));
    EXPECT_TRUE(median_baseline({}).empty());
}

TEST(assess_errors, name_what_is_wrong) {
    const shifted r = ring_with(shift_kind::offset, 0.5);
    const auto plan = plan_for(r.t);
    const event_windows w = windows_for(r.t, r.a, {});
    EXPECT_EQ("there is no candidate correction to judge", error_of([&] { assess::assess(*plan, r.t, r.a, w, {}, {}); }));
    EXPECT_EQ("the candidate short has 3 baseline values for 8192 samples",
              error_of([&] { assess::assess(*plan, r.t, r.a, w, {}, {{"short", "too short", {1, 2, 3}, false, 0, {}}}); }));
    assess_options opt;
    opt.band_f1 = 50;
    opt.band_f2 = 20;
    EXPECT_EQ("the low band 50 Hz to 20 Hz is not a band: give 0 < F1 < F2",
              error_of([&] { assess::assess(*plan, r.t, r.a, w, opt, usual_fixes(r.t, r.a, w, 10)); }));
}

}  // namespace
