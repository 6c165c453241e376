// The usual baseline fixes. Each returns the baseline b, one value per
// sample of the record (t, a), in a's unit; the corrected record is a - b.
#pragma once

#include <span>
#include <vector>

#include "assess/windows.h"

namespace basetrim::assess {

// A constant baseline, the mean of the pre-event window [0, w.event); with
// no pre-event window, the mean of the first quiet_lead seconds (at least
// one sample). Throws assess_error for a record check_record refuses.
std::vector<double> pre_event_mean(std::span<const double> t, std::span<const double> a, const event_windows& w);

// The least-squares straight line through the whole record. Throws
// assess_error for a record check_record refuses.
std::vector<double> linear_detrend(std::span<const double> t, std::span<const double> a);

// The low-frequency part of the record: a less a zero-phase Butterworth
// high-pass of it at corner_hz (order highpass_order each way, run forward
// and backward, so -6 dB at the corner and no phase shift). The samples are
// taken as evenly spaced at the record's mean interval; each end is padded
// by odd reflection over highpass_pad_periods corner periods (at most the
// record's length) about the end's level (the least-squares line through
// its last highpass_end_span seconds, or quarter corner period when
// shorter, taken at the end sample), and the filter starts from its steady
// state, so a constant passes through as exactly nothing and one noisy end
// sample does not set the baseline near its end. Throws assess_error for a
// record check_record refuses, a corner not a positive number, at or above
// the Nyquist frequency, below 1 / duration (the duration being the number
// of samples times the mean interval; corner_slack allows for times printed
// to few decimals), or too low for the sample rate to design.
std::vector<double> highpass_baseline(std::span<const double> t, std::span<const double> a, double corner_hz);

// The high-pass corner for a record, in Hz: the lowest at which
// corner_periods periods fit between the event and the record's end,
// corner_periods / (t_end - t_event); never below 1 / duration, since
// t_end - t_event is at most the duration. Throws assess_error when the
// event is the last sample or that corner is at or above the Nyquist
// frequency of the record's mean sample interval.
double choose_corner(std::span<const double> t, const event_windows& w);

// Before the event, the least-squares line through the pre-event window (the
// pre-event level w.pre_level when the window holds fewer than
// min_line_samples samples); from the event on, the derivative of the
// least-squares polynomial of the given order (1 to 3) through the velocity
// of the record from the event to its end. A drift of the velocity that
// such a polynomial follows is removed while a quiet pre-trigger stays
// quiet. Throws assess_error for an order outside 1..3,
// too few samples after the event, or a refused record.
std::vector<double> velocity_polynomial(std::span<const double> t, std::span<const double> a,
                                        const event_windows& w, unsigned order);

// As velocity_polynomial, but the polynomial is fitted to the velocity from
// the end of the shock on, where it has settled, so the shock's own
// velocity change does not pull the fit; its derivative is still the
// baseline from the event on. Throws as velocity_polynomial, for too few
// samples after the end of the shock.
std::vector<double> settled_velocity_polynomial(std::span<const double> t, std::span<const double> a,
                                                const event_windows& w, unsigned order);

// As settled_velocity_polynomial, but the velocity from the end of the
// shock on is fitted by a least-squares cubic spline with knots about
// spline_spacing apart, so a shift that changes within the record (a
// recovery, a wander) is followed; between the event and the end of the
// shock the spline's first piece is continued. Throws assess_error when the
// samples are too few for its intervals.
std::vector<double> settled_velocity_spline(std::span<const double> t, std::span<const double> a,
                                            const event_windows& w);

// The intervals of that spline on this record.
unsigned settled_spline_intervals(std::span<const double> t, const event_windows& w);

// The knot times of the piecewise-linear baseline: knot_count knots spread
// evenly over the record's time outside the shock window (the shock's span
// [t(event), t(shock_end)] is skipped), the first and last sample among
// them, none strictly inside the shock. Throws assess_error for fewer than
// two knots or when the shock covers the whole record.
std::vector<double> baseline_knots(std::span<const double> t, const event_windows& w, unsigned knot_count);

// The continuous piecewise-linear least-squares fit to a with the knots of
// baseline_knots, the samples of the shock window [w.event, w.shock_end)
// weighted zero so that the real transient (and any velocity change it
// carries) is not absorbed. Solves the tridiagonal normal equations of the
// hat functions directly. Throws assess_error when a knot's hat covers no
// weighted sample (too many knots), or for a refused record.
std::vector<double> piecewise_linear(std::span<const double> t, std::span<const double> a,
                                     const event_windows& w, unsigned knot_count);

}  // namespace basetrim::assess
