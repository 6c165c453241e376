// The workspace of one trial: its knots, its residual and the spectrum
// workspace it is judged on. Each worker of the trial loop owns one.
#pragma once

#include <cstdint>
#include <vector>

#include "core/limits.h"
#include "core/output.h"
#include "spectrum/engine.h"

namespace basetrim {

struct trial_state {
    int32_t trial = 0;           // 0-based index of the trial
    int32_t nn = 0;              // knot count
    double knot_t[max_knots] = {};  // s: knot times, entries 0 .. nn-1
    double knot_y[max_knots] = {};  // knot values, entries 0 .. nn-1
    std::vector<double> residual;   // input minus baseline at each sample
    double resid_max = 0;        // largest residual
    double resid_min = 0;        // smallest residual
    double ms = 0;               // sum of squares of the residual
    double rms = 0;              // rms of the residual
    double peak_sym = 0;         // departure of the residual's peaks from symmetry

    spectrum_work spectrum;          // filter state and spectra of the residual
    double dmax = 0;             // dB: largest difference of the two spectra
    double ave_slope = 0;        // dB: summed departure from the reference line

    std::vector<double> scratch_lo, scratch_hi;  // per knot interval: widened ends
    std::vector<double> scratch_reach;           // per knot interval: right knot plus two intervals
    std::vector<int32_t> scratch_next;           // per knot interval: next narrow interval

    out_text console;            // this trial's console lines
    out_text block;              // this trial's lines of the trial file
};

}  // namespace basetrim
