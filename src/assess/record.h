// A record as the assessment takes it: sample times t in s, rising (a
// caller whose times do not rise passes evenly spaced times instead), and
// acceleration a in any unit, one value per time.
#pragma once

#include <span>
#include <vector>

namespace basetrim::assess {

// Throws assess_error when t and a cannot be assessed: their sizes differ,
// there are fewer than min_samples, a time or value is not finite, the
// times do not rise, or every value is zero.
void check_record(std::span<const double> t, std::span<const double> a);

// Cumulative trapezoidal integral of a over t, from 0 at the first sample:
// v[i] = v[i-1] + (t[i] - t[i-1]) * (a[i-1] + a[i]) * 0.5. Unit: a's unit
// times s. Throws assess_error when the sizes differ.
std::vector<double> velocity(std::span<const double> t, std::span<const double> a);

// The record less a baseline, a - b; a itself when b is empty (no
// correction). Throws assess_error when b is neither empty nor of a's size.
std::vector<double> corrected(std::span<const double> a, std::span<const double> b);

}  // namespace basetrim::assess
