// Records with known answers for the assess tests: times that are exact in
// binary, and a half-sine shock.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace assess_test {

// Sample rate of the test records, Hz: a power of two, so every time i / rate is exact.
inline constexpr double rate = 8192;

// n times from 0 at the given rate.
inline std::vector<double> times(std::size_t n, double samples_per_second = rate) {
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<double>(i) / samples_per_second;
    return t;
}

// Zero but for a half-sine of the given amplitude from start lasting duration.
inline std::vector<double> half_sine(const std::vector<double>& t, double start, double duration, double amplitude) {
    std::vector<double> a(t.size(), 0.0);
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] >= start && t[i] <= start + duration)
            a[i] = amplitude * std::sin(std::numbers::pi * (t[i] - start) / duration);
    return a;
}

// The drop record most tests share: one second at `rate`, a half-sine of
// 100 lasting 32 samples from 0.25 s (sample 2048).
inline constexpr double drop_start = 0.25;           // s
inline constexpr double drop_duration = 32 / rate;   // s
inline std::vector<double> drop(const std::vector<double>& t) { return half_sine(t, drop_start, drop_duration, 100); }

}  // namespace assess_test
