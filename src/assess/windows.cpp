#include "assess/windows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assess/error.h"
#include "assess/limits.h"
#include "assess/record.h"
#include "assess/text.h"

namespace basetrim::assess {

namespace {

// Mean of a[first, last); last > first.
double mean(std::span<const double> a, std::size_t first, std::size_t last) {
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += a[i];
    return sum / static_cast<double>(last - first);
}

// Number of samples making up the given share of n, at least one.
std::size_t share_of(std::size_t n, double fraction) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(static_cast<double>(n) * fraction)));
}

// Completes the windows once the event index is known; `how` is the
// sentence on the event, to which a remark on a missing pre-event window
// or tail is added. Cannot fail.
event_windows complete(std::span<const double> t, std::span<const double> a, std::size_t event, std::string how) {
    const std::size_t n = a.size();
    event_windows w;
    w.event = event;
    w.pre_level = event > 0 ? mean(a, 0, event) : a[0];

    // The shock ends after the last sample that departs from the record's
    // local level (the mean of the level_span that follows the sample) by
    // shock_end_fraction of the peak: a slow shift moves that level with it,
    // where against one level for the whole record a shift that wanders
    // would stretch the shock to the record's end. The span follows the
    // sample, so a pulse with a net area does not lift the level after it.
    double peak = 0;
    for (std::size_t i = event; i < n; ++i) peak = std::max(peak, std::abs(a[i] - w.pre_level));
    const double interval = (t[n - 1] - t[0]) / static_cast<double>(n - 1);
    const std::size_t span =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(level_span / interval)), 1, n);
    std::vector<double> sums(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) sums[i + 1] = sums[i] + a[i];
    std::size_t last = event;
    if (peak > 0)
        for (std::size_t i = event; i < n; ++i) {
            const std::size_t first = std::min(i, n - span);
            const double level = (sums[first + span] - sums[first]) / static_cast<double>(span);
            if (std::abs(a[i] - level) >= shock_end_fraction * peak) last = i;
        }
    w.shock_end = std::min(n, last + 1);
    w.tail_start = std::max(w.shock_end, n - share_of(n, tail_fraction));

    auto time_at = [&](std::size_t i) { return t[std::min(i, n - 1)]; };
    w.event_time = time_at(w.event);
    w.shock_end_time = time_at(w.shock_end);
    w.tail_start_time = time_at(w.tail_start);

    if (event == 0) how += "; the shock starts at the record's start, so there is no pre-event window";
    if (n - w.tail_start < 2) how += "; the shock lasts to the record's end, so there is no settled tail";
    w.how = how + ".";
    return w;
}

}  // namespace

event_windows find_windows(std::span<const double> t, std::span<const double> a) {
    check_record(t, a);
    const std::size_t n = a.size();
    const double start_level = mean(a, 0, share_of(n, lead_fraction));
    double peak = 0;
    for (double x : a) peak = std::max(peak, std::abs(x - start_level));
    if (!(peak > 0)) throw assess_error("no shock found: the record never departs from its starting level");

    std::size_t onset = 0;
    while (std::abs(a[onset] - start_level) < onset_fraction * peak) ++onset;
    std::size_t event = onset;
    while (event > 0 && t[onset] - t[event - 1] <= event_margin) --event;
    if (event == onset && event > 0) --event;

    return complete(t, a, event,
                    text("event at %.6g s: the onset at %.6g s is the first sample %g %% of the peak away "
                         "from the starting level, less a %g ms margin",
                         t[event], t[onset], onset_fraction * 100, event_margin * 1e3));
}

void check_windows(const event_windows& w, std::size_t n) {
    if (!(w.event < n && w.event <= w.shock_end && w.shock_end <= w.tail_start && w.tail_start <= n))
        throw assess_error(text("the event windows (event %zu, shock end %zu, tail %zu) do not fit a record of %zu samples",
                                w.event, w.shock_end, w.tail_start, n));
}

event_windows windows_at(std::span<const double> t, std::span<const double> a, double event_time) {
    check_record(t, a);
    if (!(event_time >= t.front() && event_time <= t.back()))
        throw assess_error(text("the event time %g s lies outside the record's times, %.9g s to %.9g s",
                                event_time, t.front(), t.back()));
    const std::size_t event = static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), event_time) - t.begin());
    return complete(t, a, event, text("event at %.6g s: the first sample at or after the given %g s", t[event], event_time));
}

}  // namespace basetrim::assess
