// The report's judgement of a run: the run's own baseline, the usual fixes
// and the independent searches, judged by the checks, one recommended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assess/assessment.h"
#include "input/time_history.h"
#include "spectrum/plan.h"

namespace basetrim::report {

struct report_request;

struct judgement {
    assess::assessment as;
    double velocity_scale = 1;          // shown velocity per record unit times s
    std::string velocity_unit;          // "m/s", or the record's unit times s
    std::string unit;                   // the record's unit, "" when not known
    std::vector<int32_t> seeds;         // arbitrary integers of the independent searches
    std::string ensemble_note;          // about the independent searches, or ""
    std::string grid_note;              // when the checks use a grid of their own, why
    std::vector<double> fn;             // Hz: the grid of the candidates' spectra
};

// Judges the run: `time` is the record's time axis (rising), `baseline`
// the run's output file 1, `knot_count` its knots. The spectra use `plan`,
// or, when the run's reference coordinates give none, a plan of the
// record's grid with a neutral reference line. Throws report_error when
// the record cannot be judged or an option does not fit it.
judgement judge_run(const report_request& req, const time_history& th, const std::vector<double>& time,
                    const std::vector<double>& baseline, size_t knot_count, const spectrum_plan* plan);

// The corrected record of the candidate named (or "recommended"), as
// output file 2 holds it: "%14.7e \t %14.7e \n" of time and value per
// sample. Throws report_error for an unknown name, listing the known ones.
std::string corrected_text(const judgement& j, const time_history& th, const std::string& name);

// The summary as JSON.
std::string summary_json(const judgement& j, const time_history& th, const std::string& record_name);

}  // namespace basetrim::report
