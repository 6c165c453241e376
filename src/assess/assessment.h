// Judging the answer of a run: the record and every candidate correction
// (the run's own baseline, the usual fixes, independent searches) scored by
// the same spectrum engine and the same checks, and one of them
// recommended by the checks alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "assess/checks.h"
#include "assess/slow_fit.h"
#include "assess/windows.h"
#include "spectrum/plan.h"

namespace basetrim::assess {

// What a user may fix instead of letting the record decide; NaN: not given.
struct assess_options {
    double event_time = std::numeric_limits<double>::quiet_NaN();   // s: the event, instead of detecting it
    double expected_dv = std::numeric_limits<double>::quiet_NaN();  // the event's velocity change, a's unit times s
    double band_f1 = std::numeric_limits<double>::quiet_NaN();      // Hz: the low band, instead of choosing it
    double band_f2 = std::numeric_limits<double>::quiet_NaN();
};

// A correction to judge: a name (as --export takes it), what it is in
// words, its baseline, one value per sample, and how many numbers fix that
// baseline (a mean 1, a straight line 2, a velocity fit its coefficients
// and the two of its pre-event line, a high-pass about twice its corner
// times the record's duration, a piecewise-linear baseline its knots'
// values, a search its knots' times and values): among candidates the
// checks find about as good, the recommendation takes the one with fewest.
struct candidate {
    std::string name;
    std::string what;
    std::vector<double> baseline;
    bool searched = false;  // one of the independent searches
    unsigned freedom = 0;
    baseline_method method;  // how the baseline was made from the record; empty when not known (a search)
};

// A candidate, or the record itself, with everything the checks found.
struct judged {
    std::string name;
    std::string what;
    bool searched = false;
    unsigned freedom = 0;            // numbers that fix the baseline (see candidate)
    std::vector<double> baseline;    // empty for the record as it is
    std::vector<double> velocity;    // of the corrected record, a's unit times s
    std::vector<double> pos, neg;    // its spectrum; empty when the spectrum stopped
    std::string spectrum_problem;    // why there is no spectrum, in words, or ""
    double dmax = std::numeric_limits<double>::quiet_NaN();       // dB, over the whole grid
    double ave_slope = std::numeric_limits<double>::quiet_NaN();  // dB, over the reference band
    double low_dmax = std::numeric_limits<double>::quiet_NaN();   // dB, over the low band
    double v_event = 0;              // velocity at the event
    double v_end = 0;                // velocity at the last sample
    std::vector<check> checks;
    // Estimated mean square distance from the record's slow part away from
    // the shock (see slow_fit), in a's unit squared; NaN when not measured
    // (only candidates about as good as the closest one are).
    double slow_fit = std::numeric_limits<double>::quiet_NaN();
    int fails = 0;
    int warns = 0;
    double badness = 0;              // how far the checks are from their limits, summed with weights; 0 is ideal
};

struct assessment {
    event_windows windows;
    band low;                        // the low band of the spectral checks
    std::string band_how;            // how it was chosen
    judged record;                   // the record as it is
    std::vector<judged> candidates;  // in the order given
    std::size_t recommended = 0;     // index into candidates
    std::size_t closest = 0;         // the candidate closest to the checks' ideals (see assess)
    std::size_t simplest = 0;        // the near equal of the closest fixed by fewest numbers (see assess)
    std::vector<std::string> reasons;  // why, in sentences
};

// The usual fixes of a record, in a fixed order: pre-event mean, linear
// detrend, zero-phase high-pass at 1, 2, 5 and 10 Hz and at the corner the
// record suggests, velocity polynomials of order 1 to 3 from the event and
// from the end of the shock, and the least-squares piecewise-linear
// baseline with `knot_count` knots outside the shock. A fix that cannot be
// made for this record (a corner above its Nyquist frequency or below
// 1 / duration) is left out.
std::vector<candidate> usual_fixes(std::span<const double> t, std::span<const double> a, const event_windows& w,
                                   unsigned knot_count);

// The event and windows the options ask for: found, or at the given time.
event_windows windows_for(std::span<const double> t, std::span<const double> a, const assess_options& opt);

// Judges the record and every candidate on the plan's grid and recommends
// one. Throws assess_error when the record cannot be judged: too short,
// not finite, no event, a low band without grid points, or no candidate.
assessment assess(const spectrum_plan& plan, std::span<const double> t, std::span<const double> a,
                  const event_windows& w, const assess_options& opt, std::vector<candidate> candidates);

// The pointwise median of the candidates' baselines (all of one length).
std::vector<double> median_baseline(const std::vector<const std::vector<double>*>& baselines);

// "pass", "warn" or "fail".
const char* verdict_name(check::verdict v);

// A check's short name, as the JSON summary gives it ("event_velocity").
const char* check_id(const std::string& name);

}  // namespace basetrim::assess
