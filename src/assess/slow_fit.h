// How near a baseline lies to the record's slow part away from the shock:
// where the shock is not, the record below a few tens of Hz is its shift
// and noise, so a baseline that lies far from it there leaves part of the
// shift, and one that lies nearer than the noise allows has followed the
// noise. Measured by Stein's unbiased estimate of the mean square error,
// which charges a baseline for how much it follows the noise.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "assess/windows.h"

namespace basetrim::assess {

// A way of making a baseline: from record (t, a), one value per sample.
// The methods judged here are linear in a for given times and windows.
using baseline_method = std::function<std::vector<double>(std::span<const double> t, std::span<const double> a)>;

// A baseline, and the method that made it from the record (nullptr when it
// is not known, as for a search).
struct fit_subject {
    std::span<const double> baseline;
    const baseline_method* method = nullptr;
};

// For each subject, over the samples that lie slow_margin_periods corner
// periods or more away from the shock window [event, shock_end):
//     mean (z - b)^2 + 2 sigma^2 / m * sum (L e) (S e)
// with z the record's part below slow_corner (the baseline of the
// high-pass at slow_corner), b the subject's baseline, m the samples'
// count, sigma the record's noise (noise_rms), and the sum the trace of
// the low-pass L against the method S over those samples, estimated with
// slow_probes probes e of random signs. Up to a term the same for every
// subject, it estimates the mean square of b less the slow part of the
// record without its noise. NaN for a subject without a method; NaN for
// every subject when the record is too short or too coarse for the
// low-pass, or when no sample lies far enough from the shock. Throws
// assess_error when a baseline is not of the record's size.
std::vector<double> slow_fit(std::span<const double> t, std::span<const double> a, const event_windows& w,
                             std::span<const fit_subject> subjects);

}  // namespace basetrim::assess
