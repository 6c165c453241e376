// The spectrum engine: a plan made once, then any number of computations,
// each on a workspace of the caller's and a signal. A computation returns
// the two spectra and the two measures, and a stop as data: the caller
// decides what a stop does (the trials end the run, the report shows it).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/limits.h"
#include "core/output.h"
#include "spectrum/plan.h"

namespace basetrim {

// The filter state and the spectra of one computation; one per worker.
struct spectrum_work {
    double x[max_grid] = {};     // response at the current step
    double xb[max_grid] = {};    // response one step before
    double xbb[max_grid] = {};   // response two steps before
    double y = 0;                // input at the current step
    double yb[max_grid] = {};    // input one step before
    double ybb[max_grid] = {};   // input two steps before
    double xmax[max_grid] = {};  // positive spectrum
    double xmin[max_grid] = {};  // negative spectrum (values not above 0)
};

// Why a computation has no measures.
enum class spectrum_fault : int32_t {
    none,
    diverged,                // a response reached the divergence bound
    reference_not_positive,  // a reference amplitude in the band is not above 1e-90
    positive_not_positive,   // the positive spectrum in the band is not above 1e-90
};

struct spectrum_stop {
    spectrum_fault fault = spectrum_fault::none;
    int64_t step = -1;  // diverged: the step at which the response reached the bound
    int32_t j = 0;      // the grid index concerned
};

struct spectrum_result {
    std::span<const double> pos;  // positive spectrum, grid entries 0 .. nspec (the workspace's)
    std::span<const double> neg;  // negative spectrum, the same entries
    double dmax = 0;              // dB: largest difference of the two spectra
    double ave_slope = 0;         // dB: summed departure from the reference line
    int32_t one_sided = 0;        // grid frequencies where a spectrum is not above 1e-90
    spectrum_stop stop;
    bool ok() const { return stop.fault == spectrum_fault::none; }
};

// Filters `signal`, then plan.tail_steps zeros, at every grid frequency from
// rest, and measures the spectra. Never throws; a fault is in the result.
spectrum_result compute_spectrum(spectrum_work& w, const spectrum_plan& plan, std::span<const double> signal);

// The console lines of a computation, as a trial prints them: the
// one-sided-spectrum warnings and the dump of a stop.
void print_spectrum_notes(out_text& con, const spectrum_work& w, const spectrum_plan& plan, const spectrum_result& r);

// compute_spectrum as a run uses it: the notes go to `con`, and a fault
// stops the run (run_stop, concerning the spectrum, with the stop in words).
spectrum_result checked_spectrum(out_text& con, spectrum_work& w, const spectrum_plan& plan,
                                 std::span<const double> signal);

// A stop in words, for the user: what went wrong and where.
std::string describe_spectrum_stop(const spectrum_plan& plan, const spectrum_result& r);

// The filter bank alone, the plain reference loop: runs from rest over the
// steps and leaves xmax, xmin and the filter state in w. Returns the step at
// which a response first reached the divergence bound, or -1; `div_j` then
// holds the lowest frequency index that reached it at that step.
int64_t filter_bank_scalar(spectrum_work& w, const spectrum_plan& plan, std::span<const double> signal,
                           int32_t& div_j);

// The filter bank on one of the vector kernels: the same xmax and xmin bit
// for bit. The divergence test is made on the extremes after the run; when
// a response reached the bound, the scalar loop is run again to find the
// step and the frequency, and to leave the filter state as it stood then.
int64_t filter_bank(spectrum_work& w, const spectrum_plan& plan, std::span<const double> signal, bank_target target,
                    int32_t& div_j);

}  // namespace basetrim
