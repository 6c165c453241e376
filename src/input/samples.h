// The sample reader and the time base.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/output.h"
#include "input/time_history.h"
#include "core/text_in.h"

namespace basetrim {

// s: shortest sample interval (about 267 MHz sampling, far finer than any
// shock record). Every trial runs a free-decay tail of 0.0375 s after the
// record; at this interval that is 10,000,000 steps, and a shorter one stops
// the run rather than spend minutes on each trial.
inline constexpr double min_sample_interval = 3.75e-9;

// Reads "time amplitude" from a line: scanned as "%lf, %lf" when the line
// holds a comma, as "%lf %lf" otherwise. False when the line does not yield
// both numbers in its form.
bool parse_sample(std::string_view line, double& time, double& amp);

// Reads the samples from the current position of `in` (after the header
// lines) and sets the time base, printing the first time, the interval and
// the count. A blank line is no sample; any other line must yield two
// numbers, or the run stops naming its line. Of a line longer than 299
// characters only the first 299 are read; the rest is no sample (and the
// run stops when the amplitude reaches character 299, since it may go on).
// Lines past max_samples samples are not read, with a warning. Stops after
// the count line when the samples give no usable time base: fewer than two,
// a time that is not finite, a last time not after the first or below zero,
// or an interval shorter than min_sample_interval.
void read_samples(time_history& th, text_in& in, out_text& con, int64_t header_count);

}  // namespace basetrim
