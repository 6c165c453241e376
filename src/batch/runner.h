// A whole batch: the channels run side by side, the console lines, the
// live progress line, the signals, then the index.
#pragma once

#include <vector>

#include "batch/channel_run.h"
#include "batch/records.h"

namespace basetrim::batch {

// Runs every job of `work` with setup.opt.jobs runs at a time, then writes
// the index unless --no-index. Channels that succeeded in an earlier run
// are kept. Returns the exit status: 0 when every channel succeeded, 1
// otherwise (also after SIGINT, SIGTERM or SIGHUP, which stop the runs and
// remove their unfinished folders).
int run_batch(const batch_setup& setup, const std::vector<record_work>& work);

}  // namespace basetrim::batch
