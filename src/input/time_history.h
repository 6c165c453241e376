// A record as read: its samples and its time base.
#pragma once

#include <cstdint>
#include <vector>

namespace basetrim {

struct time_history {
    std::vector<double> xa;      // s: sample times, as read
    std::vector<double> amp_in;  // amplitudes, as read
    int32_t n = 0;               // number of samples
    double xone = 0;             // s: first sample time
    double xlast = 0;            // s: last sample time
    double dt = 0;               // s: sample interval
    double sr = 0;               // 1/s: sample rate
    bool ascending = false;      // the time column never decreases
};

}  // namespace basetrim
