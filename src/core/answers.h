// The answers of the console dialogue, as the run uses them.
#pragma once

#include <cstdint>
#include <string>

namespace basetrim {

struct answers {
    std::string input_name;      // time-history file
    std::string baseline_name;   // output file 1
    std::string corrected_name;  // output file 2
    std::string srs_name;        // output file 3
    std::string coef_name;       // knot list
    double dmax_weight = 0;      // weight of the dmax rank
    double slope_weight = 0;     // weight of the ave_slope rank
    int32_t ntrials = 0;         // number of trials
    int32_t seed_skip = 0;       // how far the random sequence is advanced
    double max_exponent = 0;     // read, then always -1.0
    int32_t max_points = 0;      // largest knot count, at least min_points
    double ref_freq[2] = {0, 0};  // Hz: frequencies of the two reference coordinates
    double ref_amp[2] = {0, 0};   // amplitudes of the two reference coordinates
};

}  // namespace basetrim
