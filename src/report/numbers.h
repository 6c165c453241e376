// The numbers of a report: velocities by integration, and the shock
// response spectrum of a signal from the spectrum engine.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "spectrum/plan.h"

namespace basetrim::report {

// Cumulative trapezoidal integral of `a` over the times `t`, from 0 at the
// first sample: v[i] = v[i-1] + (t[i] - t[i-1]) * (a[i-1] + a[i]) / 2.
std::vector<double> velocity(const std::vector<double>& t, const std::vector<double>& a);

// A spectrum as the page shows it, or the reason there is none.
struct shown_spectrum {
    bool ok = false;
    std::string messages;       // the lines a run would print: warnings, and the diagnostic lines of a stop
    std::string problem;        // when !ok: what went wrong, in words
    std::vector<double> pos;    // positive spectrum at grid frequencies 0 .. nspec
    std::vector<double> neg;    // negative spectrum (values not above 0) at the same frequencies
    double dmax = 0;            // dB: largest difference of the two spectra
    double ave_slope = 0;       // dB: summed departure from the reference line
};

// The spectrum of `signal` (one value per sample) on the grid of `plan`.
// A computation that stops (divergence, a reference or positive-spectrum
// value not above 1e-90 in the band) gives ok = false with its problem.
shown_spectrum measure_spectrum(const spectrum_plan& plan, std::span<const double> signal);

}  // namespace basetrim::report
