// The checks that score a record, as it is or less a candidate baseline b
// (an empty b is no correction). Each gives a value against its pass limit
// and a verdict; the limits are in assess/limits.h.
#pragma once

#include <span>
#include <string>

#include "assess/windows.h"

namespace basetrim::assess {

// One check's outcome.
struct check {
    enum verdict { pass, warn, fail };
    std::string name;
    double value = 0;
    double limit = 0;            // the pass limit, in `unit`
    verdict result = pass;
    std::string unit;
    std::string meaning;         // what the value says, and the warn limit
};

// A shock response spectrum on its grid: frequencies fn in Hz, rising and
// positive; pos and neg the positive and negative spectra (neg holds values
// not above zero; the checks use magnitudes). Views, not copies.
struct spectrum_arrays {
    std::span<const double> fn;
    std::span<const double> pos;
    std::span<const double> neg;
};

// A frequency band [f1, f2] in Hz.
struct band {
    double f1 = 0;
    double f2 = 0;
};

// The record's broadband noise, rms, in a's unit: from the median absolute
// second difference over the settled tail, or over the last fifth of the
// record (at least three samples) when that starts earlier.
double noise_rms(std::span<const double> a, const event_windows& w);

// The velocity's scale in the shock, used by the velocity checks: the
// largest |v - v(event)| over the shock window of a - b. Throws
// assess_error when it is zero or the record, baseline or windows do not
// fit together.
double shock_velocity(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                      const event_windows& w);

// Drift gathered before the shock: |v(event)| of a - b as a share (%) of
// shock_velocity. Pass up to event_velocity_pass, warn up to
// event_velocity_warn. Throws as shock_velocity.
check check_event_velocity(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                           const event_windows& w);

// Drift in the settled tail: |slope of the least-squares line through v of
// a - b over the tail| times the tail's length, as a share (%) of
// shock_velocity. Pass up to tail_drift_pass, warn up to tail_drift_warn;
// with fewer than two tail samples the value is NaN and the verdict warn.
// Throws as shock_velocity.
check check_tail_drift(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                       const event_windows& w);

// Whether the velocity settles after the shock: |mean v over [shock end,
// tail start) - mean v over the tail| of a - b as a share (%) of
// shock_velocity. After the shock the structure is at rest or moves
// uniformly, so a slow acceleration left between the shock and the tail
// (a shift that recovers, an AC-coupled amplifier's loss) shows here though
// it is over before the tail. Pass up to settling_pass, warn up to
// settling_warn; without two samples in either span the value is NaN and
// the verdict warn. Throws as shock_velocity.
check check_settling(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                     const event_windows& w);

// The shock's velocity change |v(shock end) - v(event)| of a - b against
// the expected one (from the drop height and rebound, in a's unit times s:
// m/s for a in m/s^2): the departure | |dv| - expected | as a share (%) of
// expected. Pass up to velocity_change_pass, warn up to
// velocity_change_warn. Throws assess_error when expected is not positive
// or as shock_velocity.
check check_velocity_change(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                            const event_windows& w, double expected);

// The low band of a spectrum: from its first grid frequency up to the
// first one where max(|pos|, |neg|) reaches band_peak_fraction of its peak,
// but at least band_min_points grid points. Throws assess_error for arrays
// of unequal sizes, fewer than band_min_points points, frequencies not
// rising and positive, or values not finite.
band choose_band(const spectrum_arrays& s);

// Positive/negative agreement in the band: the largest
// |20 log10(|pos| / |neg|)| over the grid points in [f1, f2], dB. Pass up
// to agreement_pass, warn up to agreement_warn. Throws assess_error for
// arrays choose_band refuses, no grid point in the band, or a zero value
// in it.
check check_agreement(const spectrum_arrays& s, band low);

// The low end's slope: the least-squares slope of 20 log10 max(|pos|,
// |neg|) against log2 f over the grid points in the band, dB/octave. A
// record whose velocity settles rises at reference_slope (steeper, up to
// +12, when its net velocity change is zero too); a shift makes the low end
// flat or falling. Pass from slope_pass up, warn from slope_warn up, with
// no upper limit. Throws assess_error as check_agreement, or when fewer
// than two grid points lie in the band.
check check_low_slope(const spectrum_arrays& s, band low);

// The baseline's size: peak |b| as a share (%) of peak |a|. Pass up to
// baseline_size_pass, warn up to baseline_size_warn. An empty b is 0.
// Throws assess_error when b is neither empty nor of a's size, or a is all zero.
check check_baseline_size(std::span<const double> a, std::span<const double> b);

// Whether the baseline follows the transient: the rms of b off its
// least-squares fit by a straight line and a step (at the sample where it
// fits best) over the shock window, as a share (%) of the rms of
// a - pre_level there. A zero shift is often a step in the shock, which
// that fit takes whole, whatever its size. Pass up to baseline_bend_pass,
// warn up to baseline_bend_warn; a shock window of fewer than 3 samples or
// an empty b gives 0. Throws assess_error when the sizes or windows do not
// fit.
check check_baseline_bend(std::span<const double> t, std::span<const double> a, std::span<const double> b,
                          const event_windows& w);

// How much the correction moved the spectrum above the band beyond what a
// slowly varying baseline of peak |b| = baseline_peak can: the largest
// |20 log10(corrected / record)| - 20 log10(1 + 2 baseline_peak / |record|)
// of the positive and of the negative magnitudes over the grid points above
// f2, not below zero, dB. (Above the band the response to such a baseline
// is quasi-static, at most twice its peak; removing a large step moves the
// spectrum that much and rightly.) Pass up to spectrum_moved_pass, warn up
// to spectrum_moved_warn. Throws assess_error when the two grids differ, no
// grid point lies above f2, a value there is zero, or baseline_peak is
// negative or not finite.
check check_spectrum_moved(const spectrum_arrays& record, const spectrum_arrays& corrected_record, band low,
                           double baseline_peak);

}  // namespace basetrim::assess
