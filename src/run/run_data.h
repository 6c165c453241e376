// What every trial of a run reads and nobody changes once the trials
// start: the answers, the record and the spectrum plan. Each worker has a
// trial_state of its own (baseline/trial_state.h).
#pragma once

#include "core/answers.h"
#include "input/time_history.h"
#include "spectrum/plan.h"

namespace basetrim {

struct run_data {
    answers ans;
    time_history th;
    spectrum_plan plan;
};

}  // namespace basetrim
