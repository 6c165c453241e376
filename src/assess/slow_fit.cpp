#include "assess/slow_fit.h"

#include <cmath>
#include <limits>

#include "assess/checks.h"
#include "assess/error.h"
#include "assess/fixes.h"
#include "assess/limits.h"
#include "assess/record.h"
#include "assess/text.h"
#include "core/random.h"

namespace basetrim::assess {

std::vector<double> slow_fit(std::span<const double> t, std::span<const double> a, const event_windows& w,
                             std::span<const fit_subject> subjects) {
    check_record(t, a);
    check_windows(w, a.size());
    const std::size_t n = a.size();
    for (const fit_subject& s : subjects)
        if (s.baseline.size() != n)
            throw assess_error(text("a baseline has %zu values for %zu samples", s.baseline.size(), n));
    std::vector<double> out(subjects.size(), std::numeric_limits<double>::quiet_NaN());

    // The samples far enough from the shock for the low-pass to hold none of it.
    const double margin = slow_margin_periods / slow_corner;
    std::vector<std::size_t> away;
    for (std::size_t i = 0; i < n; ++i)
        if (t[i] <= w.event_time - margin || (w.shock_end < n && t[i] >= t[w.shock_end] + margin)) away.push_back(i);
    if (away.empty()) return out;

    // The record's slow part; a record too short or too coarse has none.
    std::vector<double> z;
    try {
        z = highpass_baseline(t, a, slow_corner);
    } catch (const assess_error&) {
        return out;
    }
    const double m = static_cast<double>(away.size());
    const double sigma = noise_rms(a, w);

    // How much each method follows noise: the mean over the probes of
    // sum (L e)(S e) over the samples away from the shock.
    std::vector<double> follows(subjects.size(), 0.0);
    std::vector<bool> made(subjects.size());
    for (std::size_t j = 0; j < subjects.size(); ++j) made[j] = subjects[j].method != nullptr;
    rng draws;
    std::vector<double> probe(n);
    for (unsigned k = 0; k < slow_probes; ++k) {
        for (double& x : probe) x = (rand15(draws) & 1) ? 1.0 : -1.0;
        const std::vector<double> slow = highpass_baseline(t, probe, slow_corner);
        for (std::size_t j = 0; j < subjects.size(); ++j) {
            if (!made[j]) continue;
            std::vector<double> b;
            try {
                b = (*subjects[j].method)(t, probe);
            } catch (const assess_error&) {
                made[j] = false;  // a method that cannot run on a probe is not measured
                continue;
            }
            double sum = 0;
            for (std::size_t i : away) sum += slow[i] * b[i];
            follows[j] += sum / slow_probes;
        }
    }
    for (std::size_t j = 0; j < subjects.size(); ++j) {
        if (!made[j]) continue;
        double square = 0;
        for (std::size_t i : away) {
            const double d = z[i] - subjects[j].baseline[i];
            square += d * d;
        }
        out[j] = square / m + 2 * sigma * sigma * follows[j] / m;
    }
    return out;
}

}  // namespace basetrim::assess
