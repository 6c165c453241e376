/*
 * Checks a record before any fit, integrates acceleration to velocity by the trapezoidal rule, and
 * subtracts a baseline from a record. Each function throws assess_error on input it cannot use.
 */
#include "assess/record.h"

#include <cmath>

#include "assess/error.h"
#include "assess/limits.h"
#include "assess/text.h"

namespace basetrim::assess {

void check_record(std::span<const double> t, std::span<const double> a) {
    if (t.size() != a.size())
        throw assess_error(text("the record has %zu times but %zu values", t.size(), a.size()));
    if (a.size() < min_samples)
        throw assess_error(text("the record has %zu samples; at least %zu are needed", a.size(), min_samples));
    // One pass tests finiteness, rising times and whether any value is non-zero. Finiteness is
    // tested first, so a NaN time is reported as not finite rather than as a time that fails to
    // rise.
    bool all_zero = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!std::isfinite(t[i]) || !std::isfinite(a[i]))
            throw assess_error(text("sample %zu is not a finite number (time %g s, value %g)", i, t[i], a[i]));
        // Equal times are refused too, because !(t[i] > t[i - 1]) holds for them.
        if (i > 0 && !(t[i] > t[i - 1]))
            throw assess_error(text("the sample times do not rise at sample %zu (%.9g s after %.9g s); "
                                    "give evenly spaced times instead", i, t[i], t[i - 1]));
        if (a[i] != 0) all_zero = false;
    }
    if (all_zero) throw assess_error("the record is all zero: there is no shock to assess");
}

std::vector<double> velocity(std::span<const double> t, std::span<const double> a) {
    if (t.size() != a.size())
        throw assess_error(text("the record has %zu times but %zu values", t.size(), a.size()));
    // v[0] is 0, so velocity is measured from the first sample. Example: times 0 and 0.1 s with
    // values 2 and 4 give v[1] = 0.1 * 6 * 0.5 = 0.3. No minimum size is checked here, so an empty
    // record yields an empty v.
    std::vector<double> v(a.size(), 0.0);
    for (std::size_t i = 1; i < a.size(); ++i)
        v[i] = v[i - 1] + (t[i] - t[i - 1]) * (a[i - 1] + a[i]) * 0.5;
    return v;
}

std::vector<double> corrected(std::span<const double> a, std::span<const double> b) {
    // An empty baseline means no correction, and a copy of a is returned.
    if (b.empty()) return {a.begin(), a.end()};
    if (b.size() != a.size())
        throw assess_error(text("the baseline has %zu values but the record %zu", b.size(), a.size()));
    std::vector<double> c(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) c[i] = a[i] - b[i];
    return c;
}

}  // namespace basetrim::assess
