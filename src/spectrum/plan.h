// The plan of every spectrum computation of a run: the one-sixth-octave
// natural-frequency grid from 10 Hz, the reference line and the recursive
// filter coefficients. Made once from the record's time base and the two
// reference coordinates; read-only afterwards.
#pragma once

#include <cstdint>

#include "core/answers.h"
#include "core/limits.h"
#include "core/output.h"
#include "input/time_history.h"

namespace basetrim {

// Instruction sets the filter bank is built for.
enum class bank_target : int32_t { scalar, sse2, avx2, avx512 };

struct spectrum_plan {
    double damp = 0;             // damping ratio of every oscillator
    int32_t nspec = 0;           // index of the last grid frequency
    double ref_freq[2] = {0, 0};  // Hz: the reference band
    double fn[max_grid] = {};    // Hz: natural frequencies, entries 0 .. nspec+1
    double ref[max_ref] = {};    // reference amplitude at each natural frequency
    double a1[max_grid] = {};
    double a2[max_grid] = {};
    double b1[max_grid] = {};
    double b2[max_grid] = {};
    double b3[max_grid] = {};
    int32_t tail_steps = 0;      // steps of zero input run after the last sample
    bank_target target = bank_target::scalar;  // kernel the spectrum computations use
};

// Sets up the plan from the reference coordinates in `ans` and the time
// base; prints the slope line, the grid and the summary line. Stops the run
// when the reference band lies wholly above the grid.
void plan_spectrum(spectrum_plan& plan, const answers& ans, const time_history& th, out_text& con);

// Whether this machine runs a target's instructions, and the widest one it runs.
bool bank_target_available(bank_target target);
bank_target best_bank_target();
const char* bank_target_name(bank_target target);

}  // namespace basetrim
