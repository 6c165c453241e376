// The knot list of a run, checked against the record and the baseline file.
#pragma once

#include <string>
#include <vector>

#include "input/time_history.h"

namespace basetrim::report {

// Checks that the knots `knot_t`, `knot_y` read from the coefficient file
// `coef_name` are those of a run on the record `th` whose baseline file
// `base_name` holds `baseline` (one value per sample):
// - every time and value is a finite number, and the times never decrease;
// - the knots run from the first to the last time at which a run places
//   knots on this record (the earliest and the latest of the first time,
//   -0.9 times the size of the first time, 0 and the last time), and every
//   value lies between the record's smallest and largest amplitude or 0;
// - the baseline is the knots' linear interpolation wherever the rounding of
//   the printed knots cannot change which knot interval a sample falls in,
//   and 0 beyond the reach of every knot interval.
// The run evaluated its baseline from knots kept to 6 significant digits;
// the coefficient file holds them to 6 decimals and the baseline file to 8
// significant digits, and the tolerances follow from these. Throws
// report_error naming the file and the knot or the sample.
void check_knots(const std::vector<double>& knot_t, const std::vector<double>& knot_y,
                 const std::vector<double>& baseline, const time_history& th, const std::string& coef_name,
                 const std::string& base_name);

}  // namespace basetrim::report
