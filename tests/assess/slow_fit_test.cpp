// The fit to the record's slow part away from the shock, with its charge
// for following noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "assess/error.h"
#include "assess/fixes.h"
#include "assess/slow_fit.h"
#include "assess/windows.h"
#include "error_of.h"
#include "records.h"

namespace {

using namespace basetrim::assess;
using namespace assess_test;
using span = std::span<const double>;

// The drop with white noise of rms `sigma` (uniform, from a fixed
// generator) on every sample.
std::vector<double> noisy_drop(const std::vector<double>& t, double sigma) {
    std::vector<double> a = drop(t);
    uint64_t state = 12345;
    for (double& x : a) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double u = static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
        x += sigma * std::sqrt(12.0) * (u - 0.5);
    }
    return a;
}

// On noise alone away from the shock, a baseline that is the record's slow
// part fits it exactly, yet the estimate charges it for the noise it took:
// about twice the zero baseline's, which took none (the zero baseline's
// estimate is the slow part's mean square).
TEST(assess_slow_fit, charges_a_baseline_for_the_noise_it_follows) {
    const std::vector<double> t = times(8192);
    const std::vector<double> a = noisy_drop(t, 1.0);
    const event_windows w = find_windows(t, a);
    const baseline_method zero = [](span x, span) { return std::vector<double>(x.size(), 0.0); };
    const baseline_method slow = [](span x, span y) { return highpass_baseline(x, y, 50); };
    const std::vector<double> zero_b = zero(t, a), slow_b = slow(t, a);
    const std::vector<fit_subject> subjects{{zero_b, &zero}, {slow_b, &slow}, {slow_b, nullptr}};
    const std::vector<double> fits = slow_fit(t, a, w, subjects);
    ASSERT_EQ(3u, fits.size());
    EXPECT_GT(fits[1], 1.5 * fits[0]);
    EXPECT_LT(fits[1], 2.5 * fits[0]);
    // Without its method a baseline is not measured.
    EXPECT_TRUE(std::isnan(fits[2]));
}

// Without noise the estimate is the plain mean square distance: the true
// shift, a slow sine, lies nearer than half of it, and that nearer than none.
TEST(assess_slow_fit, ranks_baselines_by_their_distance_from_a_clean_shift) {
    const std::vector<double> t = times(8192);
    std::vector<double> a = drop(t), shift(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) a[i] += shift[i] = 2 * std::sin(2 * std::numbers::pi * 1.5 * t[i]);
    const event_windows w = find_windows(t, a);
    std::vector<double> half = shift, none(t.size(), 0.0);
    for (double& x : half) x *= 0.5;
    const baseline_method fixed = [](span x, span) { return std::vector<double>(x.size(), 0.0); };
    const std::vector<fit_subject> subjects{{shift, &fixed}, {half, &fixed}, {none, &fixed}};
    const std::vector<double> fits = slow_fit(t, a, w, subjects);
    EXPECT_LT(fits[0], 1e-3);
    EXPECT_LT(fits[0], fits[1]);
    EXPECT_LT(fits[1], fits[2]);
}

TEST(assess_slow_fit, measures_nothing_it_cannot) {
    const baseline_method zero = [](span x, span) { return std::vector<double>(x.size(), 0.0); };
    // 10 ms: too short for the 50 Hz low-pass.
    const std::vector<double> short_t = times(82);
    std::vector<double> short_a(short_t.size(), 0.0);
    short_a[40] = 1;
    const std::vector<double> short_b(short_t.size(), 0.0);
    const std::vector<fit_subject> one{{short_b, &zero}};
    EXPECT_TRUE(std::isnan(slow_fit(short_t, short_a, find_windows(short_t, short_a), one)[0]));

    const std::vector<double> t = times(8192);
    const std::vector<double> a = drop(t);
    const std::vector<double> wrong(10, 0.0);
    const std::vector<fit_subject> bad{{wrong, &zero}};
    EXPECT_EQ("a baseline has 10 values for 8192 samples", error_of([&] { slow_fit(t, a, find_windows(t, a), bad); }));
}

}  // namespace
