// The checks on given shock response spectra.
#include <algorithm>
#include <cmath>

#include "assess/checks.h"
#include "assess/error.h"
#include "assess/fit.h"
#include "assess/grade.h"
#include "assess/limits.h"
#include "assess/text.h"

namespace basetrim::assess {

namespace {

// Throws assess_error unless the arrays are of one size, at least
// band_min_points long, with rising positive frequencies and finite values.
void check_spectrum(const spectrum_arrays& s) {
    const std::size_t n = s.fn.size();
    if (s.pos.size() != n || s.neg.size() != n)
        throw assess_error(text("the spectrum has %zu frequencies but %zu positive and %zu negative values",
                                n, s.pos.size(), s.neg.size()));
    if (n < band_min_points)
        throw assess_error(text("the spectrum has %zu grid points; at least %zu are needed", n, band_min_points));
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(s.fn[i]) || !std::isfinite(s.pos[i]) || !std::isfinite(s.neg[i]))
            throw assess_error(text("the spectrum's grid point %zu is not finite", i));
        if (!(s.fn[i] > (i > 0 ? s.fn[i - 1] : 0.0)))
            throw assess_error(text("the spectrum's frequencies are not positive and rising at grid point %zu (%g Hz)", i, s.fn[i]));
    }
}

// 20 log10 of a magnitude; throws assess_error when it is not above zero.
double decibels(double magnitude, double f) {
    if (!(magnitude > 0)) throw assess_error(text("the spectrum is zero at %g Hz, so it has no level in dB", f));
    return 20 * std::log10(magnitude);
}

// Indices of the grid points in [low.f1, low.f2]; throws assess_error when there are none.
std::pair<std::size_t, std::size_t> points_in(const spectrum_arrays& s, band low) {
    // The band is closed at both ends: lower_bound finds the first point at or above f1,
    // upper_bound the first above f2. For fn {1, 2, 4, 8} and band [2, 5] this gives first 1 and
    // last 3, so the points at 2 and 4 Hz.
    const auto first = static_cast<std::size_t>(std::lower_bound(s.fn.begin(), s.fn.end(), low.f1) - s.fn.begin());
    const auto last = static_cast<std::size_t>(std::upper_bound(s.fn.begin(), s.fn.end(), low.f2) - s.fn.begin());
    // The range is empty when the band falls between two grid points or when f1 exceeds f2.
    if (!(first < last))
        throw assess_error(text("no grid frequency lies in the band %g Hz to %g Hz", low.f1, low.f2));
    return {first, last};
}

}  // namespace

// The band runs from the first frequency to the first point where the larger of the two spectra
// reaches band_peak_fraction of the overall peak, but it spans at least band_min_points points.
// check_spectrum guarantees at least that many points, so the index stays in range.
band choose_band(const spectrum_arrays& s) {
    check_spectrum(s);
    const std::size_t n = s.fn.size();
    // If both spectra are zero everywhere, the peak stays 0 and the search stops at once, so the
    // band's width comes from band_min_points alone.
    double peak = 0;
    for (std::size_t i = 0; i < n; ++i) peak = std::max({peak, std::abs(s.pos[i]), std::abs(s.neg[i])});
    std::size_t end = 0;
    while (end + 1 < n && std::max(std::abs(s.pos[end]), std::abs(s.neg[end])) < band_peak_fraction * peak) ++end;
    return {s.fn[0], s.fn[std::max(end, band_min_points - 1)]};
}

// The result is the largest |20 log10(|pos| / |neg|)| over the band's points. For example, pos 2
// and neg 1 differ by about 6.02 dB. A zero at any point in the band throws.
check check_agreement(const spectrum_arrays& s, band low) {
    check_spectrum(s);
    const auto [first, last] = points_in(s, low);
    double value = 0;
    for (std::size_t i = first; i < last; ++i)
        value = std::max(value, std::abs(decibels(std::abs(s.pos[i]), s.fn[i]) - decibels(std::abs(s.neg[i]), s.fn[i])));
    return {"positive/negative agreement", value, agreement_pass, at_most(value, agreement_pass, agreement_warn), "dB",
            text("largest difference of the positive and negative spectra from %g Hz to %g Hz; warn up to %g dB. "
                 "Weighed lightly and not counted among failures and warnings: a shock's own spectra may differ "
                 "there, and agreement is what the search itself aims at",
                 low.f1, low.f2, agreement_warn)};
}

// At each point the level is the larger of the two magnitudes in dB, taken against log2 of the
// frequency. The slope of a straight-line fit through these is therefore in dB per octave.
check check_low_slope(const spectrum_arrays& s, band low) {
    check_spectrum(s);
    const auto [first, last] = points_in(s, low);
    // Two points are the fewest that define a line; one point would leave the slope undefined.
    if (last - first < 2)
        throw assess_error(text("one grid point in the band %g Hz to %g Hz gives no slope", low.f1, low.f2));
    std::vector<double> octaves, levels;
    for (std::size_t i = first; i < last; ++i) {
        octaves.push_back(std::log2(s.fn[i]));
        levels.push_back(decibels(std::max(std::abs(s.pos[i]), std::abs(s.neg[i])), s.fn[i]));
    }
    const double value = fit_polynomial(octaves, levels, 1).slope(octaves.front());
    return {"low-frequency slope", value, slope_pass, at_least(value, slope_pass, slope_warn), "dB/octave",
            text("slope of the spectrum from %g Hz to %g Hz; a record whose velocity settles rises at %g dB/octave "
                 "(more when its velocity change is zero), a shift makes it flat or falling; warn from %g dB/octave",
                 low.f1, low.f2, reference_slope, slope_warn)};
}

check check_spectrum_moved(const spectrum_arrays& record, const spectrum_arrays& corrected_record, band low,
                           double baseline_peak) {
    check_spectrum(record);
    check_spectrum(corrected_record);
    // The four-iterator std::equal also compares the lengths, so grids of different size are
    // refused here too.
    if (!std::equal(record.fn.begin(), record.fn.end(), corrected_record.fn.begin(), corrected_record.fn.end()))
        throw assess_error("the record's and the corrected record's spectra are on different grids");
    // A NaN peak fails the first test because every comparison with NaN is false.
    if (!(baseline_peak >= 0) || !std::isfinite(baseline_peak))
        throw assess_error(text("the baseline's peak must be a finite number not below zero; %g was given", baseline_peak));
    // Only points strictly above f2 count. A point exactly at f2 belongs to the band and is
    // skipped.
    const auto first = static_cast<std::size_t>(
        std::upper_bound(record.fn.begin(), record.fn.end(), low.f2) - record.fn.begin());
    if (first == record.fn.size())
        throw assess_error(text("no grid frequency lies above the band's upper end %g Hz", low.f2));
    // Above the band a slowly varying baseline moves each spectrum at most by
    // its response there, which is quasi-static: at most twice the
    // baseline's peak (a step's response). Only a change beyond that counts.
    const auto moved = [&](double corrected, double original, double f) {
        const double level = std::abs(original);
        // The allowance is 20 log10(1 + 2 * peak / level). With level 1 and peak 0.5 it is about
        // 6.02 dB. The floor of 1e-300 keeps the division finite, though a zero level still throws
        // in decibels.
        const double allowed = 20 * std::log10(1 + 2 * baseline_peak / std::max(level, 1e-300));
        // Only the change beyond the allowance is kept, floored at zero, so a change within the
        // allowance scores 0.
        return std::max(0.0, std::abs(decibels(std::abs(corrected), f) - decibels(level, f)) - allowed);
    };
    double value = 0;
    // Both the positive and the negative spectrum are scored at each point above the band, and the
    // largest excess found is the check's value.
    for (std::size_t i = first; i < record.fn.size(); ++i) {
        const double f = record.fn[i];
        value = std::max({value, moved(corrected_record.pos[i], record.pos[i], f),
                          moved(corrected_record.neg[i], record.neg[i], f)});
    }
    return {"spectrum moved above the band", value, spectrum_moved_pass,
            at_most(value, spectrum_moved_pass, spectrum_moved_warn), "dB",
            text("largest change of the positive or negative spectrum above %g Hz made by the correction beyond what "
                 "a slowly varying baseline of its size makes there (at most twice its peak, a step's response); "
                 "warn up to %g dB", low.f2, spectrum_moved_warn)};
}

}  // namespace basetrim::assess
