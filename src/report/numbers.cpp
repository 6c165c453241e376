/*
 * Thin wrappers for the report. velocity forwards to the assess library. measure_spectrum runs the
 * spectrum engine once in a fresh heap-allocated work area and keeps the notes a run would print.
 * It copies the spectra and both measures only when the computation succeeded.
 */
#include "report/numbers.h"

#include <memory>

#include "assess/record.h"
#include "core/output.h"
#include "spectrum/engine.h"

namespace basetrim::report {

std::vector<double> velocity(const std::vector<double>& t, const std::vector<double>& a) {
    return assess::velocity(t, a);
}

shown_spectrum measure_spectrum(const spectrum_plan& plan, std::span<const double> signal) {
    shown_spectrum s;
    auto work = std::make_unique<spectrum_work>();
    const spectrum_result r = compute_spectrum(*work, plan, signal);
    out_text notes;
    print_spectrum_notes(notes, *work, plan, r);
    s.messages = notes.str();
    // On a stop, messages are still kept, but pos and neg stay empty and dmax and ave_slope keep
    // 0; only problem explains why.
    if (!r.ok()) {
        s.problem = describe_spectrum_stop(plan, r);
        return s;
    }
    s.ok = true;
    s.pos.assign(r.pos.begin(), r.pos.end());
    s.neg.assign(r.neg.begin(), r.neg.end());
    s.dmax = r.dmax;
    s.ave_slope = r.ave_slope;
    return s;
}

}  // namespace basetrim::report
