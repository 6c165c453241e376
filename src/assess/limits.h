// The fixed numbers of the assessment: how the event and the windows are
// found, how the fixes are set up, and the limits of each check.
#pragma once

#include <cstddef>

namespace basetrim::assess {

// --- the record ---
inline constexpr std::size_t min_samples = 8;           // samples: fewest a record may have

// --- event and windows ---
inline constexpr double lead_fraction = 0.02;           // share of the samples at the start whose mean is the starting level
inline constexpr double onset_fraction = 0.10;          // share of the peak |a - starting level| that marks the onset
inline constexpr double event_margin = 1e-3;            // s: the event lies this far before the onset (at least one sample)
inline constexpr double level_span = 0.02;              // s: span after a sample whose mean is the record's local level there
inline constexpr double shock_end_fraction = 0.05;      // share of the peak below which |a - local level| stays after the shock
inline constexpr double tail_fraction = 0.20;           // share of the record at its end that is the settled tail
inline constexpr double quiet_lead = 2e-3;              // s: span averaged for the level when there is no pre-event window

// --- fixes ---
inline constexpr unsigned highpass_order = 4;           // order of the Butterworth high-pass of each pass (even)
inline constexpr double highpass_pad_periods = 3.0;     // corner periods of odd reflection padded at each end
inline constexpr double highpass_end_span = 0.02;       // s: most span at each end whose least-squares line gives the level reflected about
inline constexpr double highpass_end_periods = 0.25;    // corner periods: most span at each end, when shorter
inline constexpr double corner_periods = 5.0;           // corner periods that fit between the event and the record's end
inline constexpr std::size_t min_line_samples = 8;    // samples: fewest pre-event samples a velocity fit draws its line through (else their mean)
inline constexpr double spline_spacing = 0.2;          // s: knot spacing of the velocity splines (about; a whole number of intervals fills the span)
inline constexpr unsigned max_spline_intervals = 200;   // most intervals of a velocity spline
inline constexpr double corner_slack = 1e-3;            // share by which a corner may fall below 1 / duration (times printed to few decimals)

// --- the fit away from the shock (slow_fit) ---
inline constexpr double slow_corner = 50.0;             // Hz: the record's slow part lies below this; a shift's does
inline constexpr double slow_margin_periods = 3.0;      // corner periods left out before and after the shock window
inline constexpr unsigned slow_probes = 8;              // random-sign probes that estimate how much a method follows noise
inline constexpr double fit_tolerance = 1e-4;           // share of peak |a|: rms differences of fit below it are no difference

// --- checks; each ratio is a share in percent ---
inline constexpr double noise_sigmas = 2.0;             // standard deviations of the noise's velocity random walk not counted by the velocity checks
inline constexpr double event_velocity_pass = 5.0;      // %: |v(event)| of the shock's velocity scale, most for pass
inline constexpr double event_velocity_warn = 20.0;     // %: most for warn
inline constexpr double tail_drift_pass = 5.0;          // %: velocity drift over the tail of the velocity scale, most for pass
inline constexpr double tail_drift_warn = 20.0;         // %: most for warn
inline constexpr double settling_pass = 5.0;            // %: mean velocity after the shock against the tail's, of the velocity scale, most for pass
inline constexpr double settling_warn = 20.0;           // %: most for warn
inline constexpr double velocity_change_pass = 10.0;    // %: departure of |velocity change| from the expected, most for pass
inline constexpr double velocity_change_warn = 25.0;    // %: most for warn
inline constexpr double agreement_pass = 3.0;           // dB: largest positive/negative difference in the low band, most for pass
inline constexpr double agreement_warn = 6.0;           // dB: most for warn
inline constexpr double reference_slope = 6.0;          // dB/octave: low end of a record whose velocity settles
inline constexpr double slope_pass = 4.0;               // dB/octave: least low-band slope for pass
inline constexpr double slope_warn = 2.0;               // dB/octave: least for warn; flatter (a shift) fails
inline constexpr double band_peak_fraction = 0.5;       // share of the spectrum's peak that ends the low band
inline constexpr std::size_t band_min_points = 3;       // grid points: fewest in a chosen low band
inline constexpr double baseline_size_pass = 10.0;      // %: peak |b| of peak |a|, most for pass
inline constexpr double baseline_size_warn = 25.0;      // %: most for warn
inline constexpr double baseline_bend_pass = 2.0;       // %: rms of b off its straight line in the shock of the record's rms there, most for pass
inline constexpr double baseline_bend_warn = 10.0;      // %: most for warn
inline constexpr double spectrum_moved_pass = 1.0;      // dB: largest change of the spectrum above the low band, most for pass
inline constexpr double spectrum_moved_warn = 3.0;      // dB: most for warn

}  // namespace basetrim::assess
