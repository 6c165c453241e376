// The shock's event and the windows of a record around it.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace basetrim::assess {

// Where a record's shock lies. Indices count samples from 0: the pre-event
// window is [0, event), the shock window [event, shock_end), the settled
// tail [tail_start, size). Times are those of the samples at the indices
// (the last sample's time when an index is the record's size).
struct event_windows {
    std::size_t event = 0;
    std::size_t shock_end = 0;
    std::size_t tail_start = 0;
    double event_time = 0;       // s
    double shock_end_time = 0;   // s
    double tail_start_time = 0;  // s
    double pre_level = 0;        // mean of the pre-event window (the first sample when it is empty), a's unit
    std::string how;             // one sentence saying how the event was found
};

// Finds the event of record (t, a): the onset is the first sample whose
// |a - starting level| reaches onset_fraction of its peak, the starting
// level being the mean of the first lead_fraction of the samples; the event
// lies event_margin before the onset (at least one sample, not before the
// first). The shock ends after the last sample whose |a - local level|
// reaches shock_end_fraction of that peak, the local level being the mean
// of the level_span that follows it (the record's last level_span at its
// end). The tail is the last
// tail_fraction of the record, starting no earlier than the shock's end.
// Throws assess_error for a record check_record refuses or one that never
// departs from its starting level.
event_windows find_windows(std::span<const double> t, std::span<const double> a);

// The windows of record (t, a) with the event given in seconds: the event
// is the first sample at or after event_time; the shock's end and the tail
// are found as by find_windows, with the peak taken after the event.
// Throws assess_error for a record check_record refuses or an event time
// outside the record's times.
event_windows windows_at(std::span<const double> t, std::span<const double> a, double event_time);

// Throws assess_error unless the windows fit a record of n samples:
// event < n and event <= shock_end <= tail_start <= n.
void check_windows(const event_windows& w, std::size_t n);

}  // namespace basetrim::assess
